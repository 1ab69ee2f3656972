// kvl, PLS and M3U: exact bytes written, round trips, and bad input.
#include "playlist/kvl_long_names.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "playlist_test_env.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {

// Builds an entry through FromFileName and then overwrites artist, title and length, so tests can
// set these three directly; every other field keeps what FromFileName gave it.
std::unique_ptr<TPlaylistEntry> Entry(const QString& file, const QString& artist,
                                      const QString& title, int length) {
    auto e = TPlaylistEntry::FromFileName(file);
    e->Artist.set(artist);
    e->Title.set(title);
    e->Length = length;
    return e;
}

// Returns the bytes of a kvl file with `records` generated entries, followed by `extraBytes`
// filler bytes that form no whole record. Example: KvlOf(2, 100) is 5 + 2 * 580 + 100 = 1265
// bytes, and the last 100 are a cut record. Entry i gets length i + 1, so no generated length is
// zero.
QByteArray KvlOf(int records, int extraBytes = 0) {
    TPlaylist::Entries list;
    for (int i = 0; i < records; ++i)
        list.push_back(Entry(QStringLiteral("/nowhere/%1.mp3").arg(i), QStringLiteral("A"),
                             QStringLiteral("T%1").arg(i), i + 1));
    // BuildKvl is the in-memory encoder that the tests compare saved files against byte for byte.
    // Filler appended after it leaves the records before it untouched.
    return BuildKvl(list) + QByteArray(extraBytes, 'z');
}

// Each test gets a fresh temporary tree and a playlist whose home folder is "home/" inside it.
// Every errorMessage signal is collected into `errors`, so a test can assert the exact texts
// reported, or that none were.
class PlaylistFiles : public ::testing::Test {
protected:
    TempTree tree;
    // `tree` is declared before `list`, so it is constructed before `list` reads its path and
    // destroyed after it.
    TPlaylist list{tree.path(QStringLiteral("home/"))};
    QStringList errors;
    // The connection is made after both members exist. The lambda captures this and lives only as
    // long as `list`, which dies with the fixture.
    void SetUp() override {
        QObject::connect(&list, &TPlaylist::errorMessage,
                         [this](const QString& text) { errors << text; });
    }
};

} // namespace

// An empty list still writes each format's header: the 5-byte kvl header, the PLS section with a
// zero count, and the M3U marker line. The empty kvl must then load as zero entries with no error.
TEST_F(PlaylistFiles, EmptyListWritesBareFiles) {
    EXPECT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("e.kvl"))));
    // The length 5 is passed explicitly so the literal is taken as exactly five bytes; every kvl
    // size below adds these five bytes to its 580-byte records.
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
        // The number of entries this load adds. Example: "headeronly-partial.kvl" is 5 + 579
        // bytes, one byte short of a record, so it adds 0 entries and reports nothing.
        int entries;
        // True means the load must report exactly one message, the wrong-format text; false means
        // it must report none.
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
        // The list is not cleared between cases, so the count is measured as the difference from
        // before this load.
        const int before = list.Count();
        // Cleared per case so each expectation sees only the messages of its own load.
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

// Sets every field, saves it next to a second entry of unknown length, and loads both into another
// playlist. The loaded title has 80 characters and still equals the copy, so the test only passes
// if the title is already 80 characters when the copy is taken.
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
    // The copy is taken before `e` is moved into the list, which leaves `e` empty.
    const TPlaylistEntry copy = *e;
    list.AddEntry(std::move(e));
    // Empty artist and title and a length of -1 check that absent values also survive the round
    // trip.
    list.AddEntry(Entry(QStringLiteral("/nowhere/2.mp3"), {}, {}, -1));
    ASSERT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("r.kvl"))));
    // Records have a fixed layout whatever their text: 5 + 2 * 580 = 1165 bytes.
    EXPECT_EQ(tree.read(QStringLiteral("r.kvl")).size(), 5 + 2 * 580);

    // A second playlist with its own home folder, so nothing it shows can come from the state of
    // `list`.
    TPlaylist other(tree.path(QStringLiteral("home2/")));
    other.LoadPlaylistFile(tree.path(QStringLiteral("r.kvl")));
    ASSERT_EQ(other.Count(), 2);
    EXPECT_EQ(*other.EntryAt(0), copy);
    EXPECT_EQ(other.EntryAt(0)->Title.size(), 80);
    EXPECT_EQ(other.EntryAt(1)->Length, -1);
    // The total is 61 alone; the -1 of the second entry is not subtracted.
    EXPECT_EQ(other.TotalSeconds(), 61); // stored lengths count, negative ones do not
}

