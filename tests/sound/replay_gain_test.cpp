// ReplayGain: choosing the factor, scanning loudness against ffmpeg's own
// EBU R128 meter, and two tones of different level played at one loudness.
#include "disk_capture.h"
#include "sound/loudness_scan.h"
#include "sound/replay_gain.h"
#include "sound/sound_chain.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace ks;
using kst::kRate;

namespace {

// Turns an amplitude factor into decibels, for example 0.5 gives about -6.02 dB and 1/0.9 about
// +0.915 dB.
double Db(double factor) {
    return 20 * std::log10(factor);
}

// ffmpeg's integrated loudness of the whole file: the ebur128 filter's last
// "lavfi.r128.I" (its summary prints one decimal only).
double FfmpegIntegrated(const QString& file) {
    // ametadata prints each frame's running lavfi.r128.I into the log, so the last value covers
    // the whole file. The offset 13 is the length of "lavfi.r128.I=", and section keeps the rest
    // of that line. It gives NAN when no log was written or the key never appears.
    QTemporaryDir dir;
    const QString log = dir.filePath("r128.txt");
    QProcess p;
    p.start("ffmpeg", {"-nostats", "-v", "error", "-i", file, "-af",
                       "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=" + log, "-f",
                       "null", "-"});
    // The exit result is not checked; a run that failed shows up as a missing log or key, which
    // gives NAN.
    p.waitForFinished(60000);
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return NAN;
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype at = text.lastIndexOf("lavfi.r128.I=");
    return at < 0 ? NAN : text.mid(at + 13).section('\n', 0, 0).toDouble();
}

} // namespace

// An album gain of +3 dB (factor about 1.413) times the peak 0.9 would pass full scale, so the
// factor is held at 1/0.9. Tagged gains come out without the -2.5 dB pre-amp, which is used only
// when no gain is present, and then applies is false. Off gives factor 1.
TEST(ReplayGainChoice, ModesFallbacksPeakAndPreamp) {
    TReplayGainValues both;
    both.trackGain = -6;
    both.trackPeak = 0.5;
    both.albumGain = 3;
    both.albumPeak = 0.9;
    TReplayGainValues trackOnly;
    trackOnly.trackGain = 4;
    const TReplayGainValues none;
    struct Case {
        const char* what;
        // A reference, so each case must name a TReplayGainValues that outlives the loop; the
        // three locals above do.
        const TReplayGainValues& v;
        TReplayGainMode mode;
        bool shuffle;
        double expectDb;
        bool applies;
    } const cases[] = {
        {"off", both, TReplayGainMode::Off, false, 0, false},
        {"track", both, TReplayGainMode::Track, false, -6, true},
        {"album, its peak limits +3 dB to 1/0.9", both, TReplayGainMode::Album, false, Db(1 / 0.9),
         true},
        {"shuffle on plays track gain", both, TReplayGainMode::Shuffle, true, -6, true},
        {"shuffle off plays album gain", both, TReplayGainMode::Shuffle, false, Db(1 / 0.9), true},
        {"album mode falls back to track gain", trackOnly, TReplayGainMode::Album, false, 4, true},
        {"no gain: the pre-amp", none, TReplayGainMode::Track, false, -2.5, false},
    };
    TReplayGainSettings s;
    s.preampDb = -2.5;
    for (const Case& c : cases) {
        s.mode = c.mode;
        const TReplayGainChoice got = ChooseReplayGain(c.v, s, c.shuffle);
        EXPECT_NEAR(Db(got.factor), c.expectDb, 1e-6) << c.what;
        EXPECT_EQ(got.applies, c.applies) << c.what;
    }
}

// With applies true, attaching sets the equalizer's auto-gain handle to 0 and the stage factor to
// 0.5. Attaching the same handle again with applies false gives a nonzero handle back, while the
// autoGain setting itself stays true.
TEST(ReplayGainChoice, OwnGainKeepsAutoGainOffForThatTrackOnly) {
    kst::TDiskPlayer player;
    ASSERT_TRUE(player.makeWav("t.wav", {"0.3", "sine", "1000", "vol", "0.05"}));
    TSoundChain chain;
    chain.equalizer().setFlags(true, true);
    player.play("t.wav", [&](ka::Handle h) {
        chain.attachChannel(h, {0.5, true});
        EXPECT_EQ(chain.equalizer().autoGainHandle(), 0u);
        EXPECT_NEAR(chain.replayGainStage().factor(), 0.5, 1e-6);
        chain.attachChannel(h, {1.0, false});
        EXPECT_NE(chain.equalizer().autoGainHandle(), 0u);
        EXPECT_TRUE(chain.equalizer().autoGain());
    });
}

