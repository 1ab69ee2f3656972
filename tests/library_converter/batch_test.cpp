// Real batches: sources of five kinds decoded by the engine's opener and
// encoded by the WAV writer, lame, oggenc and flac on the converter's worker
// thread; tags carried over verbatim, however hostile; cancel, failures and
// a missing encoder.
#include "library/converter/converter.h"

#include "audio/kaudio.h"
#include "audio/support.h"
#include "audio_ext/media_writers.h"
#include "audio_ext/signal.h"
#include "audio_record/tone_check.h"
#include "engine/audio_port.h"
#include "engine/channel_opener.h"
#include "support/qt_application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Empty fields are left out of the file MakeTagged writes, so the tag is absent and not empty.
struct SourceTags {
    QString title, artist, album, year, track;
};

class ConverterBatch : public ::testing::Test {
protected:
    // The engine is set up once for the suite and freed in TearDownTestSuite, after all converters
    // here are gone.
    static void SetUpTestSuite() {
        EnsureQApplication();
        ka::Init(0, 44100);
    }
    static void TearDownTestSuite() { ka::Free(); }
    // The converter's message box and balloon are routed into lists, so no dialog opens and the
    // tests can count what was shown.
    void SetUp() override {
        dest = QString::fromStdString(dir.path("out"));
        QDir().mkpath(dest);
        conv.MessageBox = [this](const QString& t) { messages << t; };
        conv.ShowBalloon = [this](const QString& t) { balloons << t; };
    }
    std::string Src(const std::string& name) { return dir.path(name); }
    // A 2 s stereo 1 kHz sine with tags, made by ffmpeg in the given format.
    // yearKey: the tag key of the year in that format ("WM/Year" in ASF).
    std::string MakeTagged(const std::string& name, const SourceTags& t,
                           const std::vector<std::string>& codec, double seconds = 2,
                           const char* yearKey = "date") {
        // Arguments are built in order: stereo output, then the codec options, then one -metadata
        // pair per non-empty tag.
        std::vector<std::string> args = {"-ac", "2"};
        args.insert(args.end(), codec.begin(), codec.end());
        for (const auto& [k, v] : {std::pair{"title", t.title},
                                   {"artist", t.artist},
                                   {"album", t.album},
                                   {yearKey, t.year},
                                   {"track", t.track}})
            if (!v.isEmpty())
                args.insert(args.end(), {"-metadata", std::string(k) + "=" + v.toStdString()});
        const std::string path = Src(name);
        EXPECT_TRUE(
            kt::Ffmpeg("sine=frequency=1000:sample_rate=44100:duration=" + std::to_string(seconds),
                       args, path))
            << name;
        return path;
    }
    // Runs one batch to its end; false when it did not end.
    bool RunBatch(const QStringList& sources, int format) {
        // The spy exists before ConvertClicked, so a batchFinished signal that arrives early is
        // still recorded.
        QSignalSpy done(&conv, &TConverter::batchFinished);
        conv.Settings.Format = format;
        conv.SetSources(sources);
        conv.SetDestination(dest);
        conv.ConvertClicked();
        // ConvertClicked refuses to start when its checks fail; the batch is then reported as not
        // run, without waiting.
        if (!conv.Converting())
            return false;
        return done.wait(120000);
    }
    // Builds the expected output path: the source name without its last suffix plus the format's
    // extension, e.g. "a-mp3.mp3" becomes dest/a-mp3 followed by the FLAC extension.
    QString Out(const std::string& source, int format) const {
        return dest + "/" + QFileInfo(QString::fromStdString(source)).completeBaseName() +
               FormatExtension(format);
    }
    // The source as the engine's decoders give it in 16-bit samples.
    static QByteArray Decode16(const std::string& source) {
        TKaAudioPort port;
        TChannelOpener opener(port);
        const ka::Handle h = opener.OpenAudioFile(QString::fromStdString(source),
                                                  TChannelOpener::DecodeForConverter);
        QByteArray all;
        std::vector<char> buf(20000);
        // Reads in chunks of 20000 bytes until ChannelGetData returns zero or less.
        for (int32_t n; (n = ka::ChannelGetData(h, buf.data(), 20000)) > 0;)
            all.append(buf.data(), n);
        ka::StreamFree(h);
        ka::MusicFree(h);
        return all;
    }
    static void ExpectTags(const QString& out, const SourceTags& want) {
        auto tags = krt::ProbeTags(out.toStdString());
        // Texts from files reach an entry with control characters as blanks.
        auto clean = [](QString t) {
            for (QChar& c : t)
                if (c.unicode() < 0x20)
                    c = u' ';
            return t;
        };
        // Returns the value of the first key that is present, since formats name the year and
        // track differently, or an empty string when none is.
        auto get = [&tags](std::initializer_list<const char*> keys) {
            for (const char* k : keys)
                if (tags.count(k))
                    return tags[k];
            return QString();
        };
        EXPECT_EQ(get({"title"}), clean(want.title));
        EXPECT_EQ(get({"artist"}), clean(want.artist));
        EXPECT_EQ(get({"album"}), clean(want.album));
        // The year is compared as it is, without cleaning.
        EXPECT_EQ(get({"date", "year"}), want.year);
        // Only the part before '/' is compared, so "3/12" counts as track 3.
        EXPECT_EQ(get({"track", "tracknumber"}).section('/', 0, 0), want.track);
    }

