/*
 * Loads and saves the main window's display and playback settings in the ini file. Read fills a
 * TMainSettings from [General], [Playback], [MiniGeneral] and [Playlist], clamps each ranged value
 * and replaces a non-positive rate with 44100. Write puts each field back under the key Read takes
 * it from. Read needs the screen and window sizes only to work out the default position.
 */
#include "engine/main_settings.h"

#include "app/settings.h"

#include <algorithm>

namespace {
const QString General = QStringLiteral("General");
const QString Playback = QStringLiteral("Playback");
const QString MiniGeneral = QStringLiteral("MiniGeneral");
} // namespace

TMainSettings TMainSettings::Read(const TIniFile& ini, int screenWidth, int screenHeight,
                                  int windowWidth, int windowHeight) {
    TMainSettings s;
    s.MiniMode = ini.ReadBool(MiniGeneral, QStringLiteral("MiniMode"), false);
    // The default puts the window's bottom edge at the screen's vertical middle: a 1080-high
    // screen and a 300-high window give 540 - 300 = 240.
    s.Top = ini.ReadInteger(General, QStringLiteral("Top"), screenHeight / 2 - windowHeight);
    s.Left = ini.ReadInteger(General, QStringLiteral("Left"), screenWidth / 2 - windowWidth);
    // A stored value out of range is pulled to the nearest end, so 7 becomes 3 and -1 becomes 0;
    // Spectrum Style below is handled the same way.
    s.SongBarMoves = std::clamp(ini.ReadInteger(General, QStringLiteral("SongBar Moves"), 0), 0, 3);
    s.TimeFormat = ini.ReadBool(General, QStringLiteral("Time Format"), false);
    s.SpectrumStyle =
        std::clamp(ini.ReadInteger(General, QStringLiteral("Spectrum Style"), 1), 0, 3);
    s.TempoVisible = ini.ReadBool(Playback, QStringLiteral("TempoVisible"), false);
    // The controls' own ranges bring the other values back into range.
    s.Balance = std::clamp(ini.ReadInteger(Playback, QStringLiteral("Balance"), 0), -100, 100);
    s.Repeat = ini.ReadBool(Playback, QStringLiteral("Repeat"), false);
    // The shuffle flag is kept under [Playlist] as Random, not under [Playback].
    s.Shuffle = ini.ReadBool(QStringLiteral("Playlist"), QStringLiteral("Random"), false);
    s.Mute = ini.ReadBool(Playback, QStringLiteral("Mute"), false);
    s.Volume = std::clamp(ini.ReadInteger(Playback, QStringLiteral("Volume"), 82), 0, 100);
    s.Tempo = std::clamp(ini.ReadInteger(Playback, QStringLiteral("Tempo"), 0), -28, 28);
    // Samplerate and Frequency get no clamp; only the check below keeps them positive.
    s.Samplerate = ini.ReadInteger(Playback, QStringLiteral("Samplerate"), 44100);
    s.Pitch = std::clamp(ini.ReadInteger(Playback, QStringLiteral("Pitch"), 0), -24, 24);
    s.Frequency = ini.ReadInteger(Playback, QStringLiteral("Frequency"), 44100);
    s.SelectedOutput = ini.ReadInteger(Playback, QStringLiteral("SelectedOutput"), 1);
    // A rate the output cannot run at would leave no sound engine at all.
    if (s.Frequency <= 0)
        s.Frequency = 44100;
    if (s.Samplerate <= 0)
        s.Samplerate = 44100;
    return s;
}

// Every key goes under the same section and name Read uses, so values Read accepted come back
// unchanged on the next Read.
void TMainSettings::Write(TIniFile& ini) const {
    ini.WriteBool(MiniGeneral, QStringLiteral("MiniMode"), MiniMode);
    ini.WriteInteger(General, QStringLiteral("Top"), Top);
    ini.WriteInteger(General, QStringLiteral("Left"), Left);
    ini.WriteInteger(General, QStringLiteral("SongBar Moves"), SongBarMoves);
    ini.WriteBool(General, QStringLiteral("Time Format"), TimeFormat);
    ini.WriteInteger(General, QStringLiteral("Spectrum Style"), SpectrumStyle);
    ini.WriteBool(Playback, QStringLiteral("TempoVisible"), TempoVisible);
    ini.WriteInteger(Playback, QStringLiteral("Balance"), Balance);
    ini.WriteInteger(Playback, QStringLiteral("Volume"), Volume);
    ini.WriteBool(Playback, QStringLiteral("Repeat"), Repeat);
    ini.WriteBool(Playback, QStringLiteral("Mute"), Mute);
    ini.WriteInteger(Playback, QStringLiteral("Tempo"), Tempo);
    ini.WriteInteger(Playback, QStringLiteral("Samplerate"), Samplerate);
    ini.WriteInteger(Playback, QStringLiteral("Pitch"), Pitch);
    ini.WriteInteger(Playback, QStringLiteral("Frequency"), Frequency);
    ini.WriteInteger(Playback, QStringLiteral("SelectedOutput"), SelectedOutput);
}
