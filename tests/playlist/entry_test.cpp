// The 580-byte record: layout, cutting of texts, extensions, byte round trip.
#include "app/media_catalogue.h"
#include "playlist/playlist_entry.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(PlaylistEntry, RecordLayoutIsTheFileLayout) {
    TPlaylistEntry e;
    e.Artist.set(QStringLiteral("A"));
    e.FileName.set(QStringLiteral("/m/x.mp3"));
    e.Length = 0x01020304;
    e.Size = -2;
    e.Date = 0x7FFFFFFF;
    e.InArchive = 1;
    e.Played = 1;
    const QByteArray b = e.toBytes();
    ASSERT_EQ(b.size(), 580);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 'A');
    EXPECT_EQ(uint8_t(b[302]), 8);
    EXPECT_EQ(b.mid(303, 8), QByteArray("/m/x.mp3"));
    EXPECT_EQ(b.mid(564, 4), QByteArray("\x04\x03\x02\x01", 4)); // little-endian
    EXPECT_EQ(b.mid(568, 4), QByteArray("\xfe\xff\xff\xff", 4));
    EXPECT_EQ(b[576], 1);
    EXPECT_EQ(b[577], 0);
    EXPECT_EQ(b[578], 1);
    EXPECT_EQ(b[563], 0);
    EXPECT_EQ(b[579], 0);
}

TEST(PlaylistEntry, LongTextsAreCutToCapacity) {
    TPlaylistEntry e;
    e.Title.set(QString(100, u'a'));
    EXPECT_EQ(e.Title.size(), 80);
    EXPECT_EQ(e.Title.get(), QString(80, u'a'));
    e.setFileName(u'/' + QString(300, u'b'));
    EXPECT_EQ(e.FileName.size(), 255);
}

TEST(PlaylistEntry, CuttingNeverSplitsACharacter) {
    // 79 ASCII bytes then "é" (2 bytes): the é does not fit into 80 bytes.
    TPlaylistEntry e;
    e.Title.set(QString(79, u'x') + QStringLiteral("é"));
    EXPECT_EQ(e.Title.size(), 79);
    EXPECT_EQ(e.Title.get(), QString(79, u'x'));
    // Four-byte characters: 20 fit exactly.
    const QString clefs = QString::fromUtf8("𝄞").repeated(25);
    e.Title.set(clefs);
    EXPECT_EQ(e.Title.size(), 80);
    EXPECT_EQ(e.Title.get(), QString::fromUtf8("𝄞").repeated(20));
    EXPECT_EQ(Utf8CutLength("ab\xc3\xa9", 4, 3), 2);
}

TEST(PlaylistEntry, ExtensionRules) {
    struct Case {
        const char* name;
        const char* ext;
    } cases[] = {{"/m/a.flac", ".fla"},
                 {"/m/A.MP3", ".mp3"},
                 {"/m/noext", ""},
                 {"/m.d/noext", ""},
                 {"/m/x.tar.gz", ".gz"},
                 {"http://h/s.ogg", ".ogg"},
                 // "\\" is an ordinary character of a name here, as the catalogue has it.
                 {"/m/a.b\\c", ".b\\c"},
                 {"/m/back\\slash.mp3", ".mp3"}};
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        auto e = TPlaylistEntry::FromFileName(name);
        EXPECT_EQ(e->Ext.get(), QString::fromUtf8(c.ext)) << c.name;
        EXPECT_EQ(ExtensionOf(name).left(e->Ext.get().size()), e->Ext.get()) << c.name; // one rule
    }
}

TEST(PlaylistEntry, BytesRoundTripFieldForField) {
    TPlaylistEntry e;
    e.Artist.set(QStringLiteral("Ärtist"));
    e.Title.set(QStringLiteral("Title"));
    e.Album.set(QStringLiteral("Album"));
    e.Genre.set(QStringLiteral("Rock"));
    e.Year.set(QStringLiteral("1999"));
    e.Track.set(QStringLiteral("7"));
    e.setFileName(QStringLiteral("/music/song.flac"));
    e.Length = 215;
    e.Size = 123456;
    e.Date = 0x5A214C61;
    e.InArchive = 1;
    e.TagsRead = 1;
    e.Played = 1;
    TPlaylistEntry back;
    const QByteArray b = e.toBytes();
    ASSERT_TRUE(back.fromBytes(b.constData(), b.size()));
    EXPECT_EQ(back, e);
    EXPECT_FALSE(back.fromBytes(b.constData(), 579));
    // Identity is not data: a copy or a record read back is another entry.
    const TPlaylistEntry copy = e;
    EXPECT_NE(copy.Serial, e.Serial);
    EXPECT_NE(back.Serial, e.Serial);
}

TEST(PlaylistEntry, ForeignRecordsAreTamed) {
    // Length bytes beyond capacity and flag bytes other than 0/1 from a damaged file.
    QByteArray b(580, '\0');
    b[0] = char(200); // Artist length > 80
    b[558] = char(9); // Ext length > 4
    b[577] = char(7);
    TPlaylistEntry e;
    ASSERT_TRUE(e.fromBytes(b.constData(), b.size()));
    EXPECT_EQ(e.Artist.size(), 80);
    EXPECT_EQ(e.Ext.size(), 4);
    EXPECT_EQ(e.TagsRead, 1);
}
