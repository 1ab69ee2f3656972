#include "audio/mixer.h"

#include "audio/channel.h"

#include <algorithm>
#include <cmath>
#include <thread>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace ka {

namespace {
// Peaks are held just under full scale, with room for the dither.
constexpr float kCeiling = 0.998f;

// lrint() in the default rounding mode (to nearest, ties to even), without a
// library call per sample.
inline int RoundToInt(float v) {
#ifdef __SSE__
    return _mm_cvtss_si32(_mm_set_ss(v));
#else
    return int(std::lrint(v));
#endif
}
} // namespace

Mixer::Mixer() : accum_(kMaxBlock * 2, 0.f), gain_(kMaxBlock, 1.f) {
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
            if (c == nullptr || c == handed)
                continue;
            bool ended = false;
            const uint32_t got = c->mixInto(accum_.data(), block, rate, &ended);
            if (c != from || !ended)
                continue;
            Channel* to = cueTo_.load();
            Channel* expected = from;
            if (to != nullptr && cueFrom_.compare_exchange_strong(expected, nullptr)) {
                to->takeOver(accum_.data() + size_t(got) * 2, block - got, rate);
                handed = to;
            }
        }
        finish(accum_.data(), out, block);
        out += block * 2;
        rendered_.fetch_add(block, std::memory_order_release);
        frames -= block;
    }
    pass_.fetch_add(1);
}

void Mixer::finish(const float* mix, int16_t* out, uint32_t frames) {
    const float rate = float(std::max<uint32_t>(rate_.load(std::memory_order_relaxed), 8000));
    // Limiter: the gain each frame needs, reached 2 ms ahead of the peak
    // within the block and released over 100 ms.
    bool over = limiterGain_ < 1.f;
    for (uint32_t i = 0; i < frames && !over; ++i)
        over = std::fabs(mix[2 * i]) > kCeiling || std::fabs(mix[2 * i + 1]) > kCeiling ||
               !std::isfinite(mix[2 * i] + mix[2 * i + 1]);
    if (over) {
        const float attack = 1.f / (0.002f * rate);
        const float release = 1.f / (0.1f * rate);
        for (uint32_t i = 0; i < frames; ++i) {
            const float peak = std::max(std::fabs(mix[2 * i]), std::fabs(mix[2 * i + 1]));
            gain_[i] = std::isfinite(peak) ? (peak > kCeiling ? kCeiling / peak : 1.f) : 0.f;
        }
        for (uint32_t i = frames; i-- > 1;)
            gain_[i - 1] = std::min(gain_[i - 1], gain_[i] + attack);
        for (uint32_t i = 0; i < frames; ++i) {
            limiterGain_ = std::min(gain_[i], limiterGain_ + release);
            gain_[i] = limiterGain_;
        }
    }
    // Whole 16-bit values need no dither.
    bool whole = true;
    for (uint32_t i = 0; i < frames * 2 && whole; ++i) {
        const float v = mix[i] * (over ? gain_[i / 2] : 1.f) * 32768.f;
        whole = v == std::nearbyint(v);
    }
    for (uint32_t i = 0; i < frames * 2; ++i) {
        float v = mix[i] * (over ? gain_[i / 2] : 1.f);
        v = std::isfinite(v) ? v * 32768.f : 0.f;
        if (!whole) {
            // Triangular dither of one step: the sum of two uniform draws.
            auto next = [this] {
                ditherState_ ^= ditherState_ << 13;
                ditherState_ ^= ditherState_ >> 17;
                ditherState_ ^= ditherState_ << 5;
                return float(ditherState_ >> 8) * (1.f / 16777216.f);
            };
            v += next() - next();
        }
        out[i] = int16_t(RoundToInt(std::clamp(v, -32768.f, 32767.f)));
    }
}

} // namespace ka