    kt::Scratch dir;
    QString dest;
    TConverter conv;
    QStringList messages, balloons;
};

TEST_F(ConverterBatch, FiveKindsOfSourceToEachFormat) {
    const SourceTags mp3T{"Mp3 Title", "Mp3 Artist", "Mp3 Album", "2001", "1"};
    const SourceTags flacT{"Flac Title", "Flac Artist", "Flac Album", "2002", "2"};
    const SourceTags oggT{"Ogg Title", "Ogg Artist", "Ogg Album", "2003", "3"};
    const SourceTags wmaT{"Wma Title", "Wma Artist", "Wma Album", "2004", "4"};
    const SourceTags modT{"Module Song", "", "", "", ""};
    const std::vector<std::pair<std::string, SourceTags>> sources = {
        {MakeTagged("a-mp3.mp3", mp3T, {"-c:a", "libmp3lame", "-q:a", "2", "-id3v2_version", "3"}),
         mp3T},
        {MakeTagged("b-flac.flac", flacT, {"-c:a", "flac"}), flacT},
        {MakeTagged("c-ogg.ogg", oggT, {"-c:a", "libvorbis", "-q:a", "5"}), oggT},
        {MakeTagged("d-wma.wma", wmaT, {"-c:a", "wmav2", "-b:a", "128k"}, 2, "WM/Year"), wmaT},
        {Src("e-mod.mod"), modT},
    };
    // The module is written by hand after the list is built; its only tag is the song name.
    kt::WriteFile(Src("e-mod.mod"), kt::MakeMod("Module Song", "smp"));
    QStringList names;
    for (const auto& s : sources)
        names << QString::fromStdString(s.first);

    // The same five sources go through each format in turn, one batch per format.
    for (int format : {FormatWav, FormatMp3, FormatOgg, FormatFlac}) {
        SCOPED_TRACE(FormatExtension(format).toStdString());
        ASSERT_TRUE(RunBatch(names, format));
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        // A batch that finishes normally leaves "Done" on the total gauge.
        EXPECT_EQ(conv.TotalGaugeText(), "Done");
        for (const auto& [source, tags] : sources) {
            SCOPED_TRACE(source);
            const QString out = Out(source, format);
            ASSERT_TRUE(QFileInfo::exists(out));
            ExpectTags(out, tags);
            const QByteArray reference = Decode16(source);
            // Lossless outputs are compared sample by sample against the engine's own decode and
            // may differ by at most 2.
            if (format == FormatWav || format == FormatFlac) {
                // Both sides are dithered to 16 bits: equal length, within the dither.
                const QByteArray got = krt::DecodeS16(out.toStdString());
                ASSERT_EQ(got.size(), reference.size());
                const auto* a = reinterpret_cast<const int16_t*>(got.constData());
                const auto* b = reinterpret_cast<const int16_t*>(reference.constData());
                int worst = 0;
                for (qsizetype i = 0; i < got.size() / 2; ++i)
                    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
                EXPECT_LE(worst, 2) << "beyond the dither";
            } else if (source.find(".mod") == std::string::npos) {
                // Lossy outputs cannot match sample for sample, so the test measures the tone: 1
                // kHz within 5 Hz and 2 s within 0.15 s.
                const krt::Tone t = krt::Analyse(krt::DecodeMono(out.toStdString()));
                EXPECT_NEAR(t.hz, 1000, 5);
                EXPECT_NEAR(t.seconds, 2, 0.15);
            } else {
                // The module is not a sine, so only its length is checked; the divisor takes 44100
                // frames of 4 bytes per second, so 176400 bytes is 1 second.
                const double seconds = double(reference.size()) / (44100 * 4);
                EXPECT_NEAR(krt::Probe(out.toStdString(), "format=duration").toDouble(), seconds,
                            0.2);
            }
        }
    }
    // One balloon per finished batch: four formats give four.
    EXPECT_EQ(balloons.size(), 4);
}

