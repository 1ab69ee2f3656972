// ID3v1 and ID3v2: the bytes written, the fields read, and the file rebuilt
// or rewritten in place without touching the audio data.
#include "tag_test_util.h"
#include "tags/genres.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/sibling_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace tagtest;

namespace {
QByteArray Audio() {
    QByteArray a;
    for (int i = 0; i < 5000; ++i)
        a.append(char((i * 7 + 3) & 0xFF));
    return a;
}

QByteArray SyncSafe(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (7 * (3 - i))) & 0x7F);
    return b;
}

QByteArray Frame(const char* id, const QByteArray& payload, char flags2 = 0) {
    return QByteArray(id, 4) + BE32(uint32_t(payload.size())) + QByteArray(1, '\0') +
           QByteArray(1, flags2) + payload;
}

QByteArray Frame22(const char* id, const QByteArray& payload) {
    const auto n = uint32_t(payload.size());
    return QByteArray(id, 3) + BE32(n).mid(1) + payload;
}

QByteArray Tag(uint8_t version, const QByteArray& frames, int padding = 0) {
    return QByteArray("ID3") + char(version) + QByteArray(2, '\0') +
           SyncSafe(uint32_t(frames.size() + padding)) + frames + QByteArray(padding, '\0');
}

QByteArray Utf16(const QString& s) {
    QByteArray b("\xFF\xFE", 2);
    for (QChar c : s)
        b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return b;
}

class Id3Test : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        WriteAll(path, bytes);
        return path;
    }
};
} // namespace

TEST(Genres, TableHasTheWinampNames) {
    EXPECT_EQ(GenreName(0), "Blues");
    EXPECT_EQ(GenreName(67), "Psychadelic");
    EXPECT_EQ(GenreName(92), "Progessive Rock");
    EXPECT_EQ(GenreName(127), "Drum & Bass");
    EXPECT_EQ(GenreName(144), "Trash Metal");
    EXPECT_EQ(GenreName(147), "Synthpop");
    EXPECT_EQ(GenreName(148), "");
    EXPECT_EQ(GenreName(255), "");
}

// The 5000 audio bytes must come through the write untouched, with the 128-byte trailer appended
// after them, so the file grows by exactly 128.
TEST_F(Id3Test, Id3v1WritesTheTrailerAndReadsItBack) {
    const QString path = file("a.mp3", Audio());
    TID3v1 tag;
    // Each field is cut to its slot: the title to its first 30 bytes, "Artist  " to "Artist" with
    // zero fill, and "19999" to its first four characters.
    tag.SetTitle("A title that is much longer than thirty bytes   ");
    tag.SetArtist("Artist  ");
    tag.SetYear("19999");
    // The comment is 30 bytes long, but with a track set only 28 bytes fit. Byte 125 is zero and
    // byte 126 holds the track.
    tag.SetComment("123456789012345678901234567890");
    tag.Track = 5;
    tag.GenreID = 17;
    ASSERT_TRUE(tag.WriteTag(path));
    const QByteArray bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 5000 + 128);
    EXPECT_EQ(bytes.left(5000), Audio());
    const QByteArray t = bytes.right(128);
    EXPECT_EQ(t.left(3), "TAG");
    // The title fills bytes 3 to 32, the artist starts at 33, the year at 93, the comment at 97
    // and the genre id at 127.
    EXPECT_EQ(t.mid(3, 30), "A title that is much longer th");
    EXPECT_EQ(t.mid(33, 7), QByteArray("Artist\0", 7));
    EXPECT_EQ(t.mid(93, 4), "1999");
    EXPECT_EQ(t[125], 0);
    EXPECT_EQ(t[126], 5);
    EXPECT_EQ(uint8_t(t[127]), 17);

    TID3v1 back;
    ASSERT_TRUE(back.ReadTag(path));
    EXPECT_TRUE(back.Exists);
    // Version 2 is reported because byte 125 is zero and byte 126 holds a nonzero track.
    EXPECT_EQ(back.VersionID, 2);
    EXPECT_EQ(back.Artist, "Artist");
    EXPECT_EQ(back.Comment, "1234567890123456789012345678");
    EXPECT_EQ(back.Track, 5);
    // Genre id 17 is looked up in the genre table, which names it "Rock".
    EXPECT_EQ(back.Genre(), "Rock");

    // Writing again replaces the trailer; removing cuts it off.
    back.Track = 0;
    // Id 148 is past the table, so Genre() comes back empty. With track 0, byte 126 reads as zero
    // and the tag reads back as version 1.
    back.GenreID = 148;
    ASSERT_TRUE(back.WriteTag(path));
    ASSERT_TRUE(back.ReadTag(path));
    EXPECT_EQ(ReadAll(path).size(), 5000 + 128);
    EXPECT_EQ(back.VersionID, 1);
    EXPECT_EQ(back.Genre(), "");
    ASSERT_TRUE(back.RemoveTag(path));
    EXPECT_EQ(ReadAll(path), Audio());
    // Removing from a file with no trailer still returns true and leaves every byte as it was.
    ASSERT_TRUE(back.RemoveTag(path)); // nothing to remove: still success
    EXPECT_EQ(ReadAll(path), Audio());
}

