// Tempo stream: SoundTouch between a decoding channel and the output.
// Tempo (percent) and pitch (semitones) are stored atomically by any thread
// and handed to SoundTouch by read() on the decoding thread. (The rate
// attribute is the channel's: its converter plays the stream at that rate.)
// With both controls at their neutral value samples pass straight through,
// bit for bit and without SoundTouch's cost or latency.
#include "audio/ext/factories.h"
#include "audio/kaudio.h"

#include <SoundTouch.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace ka {
namespace {

constexpr long kChunkFrames = 4096;

class TempoDecoder final : public Decoder {
public:
    explicit TempoDecoder(FrameSource source) : src_(std::move(source)) {
        const int ch = std::max(1, src_.format.channels);
        st_.setChannels(static_cast<uint>(ch));
        st_.setSampleRate(static_cast<uint>(std::max(1, src_.format.rate)));
        inFloat_.resize(static_cast<size_t>(kChunkFrames) * ch);
    }

    StreamFormat format() const override { return src_.format; }
    int64_t lengthFrames() const override { return src_.lengthFrames ? src_.lengthFrames() : -1; }
    uint32_t channelType() const override { return CTYPE_STREAM_TEMPO; }

    double heldSourceFrames() const override { return held_.load(); }

    bool seek(int64_t frame) override {
        if (!src_.seek || !src_.seek(frame))
            return false;
        st_.clear();
        held_.store(0);
        sourceEnded_ = false;
        flushed_ = false;
        return true;
    }

    bool setAttribute(uint32_t attrib, float value) override {
        if (!std::isfinite(value))
            return false;
        switch (attrib) {
        case ATTRIB_TEMPO:
            tempo_.store(std::clamp(value, -95.0f, 5000.0f));
            break;
        case ATTRIB_TEMPO_PITCH:
            pitch_.store(std::clamp(value, -60.0f, 60.0f));
            break;
        default:
            return false;
        }
        changed_.store(true, std::memory_order_release);
        return true;
    }

    bool getAttribute(uint32_t attrib, float* value) const override {
        if (!value)
            return false;
        switch (attrib) {
        case ATTRIB_TEMPO:
            *value = tempo_.load();
            return true;
        case ATTRIB_TEMPO_PITCH:
            *value = pitch_.load();
            return true;
        default:
            return false;
        }
    }

    long read(float* out, long frames) override {
        if (frames <= 0 || !out)
            return 0;
        if (changed_.exchange(false, std::memory_order_acq_rel))
            applySettings();
        if (bypass_)
            return src_.read(out, frames);
        const int ch = std::max(1, src_.format.channels);
        long produced = 0;
        while (produced < frames) {
            const long want = std::min<long>(frames - produced, kChunkFrames);
            const uint got = st_.receiveSamples(out + produced * ch, static_cast<uint>(want));
            if (got > 0) {
                produced += got;
                continue;
            }
            if (flushed_)
                break;
            if (sourceEnded_) {
                st_.flush();
                flushed_ = true;
                continue;
            }
            const long n = src_.read(inFloat_.data(), kChunkFrames);
            if (n < 0)
                return produced > 0 ? produced : -1;
            if (n == 0) {
                sourceEnded_ = true;
                continue;
            }
            st_.putSamples(inFloat_.data(), static_cast<uint>(n));
        }
        // Read but not yet given out, in source frames: its input queue and
        // its output queue at the tempo's speed.
        held_.store(double(st_.numUnprocessedSamples()) +
                    double(st_.numSamples()) * (1.0 + tempo_.load() / 100.0));
        return produced;
    }

private:
    void applySettings() {
        const float tempo = tempo_.load();
        const float pitch = pitch_.load();
        const bool neutral = tempo == 0 && pitch == 0;
        if (neutral != bypass_)
            st_.clear(); // leaving or entering the pipeline
        bypass_ = neutral;
        st_.setTempoChange(tempo);
        st_.setPitchSemiTones(pitch);
        held_.store(0);
    }

    FrameSource src_;
    soundtouch::SoundTouch st_;
    std::vector<float> inFloat_;
    std::atomic<float> tempo_{0};
    std::atomic<float> pitch_{0};
    std::atomic<double> held_{0};
    std::atomic<bool> changed_{true};
    bool bypass_ = true;
    bool sourceEnded_ = false;
    bool flushed_ = false;
};

} // namespace

std::unique_ptr<Decoder> MakeTempoDecoder(FrameSource source) {
    if (!source.read || source.format.channels <= 0 || source.format.channels > 16 ||
        source.format.rate <= 0) {
        return nullptr; // SoundTouch handles 1..16 channels
    }
    return std::make_unique<TempoDecoder>(std::move(source));
}

} // namespace ka
