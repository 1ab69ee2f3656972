// What the output and the data calls see of a channel: mixing into the
// output block (volume, pan, fold-down to stereo), the history of what was
// heard, and the 16-bit views the API gives of it (sample blocks, FFT,
// levels), plus tags.
#include "audio/channel.h"

#include "audio/error_state.h"
#include "audio/fft_analyzer.h"
#include "audio/mixer.h"
#include "audio/sample_views.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ka {

namespace {
constexpr uint32_t kDataFloat = 0x40000000; // data wanted as floats (-1..1)

// Stereo fold-down before volume and pan: front pair as is, centre and the
// remaining channels spread at -3 dB, normalised so a full-scale mix fits.
inline void ToStereo(const float* in, int chans, float& l, float& r) {
    if (chans == 1) {
        l = r = in[0];
        return;
    }
    l = in[0];
    r = in[1];
    if (chans == 2)
        return;
    constexpr float kSide = 0.70710678f;
    float wl = 1.f, wr = 1.f;
    l += kSide * in[2];
    r += kSide * in[2];
    wl += kSide;
    wr += kSide;
    for (int k = 4; k < chans; ++k) { // 3 is the LFE of 5.1 / 7.1 layouts
        if ((k & 1) == 0) {
            l += kSide * in[k];
            wl += kSide;
        } else {
            r += kSide * in[k];
            wr += kSide;
        }
    }
    l /= wl;
    r /= wr;
}

// accum += frames * gains, two channels interleaved: the same products and
// sums as frame by frame, four samples at a time.
void AddStereo(const float* in, size_t frames, float gl, float gr, float* accum) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128 gains = _mm_setr_ps(gl, gr, gl, gr);
    for (; i + 2 <= frames; i += 2) {
        const __m128 sum =
            _mm_add_ps(_mm_loadu_ps(accum + 2 * i), _mm_mul_ps(_mm_loadu_ps(in + 2 * i), gains));
        _mm_storeu_ps(accum + 2 * i, sum);
    }
#endif
    for (; i < frames; ++i) {
        accum[2 * i] += in[2 * i] * gl;
        accum[2 * i + 1] += in[2 * i + 1] * gr;
    }
}

