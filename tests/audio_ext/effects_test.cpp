// Built-in effects driven directly on float buffers.
#include "audio/ext/factories.h"
#include "audio/ext/reverb_tank.h"
#include "audio/kaudio.h"
#include "audio_ext/signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

namespace {

constexpr int kRate = 44100;

using ka::MakeEffect;

void Process(ka::Effect& fx, std::vector<float>& x, int channels, uint32_t block = 1024) {
    // Splits the buffer into blocks of block frames, with a shorter last block. For example, 44100
    // frames at 1024 gives 43 full blocks and one of 68.
    const size_t frames = x.size() / channels;
    for (size_t done = 0; done < frames; done += block) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, frames - done));
        fx.process(x.data() + done * channels, n, channels, kRate);
    }
}

ka::PeakEqParams Band(int index, float centre, float gain, float octaves = 2.5f) {
    ka::PeakEqParams p;
    p.lBand = index;
    p.fBandwidth = octaves;
    // fQ 0 makes the filter use the bandwidth in octaves. The zero-bandwidth test below shows that
    // Q is used when the bandwidth is 0.
    p.fQ = 0;
    p.fCenter = centre;
    p.fGain = gain;
    p.lChannel = ka::BFX_CHANALL;
    return p;
}

// Gain in dB the effect applies to a steady sine (measured after settling).
double SineGainDb(ka::Effect& fx, double freq, int channels = 2, int channel = 0) {
    auto x = kt::Sine(freq, 0.25, kRate, channels, 1.0);
    const auto dry = x;
    Process(fx, x, channels);
    // Compares wet and dry RMS over the second half of the 1 s sine only, frames 22050 to 44100,
    // so the filter's start-up transient is left out.
    const size_t from = kRate / 2, to = kRate;
    return kt::RmsDb(x, channels, channel, from, to) - kt::RmsDb(dry, channels, channel, from, to);
}

TEST(EffectFactory, KnowsTheFourTypesOnly) {
    for (uint32_t type :
         {ka::FX_BFX_PEAKEQ, ka::FX_DX8_COMPRESSOR, ka::FX_DX8_REVERB, ka::FX_BFX_DAMP})
        EXPECT_NE(MakeEffect(type), nullptr) << type;
    // A type the factory does not know gives null, not a pass-through effect.
    EXPECT_EQ(MakeEffect(12345), nullptr);
}

TEST(PeakEq, RaisesItsBandAndLeavesFarFrequencies) {
    auto eq = MakeEffect(ka::FX_BFX_PEAKEQ);
    const float centres[10] = {30, 60, 180, 360, 600, 1000, 3000, 6000, 12000, 16000};
    for (int i = 0; i < 10; ++i) {
        // All ten bands are set, but only band 5 (1000 Hz) has gain. 60 Hz sits four bands away
        // from it.
        const auto p = Band(i, centres[i], i == 5 ? 5.0f : 0.0f);
        ASSERT_TRUE(eq->setParameters(&p));
    }
    EXPECT_NEAR(SineGainDb(*eq, 1000), 5.0, 0.5);
    // reset() clears the filter history so the 1000 Hz run does not leak into the 60 Hz
    // measurement.
    eq->reset();
    EXPECT_NEAR(SineGainDb(*eq, 60), 0.0, 0.5);
}

TEST(PeakEq, CutsAndUsesQWhenBandwidthIsZero) {
    auto eq = MakeEffect(ka::FX_BFX_PEAKEQ);
    auto p = Band(0, 3000, -5.0f, 0);
    p.fQ = 4; // narrow
    ASSERT_TRUE(eq->setParameters(&p));
    EXPECT_NEAR(SineGainDb(*eq, 3000), -5.0, 0.5);
    eq->reset();
    EXPECT_NEAR(SineGainDb(*eq, 1500), 0.0, 0.5); // an octave away is almost untouched at Q 4
}

TEST(PeakEq, ChannelSelectorMaskPicksChannels) {
    auto eq = MakeEffect(ka::FX_BFX_PEAKEQ);
    auto p = Band(0, 1000, 6.0f);
    // lChannel is a bit mask over channels: bit 0 is the left channel, bit 1 the right. Frames
    // 5000 to 20000 skip the start.
    p.lChannel = 2; // bit 1: the right channel only
    ASSERT_TRUE(eq->setParameters(&p));
    auto x = kt::Sine(1000, 0.25, kRate, 2, 0.5);
    const auto dry = x;
    Process(*eq, x, 2);
    EXPECT_NEAR(kt::RmsDb(x, 2, 0, 5000, 20000), kt::RmsDb(dry, 2, 0, 5000, 20000), 0.01);
    EXPECT_NEAR(kt::RmsDb(x, 2, 1, 5000, 20000) - kt::RmsDb(dry, 2, 1, 5000, 20000), 6.0, 0.5);
}

