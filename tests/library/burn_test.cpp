// Burning through libburn's stdio: pseudo-drive, which writes the disc into
// an image file; xorriso reads the image back.
#include "library/burn/cd_burner.h"
#include "library/library.h"
#include "library/ui/burn_box.h"
#include "library/ui/library_bands.h"
#include "library/ui/library_list_view.h"
#include "library/ui/media_library_window.h"
#include "library_test_env.h"
#include "staged_drives.h"
#include "support/qt_application.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Each test gets its own LibraryHome folder, and burns go to a libburn "stdio:" image path inside
// it, so no real drive is touched.
class Burn : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQApplication(); }
    LibraryHome home;

    // Five files of different sizes and bytes; two share a name in different folders.
    QStringList FiveFiles() {
        QStringList files;
        const char* names[] = {"a/Song One.mp3", "b/track_2.ogg",
                               "c/Très long nom de fichier n° 3.flac", "d/Song One.mp3",
                               "e/empty.wav"};
        // The last size is zero, so the burn must also carry an empty file.
        const int sizes[] = {70000, 123457, 4096, 300001, 0};
        for (int i = 0; i < 5; ++i) {
            QByteArray bytes(sizes[i], 0);
            for (int b = 0; b < sizes[i]; ++b)
                bytes[b] = char((b * 31 + i * 7) ^ (b >> 8));
            files << home.write(QString::fromUtf8(names[i]), bytes);
        }
        return files;
    }
    // Extracts the image's Rock Ridge tree; names -> bytes.
    std::map<QString, QByteArray> Extract(const QString& image, const QStringList& extra = {}) {
        // Every call extracts into a fresh folder (out1, out2, ...), so a second extraction of the
        // same image never sees files left by the first.
        const QString out = home.path(QStringLiteral("out%1").arg(++m_extracts));
        QProcess x;
        // -abort_on FAILURE makes xorriso exit nonzero on a failure, which the exit code check
        // then reports with its stderr. The extra options come before -indev so that they apply
        // when the image is loaded.
        x.start(QStringLiteral("xorriso"),
                QStringList{QStringLiteral("-abort_on"), QStringLiteral("FAILURE")} + extra +
                    QStringList{QStringLiteral("-indev"), image, QStringLiteral("-osirrox"),
                                QStringLiteral("on"), QStringLiteral("-extract"),
                                QStringLiteral("/"), out});
        EXPECT_TRUE(x.waitForFinished(60000));
        EXPECT_EQ(x.exitCode(), 0) << x.readAllStandardError().toStdString();
        std::map<QString, QByteArray> files;
        // Keys are paths relative to the extraction folder. A file stored in a subfolder would
        // show up as "dir/name" and fail to match the flat expected map.
        QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            files[QDir(out).relativeFilePath(f.fileName())] = f.readAll();
        }
        return files;
    }
    // Waits up to 120 s for the finished signal, then calls Wait whether or not it came, and
    // returns whether the signal arrived.
    static bool Finish(TCdBurner& b, QSignalSpy& done) {
        const bool ended = WaitFor([&] { return !done.isEmpty(); }, 120000);
        b.Wait();
        return ended;
    }
    int m_extracts = 0;
};

TEST_F(Burn, FiveFilesLandOnTheDiscByteForByteUnderTheirNames) {
    const QStringList files = FiveFiles();
    const QString image = home.path(QStringLiteral("disc.iso"));
    TCdBurner burner;
    burner.SetActiveRecorder(QStringLiteral("stdio:") + image);
    QSignalSpy done(&burner, &TCdBurner::finished);
    QSignalSpy progress(&burner, &TCdBurner::progress);
    QString error;
    ASSERT_TRUE(burner.Start(files, &error)) << error.toStdString();
    EXPECT_TRUE(burner.Burning());
    ASSERT_TRUE(Finish(burner, done));
    // finished carries a success flag and a message; the message is printed when the flag is
    // false.
    EXPECT_TRUE(done[0][0].toBool()) << done[0][1].toString().toStdString();
    EXPECT_FALSE(burner.Burning());
    ASSERT_FALSE(progress.isEmpty());
    // Each progress report carries a file path and a percent. The last report must reach 100, and
    // every path must be one of the burned files.
    EXPECT_EQ(progress.last()[1].toInt(), 100);
    for (const auto& p : progress)
        EXPECT_TRUE(files.contains(p[0].toString()));

    // All five files land at the root of the disc with their folders dropped. The second "Song
    // One.mp3", from folder d, gets " (2)" before its extension so that it does not overwrite the
    // first.
    const std::map<QString, QByteArray> want{
        {QStringLiteral("Song One.mp3"), home.read(QStringLiteral("a/Song One.mp3"))},
        {QStringLiteral("track_2.ogg"), home.read(QStringLiteral("b/track_2.ogg"))},
        {QStringLiteral("Très long nom de fichier n° 3.flac"),
         home.read(QStringLiteral("c/Très long nom de fichier n° 3.flac"))},
        {QStringLiteral("Song One (2).mp3"), home.read(QStringLiteral("d/Song One.mp3"))},
        {QStringLiteral("empty.wav"), QByteArray()}};
    EXPECT_EQ(Extract(image), want); // Rock Ridge names
    // The Joliet tree holds the same names and bytes for readers without Rock Ridge.
    EXPECT_EQ(Extract(image, {QStringLiteral("-rockridge"), QStringLiteral("off")}), want);
}

