/*
 * Reads and writes the [Options] keys of config.ini as one TOptionsSettings value, and builds the
 * labels and module flags the options sliders show. Read starts from a default-built value and
 * takes each key, falling back to the default on a missing or out-of-range number. SelectedOutput
 * alone comes from [Playback]. Write compares each field with a second value, so passing back what
 * Read returned lets unchanged keys stay as they are in the file.
 */
#include "options/options_settings.h"

#include "app/common_proc.h"
#include "app/messages.h"
#include "app/settings.h"
#include "audio/kaudio.h"

#include <algorithm>

namespace {
const QString kSection = QStringLiteral("Options");

// Positions 1 and 2 select the first and second flag; 0 and any other number give no flag.
uint32_t FlagAt(int position, uint32_t one, uint32_t two) {
    return position == 1 ? one : position == 2 ? two : 0;
}

// An integer key; a value outside lo..hi reads as the default.
int ReadRanged(const TIniFile& ini, const char* key, int def, int lo, int hi) {
    const int v = ini.ReadInteger(kSection, QString::fromLatin1(key), def);
    // Example with lo 0, hi 2 and def 2: a stored 5 or -1 gives 2, and a stored 1 gives 1.
    return v < lo || v > hi ? def : v;
}

// A colour key: 0x00BBGGRR; anything with bits above 24 reads as the default.
uint32_t ReadColour(const TIniFile& ini, const char* key, uint32_t def) {
    const int v = ini.ReadInteger(kSection, QString::fromLatin1(key), int(def));
    // Both a negative number and one above 0xFFFFFF give the default.
    return v < 0 || v > 0xFFFFFF ? def : uint32_t(v);
}

QString Joined(const char* message, const QString& value) {
    // Produces "message : value", the common form of the slider labels.
    return Msg(message) + QStringLiteral(" : ") + value;
}
} // namespace

int OutputRateRow(int rate) {
    const auto it = std::find(kOutputRates.begin(), kOutputRates.end(), rate);
    // Example: 44100 gives row 3, and 32000 is not in the table and gives -1.
    return it == kOutputRates.end() ? -1 : int(it - kOutputRates.begin());
}

uint32_t PlaybackModeFlag(int position) {
    return FlagAt(position, ka::MUSIC_PT1MOD, ka::MUSIC_FT2MOD);
}
uint32_t SurroundFlag(int position) {
    return FlagAt(position, ka::MUSIC_SURROUND, ka::MUSIC_SURROUND2);
}
uint32_t RampingFlag(int position) {
    return FlagAt(position, ka::MUSIC_RAMP, ka::MUSIC_RAMPS);
}

QString BufferLabel(int ms) {
    return Joined("SBuffer", FormatMilliseconds(ms));
}
QString FadeTimeLabel(int ms) {
    return Joined("SFadeTime", FormatMilliseconds(ms));
}
QString PlaybackModeLabel(int position) {
    // PT1 and FT2 are appended as fixed text; only position 0 takes its value from a message.
    if (position == 1)
        return Msg("SPlaybackMode") + QStringLiteral(" : PT1");
    if (position == 2)
        return Msg("SPlaybackMode") + QStringLiteral(" : FT2");
    return Joined("SPlaybackMode", Msg("SNormal"));
}
QString SurroundLabel(int position) {
    if (position == 1 || position == 2)
        return Msg("SSurround") + QStringLiteral(" : ") + QString::number(position);
    return Joined("SSurround", Msg("SOff"));
}
QString RampingLabel(int position) {
    const char* names[] = {"SOff", "SNormal", "SSensitive"};
    // Clamping keeps the index on the three names: -1 shows SOff and 5 shows SSensitive.
    return Joined("SRamping", Msg(names[std::clamp(position, 0, 2)]));
}