TEST(PeakEq, ReadsBackTheAddressedBandWhole) {
    auto eq = MakeEffect(ka::FX_BFX_PEAKEQ);
    const auto b3 = Band(3, 360, -4.0f);
    const auto b7 = Band(7, 6000, 2.0f);
    ASSERT_TRUE(eq->setParameters(&b3));
    ASSERT_TRUE(eq->setParameters(&b7));
    ka::PeakEqParams got;
    got.lBand = 3;
    // lBand is an input to getParameters: it picks which band is read back, and the rest of the
    // block is filled in.
    ASSERT_TRUE(eq->getParameters(&got));
    EXPECT_EQ(got.fCenter, 360);
    EXPECT_EQ(got.fGain, -4.0f);
    EXPECT_EQ(got.fBandwidth, 2.5f);
    EXPECT_EQ(got.lChannel, ka::BFX_CHANALL);
    got.lBand = 7;
    ASSERT_TRUE(eq->getParameters(&got));
    EXPECT_EQ(got.fCenter, 6000);

    ka::PeakEqParams unset;
    unset.lBand = 4;
    EXPECT_FALSE(eq->getParameters(&unset)); // never configured
    // Band indices -1 and 1000 are out of range and a NaN centre is refused. Each call returns
    // false.
    auto bad = Band(-1, 100, 1);
    EXPECT_FALSE(eq->setParameters(&bad));
    bad = Band(1000, 100, 1);
    EXPECT_FALSE(eq->setParameters(&bad));
    bad = Band(0, std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_FALSE(eq->setParameters(&bad));
}

TEST(PeakEq, BandAboveNyquistIsLeftAlone) {
    auto eq = MakeEffect(ka::FX_BFX_PEAKEQ);
    const auto p = Band(0, 16000, 5.0f);
    ASSERT_TRUE(eq->setParameters(&p));
    // At 22050 Hz the Nyquist frequency is 11025, below the 16000 Hz centre, so the band is
    // skipped and the output must match the input bit for bit.
    auto x = kt::Sine(1000, 0.25, 22050, 2, 0.5);
    const auto dry = x;
    eq->process(x.data(), static_cast<uint32_t>(x.size() / 2), 2, 22050);
    EXPECT_EQ(x, dry);
}

ka::CompressorParams PreAmp(float gain) {
    // Threshold -20 dB, ratio 3:1, attack 10 ms, release 200 ms, 4 ms look-ahead delay. The
    // make-up gain is the argument.
    ka::CompressorParams p;
    p.fGain = gain;
    p.fAttack = 10;
    p.fRelease = 200;
    p.fThreshold = -20;
    p.fRatio = 3;
    p.fPredelay = 4;
    return p;
}

TEST(Compressor, ReducesLevelAboveThresholdByTheRatio) {
    auto comp = MakeEffect(ka::FX_DX8_COMPRESSOR);
    const auto p = PreAmp(0);
    ASSERT_TRUE(comp->setParameters(&p));
    // A full-scale sine peaks at 0 dB, 20 dB over the threshold. Only its second half is measured,
    // after the envelope has settled.
    auto x = kt::Sine(440, 1.0, kRate, 2, 1.0);
    Process(*comp, x, 2);
    // 20 dB over the threshold at ratio 3 leaves 20/3 dB over it.
    const double peakDb = 20 * std::log10(kt::Peak(x, 2, 0, kRate / 2, kRate));
    EXPECT_NEAR(peakDb, -20 + 20.0 / 3, 1.0);
}

TEST(Compressor, QuietSignalGetsOnlyTheMakeUpGainAfterThePreDelay) {
    auto comp = MakeEffect(ka::FX_DX8_COMPRESSOR);
    const auto p = PreAmp(6);
    ASSERT_TRUE(comp->setParameters(&p));
    std::vector<float> x(2 * 2000, 0.0f);
    x[0] = x[1] = 0.01f; // a click far below the threshold
    Process(*comp, x, 2);
    // 0.004 × 44100 = 176.4, which truncates to 176 frames. Frame 0 comes out as 0 because the
    // delay line starts silent, and 6 dB of make-up multiplies by about 1.995.
    const size_t lag = static_cast<size_t>(0.004 * kRate);
    EXPECT_FLOAT_EQ(x[0], 0.0f);
    EXPECT_NEAR(x[lag * 2], 0.01 * std::pow(10, 6 / 20.0), 1e-4);
}

TEST(Reverb, ClickLeavesADecayingTail) {
    auto rev = MakeEffect(ka::FX_DX8_REVERB);
    ka::ReverbParams p;
    p.fInGain = 0;
    p.fReverbMix = 0;
    p.fReverbTime = 1200;
    p.fHighFreqRTRatio = 0.1f;
    ASSERT_TRUE(rev->setParameters(&p));
    std::vector<float> x(2 * kRate * 2, 0.0f);
    // A unit click on frame 0 of both sides. The early window is 0.1–0.3 s and the late one
    // 1.0–1.2 s.
    x[0] = x[1] = 1.0f;
    Process(*rev, x, 2);
    const double early = kt::RmsDb(x, 2, 0, kRate / 10, kRate * 3 / 10);
    const double late = kt::RmsDb(x, 2, 0, kRate, kRate * 12 / 10);
    EXPECT_GT(early, -70);
    EXPECT_LT(late, early - 10);                       // decays roughly 60 dB per 1.2 s
    EXPECT_GT(late, -200);                             // but is still there after a second
    EXPECT_NE(x[kRate / 5 * 2], x[kRate / 5 * 2 + 1]); // the two sides differ
}

TEST(Reverb, SilentMixPassesTheSignalUntouched) {
    auto rev = MakeEffect(ka::FX_DX8_REVERB);
    ka::ReverbParams p;
    // At -96 dB mix the wet path must vanish entirely: EXPECT_EQ below compares every sample
    // exactly.
    p.fReverbMix = -96;
    p.fReverbTime = 1200;
    p.fHighFreqRTRatio = 0.1f;
    ASSERT_TRUE(rev->setParameters(&p));
    auto x = kt::Sine(440, 0.5, kRate, 2, 0.2);
    const auto dry = x;
    Process(*rev, x, 2);
    EXPECT_EQ(x, dry);
}

// The reverb tank's loops against a plain scalar model of them, to the bit:
// random lines, states and input; block sizes that are and are not multiples
// of the vector widths; lengths from one frame up to the real ones, run long
// enough that every line wraps more than once.
namespace tank = ka::dsp::tank;

void ModelCombs(tank::Combs* sides, float damp, const float* input, float* const* out, uint32_t n) {
    // For each side and sample, every comb reads its oldest value, runs it through the one-pole
    // low-pass state, writes the input plus the fed-back filter value, and advances its position
    // with a wrap at len.
    const float undamp = 1.0f - damp;
    for (int s = 0; s < 2; ++s) {
        tank::Combs& c = sides[s];
        for (uint32_t i = 0; i < n; ++i) {
            float group[2] = {0, 0};
            for (int k = 0; k < tank::kCombs; ++k) {
                const float y = c.buf[k][c.pos[k]];
                c.filter[k] = y * undamp + c.filter[k] * damp;
                c.buf[k][c.pos[k]] = input[i] + c.filter[k] * c.feedback[k];
                c.pos[k] = c.pos[k] + 1 == c.len[k] ? 0 : c.pos[k] + 1;
                group[k / 4] += y;
            }
            // The comb outputs are added as two sums of four, in this order. Float addition is not
            // associative, and the test compares bits.
            out[s][i] += group[0];
            out[s][i] += group[1];
        }
    }
}

void ModelAllPasses(tank::AllPasses* sides, float* const* io, uint32_t n) {
    for (int s = 0; s < 2; ++s) {
        tank::AllPasses& ap = sides[s];
        // Each all-pass runs over the whole block before the next one starts, with a fixed 0.5
        // feedback and output buffered - in.
        for (int a = 0; a < tank::kAllPasses; ++a)
            for (uint32_t i = 0; i < n; ++i) {
                float& slot = ap.buf[a][ap.pos[a]];
                const float buffered = slot;
                const float in = io[s][i];
                slot = in + buffered * 0.5f;
                io[s][i] = buffered - in;
                ap.pos[a] = ap.pos[a] + 1 == ap.len[a] ? 0 : ap.pos[a] + 1;
            }
    }
}

bool SameBits(const float* a, const float* b, size_t n) {
    // Compares bit patterns, not values, so -0 and +0 differ and identical NaNs match, unlike
    // operator==.
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

// Both sides' lines, twice over: one copy for the loops under test, one for the model.
struct TankFixture {
    // Indexed as [copy][side][line]: combs first, then all-passes. Copy 0 goes to the kernels
    // under test and copy 1 to the model.
    std::vector<float> lines[2][2][tank::kCombs + tank::kAllPasses];
    tank::Combs combs[2][2];
    tank::AllPasses allPasses[2][2];

    TankFixture(std::mt19937& rng, uint32_t minLen, uint32_t maxLen) {
        std::uniform_real_distribution<float> sample(-1, 1);
        std::uniform_int_distribution<uint32_t> length(minLen, maxLen);
        for (int s = 0; s < 2; ++s)
            for (int l = 0; l < tank::kCombs + tank::kAllPasses; ++l) {
                const uint32_t len = length(rng);
                // Each line gets a random length in [minLen, maxLen] and a start position inside
                // it. Both copies take the same drawn values, so they start identical.
                const uint32_t pos = std::uniform_int_distribution<uint32_t>(0, len - 1)(rng);
                std::vector<float> line(len + 1); // one slot past the length, as in the effect
                for (float& v : line)
                    v = sample(rng);
                for (int copy = 0; copy < 2; ++copy) {
                    lines[copy][s][l] = line;
                    float* buf = lines[copy][s][l].data();
                    if (l < tank::kCombs) {
                        combs[copy][s].buf[l] = buf;
                        combs[copy][s].pos[l] = pos;
                        combs[copy][s].len[l] = len;
                    } else {
                        allPasses[copy][s].buf[l - tank::kCombs] = buf;
                        allPasses[copy][s].pos[l - tank::kCombs] = pos;
                        allPasses[copy][s].len[l - tank::kCombs] = len;
                    }
                }
            }
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < tank::kCombs; ++k) {
                const float filter = sample(rng) * 0.1f;
                // Feedback falls in [0.7, 0.99], below 1, so the combs decay rather than grow.
                const float feedback = 0.7f + 0.29f * std::abs(sample(rng));
                for (int copy = 0; copy < 2; ++copy) {
                    combs[copy][s].filter[k] = filter;
                    combs[copy][s].feedback[k] = feedback;
                }
            }
    }

    // Checks line contents, positions and filter states. ASSERT here only leaves this function, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void expectSame(const char* what) const {
        for (int s = 0; s < 2; ++s) {
            for (int l = 0; l < tank::kCombs + tank::kAllPasses; ++l)
                ASSERT_EQ(lines[0][s][l], lines[1][s][l]) << what << " side " << s << " line " << l;
            ASSERT_EQ(0, std::memcmp(combs[0][s].pos, combs[1][s].pos, sizeof combs[0][s].pos));
            ASSERT_TRUE(SameBits(combs[0][s].filter, combs[1][s].filter, tank::kCombs));
            ASSERT_EQ(0, std::memcmp(allPasses[0][s].pos, allPasses[1][s].pos,
                                     sizeof allPasses[0][s].pos));
        }
    }
};

