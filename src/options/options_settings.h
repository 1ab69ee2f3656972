// The options window's keys of config.ini ([Options]) with their defaults,
// and the tables behind its sliders and lists. List rows and slider
// positions that fall outside their range read as the default; a value the
// user did not change is never written back (so a damaged key stays as the
// user left it until the user sets it).
#pragma once

#include <QString>

#include <array>
#include <cstdint>

class TIniFile;

// Output sample rates of the "DSP sampling rate :" list, in row order.
inline constexpr std::array<int, 6> kOutputRates = {192000, 96000, 48000, 44100, 22050, 11025};
// Row of a rate in kOutputRates, -1 when it is none of them.
int OutputRateRow(int rate);

// The three module sliders: position 0..2 to the module flag it stands for.
uint32_t PlaybackModeFlag(int position); // 0, PT1MOD, FT2MOD
uint32_t SurroundFlag(int position);     // 0, SURROUND, SURROUND2
uint32_t RampingFlag(int position);      // 0, RAMP, RAMPS

// Buffer and fade sliders.
inline constexpr int kBufferMin = 150;
inline constexpr int kBufferMax = 3000;
inline constexpr int kFadeMax = 5000;
inline constexpr int kSliderStep = 100;

// Slider labels, built from the named messages of the current language.
QString BufferLabel(int ms);
QString FadeTimeLabel(int ms);
QString PlaybackModeLabel(int position);
QString SurroundLabel(int position);
QString RampingLabel(int position);

// Pages of the options window, in their order; TabIndex is one of these.
enum class TOptionsPage : int {
    Audio,
    Dsp,
    Appearance,
    Visualizer,
    Extensions,
    Miscellaneous,
    MusicRipper,
    Radio,
    About,
};
inline constexpr int kOptionsPageCount = 9;

struct TOptionsSettings {
    int TabIndex = 0;
    int SelectedOutput = 1; // [Playback], read to preselect the device row
    int ComboFrequency = 2;
    int MidiFont = 0; // -1: none
    int BufferLenght = 500;
    int FadingTime = 0;
    int PlaybMode = 2;
    int SurroundMode = 2;
    int RampingMode = 1;
    int DspSelection = 0;
    int DspModuleSelection = 0;
    int Hue = 0;
    int Saturation = 0;
    uint32_t SpectrumBarsColor = 9077375;
    uint32_t SpectrumTopsColor = 5022441;
    uint32_t CircleColor = 13136665;
    uint32_t OscilloscopeColor = 16297047;
    bool VisualizationLineMode = true;
    bool VisualizationBarMode = false;
    bool VisualizationDotMode = false;
    int VisType = 0;
    int PlgSelect = 0;
    int ModSelect = 0;
    int Icon = 0;
    bool MinimizeToTray = false;
    bool NotificationsEnabled = false;
    bool Magnet = true;        // windows snap to each other and cluster
    bool Konami = false;       // the hidden box has been revealed
    bool KonamiToggle = false; // and is checked
    int Lang = 0;
    QString LoadSkins;
    int InputBits = 1;
    int Quality = 0;
    int Format = 1;
    bool IsDirectConnection = true;
    QString ProxyName = QStringLiteral("proxy.example.org:8080");

    // Every key with its default; out-of-range numbers read as the default.
    // List rows whose list is built later (soundfont, DSP, plug-in, module,
    // language) are clamped by their owners.
    static TOptionsSettings Read(const TIniFile& ini);
    // Writes every key whose value differs from `asRead` or is missing from
    // the file, in the order of the table above.
    void Write(TIniFile& ini, const TOptionsSettings& asRead) const;
};
