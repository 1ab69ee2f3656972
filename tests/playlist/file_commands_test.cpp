// The file commands of the playlist window: "Copy File" puts the selected
// entries' files on the clipboard (last first) as a file list and as text,
// "Paste" adds what the clipboard names, and "Go to Folder" asks the desktop's
// file manager over the session bus, or opens the folder when none answers.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "playlist/playlist.h"
#include "playlist/ui/file_commands.h"
#include "playlist/ui/playlist_window.h"
#include "support/qt_application.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's file manager on a private session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// Catches what would go to the desktop's default handler.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

class FileCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A bus of our own, so the test never reaches a real desktop.
        static QProcess bus;
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus.waitForReadyRead(10000));
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
        EnsureQApplication();
    }
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        ResetApplicationPath();
        BuildCatalogue();
    }
    QString Write(const QString& rel) {
        const QString p = home.path() + "/" + rel;
        QDir().mkpath(p.left(p.lastIndexOf(u'/')));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return p;
    }
    QTemporaryDir home;
};

TEST_F(FileCommands, CopyPutsTheSelectedFilesLastFirstAndPasteAddsThem) {
    TPlaylistWindow window(home.path() + "/", home.path() + "/config.ini");
    TPlaylist* list = window.list();
    const QString a = Write("m/a.mp3"), b = Write("m/b.mp3"), c = Write("m/c.mp3");
    list->AddFiles({a, b, c});
    // Focused but nothing selected: nothing is copied.
    QApplication::clipboard()->setText("before");
    list->SetFocusedIndex(0);
    window.CopyFilesToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    list->SelectAll();
    window.CopyFilesToClipboard();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_EQ(mime->urls().size(), 3);
    EXPECT_EQ(mime->urls()[0].toLocalFile(), c);
    EXPECT_EQ(mime->urls()[2].toLocalFile(), a);
    EXPECT_EQ(mime->text(), QStringList({c, b, a}).join('\n'));
    EXPECT_TRUE(mime->data("x-special/gnome-copied-files").startsWith("copy\nfile://"));

    window.PasteFiles();
    ASSERT_EQ(list->Count(), 6);
    EXPECT_EQ(list->EntryAt(3)->FileName.get(), c);

    // Plain text names existing files and addresses; other lines are ignored.
    QApplication::clipboard()->setText(a + "\nnot a file\nhttp://radio.example/live\n");
    EXPECT_EQ(PastedFileNames(), QStringList({a, "http://radio.example/live"}));
}

TEST_F(FileCommands, GoToFolderAsksTheFileManagerOrOpensTheFolder) {
    const QString file = Write("m/song.mp3");
    OpenedUrls opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");

    // No file manager on the bus: the folder is opened.
    ASSERT_TRUE(ShowInFolder(file));
    QTRY_COMPARE_WITH_TIMEOUT(opened.urls.size(), 1, 10000);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(home.path() + "/m"));

    FakeFileManager manager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(ShowInFolder(file));
    QTRY_COMPARE_WITH_TIMEOUT(manager.shown.size(), 1, 10000);
    EXPECT_EQ(manager.shown[0], QUrl::fromLocalFile(file).toString());
    EXPECT_EQ(opened.urls.size(), 1);

    // Addresses and archive members have no folder to show.
    EXPECT_FALSE(ShowInFolder("http://radio.example/live"));
    EXPECT_FALSE(ShowInFolder(home.path() + "/m/x.zip/inner.mp3"));
    QDesktopServices::unsetUrlHandler("file");
}

} // namespace

#include "file_commands_test.moc"
