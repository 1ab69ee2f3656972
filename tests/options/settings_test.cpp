// [Options] keys: defaults for bad values, no needless rewrite, the slider
// tables and labels (also after a language change).
#include "app/language.h"
#include "app/settings.h"
#include "audio/kaudio.h"
#include "options/options_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The open is not checked; a failed write would show up as a test reading defaults.
QString WriteConfig(const QTemporaryDir& dir, const QByteArray& text) {
    const QString name = dir.filePath("config.ini");
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return name;
}

QByteArray ReadAll(const QString& name) {
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

// Every [Options] key here is out of range or unreadable, and each must come back as its default
// instead of being kept or clamped.
TEST(OptionsSettings, BadValuesReadAsTheDefaults) {
    QTemporaryDir dir;
    const QString config = WriteConfig(
        dir, "[Options]\nComboFrequency=9\nBufferLenght=abc\nFadingTime=-100\nPlaybMode=7\n"
             "SurroundMode=x\nRampingMode=3\nHue=999\nSaturation=-500\nSpectrumBarsColor=-1\n"
             "CircleColor=99999999\nVisType=12\nTabIndex=40\nInputBits=5\nFormat=-2\n"
             "IsDirectConnection=maybe\n");
    // d is a default-constructed object, compared wherever the default is not spelled out.
    const TOptionsSettings s = TOptionsSettings::Read(TIniFile(config));
    const TOptionsSettings d;
    // Index 2 of kOutputRates is 48000 Hz, as the next line checks.
    EXPECT_EQ(s.ComboFrequency, 2); // 48000 Hz
    EXPECT_EQ(kOutputRates[size_t(s.ComboFrequency)], 48000);
    EXPECT_EQ(s.BufferLenght, d.BufferLenght);
    EXPECT_EQ(s.FadingTime, 0);
    EXPECT_EQ(s.PlaybMode, 2);
    EXPECT_EQ(s.SurroundMode, 2);
    EXPECT_EQ(s.RampingMode, 1);
    EXPECT_EQ(s.Hue, 0);
    EXPECT_EQ(s.Saturation, 0);
    EXPECT_EQ(s.SpectrumBarsColor, 9077375u);
    EXPECT_EQ(s.CircleColor, 13136665u);
    EXPECT_EQ(s.VisType, 0);
    EXPECT_EQ(s.TabIndex, 0);
    EXPECT_EQ(s.InputBits, 1);
    EXPECT_EQ(s.Format, 1);
    // An unreadable boolean reads as true.
    EXPECT_TRUE(s.IsDirectConnection);
}

// Write compares against the values as read: only keys whose value changed, or that are missing,
// are written; everything else in the file stays.
TEST(OptionsSettings, OnlyChangedOrMissingKeysAreWritten) {
    QTemporaryDir dir;
    const QString config =
        WriteConfig(dir, "; mine\n[Options]\nBufferLenght=abc\nHue=72\n[Other]\nKeep=1\n");
    TIniFile ini(config);
    const TOptionsSettings asRead = TOptionsSettings::Read(ini);
    TOptionsSettings now = asRead;
    now.FadingTime = 1200;
    now.SurroundMode = 1;
    now.Write(ini, asRead);

    const TOptionsSettings back = TOptionsSettings::Read(ini);
    EXPECT_EQ(back.FadingTime, 1200);
    EXPECT_EQ(back.SurroundMode, 1);
    EXPECT_EQ(back.Hue, 72);
    const QByteArray text = ReadAll(config);
    // "abc" read as the default and the value did not change, so the user's text stays in place.
    EXPECT_TRUE(text.contains("BufferLenght=abc")) << text.constData(); // left as the user had it
    EXPECT_TRUE(text.contains("Keep=1"));
    EXPECT_TRUE(text.contains("ComboFrequency=2")); // missing keys get their default

    // A second close with nothing changed leaves the file byte for byte.
    const TOptionsSettings again = TOptionsSettings::Read(ini);
    // Writing with nothing changed must leave the file identical to the previous result.
    again.Write(ini, again);
    EXPECT_EQ(ReadAll(config), text);
}

// Slider positions 0 to 2 select a flag each; position 0 selects none.
TEST(OptionsSettings, SliderPositionsMapToModuleFlags) {
    const struct {
        int position;
        uint32_t playback, surround, ramping;
    } rows[] = {
        {0, 0, 0, 0},
        {1, ka::MUSIC_PT1MOD, ka::MUSIC_SURROUND, ka::MUSIC_RAMP},
        {2, ka::MUSIC_FT2MOD, ka::MUSIC_SURROUND2, ka::MUSIC_RAMPS},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(PlaybackModeFlag(r.position), r.playback) << r.position;
        EXPECT_EQ(SurroundFlag(r.position), r.surround) << r.position;
        EXPECT_EQ(RampingFlag(r.position), r.ramping) << r.position;
    }
    // A rate in the table gives its row; an unknown rate gives -1.
    EXPECT_EQ(OutputRateRow(44100), 3);
    EXPECT_EQ(OutputRateRow(12345), -1);
}

TEST(OptionsSettings, LabelsFollowTheLanguage) {
    // Without a language, the built-in English texts are used; 3000 ms shows as "3.00 s".
    SetCurrentLanguage(nullptr);
    EXPECT_EQ(BufferLabel(3000), "Buffer : 3.00 s");
    EXPECT_EQ(FadeTimeLabel(500), "Fade Time : 500 ms");
    EXPECT_EQ(PlaybackModeLabel(0), "Playback mode : Normal");
    EXPECT_EQ(PlaybackModeLabel(2), "Playback mode : FT2");
    EXPECT_EQ(SurroundLabel(0), "Surround : Off");
    EXPECT_EQ(SurroundLabel(2), "Surround : 2");
    EXPECT_EQ(RampingLabel(2), "Ramping : Sensitive");

    // The texts are looked up by their S-prefixed names in [Messages]; "Normal" is given
    // explicitly here as well.
    SetCurrentLanguage(std::make_shared<const TLanguageTexts>(TLanguageTexts::FromIniText(
        "[Info]\nName=Deutsch\n[Messages]\nSPlaybackMode=Wiedergabe\nSNormal=Normal\n"
        "SRamping=Rampen\nSSensitive=Empfindlich\n")));
    EXPECT_EQ(PlaybackModeLabel(0), "Wiedergabe : Normal");
    EXPECT_EQ(RampingLabel(2), "Rampen : Empfindlich");
    // Reset so that later tests again see the built-in texts.
    SetCurrentLanguage(nullptr);
}
