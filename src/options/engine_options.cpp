/*
 * Turns option-page values into engine settings. Per-player settings go through TPlayer. The
 * static setters change audio library settings and return the value actually applied, so the page
 * can show it.
 */
#include "options/engine_options.h"

#include "audio/kaudio.h"
#include "engine/player.h"
#include "options/options_settings.h"

#include <algorithm>

namespace {
constexpr int kProxyCapacity = 99;

bool IsProxyText(const QString& text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control;
    });
}
} // namespace

void TEngineOptions::SetOutputRow(int row) {
    // A negative row (no selection) changes nothing.
    if (row >= 0)
        m_player.SetOutputDevice(row + 1);
}

void TEngineOptions::SetRateRow(int row) {
    if (row >= 0 && row < int(kOutputRates.size()))
        m_player.SetOutputFrequency(kOutputRates[size_t(row)]);
}

void TEngineOptions::SetPlaybackMode(int position) {
    m_player.SetModulePlayback(PlaybackModeFlag(position));
}

void TEngineOptions::SetSurround(int position) {
    m_player.SetModuleSurround(SurroundFlag(position));
}

void TEngineOptions::SetRamping(int position) {
    m_player.SetModuleRamping(RampingFlag(position));
}

void TEngineOptions::SetFadeTime(int ms) {
    // Fade times below 0 or above kFadeMax are brought into range.
    m_player.SetFadeTime(std::clamp(ms, 0, kFadeMax));
}

int TEngineOptions::SetBuffer(int ms) {
    // Example: 100 becomes 150 and 8000 becomes 5000; the same value is used as output buffer and
    // network prebuffer.
    ms = std::clamp(ms, 150, 5000);
    ka::SetConfig(ka::CONFIG_BUFFER, uint32_t(ms));
    ka::SetConfig(ka::CONFIG_NET_PREBUF, uint32_t(ms));
    return ms;
}

QString TEngineOptions::SetProxy(bool direct, const QString& text) {
    QString proxy = direct ? QString() : text.trimmed().left(kProxyCapacity);
    // Example: "host:8080 x" holds a space, so the proxy becomes empty and the connection direct.
    if (!IsProxyText(proxy))
        proxy.clear();
    ka::SetConfigPtr(ka::CONFIG_NET_PROXY, proxy.toStdString());
    return proxy;
}

bool TEngineOptions::ApplySoundFont(const QString& path) {
    const ka::HSOUNDFONT font = ka::MidiFontInit(path.toStdString());
    // A zero handle means the file did not load, and the current fonts stay.
    if (font == 0)
        return false;
    return ka::MidiStreamSetFonts(0, font);
}
