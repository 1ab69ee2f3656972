// Slider-to-parameter mappings, info texts, level meters and config keys.
#include "app/settings.h"
#include "sound/eq_bands.h"
#include "sound/eq_settings.h"
#include "sound/equalizer.h"
#include "sound/level_meter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ks;

// The cases show a slider position turned into a gain by flipping the sign and dividing by three,
// cut toward zero: 7 gives -2, 14 gives -4 (not -5), and -2 gives 0, so only positions -15 and 15
// reach the ±5 dB ends.
TEST(EqMapping, BandPositionToDecibels) {
    const struct {
        int position, db;
    } cases[] = {{-15, 5}, {-3, 1}, {-2, 0}, {0, 0}, {2, 0}, {7, -2}, {14, -4}, {15, -5}};
    for (const auto& c : cases)
        EXPECT_EQ(BandGainDb(c.position), c.db) << "position " << c.position;
}

// The pre-amp uses halves instead of thirds, again cut toward zero: -15 gives 7 (from 7.5), 3
// gives -1 (from 1.5), and both -1 and 1 give 0.
TEST(EqMapping, PreampPositionToDecibels) {
    const struct {
        int position, db;
    } cases[] = {{-15, 7}, {-2, 1}, {-1, 0}, {1, 0}, {3, -1}, {15, -7}};
    for (const auto& c : cases)
        EXPECT_EQ(PreampGainDb(c.position), c.db) << "position " << c.position;
}

// Only the top position, 16, gives a mix of exactly 0 dB. The fall is steep below it: four steps
// down cost under 1 dB, while sixteen steps cost about 49 dB.
TEST(EqMapping, ReverbPositionToMix) {
    EXPECT_DOUBLE_EQ(ReverbMixDb(16), 0.0);
    EXPECT_NEAR(ReverbMixDb(12), -0.768, 1e-9);
    EXPECT_NEAR(ReverbMixDb(0), -49.152, 1e-9);
}

TEST(EqMapping, BandTableOrderAndTexts) {
    ASSERT_EQ(EqBands().size(), 10u);
    EXPECT_EQ(EqBands()[0].centre, 30);
    EXPECT_STREQ(EqBands()[5].label, "1k");
    EXPECT_EQ(EqBands()[9].centre, 16000);
    EXPECT_STREQ(EqBands()[9].hint, "16000Hz");
}

// The slider text flips the sign of the position (-9 shows "9 db"). The reverb text gives the
// position as a share of 16, cut down to a whole percent: 1 gives 6% from 6.25.
TEST(EqMapping, InfoTexts) {
    EXPECT_EQ(SliderInfoText("60Hz", -9), "60Hz 9 db");
    EXPECT_EQ(SliderInfoText("Gain", 4), "Gain -4 db");
    EXPECT_EQ(ReverbInfoText(8), "Reverb 50%");
    EXPECT_EQ(ReverbInfoText(1), "Reverb 6%");
    EXPECT_EQ(ReverbInfoText(16), "Reverb 100%");
}

// With no channel attached, the setters still update the stored gains and fire the callbacks. Four
// setter calls give three info texts, because the pre-amp call adds none, and three curve
// repaints.
TEST(Equalizer, WithoutChannelSlidersUpdateTableAndInfo) {
    TEqualizer eq;
    QStringList infos;
    int repaints = 0;
    eq.onInfoText = [&](const QString& t) { infos << t; };
    eq.onCurveChanged = [&] { ++repaints; };
    eq.setBandPosition(1, -9);
    eq.setBandPosition(9, 40); // clamped to the slider range
    eq.setPreampPosition(-3);
    eq.setReverbPosition(8);
    // bandGains holds the flipped, clamped position: -9 is stored as 9, and 40 is clamped to 15
    // and stored as -15.
    EXPECT_EQ(eq.bandGains()[1], 9);
    EXPECT_EQ(eq.bandGains()[9], -15);
    EXPECT_EQ(eq.preampPosition(), -3);
    EXPECT_EQ(infos, QStringList({"60Hz 9 db", "16000Hz -15 db", "Reverb 50%"}));
    EXPECT_EQ(repaints, 3);
    // Applying with no channel must leave both effect handles at zero and must not fail.
    eq.ApplyEqualizer();
    eq.ApplyAutoGain();
    EXPECT_EQ(eq.peakEqHandle(), 0u);
    EXPECT_EQ(eq.autoGainHandle(), 0u);
}