// The file is read in slices of records: entries across slice edges, a
// long name and a relative name past the first slice, and a cut last record
// come out as from the whole file at once, and save back byte for byte.
TEST_F(PlaylistFiles, KvlReadInSlicesRoundTripsByteForByte) {
    // The file that entry 1500's relative name must resolve to, inside the playlist's folder
    // "lists/".
    tree.write(QStringLiteral("lists/rel/song.mp3"));
    TPlaylist::Entries entries;
    // 2500 records make the file span several read slices. Fields vary with the index, so a record
    // read at a wrong offset would show up as an unequal entry.
    for (int i = 0; i < 2500; ++i) {
        auto e = Entry(QStringLiteral("/nowhere/%1 ü.mp3").arg(i), QStringLiteral("Ä %1").arg(i),
                       QStringLiteral("T%1").arg(i), i);
        e->Size = i * 7;
        e->Date = 0x5A214C61 + i;
        e->TagsRead = i % 2;
        e->Played = i % 3 == 0;
        entries.push_back(std::move(e));
    }
    // Both special entries lie past the first slice. The 300-character name exceeds the 255-byte
    // record field, so its whole form goes to the ".longnames" file.
    entries[1500]->setFileName(QStringLiteral("rel/song.mp3"));
    entries[1100]->setFileName(QStringLiteral("/long/") + QString(300, u'n') +
                               QStringLiteral(".mp3"));
    const QString path = tree.path(QStringLiteral("lists/big.kvl"));
    ASSERT_TRUE(SaveKvlFile(path, entries));
    const QByteArray saved = tree.read(QStringLiteral("lists/big.kvl"));
    // The file writer and BuildKvl must agree exactly, so that BuildKvl can stand for the file's
    // expected content below.
    ASSERT_EQ(saved, BuildKvl(entries));

    // Appends 100 filler bytes, leaving a cut record after the 2500 whole ones.
    QFile cut(path);
    ASSERT_TRUE(cut.open(QIODevice::Append));
    cut.write(QByteArray(100, 'z'));
    cut.close();
    const QString folder = tree.path(QStringLiteral("lists/"));
    // The sliced reader is given only the path and reads the names file itself. ParseKvl gets the
    // whole buffer with the names bytes passed in. This lets the two ways of reading be compared
    // entry by entry.
    TPlaylistParse sliced = LoadKvlFile(path, folder);
    const TPlaylistParse whole = ParseKvl(saved + QByteArray(100, 'z'), folder,
                                          tree.read(QStringLiteral("lists/big.kvl.longnames")));
    // The cut record marks the parse as damaged, but the header is valid, so it is not
    // wrongFormat; all 2500 whole records are still returned.
    EXPECT_TRUE(sliced.damaged);
    EXPECT_FALSE(sliced.wrongFormat);
    ASSERT_EQ(sliced.items.size(), 2500u);
    ASSERT_EQ(whole.items.size(), 2500u);
    TPlaylist::Entries again;
    // Each entry is compared before it is moved out of `sliced`, because the move empties it.
    for (size_t i = 0; i < sliced.items.size(); ++i) {
        EXPECT_EQ(*sliced.items[i].entry, *whole.items[i].entry) << i;
        again.push_back(std::move(sliced.items[i].entry));
    }
    EXPECT_EQ(again[1100]->fileName(), entries[1100]->fileName());
    // A relative name comes back resolved against the folder holding the kvl file, not in its
    // stored form.
    EXPECT_EQ(again[1500]->fileName(), tree.path(QStringLiteral("lists/rel/song.mp3")));
    // Restoring the stored relative form lets the rebuilt bytes equal the saved file, since every
    // other entry already matches it.
    again[1500]->setFileName(QStringLiteral("rel/song.mp3")); // as stored
    EXPECT_EQ(BuildKvl(again), saved);
}

