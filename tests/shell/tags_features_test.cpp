// The whole application with the features of the newer tag formats: "Scan
// ReplayGain" from the playlist's menu writes only the selected files, the
// ReplayGain group of the options window's Audio page is kept in config.ini,
// and the cover of a playing file takes the small visual's place (a click
// gives the place back; the choice is kept).
#include "app/settings.h"
#include "app_fixture.h"
#include "engine/ui/visual_box.h"
#include "options/ui/options_window.h"
#include "sound/ui/replay_gain_scan_box.h"
#include "tags/cover_art.h"
#include "tags/replay_gain_tags.h"
#include "tags/ui/cover_view.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

namespace {
QString MakeFlac(const QString& path, const char* volume) {
    return QProcess::execute("sox", {"-q", "-n", "-r", "44100", "-c", "2", "-b", "16", path,
                                     "synth", "3", "sine", "500", "vol", volume}) == 0
               ? path
               : QString();
}
} // namespace

TEST_F(Application, ScanReplayGainFromThePlaylistWritesTheSelectedFilesOnly) {
    TPlaylist* l = playlist->list();
    const QString a = MakeFlac(home.filePath("x.flac"), "0.1");
    const QString b = MakeFlac(home.filePath("y.flac"), "0.3");
    const QString c = MakeFlac(home.filePath("z.flac"), "0.5");
    ASSERT_FALSE(a.isEmpty() || b.isEmpty() || c.isEmpty());
    l->AddFiles({a, b, c});
    ASSERT_TRUE(WaitFor([l] { return l->Count() == 6; }));
    l->SelectNone();
    l->SetSelected(3, true);
    l->SetSelected(4, true);
    QAction* scan = PlaylistAction("Scan ReplayGain");
    ASSERT_NE(scan, nullptr);
    scan->trigger();
    auto* box = qobject_cast<ks::TReplayGainScanBox*>(TopLevel("ReplayGainScan"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    ASSERT_TRUE(WaitFor([box] { return !box->Running(); }));
    EXPECT_EQ(box->status->text(), "ReplayGain written to 2 of 2 files.");
    const TReplayGainValues ga = ReadReplayGain(a), gb = ReadReplayGain(b);
    ASSERT_TRUE(ga.trackGain && gb.trackGain && ga.albumGain);
    EXPECT_NEAR(*ga.trackGain - *gb.trackGain, 20 * std::log10(3.0), 0.2);
    EXPECT_EQ(*ga.albumGain, *gb.albumGain);
    EXPECT_TRUE(ReadReplayGain(c).empty()) << "a file that was not selected";
    box->button->click(); // "Close"
    EXPECT_FALSE(box->isVisible());
}

TEST_F(Application, ReplayGainGroupOfTheAudioPageIsKept) {
    auto* options = qobject_cast<TOptions*>(TopLevel("TOptions"));
    ASSERT_NE(options, nullptr);
    options->BuildPages(); // made when the window is first shown
    auto* mode = options->findChild<QComboBox*>("cbReplayGainMode");
    auto* preamp = options->findChild<QDoubleSpinBox*>("sePreamp");
    ASSERT_TRUE(mode && preamp);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_EQ(mode->count(), 4);
    mode->setCurrentIndex(3);
    preamp->setValue(-4.5);
    const TIniFile ini(home.filePath("config.ini"));
    EXPECT_EQ(ini.ReadInteger("ReplayGain", "Mode", -1), 3);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("ReplayGain", "Preamp", 0), -4.5);
}

TEST_F(Application, CoverOfThePlayingFileTakesTheVisualsPlace) {
    TPlaylist* l = playlist->list();
    const QString flac = MakeFlac(home.filePath("covered.flac"), "0.2");
    ASSERT_FALSE(flac.isEmpty());
    QImage image(500, 500, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ASSERT_TRUE(WriteEmbeddedPicture(flac, png, "image/png"));
    l->AddFiles({flac});
    ASSERT_TRUE(WaitFor([l] { return l->Count() == 4; }));

    auto* cover = main->findChild<TCoverView*>("CoverView");
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->isVisible());
    player->RenderMyItem(l->EntryAt(3));
    ASSERT_TRUE(WaitFor([cover] { return cover->isVisible(); }));
    EXPECT_EQ(cover->geometry(), cover->parentWidget()->rect());
    const QDir temp(home.filePath("Temp"));
    EXPECT_EQ(temp.entryList({"cover-*.png"}).size(), 1);

    QTest::mouseClick(cover, Qt::LeftButton);
    EXPECT_FALSE(cover->isVisible());
    EXPECT_FALSE(TIniFile(home.filePath("config.ini")).ReadBool("Cover", "ShowCover", true));
    // Past the visual's last style the cover comes back.
    auto* visual = qobject_cast<TVisualBox*>(cover->parentWidget());
    ASSERT_NE(visual, nullptr);
    visual->SetStyle(3);
    QTest::mouseClick(visual, Qt::LeftButton);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_TRUE(TIniFile(home.filePath("config.ini")).ReadBool("Cover", "ShowCover", false));

    // A file without a cover gives the place back to the visual.
    player->RenderMyItem(l->EntryAt(0));
    EXPECT_TRUE(WaitFor([cover] { return !cover->isVisible(); }));
}
