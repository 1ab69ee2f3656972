// Trying a LADSPA library before the player loads it: the library is opened
// and run once in a separate process, the kestrune-ladspa-probe helper
// installed beside the program. Only a library whose probe ends normally is
// described and may be loaded; without the helper nothing is loaded. Results
// are kept per file (path, size, modification time).
#pragma once

#include "sound/dsp_plugin_info.h"

#include <QObject>

#include <functional>
#include <optional>

namespace ks {

// nullopt when the file is missing, not a LADSPA library, crashes, or hangs,
// or when the helper is missing. Blocks up to the probe's timeout for a file
// not tried yet: the GUI uses ProbeDspPluginLater.
std::optional<TDspPluginInfo> ProbeDspPlugin(const QString& path);

// The kept result for the file as it is now; nullopt when not tried yet.
std::optional<std::optional<TDspPluginInfo>> CachedDspPlugin(const QString& path);

// Probes on a worker thread and hands the result to `done` on the GUI thread
// (nothing when `context` is gone by then).
void ProbeDspPluginLater(const QString& path, QObject* context,
                         std::function<void(const std::optional<TDspPluginInfo>&)> done);

// Where the helper program was found (empty: missing, no plug-in is loaded).
QString LadspaProbeProgram();

} // namespace ks