TOptionsSettings TOptionsSettings::Read(const TIniFile& ini) {
    TOptionsSettings s;
    // A default-built value supplies every fallback, so the defaults live only in the struct's
    // initialisers.
    const TOptionsSettings d;
    s.TabIndex = ReadRanged(ini, "TabIndex", d.TabIndex, 0, kOptionsPageCount - 1);
    // Taken from [Playback] rather than kSection, with no range check.
    s.SelectedOutput = ini.ReadInteger(QStringLiteral("Playback"), QStringLiteral("SelectedOutput"),
                                       d.SelectedOutput);
    s.ComboFrequency =
        ReadRanged(ini, "ComboFrequency", d.ComboFrequency, 0, int(kOutputRates.size()) - 1);
    s.MidiFont = ini.ReadInteger(kSection, QStringLiteral("MidiFont"), d.MidiFont);
    s.BufferLenght = ReadRanged(ini, "BufferLenght", d.BufferLenght, kBufferMin, kBufferMax);
    s.FadingTime = ReadRanged(ini, "FadingTime", d.FadingTime, 0, kFadeMax);
    s.PlaybMode = ReadRanged(ini, "PlaybMode", d.PlaybMode, 0, 2);
    s.SurroundMode = ReadRanged(ini, "SurroundMode", d.SurroundMode, 0, 2);
    s.RampingMode = ReadRanged(ini, "RampingMode", d.RampingMode, 0, 2);
    // 1 << 20 is only an upper bound here, for rows of lists whose size is not known yet.
    s.DspSelection = ReadRanged(ini, "DspSelection", d.DspSelection, 0, 1 << 20);
    s.DspModuleSelection = ReadRanged(ini, "DspModuleSelection", d.DspModuleSelection, 0, 1 << 20);
    s.Hue = ReadRanged(ini, "Hue", d.Hue, 0, 360);
    s.Saturation = ReadRanged(ini, "Saturation", d.Saturation, -100, 100);
    s.SpectrumBarsColor = ReadColour(ini, "SpectrumBarsColor", d.SpectrumBarsColor);
    s.SpectrumTopsColor = ReadColour(ini, "SpectrumTopsColor", d.SpectrumTopsColor);
    s.CircleColor = ReadColour(ini, "CircleColor", d.CircleColor);
    s.OscilloscopeColor = ReadColour(ini, "OscilloscopeColor", d.OscilloscopeColor);
    s.VisualizationLineMode =
        ini.ReadBool(kSection, QStringLiteral("VisualizationLineMode"), d.VisualizationLineMode);
    s.VisualizationBarMode =
        ini.ReadBool(kSection, QStringLiteral("VisualizationBarMode"), d.VisualizationBarMode);
    s.VisualizationDotMode =
        ini.ReadBool(kSection, QStringLiteral("VisualizationDotMode"), d.VisualizationDotMode);
    s.VisType = ReadRanged(ini, "VisType", d.VisType, 0, 4);
    s.PlgSelect = ReadRanged(ini, "PlgSelect", d.PlgSelect, 0, 1 << 20);
    s.ModSelect = ReadRanged(ini, "ModSelect", d.ModSelect, 0, 1 << 20);
    s.Icon = ReadRanged(ini, "Icon", d.Icon, 0, 1 << 20);
    s.MinimizeToTray = ini.ReadBool(kSection, QStringLiteral("MinimizeToTray"), d.MinimizeToTray);
    s.NotificationsEnabled =
        ini.ReadBool(kSection, QStringLiteral("NotificationsEnabled"), d.NotificationsEnabled);
    s.Magnet = ini.ReadBool(kSection, QStringLiteral("Magnet"), d.Magnet);
    s.Konami = ini.ReadBool(kSection, QStringLiteral("Konami"), d.Konami);
    s.KonamiToggle = ini.ReadBool(kSection, QStringLiteral("KonamiToggle"), d.KonamiToggle);
    s.Lang = ReadRanged(ini, "Lang", d.Lang, 0, 1 << 20);
    // A missing key reads as an empty string.
    s.LoadSkins = ini.ReadString(kSection, QStringLiteral("LoadSkins"), QString());
    s.InputBits = ReadRanged(ini, "InputBits", d.InputBits, 0, 2);
    s.Quality = ReadRanged(ini, "Quality", d.Quality, 0, 10);
    s.Format = ReadRanged(ini, "Format", d.Format, 0, 3);
    s.IsDirectConnection =
        ini.ReadBool(kSection, QStringLiteral("IsDirectConnection"), d.IsDirectConnection);
    s.ProxyName = ini.ReadString(kSection, QStringLiteral("ProxyName"), d.ProxyName);
    return s;
}