// Missing recorder, empty list and missing file are refused at once by Start, with the reason in
// error. An undersized medium and an absent drive pass Start and fail later through finished.
TEST_F(Burn, RefusalsBeforeAnythingIsWritten) {
    const QStringList files = FiveFiles();
    const QString image = home.path(QStringLiteral("small.iso"));
    TCdBurner burner;
    QString error;
    EXPECT_FALSE(burner.Start(files, &error));
    EXPECT_EQ(error,
              QStringLiteral(
                  "Select a destination CD recorder drive from the media library's left panel."));
    burner.SetActiveRecorder(QStringLiteral("stdio:") + image);
    EXPECT_FALSE(burner.Start({}, &error));
    EXPECT_EQ(error, QStringLiteral("You need to add items to burn to the media library."));
    EXPECT_FALSE(burner.Start(files + QStringList{home.path(QStringLiteral("gone.mp3"))}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("gone.mp3")));

    // A medium smaller than the files: told in plain words, the image never written.
    burner.SetImageCapacity(300 * 1024);
    QSignalSpy done(&burner, &TCdBurner::finished);
    ASSERT_TRUE(burner.Start(files, &error));
    ASSERT_TRUE(Finish(burner, done));
    EXPECT_FALSE(done[0][0].toBool());
    EXPECT_TRUE(done[0][1].toString().contains(QStringLiteral("too small")))
        << done[0][1].toString().toStdString();
    // QFileInfo reports size 0 for a file that does not exist, so this holds whether the image is
    // absent or empty.
    EXPECT_LE(QFileInfo(image).size(), 0);

    // A recorder that does not exist.
    burner.SetActiveRecorder(home.path(QStringLiteral("no-such-drive")));
    done.clear();
    ASSERT_TRUE(burner.Start(files, &error));
    ASSERT_TRUE(Finish(burner, done));
    EXPECT_FALSE(done[0][0].toBool());
    EXPECT_FALSE(done[0][1].toString().isEmpty());
}

TEST_F(Burn, StopMidWayEndsCleanlyAndTheDriveBurnsAgain) {
    const QStringList files = FiveFiles();
    const QString image = home.path(QStringLiteral("cancel.iso"));
    TCdBurner burner;
    burner.SetActiveRecorder(QStringLiteral("stdio:") + image);
    burner.SetSpeed(700); // about a second for this disc: long enough to stop it
    QSignalSpy done(&burner, &TCdBurner::finished);
    QSignalSpy progress(&burner, &TCdBurner::progress);
    // Stopped from the burn's own report of a part written.
    const QMetaObject::Connection stopper = QObject::connect(
        &burner, &TCdBurner::progress, &burner,
        [&](const QString&, int percent) {
            // Cancels on the first report strictly between 0 and 100. DirectConnection runs Cancel
            // at once in whichever thread emits progress, rather than queuing it on the test
            // thread's event loop.
            if (percent > 0 && percent < 100)
                burner.Cancel();
        },
        Qt::DirectConnection);
    QString error;
    ASSERT_TRUE(burner.Start(files, &error));
    ASSERT_TRUE(Finish(burner, done));
    EXPECT_FALSE(done[0][0].toBool());
    EXPECT_TRUE(done[0][1].toString().isEmpty()); // a stop is no error
    ASSERT_FALSE(progress.isEmpty());
    // A last percent below 100 shows that the burn really stopped partway rather than finishing
    // first.
    EXPECT_LT(progress.last()[1].toInt(), 100);
    // Disconnecting keeps the stopper from cancelling the second burn below.
    QObject::disconnect(stopper);

    // The partial image is removed, and the stopper is gone. The following burn must succeed and
    // yield all five files, which shows that the drive is free again after a stop.
    QFile::remove(image);
    burner.SetSpeed(0);
    done.clear();
    ASSERT_TRUE(burner.Start(files, &error));
    ASSERT_TRUE(Finish(burner, done));
    EXPECT_TRUE(done[0][0].toBool()) << done[0][1].toString().toStdString();
    EXPECT_EQ(Extract(image).size(), 5u);
}

