// The playlist window, offscreen: start-up and close, settings, counter,
// drawing many rows, and the tag reader driven by the visible rows.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "app/settings.h"
#include "playlist/display_tag.h"
#include "playlist/playlist.h"
#include "playlist/ui/playlist_list_view.h"
#include "playlist/ui/playlist_saver.h"
#include "playlist/ui/playlist_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// One QApplication is built on the first call and shared by every test; argc and argv are static
// because Qt requires them to stay valid for the application's whole lifetime.
QApplication& App() {
    static int argc = 1;
    static char name[] = "window_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Each test gets its own temporary home. SetUp points KESTRUNE_HOME at it before calling
// ResetApplicationPath and BuildCatalogue. appPath is that folder with a trailing slash, so
// relative names can be appended directly.
class PlaylistWindow : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString appPath;
    void SetUp() override {
        App();
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        ResetApplicationPath();
        BuildCatalogue();
        appPath = home.path() + u'/';
    }
    // Creates every folder up to the last slash, then writes a one-byte file and returns its
    // absolute path. For example, "music/d1/Artist - Song 4.mp3" first makes appPath + "music/d1".
    QString Write(const QString& rel) {
        const QString p = appPath + rel;
        QDir().mkpath(p.left(p.lastIndexOf(u'/')));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return p;
    }
    // Runs the event loop for at least ms milliseconds, in slices of up to 10 ms, so timers and
    // queued signals get delivered. The condition is checked first, so Pump(0) processes nothing.
    void Pump(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

} // namespace

TEST_F(PlaylistWindow, StartupAddsArgumentsAndCloseSavesEverything) {
    // i % 3 spreads the twelve files over d0, d1 and d2; for example, i = 4 goes to d1 as "Song
    // 4".
    for (int i = 0; i < 12; ++i)
        Write(QStringLiteral("music/d%1/Artist - Song %2.mp3").arg(i % 3).arg(i));
    const QString ini = appPath + QStringLiteral("config.ini");
    {
        // The block ends this TIniFile before the window opens the same file.
        TIniFile settings(ini);
        settings.WriteInteger(QStringLiteral("Playlist"), QStringLiteral("Format"), 7);
        settings.WriteInteger(QStringLiteral("Playlist"), QStringLiteral("TotalTimeSongs"), 5);
    }
    {
        TPlaylistWindow w(appPath, ini);
        // Although Format 7 was stored, the window starts with display format 2 and counter mode
        // 0.
        EXPECT_EQ(w.list()->DisplayFormat, 2);
        EXPECT_EQ(w.list()->CounterMode, 0);
        w.Startup({appPath + QStringLiteral("music")});
        ASSERT_EQ(w.list()->Count(), 12);
        w.UpdateCounter();
        // The counter shows the 1-based focus and the count, each padded to five digits.
        EXPECT_EQ(w.list()->CounterText(), QStringLiteral("00001 of 00012"));
        w.list()->SetCurrentIndex(4);
        w.list()->DisplayFormat = 1;
        // The close shows its progress: the list is saved, then freed.
        QStringList steps;
        // Each time the list resets, this records the progress of a saver child, if one exists at
        // that moment.
        QObject::connect(w.list(), &TPlaylist::listReset, [&] {
            if (auto* saver = w.findChild<TPlaylistSaver*>())
                steps << QStringLiteral("%1 %2").arg(saver->Info()).arg(saver->Percent());
        });
        // The close is accepted and leaves the list empty, and exactly one reset happens while the
        // saver is present. Its 92 percent is 12 * 100 / 13 with integer division.
        EXPECT_TRUE(w.FormCloseQuery());
        EXPECT_EQ(w.list()->Count(), 0);
        EXPECT_EQ(steps, QStringList{QStringLiteral("Flushing Playlist... 92")}); // 12 of 13
    }
    // The saved list is a 5-byte lead plus 580 bytes for each of the 12 entries: 5 + 6960 = 6965.
    EXPECT_EQ(QFile(appPath + QStringLiteral("Playlist.kvl")).size(), 5 + 12 * 580);
    TIniFile settings(ini);
    // The -9 defaults prove that the close really wrote CurrentSong (4) and Format (1).
    EXPECT_EQ(settings.ReadInteger(QStringLiteral("Playlist"), QStringLiteral("CurrentSong"), -9),
              4);
    EXPECT_EQ(settings.ReadInteger(QStringLiteral("Playlist"), QStringLiteral("Format"), -9), 1);

    // A second window started with no arguments reloads the saved list and restores both the
    // current and the focused row.
    TPlaylistWindow again(appPath, ini);
    again.Startup({});
    EXPECT_EQ(again.list()->Count(), 12);
    EXPECT_EQ(again.list()->CurrentIndex(), 4);
    EXPECT_EQ(again.list()->FocusedIndex(), 4);
}

TEST_F(PlaylistWindow, VisibleRowsGetTheirTagsAndFarRowsDoNot) {
    const QString ini = appPath + QStringLiteral("config.ini");
    TPlaylistWindow w(appPath, ini);
    w.Startup({});
    TPlaylist* l = w.list();
    l->BeginBatch();
    for (int i = 0; i < 2000; ++i)
        l->AddFile(Write(QStringLiteral("t/Band%1 - Title.ogg").arg(i)), 0, 0, false);
    l->EndBatch(false);
    w.resize(400, 300);
    w.show();
    (void)w.grab();
    Pump(300);
    // The first Pump lets requests reach the tag reader; after waiting up to 10 s for it to go
    // idle, the second Pump delivers the results.
    ASSERT_TRUE(l->TagReader()->WaitIdle(10000));
    Pump(100);
    const int top = w.view()->TopRow();
    EXPECT_EQ(top, 0);
    // Rows from the top through two past the visible ones must be read. If 12 rows show, rows 0 to
    // 14 are checked, clamped to the last entry.
    const int last = qMin(top + w.view()->VisibleRowCount() + 2, l->Count() - 1);
    for (int i = top; i <= last; ++i)
        EXPECT_EQ(l->EntryAt(i)->TagsRead, 1) << i;
    EXPECT_EQ(l->EntryAt(last + 1)->TagsRead, 0);
    EXPECT_EQ(l->EntryAt(1500)->TagsRead, 0);
}

TEST_F(PlaylistWindow, HundredThousandRowsDraw) {
    TPlaylistWindow w(appPath, appPath + QStringLiteral("config.ini"));
    TPlaylist* l = w.list();
    l->BeginBatch();
    for (int i = 0; i < 100000; ++i) {
        auto e = TPlaylistEntry::FromFileName(QStringLiteral("/nowhere/%1.mp3").arg(i));
        // Tags are already marked as read and lengths cycle over 0 to 3999, so drawing needs no
        // reader work.
        e->TagsRead = 1;
        e->Length = i % 4000;
        l->AddEntry(std::move(e));
    }
    l->EndBatch(false);
    w.resize(400, 400);
    w.show();
    QElapsedTimer t;
    t.start();
    for (int step = 0; step < 20; ++step) {
        // The twenty steps reach row 95000, which is why the top row ends above 90000.
        w.view()->scrollTo(w.view()->model()->index(step * 5000, 0));
        (void)w.grab();
    }
    EXPECT_GT(w.view()->TopRow(), 90000);
    // Removing all 100000 selected rows must leave an empty list.
    l->SelectAll();
    l->RemoveSelected();
    EXPECT_EQ(l->Count(), 0);
}

// The counter's label is made again only when what it counts changed: each
// change of the focus, the number of entries or the mode still shows.
TEST_F(PlaylistWindow, CounterLabelFollowsWhatItCounts) {
    for (int i = 0; i < 3; ++i)
        Write(QStringLiteral("music/Song %1.mp3").arg(i));
    TPlaylistWindow w(appPath, appPath + QStringLiteral("config.ini"));
    w.Startup({appPath + QStringLiteral("music")});
    ASSERT_EQ(w.list()->Count(), 3);
    auto* label = w.findChild<QLabel*>(QStringLiteral("lblCounter"));
    ASSERT_NE(label, nullptr);
    // Each pair is an action and the label text expected after it. Focusing row 2 twice checks
    // that a repeated focus keeps the same text, and adding an item raises only the total.
    const std::pair<std::function<void()>, const char*> steps[] = {
        {[] {}, "00001 of 00003"},
        {[&] { w.list()->SetFocusedIndex(2); }, "00003 of 00003"},
        {[&] { w.list()->SetFocusedIndex(2); }, "00003 of 00003"},
        {[&] { w.list()->AddCommandLineItem(Write(QStringLiteral("more.mp3"))); },
         "00003 of 00004"},
        {[&] { w.list()->SetCounterMode(1); }, "Time [00:00:00]"},
        {[&] { w.list()->SetCounterMode(0); }, "00003 of 00004"},
    };
    for (const auto& [step, shown] : steps) {
        step();
        w.UpdateCounter();
        EXPECT_EQ(label->text(), QString::fromLatin1(shown));
        // The label must always match the list's own counter text.
        EXPECT_EQ(label->text(), w.list()->CounterText());
    }
}
