// Tempo stream over an in-memory source: tempo and pitch change what they
// should, and nothing else. (The rate attribute is the channel's converter:
// see the audio library's playback tests.)
#include "audio/ext/factories.h"
#include "audio/kaudio.h"
#include "audio_ext/signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Every MemorySource and expectation in these tests uses this one rate.
constexpr int kRate = 44100;

// A FrameSource that plays a vector of 16-bit frames (as floats).
struct MemorySource {
    std::vector<int16_t> samples;
    int channels = 2;
    int64_t pos = 0;

    ka::FrameSource source() {
        ka::FrameSource s;
        s.format = {kRate, channels};
        s.read = [this](float* out, long frames) -> long {
            const int64_t total = static_cast<int64_t>(samples.size()) / channels;
            // Near the end read returns fewer frames than asked, and 0 once pos reaches the total,
            // which ends the ReadAll loops.
            const long n = static_cast<long>(std::min<int64_t>(frames, total - pos));
            for (long i = 0; i < n * channels; ++i)
                out[i] = samples[size_t(pos * channels + i)] / 32768.0f;
            pos += n;
            return n;
        };
        s.lengthFrames = [this] { return static_cast<int64_t>(samples.size()) / channels; };
        s.seek = [this](int64_t frame) {
            // Seeking to exactly the total frame count (the end) is accepted; negative or larger
            // frames are refused without moving pos.
            if (frame < 0 || frame > static_cast<int64_t>(samples.size()) / channels)
                return false;
            pos = frame;
            return true;
        };
        return s;
    }
};