inline uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline float FromBits(uint32_t b) {
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Two samples as one word, the first in the low half (one load where the
// bytes are in that order already).
inline uint64_t Pair(const float* v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t w;
    std::memcpy(&w, v, sizeof w);
    return w;
#else
    return uint64_t(Bits(v[0])) | uint64_t(Bits(v[1])) << 32;
#endif
}

// Samples [at, at + count) of the history, two a word. The mixer is its only
// writer, so a word only half written here (at either end) keeps the other
// half it stored before.
void StoreHistory(std::atomic<uint64_t>* words, size_t at, const float* from, size_t count) {
    if (count == 0)
        return;
    if ((at & 1) != 0) {
        std::atomic<uint64_t>& w = words[at / 2];
        const uint64_t low = w.load(std::memory_order_relaxed) & 0xFFFFFFFFu;
        w.store(low | uint64_t(Bits(*from)) << 32, std::memory_order_relaxed);
        ++at;
        ++from;
        --count;
    }
    std::atomic<uint64_t>* to = words + at / 2;
    const size_t pairs = count / 2;
    for (size_t k = 0; k < pairs; ++k)
        to[k].store(Pair(from + 2 * k), std::memory_order_relaxed);
    if ((count & 1) != 0) {
        std::atomic<uint64_t>& w = to[pairs];
        const uint64_t high = w.load(std::memory_order_relaxed) & ~uint64_t(0xFFFFFFFFu);
        w.store(high | Bits(from[count - 1]), std::memory_order_relaxed);
    }
}

void LoadHistory(const std::atomic<uint64_t>* words, size_t at, float* to, size_t count) {
    if (count == 0)
        return;
    if ((at & 1) != 0) {
        *to++ = FromBits(uint32_t(words[at / 2].load(std::memory_order_relaxed) >> 32));
        ++at;
        --count;
    }
    const std::atomic<uint64_t>* from = words + at / 2;
    const size_t pairs = count / 2;
    for (size_t k = 0; k < pairs; ++k) {
        const uint64_t w = from[k].load(std::memory_order_relaxed);
        to[2 * k] = FromBits(uint32_t(w));
        to[2 * k + 1] = FromBits(uint32_t(w >> 32));
    }
    if ((count & 1) != 0)
        to[count - 1] = FromBits(uint32_t(from[pairs].load(std::memory_order_relaxed)));
}

// A buffer of the calling thread, kept from call to call: the visuals and
// level meters read a block every frame.
float* Scratch(size_t count) {
    thread_local std::vector<float> buffer;
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}
} // namespace

void Channel::takeOver(float* accum, uint32_t frames, uint32_t outRate) {
    int cued = Cued;
    if (state_.compare_exchange_strong(cued, Playing))
        mixInto(accum, frames, outRate);
}

uint32_t Channel::mixInto(float* accum, uint32_t frames, uint32_t outRate, bool* ended) {
    (void)outRate; // the ring is already at the device rate
    if (state_.load() != Playing || blocked_.load())
        return 0;
    // Asked before the ring is read: a ring short of frames is the end only
    // when the last frame was already in it.
    const bool queued = allQueued_.load(std::memory_order_acquire);
    const int chans = format_.channels;
    const float vol = volume_.load(std::memory_order_relaxed);
    const float pan = pan_.load(std::memory_order_relaxed);
    const float gl = vol * std::min(1.f, 1.f - pan);
    const float gr = vol * std::min(1.f, 1.f + pan);
    const uint64_t w = historyWritten_.load(std::memory_order_relaxed);
    // Frames `from` onwards of this block: kept in the history (in at most
    // two runs, it wraps once at most) and mixed.
    const auto take = [&](const float* in, size_t from, size_t count) {
        size_t slot = size_t((w + from) % historyFrames_);
        for (size_t done = 0; done < count;) {
            const size_t run = std::min(count - done, historyFrames_ - slot);
            StoreHistory(history_.get(), slot * size_t(chans), in + done * size_t(chans),
                         run * size_t(chans));
            done += run;
            slot = 0;
        }
        float* to = accum + 2 * from;
        if (chans == 2) {
            AddStereo(in, count, gl, gr, to);
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            float l, r;
            ToStereo(in + i * size_t(chans), chans, l, r);
            to[2 * i] += l * gl;
            to[2 * i + 1] += r * gr;
        }
    };
    size_t got;
    if (chans == 2) {
        // Read where it lies in the ring: whole frames either side of its
        // wrap, as the capacity is a power of two.
        got = ring_->readInPlace(size_t(frames) * 2, [&](const float* in, size_t n, size_t at) {
            take(in, at / 2, n / 2);
        }) / 2;
    } else {
        got = ring_->read(mixScratch_.data(), size_t(frames) * size_t(chans)) / size_t(chans);
        take(mixScratch_.data(), 0, got);
    }
    historyWritten_.store(w + got, std::memory_order_release);
    // An underrun leaves the rest of the block silent.
    if (ended)
        *ended = queued && got < frames;
    return uint32_t(got);
}

size_t Channel::latestFrames(float* out, size_t frames) const {
    const size_t chans = size_t(format_.channels);
    const uint64_t written = historyWritten_.load(std::memory_order_acquire);
    const size_t have = size_t(std::min<uint64_t>(written, historyFrames_));
    const size_t take = std::min(have, frames);
    const size_t pad = frames - take;
    std::fill_n(out, pad * chans, 0.f);
    // In at most two runs (the history wraps once at most).
    size_t slot = size_t((written - take) % historyFrames_);
    float* to = out + pad * chans;
    for (size_t done = 0; done < take;) {
        const size_t run = std::min(take - done, historyFrames_ - slot);
        LoadHistory(history_.get(), slot * chans, to + done * chans, run * chans);
        done += run;
        slot = 0;
    }
    return frames;
}

int32_t Channel::getData(void* buffer, uint32_t length) {
    const size_t chans = size_t(format_.channels);
    if (length == DATA_AVAILABLE)
        return ring_ ? int32_t(ring_->readable() * 2) : 0;
    if (buffer == nullptr)
        return Fail(ERROR_ILLPARAM, -1);
    if ((length & 0x80000000u) != 0) {
        const uint32_t sizeIndex = length & 0xF;
        if (sizeIndex > 4)
            return Fail(ERROR_ILLPARAM, -1);
        const size_t n = size_t(256) << sizeIndex;
        std::vector<float> frames(n * chans, 0.f);
        if (isDecodingChannel())
            pull(frames.data(), long(n));
        else
            latestFrames(frames.data(), n);
        std::vector<int16_t> view(frames.size());
        ToInt16(frames.data(), view.data(), frames.size());
        return ComputeFft(view.data(), int(chans), n, length, static_cast<float*>(buffer));
    }
    const bool asFloat = (length & kDataFloat) != 0;
    const size_t sampleBytes = asFloat ? sizeof(float) : sizeof(int16_t);
    const size_t want = (length & 0x0FFFFFFFu) / (sampleBytes * chans);
    float* const temp = asFloat ? nullptr : Scratch(want * chans);
    float* out = asFloat ? static_cast<float*>(buffer) : temp;
    size_t got = want;
    if (isDecodingChannel()) {
        const long n = pull(out, long(want));
        if (n <= 0 && endFired_.load())
            return Fail(ERROR_ENDED, -1);
        got = size_t(std::max(n, 0L));
    } else {
        latestFrames(out, want);
    }
    if (!asFloat)
        ToInt16(temp, static_cast<int16_t*>(buffer), got * chans);
    return int32_t(got * sampleBytes * chans);
}

uint32_t Channel::level() {
    const size_t chans = size_t(format_.channels);
    const size_t n = std::max(1, format_.rate / 50); // 20 ms
    float* const frames = Scratch(n * chans);
    size_t got = n;
    if (isDecodingChannel()) {
        const long pulled = pull(frames, long(n));
        if (pulled <= 0)
            return 0;
        got = size_t(pulled);
    } else {
        if (state_.load() != Playing)
            return 0;
        latestFrames(frames, n);
    }
    return PackedPeaks(frames, got, chans);
}

bool Channel::tags(uint32_t kind, std::vector<std::string>* out) {
    bool found;
    if (lockFreeQueries_) {
        found = decoder_->tags(kind, out);
    } else {
        std::lock_guard lock(decoderMutex_);
        found = decoder_->tags(kind, out);
    }
    if (!found && source_)
        return source_->tags(kind, out);
    return found;
}

} // namespace ka
