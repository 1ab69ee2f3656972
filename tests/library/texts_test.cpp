// Column texts, the stored column layout, the search and saved-playlist names.
#include "library/library_columns.h"
#include "library/library_search.h"
#include "library/library_texts.h"
#include "library/saved_playlists.h"
#include "library_test_env.h"
#include "playlist/dos_time.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Tests the library's text helpers without a library object: column and counter texts for an
// entry, reading and writing the stored column order, SearchLibrary over five fixed entries, and
// the naming rules and file operations of TSavedPlaylists. App() makes one QCoreApplication per
// process, built by whichever test calls it first.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "library_texts_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Lengths under an hour show as [mm:ss], from 3600 on as [hh:mm:ss]: 3665 = 1 h 1 min 5 s gives
// [01:01:05]. The index column shows the row plus one, and the file name loses folder and
// extension.
TEST(LibraryTexts, ColumnTextsTrimAndFormat) {
    App();
    TPlaylistEntry e;
    e.Artist.set("  Spaced ");
    e.setFileName("/music/Some Song.flac");
    e.Size = 2048;
    struct Case {
        int32_t length;
        const char* shown;
    } lengths[] = {{0, "[00:00]"}, {3599, "[59:59]"}, {3600, "[01:00:00]"}, {3665, "[01:01:05]"}};
    for (const Case& c : lengths) {
        e.Length = c.length;
        EXPECT_EQ(LibraryColumnText(e, ColLength, 0), c.shown);
    }
    EXPECT_EQ(LibraryColumnText(e, ColIndex, 41), "42");
    EXPECT_EQ(LibraryColumnText(e, ColArtist, 0), "Spaced");
    EXPECT_EQ(LibraryColumnText(e, ColFileName, 0), "Some Song");
    EXPECT_EQ(LibraryColumnText(e, ColFileExt, 0), ".fla");
    EXPECT_EQ(LibraryColumnText(e, ColFilePath, 0), "/music/Some Song.flac");
    e.Date = 0;
    EXPECT_EQ(LibraryColumnText(e, ColFileDate, 0), "Unknown");
    // The counter shows current + 1 and the total, each padded to five digits, so -1 shows 00000
    // and 2 shows 00003.
    EXPECT_EQ(LibraryCounterText(-1, 0), "00000 of 00000");
    EXPECT_EQ(LibraryCounterText(2, 120), "00003 of 00120");
    EXPECT_EQ(LibraryCounterText(-1, 7), "00000 of 00007");
}

TEST(LibraryColumns, StoredLayoutIsAppliedOnlyWhenTheOrderTextIsLongEnough) {
    auto widths = [](int c) { return c == 4 ? 120 : (c == 1 ? -1 : 55); };
    // 27 characters: the designed layout, whatever the widths say.
    const TLibraryColumnLayout shortText = ReadColumnLayout("0,1,2,3,4,5,6,7,8,9,10,11,1", widths);
    EXPECT_EQ(shortText.position, TLibraryColumnLayout::Designed().position);
    EXPECT_EQ(shortText.width, TLibraryColumnLayout::Designed().width);

    // The full 28-character text is taken: columns 1 and 2 swap, widths come from the function
    // including -1, and writing the order back gives the same text.
    const TLibraryColumnLayout stored = ReadColumnLayout("0,2,1,3,4,5,6,7,8,9,10,11,12", widths);
    EXPECT_EQ(stored.position[1], 2);
    EXPECT_EQ(stored.position[2], 1);
    EXPECT_EQ(stored.width[4], 120);
    EXPECT_EQ(stored.width[1], -1);
    EXPECT_EQ(OrderColumnsText(stored.position), "0,2,1,3,4,5,6,7,8,9,10,11,12");
    EXPECT_EQ(ColumnOrderText(), "0,1,2,3,4,5,6,7,8,9,10,11,12");
}

// However damaged the text, the display order must put Index first and hold each of the
// LibraryColumnCount columns exactly once; no width function is needed to check that.
TEST(LibraryColumns, ADamagedOrderStillGivesEveryColumnOnePlace) {
    const char* damaged[] = {
        "$,1,2,3,4,5,6,7,8,9,10,11,12",    // Index unreadable
        "0,5,5,5,5,5,5,5,5,5,5,5,5",       // all at one place
        "0,-1,99,3,4,5,6,7,8,9,10,11,12",  // out of range
        "0,1,2,3,4,5,6,7,8,9,10,11,12,13", // an extra item runs into the last
        "12,11,10,9,8,7,6,5,4,3,2,1,0",    // Index asked to move last
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        const auto order = ReadColumnLayout(text, {}).DisplayOrder();
        EXPECT_EQ(order[0], ColIndex);
        std::array<int, LibraryColumnCount> seen{};
        for (int c : order) {
            ASSERT_GE(c, 0);
            ASSERT_LT(c, LibraryColumnCount);
            ++seen[size_t(c)];
        }
        for (int n : seen)
            EXPECT_EQ(n, 1);
    }
}

