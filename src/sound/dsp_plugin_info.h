// What the "Dsp plugins" page shows about a LADSPA library: one library is a
// plug-in, each LADSPA descriptor inside it is one of its modules.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace ks {

struct TDspModuleInfo {
    QString label;
    QString name;
    QString maker;
    int audioIns = 0;
    int audioOuts = 0;
    bool usable = true; // false when its trial run in the probe crashed or hung
    // Only modules with as many audio outputs as inputs (at least one) can run on a channel.
    bool canProcess() const { return usable && audioIns > 0 && audioIns == audioOuts; }
};

struct TDspPluginInfo {
    QString path;
    QString name = QStringLiteral("No Plugin"); // first module's name
    QString maker;
    QString version = QStringLiteral("0.0.0");
    QVector<TDspModuleInfo> modules;

    QStringList moduleNames() const;
};

// "1.2.3" from a library file named like "libfoo.so.1.2.3" (after following
// links); "0.0.0" when its name carries no version.
QString LibraryVersionText(const QString& path);

// Every ".so" under folder and its sub-folders, recursively, by full path.
QStringList FindDspPlugins(const QString& folder);

} // namespace ks
