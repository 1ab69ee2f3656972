// The match list and its cursor, and which entries a search text matches.
#include "ordering_env.h"
#include "playlist/ordering/integer_list.h"
#include "playlist/ordering/playlist_search.h"

namespace {

TIntegerList ListOf(std::initializer_list<int> values) {
    TIntegerList list;
    for (int v : values)
        list.Add(v);
    return list;
}

// Nearest returns a position in the list, not a value. With 2, 7, 9: 8 forward is 9 at position 2
// and backward is 7 at 1; an exact 7 is position 1 either way; 12 forward wraps to 0, and 1
// backward wraps to 2.
TEST(IntegerList, NearestTable) {
    struct Case {
        int value;
        bool forward;
        int expected; // a position in {2, 7, 9}
    } cases[] = {
        {8, true, 2},   {8, false, 1}, {7, true, 1},  {7, false, 1}, {12, true, 0},
        {12, false, 2}, {0, true, 0},  {1, false, 2}, {-1, true, 0}, {-1, false, 2},
    };
    const TIntegerList list = ListOf({2, 7, 9});
    for (const Case& c : cases)
        EXPECT_EQ(list.Nearest(c.value, c.forward), c.expected) << c.value << " " << c.forward;
    // An empty list has no position to return, so Nearest gives -1.
    EXPECT_EQ(TIntegerList().Nearest(3, true), -1);
}

// A call steps from the cursor only when the focused row equals the current match. Otherwise it
// starts over from the nearest match in that direction, e.g. Next(3) after the cursor sat on 7 at
// position 1.
TEST(IntegerList, NextAndPreviousStepFromTheFocusedRowAndWrap) {
    TIntegerList list = ListOf({2, 7, 9});
    EXPECT_EQ(list.Next(8), 2);     // unset: nearest forward, 9
    EXPECT_EQ(list.Next(9), 0);     // on the focused match: step, wrapping
    EXPECT_EQ(list.Previous(2), 2); // wraps back to the last
    EXPECT_EQ(list.Previous(9), 1);
    EXPECT_EQ(list.Next(3), 1);      // the user moved: start again at 7
    EXPECT_EQ(list.Previous(20), 2); // beyond the last match: the last
    // Clear unsets the cursor, and stepping an empty list returns -1.
    list.Clear();
    EXPECT_EQ(list.Cursor(), -1);
    EXPECT_EQ(list.Next(0), -1);
}

// The index is a zero-based row whose one-based number is also searchable: "12" matches at index
// 11 and "7" at 6, but "7" fails at 5. "12" at index 3 matches only through "track12" in the path.
TEST(EntryMatcher, TextAndNumberMatches) {
    EnsureTestApplication();
    const auto e = MakeEntry({"Alpha Band", "First Song", "/music/Émile/track12.mp3"});
    struct Case {
        const char* text;
        int index;
        bool expected;
    } cases[] = {
        {"alpha", 0, true},
        {"BAND", 0, true},
        {"first s", 0, true},
        {"MUSIC/", 0, true},
        {"émile", 0, true},
        {"ÉMILE", 0, true},
        {"beta", 0, false},
        {"12", 11, true},
        {"12", 3, true}, // in the path
        {"7", 6, true},
        {"7", 5, false},
        {"$7", 6, false},
        {"", 0, false},
        {"Alpha Band x", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TEntryMatcher(QString::fromUtf8(c.text)).Matches(*e, c.index), c.expected)
            << c.text << " at " << c.index;
}

// Non-ASCII search texts skip entries that cannot match without decoding
// them; what matches is still exactly what the lower-cased comparison finds.
TEST(EntryMatcher, NonAsciiTextsMatchLikeTheLowerCasedComparison) {
    EnsureTestApplication();
    const char* const texts[] = {
        "Jürgen",
        "JÜRGEN",
        "Straße",
        "STRAẞE",
        "İstanbul",
        "istanbul",
        "Ωmega",
        "ωmega",
        "\xE2\x84\xAA"
        "elvin", // Kelvin sign
        "Émile",
        "plain ascii",
        "日本語",
        "Ǆemal",
        "ǅemal",
        "broken \xC3",
        "Beyoncé ✓",
        "𐐀 deseret",
    };
    const char* const needles[] = {"ü",    "Ü", "ß", "ẞ", "i̇", "İstan", "ω",  "Ω",           "é",
                                   "日本", "ǆ", "ǅ", "✓", "𐐨", "ürg",   "ße", "\xEF\xBF\xBD"};
    // Each text is tried in each of the three fields. The expected answer is recomputed with
    // QString::toLower over all three fields, so any shortcut the matcher takes must never change
    // the result.
    for (const char* text : texts) {
        for (int field = 0; field < 3; ++field) {
            EntryFields f{"a", "t", "/m/x.mp3"};
            // The path form wraps the text as "/m/<text>.mp3" so it still reads as a file name.
            const QByteArray where = QByteArray("/m/") + text + ".mp3";
            if (field == 0)
                f.artist = text;
            else if (field == 1)
                f.title = text;
            else
                f.fileName = where.constData();
            const auto e = MakeEntry(f);
            for (const char* needle : needles) {
                const QString n = QString::fromUtf8(needle);
                const bool expected = e->Artist.get().toLower().contains(n.toLower()) ||
                                      e->Title.get().toLower().contains(n.toLower()) ||
                                      e->fileName().toLower().contains(n.toLower());
                // Row index 100 carries the number 101, and no needle contains a digit, so
                // numbering can never produce a match here.
                EXPECT_EQ(TEntryMatcher(n).Matches(*e, 100), expected)
                    << text << " / " << needle << " in field " << field;
            }
        }
    }
}

TEST(PlaylistSearch, RebuildSetsTheCursorNearTheFocusedRow) {
    EnsureTestApplication();
    auto list = NumberedList(15);
    for (int i : {2, 7, 9})
        list->EntryAt(i)->Artist.set(QStringLiteral("Needle"));
    TPlaylistSearch search;
    // With focus at 8 the cursor goes to 9. With focus at 12 nothing lies ahead, so it wraps to 2.
    list->SetFocusedIndex(8);
    search.Rebuild(*list, QStringLiteral("needle"));
    EXPECT_EQ(search.CurrentMatch(), 9);
    EXPECT_EQ(search.CounterText(), QStringLiteral("3/3"));
    list->SetFocusedIndex(12);
    search.Rebuild(*list, QStringLiteral("needle"));
    EXPECT_EQ(search.CurrentMatch(), 2);
    EXPECT_TRUE(search.CanStep());
    // Entry number 12 matches by its number alone.
    for (int i = 0; i < list->Count(); ++i) {
        list->EntryAt(i)->Title.set(QStringLiteral("t"));
        list->EntryAt(i)->FileName.set(QStringLiteral("/m/x.mp3"));
    }
    search.Rebuild(*list, QStringLiteral("12"));
    EXPECT_EQ(search.Matches().Count(), 1);
    EXPECT_EQ(search.CurrentMatch(), 11);
    search.Rebuild(*list, QString());
    EXPECT_EQ(search.CounterText(), QStringLiteral("0/0"));
    EXPECT_FALSE(search.CanStep());
    // A 500-character text is cut to MaxTextLength before it is stored.
    search.Rebuild(*list, QString(500, u'x'));
    EXPECT_EQ(search.Text().size(), TPlaylistSearch::MaxTextLength);
}

} // namespace
