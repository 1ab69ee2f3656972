/*
 * Mixes up to kSlots channels into a float buffer in blocks of at most kMaxBlock frames and passes
 * each block through the output stage into 16-bit output. Control threads change slots and the cue
 * under busyMutex_, then waitIdle spins until any render that may have read the old pointers has
 * left. The busy listener hears the first add and the last removal, and a cued hand-over starts
 * the next channel within the block where the current one ends.
 */
#include "audio/mixer.h"

#include "audio/channel.h"

#include <algorithm>
#include <thread>

namespace ka {

// accum_ holds one stereo block: two floats per frame.
Mixer::Mixer() : accum_(kMaxBlock * 2, 0.f), stage_(kMaxBlock) {
    for (auto& s : slots_)
        s.store(nullptr);
}

void Mixer::setBusyListener(std::function<void(bool)> listener) {
    std::lock_guard lock(busyMutex_);
    busyListener_ = std::move(listener);
    if (busyListener_)
        busyListener_(used_ > 0);
}

bool Mixer::add(Channel* channel) {
    std::lock_guard lock(busyMutex_);
    // A channel already in a slot counts as added and is not counted twice in used_.
    for (auto& s : slots_)
        if (s.load() == channel)
            return true;
    for (auto& s : slots_) {
        Channel* expected = nullptr;
        if (s.compare_exchange_strong(expected, channel)) {
            if (used_++ == 0 && busyListener_)
                busyListener_(true);
            return true;
        }
    }
    return false;
}

void Mixer::cue(Channel* from, Channel* to) {
    std::lock_guard lock(busyMutex_);
    // from is cleared first and stored last, so render, which reads from before to, never pairs an
    // old from with a new to.
    cueFrom_.store(nullptr);
    cueTo_.store(to);
    cueFrom_.store(from);
}

void Mixer::uncue(Channel* channel) {
    {
        std::lock_guard lock(busyMutex_);
        if (cueFrom_.load() != channel && cueTo_.load() != channel)
            return;
        cueFrom_.store(nullptr);
        cueTo_.store(nullptr);
    }
    waitIdle();
}

void Mixer::remove(Channel* channel) {
    {
        std::lock_guard lock(busyMutex_);
        if (cueFrom_.load() == channel || cueTo_.load() == channel) {
            cueFrom_.store(nullptr);
            cueTo_.store(nullptr);
        }
        for (auto& s : slots_) {
            Channel* expected = channel;
            if (s.compare_exchange_strong(expected, nullptr) && --used_ == 0 && busyListener_)
                busyListener_(false);
        }
    }
    waitIdle();
}

void Mixer::outputFailed(int code) {
    {
        std::lock_guard lock(busyMutex_);
        cueFrom_.store(nullptr);
        cueTo_.store(nullptr);
        // Under the lock: no channel can finish its removal (and be freed)
        // while it is told.
        for (auto& s : slots_)
            if (Channel* c = s.exchange(nullptr))
                c->outputLost(code);
        if (used_ > 0) {
            used_ = 0;
            if (busyListener_)
                busyListener_(false);
        }
    }
    waitIdle();
}

void Mixer::waitIdle() const {
    const uint64_t seen = pass_.load();
    // An odd pass_ means a render is inside. Any change proves that render has left: seen 7
    // turning into 8, or into 9 for a newer pass, both end the wait.
    if ((seen & 1) == 0)
        return;
    while (pass_.load() == seen)
        std::this_thread::yield();
}

void Mixer::render(int16_t* out, uint32_t frames) {
    pass_.fetch_add(1);
    const uint32_t rate = rate_.load(std::memory_order_relaxed);
    while (frames > 0) {
        const uint32_t block = std::min(frames, kMaxBlock);
        std::fill_n(accum_.data(), block * 2, 0.f);
        Channel* const from = cueFrom_.load();
        Channel* handed = nullptr; // started in this block: mixed already
        for (auto& s : slots_) {
            Channel* c = s.load();
            // handed skips a channel already started by the hand-over when its slot comes later,
            // so it is not mixed twice.
            if (c == nullptr || c == handed)
                continue;
            bool ended = false;
            const uint32_t got = c->mixInto(accum_.data(), block, rate, &ended);
            if (c != from || !ended)
                continue;
            Channel* to = cueTo_.load();
            Channel* expected = from;
            // The compare-exchange lets the hand-over happen once and lose to a concurrent uncue.
            // Example: block 4096 with from giving 1000 frames, to mixes 3096 frames starting at
            // float offset 2000.
            if (to != nullptr && cueFrom_.compare_exchange_strong(expected, nullptr)) {
                to->takeOver(accum_.data() + size_t(got) * 2, block - got, rate);
                handed = to;
            }
        }
        stage_.process(accum_.data(), out, block, rate);
        out += block * 2;
        // Release pairs with the acquire in rendered().
        rendered_.fetch_add(block, std::memory_order_release);
        frames -= block;
    }
    pass_.fetch_add(1);
}

} // namespace ka