TEST(LoudnessScan, AgreesWithFfmpegAndWritesTracksAndAlbum) {
    kst::TDiskPlayer player;
    // Noise, a tone and a file of two levels; one file that is no audio.
    ASSERT_TRUE(player.makeWav("a.flac", {"8", "pinknoise", "vol", "0.2"}));
    ASSERT_TRUE(player.makeWav("b.flac", {"8", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(
        player.makeWav("c.flac", {"8", "sine", "100", "vol", "0.05", "tremolo", "0.5", "90"}));
    QFile bad(QString::fromStdString(player.path("bad.flac")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not audio");
    bad.close();
    QStringList files;
    for (const char* n : {"a.flac", "b.flac", "c.flac", "bad.flac"})
        files << QString::fromStdString(player.path(n));

    int lastProgress = 0;
    // The callback gets a count of files done; its last value, 4, counts the file that is no audio
    // too.
    const auto out = ScanReplayGain(files, 2, true, nullptr, [&](int d) { lastProgress = d; });
    EXPECT_EQ(lastProgress, 4);
    ASSERT_EQ(out.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const double ff = FfmpegIntegrated(files[i]);
        ASSERT_TRUE(out[i].track.ok) << i;
        // Integrated loudness must agree with ffmpeg's meter within 0.1 LU.
        EXPECT_NEAR(out[i].track.integratedLufs, ff, 0.1) << files[i].toStdString();
        EXPECT_TRUE(out[i].written);
        const TReplayGainValues back = ReadReplayGain(files[i]);
        ASSERT_TRUE(back.trackGain && back.albumGain && back.trackPeak && back.albumPeak);
        // The track gain aims at -18 LUFS, so a file measured at -23 LUFS gets +5 dB. The extra
        // 0.01 over the meter tolerance allows for rounding of the stored tag.
        EXPECT_NEAR(*back.trackGain, -18 - ff, 0.11);
        // One album: the same gain and the loudest peak in every file.
        EXPECT_NEAR(*back.albumGain, *out[0].gain.albumGain, 0.01);
        EXPECT_NEAR(
            *back.albumPeak,
            std::max({out[0].track.samplePeak, out[1].track.samplePeak, out[2].track.samplePeak}),
            1e-5);
    }
    EXPECT_NEAR(out[1].track.samplePeak, 0.5, 0.01);
    EXPECT_FALSE(out[3].track.ok);
    EXPECT_FALSE(out[3].written);
    // "not audio" is 9 bytes, so the file that could not be scanned was not written to.
    EXPECT_EQ(bad.size(), 9);

    // A cancelled scan writes nothing.
    std::atomic<bool> cancel{true};
    // The file is made afresh so that no tags from the first scan remain. With cancel already true
    // before the call, the scan writes nothing and the file reads back with no ReplayGain values.
    QFile::remove(files[0]);
    ASSERT_TRUE(player.makeWav("a.flac", {"1", "sine", "300", "vol", "0.1"}));
    const auto none = ScanReplayGain(files.mid(0, 1), 1, true, &cancel);
    EXPECT_FALSE(none[0].written);
    EXPECT_TRUE(ReadReplayGain(files[0]).empty());
}

// The levels 0.1 and 0.316 are about 10 dB apart (20·log10(3.16) ≈ 10). In track mode each file's
// gain should bring both tones to the same level.
TEST(ReplayGainPlayback, TonesAtMinus20AndMinus10ComeOutAtOneLevel) {
    kst::TDiskPlayer player;
    ASSERT_TRUE(player.makeWav("quiet.flac", {"2", "sine", "1000", "vol", "0.1"}));
    ASSERT_TRUE(player.makeWav("loud.flac", {"2", "sine", "1000", "vol", "0.316"}));
    const QStringList files = {QString::fromStdString(player.path("quiet.flac")),
                               QString::fromStdString(player.path("loud.flac"))};
    // Every file must get its tags, or there is nothing for the playback below to read.
    for (const TScanOutcome& o : ScanReplayGain(files, 2, true))
        ASSERT_TRUE(o.written);

    TSoundChain chain;
    chain.equalizer().setFlags(false, false);
    chain.replayGainSettings().mode = TReplayGainMode::Track;
    double level[2];
    for (int i = 0; i < 2; ++i) {
        const kst::TCapture c = player.play(i ? "loud.flac" : "quiet.flac", [&](ka::Handle h) {
            chain.attachChannel(
                h, ChooseReplayGain(ReadReplayGain(files[i]), chain.replayGainSettings(), false));
        });
        const long a = c.firstAudible();
        ASSERT_GE(a, 0);
        // This is the RMS of the one second from 0.5 s to 1.5 s after the first audible sample,
        // inside the 2 s tone and away from its start.
        level[i] = kst::RmsDb(c.left, a + kRate / 2, a + kRate * 3 / 2);
    }
    EXPECT_NEAR(level[0], level[1], 0.5);
    // And without ReplayGain they stay 10 dB apart (the test would see a missing stage).
    chain.replayGainSettings().mode = TReplayGainMode::Off;
    // With Off, the factor for the same tags is 1 (0 dB), so without the stage the two tones would
    // keep their 10 dB difference.
    EXPECT_NEAR(
        Db(ChooseReplayGain(ReadReplayGain(files[0]), chain.replayGainSettings(), false).factor), 0,
        1e-9);
}
