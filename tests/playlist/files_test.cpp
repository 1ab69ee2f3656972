// kvl, PLS and M3U: exact bytes written, round trips, and bad input.
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "playlist_test_env.h"

#include <QElapsedTimer>

namespace {

std::unique_ptr<TPlaylistEntry> Entry(const QString& file, const QString& artist,
                                      const QString& title, int length) {
    auto e = TPlaylistEntry::FromFileName(file);
    e->Artist.set(artist);
    e->Title.set(title);
    e->Length = length;
    return e;
}

QByteArray KvlOf(int records, int extraBytes = 0) {
    TPlaylist::Entries list;
    for (int i = 0; i < records; ++i)
        list.push_back(Entry(QStringLiteral("/nowhere/%1.mp3").arg(i), QStringLiteral("A"),
                             QStringLiteral("T%1").arg(i), i + 1));
    return BuildKvl(list) + QByteArray(extraBytes, 'z');
}

class PlaylistFiles : public ::testing::Test {
protected:
    TempTree tree;
    TPlaylist list{tree.path(QStringLiteral("home/"))};
    QStringList errors;
    void SetUp() override {
        QObject::connect(&list, &TPlaylist::errorMessage,
                         [this](const QString& text) { errors << text; });
    }
};

} // namespace

TEST_F(PlaylistFiles, EmptyListWritesBareFiles) {
    EXPECT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("e.kvl"))));
    EXPECT_EQ(tree.read(QStringLiteral("e.kvl")), QByteArray("\x04kvl1", 5));
    EXPECT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("e.pls"))));
    EXPECT_EQ(tree.read(QStringLiteral("e.pls")),
              QByteArray("[Playlist]\r\nNumberOfEntries=0\r\n"));
    EXPECT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("e.m3u"))));
    EXPECT_EQ(tree.read(QStringLiteral("e.m3u")), QByteArray("#EXTM3U\r\n"));
    list.LoadPlaylistFile(tree.path(QStringLiteral("e.kvl")));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlaylistFiles, BadKvlFiles) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int entries;
        bool wrongFormat;
    } cases[] = {
        {"zero.kvl", QByteArray(), 0, true},
        {"header.kvl", QByteArray("\x05kvl1", 5) + KvlOf(1).mid(5), 0, true},
        {"text.kvl", QByteArray("#EXTM3U\r\n/a.mp3\r\n"), 0, true},
        {"partial.kvl", KvlOf(2, 100), 2, false}, // a trailing partial record is dropped
        {"headeronly-partial.kvl", KvlOf(0, 579), 0, false},
    };
    for (const Case& c : cases) {
        tree.write(QString::fromUtf8(c.name), c.bytes);
        const int before = list.Count();
        errors.clear();
        list.LoadPlaylistFile(tree.path(QString::fromUtf8(c.name)));
        EXPECT_EQ(list.Count() - before, c.entries) << c.name;
        if (c.wrongFormat)
            EXPECT_EQ(errors, QStringList{QStringLiteral("Wrong playlist format. Cannot load.")})
                << c.name;
        else
            EXPECT_TRUE(errors.isEmpty()) << c.name;
    }
}

TEST_F(PlaylistFiles, KvlRoundTripKeepsEveryField) {
    auto e =
        Entry(QStringLiteral("/nowhere/Ä - b.flac"), QStringLiteral("Ä"), QString(100, u't'), 61);
    e->Album.set(QStringLiteral("Al"));
    e->Genre.set(QStringLiteral("Ge"));
    e->Year.set(QStringLiteral("2001"));
    e->Track.set(QStringLiteral("3"));
    e->Size = 4242;
    e->Date = 0x5A214C61;
    e->InArchive = 1;
    e->TagsRead = 1;
    e->Played = 1;
    const TPlaylistEntry copy = *e;
    list.AddEntry(std::move(e));
    list.AddEntry(Entry(QStringLiteral("/nowhere/2.mp3"), {}, {}, -1));
    ASSERT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("r.kvl"))));
    EXPECT_EQ(tree.read(QStringLiteral("r.kvl")).size(), 5 + 2 * 580);

    TPlaylist other(tree.path(QStringLiteral("home2/")));
    other.LoadPlaylistFile(tree.path(QStringLiteral("r.kvl")));
    ASSERT_EQ(other.Count(), 2);
    EXPECT_EQ(*other.EntryAt(0), copy);
    EXPECT_EQ(other.EntryAt(0)->Title.len, 80);
    EXPECT_EQ(other.EntryAt(1)->Length, -1);
    EXPECT_EQ(other.TotalSeconds(), 61); // stored lengths count, negative ones do not
}

