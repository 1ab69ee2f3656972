// Our tags against independent readers and writers on this machine: ffprobe,
// mutagen (mutagen-inspect and its Python library) and vorbiscomment. Every
// edit must leave the decoded samples exactly as they were.
#include "tag_test_util.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/ogg_vorbis.h"
#include "tags/wma_file.h"
#include "tags/wma_metadata.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace tagtest;

namespace {
class Interop : public ::testing::Test {
protected:
    QTemporaryDir dir;
};
} // namespace

TEST_F(Interop, Id3v2WrittenHereReadsTheSameElsewhere) {
    const QString mp3 = MakeMp3(dir.path(), "a.mp3");
    ASSERT_FALSE(mp3.isEmpty());
    // The samples decoded before any edit are the reference every later decode must match.
    const QByteArray pcm = DecodePcm(mp3);
    ASSERT_FALSE(pcm.isEmpty());

    TID3v2 tag;
    // The title has non-Latin-1 characters so the UTF-16 path is tested against the other readers.
    // The remaining fields are Latin-1.
    tag.SetTitle(u"Tïtle ☃"_qs);
    tag.SetArtist("Artist");
    tag.SetAlbum("Album");
    tag.SetTrack(3);
    tag.SetYear("1999");
    tag.SetGenre("Rock");
    tag.SetComment("A comment");
    tag.SetComposer("Composer");
    tag.SetEncoder("Encoder");
    tag.SetRights("Rights");
    tag.SetLanguage("eng");
    tag.SetLink("http://example.org/");
    tag.SetOriginalArtist("Orig");
    ASSERT_TRUE(tag.WriteTag(mp3));
    EXPECT_EQ(DecodePcm(mp3), pcm);

    const QMap<QString, QString> m = MutagenTags(mp3);
    EXPECT_EQ(m["TIT2"], u"Tïtle ☃"_qs);
    EXPECT_EQ(m["TPE1"], "Artist");
    EXPECT_EQ(m["TALB"], "Album");
    EXPECT_EQ(m["TRCK"], "3");
    EXPECT_EQ(m["TCON"], "Rock");
    // The comment appears with its empty description and "eng" language in the form MutagenTags
    // returns.
    EXPECT_EQ(m["COMM"], "=eng=A comment");
    EXPECT_EQ(m["TCOM"], "Composer");
    EXPECT_EQ(m["TENC"], "Encoder");
    EXPECT_EQ(m["TCOP"], "Rights");
    EXPECT_EQ(m["TLAN"], "eng");
    EXPECT_EQ(m["WXXX"], "http://example.org/");
    EXPECT_EQ(m["TOPE"], "Orig");
    // Either year frame is accepted, because the test does not fix which name the year is reported
    // under.
    EXPECT_TRUE(m["TDRC"] == "1999" || m["TYER"] == "1999");

    const QMap<QString, QString> f = FfprobeTags(mp3);
    EXPECT_EQ(f["title"], u"Tïtle ☃"_qs);
    EXPECT_EQ(f["artist"], "Artist");
    EXPECT_EQ(f["album"], "Album");
    EXPECT_EQ(f["track"], "3");
    EXPECT_EQ(f["date"], "1999");
    EXPECT_EQ(f["genre"], "Rock");
    EXPECT_EQ(f["comment"], "A comment");
    EXPECT_EQ(f["composer"], "Composer");

    // Rewriting in place and removing keep the samples too.
    tag.SetTitle("Short");
    ASSERT_TRUE(tag.WriteTag(mp3));
    EXPECT_EQ(FfprobeTags(mp3)["title"], "Short");
    EXPECT_EQ(DecodePcm(mp3), pcm);
    ASSERT_TRUE(tag.RemoveTag(mp3));
    // After removal the other reader finds no tags at all.
    EXPECT_TRUE(MutagenTags(mp3).isEmpty());
    EXPECT_EQ(DecodePcm(mp3), pcm);
}