// A list saved unchanged over a file that already holds its bytes leaves
// that file alone; any difference writes it.
TEST_F(PlaylistFiles, UnchangedKvlIsNotRewritten) {
    list.AddEntry(Entry(QStringLiteral("/a.mp3"), QStringLiteral("A"), QStringLiteral("T"), 1));
    const QString path = tree.path(QStringLiteral("same.kvl"));
    ASSERT_TRUE(list.SavePlaylistFile(path));
    // Backdating by three days makes any rewrite visible as a changed time, even one within the
    // same second.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        // The file is opened inside this block so it is closed again before the next save touches
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Saving identical content must keep the backdated time, which shows the file was not written.
    ASSERT_TRUE(list.SavePlaylistFile(path));
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    // One changed flag changes the encoded bytes, so the next save must write the file and move
    // its time.
    list.EntryAt(0)->Played = 1;
    ASSERT_TRUE(list.SavePlaylistFile(path));
    EXPECT_NE(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_EQ(tree.read(QStringLiteral("same.kvl")), BuildKvl(list.AllEntries()));
}

// The kvl file sits in "moved/". The relative name resolves against that folder, and the absolute
// name is kept as stored even though no such file exists.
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

// Leading and trailing spaces in artist and title are written as given. M3U joins them as artist +
// " - " + title, so "Art " and " Tï" give "Art  -  Tï". PLS keys are numbered from 1, with the
// count last.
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
    // An unsupported extension fails the save and must not create the file.
    EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("o.txt"))));
}

// Keys appear in several spellings of case, the first name is relative, and NumberOfEntries is
// 2147483647. The load must take under five seconds and yield exactly the three File keys present,
// so the declared count cannot drive the work.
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
    // The PLS file has no size key, so the size comes from the file that tree.write created on
    // disk.
    EXPECT_EQ(first.Size, 1); // taken from the file system
    // The ".zip" name yields InArchive = 1.
    EXPECT_EQ(list.EntryAt(1)->InArchive, 1);
    EXPECT_EQ(list.EntryAt(2)->TagsRead, 0);
}

// Entries are read by the FileN keys present, in N order; NumberOfEntries is
// not trusted (missing, smaller, negative or absurd).
TEST_F(PlaylistFiles, PlsIsReadByItsFileKeys) {
    struct Case {
        const char* text;
        // The expected names in load order. Example: File10 and File2 give "/b.mp3" then "/c.mp3",
        // because the number sets the order, not the line order; Title7 with no File7 adds
        // nothing.
        QStringList names;
    } cases[] = {
        {"[Playlist]\nFile1=/a.mp3\nFile2=/b.mp3\nNumberOfEntries=1\n", {"/a.mp3", "/b.mp3"}},
        {"[Playlist]\nFile1=/a.mp3\n", {"/a.mp3"}},
        {"[Playlist]\nFile1=/a.mp3\nNumberOfEntries=-5\n", {"/a.mp3"}},
        {"[Playlist]\nFile10=/c.mp3\nFile2=/b.mp3\nTitle7=x\nNumberOfEntries=99999999999\n",
         {"/b.mp3", "/c.mp3"}},
        {"[Playlist]\rFile1=/cr.mp3\rNumberOfEntries=1\r", {"/cr.mp3"}},
        // Two spellings of one number: the first key counts, its own Title with it.
        {"[Playlist]\nFile1=/a.mp3\nfile01=/dup.mp3\nFile2=/b.mp3\n", {"/a.mp3", "/b.mp3"}},
        {"[Playlist]\nFile01=/only.mp3\nTitle01=t\n", {"/only.mp3"}},
        {"[Playlist]\nFile1=\nFile2= \nFile3=/c.mp3\n", {"/c.mp3"}}, // empty names add nothing
        {"[Other]\nFile1=/not.mp3\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // Cleared per case so the names reflect only this text.
        list.ClearPlaylist();
        tree.write(QStringLiteral("pl/t.pls"), c.text);
        list.LoadPlaylistFile(tree.path(QStringLiteral("pl/t.pls")));
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.EntryAt(i)->fileName();
        EXPECT_EQ(names, c.names) << c.text;
    }
    // Checked once after all cases, so no text here may report an error, including the empty one
    // and the one with the wrong section.
    EXPECT_TRUE(errors.isEmpty());
}

// Relative lines mean the playlist's folder (not the working folder), and
// UTF-16 files are read as text.
TEST_F(PlaylistFiles, M3uRelativeLinesAndEncodings) {
    tree.write(QStringLiteral("m/sub/rel.mp3"));
    tree.write(QStringLiteral("m/Band - Plain.ogg"));
    const QString text = QStringLiteral("#EXTM3U\r\n#EXTINF:3,Ä - Б\r\nsub/rel.mp3\r\n"
                                        "Band - Plain.ogg\r\n");
    // Each QChar is one UTF-16 code unit. It is written low byte first after the FF FE mark, and
    // high byte first after the FE FF mark.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text) {
        le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
    }
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"utf8", text.toUtf8()},
                 {"utf8 bom", "\xEF\xBB\xBF" + text.toUtf8()},
                 {"utf16le", le},
                 {"utf16be", be}};
    // The working folder is saved so it can be restored after the loop.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(tree.path(QStringLiteral("m/sub"))); // a rel.mp3 here must not win
    for (const Case& c : cases) {
        list.ClearPlaylist();
        tree.write(QStringLiteral("m/l.m3u"), c.bytes);
        list.LoadPlaylistFile(tree.path(QStringLiteral("m/l.m3u")));
        ASSERT_EQ(list.Count(), 2) << c.name;
        EXPECT_EQ(list.EntryAt(0)->fileName(), tree.path(QStringLiteral("m/sub/rel.mp3")))
            << c.name;
        // The EXTINF text "Ä - Б" is split at the dash with the surrounding spaces kept: artist "Ä
        // ", title " Б".
        EXPECT_EQ(list.EntryAt(0)->Artist.get(), QStringLiteral("Ä ")) << c.name;
        EXPECT_EQ(list.EntryAt(0)->Title.get(), QStringLiteral(" Б")) << c.name;
        // A bare line that contains a dash is still a file name, resolved against the playlist's
        // folder.
        EXPECT_EQ(list.EntryAt(1)->fileName(), tree.path(QStringLiteral("m/Band - Plain.ogg")))
            << c.name;
    }
    QDir::setCurrent(cwd);
    EXPECT_TRUE(errors.isEmpty());
}

