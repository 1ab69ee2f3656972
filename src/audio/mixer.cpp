#include "audio/mixer.h"

#include "audio/channel.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace ka {

Mixer::Mixer() : accum_(kMaxBlock * 2, 0.f) {
    for (auto& s : slots_)
        s.store(nullptr);
}

bool Mixer::add(Channel* channel) {
    for (auto& s : slots_)
        if (s.load() == channel)
            return true;
    for (auto& s : slots_) {
        Channel* expected = nullptr;
        if (s.compare_exchange_strong(expected, channel))
            return true;
    }
    return false;
}

void Mixer::remove(Channel* channel) {
    for (auto& s : slots_) {
        Channel* expected = channel;
        s.compare_exchange_strong(expected, nullptr);
    }
    waitIdle();
}

void Mixer::waitIdle() const {
    const uint64_t seen = pass_.load();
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
        for (auto& s : slots_) {
            Channel* c = s.load();
            if (c != nullptr)
                c->mixInto(accum_.data(), block, rate);
        }
        for (uint32_t i = 0; i < block * 2; ++i) {
            const float v = std::clamp(accum_[i] * 32768.f, -32768.f, 32767.f);
            out[i] = int16_t(std::lrint(v));
        }
        out += block * 2;
        frames -= block;
    }
    pass_.fetch_add(1);
}

} // namespace ka