// Tags that a shell would act on reach each encoder as plain text and come
// back from the file exactly; nothing runs.
TEST_F(ConverterBatch, HostileTagsArriveVerbatimAndRunNothing) {
    // The working directory moves to the scratch folder, so any relative touch or rm would act
    // there, where the checks below look.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path("")));
    const QString hostile[] = {
        "say \"hi\", it's 'quoted'",
        "-leading dash",
        "$(touch x)",
        "`touch y` and ; rm -rf z",
        "line one\nline two",
        QString::fromUtf8("Ünïcødé žluťoučký 日本語"),
    };
    QStringList names;
    std::vector<SourceTags> expected;
    for (int i = 0; i < int(std::size(hostile)); ++i) {
        // Each source rotates the strings through title, artist and album, so every string is
        // tried in every field.
        const SourceTags t{hostile[i], hostile[(i + 1) % 6], hostile[(i + 2) % 6], "1999", "5"};
        names << QString::fromStdString(MakeTagged("h" + std::to_string(i) + ".mp3", t,
                                                   {"-c:a", "libmp3lame", "-id3v2_version", "3"},
                                                   0.5));
        expected.push_back(t);
    }
    // Each output format is checked, including WAV, which the converter writes itself.
    for (int format : {FormatMp3, FormatOgg, FormatFlac, FormatWav}) {
        SCOPED_TRACE(FormatExtension(format).toStdString());
        ASSERT_TRUE(RunBatch(names, format));
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectTags(Out(names[i].toStdString(), format), expected[size_t(i)]);
        }
    }
    // None of the files the tags name may exist, either in the scratch folder or in the
    // destination.
    for (const char* f : {"x", "y", "z"}) {
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path(f)))) << f;
        EXPECT_FALSE(QFileInfo::exists(dest + "/" + f)) << f;
    }
    // Restores the working directory for the tests that follow.
    QDir::setCurrent(cwd);
}

