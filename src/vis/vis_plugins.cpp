/*
 * Names the visualisation kinds, scans a folder tree for MilkDrop presets to fill the one projectM
 * plug-in entry, and turns the shared plug-in and module rows into a selected plug-in and preset
 * path.
 */
#include "vis/vis_plugins.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

QStringList VisKindCaptions() {
    return {QStringLiteral("None"), QStringLiteral("Winamp"), QStringLiteral("Sonique"),
            QStringLiteral("WMP"), QStringLiteral("BassBox")};
}

bool VisKindAvailable(int kind) {
    return kind == kVisNone || kind == kVisWinamp;
}

namespace {

TVisPlugin FindMilkDropPresets(const QString& folder) {
    TVisPlugin plugin;
    plugin.name = QStringLiteral("projectM");
    const QDir root(folder);
    QStringList relative;
    QDirIterator it(folder, {QStringLiteral("*.milk")}, QDir::Files | QDir::Readable,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    // The cap counts files in the order the iterator finds them, before sorting, so once there are
    // more than 20000 presets, directory order decides which ones are kept.
    while (it.hasNext() && relative.size() < kMaxPresets)
        relative.append(root.relativeFilePath(it.next()));
    // Paths are ordered case-insensitively below the folder, so "B/x.milk" sorts after "a/y.milk".
    std::sort(relative.begin(), relative.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& path : relative) {
        QString shown = path;
        shown.chop(5); // ".milk"
        plugin.modules.append(shown);
        plugin.modulePaths.append(root.filePath(path));
    }
    plugin.description =
        QStringLiteral("projectM: MilkDrop presets (%1)").arg(plugin.modules.size());
    return plugin;
}

} // namespace

QList<TVisPlugin> FindVisPlugins(int kind, const QString& folder) {
    // Any other kind, an empty or missing folder, or a folder with no presets gives an empty list.
    if (kind != kVisWinamp || folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    TVisPlugin milk = FindMilkDropPresets(folder);
    if (milk.modules.isEmpty())
        return {};
    return {milk};
}

const TVisPlugin* TVisPluginState::SelectedPlugin() const {
    if (plugin < 0 || plugin >= plugins.size())
        return nullptr;
    return &plugins[plugin];
}

QString TVisPluginState::SelectedModulePath() const {
    const TVisPlugin* p = SelectedPlugin();
    if (!p || module < 0 || module >= p->modulePaths.size())
        return {};
    return p->modulePaths[module];
}
