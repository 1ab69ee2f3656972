// The ReplayGain mode and pre-amp in config.ini ([ReplayGain] Mode, Preamp).
#pragma once

#include "sound/replay_gain.h"

#include <QString>

namespace ks {

TReplayGainSettings ReadReplayGainSettings(const QString& configFile);
bool WriteReplayGainSettings(const QString& configFile, const TReplayGainSettings& settings);

} // namespace ks