// The file mixes an EXTINF line, an indented lowercase EXTINF for a stream of length -1, a blank
// line, and a bare absolute name.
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
    // "Radio" has no dash, so the artist becomes "Unknown Artist" and the whole text becomes the
    // title.
    EXPECT_EQ(radio.Artist.get(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(radio.Title.get(), QStringLiteral("Radio"));
    // Only the 215 counts; the stream's -1 adds nothing.
    EXPECT_EQ(list.TotalSeconds(), 215);
    const TPlaylistEntry& plain = *list.EntryAt(2); // through AddFile
    EXPECT_EQ(plain.FileName.get(), QStringLiteral("/plain/Band - Song.ogg"));
    // The bare name's "Band - Song" is split at the dash like EXTINF text: "Band " and " Song".
    EXPECT_EQ(plain.Artist.get(), QStringLiteral("Band "));
    EXPECT_EQ(plain.Title.get(), QStringLiteral(" Song"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlaylistFiles, M3uBrokenExtinfEndsTheRead) {
    // In turn: a length that is not a number, a missing comma, and a missing colon.
    for (const char* broken : {"#EXTINF:abc,Title", "#EXTINF:12 Title", "#EXTINF,x"}) {
        list.ClearPlaylist();
        errors.clear();
        tree.write(QStringLiteral("b.m3u"), QByteArray("#EXTINF:5,A - B\n/one.mp3\n/two.mp3\n") +
                                                broken + "\n/three.mp3\n/four.mp3\n");
        list.LoadPlaylistFile(tree.path(QStringLiteral("b.m3u")));
        // The read stops at the broken line. The two entries after it are never read, and exactly
        // one error is reported.
        EXPECT_EQ(list.Count(), 2) << broken; // entries before the bad line stay
        EXPECT_EQ(errors.size(), 1) << broken;
    }
}

// Each megabyte-long line must still yield an entry. The Title and FileName fields are bounded to
// 80 and 255, while fileName() may hold a longer whole name, as LongNamesSurviveEveryFormat shows.
TEST_F(PlaylistFiles, M3uWithAMegabyteLine) {
    const QByteArray huge(1 << 20, 'a');
    tree.write(QStringLiteral("h.m3u"),
               "#EXTINF:1," + huge + "\n/" + huge + ".mp3\n/" + huge + "\n");
    list.LoadPlaylistFile(tree.path(QStringLiteral("h.m3u")));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.EntryAt(0)->Title.size(), 80);
    EXPECT_EQ(list.EntryAt(0)->FileName.size(), 255);
    EXPECT_EQ(list.EntryAt(1)->FileName.size(), 255);
}

TEST_F(PlaylistFiles, FailedSaveKeepsTheOldFileAndReports) {
    list.AddEntry(Entry(QStringLiteral("/a.mp3"), {}, {}, 1));
    ASSERT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("keep.kvl"))));
    const QByteArray before = tree.read(QStringLiteral("keep.kvl"));
    // With write permission removed from the folder, no file can be created in it.
    QFile::setPermissions(tree.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    list.AddEntry(Entry(QStringLiteral("/b.mp3"), {}, {}, 1));
    const bool saved = list.SavePlaylistFile(tree.path(QStringLiteral("keep.kvl")));
    // Permissions are restored before the possible skip so the tree can still be removed.
    QFile::setPermissions(tree.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (saved)
        GTEST_SKIP() << "running with permissions that ignore the folder mode";
    EXPECT_EQ(tree.read(QStringLiteral("keep.kvl")), before);
    EXPECT_EQ(errors, QStringList{QStringLiteral("An error occured while saving the playlist.")});
    // The folder must hold only keep.kvl: the failed save leaves no other file behind.
    EXPECT_EQ(QDir(tree.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.kvl")});
}

TEST_F(PlaylistFiles, StartupLoadAndCloseSave) {
    list.AddEntry(Entry(QStringLiteral("/a.mp3"), {}, {}, 3));
    list.SetCurrentIndex(0);
    // SaveOnClose writes into the home folder. A new playlist on the same home loads that file at
    // start, with the stored length.
    ASSERT_TRUE(list.SaveOnClose());
    TPlaylist next(tree.path(QStringLiteral("home/")));
    next.LoadStartupPlaylist();
    EXPECT_EQ(next.Count(), 1);
    EXPECT_EQ(next.TotalSeconds(), 3);
    TPlaylist empty(tree.path(QStringLiteral("elsewhere/")));
    empty.LoadStartupPlaylist();
    // A home folder with no saved list loads nothing and leaves the current index at -1.
    EXPECT_EQ(empty.CurrentIndex(), -1);
}

// A name longer than the record's 255-byte field is kept whole: in memory,
// in every playlist format, and across a restart (the kvl records keep their
// layout; the whole names live in "<kvl>.longnames").
TEST_F(PlaylistFiles, LongNamesSurviveEveryFormat) {
    // Twelve levels of folder names made of 3-byte UTF-8 characters push the name past 255 bytes,
    // which ASSERT_GT confirms.
    QString folder = tree.path();
    for (int i = 0; i < 12; ++i)
        folder += QStringLiteral("音楽フォルダ名前%1/").arg(i); // 3-byte characters
    const QString longName = folder + QStringLiteral("曲 - タイトル.mp3");
    ASSERT_GT(longName.toUtf8().size(), 255);
    // Writes the file under the tree so the entry can find it on disk by its whole name.
    tree.write(longName.mid(tree.path().size()), "data");
    list.AddFile(longName, 0, 0, false);
    list.AddFile(QStringLiteral("/short.mp3"), 0, 0, false);
    // This name shares the long prefix but ends in ".ogg", so the extension must come from the
    // whole name, not a cut one.
    list.AddFile(longName + QStringLiteral(".ogg"), 0, 0, false);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.EntryAt(0)->fileName(), longName);
    EXPECT_EQ(list.EntryAt(0)->Size, 4); // the file was found by its whole name
    EXPECT_EQ(list.EntryAt(2)->Ext.get(), QStringLiteral(".ogg"));

    // Each format is saved and then reloaded into a fresh playlist. Every name must come back
    // whole.
    for (const char* file : {"l.kvl", "l.pls", "l.m3u"}) {
        ASSERT_TRUE(list.SavePlaylistFile(tree.path(QString::fromUtf8(file))));
        TPlaylist other(tree.path(QStringLiteral("home2/")));
        other.LoadPlaylistFile(tree.path(QString::fromUtf8(file)));
        ASSERT_EQ(other.Count(), 3) << file;
        EXPECT_EQ(other.EntryAt(0)->fileName(), longName) << file;
        EXPECT_EQ(other.EntryAt(1)->fileName(), QStringLiteral("/short.mp3")) << file;
        EXPECT_EQ(other.EntryAt(2)->fileName(), longName + QStringLiteral(".ogg")) << file;
    }
    // The kvl keeps its fixed size, 5 + 3 * 580 = 1745 bytes, because the whole names live in the
    // side file.
    EXPECT_EQ(tree.read(QStringLiteral("l.kvl")).size(), 5 + 3 * 580);

    // Names that no longer match their record (an older names file) are dropped.
    TPlaylist::Entries swapped;
    swapped.push_back(TPlaylistEntry::FromFileName(QStringLiteral("/other.mp3")));
    // Only l.kvl is rewritten; the names file from the save above stays, and it no longer fits
    // this record.
    tree.write(QStringLiteral("l.kvl"), BuildKvl(swapped));
    TPlaylist other(tree.path(QStringLiteral("home3/")));
    other.LoadPlaylistFile(tree.path(QStringLiteral("l.kvl")));
    ASSERT_EQ(other.Count(), 1);
    EXPECT_EQ(other.EntryAt(0)->fileName(), QStringLiteral("/other.mp3"));

    // Without long names the names file goes away.
    list.ClearPlaylist();
    // Saving an empty list must remove the names file.
    ASSERT_TRUE(list.SavePlaylistFile(tree.path(QStringLiteral("l.kvl"))));
    EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("l.kvl.longnames"))));
}