// Genres Rock to Folk; entry 2 has a non-ASCII artist for case folding, and entry 4 lasts 3665 s
// against 60 for the rest.
class LibrarySearch : public ::testing::Test {
protected:
    LibrarySearch() {
        App();
        const char* genres[] = {"Rock", "Jazz", "Pop", "Blues", "Folk"};
        for (int i = 0; i < 5; ++i) {
            auto e = std::make_unique<TPlaylistEntry>();
            e->Genre.set(genres[i]);
            e->Artist.set(i == 2 ? QStringLiteral("Die ÄRZTE") : QStringLiteral("Band %1").arg(i));
            e->setFileName(QStringLiteral("/music/Track%1.mp3").arg(i));
            e->Length = i == 4 ? 3665 : 60;
            entries.push_back(std::move(e));
        }
    }
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
};

// Field 6 matches the genre here. From row 3, rows 3 and 4 hold no "rock", so the search wraps to
// row 0; from row 0 a missing or empty needle gives -1.
TEST_F(LibrarySearch, FindsFromTheSelectionAndWrapsOnlyWhenItStartedBelowTheTop) {
    const TLibraryNeedle rock("rock");
    EXPECT_EQ(SearchLibrary(entries, rock, 6, 3), 0); // third selected: wraps to the first
    EXPECT_EQ(SearchLibrary(entries, TLibraryNeedle("jazz"), 6, 0), 1);
    EXPECT_EQ(SearchLibrary(entries, TLibraryNeedle("none"), 6, 0), -1);
    EXPECT_EQ(SearchLibrary(entries, TLibraryNeedle(""), 6, 0), -1);
}

// Field numbers as used here: 2 artist, 4 length, 7 file title, 8 path, 9 extension, 11 date, 13
// none. Entry 4's 3665 s reads as 61 minutes 5 seconds, so "[61:" finds it.
TEST_F(LibrarySearch, ComparesEachFieldAsItsOwnTextIgnoringCase) {
    struct Case {
        const char* needle;
        int field;
        int found;
    } cases[] = {
        {"[61:", 4, 4},   // minutes not wrapped at 60
        {"ärzte", 2, 2},  // case folded beyond ASCII
        {"BAND 3", 2, 3}, // ASCII folded in place
        {"track2", 7, 2}, // file title
        {"/music/track1", 8, 1}, {".MP3", 9, 0},
        {"rock", 13, -1}, // no field chosen: nothing matches
        {"1980", 11, -1}, // date 0 matches nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchLibrary(entries, TLibraryNeedle(c.needle), c.field, 0), c.found)
            << c.needle << " in field " << c.field;
}

TEST(SavedPlaylistNames, RefusesNamesNoFileCanCarryAndWritesNothing) {
    App();
    LibraryHome home;
    TSavedPlaylists saved(home.path("Playlists/"));
    for (const QString& bad :
         {QString(), QString("a/b"), QString("a\\b"), QString("x:y"), QString("what?"),
          QString("tab\there"), QString("."), QString(".."), QString("   "), QString(300, u'n')}) {
        EXPECT_FALSE(TSavedPlaylists::NameProblem(bad).isEmpty()) << bad.toStdString();
    }
    for (const QString& good : {QString("Road trip"), QString("Mötley – 1989"), QString("a.b")})
        EXPECT_TRUE(TSavedPlaylists::NameProblem(good).isEmpty()) << good.toStdString();
    EXPECT_TRUE(saved.Files().isEmpty());

    // Renaming onto an existing name or a refused one fails with a problem set; a valid rename
    // reports the new path, and after deleting two only three is left.
    home.write("Playlists/one.kvl", KvlHeader);
    home.write("Playlists/two.kvl", KvlHeader);
    QString renamed, problem;
    EXPECT_FALSE(saved.Rename(saved.PathFor("one"), "two", &renamed, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_FALSE(saved.Rename(saved.PathFor("one"), "o/ne", &renamed, &problem));
    ASSERT_TRUE(saved.Rename(saved.PathFor("one"), "three", &renamed, &problem));
    EXPECT_EQ(renamed, saved.PathFor("three"));
    EXPECT_TRUE(saved.Delete(saved.PathFor("two")));
    ASSERT_EQ(saved.Files().size(), 1);
    EXPECT_EQ(TSavedPlaylists::NameOf(saved.Files()[0]), "three");
}

} // namespace
