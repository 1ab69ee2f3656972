// FLAC, Opus, Speex, MP4, WavPack (APE tags) and AIFF through TagLib: what we
// write reads the same in mutagen and ffprobe, what mutagen writes reads the
// same here, and no save changes a decoded sample.
#include "tag_test_util.h"
#include "tags/modern_tags.h"
#include "tags/replay_gain_tags.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace tagtest;

namespace {

// One row per container under test. ext is both the file suffix given to ffmpeg and the instance
// name, codec holds the ffmpeg output arguments, and kind is what ModernTagKind must report for
// that suffix. The seven keys are split on single spaces and paired in order with the script's
// field names, so their order must stay title, artist, album, genre, year, track, comment.
struct Format {
    const char* ext;
    QStringList codec;
    TModernKind kind;
    // The tag keys mutagen uses for title, artist, album, genre, year, track, comment.
    const char* keys;
};

// The AIFF row lists ID3 frame IDs, and the script takes its ID3 path only when the first key is
// TIT2, so that row must keep TIT2 first. For m4a the trkn key is written and read as a (number,
// total) pair, and only the number is compared.
const Format kFormats[] = {
    {"flac",
     {"-c:a", "flac"},
     TModernKind::Vorbis,
     "title artist album genre date tracknumber comment"},
    {"opus",
     {"-c:a", "libopus", "-b:a", "64k"},
     TModernKind::Vorbis,
     "title artist album genre date tracknumber comment"},
    {"spx",
     {"-ac", "1", "-c:a", "libspeex", "-f", "ogg"},
     TModernKind::Vorbis,
     "title artist album genre date tracknumber comment"},
    {"m4a",
     {"-c:a", "aac", "-b:a", "64k"},
     TModernKind::Mp4,
     "\u00a9nam \u00a9ART \u00a9alb \u00a9gen \u00a9day trkn \u00a9cmt"},
    {"wv", {"-c:a", "wavpack"}, TModernKind::Ape, "Title Artist Album Genre Year Track Comment"},
    {"aiff", {"-c:a", "pcm_s16be"}, TModernKind::Aiff, "TIT2 TPE1 TALB TCON TDRC TRCK COMM"},
};

// Reads (no value given) or writes the seven fields with mutagen, by the
// format's own keys; prints them as JSON by our field names.
const char* const kMutagenScript = R"(
import json, sys, mutagen
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, TDRC, TRCK, COMM
path, keys = sys.argv[1], sys.argv[2].split(' ')
names = ['title', 'artist', 'album', 'genre', 'year', 'track', 'comment']
values = json.loads(sys.argv[3]) if len(sys.argv) > 3 else None
f = mutagen.File(path)
id3 = keys[0] == 'TIT2'
if values is not None:
    if f.tags is None:
        f.add_tags()
    for name, key in zip(names, keys):
        v = values[name]
        if id3:
            cls = dict(TIT2=TIT2, TPE1=TPE1, TALB=TALB, TCON=TCON, TDRC=TDRC, TRCK=TRCK)
            if key == 'COMM':
                f.tags.add(COMM(encoding=3, lang='eng', desc='', text=v))
            else:
                f.tags.add(cls[key](encoding=3, text=v))
        elif key == 'trkn':
            f.tags[key] = [(int(v), 0)]
        else:
            f.tags[key] = [v]
    f.save()
    f = mutagen.File(path)
out = {}
for name, key in zip(names, keys):
    t = f.tags
    if t is None:
        continue
    if id3:
        frames = t.getall(key)
        if frames:
            out[name] = str(frames[0].text[0])
    elif key in t:
        v = t[key]
        v = v[0] if isinstance(v, list) else v
        if key == 'trkn':
            v = v[0]
        out[name] = str(v)
print(json.dumps(out))
)";

// Runs the script with the file as argv[1] and the key string as argv[2]. A non-empty write object
// goes as compact JSON in argv[3], which makes the script write all seven fields, save, reopen and
// then print. A failing exit is recorded as a test failure without stopping the caller. Output
// that is not a JSON object yields an empty object, so later string comparisons fail instead of
// crashing.
QJsonObject Mutagen(const QString& file, const Format& f, const QJsonObject& write = {}) {
    QStringList args = {"-c", kMutagenScript, file, QString::fromUtf8(f.keys)};
    if (!write.isEmpty())
        args << QString::fromUtf8(QJsonDocument(write).toJson(QJsonDocument::Compact));
    QByteArray out;
    EXPECT_EQ(Run("/usr/bin/python3", args, &out), 0) << f.ext;
    return QJsonDocument::fromJson(out).object();
}

class ModernInterop : public ::testing::TestWithParam<Format> {
protected:
    QTemporaryDir dir;
};

} // namespace