// A names file that does not fit its kvl file is ignored where it does not
// fit: a short record keeps its own name, and garbage lines give nothing.
TEST_F(PlaylistFiles, HostileLongNamesFilesChangeNoShortName) {
    // Each case is a names file that does not fit the single record "/m/a.mp3", even one that
    // begins with that name. The cases are bad indexes, lines without a tab, a megabyte line, an
    // unknown header, and escaped NUL and line feed bytes. For each, ParseKvl must keep the
    // record's own name.
    TPlaylist::Entries entries;
    entries.push_back(TPlaylistEntry::FromFileName(QStringLiteral("/m/a.mp3")));
    const QByteArray kvl = BuildKvl(entries);
    const QByteArray header = KvlLongNamesHeader;
    const QByteArray cases[] = {
        header + "0\t/m/a.mp3.somewhere/else.mp3\n",
        header + "-1\t/x\n99999999999999999999\t/y\n\t/z\nno tab\n",
        header + "0\t/m/a.mp3" + QByteArray(1 << 20, 'x') + "\n",
        QByteArray("kvl long names 9\n0\t/m/a.mp3.other\n"),
        header + QByteArray("0\t/m/a.mp3%00%0A\n\0\0", 19),
    };
    for (const QByteArray& names : cases) {
        const TPlaylistParse parsed = ParseKvl(kvl, tree.path(), names);
        ASSERT_EQ(parsed.items.size(), 1u);
        // The message prints at most 60 bytes because one case is a megabyte long.
        EXPECT_EQ(parsed.items[0].entry->fileName(), QStringLiteral("/m/a.mp3"))
            << names.left(60).toStdString();
    }
}