TEST_F(PlaylistFiles, RelativeNamesResolveAgainstThePlaylistFolder) {
    tree.write(QStringLiteral("moved/sub/a.mp3"));
    TPlaylist::Entries entries;
    entries.push_back(Entry(QStringLiteral("sub/a.mp3"), {}, {}, 1));
    entries.push_back(Entry(QStringLiteral("/gone/b.mp3"), {}, {}, 1));
    tree.write(QStringLiteral("moved/l.kvl"), BuildKvl(entries));
    list.LoadPlaylistFile(tree.path(QStringLiteral("moved/l.kvl")));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.EntryAt(0)->FileName.get(), tree.path(QStringLiteral("moved/sub/a.mp3")));
    EXPECT_EQ(list.EntryAt(1)->FileName.get(), QStringLiteral("/gone/b.mp3"));
}

TEST_F(PlaylistFiles, PlsAndM3uAreWrittenExactly) {
    list.AddEntry(
        Entry(QStringLiteral("/m/ü.mp3"), QStringLiteral("Art "), QStringLiteral(" Tï"), 215));
    ASSERT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("o.pls"))));
    EXPECT_EQ(QString::fromUtf8(tree.read(QStringLiteral("o.pls"))),
              QStringLiteral("[Playlist]\r\nFile1=/m/ü.mp3\r\nTitle1= Tï\r\nArtist1=Art \r\n"
                             "Lenght1=215\r\nNumberOfEntries=1\r\n"));
    ASSERT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("o.m3u"))));
    EXPECT_EQ(QString::fromUtf8(tree.read(QStringLiteral("o.m3u"))),
              QStringLiteral("#EXTM3U\r\n#EXTINF:215,Art  -  Tï\r\n/m/ü.mp3\r\n"));
    // Other extensions write nothing.
    EXPECT_FALSE(list.SavePlaylistFile(tree.path(QStringLiteral("o.txt"))));
    EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("o.txt"))));
}