TEST_F(Interop, Id3v1WrittenHereReadsTheSameElsewhere) {
    const QString mp3 = MakeMp3(dir.path(), "a.mp3");
    ASSERT_FALSE(mp3.isEmpty());
    const QByteArray pcm = DecodePcm(mp3);
    TID3v1 tag;
    tag.SetTitle("Title");
    tag.SetArtist("Artist");
    tag.SetAlbum("Album");
    tag.SetYear("2001");
    tag.SetComment("Comment");
    tag.Track = 9;
    tag.GenreID = 17;
    ASSERT_TRUE(tag.WriteTag(mp3));
    EXPECT_EQ(DecodePcm(mp3), pcm);
    // The v1 trailer is reported under ID3v2 frame names. Genre id 17 appears as "Rock" and track
    // 9 as "9".
    const QMap<QString, QString> m = MutagenTags(mp3);
    EXPECT_EQ(m["TIT2"], "Title");
    EXPECT_EQ(m["TPE1"], "Artist");
    EXPECT_EQ(m["TALB"], "Album");
    EXPECT_EQ(m["TRCK"], "9");
    EXPECT_EQ(m["TCON"], "Rock");
    const QMap<QString, QString> f = FfprobeTags(mp3);
    EXPECT_EQ(f["title"], "Title");
    EXPECT_EQ(f["track"], "9");
    EXPECT_EQ(f["genre"], "Rock");
    ASSERT_TRUE(tag.RemoveTag(mp3));
    EXPECT_EQ(DecodePcm(mp3), pcm);
}

TEST_F(Interop, Id3v2WrittenByMutagenReadsHere) {
    const QString mp3 = MakeMp3(dir.path(), "a.mp3");
    ASSERT_FALSE(mp3.isEmpty());
    // The mutagen script writes a version 2.3 tag that mixes UTF-16 and Latin-1 frames, with a
    // genre reference, a track with a total, a COMM with a description and a full TDRC date.
    ASSERT_TRUE(RunMutagen(R"(
from mutagen.id3 import ID3, TIT2, TPE1, TCON, TRCK, COMM, WXXX, TDRC
t = ID3()
t.add(TIT2(encoding=1, text='Ünï ☃'))
t.add(TPE1(encoding=0, text='Latin Ärtist'))
t.add(TCON(encoding=1, text='(17)Rock'))
t.add(TRCK(encoding=0, text='3/12'))
t.add(COMM(encoding=1, lang='eng', desc='desc', text='Hello'))
t.add(WXXX(encoding=0, desc='', url='http://a/'))
t.add(TDRC(encoding=0, text='2003-04-05'))
t.save(sys.argv[1], v2_version=3)
)",
                           mp3));
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadTag(mp3));
    EXPECT_TRUE(tag.Exists);
    EXPECT_EQ(tag.VersionID, 3);
    EXPECT_EQ(tag.Title, u"Ünï ☃"_qs);
    EXPECT_EQ(tag.Artist, u"Latin Ärtist"_qs);
    // "(17)Rock" gives "Rock", and "3/12" gives Track 3 while TrackString keeps the full text.
    EXPECT_EQ(tag.Genre, "Rock");
    EXPECT_EQ(tag.Track, 3);
    EXPECT_EQ(tag.TrackString, "3/12");
    EXPECT_EQ(tag.Comment, "Hello");
    EXPECT_EQ(tag.Link, "http://a/");
    // Only the first four characters of TDRC "2003-04-05" become the year.
    EXPECT_EQ(tag.Year, "2003");
}