TEST_F(ConverterBatch, CancelStopsAtOnceRemovesTheHalfFileAndKeepsFinishedOnes) {
    const std::string first = MakeTagged("first.wav", {}, {});
    // At 120 s the middle file is long enough for the cancel to land while it is being converted.
    const std::string longOne = MakeTagged("long.wav", {}, {}, 120);
    const std::string last = MakeTagged("last.wav", {}, {});
    QSignalSpy done(&conv, &TConverter::batchFinished);
    bool canceledInLong = false;
    // With conv as context the lambda runs in conv's thread, so the cancel click comes from there
    // while done.wait runs the event loop.
    QObject::connect(&conv, &TConverter::progressChanged, &conv, [&] {
        if (conv.Converting() && conv.CurrentSource().endsWith("long.wav") &&
            conv.FileProgress() > 0 && !canceledInLong) {
            // The flag keeps later progress signals from clicking again and restarting the batch.
            canceledInLong = true;
            conv.ConvertClicked(); // the button reads "Cancel" now
        }
    });
    conv.Settings.Format = FormatFlac;
    conv.SetSources({QString::fromStdString(first), QString::fromStdString(longOne),
                     QString::fromStdString(last)});
    conv.SetDestination(dest);
    conv.ConvertClicked();
    EXPECT_TRUE(conv.Converting()) << "the batch runs on the worker, not in this call";
    EXPECT_EQ(conv.ButtonText(), "Cancel");
    ASSERT_TRUE(done.wait(120000));
    EXPECT_TRUE(canceledInLong);
    EXPECT_FALSE(conv.Converting());
    EXPECT_TRUE(conv.Canceled());
    EXPECT_EQ(conv.TotalGaugeText(), "Canceled");
    EXPECT_EQ(conv.ButtonText(), "Convert");
    // The source list is emptied after the batch, even when it was canceled.
    EXPECT_TRUE(conv.Sources().isEmpty());
    // The finished first file is kept, the half-written long file is removed, and the last file is
    // never started.
    EXPECT_TRUE(QFileInfo::exists(Out(first, FormatFlac)));
    EXPECT_FALSE(QFileInfo::exists(Out(longOne, FormatFlac)));
    EXPECT_FALSE(QFileInfo::exists(Out(last, FormatFlac)));
    // A canceled batch still shows the completion balloon, exactly once.
    EXPECT_EQ(balloons, QStringList({"Music encoding completed."}));
}

TEST_F(ConverterBatch, CancelBeforeTheWorkerStartsConvertsNothing) {
    const std::string a = MakeTagged("early.wav", {}, {});
    QSignalSpy done(&conv, &TConverter::batchFinished);
    conv.Settings.Format = FormatWav;
    conv.SetSources({QString::fromStdString(a)});
    conv.SetDestination(dest);
    conv.ConvertClicked();
    conv.ConvertClicked(); // "Cancel", while the batch still waits for the worker
    // The gauge reads "Canceled" at once, before the worker reports anything.
    EXPECT_EQ(conv.TotalGaugeText(), "Canceled");
    ASSERT_TRUE(done.wait(60000));
    // Nothing is written when the cancel comes before the worker starts.
    EXPECT_TRUE(QDir(dest).isEmpty());
    EXPECT_EQ(conv.TotalGaugeText(), "Canceled");
}

TEST_F(ConverterBatch, UndecodableSourcesAreNamedOnceAtTheEnd) {
    const std::string a = MakeTagged("a.wav", {}, {});
    const std::string bad = Src("broken.mp3");
    // 5000 repeated bytes give a file that cannot be decoded.
    kt::WriteBytes(bad, std::vector<uint8_t>(5000, 0x5a));
    const std::string c = MakeTagged("c.wav", {}, {});
    const QString badName = QString::fromStdString(bad);
    ASSERT_TRUE(
        RunBatch({QString::fromStdString(a), badName, QString::fromStdString(c)}, FormatWav));
    // The failures are gathered into one message at the end, each name followed by ", ", while the
    // good files on either side are still converted.
    EXPECT_EQ(messages, QStringList({"Cannot decode the stream for:: " + badName + ", "}));
    EXPECT_TRUE(QFileInfo::exists(Out(a, FormatWav)));
    EXPECT_TRUE(QFileInfo::exists(Out(c, FormatWav)));
    EXPECT_FALSE(QFileInfo::exists(Out(bad, FormatWav)));
}

