// Audio CDs in the library: a cue/bin image made here stands for a disc in a
// drive (libcdio reads both alike). A click on the CD band reads the table
// and CD-TEXT; the tracks become entries that the CD decoder plays.
#include "audio/ext/factories.h"
#include "library/devices/audio_cd.h"
#include "library/library.h"
#include "library/ui/library_bands.h"
#include "library/ui/media_library_window.h"
#include "library_test_env.h"
#include "staged_drives.h"
#include "support/qt_application.h"

#include <QSignalSpy>
#include <QToolButton>

#include <cmath>

namespace {

// A distinct tone per track, 16-bit stereo at 44.1 kHz, whole sectors.
QByteArray Tone(double hz, int sectors) {
    QByteArray pcm;
    const int frames = sectors * 588;
    for (int i = 0; i < frames; ++i) {
        const auto s = int16_t(std::lround(12000 * std::sin(2 * M_PI * hz * i / 44100.0)));
        for (int c = 0; c < 2; ++c) {
            pcm.append(char(s & 0xff));
            pcm.append(char((s >> 8) & 0xff));
        }
    }
    return pcm;
}

QString Msf(int sectors) {
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / 75 / 60, 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'));
}

// Writes <name>.bin and <name>.cue; `text` adds CD-TEXT (disc, performer, track 1 only).
QString MakeDisc(const LibraryHome& home, const QString& name, const QList<int>& sectors, bool text,
                 QList<QByteArray>* tracks) {
    QByteArray bin;
    QByteArray cue = text ? "TITLE \"Best Of\"\nPERFORMER \"Band\"\n" : "";
    cue += "FILE \"" + name.toUtf8() + ".bin\" BINARY\n";
    int at = 0;
    for (int n = 0; n < sectors.size(); ++n) {
        const QByteArray pcm = Tone(300 + 200 * n, sectors[n]);
        tracks->append(pcm);
        bin += pcm;
        cue += QStringLiteral("  TRACK %1 AUDIO\n").arg(n + 1, 2, 10, QLatin1Char('0')).toUtf8();
        if (text && n == 0)
            cue += "    TITLE \"First\"\n";
        cue += "    INDEX 01 " + Msf(at).toUtf8() + "\n";
        at += sectors[n];
    }
    home.write(name + QStringLiteral(".bin"), bin);
    return home.write(name + QStringLiteral(".cue"), cue);
}

TEST(AudioCdListing, DefaultsAndCdTextTitles) {
    const struct {
        QStringList text;
        QString disc, caption, performer;
        QStringList titles;
    } cases[] = {
        {{}, "Audio CD", "CD Recorder", "Unknown Artist", {"Track 01", "Track 02", "Track 03"}},
        {{"TITLE0=Best Of", "PERFORMER0=Band", "TITLE2=Second"},
         "Best Of",
         "Best Of",
         "Band",
         {"Track 01", "Second", "Track 03"}},
        // An empty string ends the block: nothing after it counts.
        {{"TITLE0=", "PERFORMER0=", "", "TITLE1=Late"},
         "Audio CD",
         "CD Recorder",
         "Unknown Artist",
         {"Track 01", "Track 02", "Track 03"}},
        // TITLE1 must not be taken for TITLE10 and the other way round.
        {{"TITLE0=X", "TITLE10=Ten", "TITLE1=One"},
         "X",
         "X",
         "Unknown Artist",
         {"One", "Track 02", "Track 03"}},
    };
    for (const auto& c : cases) {
        TAudioCdTable t;
        t.tracks = 3;
        t.cdText = c.text;
        t.trackBytes = {176400 * 3 + 5, 176400 - 1, -1};
        const TAudioCdListing l = ListAudioCd(t);
        EXPECT_EQ(l.discTitle, c.disc) << c.text.join(u'|').toStdString();
        EXPECT_EQ(l.captionBase, c.caption);
        EXPECT_EQ(l.performer, c.performer);
        EXPECT_EQ(l.titles, c.titles);
        EXPECT_EQ(l.seconds, (std::vector<int32_t>{3, 0, 0}));
    }
}

class CdBand : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQApplication(); }
    LibraryHome home;
    StagedDrives drives; // no real drives or mounts leak into the test

    std::unique_ptr<TMediaLibrary> Open() {
        auto w = std::make_unique<TMediaLibrary>(home.path(), home.path("config.ini"));
        w->ShowMessage = [](const QString&) {};
        w->Startup();
        return w;
    }
    static void ClickAndWait(TMediaLibrary& w, TLibraryBand* band) {
        QSignalSpy read(&w, &TMediaLibrary::audioCdRead);
        band->HeaderButton()->click();
        ASSERT_TRUE(WaitFor([&] { return !read.isEmpty(); }, 20000));
    }
};

