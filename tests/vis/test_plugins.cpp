// The plug-in catalogue: MilkDrop presets under the plug-in folder.
#include "vis/vis_plugins.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates any missing parent folders, then writes a small preset text. Inside this void helper,
// the ASSERT only returns from the helper.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[preset00]\nzoom=1.0\n");
}

} // namespace

TEST(VisPlugins, WinampKindListsMilkDropPresetsAsModules) {
    QTemporaryDir dir;
    // Two .milk files, one in a subfolder, plus a text file that must not be listed.
    const QString folder = dir.path() + "/VisPlugins/";
    Touch(folder + "b preset.milk");
    Touch(folder + "Pack/a preset.milk");
    Touch(folder + "readme.txt");
    const QList<TVisPlugin> plugins = FindVisPlugins(kVisWinamp, folder);
    ASSERT_EQ(plugins.size(), 1);
    EXPECT_EQ(plugins[0].name, "projectM");
    // Module names are paths relative to the folder without the .milk suffix, in this order.
    // modulePaths keeps the full paths in the same order.
    EXPECT_EQ(plugins[0].modules, QStringList({"b preset", "Pack/a preset"}));
    EXPECT_EQ(plugins[0].modulePaths[1], folder + "Pack/a preset.milk");

    TVisPluginState state;
    state.kind = kVisWinamp;
    state.plugins = plugins;
    state.module = 1;
    EXPECT_EQ(state.SelectedModulePath(), folder + "Pack/a preset.milk");
    // A module index past the list gives an empty path, and a plugin index of -1 gives no plugin.
    state.module = 2;
    EXPECT_TRUE(state.SelectedModulePath().isEmpty());
    state.plugin = -1;
    EXPECT_EQ(state.SelectedPlugin(), nullptr);
}

TEST(VisPlugins, OtherKindsAndEmptyFoldersFindNothing) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    EXPECT_TRUE(FindVisPlugins(kVisWinamp, folder).isEmpty());
    EXPECT_TRUE(FindVisPlugins(kVisWinamp, folder + "missing/").isEmpty());
    Touch(folder + "x.milk");
    // With a .milk file present, every kind other than Winamp, including out-of-range ones, still
    // finds nothing.
    for (int kind : {0, 2, 3, 4, 9, -1})
        EXPECT_TRUE(FindVisPlugins(kind, folder).isEmpty()) << kind;
    EXPECT_EQ(VisKindCaptions(), QStringList({"None", "Winamp", "Sonique", "WMP", "BassBox"}));
    EXPECT_TRUE(VisKindAvailable(kVisWinamp));
    EXPECT_FALSE(VisKindAvailable(kVisWmp));
}

TEST(VisPlugins, SymlinkLoopsEndTheScan) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    Touch(folder + "sub/p.milk");
    // sub/loop points back at the folder itself, so a scan that followed links would never end.
    ASSERT_TRUE(QFile::link(folder, folder + "sub/loop"));
    const QList<TVisPlugin> plugins = FindVisPlugins(kVisWinamp, folder);
    ASSERT_EQ(plugins.size(), 1);
    // The loop may list the same preset under several paths, but never more than kMaxPresets of
    // them.
    EXPECT_GE(plugins[0].modules.size(), 1);
    EXPECT_LE(plugins[0].modules.size(), kMaxPresets);
}