TEST_P(ModernInterop, WrittenHereReadsElsewhereAndBack) {
    const Format& f = GetParam();
    const QString file = MakeMedia(dir.path(), QStringLiteral("a.") + f.ext, f.codec);
    ASSERT_FALSE(file.isEmpty());
    // ModernTagKind takes the extension with its leading dot, so ".wv" must give TModernKind::Ape.
    ASSERT_EQ(ModernTagKind(QString(".") + f.ext), f.kind);
    // These reference samples are taken before any tag is written, and every later DecodePcm must
    // match them byte for byte.
    const QByteArray pcm = DecodePcm(file);
    ASSERT_FALSE(pcm.isEmpty());

    const auto fresh = ReadModernTags(file);
    ASSERT_TRUE(fresh);
    // The source tone lasts 1 s, so the reported length must fall between 970 and 1030 ms.
    EXPECT_NEAR(fresh->lengthMs, 1000, 30) << f.ext;
    EXPECT_GT(fresh->sampleRate, 0);

    TModernTags t;
    // A title with non-ASCII letters checks that text survives each format's own text encoding in
    // both directions.
    t.title = u"Tïtle ☃"_qs;
    t.artist = "Artist";
    t.album = "Album";
    t.genre = "Rock";
    t.year = "1999";
    t.track = "7";
    t.comment = "A comment";
    ASSERT_TRUE(WriteModernTags(file, t));
    EXPECT_EQ(DecodePcm(file), pcm) << f.ext;
    // A save must leave no hidden sibling file with the prefix shown followed by the audio file's
    // name.
    EXPECT_FALSE(QFile::exists(dir.path() + "/.kestrune-tag-a." + f.ext));

    const QJsonObject m = Mutagen(file, f);
    EXPECT_EQ(m["title"].toString(), t.title) << f.ext;
    EXPECT_EQ(m["artist"].toString(), "Artist");
    EXPECT_EQ(m["album"].toString(), "Album");
    EXPECT_EQ(m["genre"].toString(), "Rock");
    EXPECT_EQ(m["year"].toString(), "1999");
    EXPECT_EQ(m["track"].toString(), "7");
    EXPECT_EQ(m["comment"].toString(), "A comment");
    const QMap<QString, QString> p = FfprobeTags(file);
    EXPECT_EQ(p["title"], t.title) << f.ext;
    EXPECT_EQ(p["artist"], "Artist");
    EXPECT_EQ(p["album"], "Album");
    EXPECT_EQ(p["genre"], "Rock");
    // ffprobe names the year and track keys differently across containers, so either spelling is
    // accepted.
    EXPECT_TRUE(p["date"] == "1999" || p["year"] == "1999") << f.ext;
    EXPECT_TRUE(p["track"] == "7" || p["tracknumber"] == "7") << f.ext;

    // Mutagen's writing reads the same here, and the samples stay.
    const QJsonObject other{{"title", u"Ötherß"_qs}, {"artist", "B"},  {"album", "C"},
                            {"genre", "Jazz"},       {"year", "2004"}, {"track", "12"},
                            {"comment", "D"}};
    // The return value is ignored here; the read-back below is what checks mutagen's write.
    Mutagen(file, f, other);
    const auto back = ReadModernTags(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, u"Ötherß"_qs) << f.ext;
    EXPECT_EQ(back->artist, "B");
    EXPECT_EQ(back->album, "C");
    EXPECT_EQ(back->genre, "Jazz");
    EXPECT_EQ(back->year, "2004");
    EXPECT_EQ(back->track, "12");
    EXPECT_EQ(back->comment, "D");

    // After removal the file must still parse, the fields must read back empty and the samples
    // must match the originals.
    ASSERT_TRUE(RemoveModernTags(file));
    const auto removed = ReadModernTags(file);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->title.isEmpty() && removed->artist.isEmpty()) << f.ext;
    EXPECT_EQ(DecodePcm(file), pcm) << f.ext;
}

INSTANTIATE_TEST_SUITE_P(Formats, ModernInterop, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.ext); });

TEST(ModernTags, BrokenFilesStayAsTheyAre) {
    QTemporaryDir dir;
    // A file that only claims to be FLAC: nothing read, nothing written, file unchanged.
    const QString bad = dir.path() + "/bad.flac";
    // The length 15 is passed because the literal holds NUL bytes, where a plain C-string
    // constructor would stop.
    WriteAll(bad, QByteArray("fLaC\0\0\0\x22garbage", 15));
    const QByteArray before = ReadAll(bad);
    EXPECT_FALSE(ReadModernTags(bad));
    TModernTags t;
    t.title = "X";
    EXPECT_FALSE(WriteModernTags(bad, t));
    EXPECT_EQ(ReadAll(bad), before);
    // Exactly one entry, hidden files included, means the failed write left no temporary file
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A path that does not exist reads as an empty result, not as a default tag set.
    EXPECT_FALSE(ReadModernTags(dir.path() + "/missing.m4a"));
}

