// Title announcements in ICY metadata, good and bad.
#include "engine/stream/stream_title.h"
#include "playlist/playlist_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table: a metadata block, whether ApplyStreamTitle should report that it applied,
// and the artist and title the entry must hold afterwards.
struct Case {
    const char* what;
    std::string metadata;
    bool applies;
    const char* artist; // after applying to an entry whose artist is "Old"
    const char* title;
};

TEST(StreamTitle, AnnouncementsTable) {
    using namespace std::string_literals;
    // Rows that do not apply expect "Old" and "Before" unchanged. The "zero padding" row needs the
    // s suffix: a plain literal would end at the first NUL and drop the padding.
    const Case cases[] = {
        {"artist and title", "StreamTitle='Alpha Band - First Song';StreamUrl='';", true,
         "Alpha Band", "First Song"},
        {"no dash keeps the artist", "StreamTitle='News';StreamUrl='';", true, "Old", "News"},
        {"no StreamTitle", "StreamUrl='http://x';", false, "Old", "Before"},
        {"empty block", "", false, "Old", "Before"},
        {"no quote", "StreamTitle=Alpha Band - Song;StreamUrl='';", true, "Alpha Band", "Song"},
        {"no semicolon", "StreamTitle='Alpha Band - Song'", true, "Alpha Band", "Song"},
        {"neither closing quote nor semicolon", "StreamTitle='Alpha - Song", true, "Alpha", "Song"},
        {"semicolon inside the title", "StreamTitle='A;B - C';StreamUrl='';", true, "A;B", "C"},
        {"first dash splits", "StreamTitle='Jay-Z - Song';", true, "Jay", "Z - Song"},
        {"blanks at the dash", "StreamTitle='  Spaced  -  Out  ';", true, "  Spaced", "Out  "},
        {"empty title", "StreamTitle='';", true, "Old", ""},
        {"zero padding", "StreamTitle='Pad - Ded';\0\0\0\0\0"s, true, "Pad", "Ded"},
        {"field after another", "StreamUrl='u';StreamTitle='X - Y';", true, "X", "Y"},
        {"not UTF-8 is read as Latin-1", "StreamTitle='Caf\xe9 - Cr\xe8me';", true, "Caf\xc3\xa9",
         "Cr\xc3\xa8me"},
        {"truncated UTF-8", "StreamTitle='Ab\xc3 - X';", true, "Ab\xc3\x83", "X"},
    };
    for (const Case& c : cases) {
        // A fresh entry for each case, so one row's result cannot leak into the next row's check.
        TPlaylistEntry entry;
        entry.Artist.set(QStringLiteral("Old"));
        entry.Title.set(QStringLiteral("Before"));
        EXPECT_EQ(ApplyStreamTitle(entry, c.metadata), c.applies) << c.what;
        // Expected texts are read as UTF-8, so the Latin-1 rows write their expected characters as
        // UTF-8 bytes.
        EXPECT_EQ(entry.Artist.get(), QString::fromUtf8(c.artist)) << c.what;
        EXPECT_EQ(entry.Title.get(), QString::fromUtf8(c.title)) << c.what;
    }
}

TEST(StreamTitle, LongestBlockIsCutTo80BytesWithoutSplittingCharacters) {
    // 255 * 16 bytes, the largest block a station can send.
    std::string text = "StreamTitle='";
    for (int i = 0; i < 1000; ++i)
        text += "\xc3\xa9"; // é
    text += " - ";
    // After the 13-byte prefix, 2000 bytes of é and the 3-byte dash, 2062 T bytes bring the text
    // to 4078, leaving room for the closing "';".
    while (text.size() < 255 * 16 - 2)
        text += 'T';
    text += "';";
    ASSERT_EQ(text.size(), 255u * 16);
    TPlaylistEntry entry;
    ASSERT_TRUE(ApplyStreamTitle(entry, text));
    // size() counts bytes here: 80 bytes are 40 two-byte é, so the cut lands between characters.
    EXPECT_EQ(entry.Artist.size(), 80);
    EXPECT_EQ(entry.Artist.get(), QString(40, QChar(0xe9)));
    EXPECT_EQ(entry.Title.size(), 80);
    EXPECT_EQ(entry.Title.get(), QString(80, u'T'));
}

} // namespace
