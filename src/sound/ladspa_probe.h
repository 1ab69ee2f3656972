// Trying a LADSPA library before the player loads it: the library is opened
// and run once in a separate process (the kestrune-ladspa-probe helper, or a
// forked child when the helper is missing). Only a library whose probe ends
// normally is described and may be loaded.
#pragma once

#include "sound/dsp_plugin_info.h"

#include <optional>

namespace ks {

// nullopt when the file is missing, not a LADSPA library, crashes, or hangs.
std::optional<TDspPluginInfo> ProbeDspPlugin(const QString& path);

// Where the helper program was found (empty: the fork fallback is used).
QString LadspaProbeProgram();

} // namespace ks