// A file shorter than 128 bytes and a missing file both fail to read. A file with no "TAG" trailer
// reads successfully with Exists false and GenreID 255.
TEST_F(Id3Test, Id3v1ReadRules) {
    EXPECT_FALSE(TID3v1().ReadTag(file("short.mp3", QByteArray(127, 'x'))));
    EXPECT_FALSE(TID3v1().ReadTag(dir.filePath("missing.mp3")));
    TID3v1 none;
    EXPECT_TRUE(none.ReadTag(file("none.mp3", Audio())));
    EXPECT_FALSE(none.Exists);
    EXPECT_EQ(none.GenreID, 255);

    // The cases show the rule: byte 125 zero or a space, with byte 126 neither zero nor a space,
    // gives version 2 and takes the track from byte 126 ('x' gives 120). Any other pair gives
    // version 1 with track 0.
    struct Case {
        char b125, b126;
        int version, track;
    } cases[] = {
        {0, 7, 2, 7}, {' ', 'x', 2, 'x'}, {0, 0, 1, 0}, {' ', ' ', 1, 0}, {'a', 'b', 1, 0}};
    for (const Case& c : cases) {
        QByteArray t(128, '\0');
        t.replace(0, 3, "TAG");
        t.replace(97, 3, "abc");
        t[125] = c.b125;
        t[126] = c.b126;
        // Genre id 200 is past the table, so every case expects an empty genre name.
        t[127] = char(200);
        TID3v1 tag;
        // The same file name is written again in each pass, so each case reads only its own
        // trailer.
        ASSERT_TRUE(tag.ReadTag(file("v.mp3", Audio() + t)));
        EXPECT_EQ(tag.VersionID, c.version) << int(c.b125) << " " << int(c.b126);
        EXPECT_EQ(tag.Track, c.track);
        EXPECT_EQ(tag.Comment.left(3), "abc");
        EXPECT_EQ(tag.Genre(), "");
    }
}