// Texts from outside (a station's title, a tag) may carry line breaks: they
// must not become lines of a saved playlist.
TEST_F(PlaylistFiles, ControlCharactersNeverBecomeLines) {
    // Holds CR, LF, an escape sequence and DEL. After AddEntry, no stored artist, title, album or
    // genre may hold a code unit below 0x20.
    const QString evil = QStringLiteral("Song\r\n/etc/passwd\n#EXTINF:1,x\x1b[2J\x7f");
    list.AddEntry(evil, evil, evil, evil, {}, {}, QStringLiteral("http://radio.example/live"), {},
                  -1, 0, 0, false, true, false);
    const TPlaylistEntry& e = *list.EntryAt(0);
    for (const QString& stored : {e.Artist.get(), e.Title.get(), e.Album.get(), e.Genre.get()})
        for (QChar c : stored)
            EXPECT_GE(c.unicode(), 0x20) << stored.toStdString();
    // A name that holds a line break cannot be a line: it is left out.
    list.AddFile(QStringLiteral("/music/two\nlines.mp3"), 0, 0, false);
    // Only the stream survives each round trip: the name with a line feed is left out of the saved
    // file, so the reload has one entry.
    for (const char* file : {"c.pls", "c.m3u"}) {
        ASSERT_TRUE(list.SavePlaylistFile(tree.path(QString::fromUtf8(file))));
        TPlaylist other(tree.path(QStringLiteral("home2/")));
        other.LoadPlaylistFile(tree.path(QString::fromUtf8(file)));
        ASSERT_EQ(other.Count(), 1) << file;
        EXPECT_EQ(other.EntryAt(0)->fileName(), QStringLiteral("http://radio.example/live"));
    }
}

