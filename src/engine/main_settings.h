// The main window's keys of config.ini: [General], [Playback], [MiniGeneral]
// MiniMode, and [Playlist] Random read as the shuffle flag.
#pragma once

class TIniFile;

struct TMainSettings {
    // [General]
    int Top = 0;
    int Left = 0;
    int SongBarMoves = 0; // 0..3
    bool TimeFormat = false;
    int SpectrumStyle = 1; // 0..3
    // [Playback]
    bool TempoVisible = false;
    int Balance = 0; // -100..100
    int Volume = 82; // 0..100
    bool Repeat = false;
    bool Mute = false;
    int Tempo = 0; // -28..28
    int Samplerate = 44100;
    int Pitch = 0; // -24..24
    int Frequency = 44100;
    int SelectedOutput = 1;
    // [Playlist] Random
    bool Shuffle = false;
    // [MiniGeneral]
    bool MiniMode = false;

    // Reads every key with its default; the window's default place puts its
    // bottom-right corner at the centre of the screen.
    static TMainSettings Read(const TIniFile& ini, int screenWidth, int screenHeight,
                              int windowWidth, int windowHeight);
    // Writes [MiniGeneral] MiniMode, then [General] and [Playback] (the
    // Visible keys are the window's, written before by its close handler).
    void Write(TIniFile& ini) const;
};
