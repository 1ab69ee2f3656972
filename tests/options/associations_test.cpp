// XDG file associations in temporary data and config folders: our desktop
// file and our mimeapps.list entries come and go; nobody else's change.
#include "app/media_catalogue.h"
#include "options/file_associations.h"
#include "options/mime_apps_list.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// A file that cannot be opened reads as empty bytes, so a deleted file compares as empty.
QByteArray ReadAll(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// ASSERT_TRUE in this void helper returns only from the helper; the calling test goes on.
void WriteAll(const QString& name, const QByteArray& data) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The QCoreApplication is made once for the whole process; the catalogue is rebuilt and the config
// folder created anew for each test's temporary folder.
class Associations : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        BuildCatalogue();
        QDir().mkpath(config());
    }
    QString data() const { return dir.filePath("data"); }
    QString config() const { return dir.filePath("config"); }
    TFileAssociations assoc() const {
        TFileAssociations a(data(), config(), "/opt/kestrune 1/kestrune");
        a.SetRefreshCaches(false);
        return a;
    }
    // Every associable extension is in the map, with true only for the ones listed, so Apply also
    // sees which ones are unchecked.
    QMap<QString, bool> Checked(const QStringList& exts) const {
        QMap<QString, bool> m;
        for (const QString& e : AssociableExtensions())
            m.insert(e, exts.contains(e));
        return m;
    }

    QTemporaryDir dir;
};

// Another program's defaults and a comment, byte for byte as a user has them.
const QByteArray kForeign = "# my associations\n"
                            "[Default Applications]\n"
                            "audio/mpeg=vlc.desktop;\n"
                            "text/plain=gedit.desktop;\n"
                            "\n"
                            "[Added Associations]\n"
                            "audio/mpeg=vlc.desktop;mpv.desktop;\n";
} // namespace

// A "+" in an extension becomes "plus" in the box name; the caption is a dot followed by the
// extension with its first letter capitalised.
TEST_F(Associations, CheckBoxNamesAndCaptions) {
    const struct {
        const char* ext;
        const char* box;
        const char* caption;
    } rows[] = {{"mp3", "FileAssMp3", ".Mp3"},
                {"mp+", "FileAssMpplus", ".Mp+"},
                {"flac", "FileAssFlac", ".Flac"},
                {"kvl", "FileAssKvl", ".Kvl"}};
    for (const auto& r : rows) {
        EXPECT_EQ(AssociationBoxName(r.ext), r.box);
        EXPECT_EQ(AssociationCaption(r.ext), r.caption);
    }
    EXPECT_EQ(AssociableExtensions().size(), 40);
    EXPECT_EQ(AssociationMimeType("mp3"), "audio/mpeg");
    EXPECT_EQ(AssociationMimeType("kvl"), "application/x-kestrune-kvl");
}

TEST_F(Associations, ApplyRegistersCheckedTypesAndKeepsOthersEntries) {
    WriteAll(config() + "/mimeapps.list", kForeign);
    TFileAssociations a = assoc();
    ASSERT_TRUE(a.Apply(Checked({"mp3", "ogg", "kvl"}), 0));

    const QByteArray desktop = ReadAll(a.desktopFile());
    // The quoted path is followed by %F.
    EXPECT_TRUE(desktop.contains("Exec=\"/opt/kestrune 1/kestrune\" %F\n")) << desktop.constData();
    EXPECT_TRUE(desktop.contains("audio/mpeg;"));
    EXPECT_TRUE(desktop.contains("application/x-kestrune-kvl;"));
    EXPECT_FALSE(desktop.contains("audio/flac"));
    EXPECT_TRUE(ReadAll(data() + "/mime/packages/kestrune.xml").contains("pattern=\"*.kvl\""));

    const TMimeAppsList list = TMimeAppsList::Parse(ReadAll(a.mimeAppsFile()));
    // Our desktop file goes first in each list and the other program's names keep their order
    // after it; text/plain, which we do not handle, is left alone.
    EXPECT_EQ(list.Values("Default Applications", "audio/mpeg"),
              QStringList({"kestrune.desktop", "vlc.desktop"}));
    EXPECT_EQ(list.Values("Default Applications", "text/plain"), QStringList{"gedit.desktop"});
    EXPECT_EQ(list.Values("Added Associations", "audio/mpeg"),
              QStringList({"kestrune.desktop", "vlc.desktop", "mpv.desktop"}));
    for (const char* e : {"mp3", "ogg", "kvl"})
        EXPECT_TRUE(a.IsAssociated(e)) << e;
    EXPECT_FALSE(a.IsAssociated("flac"));

    // Unchecking removes exactly our name; the file is as the user had it.
    ASSERT_TRUE(a.Apply(Checked({}), 0));
    // Unchecking everything gives back the user's file exactly, comment and blank line included,
    // and deletes our desktop file and our MIME package.
    EXPECT_EQ(ReadAll(a.mimeAppsFile()), kForeign);
    EXPECT_FALSE(QFile::exists(a.desktopFile()));
    EXPECT_FALSE(QFile::exists(data() + "/mime/packages/kestrune.xml"));
    EXPECT_FALSE(a.IsAssociated("mp3"));
}