class ReverbTank : public ::testing::TestWithParam<bool> {
protected:
    // The parameter true selects the AVX2 loops and false the baseline. The AVX2 case is skipped
    // on CPUs without AVX2.
    tank::Kernels Kernels() const { return GetParam() ? tank::avx2() : tank::baseline(); }
    void SetUp() override {
        if (GetParam() && !tank::haveAvx2())
            GTEST_SKIP() << "no AVX2 here";
    }
};

TEST_P(ReverbTank, LoopsMatchTheScalarModelToTheBit) {
    const tank::Kernels kernels = Kernels();
    // Block sizes below, at and just past multiples of 4, 8 and 16, so both the vector bodies and
    // their scalar tails get exercised.
    const uint32_t blocks[] = {1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 17, 31, 64, 100, 255, 256};
    struct Case {
        uint32_t minLen, maxLen;
    };
    // Lines shorter than a vector, around the block sizes, and as long as the real ones.
    for (const Case c : {Case{1, 9}, Case{10, 300}, Case{1100, 1700}}) {
        // The seed depends only on the case bounds, so every run is reproducible. For example,
        // {10, 300} gives 10 × 7919 + 300 = 79490.
        std::mt19937 rng(c.minLen * 7919 + c.maxLen);
        std::uniform_real_distribution<float> sample(-1, 1);
        TankFixture t(rng, c.minLen, c.maxLen);
        const float damp = 0.9f * std::abs(sample(rng));
        uint32_t total = 0;
        // Keeps going until at least three times the longest line length has been processed and
        // the list of block sizes has been used through a whole number of times, so every line
        // wraps at least twice.
        for (size_t call = 0; total < 3 * c.maxLen || call % std::size(blocks) != 0; ++call) {
            const uint32_t n = blocks[call % std::size(blocks)];
            std::vector<float> input(n), out[2][2];
            for (float& v : input)
                v = sample(rng) * 0.03f;
            // Output buffers are prefilled with noise because the combs add into them instead of
            // overwriting them. Both sides start identical.
            for (int s = 0; s < 2; ++s) {
                out[0][s].resize(n);
                for (float& v : out[0][s])
                    v = sample(rng);
                out[1][s] = out[0][s];
            }
            float* tested[2] = {out[0][0].data(), out[0][1].data()};
            float* model[2] = {out[1][0].data(), out[1][1].data()};
            // Combs then all-passes on the same buffers, in the same order on both paths. Any
            // difference in bits fails the block at once.
            kernels.combs(t.combs[0], damp, input.data(), tested, n);
            ModelCombs(t.combs[1], damp, input.data(), model, n);
            kernels.allPasses(t.allPasses[0], tested, n);
            ModelAllPasses(t.allPasses[1], model, n);
            for (int s = 0; s < 2; ++s)
                ASSERT_TRUE(SameBits(tested[s], model[s], n))
                    << "lines " << c.minLen << ".." << c.maxLen << " call " << call << " side "
                    << s;
            ASSERT_NO_FATAL_FAILURE(t.expectSame("after a block"));
            total += n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ReverbTank, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Avx2" : "Baseline"; });

// The compressor frame by frame, as a plain model: the effect's passes must
// give its output to the bit.
class CompressorModel {
public:
    // The delay line holds 1024 frames with up to 16 channel slots each, and starts silent.
    explicit CompressorModel(const ka::CompressorParams& p) : p_(p), delay_(kFrames * 16, 0.0f) {}

    void process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
        const uint32_t chans = std::min(channels, 16u);
        // Coefficients are recomputed on every call from the parameters and rate. At 10 ms and
        // 44100 Hz, attack = exp(-1/441). Ratio 3 gives slope 2/3. A 4 ms lag is 176 frames at
        // 44100 and 768 at 192000, and is capped at 1023.
        const double attack = std::exp(-1.0 / (p_.fAttack * 0.001 * rate));
        const double release = std::exp(-1.0 / (p_.fRelease * 0.001 * rate));
        const double slope = 1.0 - 1.0 / p_.fRatio;
        const double makeUp = std::pow(10.0, p_.fGain / 20.0);
        const double threshold = std::pow(10.0, p_.fThreshold / 20.0);
        const uint32_t lag =
            std::min<uint32_t>(kFrames - 1, static_cast<uint32_t>(p_.fPredelay * 0.001 * rate));
        // The first call fixes the stride. A later change of channel count widens the line to 16
        // slots, and it never shrinks back.
        if (stride_ == 0) {
            stride_ = chans;
        } else if (stride_ != chans && stride_ != 16) { // widen, keeping each channel's history
            std::vector<float> wide(kFrames * 16, 0.0f);
            for (uint32_t pos = 0; pos < kFrames; ++pos)
                for (uint32_t ch = 0; ch < stride_; ++ch)
                    wide[pos * 16 + ch] = delay_[pos * stride_ + ch];
            delay_ = wide;
            stride_ = 16;
        }
        double gain = makeUp;
        for (uint32_t i = 0; i < frames; ++i) {
            float* frame = samples + static_cast<size_t>(i) * channels;
            float peak = 0;
            for (uint32_t ch = 0; ch < chans; ++ch) {
                // Non-finite samples become 0 before they reach the peak or the delay line.
                // Channels past the sixteenth are left untouched.
                frame[ch] = std::isfinite(frame[ch]) ? frame[ch] : 0.0f;
                peak = std::max(peak, std::fabs(frame[ch]));
            }
            // The attack coefficient is used while the peak rises and the release coefficient
            // while it falls. Envelopes below 1e-30 are flushed to 0.
            const double coeff = peak > envelope_ ? attack : release;
            envelope_ = peak + coeff * (envelope_ - peak);
            if (std::fabs(envelope_) < 1e-30)
                envelope_ = 0;
            // Gain is recomputed only on every 16th frame, counted from the start of each call, so
            // block boundaries change the result. For example, envelope 1.0 with threshold 0.1
            // gives makeUp × 0.1^(2/3), which is about -13.3 dB.
            if (i % 16 == 0)
                gain = envelope_ > threshold ? makeUp * std::pow(threshold / envelope_, slope)
                                             : makeUp;
            // The current frame is stored at writePos_ and the frame from lag frames back is
            // output. With lag 0 both point at the same slot, and the value just written is read
            // back.
            float* line = &delay_[static_cast<size_t>(writePos_) * stride_];
            const float* delayed = &delay_[((writePos_ + kFrames - lag) % kFrames) * stride_];
            for (uint32_t ch = 0; ch < chans; ++ch) {
                line[ch] = frame[ch];
                frame[ch] = static_cast<float>(delayed[ch] * gain);
            }
            writePos_ = (writePos_ + 1) % kFrames;
        }
    }

private:
    static constexpr uint32_t kFrames = 1024;
    ka::CompressorParams p_;
    std::vector<float> delay_;
    uint32_t stride_ = 0, writePos_ = 0;
    double envelope_ = 0;
};

// Seeded noise with loud and near-silent stretches (the follower rises,
// falls and flushes to zero) and the odd non-finite sample.
std::vector<float> CompressorInput(std::mt19937& rng, size_t samples) {
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> x(samples);
    for (size_t i = 0; i < samples; ++i) {
        // The stretches are 3000 samples long and cycle through levels 0.9, 0.05, silence and 0.3.
        const size_t stretch = i / 3000 % 4;
        const float level = stretch == 0 ? 0.9f : stretch == 1 ? 0.05f : stretch == 2 ? 0 : 0.3f;
        x[i] = noise(rng) * level;
        // Samples with i % 4999 == 17 become infinity at odd i and NaN at even i. For example, i =
        // 17 gives infinity and i = 5016 gives NaN.
        if (i % 4999 == 17)
            x[i] = i % 2 ? std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::quiet_NaN();
    }
    return x;
}

TEST(Compressor, MatchesTheFrameByFrameModelToTheBit) {
    struct Case {
        std::vector<uint32_t> channels; // one per stretch of the run; a change widens the line
        float predelay, rate;
    };
    const Case cases[] = {
        {{2}, 4, 44100},  // the equalizer's pre-amp
        {{2}, 0, 44100},  // no look-ahead: a frame reads its own slot
        {{2}, 4, 192000}, // the longest lag: stretches of a frame or two
        {{1}, 1.3f, 48000},    {{3}, 2, 44100},
        {{16}, 4, 44100},      {{20}, 4, 44100}, // channels past the sixteenth pass through
        {{2, 6, 2}, 3, 44100},                   // the line widens with history kept
    };
    const uint32_t blocks[] = {1, 3, 4, 15, 16, 17, 64, 255, 256, 257, 1000, 1024, 2048, 4099};
    for (const Case& c : cases) {
        auto p = PreAmp(2);
        p.fPredelay = c.predelay;
        auto comp = MakeEffect(ka::FX_DX8_COMPRESSOR);
        ASSERT_TRUE(comp->setParameters(&p));
        CompressorModel model(p);
        // Seeded from the first channel count and the pre-delay, so each case is reproducible.
        std::mt19937 rng(static_cast<uint32_t>(c.channels[0] * 1000 + c.predelay * 10));
        const uint32_t rate = static_cast<uint32_t>(c.rate);
        size_t call = 0;
        for (const uint32_t channels : c.channels) {
            // 40000 frames per stretch. The call counter keeps running across stretches, so the
            // block pattern does not restart when the channel count changes.
            auto x = CompressorInput(rng, 40000 * channels);
            auto expected = x;
            for (size_t done = 0; done < x.size() / channels; ++call) {
                const uint32_t n = static_cast<uint32_t>(
                    std::min<size_t>(blocks[call % std::size(blocks)], x.size() / channels - done));
                comp->process(x.data() + done * channels, n, channels, rate);
                model.process(expected.data() + done * channels, n, channels, rate);
                done += n;
            }
            ASSERT_TRUE(SameBits(x.data(), expected.data(), x.size()))
                << c.channels.size() << " stretches, " << channels << " channels, pre-delay "
                << c.predelay << " at " << rate;
        }
    }
}

ka::DampParams AutoGain() {
    ka::DampParams p;
    p.fTarget = 30000;
    p.fQuiet = 800;
    p.fRate = 0.02f;
    p.fGain = 1;
    p.fDelay = 0.5f;
    p.lChannel = 0; // as the equalizer window leaves it
    return p;
}

TEST(DynamicAmp, RaisesAQuietPassageTowardTheTarget) {
    auto damp = MakeEffect(ka::FX_BFX_DAMP);
    const auto p = AutoGain();
    ASSERT_TRUE(damp->setParameters(&p));
    auto x = kt::Sine(440, 0.05, kRate, 2, 6.0); // level 1638: above quiet, far below target
    Process(*damp, x, 2);
    const double lastSecond = kt::Peak(x, 2, 0, 5 * kRate, 6 * kRate) * 32768;
    EXPECT_GT(lastSecond, 20000);
    EXPECT_LE(lastSecond, 30000 * 1.01);
    ka::DampParams now;
    ASSERT_TRUE(damp->getParameters(&now));
    EXPECT_GT(now.fGain, 10); // the running gain reads back
    EXPECT_EQ(now.fTarget, 30000);
}

TEST(DynamicAmp, LeavesNearSilenceAndCutsPeaksAboveTarget) {
    auto damp = MakeEffect(ka::FX_BFX_DAMP);
    const auto p = AutoGain();
    ASSERT_TRUE(damp->setParameters(&p));
    auto hiss = kt::Sine(440, 0.01, kRate, 2, 3.0); // level 327 < quiet 800
    const auto dry = hiss;
    Process(*damp, hiss, 2);
    EXPECT_EQ(hiss, dry);

    auto loud = kt::Sine(440, 0.99, kRate, 2, 1.0);
    Process(*damp, loud, 2);
    EXPECT_LE(kt::Peak(loud, 2, 0, 0, kRate) * 32768, 30000 * 1.001);
}

// The dynamic amplifier as a plain model, segment by segment and sample by
// sample: the effect must give its output to the bit.
class DynamicAmpModel {
public:
    // The running gain starts from the block's fGain.
    explicit DynamicAmpModel(const ka::DampParams& p) : p_(p), gain_(p.fGain) {}

    void process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
        // Each call is cut into segments of 1% of the rate, at least one frame. For example, 441
        // frames at 44100 Hz, so a 442-frame block makes one full segment and one single-frame
        // segment.
        const uint32_t segment = std::max<uint32_t>(1, static_cast<uint32_t>(rate * 0.01));
        for (uint32_t done = 0; done < frames; done += segment)
            segmentOf(samples + static_cast<size_t>(done) * channels,
                      std::min(segment, frames - done), channels, rate);
    }

private:
    void segmentOf(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
        // Selector 0 means all channels. Channels 16 and up are never selected, so they are not
        // scaled.
        const int selector = p_.lChannel == 0 ? ka::BFX_CHANALL : p_.lChannel;
        const auto selected = [&](uint32_t ch) {
            return ch < 16 && (selector == ka::BFX_CHANALL || ((selector >> ch) & 1));
        };
        float peak = 0;
        for (uint32_t i = 0; i < frames; ++i)
            for (uint32_t ch = 0; ch < std::min(channels, 16u); ++ch) {
                float& s = samples[static_cast<size_t>(i) * channels + ch];
                s = std::isfinite(s) ? s : 0.0f;
                if (selected(ch))
                    peak = std::max(peak, std::fabs(s));
            }
        // The peak is scaled to 16-bit units. The envelope decays with a 1 s time constant but
        // never falls below the current level.
        const double level = peak * 32768.0;
        const double seconds = static_cast<double>(frames) / rate;
        envelope_ = std::max(level, envelope_ * std::exp(-seconds / 1.0));
        const double before = gain_;
        // If the amplified peak would exceed the target, the gain is cut at once to target/level.
        // Otherwise, once the signal has been loud for fDelay, the gain moves fRate of the way
        // toward target/envelope, capped at 20. For example, 1638 with gain 1 gives 1 + (18.3 - 1)
        // × 0.02 ≈ 1.35. Below fQuiet the gain is held.
        if (level * gain_ > p_.fTarget) {
            gain_ = p_.fTarget / level;
        } else if (level >= p_.fQuiet) {
            loudFor_ += seconds;
            if (loudFor_ >= p_.fDelay && envelope_ > 0)
                gain_ += (std::min(20.0, p_.fTarget / envelope_) - gain_) * p_.fRate;
        } else {
            loudFor_ = 0;
        }
        // A non-finite gain falls back to 1.
        if (!std::isfinite(gain_))
            gain_ = 1;
        // A falling gain is applied flat at its new value. A rising gain ramps linearly from the
        // old one, one step per frame, accumulated by repeated addition.
        const double start = gain_ < before ? gain_ : before;
        const double step = (gain_ - start) / frames;
        double g = start;
        for (uint32_t i = 0; i < frames; ++i, g += step)
            for (uint32_t ch = 0; ch < channels; ++ch)
                if (selected(ch))
                    samples[static_cast<size_t>(i) * channels + ch] *= static_cast<float>(g);
    }

    ka::DampParams p_;
    double gain_, envelope_ = 0, loudFor_ = 0;
};

TEST(DynamicAmp, MatchesTheSampleBySampleModelToTheBit) {
    struct Case {
        uint32_t channels;
        int selector;
        uint32_t rate;
    };
    // Stereo as the player runs it, other layouts, a selector, channels past the sixteenth.
    const Case cases[] = {{2, 0, 44100}, {2, 0, 48000},  {1, 0, 44100}, {6, 0, 44100},
                          {2, 2, 44100}, {20, 0, 44100}, {2, 0, 192000}};
    const uint32_t blocks[] = {1, 3, 4, 7, 100, 441, 442, 1024, 2048, 4099};
    for (const Case& c : cases) {
        auto p = AutoGain();
        // The raise starts after only 0.05 s of loud signal, so the 3 s input covers raising,
        // holding and cutting several times.
        p.fDelay = 0.05f;
        p.lChannel = c.selector;
        auto damp = MakeEffect(ka::FX_BFX_DAMP);
        ASSERT_TRUE(damp->setParameters(&p));
        DynamicAmpModel model(p);
        std::mt19937 rng(c.channels * 31 + c.rate);
        // Loud, quiet (raised), near-silent (held), loud again (cut): every
        // kind of segment, ramps up and down.
        auto x = CompressorInput(rng, 3 * c.rate * c.channels);
        auto expected = x;
        const size_t frames = x.size() / c.channels;
        for (size_t done = 0, call = 0; done < frames; ++call) {
            const uint32_t n = static_cast<uint32_t>(
                std::min<size_t>(blocks[call % std::size(blocks)], frames - done));
            damp->process(x.data() + done * c.channels, n, c.channels, c.rate);
            model.process(expected.data() + done * c.channels, n, c.channels, c.rate);
            done += n;
        }
        ASSERT_TRUE(SameBits(x.data(), expected.data(), x.size()))
            << c.channels << " channels, selector " << c.selector << " at " << c.rate;
    }
}

// Every effect survives NaN / infinity in its input: the output turns finite
// again at once and stays so.
class EveryEffect : public ::testing::TestWithParam<uint32_t> {};

TEST_P(EveryEffect, RecoversFromNonFiniteInput) {
    auto fx = MakeEffect(GetParam());
    // The equaliser gets one active band so that its filter path runs. The reverb uses its default
    // block.
    if (GetParam() == ka::FX_BFX_PEAKEQ) {
        const auto b = Band(0, 1000, 5);
        fx->setParameters(&b);
    } else if (GetParam() == ka::FX_DX8_REVERB) {
        ka::ReverbParams r;
        fx->setParameters(&r);
    }
    auto x = kt::Sine(440, 0.5, kRate, 2, 0.2);
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[101] = std::numeric_limits<float>::infinity();
    Process(*fx, x, 2);
    // The NaN and infinity sit in the first 1024-frame block. Every sample after that block must
    // be finite.
    for (size_t i = 2 * 1024; i < x.size(); ++i)
        ASSERT_TRUE(std::isfinite(x[i])) << i;
}

// After a click and a long silence the feedback paths must not drift into
// subnormal numbers (which cost a hundred times the normal speed).
TEST_P(EveryEffect, LongSilenceAfterAClickStaysOutOfSubnormals) {
    auto fx = MakeEffect(GetParam());
    if (GetParam() == ka::FX_BFX_PEAKEQ) {
        const auto b = Band(0, 30, 5);
        fx->setParameters(&b);
    } else if (GetParam() == ka::FX_DX8_REVERB) {
        ka::ReverbParams r;
        r.fReverbTime = 500;
        fx->setParameters(&r);
    }
    std::vector<float> block(2 * 4096, 0.0f);
    block[0] = block[1] = 1.0f;
    // About 30 s of audio (322 blocks of 4096 frames). Only the first block holds the click,
    // because the buffer is zeroed after every block.
    for (int i = 0; i < 30 * kRate / 4096; ++i) {
        fx->process(block.data(), 4096, 2, kRate);
        for (float v : block)
            ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << "block " << i;
        std::fill(block.begin(), block.end(), 0.0f);
    }
}

TEST_P(EveryEffect, HandlesOddChannelCountsAndTinyBlocks) {
    auto fx = MakeEffect(GetParam());
    for (int channels : {1, 6, 20}) {
        auto x = kt::Sine(440, 0.5, kRate, channels, 0.05);
        // Default parameters, 7-frame blocks, and 1, 6 and 20 channels.
        Process(*fx, x, channels, 7);
        for (float v : x)
            ASSERT_TRUE(std::isfinite(v));
    }
    // A null buffer with zero frames must be accepted.
    fx->process(nullptr, 0, 2, kRate);
}

INSTANTIATE_TEST_SUITE_P(All, EveryEffect,
                         ::testing::Values(ka::FX_BFX_PEAKEQ, ka::FX_DX8_COMPRESSOR,
                                           ka::FX_DX8_REVERB, ka::FX_BFX_DAMP));

TEST(EffectParameters, BlocksReadBackWholeAndRejectGarbage) {
    auto comp = MakeEffect(ka::FX_DX8_COMPRESSOR);
    const auto c = PreAmp(7);
    ASSERT_TRUE(comp->setParameters(&c));
    ka::CompressorParams cc{};
    ASSERT_TRUE(comp->getParameters(&cc));
    // Round trips must return the parameter block bit for bit. The reverb mix -0.768 is
    // deliberately not a round value.
    EXPECT_EQ(0, std::memcmp(&c, &cc, sizeof c));

    auto rev = MakeEffect(ka::FX_DX8_REVERB);
    ka::ReverbParams r;
    r.fReverbMix = -0.768f;
    r.fReverbTime = 1200;
    r.fHighFreqRTRatio = 0.1f;
    ASSERT_TRUE(rev->setParameters(&r));
    ka::ReverbParams rr{};
    ASSERT_TRUE(rev->getParameters(&rr));
    EXPECT_EQ(0, std::memcmp(&r, &rr, sizeof r));

    ka::CompressorParams nan = c;
    // A NaN ratio and null pointers must be refused with false.
    nan.fRatio = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(comp->setParameters(&nan));
    EXPECT_FALSE(comp->setParameters(nullptr));
    EXPECT_FALSE(rev->getParameters(nullptr));
}

} // namespace

