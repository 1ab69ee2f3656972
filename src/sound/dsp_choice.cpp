#include "sound/dsp_choice.h"

#include "sound/dsp_plugin_info.h"
#include "sound/ladspa_probe.h"
#include "sound/sound_chain.h"

#include <QFileInfo>

#include <algorithm>

namespace ks {

int DspRowInForce(const QString& folder, int savedRow) {
    const int rows = int(FindDspPlugins(folder).size()) + 1;
    return savedRow >= 0 && savedRow < rows ? savedRow : 0;
}

void RestoreDspChoice(TSoundChain& chain, const QString& folder, int savedRow, int savedModule,
                      QObject* context) {
    const QStringList paths = FindDspPlugins(folder);
    const int row = savedRow >= 0 && savedRow <= int(paths.size()) ? savedRow : 0;
    const int module = std::max(0, savedModule);
    QString path = row > 0 ? paths[row - 1] : QString();
    if (!path.isEmpty() && !QFileInfo::exists(path))
        path.clear();
    if (path.isEmpty() || CachedDspPlugin(path)) {
        chain.choosePlugin(path, module);
        return;
    }
    // Not tried yet: nothing runs until the helper has answered.
    ProbeDspPluginLater(path, context,
                        [&chain, path, module](const auto&) { chain.choosePlugin(path, module); });
    chain.choosePlugin(QString(), 0);
}

} // namespace ks
