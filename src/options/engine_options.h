// What the options window sets in the engine: output device and rate (used
// at the next start), module flags and fade time (used from the next module
// or fade on), the output buffer, the internet proxy and the MIDI soundfont
// (both for every stream opened from now on).
#pragma once

#include <QString>

class TPlayer;

class TEngineOptions {
public:
    explicit TEngineOptions(TPlayer& player) : m_player(player) {}

    // Device number = list row + 1.
    void SetOutputRow(int row);
    // Row of kOutputRates; other rows are ignored.
    void SetRateRow(int row);
    void SetPlaybackMode(int position);
    void SetSurround(int position);
    void SetRamping(int position);
    void SetFadeTime(int ms);
    // Clamped to 150..5000 first; sets the output buffer and option 15.
    // Returns the value in effect.
    static int SetBuffer(int ms);
    // Direct: no proxy. Otherwise the text, cut to 99 characters; a text
    // with blanks or control characters is no proxy address and is refused
    // (the connection stays direct). Returns the proxy in effect.
    static QString SetProxy(bool direct, const QString& text);
    // Makes the soundfont the default of every MIDI stream opened from now
    // on; a file that fails to load changes nothing. Returns success.
    static bool ApplySoundFont(const QString& path);

private:
    TPlayer& m_player;
};