namespace {

// Parameter blocks written from a control thread while the audio thread
// processes: every block processed is finite and the last one written wins.
TEST(EffectParameters, ChangesFromAnotherThreadWhileProcessing) {
    auto eq = MakeEffect(ka::FX_BFX_PEAKEQ);
    std::atomic<bool> stop{false};
    // The knob thread keeps writing and reading cycling bands while the main thread processes
    // 256-frame blocks in place, five passes over the same buffer.
    std::thread knob([&] {
        for (int i = 0; !stop; ++i) {
            const auto p = Band(i % 10, 100.0f + 100 * (i % 10), static_cast<float>(i % 11 - 5));
            eq->setParameters(&p);
            ka::PeakEqParams back;
            back.lBand = i % 10;
            eq->getParameters(&back);
        }
    });
    auto x = kt::Sine(440, 0.5, kRate, 2, 1.0);
    for (int round = 0; round < 5; ++round) {
        Process(*eq, x, 2, 256);
        for (float v : x)
            ASSERT_TRUE(std::isfinite(v));
    }
    stop = true;
    knob.join();
    // After the join, every band is set to a known state (band 0 at +5 dB, the rest at 0 dB) and
    // the filter history is cleared, so the final gain check only depends on the last writes.
    for (int i = 0; i < 10; ++i) {
        const auto p = Band(i, 1000, i == 0 ? 5.0f : 0.0f);
        eq->setParameters(&p);
    }
    eq->reset();
    EXPECT_NEAR(SineGainDb(*eq, 1000), 5.0, 0.5);
}

} // namespace
