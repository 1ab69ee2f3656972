// The sound chain on real playback: what SDL's disk driver writes is measured.
#include "disk_capture.h"
#include "sound/equalizer.h"
#include "sound/sound_chain.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ks;
using kst::kRate;

namespace {

class SoundChainPlayback : public ::testing::Test {
protected:
    kst::TDiskPlayer player;
    TSoundChain chain;

    void SetUp() override { chain.equalizer().setFlags(true, false); }
    // The returned callback hooks each new channel into the chain as playback starts.
    std::function<void(ka::Handle)> attach() {
        return [this](ka::Handle h) { chain.attachChannel(h); };
    }
    // This turns seconds into a sample count at kRate, cut to a whole number.
    static long Sec(double s) { return static_cast<long>(s * kRate); }
};

} // namespace

// Position -15 gives +5 dB and position 9 gives -3 dB, as in BandGainDb. The reverb slider is
// still at 0, so its mix is the -49.152 from ReverbMixDb(0).
TEST_F(SoundChainPlayback, NewChannelGetsEachBandFromItsSlider) {
    ASSERT_TRUE(player.makeWav("tone.wav", {"0.2", "sine", "1000", "vol", "0.03"}));
    chain.equalizer().setBandPosition(0, -15);
    chain.equalizer().setBandPosition(9, 9);
    player.play("tone.wav", [this](ka::Handle h) {
        chain.attachChannel(h);
        ASSERT_NE(chain.equalizer().peakEqHandle(), 0u);
        ka::PeakEqParams p;
        p.lBand = 0;
        ASSERT_TRUE(ka::FXGetParameters(chain.equalizer().peakEqHandle(), &p));
        EXPECT_FLOAT_EQ(p.fCenter, 30);
        EXPECT_FLOAT_EQ(p.fGain, 5);
        EXPECT_FLOAT_EQ(p.fBandwidth, 2.5f);
        p.lBand = 9;
        ASSERT_TRUE(ka::FXGetParameters(chain.equalizer().peakEqHandle(), &p));
        EXPECT_FLOAT_EQ(p.fCenter, 16000);
        EXPECT_FLOAT_EQ(p.fGain, -3);
        ka::ReverbParams r;
        ASSERT_TRUE(ka::FXGetParameters(chain.equalizer().reverbHandle(), &r));
        EXPECT_NEAR(r.fReverbMix, -49.152, 1e-3);
        EXPECT_FLOAT_EQ(r.fReverbTime, 1200);
        EXPECT_EQ(chain.equalizer().autoGainHandle(), 0u);
    });
}

TEST_F(SoundChainPlayback, PlusFiveAtOneKilohertzLeavesSixtyHertzAlone) {
    // Left 1 kHz, right 60 Hz, quiet enough to stay under the pre-amp's threshold.
    ASSERT_TRUE(player.makeWav("two.wav", {"1.5", "sine", "1000", "sine", "60", "vol", "0.03"}));
    // firstAudible lines up the two captures, so a different start delay does not shift the
    // compared windows.
    const kst::TCapture flat = player.play("two.wav", attach());
    chain.equalizer().setBandPosition(5, -15); // the 1 kHz band: +5 dB
    const kst::TCapture raised = player.play("two.wav", attach());
    const long a = flat.firstAudible(), b = raised.firstAudible();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Measured after the first buffer, which is decoded before the effects are set.
    const double d1k = kst::RmsDb(raised.left, b + Sec(0.4), b + Sec(1.3)) -
                       kst::RmsDb(flat.left, a + Sec(0.4), a + Sec(1.3));
    const double d60 = kst::RmsDb(raised.right, b + Sec(0.4), b + Sec(1.3)) -
                       kst::RmsDb(flat.right, a + Sec(0.4), a + Sec(1.3));
    EXPECT_NEAR(d1k, 5.0, 0.5);
    EXPECT_NEAR(d60, 0.0, 0.5);
}

TEST_F(SoundChainPlayback, SwitchingOffAndOnWhilePlaying) {
    ASSERT_TRUE(player.makeWav("tone.wav", {"3", "sine", "1000", "vol", "0.03"}));
    chain.equalizer().setBandPosition(5, -15);
    ka::HFX firstEq = 0;
    ka::HFX secondEq = 1;
    int phase = 0;
    // The windows on1 (0.4 to 0.9 s), off (1.4 to 1.9 s) and on2 (2.45 to 2.9 s) all avoid the
    // switches at 1 s and 2 s. Re-enabling must create a new peak EQ handle, different from the
    // first one.
    const kst::TCapture out = player.play("tone.wav", attach(), [&](ka::Handle, double pos) {
        if (phase == 0 && pos >= 1.0) {
            firstEq = chain.equalizer().peakEqHandle();
            chain.equalizer().setEnabled(false);
            EXPECT_EQ(chain.equalizer().peakEqHandle(), 0u);
            phase = 1;
        } else if (phase == 1 && pos >= 2.0) {
            chain.equalizer().setEnabled(true);
            secondEq = chain.equalizer().peakEqHandle();
            phase = 2;
        }
    });
    ASSERT_EQ(phase, 2);
    EXPECT_NE(secondEq, 0u);
    EXPECT_NE(secondEq, firstEq);
    const long s = out.firstAudible();
    ASSERT_GE(s, 0);
    const double on1 = kst::RmsDb(out.left, s + Sec(0.4), s + Sec(0.9));
    const double off = kst::RmsDb(out.left, s + Sec(1.4), s + Sec(1.9));
    const double on2 = kst::RmsDb(out.left, s + Sec(2.45), s + Sec(2.9));
    EXPECT_NEAR(on1 - off, 5.0, 0.5);
    EXPECT_NEAR(on2 - on1, 0.0, 0.3); // the same sound as before switching
}

