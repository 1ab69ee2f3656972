// MP3 files read from their headers give what a decoding channel gives: the
// same length in whole seconds and the same formatted tag fields. Files the
// header reader is not sure of are left to the channel.
#include "audio/kaudio.h"
#include "playlist/mp3_header_tags.h"
#include "playlist/tag_probe.h"
#include "playlist_test_env.h"

#include <QFile>
#include <QProcess>

#include <cmath>
#include <vector>

namespace {

bool Ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

struct TChannelView {
    double seconds = -1;
    QString artist, title, album, genre, year, track;
};

// What the tag reader took from a decoding channel before headers were read.
TChannelView FromChannel(const QString& name) {
    TChannelView v;
    const ka::Handle h =
        ka::StreamCreateFile(QFile::encodeName(name).toStdString(), 0, 0, ka::STREAM_DECODE);
    if (!h)
        return v;
    v.seconds = ka::ChannelBytes2Seconds(h, ka::ChannelGetLength(h));
    auto tag = [h](const char* f) { return QString::fromStdString(ka::TagsRead(h, f)); };
    v.artist = tag("%ARTI");
    v.title = tag("%TITL");
    v.album = tag("%ALBM");
    v.genre = tag("%GNRE");
    v.year = tag("%YEAR");
    v.track = tag("%TRCK");
    ka::StreamFree(h);
    return v;
}

struct TCase {
    const char* name;
    QStringList encode;     // ffmpeg arguments between the input and the output name
    QByteArray append = {}; // bytes added at the end of the file
};

// An ID3v1.1 tag: texts padded with NUL, the track in the comment's last byte.
QByteArray Id3v1(const char* title, const char* artist, const char* year, int track, int genre) {
    auto field = [](const char* text, int n) {
        QByteArray b(text);
        b.resize(n, '\0');
        return b;
    };
    QByteArray tag = "TAG" + field(title, 30) + field(artist, 30) + field("Alb  ", 30) +
                     field(year, 4) + field("comment", 28);
    tag += '\0';
    tag += char(track);
    tag += char(genre);
    return tag;
}

// A two-second MP3 with an ID3v2 title, made by ffmpeg; its bytes (empty on failure).
QByteArray TwoSecondMp3(const QString& path) {
    if (!Ffmpeg({"-f", "lavfi", "-i", "sine=duration=2", "-c:a", "libmp3lame", "-metadata",
                 "title=T", path}))
        return {};
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

TEST(Mp3Headers, AgreeWithTheDecodingChannel) {
    TempTree tree;
    const QStringList sine{"-f", "lavfi", "-i", "sine=frequency=440:duration=3.3"};
    const QStringList tags{"-metadata", "artist=Art Ist",  "-metadata", "title=Tit",
                           "-metadata", "album=Alb",       "-metadata", "genre=(17)",
                           "-metadata", "date=2003-05-01", "-metadata", "track=3/12"};
    const TCase cases[] = {
        // VBR with the encoder's info frame, ID3v2.4.
        {"vbr-id3v24.mp3", QStringList{"-c:a", "libmp3lame", "-q:a", "4"} + tags},
        // CBR with an Info frame, ID3v2.3 (the year as TYER).
        {"cbr-id3v23.mp3",
         QStringList{"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "3"} + tags},
        // CBR without any info frame, only an ID3v1 tag.
        {"cbr-noxing-id3v1.mp3",
         {"-c:a", "libmp3lame", "-b:a", "96k", "-write_xing", "0", "-id3v2_version", "0"},
         Id3v1("Tit", "Art Ist ", "2003", 3, 17)},
        // MPEG-2, mono, texts outside Latin-1 (UTF-16 in ID3v2.3).
        {"mpeg2-mono-utf16.mp3",
         {"-ar", "22050", "-ac", "1", "-c:a", "libmp3lame", "-b:a", "32k", "-id3v2_version", "3",
          "-metadata", "artist=J\u00fcrgen \u03a9mega", "-metadata", "title=\u6771\u4eac"}},
        // No lead artist: the band (album artist) stands in.
        {"album-artist.mp3",
         {"-c:a", "libmp3lame", "-metadata", "album_artist=The Band", "-metadata", "genre=Pop"}},
        // Nothing at all.
        {"bare.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0", "-write_xing", "0"}},
        // Layer II.
        {"layer2.mp2", {"-c:a", "mp2", "-b:a", "192k", "-metadata", "title=Two"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = tree.path(QString::fromLatin1(c.name));
        ASSERT_TRUE(Ffmpeg(sine + c.encode + QStringList{file}));
        if (!c.append.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::Append));
            out.write(c.append);
        }
        const auto header = ReadMp3HeaderTags(file);
        ASSERT_TRUE(header.has_value()) << "read from the headers";
        const TChannelView channel = FromChannel(file);
        ASSERT_GT(channel.seconds, 0);
        EXPECT_NEAR(header->seconds, channel.seconds, 0.03);
        EXPECT_EQ(RoundSeconds(header->seconds), RoundSeconds(channel.seconds));
        EXPECT_EQ(header->artist, channel.artist);
        EXPECT_EQ(header->title, channel.title);
        EXPECT_EQ(header->album, channel.album);
        EXPECT_EQ(header->genre, channel.genre);
        EXPECT_EQ(header->year, channel.year);
        EXPECT_EQ(header->track, channel.track);
        if (c.encode.contains(QStringLiteral("title=Tit")) || !c.append.isEmpty()) {
            EXPECT_EQ(header->artist, QStringLiteral("Art Ist"));
            EXPECT_EQ(header->title, QStringLiteral("Tit"));
            EXPECT_EQ(header->year, QStringLiteral("2003"));
            EXPECT_EQ(header->track, QStringLiteral("3"));
        }
        // And through the tag reader, with its fallbacks.
        TTagRequest request;
        request.fileName = file;
        request.ext = ExtensionOf(file);
        const TTagResult r = ProbeEntryTags(request, tree.path(QStringLiteral("temp/")));
        EXPECT_EQ(r.kind, TTagResult::File);
        EXPECT_EQ(r.length, RoundSeconds(channel.seconds));
    }
}

TEST(Mp3Headers, UnsureFilesAreLeftToTheDecoder) {
    TempTree tree;
    const QString good = tree.path(QStringLiteral("good.mp3"));
    const QByteArray bytes = TwoSecondMp3(good);
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(ReadMp3HeaderTags(good).has_value());

    QByteArray unsync = bytes;
    unsync[5] = char(0x80); // the whole tag unsynchronised
    QByteArray ape = bytes;
    ape += QByteArray("APETAGEX") + QByteArray(24, '\0');
    QByteArray shortFile = bytes.left(bytes.indexOf(QByteArray("\xff\xfb", 2)) + 600);
    const struct {
        const char* name;
        QByteArray bytes;
    } unsure[] = {
        {"unsync.mp3", unsync},
        {"ape.mp3", ape},
        {"short.mp3", shortFile},
        {"not-audio.mp3", QByteArray("ID3\x04\0\0\0\0\0\x0a", 10) + QByteArray(4096, 'x')},
        {"good-bytes.ogg", bytes}, // not an MP3 name
    };
    for (const auto& u : unsure) {
        SCOPED_TRACE(u.name);
        EXPECT_FALSE(ReadMp3HeaderTags(tree.write(QString::fromLatin1(u.name), u.bytes)));
    }
}

// Hostile headers: declared sizes and counts beyond the file, all ones or
// zero, an unknown text encoding, the file cut short anywhere in its head.
// Each is either left to the decoder or read within the file's bytes.
TEST(Mp3Headers, HostileHeadersAreReadWithinTheFile) {
    TempTree tree;
    const QString good = tree.path(QStringLiteral("good.mp3"));
    const QByteArray bytes = TwoSecondMp3(good);
    ASSERT_FALSE(bytes.isEmpty());
    auto patched = [&](qsizetype at, const QByteArray& with) {
        QByteArray b = bytes;
        if (at >= 0 && at + with.size() <= b.size())
            b.replace(at, with.size(), with);
        return b;
    };
    qsizetype info = bytes.indexOf("Info");
    if (info < 0)
        info = bytes.indexOf("Xing");
    ASSERT_GT(info, 0);
    const QByteArray ones(4, '\xFF'), zeros(4, '\0');
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"tag size all ones", patched(6, QByteArray(4, '\x7F'))},
        {"first frame size all ones", patched(14, ones)},
        {"first frame size zero", patched(14, zeros)},
        {"unknown text encoding", patched(20, QByteArray(1, '\x07'))},
        {"frame count all ones", patched(info + 8, ones)},
        {"frame count zero", patched(info + 8, zeros)},
    };
    for (qsizetype cut = 0; cut < 4000 && cut < bytes.size(); cut += 157)
        cases.push_back({"cut", bytes.left(cut)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadMp3HeaderTags(tree.write(QStringLiteral("h.mp3"), c.bytes));
        if (!read)
            continue;
        EXPECT_TRUE(std::isfinite(read->seconds) && read->seconds >= 0) << read->seconds;
        EXPECT_LT(read->title.size(), 1000);
    }
}