// The frames are set in mixed order but written as TIT2, TPE1, TRCK, TCON, COMM, WXXX, TOPE. Then
// comes zero padding up to a 4096-byte tag, header included.
TEST_F(Id3Test, Id3v2WritesVersion230FramesInTableOrderWith4096Padding) {
    const QString path = file("a.mp3", Audio());
    TID3v2 tag;
    tag.SetOriginalArtist("Orig");
    tag.SetLink("http://x.example/");
    // The comment is stored trimmed as "Nice". COMM carries encoding 0, language "eng" and an
    // empty description ended by a zero byte. WXXX carries encoding 0 and an empty description
    // before the URL.
    tag.SetComment("  Nice  ");
    tag.SetTitle("Title");
    tag.SetArtist("Artist");
    tag.SetTrack(7);
    tag.SetGenre("Rock");
    ASSERT_TRUE(tag.WriteTag(path));
    const QByteArray bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 4096 + 5000);
    EXPECT_EQ(bytes.mid(4096), Audio());
    const QByteArray frames = Frame("TIT2", QByteArray(1, '\0') + "Title") +
                              Frame("TPE1", QByteArray(1, '\0') + "Artist") +
                              Frame("TRCK", QByteArray(1, '\0') + "7") +
                              Frame("TCON", QByteArray(1, '\0') + "Rock") +
                              Frame("COMM", QByteArray("\0eng\0", 5) + "Nice") +
                              Frame("WXXX", QByteArray("\0\0", 2) + "http://x.example/") +
                              Frame("TOPE", QByteArray(1, '\0') + "Orig");
    // The header gives version 3, revision 0, no flags and a sync-safe size of 4086. That is 4096
    // minus the 10 header bytes.
    EXPECT_EQ(bytes.left(10), QByteArray("ID3\x03\x00\x00", 6) + SyncSafe(4086));
    EXPECT_EQ(bytes.mid(10, frames.size()), frames);
    EXPECT_EQ(bytes.mid(10 + frames.size(), 4086 - frames.size()),
              QByteArray(4086 - frames.size(), '\0'));

    TID3v2 back;
    ASSERT_TRUE(back.ReadTag(path));
    EXPECT_TRUE(back.Exists);
    EXPECT_EQ(back.VersionID, 3);
    // Size as read back includes the 10-byte header, so it equals the whole 4096 bytes on disk.
    EXPECT_EQ(back.Size, 4096);
    EXPECT_EQ(back.Title, "Title");
    EXPECT_EQ(back.Comment, "Nice");
    EXPECT_EQ(back.Link, "http://x.example/");
    EXPECT_EQ(back.Track, 7);
    EXPECT_EQ(back.OriginalArtist, "Orig");
}

TEST_F(Id3Test, Id3v2PaddingOfAThreeHundredByteTagIs3796) {
    const QString path = file("a.mp3", Audio());
    TID3v2 tag;
    // The tag header (10), the frame header plus encoding byte (11) and 279 title characters make
    // 300. The test expects BuildFrames to return this header-inclusive count.
    tag.SetTitle(QString(290 - 11, 'x')); // 10 + 279 + 11 = 300
    ASSERT_EQ(tag.BuildFrames().size(), 300);
    ASSERT_TRUE(tag.WriteTag(path));
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes.size(), 4096 + 5000);
    // Padding is 4096 minus 300, which is 3796 zero bytes, running from offset 300 up to the
    // audio.
    EXPECT_EQ(bytes.mid(300, 3796), QByteArray(3796, '\0'));
}