namespace {
// Drives GainInterop. mutagenRead and mutagenWrite are pasted into a script where t is the file's
// tags, and writtenGain is what ReadReplayGain must report after those statements have run.
struct GainFormat {
    const char* ext;
    QStringList codec;
    const char* mutagenRead;  // Python expression of the track gain text in `t`
    const char* mutagenWrite; // Python statements writing a track gain into `t`
    double writtenGain;       // what the statements mean, in ReplayGain dB
};
// The mp3 row first deletes the upper-case TXXX frames and then adds frames with lower-case
// descriptors. The m4a row stores bytes, which is why its read expression calls decode().
const GainFormat kGainFormats[] = {
    {"flac",
     {"-c:a", "flac"},
     "t['REPLAYGAIN_TRACK_GAIN'][0]",
     "t['REPLAYGAIN_TRACK_GAIN'] = '-7.50 dB'; t['REPLAYGAIN_TRACK_PEAK'] = '0.800000'",
     -7.5},
    {"mp3",
     {"-c:a", "libmp3lame", "-id3v2_version", "0"},
     "t.getall('TXXX:REPLAYGAIN_TRACK_GAIN')[0].text[0]",
     "from mutagen.id3 import TXXX; t.delall('TXXX:REPLAYGAIN_TRACK_GAIN'); "
     "t.delall('TXXX:REPLAYGAIN_TRACK_PEAK'); t.add(TXXX(encoding=3, desc='replaygain_track_gain', "
     "text='-7.50 dB')); t.add(TXXX(encoding=3, desc='replaygain_track_peak', text='0.8'))",
     -7.5},
    {"m4a",
     {"-c:a", "aac"},
     "t['----:com.apple.iTunes:replaygain_track_gain'][0].decode()",
     "t['----:com.apple.iTunes:replaygain_track_gain'] = [b'-7.50 dB']",
     -7.5},
    // Opus keeps R128 gains (Q7.8 dB at -23 LUFS): -640 is -2.5 dB, +5 dB for ReplayGain.
    {"opus", {"-c:a", "libopus"}, "t['R128_TRACK_GAIN'][0]", "t['R128_TRACK_GAIN'] = '-640'", 2.5},
};

// Builds a script that opens the file, adds an empty tag set if it has none and binds t. With
// write set it runs those statements and saves; otherwise it prints expr, so write takes
// precedence. Returns standard output with surrounding whitespace trimmed, which is empty after a
// write.
QString MutagenGain(const QString& file, const char* expr, const char* write = nullptr) {
    const QString script =
        QStringLiteral("import sys, mutagen\nf = mutagen.File(sys.argv[1])\nif f.tags is None: "
                       "f.add_tags()\nt = f.tags\n") +
        (write ? QString::fromUtf8(write) + QStringLiteral("\nf.save()\n")
               : QStringLiteral("print(") + QString::fromUtf8(expr) + QStringLiteral(")\n"));
    QByteArray out;
    EXPECT_EQ(Run("/usr/bin/python3", {"-c", script, file}, &out), 0) << file.toStdString();
    return QString::fromUtf8(out).trimmed();
}

class GainInterop : public ::testing::TestWithParam<GainFormat> {
protected:
    QTemporaryDir dir;
};
} // namespace

TEST_P(GainInterop, WrittenHereReadsInMutagenAndBack) {
    const GainFormat& f = GetParam();
    const QString file = MakeMedia(dir.path(), QStringLiteral("g.") + f.ext, f.codec);
    ASSERT_FALSE(file.isEmpty());
    const QByteArray pcm = DecodePcm(file);
    // A freshly encoded file must carry no gain values at all before the first write.
    EXPECT_TRUE(ReadReplayGain(file).empty());

    TReplayGainValues v;
    v.trackGain = -3.25;
    v.trackPeak = 0.5;
    v.albumGain = -4.0;
    v.albumPeak = 0.75;
    ASSERT_TRUE(WriteReplayGain(file, v));
    // Writing gains must leave the decoded samples byte-identical.
    EXPECT_EQ(DecodePcm(file), pcm) << f.ext;
    const TReplayGainValues back = ReadReplayGain(file);
    // Only the gains are compared; the peaks are written but not checked here.
    ASSERT_TRUE(back.trackGain && back.albumGain);
    EXPECT_NEAR(*back.trackGain, -3.25, 0.01) << f.ext;
    EXPECT_NEAR(*back.albumGain, -4.0, 0.01);
    const QString seen = MutagenGain(file, f.mutagenRead);
    // Opus stores the gain as R128 in 1/256 dB, 5 dB lower. For example, -3.25 dB becomes (-3.25 -
    // 5) * 256 = -2112, printed as that integer.
    if (QString(f.ext) == "opus")
        EXPECT_EQ(seen, QString::number(std::lround((-3.25 - 5) * 256)));
    else
        EXPECT_EQ(seen, "-3.25 dB") << f.ext;

    MutagenGain(file, nullptr, f.mutagenWrite);
    const TReplayGainValues theirs = ReadReplayGain(file);
    ASSERT_TRUE(theirs.trackGain) << f.ext;
    // Reading mutagen's values must give the row's writtenGain within 0.01 dB, and mutagen's save
    // must leave the samples as they were.
    EXPECT_NEAR(*theirs.trackGain, f.writtenGain, 0.01) << f.ext;
    EXPECT_EQ(DecodePcm(file), pcm) << f.ext;
}

INSTANTIATE_TEST_SUITE_P(Formats, GainInterop, ::testing::ValuesIn(kGainFormats),
                         [](const auto& info) { return std::string(info.param.ext); });
