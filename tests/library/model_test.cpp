// The library's list: how each way in fills an entry, bulk changes and their
// guard, and the library file written after every change.
#include "library/library.h"
#include "library_test_env.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>

namespace {

// Exercises TLibrary in a private home: each LibraryModel test gets a fresh LibraryHome and a
// TLibrary on its path, feeds it names, archives, folders, selections and kvl, pls or m3u files,
// and reads the results back through Count, EntryAt and the bytes of Medialib.kvl, which is a
// 5-byte header plus 580 bytes per record. App() builds one QCoreApplication on its first call and
// keeps it for the whole process.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "library_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Members are built in declaration order, so home sets KESTRUNE_HOME and builds the catalogue
// before library is constructed on its path.
class LibraryModel : public ::testing::Test {
protected:
    LibraryModel() { App(); }
    LibraryHome home;
    TLibrary library{home.path()};
};

// A name with " - " splits into artist and title, keeping the spaces around the dash; without it
// the artist is "Unknown Artist" and the title is the base name. The extension is lower-cased and
// cut to four characters, so ".flac" gives ".fla", and a URL without one gives an empty extension.
TEST_F(LibraryModel, AddFileFillsArtistAndTitleFromTheName) {
    struct Case {
        const char* name;
        const char* artist;
        const char* title;
        const char* ext;
    } cases[] = {
        {"/m/Artist - Title.mp3", "Artist ", " Title", ".mp3"},
        {"/m/Song.MP3", "Unknown Artist", "Song", ".mp3"},
        {"/m/x.flac", "Unknown Artist", "x", ".fla"},
        {"http://radio.example/stream", "Unknown Artist", "stream", ""},
    };
    // The second and fourth arguments are size and date, as the next test shows; 0 means they are
    // not given.
    for (const Case& c : cases)
        library.AddFile(QString::fromUtf8(c.name), 0, false, 0);
    ASSERT_EQ(library.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const TPlaylistEntry& e = *library.EntryAt(i);
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(e.Artist.get(), QString::fromUtf8(cases[i].artist));
        EXPECT_EQ(e.Title.get(), QString::fromUtf8(cases[i].title));
        EXPECT_EQ(e.Ext.get(), QString::fromUtf8(cases[i].ext));
        EXPECT_TRUE(e.Album.isEmpty() && e.Genre.isEmpty() && e.Year.isEmpty() &&
                    e.Track.isEmpty());
        EXPECT_EQ(e.Length, 0);
        EXPECT_FALSE(e.TagsRead || e.Played || e.InArchive);
    }
}

TEST_F(LibraryModel, SizeAndDateComeFromTheFileWhenNotGiven) {
    const QString file = home.write("music/a.mp3", QByteArray(1234, 'a'));
    library.AddFile(file, 0, false, 0);
    library.AddFile(file, 77, false, 99); // given: kept
    EXPECT_EQ(library.EntryAt(0)->Size, 1234);
    // The date comes from the file, so only that it is set is checked.
    EXPECT_GT(library.EntryAt(0)->Date, 0);
    EXPECT_EQ(library.EntryAt(1)->Size, 77);
    EXPECT_EQ(library.EntryAt(1)->Date, 99);
}

// Only the two members with media extensions become entries. Each name is the archive path, a
// slash and the member path, subfolder included, and each size is the member's own length.
TEST_F(LibraryModel, ZipMembersBecomeEntriesInTheArchive) {
    const QString zip = home.path("x.zip");
    MakeZip(zip, {{"a.mp3", QByteArray(10, 'a')},
                  {"sub/b.ogg", QByteArray(25, 'b')},
                  {"notes.txt", "skip"}});
    library.AddFile(zip, 0, false, 0);
    ASSERT_EQ(library.Count(), 2);
    // Grouped by extension in catalogue order; every member is in the archive.
    QStringList names;
    for (int i = 0; i < 2; ++i) {
        const TPlaylistEntry& e = *library.EntryAt(i);
        names << e.FileName.get();
        EXPECT_TRUE(e.InArchive);
        EXPECT_EQ(e.Size, e.FileName.get().endsWith("a.mp3") ? 10 : 25);
    }
    EXPECT_TRUE(names.contains(zip + "/a.mp3"));
    EXPECT_TRUE(names.contains(zip + "/sub/b.ogg"));
}

// The scan finds one.mp3 and deep/two.ogg, skips readme.txt and appends the one record of
// list.kvl: 3 entries, one saved signal for the whole scan, and a file of 5 + 3 × 580 = 1745
// bytes.
TEST_F(LibraryModel, FolderScanAddsMediaAndLoadsPlaylistsAndSavesOnce) {
    home.write("scan/one.mp3");
    home.write("scan/deep/two.ogg");
    home.write("scan/readme.txt");
    std::vector<std::unique_ptr<TPlaylistEntry>> saved;
    saved.push_back(FullEntry(1, "/elsewhere/three.mp3"));
    home.write("scan/list.kvl", KvlOf(saved));
    QSignalSpy saves(&library, &TLibrary::saved);
    library.AddFolderCommand(home.path("scan"));
    EXPECT_EQ(library.Count(), 3);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(QFileInfo(library.MedialibPath()).size(), 5 + 3 * 580);
}

// With rows 1 and 3 selected, removing the selection (false) keeps rows 0, 2 and 4, so row 1 now
// holds /m/2.mp3; true removes everything.
TEST_F(LibraryModel, RemovingSelectedAndAllFreesAndSaves) {
    for (int i = 0; i < 5; ++i)
        library.AddFile(QStringLiteral("/m/%1.mp3").arg(i), 1, false, 1);
    library.SetSelected(1, true);
    library.SetSelected(3, true);
    library.RemoveLibraryEntries(false);
    ASSERT_EQ(library.Count(), 3);
    EXPECT_EQ(library.EntryAt(1)->FileName.get(), "/m/2.mp3");
    EXPECT_EQ(QFileInfo(library.MedialibPath()).size(), 5 + 3 * 580);
    library.RemoveLibraryEntries(true);
    EXPECT_EQ(library.Count(), 0);
    EXPECT_EQ(home.read("Medialib.kvl"), KvlHeader); // the header alone
    library.RemoveLibraryEntries(true);              // nothing left: nothing happens
    EXPECT_EQ(library.Count(), 0);
}

// While BeginBulkChange holds, removal, adding and dropping all return with the count still 1.
// Afterwards a drop adds only b.mp3: missing.mp3 does not exist and noext has no extension, so the
// count reaches 2.
TEST_F(LibraryModel, CommandsReturnAtOnceWhileBusy) {
    library.AddFile("/m/a.mp3", 1, false, 1);
    library.SelectAll();
    const QString file = home.write("b.mp3");
    library.BeginBulkChange();
    EXPECT_TRUE(library.LibraryBusy());
    library.RemoveLibraryEntries(true);
    library.AddFilesCommand({file});
    library.AddDroppedNames({file});
    EXPECT_EQ(library.Count(), 1);
    library.EndBulkChange();
    EXPECT_FALSE(library.LibraryBusy());
    library.AddDroppedNames({file, home.path("missing.mp3"), home.write("noext")});
    EXPECT_EQ(library.Count(), 2);
}

// The same kvl opened twice appends both times, so entry 2 equals the first saved record byte for
// byte; the file with a wrong header adds nothing and gives exactly one error.
TEST_F(LibraryModel, LoadingAKvlAppendsAndAWrongHeaderAddsNothing) {
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    entries.push_back(FullEntry(1, "/m/one.mp3"));
    entries.push_back(FullEntry(2, "/m/two.mp3"));
    const QString kvl = home.write("two.kvl", KvlOf(entries));
    const QString bad = home.write("bad.kvl", "\x04kvl2" + QByteArray(580, 0));
    QSignalSpy errors(&library, &TLibrary::errorMessage);
    library.OpenLibraryCommand(kvl);
    library.OpenLibraryCommand(kvl);
    library.OpenLibraryCommand(bad);
    ASSERT_EQ(library.Count(), 4);
    EXPECT_EQ(library.EntryAt(2)->toBytes(), entries[0]->toBytes());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Wrong media library format. Cannot load.");
}

// Each format is saved, then loaded into a second library in its own folder: only name, artist,
// title and length (100 + 4 = 104) survive.
TEST_F(LibraryModel, PlsAndM3uKeepOnlyNameArtistTitleAndLength) {
    library.AddLibraryEntry(FullEntry(4, "/m/four.mp3"));
    for (const char* ext : {"pls", "m3u"}) {
        const QString file = home.path(QStringLiteral("out.%1").arg(ext));
        ASSERT_TRUE(library.SaveLibraryFile(file));
        TLibrary other(home.path("other/"));
        other.LoadLibraryFile(file);
        ASSERT_EQ(other.Count(), 1) << ext;
        const TPlaylistEntry& e = *other.EntryAt(0);
        EXPECT_EQ(e.FileName.get(), "/m/four.mp3");
        // M3U splits "Artist - Title" keeping the spaces; the list trims them.
        EXPECT_EQ(e.Artist.get().trimmed(), "Artist 4");
        EXPECT_EQ(e.Title.get().trimmed(), QString("Title 4 ü"));
        EXPECT_EQ(e.Length, 104);
        EXPECT_TRUE(e.Album.isEmpty());
        EXPECT_FALSE(e.TagsRead);
    }
}

// Twenty records make 5 + 20 × 580 = 11605 bytes; after reloading, entry i must equal the 580-byte
// slice at 5 + i × 580, and a second shutdown must write the same file.
TEST_F(LibraryModel, RestartKeepsEveryRecordByteForByte) {
    for (int i = 0; i < 20; ++i)
        library.AddLibraryEntry(FullEntry(i, QStringLiteral("/nowhere/%1.mp3").arg(i)), false);
    ASSERT_TRUE(library.Shutdown());
    const QByteArray first = home.read("Medialib.kvl");
    ASSERT_EQ(first.size(), 5 + 20 * 580);

    TLibrary again(home.path());
    again.LoadStartupLibrary();
    ASSERT_EQ(again.Count(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(again.EntryAt(i)->toBytes(), first.mid(5 + i * 580, 580)) << i;
    ASSERT_TRUE(again.Shutdown());
    EXPECT_EQ(home.read("Medialib.kvl"), first);
}

// With no Medialib.kvl yet, loading gives an empty list and Shutdown still writes the file.
TEST_F(LibraryModel, FirstStartWritesTheHeaderAlone) {
    library.LoadStartupLibrary();
    EXPECT_EQ(library.Count(), 0);
    library.Shutdown();
    EXPECT_EQ(home.read("Medialib.kvl"), KvlHeader);
}

} // namespace