TEST_F(SoundChainPlayback, ReverbAtTopAddsDecayingTailAfterClick) {
    // A 5 ms click, then silence. The click comes late enough to be decoded
    // after the effects are attached (the library starts decoding at creation).
    ASSERT_TRUE(
        player.makeWav("click.wav", {"0.005", "sine", "1000", "vol", "0.5", "pad", "0.8", "1.5"}));
    // The dry take has the equalizer off. The wet one has reverb at 16, the only position with a 0
    // dB mix.
    chain.equalizer().setEnabled(false);
    const kst::TCapture dry = player.play("click.wav", attach());
    chain.equalizer().setEnabled(true);
    chain.equalizer().setReverbPosition(16);
    const kst::TCapture wet = player.play("click.wav", attach());
    const long a = dry.firstAudible(1000), b = wet.firstAudible(1000);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const double dryTail = kst::RmsDb(dry.left, a + Sec(0.1), a + Sec(0.4));
    const double early = kst::RmsDb(wet.left, b + Sec(0.05), b + Sec(0.25));
    const double late = kst::RmsDb(wet.left, b + Sec(0.6), b + Sec(0.9));
    // The dry tail must be near silence, while the wet one must be clearly above it early on and
    // still more than 10 dB above it late, yet at least 6 dB quieter than early.
    EXPECT_LT(dryTail, -80);
    EXPECT_GT(early, -60);
    EXPECT_GT(early, late + 6); // it decays
    EXPECT_GT(late, dryTail + 10);
}

TEST_F(SoundChainPlayback, AutoGainRaisesQuietPassageTowardTarget) {
    ASSERT_TRUE(player.makeWav("quiet.wav", {"4", "sine", "440", "vol", "0.05"}));
    chain.equalizer().setFlags(false, true);
    const kst::TCapture out = player.play("quiet.wav", attach());
    ASSERT_NE(chain.equalizer().autoGainHandle(), 0u);
    const long s = out.firstAudible(100);
    ASSERT_GE(s, 0);
    const double start = kst::RmsDb(out.left, s, s + Sec(0.3));
    const double end = kst::RmsDb(out.left, s + Sec(3.0), s + Sec(3.8));
    // Auto gain must raise the level by more than 10 dB, and the peak limit of 30500 keeps it
    // under 16-bit full scale.
    EXPECT_GT(end, start + 10);
    EXPECT_LE(kst::Peak(out.left, s, s + Sec(3.9)), 30500);

    // With the Auto button off the level stays as it was.
    chain.equalizer().toggleAutoGain();
    const kst::TCapture plain = player.play("quiet.wav", attach());
    const long p = plain.firstAudible(100);
    EXPECT_NEAR(kst::RmsDb(plain.left, p + Sec(3.0), p + Sec(3.8)), start, 0.5);
}

TEST_F(SoundChainPlayback, LadspaAmplifierAtMinusSixThenNone) {
    if (!QFile::exists("/usr/lib/ladspa/amp_1181.so"))
        GTEST_SKIP() << "swh-plugins not installed";
    ASSERT_TRUE(player.makeWav("tone.wav", {"3", "sine", "1000", "vol", "0.03"}));
    ASSERT_TRUE(QFile::link("/usr/lib/ladspa/amp_1181.so",
                            QString::fromStdString(player.path("amp_1181.so"))));
    int phase = 0;
    const kst::TCapture out = player.play(
        "tone.wav",
        [&](ka::Handle h) {
            chain.attachChannel(h);
            ASSERT_TRUE(chain.choosePlugin(QString::fromStdString(player.path("amp_1181.so")), 0));
            chain.dsp().setControlValue(chain.dsp().controls().at(0).port, -6);
        },
        [&](ka::Handle, double pos) {
            if (phase == 0 && pos >= 1.5) {
                chain.choosePlugin(QString(), 0); // "None"
                phase = 1;
            }
        });
    ASSERT_EQ(phase, 1);
    const long s = out.firstAudible(100);
    ASSERT_GE(s, 0);
    // The first part of the file was decoded before the plug-in was chosen.
    const double with = kst::RmsDb(out.left, s + Sec(0.6), s + Sec(1.3));
    const double without = kst::RmsDb(out.left, s + Sec(2.1), s + Sec(2.8));
    // The windows 0.6 to 1.3 s and 2.1 to 2.8 s avoid the switch at 1.5 s, so the difference must
    // be the amplifier's -6 dB.
    EXPECT_NEAR(with - without, -6.0, 0.3);
}