TEST_F(ConverterBatch, ChecksBeforeAnythingStarts) {
    // With no sources the first check fails and nothing starts.
    conv.ConvertClicked();
    EXPECT_EQ(messages, QStringList({"You need to select an input."}));
    const std::string a = MakeTagged("a.wav", {}, {});
    conv.SetSources({QString::fromStdString(a)});
    conv.ConvertClicked();
    EXPECT_EQ(messages.last(), "You need to select a destination.");

    // PATH is pointed at the empty scratch folder so no external encoder can be found; WAV is not
    // in the loop because it needs none.
    const std::string oldPath = std::getenv("PATH");
    setenv("PATH", dir.path("").c_str(), 1);
    conv.SetDestination(dest);
    for (const auto& [format, program, package] : {std::tuple{FormatMp3, "lame", "lame"},
                                                   {FormatOgg, "oggenc", "vorbis-tools"},
                                                   {FormatFlac, "flac", "flac"}}) {
        conv.Settings.Format = format;
        conv.ConvertClicked();
        EXPECT_FALSE(conv.Converting());
        // The refusal quotes the missing program and names the package to install.
        EXPECT_TRUE(messages.last().contains(QString("\"%1\"").arg(program)))
            << messages.last().toStdString();
        EXPECT_TRUE(messages.last().contains(QString("apt install %1").arg(package)));
    }
    // PATH is restored before the checks that follow, which need no encoder.
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(QDir(dest).isEmpty());
    EXPECT_TRUE(balloons.isEmpty());
}

// A cue/bin disc image stands for its tracks: one file each, named after
// the track, with the CD-TEXT as tags and the exact samples.
TEST_F(ConverterBatch, DiscImageTracksBecomeOneFileEachWithTheirCdText) {
    // Two stereo tracks with different tones, so a wrong split shows up as wrong samples.
    const auto t1 = kt::SineInt16(440, 0.5, 44100, 2, 2.0);
    const auto t2 = kt::SineInt16(1000, 0.5, 44100, 2, 1.0);
    std::vector<uint8_t> bin;
    for (const auto* t : {&t1, &t2})
        for (int16_t v : *t)
            bin.insert(bin.end(), {uint8_t(v & 0xff), uint8_t((v >> 8) & 0xff)});
    kt::WriteFile(Src("disc.bin"), bin);
    // Track 2 starts at INDEX 01 00:02:00, that is 2 seconds (minutes:seconds:frames); it has its
    // own performer, while track 1 falls back to the disc's.
    const std::string cue = "TITLE \"Best Of\"\nPERFORMER \"Band\"\nFILE \"disc.bin\" BINARY\n"
                            "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    PERFORMER \"Guest\"\n"
                            "    INDEX 01 00:02:00\n";
    kt::WriteFile(Src("disc.cue"), std::vector<uint8_t>(cue.begin(), cue.end()));
    ASSERT_TRUE(RunBatch({QString::fromStdString(Src("disc.cue"))}, FormatFlac));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    const struct {
        const char* file;
        SourceTags tags;
        const std::vector<int16_t>* samples;
    } tracks[] = {{"Track01.flac", {"First", "Band", "Best Of", "", "1"}, &t1},
                  {"Track02.flac", {"Second", "Guest", "Best Of", "", "2"}, &t2}};
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.file);
        const QString out = dest + "/" + t.file;
        ASSERT_TRUE(QFileInfo::exists(out));
        ExpectTags(out, t.tags);
        const QByteArray pcm = krt::DecodeS16(out.toStdString());
        // FLAC is lossless, so each track must give back exactly the samples written for it.
        EXPECT_TRUE(pcm == QByteArray(reinterpret_cast<const char*>(t.samples->data()),
                                      qsizetype(t.samples->size() * 2)));
    }
    // The cue and bin themselves produce no extra output, only the two tracks.
    EXPECT_EQ(QDir(dest).entryList(QDir::Files).size(), 2);
}

} // namespace
