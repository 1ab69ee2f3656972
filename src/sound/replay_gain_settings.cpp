/*
 * Reads and writes the ReplayGain mode and pre-amp in the [ReplayGain] section of an INI file and
 * keeps what it reads within the accepted ranges.
 */
#include "sound/replay_gain_settings.h"

#include "app/settings.h"

#include <algorithm>
#include <cmath>

namespace ks {

namespace {
const QString kSection = QStringLiteral("ReplayGain");
constexpr double kPreampLimitDb = 15;
} // namespace

TReplayGainSettings ReadReplayGainSettings(const QString& configFile) {
    const TIniFile ini(configFile);
    TReplayGainSettings s;
    const int mode = ini.ReadInteger(kSection, QStringLiteral("Mode"), 0);
    // Any stored integer outside 0..3 falls back to Off rather than becoming an enum value with no
    // name.
    s.mode = mode >= 0 && mode <= 3 ? TReplayGainMode(mode) : TReplayGainMode::Off;
    const double preamp = ini.ReadFloat(kSection, QStringLiteral("Preamp"), 0);
    // A NaN or infinite pre-amp reads as 0 dB; other values are held to -15..15 dB, so 20 becomes
    // 15.
    s.preampDb = std::isfinite(preamp) ? std::clamp(preamp, -kPreampLimitDb, kPreampLimitDb) : 0;
    return s;
}

bool WriteReplayGainSettings(const QString& configFile, const TReplayGainSettings& s) {
    TIniFile ini(configFile);
    // Preamp is written only if the Mode write succeeded, and the result is true only when both
    // succeeded.
    return ini.WriteInteger(kSection, QStringLiteral("Mode"), int(s.mode)) &&
           ini.WriteFloat(kSection, QStringLiteral("Preamp"), s.preampDb);
}

} // namespace ks