TEST_F(Id3Test, Id3v2RewritesInPlaceWhenItFitsAndRebuildsOtherwise) {
    const QString path = file("a.mp3", Audio());
    TID3v2 tag;
    tag.SetTitle("First");
    ASSERT_TRUE(tag.WriteTag(path));
    // The inode is recorded so the next write can be shown to reuse the same file rather than
    // replace it.
    struct stat before {};
    ::stat(QFile::encodeName(path).constData(), &before);

    tag.SetArtist("Second");
    ASSERT_TRUE(tag.WriteTag(path));
    struct stat after {};
    ::stat(QFile::encodeName(path).constData(), &after);
    // Adding an artist still fits inside the existing 4096-byte tag, so the file keeps its inode
    // and its size.
    EXPECT_EQ(before.st_ino, after.st_ino) << "a tag that fits is written in place";
    EXPECT_EQ(ReadAll(path).size(), 4096 + 5000);

    // Growing beyond the old tag rebuilds into a 4096+ tag through the sibling.
    tag.SetComment(QString(5000, 'c'));
    ASSERT_TRUE(tag.WriteTag(path));
    QByteArray bytes = ReadAll(path);
    // The tag length is the file size minus the 5000 audio bytes.
    const int grown = int(bytes.size()) - 5000;
    EXPECT_GT(grown, 4096);
    EXPECT_EQ(bytes.mid(grown), Audio());
    EXPECT_FALSE(QFile::exists(path + "~"));

    // A tag larger than 4096 is always rebuilt, shrinking back to 4096.
    tag.SetComment("short");
    ASSERT_TRUE(tag.WriteTag(path));
    bytes = ReadAll(path);
    EXPECT_EQ(bytes.size(), 4096 + 5000);
    EXPECT_EQ(bytes.mid(4096), Audio());

    // In place into a smaller existing tag: filled exactly.
    const QString small =
        file("small.mp3", Tag(4, Frame("TIT2", QByteArray(1, '\0') + "x"), 200) + Audio());
    TID3v2 s;
    s.SetTitle("New title");
    ASSERT_TRUE(s.WriteTag(small));
    bytes = ReadAll(small);
    // The file size does not change because the new tag is padded to exactly the old tag's length.
    EXPECT_EQ(bytes.size(), 10 + 12 + 200 + 5000);
    // Byte 3 is now 3: an in-place write still stores version 2.3.
    EXPECT_EQ(bytes[3], 3);
    EXPECT_EQ(bytes.mid(10 + 12 + 200), Audio());
    ASSERT_TRUE(s.ReadTag(small));
    EXPECT_EQ(s.Title, "New title");
}

TEST_F(Id3Test, Id3v2RemoveLeavesExactlyTheAudio) {
    const QString path = file("a.mp3", Audio());
    TID3v2 tag;
    // Unlike TID3v1, removing when no ID3v2 tag exists returns false, and the file is left as it
    // was.
    EXPECT_FALSE(tag.RemoveTag(path)) << "no tag to remove";
    EXPECT_EQ(ReadAll(path), Audio());
    tag.SetTitle("T");
    ASSERT_TRUE(tag.WriteTag(path));
    ASSERT_EQ(ReadAll(path).size(), 4096 + 5000);
    ASSERT_TRUE(tag.RemoveTag(path));
    EXPECT_EQ(ReadAll(path), Audio());
}