// tick takes one packed word, with the left level in the low 16 bits and the right level in the
// high 16 bits.
TEST(LevelMeter, RisesAtOnceAndFallsByStep) {
    TLevelMeter m;
    m.tick(10000u | (30000u << 16));
    EXPECT_EQ(m.left(), 10000);
    EXPECT_EQ(m.right(), 30000);
    // A zero reading lowers each side by 2000 per tick instead of dropping it straight to silence.
    m.tick(0);
    EXPECT_EQ(m.left(), 8000);
    EXPECT_EQ(m.right(), 28000);
    // Each side is handled on its own. The left side jumps to the new, higher value, while the
    // right side's 1000 is below its current 28000, so it keeps falling to 26000.
    m.tick(9000u | (1000u << 16)); // above the fallen left value: jumps up
    EXPECT_EQ(m.left(), 9000);
    EXPECT_EQ(m.right(), 26000);
    // Twenty steps of 2000 are more than enough to bring 26000 down. Both sides stop at 0 and do
    // not go below it.
    for (int i = 0; i < 20; ++i)
        m.tick(0xFFFFFFFFu); // a failed read counts as silence
    EXPECT_EQ(m.left(), 0);
    EXPECT_EQ(m.right(), 0);
}

TEST(EqSettings, DefaultsAndRoundTrip) {
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("config.ini"));
    const TEqSettings d = TEqSettings::Read(ini, QSize(1920, 1080));
    // With an empty file, the window is placed from the screen size: x = 960 - 400 + 400 = 960, y
    // = 540 - 170 = 370, and the size is 400×170.
    EXPECT_EQ(d.geometry, QRect(1920 / 2 - 400 + 400, 1080 / 2 - 170, 400, 170));
    EXPECT_TRUE(d.onOff);
    EXPECT_TRUE(d.autoGain);
    EXPECT_EQ(d.reverb, 0);

    TEqSettings s = d;
    s.geometry = QRect(10, 20, 500, 200);
    s.onOff = false;
    s.bars[0] = -15;
    s.bars[9] = 7;
    s.reverb = 12;
    s.gain = -4;
    // The keys are numbered from one, so bars[9] is written under "Bar10".
    s.write(ini);
    // Section names match without case: "Eq" is the same section as "EQ".
    EXPECT_EQ(ini.ReadInteger("Eq", "Bar10", 0), 7);
    const TEqSettings r = TEqSettings::Read(ini, QSize(1920, 1080));
    EXPECT_EQ(r.geometry, s.geometry);
    EXPECT_FALSE(r.onOff);
    EXPECT_EQ(r.bars, s.bars);
    EXPECT_EQ(r.reverb, 12);
    EXPECT_EQ(r.gain, -4);
}

// Read clamps each value on its own: Bar3 (bars[2]) set to 99 comes back as 15, a reverb of -5
// comes back as 0, and a width of 10 comes back as 400, the default width.
TEST(EqSettings, OutOfRangeValuesComeBackIntoRange) {
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("config.ini"));
    ini.WriteInteger("EQ", "Bar3", 99);
    ini.WriteInteger("EQ", "Reverb", -5);
    ini.WriteInteger("EQGen", "Width", 10);
    const TEqSettings r = TEqSettings::Read(ini, QSize(800, 600));
    EXPECT_EQ(r.bars[2], 15);
    EXPECT_EQ(r.reverb, 0);
    EXPECT_EQ(r.geometry.width(), 400);
}