// A Playlist.kvl that cannot be read is kept aside before the close replaces
// it; a second damaged file gets a numbered name.
TEST_F(PlaylistFiles, DamagedStartupPlaylistIsKeptAside) {
    // Three damaged startup files follow in turn. Each is moved aside before SaveOnClose replaces
    // Playlist.kvl: first as ".bad", then as ".1.bad" and ".2.bad".
    const QString home = tree.path(QStringLiteral("home/"));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* aside;
    } cases[] = {
        {"wrong header", QByteArray("\x05kvl1", 5) + KvlOf(1).mid(5), "Playlist.kvl.bad"},
        {"cut record", KvlOf(2, 17), "Playlist.kvl.1.bad"},
        {"empty", QByteArray(), "Playlist.kvl.2.bad"},
    };
    // The first damaged file has a names file: it goes aside with it.
    const QByteArray names = KvlLongNamesHeader + "0\t%2Fa\n";
    tree.write(QStringLiteral("home/Playlist.kvl.longnames"), names);
    for (const Case& c : cases) {
        tree.write(QStringLiteral("home/Playlist.kvl"), c.bytes);
        {
            // Scoped so this playlist is destroyed before the files are checked.
            TPlaylist startup(home);
            startup.LoadStartupPlaylist();
            startup.SaveOnClose();
        }
        EXPECT_EQ(tree.read(QStringLiteral("home/") + QString::fromUtf8(c.aside)), c.bytes)
            << c.name;
        // Checked on every pass: the names file set aside with the first case stays unchanged.
        EXPECT_EQ(tree.read(QStringLiteral("home/Playlist.kvl.longnames.bad")), names) << c.name;
        // Starting again with the file just written keeps nothing more aside.
        TPlaylist again(home);
        again.LoadStartupPlaylist();
    }
    // The clean restart in each pass sets nothing aside, so no fourth name appears.
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("Playlist.kvl.3.bad")));
}

// A full disk: the old file stays whole and the user is told.
TEST_F(PlaylistFiles, FullDiskKeepsTheOldFile) {
    list.AddEntry(Entry(QStringLiteral("/a.mp3"), {}, {}, 1));
    const QString path = tree.path(QStringLiteral("full.kvl"));
    ASSERT_TRUE(list.SavePlaylistFile(path));
    const QByteArray before = tree.read(QStringLiteral("full.kvl"));
    list.AddEntry(Entry(QStringLiteral("/b.mp3"), {}, {}, 1));
    // Makes writes to any path ending in "full.kvl" fail. It is cleared right after so later
    // writes work normally.
    SetFileWriteFault([](const QString& p) { return p.endsWith(QLatin1String("full.kvl")); });
    EXPECT_FALSE(list.SavePlaylistFile(path));
    SetFileWriteFault({});
    EXPECT_EQ(tree.read(QStringLiteral("full.kvl")), before);
    EXPECT_EQ(errors, QStringList{QStringLiteral("An error occured while saving the playlist.")});
    // Filtering on "full" catches any temporary file named after full.kvl.
    EXPECT_EQ(QDir(tree.path()).entryList(QDir::Files).filter(QStringLiteral("full")),
              QStringList{QStringLiteral("full.kvl")}); // no temporary file left
}