TEST_F(CdBand, DiscWithCdTextBecomesEntriesThatDecodeToItsAudio) {
    QList<QByteArray> pcm;
    const QString cue = MakeDisc(home, QStringLiteral("disc"), {150, 75, 225}, true, &pcm);
    auto w = Open();
    TLibraryBand* band = w->bands()->AddCDDriveBand(cue);
    EXPECT_EQ(band->HeaderButton()->text(), QStringLiteral("CD Recorder (") + cue + u')');
    ClickAndWait(*w, band);
    EXPECT_FALSE(band->IsExpanded());
    EXPECT_EQ(band->HeaderButton()->text(), QStringLiteral("Best Of (") + cue + u')');
    ASSERT_EQ(w->library()->Count(), 3);
    const QStringList titles{"First", "Track 02", "Track 03"};
    const int seconds[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const TPlaylistEntry* e = w->library()->EntryAt(i);
        EXPECT_EQ(e->Title.get(), titles[i]);
        EXPECT_EQ(e->Artist.get(), QStringLiteral("Band"));
        EXPECT_EQ(e->Album.get(), QStringLiteral("Best Of"));
        EXPECT_EQ(e->Track.get(), QString::number(i + 1));
        EXPECT_EQ(e->Length, seconds[i]);
        EXPECT_EQ(e->FileName.get(), cue + QStringLiteral("/Track%1.cda").arg(i + 1));
        // The entry's name leads the CD decoder back to this disc and track.
        int error = -1;
        auto dec = ka::OpenCdFileDecoder(e->FileName.get().toStdString(), &error);
        ASSERT_NE(dec, nullptr) << error;
        // Decoders hand out float samples; CD audio maps back to its 16-bit words exactly.
        QByteArray got;
        std::vector<float> buf(2 * 4096);
        for (long n; (n = dec->read(buf.data(), 4096)) > 0;)
            for (long i = 0; i < 2 * n; ++i) {
                const auto word = int16_t(std::lrintf(buf[size_t(i)] * 32768.f));
                got.append(reinterpret_cast<const char*>(&word), 2);
            }
        EXPECT_TRUE(got == pcm[i]) << "track " << i + 1;
    }
    // Reading again lists the disc again.
    ClickAndWait(*w, band);
    EXPECT_EQ(w->library()->Count(), 6);
}

TEST_F(CdBand, DiscWithoutCdTextGetsTheDefaultsAndNoDiscAddsNothing) {
    QList<QByteArray> pcm;
    const QString cue = MakeDisc(home, QStringLiteral("plain"), {75, 75}, false, &pcm);
    auto w = Open();
    TLibraryBand* band = w->bands()->AddCDDriveBand(cue);
    QString chosen;
    w->OnCDBandChosen = [&](const QString& root) { chosen = root; };
    ClickAndWait(*w, band);
    EXPECT_EQ(chosen, cue);
    EXPECT_EQ(band->HeaderButton()->text(), QStringLiteral("CD Recorder (") + cue + u')');
    ASSERT_EQ(w->library()->Count(), 2);
    EXPECT_EQ(w->library()->EntryAt(1)->Title.get(), QStringLiteral("Track 02"));
    EXPECT_EQ(w->library()->EntryAt(1)->Artist.get(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(w->library()->EntryAt(1)->Album.get(), QStringLiteral("Audio CD"));

    TLibraryBand* empty = w->bands()->AddCDDriveBand(home.write(QStringLiteral("junk.cue"), "x"));
    ClickAndWait(*w, empty);
    EXPECT_EQ(w->library()->Count(), 2);
    EXPECT_FALSE(w->ReadingAudioCD());
}

} // namespace