// The window scans for recorders at start-up; that scan must leave the drive free to burn.
TEST_F(Burn, LibraryWindowBurnsItsEntriesWithProgressStopAndCloseRefused) {
    StagedDrives drives; // no real drives
    const QString image = home.path(QStringLiteral("window.iso"));
    const QString recorder = QStringLiteral("stdio:") + image;
    TMediaLibrary w(home.path(), home.path(QStringLiteral("config.ini")));
    QStringList told;
    w.ShowMessage = [&](const QString& text) { told << text; };
    w.Startup();
    w.show();
    EXPECT_FALSE(w.BurnAction()->isEnabled()); // this machine has no CD writer
    // Enabling the action by hand shows that the check for an empty library comes before the check
    // for a recorder; the recorder message only appears once files are added.
    w.BurnAction()->setEnabled(true);
    w.BurnAction()->trigger();
    EXPECT_EQ(told.value(0), QStringLiteral("You need to add items to burn to the media library."));

    const QStringList files = FiveFiles();
    for (const QString& f : files)
        w.library()->AddFile(f, 0, false, 0);
    // Offering a recorder is what enables the burn action.
    w.SetRecorders({recorder});
    EXPECT_TRUE(w.BurnAction()->isEnabled());
    w.BurnAction()->trigger();
    EXPECT_EQ(told.value(1),
              QStringLiteral(
                  "Select a destination CD recorder drive from the media library's left panel."));

    // A click on the drive's band chooses it.
    TLibraryBand* band = w.bands()->AddCDDriveBand(recorder);
    QSignalSpy read(&w, &TMediaLibrary::audioCdRead);
    // Besides the audio CD read, a click on a drive band makes that drive the burner's active
    // recorder.
    band->HeaderButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !read.isEmpty(); }, 20000));
    EXPECT_EQ(w.Burner()->ActiveRecorder(), recorder);

    QSignalSpy done(w.Burner(), &TCdBurner::finished);
    const int before = int(told.size());
    // While burning, the burn box replaces the library list view, and the list view returns once
    // the burn ends.
    w.BurnAction()->trigger();
    EXPECT_TRUE(w.BurnBox()->isVisible());
    EXPECT_FALSE(w.view()->isVisible());
    ASSERT_TRUE(WaitFor([&] { return done.size() == 1; }, 60000));
    w.Burner()->Wait();
    // Exactly one new message must follow, the completion notice, and by then the list view is
    // shown again.
    ASSERT_TRUE(WaitFor([&] { return int(told.size()) > before; }, 10000)); // queued end
    EXPECT_EQ(told.mid(before), QStringList{QStringLiteral("Burn completed successfully.")});
    EXPECT_FALSE(w.BurnBox()->isVisible());
    EXPECT_TRUE(w.view()->isVisible());
    EXPECT_EQ(Extract(image).size(), 5u);

    // A slow burn: the window refuses to close, "&Stop" brings the list back.
    QFile::remove(image);
    w.Burner()->SetSpeed(176);
    w.BurnAction()->trigger();
    ASSERT_TRUE(w.Burning());
    // Closing is refused while a burn runs, and the refusal is reported through ShowMessage.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(told.last(), QStringLiteral("Can't close Kestrune while burning a CD"));
    // Stop hides the burn box at once, before the finished signal for the stopped burn arrives.
    w.BurnBox()->StopButton()->click();
    EXPECT_FALSE(w.BurnBox()->isVisible());
    EXPECT_TRUE(w.view()->isVisible());
    ASSERT_TRUE(WaitFor([&] { return done.size() == 2; }, 60000));
    w.Burner()->Wait();
    EXPECT_FALSE(w.Burning());
    // Once the stopped burn has ended, the window closes normally.
    EXPECT_TRUE(w.close());
}

} // namespace