// Hostile playlist files: each loads what it can within bounds (no crash, no
// allocation driven by a declared count, no text beyond its field).
TEST_F(PlaylistFiles, HostilePlaylistsLoadWithinBounds) {
    // Every case must load exactly `entries` entries, each within the 80 and 255 limits and with a
    // non-empty name. Example: "huge-length.m3u" has a length too big to read as a number, which
    // counts as a read error and loads 0.
    const QByteArray mega(1 << 20, 'a');
    const QByteArray longPath = '/' + QByteArray(40000, 'p') + ".mp3";
    struct Case {
        const char* name;
        QByteArray bytes;
        int entries;
    } cases[] = {
        {"zero.m3u", QByteArray(), 0},
        {"zero.pls", QByteArray(), 0},
        {"mega-title.m3u", "#EXTINF:1," + mega + "\n/a.mp3\n", 1},
        {"mega-line.pls", "[Playlist]\nFile1=/a.mp3\nTitle1=" + mega + "\n", 1},
        {"long-path.m3u", longPath + "\n", 1},
        {"long-path.pls", "[Playlist]\nFile1=" + longPath + "\n", 1},
        {"nul.m3u", QByteArray("/a\0b.mp3\n/c.mp3\n", 16), 2},
        {"nul.pls", QByteArray("[Playlist]\nFile1=/a\0.mp3\nFile2=/b.mp3\n", 38), 2},
        {"negative-length.m3u", "#EXTINF:-2147483648,x\n/a.mp3\n", 1},
        {"huge-length.m3u", "#EXTINF:99999999999999,x\n/a.mp3\n", 0}, // not a number: read error
        {"extinf-last.m3u", "#EXTINF:1,x", 0},                        // no name follows
        {"extinf-blank-name.m3u", "#EXTINF:1,x\n \t\n/b.mp3\n", 1},
        {"bom-only.m3u", "\xEF\xBB\xBF", 0},
        {"utf16-odd.m3u",
         QByteArray("\xFF\xFE/\0a\0.\0m\0p\0"
                    "3",
                    13),
         1},
        {"utf16-lone-surrogate.pls",
         QByteArray("\xFF\xFE[\0P\0l\0a\0y\0l\0i\0s\0t\0]\0\n\0F\0i\0l\0e\0"
                    "1\0=\0\x00\xD8/\0\n\0",
                    42),
         1},
        {"pls-negative-index.pls", "[Playlist]\nFile-1=/a.mp3\nFile0=/b.mp3\n", 0},
        {"pls-number-overflow.pls", "[Playlist]\nFile99999999999=/a.mp3\n", 0},
        {"many-lines.m3u", QByteArray(200000, '\n'), 0},
    };
    for (const Case& c : cases) {
        list.ClearPlaylist();
        errors.clear();
        tree.write(QString::fromUtf8(c.name), c.bytes);
        list.LoadPlaylistFile(tree.path(QString::fromUtf8(c.name)));
        EXPECT_EQ(list.Count(), c.entries) << c.name;
        for (int i = 0; i < list.Count(); ++i) {
            const TPlaylistEntry& e = *list.EntryAt(i);
            EXPECT_LE(e.Title.size(), 80) << c.name;
            EXPECT_LE(e.FileName.size(), 255) << c.name;
            EXPECT_FALSE(e.fileName().isEmpty()) << c.name;
        }
    }

    // A kvl cut at every offset: whole records only, never a read past the end.
    const QByteArray two = KvlOf(2);
    for (qsizetype cut = 0; cut <= two.size(); ++cut) {
        list.ClearPlaylist();
        tree.write(QStringLiteral("cut.kvl"), two.left(cut));
        const bool intact = list.LoadPlaylistFile(tree.path(QStringLiteral("cut.kvl")));
        // Whole records only. Example: cut 584 gives (584 - 5) / 580 = 0, and cut 585 gives 1.
        const qsizetype records = cut < 5 ? 0 : (cut - 5) / 580;
        ASSERT_EQ(list.Count(), records) << cut;
        // The load reports the file as intact only when it ends exactly on a record boundary: cuts
        // 5, 585 and 1165. A cut below 5 has no header, so it is not intact.
        EXPECT_EQ(intact, cut >= 5 && (cut - 5) % 580 == 0) << cut;
    }
}
