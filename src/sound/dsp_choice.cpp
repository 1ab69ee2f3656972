/*
 * Puts a saved DSP plug-in row and module into force on the sound chain at start-up, probing
 * untried libraries on a worker first.
 */
#include "sound/dsp_choice.h"

#include "sound/ladspa_probe.h"
#include "sound/sound_chain.h"

#include <QFileInfo>

#include <algorithm>

namespace ks {

int DspRowInForce(const QStringList& paths, int savedRow) {
    // Row 0 is "None" and row n is paths[n-1], so valid rows run 0..size.
    return savedRow >= 0 && savedRow <= int(paths.size()) ? savedRow : 0;
}

void RestoreDspChoice(TSoundChain& chain, const QStringList& paths, int row, int savedModule,
                      QObject* context) {
    const int module = std::max(0, savedModule);
    QString path = row > 0 ? paths[row - 1] : QString();
    // A saved library that no longer exists counts as "None".
    if (!path.isEmpty() && !QFileInfo::exists(path))
        path.clear();
    if (path.isEmpty() || CachedDspPlugin(path)) {
        chain.choosePlugin(path, module);
        return;
    }
    // Not tried yet: nothing runs until the helper has answered.
    ProbeDspPluginLater(path, context,
                        [&chain, path, module](const auto&) { chain.choosePlugin(path, module); });
    // Until the probe answers, the chain runs with no plug-in.
    chain.choosePlugin(QString(), 0);
}

} // namespace ks