int16_t ToInt16(float v) {
    return static_cast<int16_t>(std::lrint(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
}

// Reads `block` frames at a time until read returns zero or less, collecting interleaved 16-bit
// samples.
std::vector<int16_t> ReadAll(ka::Decoder& d, long block = 1000) {
    std::vector<int16_t> out;
    std::vector<float> buf(block * d.format().channels);
    for (;;) {
        const long n = d.read(buf.data(), block);
        if (n <= 0)
            break;
        for (long i = 0; i < n * d.format().channels; ++i)
            out.push_back(ToInt16(buf[size_t(i)]));
    }
    return out;
}

struct Case {
    const char* name;
    uint32_t attrib;
    float value;
    double lengthFactor; // output length / input length
    double freqFactor;   // output frequency / input frequency
};

class TempoChange : public ::testing::TestWithParam<Case> {};

TEST_P(TempoChange, ScalesLengthAndFrequencyAsExpected) {
    const Case c = GetParam();
    MemorySource mem;
    // 4 s of stereo 440 Hz at half scale: 176400 frames.
    mem.samples = kt::SineInt16(440, 0.5, kRate, 2, 4.0);
    auto tempo = ka::MakeTempoDecoder(mem.source());
    ASSERT_NE(tempo, nullptr);
    ASSERT_TRUE(tempo->setAttribute(c.attrib, c.value));
    const auto out = ReadAll(*tempo);
    const double frames = out.size() / 2.0;
    // The tolerance is 2% of the expected ratio; tempo +20 expects 1/1.2, so about 147000 frames
    // of the 176400.
    EXPECT_NEAR(frames / (4.0 * kRate), c.lengthFactor, 0.02 * c.lengthFactor);
    // Measure the middle, away from SoundTouch's start-up and flush.
    const size_t mid = out.size() / 2;
    // Samples from a quarter to three quarters of the output; both channels carry the same tone,
    // so a start off a frame boundary does not matter.
    const std::vector<int16_t> middle(out.begin() + mid / 2, out.begin() + mid + mid / 2);
    EXPECT_NEAR(kt::ZeroCrossingHz(middle, 2, kRate), 440 * c.freqFactor,
                440 * c.freqFactor * 0.01);
    // The length stays the source's 176400 frames even when tempo changes the real output length.
    EXPECT_EQ(tempo->lengthFrames(), 4 * kRate); // reports the source's length
    EXPECT_EQ(tempo->format().rate, kRate);
}

INSTANTIATE_TEST_SUITE_P(
    All, TempoChange,
    ::testing::Values(Case{"TempoPlus20", ka::ATTRIB_TEMPO, 20, 1 / 1.2, 1.0},
                      Case{"TempoMinus20", ka::ATTRIB_TEMPO, -20, 1 / 0.8, 1.0},
                      Case{"PitchPlus12", ka::ATTRIB_TEMPO_PITCH, 12, 1.0, 2.0},
                      Case{"PitchMinus5", ka::ATTRIB_TEMPO_PITCH, -5, 1.0, 0.749154}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tempo, NeutralSettingsPassSamplesThroughBitExact) {
    MemorySource mem;
    mem.samples = kt::SineInt16(440, 0.5, kRate, 2, 0.5);
    auto tempo = ka::MakeTempoDecoder(mem.source());
    ASSERT_TRUE(tempo->setAttribute(ka::ATTRIB_TEMPO, 10));
    // A tempo that was changed and then set back to 0 must still give a bit-exact pass-through,
    // checked against the source samples.
    ASSERT_TRUE(tempo->setAttribute(ka::ATTRIB_TEMPO, 0)); // back to neutral before reading
    EXPECT_EQ(ReadAll(*tempo), mem.samples);
    EXPECT_EQ(tempo->channelType(), ka::CTYPE_STREAM_TEMPO);
}

TEST(Tempo, AttributesReadBackAndAreClamped) {
    MemorySource mem;
    // 1000 zero samples, 500 stereo frames: enough for a decoder to exist, with no reading needed.
    mem.samples.assign(1000, 0);
    auto tempo = ka::MakeTempoDecoder(mem.source());
    float v = -1;
    tempo->setAttribute(ka::ATTRIB_TEMPO, 28);
    tempo->setAttribute(ka::ATTRIB_TEMPO_PITCH, -24);
    tempo->getAttribute(ka::ATTRIB_TEMPO, &v);
    EXPECT_EQ(v, 28);
    tempo->getAttribute(ka::ATTRIB_TEMPO_PITCH, &v);
    EXPECT_EQ(v, -24);
    tempo->setAttribute(ka::ATTRIB_TEMPO, -500);
    tempo->getAttribute(ka::ATTRIB_TEMPO, &v);
    // A tempo of -500 reads back as -95, the lower clamp.
    EXPECT_EQ(v, -95);
    EXPECT_FALSE(tempo->getAttribute(ka::ATTRIB_TEMPO_FREQ, &v)); // the channel's attribute
    EXPECT_FALSE(tempo->setAttribute(ka::ATTRIB_VOL, 0.5f));
    // A NaN value is refused rather than clamped.
    EXPECT_FALSE(tempo->setAttribute(ka::ATTRIB_TEMPO, std::numeric_limits<float>::quiet_NaN()));
}

TEST(Tempo, SeekRestartsFromTheSourcePosition) {
    MemorySource mem;
    // First half silent, second half a tone: after seeking to the middle the
    // very first output block must already carry the tone.
    mem.samples.assign(2 * kRate * 2, 0);
    const auto tone = kt::SineInt16(1000, 0.5, kRate, 2, 2.0);
    mem.samples.insert(mem.samples.end(), tone.begin(), tone.end());
    auto tempo = ka::MakeTempoDecoder(mem.source());
    tempo->setAttribute(ka::ATTRIB_TEMPO, 20);
    std::vector<float> fbuf(8192 * 2);
    // One block is read before seeking so the decoder holds buffered silence that the seek must
    // discard.
    ASSERT_GT(tempo->read(fbuf.data(), 8192), 0);
    ASSERT_TRUE(tempo->seek(2 * kRate));
    // The seek frame reaches the source unchanged, even though tempo is at +20.
    EXPECT_EQ(mem.pos, 2 * kRate);
    long got = 0;
    // A read may return fewer frames than asked, so the loop collects until 8192 frames are in.
    while (got < 8192) {
        const long n = tempo->read(fbuf.data() + got * 2, 8192 - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    std::vector<int16_t> buf(fbuf.size());
    std::transform(fbuf.begin(), fbuf.end(), buf.begin(), ToInt16);
    // Frames 4096 to 8192 of channel 0 must exceed 0.3 of full scale (about 79.8 dB). A half-scale
    // sine has an RMS of 0.354 of full scale, so silence left from before the seek would fail
    // this.
    EXPECT_GT(kt::RmsDb(buf, 2, 0, 4096, 8192), 20 * std::log10(0.3 * 32767));
    EXPECT_FALSE(tempo->seek(-5));
}

TEST(Tempo, ChangesFromAnotherThreadReachTheReader) {
    MemorySource mem;
    mem.samples = kt::SineInt16(440, 0.5, kRate, 2, 3.0);
    auto tempo = ka::MakeTempoDecoder(mem.source());
    std::atomic<bool> stop{false};
    // Cycles tempo through -20..19 and pitch through 0..6 as fast as it can while the main thread
    // reads.
    std::thread knob([&] {
        for (int i = 0; !stop; ++i) {
            tempo->setAttribute(ka::ATTRIB_TEMPO, static_cast<float>(i % 40 - 20));
            tempo->setAttribute(ka::ATTRIB_TEMPO_PITCH, static_cast<float>(i % 7));
            std::this_thread::yield();
        }
    });
    // Small 512-frame blocks make many reads interleave with the attribute changes.
    const auto out = ReadAll(*tempo, 512);
    stop = true;
    knob.join();
    // A loose bound: 3 s at no more than +19% tempo still yields far more than kRate stereo
    // samples.
    EXPECT_GT(out.size(), static_cast<size_t>(kRate));
    tempo->setAttribute(ka::ATTRIB_TEMPO, 0);
    float v = 1;
    tempo->getAttribute(ka::ATTRIB_TEMPO, &v);
    EXPECT_EQ(v, 0);
}

TEST(Tempo, MonoSourceAndRefusedSources) {
    MemorySource mem;
    mem.channels = 1;
    mem.samples = kt::SineInt16(440, 0.5, kRate, 1, 1.0);
    auto tempo = ka::MakeTempoDecoder(mem.source());
    ASSERT_NE(tempo, nullptr);
    tempo->setAttribute(ka::ATTRIB_TEMPO_PITCH, 12);
    const auto out = ReadAll(*tempo);
    // Pitch alone keeps the length: 1 s of mono is about 44100 samples, within 2%.
    EXPECT_NEAR(out.size(), kRate, kRate * 0.02);

    ka::FrameSource none;
    // A default-constructed FrameSource is refused with nullptr.
    EXPECT_EQ(ka::MakeTempoDecoder(none), nullptr);
    ka::FrameSource many = mem.source();
    // The same working source with 24 channels declared is refused as well.
    many.format.channels = 24;
    EXPECT_EQ(ka::MakeTempoDecoder(many), nullptr);
}

} // namespace