TEST_F(Id3Test, Id3v2ReadsFramesAsTheyAreStored) {
    struct Case {
        const char* what;
        QByteArray tag;
        // A pointer to a QString member lets one loop check whichever field each case targets.
        QString TID3v2::*field;
        QString expected;
    };
    const QByteArray e0(1, '\0');
    const Case cases[] = {
        {"genre reference and name", Tag(3, Frame("TCON", e0 + "(17)Rock")), &TID3v2::Genre,
         "Rock"},
        {"genre only a reference", Tag(3, Frame("TCON", e0 + "(17)")), &TID3v2::Genre, ""},
        {"two references", Tag(3, Frame("TCON", e0 + "(17)(18)Techno")), &TID3v2::Genre, "Techno"},
        {"track text", Tag(3, Frame("TRCK", e0 + "3/12")), &TID3v2::TrackString, "3/12"},
        {"utf-16 text", Tag(3, Frame("TIT2", "\x01" + Utf16(u"Ünïcødé ☃"_qs))), &TID3v2::Title,
         u"Ünïcødé ☃"_qs},
        {"utf-16 odd length without terminator", Tag(3, Frame("TPE1", "\x01" + Utf16("AB") + "C")),
         &TID3v2::Artist, "ABC"},
        {"utf-8 ignored, fallback used",
         Tag(4, Frame("TIT2", "\x03Utf8") + Frame("TIT1", e0 + "Group")), &TID3v2::Title, "Group"},
        {"TDRC as year", Tag(4, Frame("TDRC", e0 + "2001-05-02")), &TID3v2::Year, "2001"},
        {"TYER before TDRC", Tag(3, Frame("TDRC", e0 + "2001") + Frame("TYER", e0 + "1999")),
         &TID3v2::Year, "1999"},
        {"TOAL fallback", Tag(3, Frame("TOAL", e0 + "Orig album")), &TID3v2::Album, "Orig album"},
        {"last COMM counts",
         Tag(3, Frame("COMM", QByteArray("\0eng\0", 5) + "one") +
                    Frame("COMM", QByteArray("\0engdesc\0", 9) + "two")),
         &TID3v2::Comment, "two"},
        {"utf-16 COMM",
         Tag(3, Frame("COMM", QByteArray("\x01"
                                         "eng",
                                         4) +
                                  Utf16("d") + QByteArray(2, '\0') + Utf16("Hello"))),
         &TID3v2::Comment, "Hello"},
        {"compressed frame skipped", Tag(3, Frame("TIT2", e0 + "zip", char(0x80))), &TID3v2::Title,
         ""},
        {"unknown frames skipped", Tag(3, Frame("TXXX", e0 + "x") + Frame("TIT2", e0 + " T ")),
         &TID3v2::Title, "T"},
        {"version 2.2", Tag(2, Frame22("TT2", e0 + "Old") + Frame22("TP1", e0 + "Band")),
         &TID3v2::Artist, "Band"},
        {"padding ends the walk",
         Tag(3, Frame("TIT2", e0 + "A") + QByteArray(5, '\0') + Frame("TPE1", e0 + "B"), 20),
         &TID3v2::Artist, ""},
        {"500-byte limit", Tag(3, Frame("TIT2", e0 + QByteArray(600, 'z'))), &TID3v2::Title,
         QString(499, 'z')},
    };
    for (const Case& c : cases) {
        TID3v2 tag;
        ASSERT_TRUE(tag.ReadTag(file("r.mp3", c.tag + Audio()))) << c.what;
        EXPECT_TRUE(tag.Exists) << c.what;
        EXPECT_EQ(tag.*(c.field), c.expected) << c.what;
    }
    TID3v2 track;
    // The file holds only the tag. Track takes the number before the slash in "3/12".
    track.ReadTag(file("t.mp3", Tag(3, Frame("TRCK", e0 + "3/12"))));
    EXPECT_EQ(track.Track, 3);
}

TEST_F(Id3Test, Id3v2HeaderLimits) {
    TID3v2 tag;
    // A 3-byte file, too short for a header, fails to read. A file with no "ID3" reads with Exists
    // false.
    EXPECT_FALSE(tag.ReadTag(file("tiny.mp3", "ID3")));
    ASSERT_TRUE(tag.ReadTag(file("none.mp3", Audio())));
    EXPECT_FALSE(tag.Exists);
    // Size beyond the file: exists, size 0, no fields.
    QByteArray big = Tag(3, Frame("TIT2", QByteArray(1, '\0') + "T"));
    // Bytes 6 to 9 hold the sync-safe size. Here it is raised far past the file's length.
    big.replace(6, 4, SyncSafe(100000));
    ASSERT_TRUE(tag.ReadTag(file("big.mp3", big)));
    EXPECT_TRUE(tag.Exists);
    // Such a tag still exists, but Size is 0 and no frame is read.
    EXPECT_EQ(tag.Size, 0);
    EXPECT_EQ(tag.Title, "");
    // Footer flag adds 10 bytes.
    QByteArray footer =
        Tag(4, Frame("TIT2", QByteArray(1, '\0') + "T")) + QByteArray(10, '\0') + Audio();
    // Flag 0x10 in byte 5 marks a footer. Size becomes header 10 plus the 12-byte frame plus the
    // 10-byte footer, which is 32.
    footer[5] = 0x10;
    ASSERT_TRUE(tag.ReadTag(file("footer.mp3", footer)));
    EXPECT_EQ(tag.Size, 10 + 12 + 10);
    // Version 5 is not read.
    ASSERT_TRUE(
        tag.ReadTag(file("v5.mp3", Tag(5, Frame("TIT2", QByteArray(1, '\0') + "T")) + Audio())));
    EXPECT_TRUE(tag.Exists);
    EXPECT_EQ(tag.Title, "");
}