TEST_F(Interop, Id3v23WrittenByFfmpegReadsHere) {
    // (ffmpeg's default version 2.4 stores UTF-8 text, which is not read.)
    const QString mp3 = dir.filePath("f.mp3");
    // ffmpeg makes a one-second sine tone encoded as MP3 with the given tags. Asking for an ID3v2
    // version 3 tag keeps the text in an encoding this reader handles.
    ASSERT_EQ(tagtest::Run("ffmpeg", {"-v",
                                      "error",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=duration=1",
                                      "-c:a",
                                      "libmp3lame",
                                      "-metadata",
                                      "title=Ffmpeg title",
                                      "-metadata",
                                      "artist=Someone",
                                      "-metadata",
                                      "track=5/9",
                                      "-metadata",
                                      "genre=Jazz",
                                      "-metadata",
                                      "date=2010",
                                      "-id3v2_version",
                                      "3",
                                      mp3}),
              0);
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadTag(mp3));
    EXPECT_EQ(tag.VersionID, 3);
    EXPECT_EQ(tag.Title, "Ffmpeg title");
    EXPECT_EQ(tag.Artist, "Someone");
    // "5/9" gives Track 5.
    EXPECT_EQ(tag.Track, 5);
    EXPECT_EQ(tag.Genre, "Jazz");
    EXPECT_EQ(tag.Year, "2010");
}

TEST_F(Interop, VorbisCommentsBothWays) {
    const QString ogg = MakeOgg(dir.path(), "a.ogg");
    ASSERT_FALSE(ogg.isEmpty());
    const QByteArray pcm = DecodePcm(ogg);

    // Written by vorbiscomment: two ARTIST items, a lower-case tracknumber.
    ASSERT_EQ(tagtest::Run("vorbiscomment", {"-w", "-t", "ARTIST=first", "-t", "ARTIST=second",
                                             "-t", "tracknumber=3/12", "-t", "TITLE=Tïtle", "-t",
                                             "MOOD=calm", "-t", "DESCRIPTION=desc", ogg}),
              0);
    TOggVorbis v;
    ASSERT_TRUE(v.ReadTag(ogg));
    // Of the two ARTIST items the last one read is kept. Case-insensitive matching finds the
    // track, and "3/12" gives 3.
    EXPECT_EQ(v.Artist, "second");
    EXPECT_EQ(v.Track, 3);
    EXPECT_EQ(v.Title, u"Tïtle"_qs);
    EXPECT_EQ(v.Comment, "desc");
    // MOOD is unknown, so it is kept word for word in ExtraFields. DESCRIPTION fills Comment.
    EXPECT_EQ(v.ExtraFields, QStringList{"MOOD=calm"});

    // Written here: only the shown ARTIST goes back, extras are kept.
    v.Album = u"Albüm"_qs;
    v.Date = "2020";
    v.Genre = "Ambient";
    v.Comment = "Comment";
    // Rewriting the comments must leave the decoded samples exactly as before.
    ASSERT_TRUE(v.WriteTag(ogg));
    EXPECT_EQ(DecodePcm(ogg), pcm);
    QByteArray listed;
    ASSERT_EQ(tagtest::Run("vorbiscomment", {"-l", ogg}, &listed), 0);
    // The written order is TITLE, ARTIST, ALBUM, TRACKNUMBER, DATE, GENRE, COMMENT, then the
    // extras. Only one ARTIST is written, the track loses its "/12", and DESCRIPTION is replaced
    // by COMMENT.
    EXPECT_EQ(QString::fromUtf8(listed).split('\n', Qt::SkipEmptyParts),
              (QStringList{u"TITLE=Tïtle"_qs, "ARTIST=second", u"ALBUM=Albüm"_qs, "TRACKNUMBER=3",
                           "DATE=2020", "GENRE=Ambient", "COMMENT=Comment", "MOOD=calm"}));
    const QMap<QString, QString> f = FfprobeTags(ogg);
    EXPECT_EQ(f["artist"], "second");
    EXPECT_EQ(f["album"], u"Albüm"_qs);
    EXPECT_EQ(f["track"], "3");
    const QMap<QString, QString> m = MutagenTags(ogg);
    EXPECT_EQ(m["ARTIST"], "second");
    EXPECT_EQ(m["TITLE"], u"Tïtle"_qs);
}

