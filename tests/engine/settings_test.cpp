// The main window's keys of config.ini: defaults, clamping, round trip.
#include "app/settings.h"
#include "engine/main_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Writes the given bytes to config.ini inside the temporary folder and returns its path; the QFile
// closes when it leaves scope, so the text is on disk before a TIniFile reads it.
QString WriteIni(const QTemporaryDir& dir, const QByteArray& text) {
    const QString name = dir.filePath("config.ini");
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return name;
}
} // namespace

TEST(MainSettings, DefaultsWithoutAFile) {
    QTemporaryDir dir;
    const TIniFile ini(dir.filePath("config.ini"));
    // No file exists, so every key falls back to its default; the window position comes from the
    // screen size and the two last arguments.
    const TMainSettings s = TMainSettings::Read(ini, 1920, 1080, 420, 200);
    EXPECT_EQ(s.Volume, 82);
    EXPECT_EQ(s.Balance, 0);
    EXPECT_FALSE(s.Repeat);
    EXPECT_FALSE(s.Shuffle);
    EXPECT_FALSE(s.Mute);
    EXPECT_EQ(s.SpectrumStyle, 1); // oscilloscope
    EXPECT_EQ(s.SongBarMoves, 0);  // scrolling right
    EXPECT_EQ(s.Samplerate, 44100);
    EXPECT_EQ(s.Frequency, 44100);
    EXPECT_EQ(s.SelectedOutput, 1);
    // Bottom-right corner at the centre of the screen.
    EXPECT_EQ(s.Top, 1080 / 2 - 200);
    // Worked example: Top is 1080 / 2 - 200 = 340 and Left is 1920 / 2 - 420 = 540.
    EXPECT_EQ(s.Left, 1920 / 2 - 420);
    EXPECT_FALSE(s.MiniMode);
}

TEST(MainSettings, OutOfRangeValuesAreBroughtBack) {
    QTemporaryDir dir;
    // Every value lies outside its range; Random sits in the playlist section yet feeds Shuffle.
    const TIniFile ini(WriteIni(dir, "[GENERAL]\nSpectrum Style=9\nSongBar Moves=-4\n"
                                     "[Playback]\nVolume=250\nBalance=-300\nTempo=99\n"
                                     "Pitch=-99\nFrequency=0\nMute=7\n"
                                     "[playlist]\nRandom=1\n"));
    const TMainSettings s = TMainSettings::Read(ini, 800, 600, 420, 200);
    // Values are clamped to their nearest bound (9 to 3, -4 to 0, 250 to 100, -300 to -100, 99 to
    // 28, -99 to -24).
    EXPECT_EQ(s.SpectrumStyle, 3);
    EXPECT_EQ(s.SongBarMoves, 0);
    EXPECT_EQ(s.Volume, 100);
    EXPECT_EQ(s.Balance, -100);
    EXPECT_EQ(s.Tempo, 28);
    EXPECT_EQ(s.Pitch, -24);
    // A Frequency of 0 is not clamped upward but replaced by the 44100 default.
    EXPECT_EQ(s.Frequency, 44100);
    // Any non-zero Mute reads as true, here 7.
    EXPECT_TRUE(s.Mute);
    EXPECT_TRUE(s.Shuffle);
}

TEST(MainSettings, WriteThenReadRestoresEveryKey) {
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("config.ini"));
    TMainSettings s;
    // Every value differs from its default, so a key that Write skipped would come back as the
    // default and fail below.
    s.Top = 11, s.Left = 22, s.SongBarMoves = 2, s.TimeFormat = true, s.SpectrumStyle = 0;
    s.TempoVisible = true, s.Balance = -35, s.Volume = 40, s.Repeat = true, s.Mute = true;
    s.Tempo = -7, s.Samplerate = 48000, s.Pitch = 3, s.Frequency = 96000, s.SelectedOutput = 2;
    s.MiniMode = true;
    s.Write(ini);
    const TMainSettings r = TMainSettings::Read(ini, 800, 600, 420, 200);
    EXPECT_EQ(r.Top, 11);
    EXPECT_EQ(r.Left, 22);
    EXPECT_EQ(r.SongBarMoves, 2);
    EXPECT_TRUE(r.TimeFormat);
    EXPECT_EQ(r.SpectrumStyle, 0);
    EXPECT_TRUE(r.TempoVisible);
    EXPECT_EQ(r.Balance, -35);
    EXPECT_EQ(r.Volume, 40);
    EXPECT_TRUE(r.Repeat);
    EXPECT_TRUE(r.Mute);
    EXPECT_EQ(r.Tempo, -7);
    EXPECT_EQ(r.Samplerate, 48000);
    EXPECT_EQ(r.Pitch, 3);
    EXPECT_EQ(r.Frequency, 96000);
    EXPECT_EQ(r.SelectedOutput, 2);
    EXPECT_TRUE(r.MiniMode);
    // Booleans are stored as the text "1".
    EXPECT_EQ(ini.ReadString("Playback", "Mute", ""), "1");
}