TEST_F(PlaylistFiles, PlsRoundTripAndHostileCounts) {
    tree.write(QStringLiteral("pl/x.mp3"));
    tree.write(QStringLiteral("pl/a.pls"),
               "[playlist]\r\nfile1=x.mp3\r\nTITLE1=Tï\r\nArtist1=Ar\r\nLenght1=12\r\n"
               "File2=/z/a.zip\r\nFile3=/z/c.ogg\r\nNumberOfEntries=2147483647\r\n");
    QElapsedTimer t;
    t.start();
    list.LoadPlaylistFile(tree.path(QStringLiteral("pl/a.pls")));
    EXPECT_LT(t.elapsed(), 5000);
    ASSERT_EQ(list.Count(), 3);
    const TPlaylistEntry& first = *list.EntryAt(0);
    EXPECT_EQ(first.FileName.get(), tree.path(QStringLiteral("pl/x.mp3")));
    EXPECT_EQ(first.Title.get(), QStringLiteral("Tï"));
    EXPECT_EQ(first.Artist.get(), QStringLiteral("Ar"));
    EXPECT_EQ(first.Length, 12);
    EXPECT_EQ(first.Ext.get(), QStringLiteral(".mp3"));
    EXPECT_EQ(first.Size, 1); // taken from the file system
    EXPECT_EQ(list.EntryAt(1)->InArchive, 1);
    EXPECT_EQ(list.EntryAt(2)->TagsRead, 0);

    // Fewer declared than present: only the declared ones; none declared: nothing.
    tree.write(QStringLiteral("pl/b.pls"),
               "[Playlist]\nFile1=/a.mp3\nFile2=/b.mp3\nNumberOfEntries=1\n");
    tree.write(QStringLiteral("pl/c.pls"), "[Playlist]\nFile1=/a.mp3\n");
    tree.write(QStringLiteral("pl/d.pls"), "[Playlist]\nFile1=/a.mp3\nNumberOfEntries=-5\n");
    list.ClearPlaylist();
    list.LoadPlaylistFile(tree.path(QStringLiteral("pl/b.pls")));
    list.LoadPlaylistFile(tree.path(QStringLiteral("pl/c.pls")));
    list.LoadPlaylistFile(tree.path(QStringLiteral("pl/d.pls")));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlaylistFiles, M3uEntries) {
    tree.write(QStringLiteral("m/rel.mp3"));
    tree.write(QStringLiteral("m/a.m3u"), "#EXTM3U\r\n"
                                          "#EXTINF:215,Some Artist - Some Title\r\n"
                                          "rel.mp3\r\n"
                                          "  #extinf:-1,Radio\r\n"
                                          "http://radio.example/live\r\n"
                                          "\r\n"
                                          "/plain/Band - Song.ogg\r\n");
    list.LoadPlaylistFile(tree.path(QStringLiteral("m/a.m3u")));
    ASSERT_EQ(list.Count(), 3);
    const TPlaylistEntry& a = *list.EntryAt(0);
    EXPECT_EQ(a.Artist.get(), QStringLiteral("Some Artist "));
    EXPECT_EQ(a.Title.get(), QStringLiteral(" Some Title"));
    EXPECT_EQ(a.Length, 215);
    EXPECT_EQ(a.FileName.get(), tree.path(QStringLiteral("m/rel.mp3")));
    const TPlaylistEntry& radio = *list.EntryAt(1);
    EXPECT_EQ(radio.Length, -1);
    EXPECT_EQ(radio.Artist.get(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(radio.Title.get(), QStringLiteral("Radio"));
    EXPECT_EQ(list.TotalSeconds(), 215);
    const TPlaylistEntry& plain = *list.EntryAt(2); // through AddFile, not resolved
    EXPECT_EQ(plain.FileName.get(), QStringLiteral("/plain/Band - Song.ogg"));
    EXPECT_EQ(plain.Artist.get(), QStringLiteral("Band "));
    EXPECT_EQ(plain.Title.get(), QStringLiteral(" Song"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlaylistFiles, M3uBrokenExtinfEndsTheRead) {
    for (const char* broken : {"#EXTINF:abc,Title", "#EXTINF:12 Title", "#EXTINF,x"}) {
        list.ClearPlaylist();
        errors.clear();
        tree.write(QStringLiteral("b.m3u"), QByteArray("#EXTINF:5,A - B\n/one.mp3\n/two.mp3\n") +
                                                broken + "\n/three.mp3\n/four.mp3\n");
        list.LoadPlaylistFile(tree.path(QStringLiteral("b.m3u")));
        EXPECT_EQ(list.Count(), 2) << broken; // entries before the bad line stay
        EXPECT_EQ(errors.size(), 1) << broken;
    }
}

TEST_F(PlaylistFiles, M3uWithAMegabyteLine) {
    const QByteArray huge(1 << 20, 'a');
    tree.write(QStringLiteral("h.m3u"),
               "#EXTINF:1," + huge + "\n/" + huge + ".mp3\n/" + huge + "\n");
    list.LoadPlaylistFile(tree.path(QStringLiteral("h.m3u")));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.EntryAt(0)->Title.len, 80);
    EXPECT_EQ(list.EntryAt(0)->FileName.len, 255);
    EXPECT_EQ(list.EntryAt(1)->FileName.len, 255);
}

TEST_F(PlaylistFiles, FailedSaveKeepsTheOldFileAndReports) {
    list.AddEntry(Entry(QStringLiteral("/a.mp3"), {}, {}, 1));
    ASSERT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("keep.kvl"))));
    const QByteArray before = tree.read(QStringLiteral("keep.kvl"));
    QFile::setPermissions(tree.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    list.AddEntry(Entry(QStringLiteral("/b.mp3"), {}, {}, 1));
    const bool saved = list.SavePlaylistFile(tree.path(QStringLiteral("keep.kvl")));
    QFile::setPermissions(tree.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (saved)
        GTEST_SKIP() << "running with permissions that ignore the folder mode";
    EXPECT_EQ(tree.read(QStringLiteral("keep.kvl")), before);
    EXPECT_EQ(errors, QStringList{QStringLiteral("An error occured while saving the playlist.")});
    EXPECT_EQ(QDir(tree.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.kvl")});
}

TEST_F(PlaylistFiles, StartupLoadAndCloseSave) {
    list.AddEntry(Entry(QStringLiteral("/a.mp3"), {}, {}, 3));
    list.SetCurrentIndex(0);
    ASSERT_TRUE(list.SaveOnClose());
    TPlaylist next(tree.path(QStringLiteral("home/")));
    next.LoadStartupPlaylist();
    EXPECT_EQ(next.Count(), 1);
    EXPECT_EQ(next.TotalSeconds(), 3);
    TPlaylist empty(tree.path(QStringLiteral("elsewhere/")));
    empty.LoadStartupPlaylist();
    EXPECT_EQ(empty.CurrentIndex(), -1);
}