TEST_F(Associations, TypesSharedByExtensionsStayWhileOneIsChecked) {
    TFileAssociations a = assoc();
    // Both extensions are checked first; the second Apply unchecks only ".mid".
    ASSERT_TRUE(a.Apply(Checked({"mid", "midi"}), 0));
    ASSERT_TRUE(a.Apply(Checked({"midi"}), 0)); // ".mid" off, ".midi" still on
    EXPECT_TRUE(a.IsAssociated("midi"));
    // The type stays in our desktop file while an extension that maps to it is still checked.
    EXPECT_TRUE(ReadAll(a.desktopFile()).contains(AssociationMimeType("midi").toUtf8()));
    // Another program's desktop file is never touched.
    QDir().mkpath(data() + "/applications");
    // Written into the same applications folder our desktop file lives in; removing ours must
    // leave it byte for byte.
    WriteAll(data() + "/applications/other.desktop", "[Desktop Entry]\nName=Other\n");
    ASSERT_TRUE(a.Apply(Checked({}), 0));
    EXPECT_EQ(ReadAll(data() + "/applications/other.desktop"), "[Desktop Entry]\nName=Other\n");
}

TEST_F(Associations, TheDesktopSeesUsAsTheDefault) {
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (xdgMime.isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    WriteAll(config() + "/mimeapps.list", kForeign);
    QDir().mkpath(data() + "/applications");
    // The other player is installed in the user's data folder, so it can answer once our entry is
    // gone.
    WriteAll(data() + "/applications/vlc.desktop",
             "[Desktop Entry]\nType=Application\nName=VLC\nExec=vlc %U\nMimeType=audio/mpeg;\n");
    TFileAssociations a = assoc();
    ASSERT_TRUE(a.Apply(Checked({"mp3"}), 0));
    auto query = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", data());
        // The machine's own players (their .desktop files and mimeinfo.cache)
        // must not answer for the user's choice.
        env.insert("XDG_DATA_DIRS", data() + "/system");
        // Config, like data, points only into the temporary folder, so the query sees only the
        // mimeapps.list written here.
        env.insert("XDG_CONFIG_HOME", config());
        env.insert("XDG_CONFIG_DIRS", config() + "/system");
        env.insert("XDG_CURRENT_DESKTOP", "X-Generic");
        p.setProcessEnvironment(env);
        p.start(xdgMime, {"query", "default", "audio/mpeg"});
        // Waits up to 20 s; the trimmed standard output is the desktop file name that xdg-mime
        // reports.
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(query(), "kestrune.desktop");
    ASSERT_TRUE(a.Apply(Checked({}), 0));
    // With our entry removed, the user's own default from kForeign answers again.
    EXPECT_EQ(query(), "vlc.desktop");
}

// AddFirst does nothing when the name is already first, and appends a missing section after a
// blank line; Remove on a missing key does nothing, and removing a key's last name leaves the
// section header with no keys under it.
TEST(MimeAppsList, EditsOnlyTheNamedValues) {
    TMimeAppsList l = TMimeAppsList::Parse("[Default Applications]\na/b=x.desktop;\n");
    l.AddFirst("Default Applications", "a/b", "k.desktop");
    l.AddFirst("Default Applications", "a/b", "k.desktop"); // already first: no change
    l.AddFirst("Added Associations", "c/d", "k.desktop");   // a new section at the end
    EXPECT_EQ(l.Text(), "[Default Applications]\na/b=k.desktop;x.desktop;\n\n"
                        "[Added Associations]\nc/d=k.desktop;\n");
    l.Remove("Default Applications", "a/b", "x.desktop");
    l.Remove("Added Associations", "c/d", "k.desktop");
    l.Remove("Added Associations", "e/f", "k.desktop"); // missing: nothing happens
    EXPECT_EQ(l.Text(), "[Default Applications]\na/b=k.desktop;\n\n[Added Associations]\n");
}
