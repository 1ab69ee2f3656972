// Visualisation plug-ins on this platform. Kind 1 ("Winamp") is MilkDrop:
// its one plug-in is the projectM renderer and its modules are the *.milk
// presets found under the plug-in folder; the other kinds have no plug-ins
// here.
#pragma once

#include <QString>
#include <QStringList>

enum TVisKind : int {
    kVisNone = 0,
    kVisWinamp = 1,
    kVisSonique = 2,
    kVisWmp = 3,
    kVisBassBox = 4,
};
constexpr int kVisKindCount = 5;

// Captions of the options page's "Type" list, in kind order.
QStringList VisKindCaptions();
// Kinds this platform can run plug-ins of.
bool VisKindAvailable(int kind);

struct TVisPlugin {
    QString name;        // list text
    QString description; // the options page's description field
    QStringList modules; // module grid rows
    QStringList modulePaths;
};

// Plug-ins of a kind in a folder ("VisPlugins/" under the program's folder).
// Presets are found in sub-folders too (symbolic links followed), sorted by
// their path below the folder; a scan stops after kMaxPresets files.
QList<TVisPlugin> FindVisPlugins(int kind, const QString& folder);
constexpr int kMaxPresets = 20000;

// The plug-in choice shared by the options page and the visualizer window.
struct TVisPluginState {
    int kind = kVisNone;
    int plugin = 0; // row of the plug-in list
    int module = 0; // row of the module grid
    QString folder; // plug-in folder, with a trailing "/"
    QList<TVisPlugin> plugins;

    const TVisPlugin* SelectedPlugin() const;
    // Full path of the selected module, empty when there is none.
    QString SelectedModulePath() const;
};