TEST_F(Interop, AsfAttributesBothWays) {
    const QString wma = MakeWma(dir.path(), "a.wma");
    ASSERT_FALSE(wma.isEmpty());
    const QByteArray pcm = DecodePcm(wma);

    TWmaMetadataEditor editor;
    TTagsData data;
    // The editor reads the existing attributes into data, and the same editor then writes the
    // changed data back.
    ASSERT_TRUE(editor.ReadWmaTags(wma, data));
    data.Title = u"Tïtle"_qs;
    data.Artist = "Artist";
    data.Album = "Album";
    data.Genre = "Rock";
    data.Year = "1999";
    data.Track = "7";
    data.Composer = "Composer";
    data.Comments = "Comment";
    data.Rights = "Rights";
    ASSERT_TRUE(editor.WriteWmaTags(data));
    EXPECT_EQ(DecodePcm(wma), pcm);

    const QMap<QString, QString> m = MutagenTags(wma);
    EXPECT_EQ(m["Title"], u"Tïtle"_qs);
    EXPECT_EQ(m["Author"], "Artist");
    EXPECT_EQ(m["WM/AlbumTitle"], "Album");
    EXPECT_EQ(m["WM/Genre"], "Rock");
    EXPECT_EQ(m["WM/Year"], "1999");
    EXPECT_EQ(m["WM/TrackNumber"], "7");
    EXPECT_EQ(m["WM/Composer"], "Composer");
    EXPECT_EQ(m["Description"], "Comment");
    EXPECT_EQ(m["Copyright"], "Rights");
    const QMap<QString, QString> f = FfprobeTags(wma);
    EXPECT_EQ(f["title"], u"Tïtle"_qs);
    EXPECT_EQ(f["artist"], "Artist");
    EXPECT_EQ(f["album"], "Album");
    EXPECT_EQ(f["genre"], "Rock");
    EXPECT_EQ(f["comment"], "Comment");

    // Written by mutagen, with the track number as a 32-bit number in front
    // of string attributes: those still read.
    ASSERT_TRUE(RunMutagen(R"(
from mutagen.asf import ASF, ASFDWordAttribute, ASFUnicodeAttribute
f = ASF(sys.argv[1])
f.tags.clear()
f.tags['WM/Track'] = [ASFDWordAttribute(4)]
f.tags['WM/TrackNumber'] = [ASFDWordAttribute(5)]
f.tags['WM/AlbumTitle'] = [ASFUnicodeAttribute('Mutagen album')]
f.tags['WM/Genre'] = [ASFUnicodeAttribute('Pop')]
f.tags['Title'] = [ASFUnicodeAttribute('Mutagen title')]
f.tags['Author'] = [ASFUnicodeAttribute('Mutagen artist')]
f.save()
)",
                           wma));
    // TWMAfile reads the file mutagen rewrote. The string attributes fill their fields.
    TWMAfile file;
    ASSERT_TRUE(file.ReadTag(wma));
    EXPECT_TRUE(file.Valid);
    EXPECT_EQ(file.Title, "Mutagen title");
    EXPECT_EQ(file.Artist, "Mutagen artist");
    EXPECT_EQ(file.Album, "Mutagen album");
    EXPECT_EQ(file.Genre, "Pop");
    // Both track attributes are 32-bit numbers, and Track reads as 0.
    EXPECT_EQ(file.Track, 0);
    TTagsData back;
    // The editor reads the same mutagen attributes, and the samples still decode unchanged after
    // the mutagen save.
    ASSERT_TRUE(TWmaMetadataEditor().ReadWmaTags(wma, back));
    EXPECT_EQ(back.Album, "Mutagen album");
    EXPECT_EQ(back.Title, "Mutagen title");
    EXPECT_EQ(DecodePcm(wma), pcm);
}