void TOptionsSettings::Write(TIniFile& ini, const TOptionsSettings& asRead) const {
    // The value's type picks WriteBool, WriteString or WriteInteger at compile time, and uint32_t
    // colours are written through int. A key is skipped only when it is unchanged and already
    // present, so a missing key is written even when it holds the default.
    auto put = [&](const char* key, auto value, auto readValue) {
        const QString k = QString::fromLatin1(key);
        if (value == readValue && ini.ValueExists(kSection, k))
            return;
        if constexpr (std::is_same_v<decltype(value), bool>)
            ini.WriteBool(kSection, k, value);
        else if constexpr (std::is_same_v<decltype(value), QString>)
            ini.WriteString(kSection, k, value);
        else
            ini.WriteInteger(kSection, k, int(value));
    };
    // SelectedOutput has no entry here; it belongs to [Playback] and is not written by this
    // method.
    put("TabIndex", TabIndex, asRead.TabIndex);
    put("ComboFrequency", ComboFrequency, asRead.ComboFrequency);
    put("MidiFont", MidiFont, asRead.MidiFont);
    put("BufferLenght", BufferLenght, asRead.BufferLenght);
    put("FadingTime", FadingTime, asRead.FadingTime);
    put("PlaybMode", PlaybMode, asRead.PlaybMode);
    put("SurroundMode", SurroundMode, asRead.SurroundMode);
    put("RampingMode", RampingMode, asRead.RampingMode);
    put("DspSelection", DspSelection, asRead.DspSelection);
    put("DspModuleSelection", DspModuleSelection, asRead.DspModuleSelection);
    put("Hue", Hue, asRead.Hue);
    put("Saturation", Saturation, asRead.Saturation);
    put("SpectrumBarsColor", SpectrumBarsColor, asRead.SpectrumBarsColor);
    put("SpectrumTopsColor", SpectrumTopsColor, asRead.SpectrumTopsColor);
    put("CircleColor", CircleColor, asRead.CircleColor);
    put("OscilloscopeColor", OscilloscopeColor, asRead.OscilloscopeColor);
    put("VisualizationLineMode", VisualizationLineMode, asRead.VisualizationLineMode);
    put("VisualizationBarMode", VisualizationBarMode, asRead.VisualizationBarMode);
    put("VisualizationDotMode", VisualizationDotMode, asRead.VisualizationDotMode);
    put("VisType", VisType, asRead.VisType);
    put("PlgSelect", PlgSelect, asRead.PlgSelect);
    put("ModSelect", ModSelect, asRead.ModSelect);
    put("Icon", Icon, asRead.Icon);
    put("MinimizeToTray", MinimizeToTray, asRead.MinimizeToTray);
    put("NotificationsEnabled", NotificationsEnabled, asRead.NotificationsEnabled);
    put("Magnet", Magnet, asRead.Magnet);
    put("Konami", Konami, asRead.Konami);
    put("KonamiToggle", KonamiToggle, asRead.KonamiToggle);
    put("Lang", Lang, asRead.Lang);
    // An empty LoadSkins is skipped entirely, so the stored key keeps its text.
    if (!LoadSkins.isEmpty())
        put("LoadSkins", LoadSkins, asRead.LoadSkins);
    put("InputBits", InputBits, asRead.InputBits);
    put("Quality", Quality, asRead.Quality);
    put("Format", Format, asRead.Format);
    put("IsDirectConnection", IsDirectConnection, asRead.IsDirectConnection);
    put("ProxyName", ProxyName, asRead.ProxyName);
}