TEST_F(Id3Test, NonLatinTextIsWrittenAsUtf16AndReadBack) {
    const QString path = file("u.mp3", Audio());
    TID3v2 tag;
    tag.SetTitle(u"Ночь"_qs);
    tag.SetArtist(u"Café"_qs);
    tag.SetComment(u"コメント"_qs);
    ASSERT_TRUE(tag.WriteTag(path));
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes.mid(10, 4), "TIT2");
    // Byte 20 is the first payload byte of the first frame, after 10 tag header bytes and 10 frame
    // header bytes. A 1 there marks UTF-16.
    EXPECT_EQ(bytes[20], 1); // UTF-16 with byte-order mark
    // "Café" fits Latin-1, so TPE1 keeps encoding 0 with a 5-byte payload: the encoding byte plus
    // four one-byte characters.
    EXPECT_GE(bytes.indexOf(QByteArray("TPE1\0\0\0\x05\0\0\0Caf", 14)), 0); // Latin-1 fits
    TID3v2 back;
    ASSERT_TRUE(back.ReadTag(path));
    EXPECT_EQ(back.Title, u"Ночь"_qs);
    EXPECT_EQ(back.Artist, u"Café"_qs);
    EXPECT_EQ(back.Comment, u"コメント"_qs);
}

TEST_F(Id3Test, FailedRebuildLeavesTheFileAsItWas) {
    // A folder where the sibling would go: it cannot be created.
    const QString path = file("a.mp3", Audio());
    // A non-empty directory sits at the sibling's name, so a write that needs a rebuild cannot go
    // through.
    QDir().mkpath(path + "~/x");
    TID3v2 tag;
    tag.SetTitle("T");
    // The untagged file has no tag to overwrite in place, so this write fails and the audio stays
    // intact.
    EXPECT_FALSE(tag.WriteTag(path));
    EXPECT_EQ(ReadAll(path), Audio());
    EXPECT_FALSE(tag.RemoveTag(path));
    EXPECT_EQ(ReadAll(path), Audio());
}

TEST_F(Id3Test, AFailedRenameLeavesTheOriginalAndRemovesTheSibling) {
    // The final rename fails when the target has become a non-empty folder.
    const QString path = dir.filePath("target");
    // TSiblingFile collects the new content beside the target, and Commit moves it onto the
    // target.
    TSiblingFile sibling(path);
    ASSERT_TRUE(sibling.IsOpen());
    ASSERT_TRUE(sibling.Append(QByteArray("new content")));
    QDir().mkpath(path + "/inside");
    // The move fails because the target is now a non-empty directory. The directory survives and
    // the sibling is deleted.
    EXPECT_FALSE(sibling.Commit());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_FALSE(QFile::exists(path + "~"));
}

TEST_F(Id3Test, RebuildFollowsSymbolicLinksAndKeepsPermissions) {
    const QString path = file("real.mp3", Audio());
    ::chmod(QFile::encodeName(path).constData(), 0640);
    const QString link = dir.filePath("link.mp3");
    ASSERT_TRUE(QFile::link(path, link));
    TID3v2 tag;
    tag.SetTitle("T");
    // Writing through the link tags the real file, and the link itself stays a symbolic link.
    ASSERT_TRUE(tag.WriteTag(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(path).size(), 4096 + 5000);
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // Only the permission bits are compared, so file type bits in st_mode do not affect the check.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
