// Recording from SDL's disk capture (SDL_DISKAUDIOFILEIN feeds a known
// signal): the recording channel's life, encoders attached to it, and a WAV
// that survives the recording program being killed.
#include "audio/kaudio.h"
#include "audio/support.h"
#include "audio_record/tone_check.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// 44100 Hz stereo 16-bit, so one second is kRate * 4 bytes.
constexpr int kRate = 44100;

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        input = dir.path("capture.raw");
        // Ten seconds of 1 kHz at half amplitude become the capture input.
        ASSERT_TRUE(krt::WriteSineRaw(input, 10, 0.5));
        // Both variables are set before RecordInit so SDL's disk audio driver picks them up: the
        // capture input, and an output file for disk playback.
        setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", dir.path("out.raw").c_str(), 1);
        ASSERT_TRUE(ka::RecordInit(-1));
    }
    // Recording is freed after every test, so each SetUp starts again from RecordInit.
    void TearDown() override { ka::RecordFree(); }
    kt::Scratch dir;
    std::string input;
};

TEST_F(RecordTest, InputsAreListedAndOneIsSwitchedOn) {
    std::string name;
    ASSERT_TRUE(ka::RecordGetInputName(0, &name));
    EXPECT_FALSE(name.empty());
    int on = 0, count = 0;
    // Counts inputs until RecordGetInputName fails; a null name pointer is accepted when only
    // existence is asked.
    while (ka::RecordGetInputName(count, nullptr)) {
        const uint32_t flags = ka::RecordGetInput(count, nullptr);
        // 0xFFFFFFFF is the failure value, as the check past the last input shows.
        ASSERT_NE(flags, 0xFFFFFFFFu);
        on += (flags & ka::INPUT_OFF) == 0;
        ++count;
    }
    // Exactly one input is switched on.
    EXPECT_EQ(on, 1);
    EXPECT_EQ(ka::RecordGetInput(count, nullptr), 0xFFFFFFFFu);
    EXPECT_TRUE(ka::RecordSetInput(count - 1, ka::INPUT_ON, -1));
    EXPECT_EQ(ka::RecordGetInput(count - 1, nullptr) & ka::INPUT_OFF, 0u);
    // An index one past the last input is refused.
    EXPECT_FALSE(ka::RecordSetInput(count, ka::INPUT_ON, -1));
}

TEST_F(RecordTest, PausedRecordingStartsOnPlayAndStopsWhenItsProcedureSaysSo) {
    std::atomic<uint32_t> bytes{0};
    std::atomic<bool> keepGoing{true};
    const ka::Handle rec =
        ka::RecordStart(kRate, 2, ka::RECORD_PAUSE, [&](ka::Handle, const void*, uint32_t n) {
            bytes += n;
            // The procedure's return value decides whether recording continues; false ends it.
            return keepGoing.load();
        });
    ASSERT_NE(rec, 0u);
    // RECORD_PAUSE leaves the channel paused until ChannelPlay.
    EXPECT_EQ(ka::ChannelIsActive(rec), ka::ACTIVE_PAUSED);
    ka::ChannelInfo info;
    ASSERT_TRUE(ka::ChannelGetInfo(rec, &info));
    EXPECT_EQ(info.ctype, ka::CTYPE_RECORD);
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // 200 ms paused must deliver no data.
    EXPECT_EQ(bytes.load(), 0u) << "a paused recording captured";

    ASSERT_TRUE(ka::ChannelPlay(rec, false));
    // 44100 bytes is 11025 stereo 16-bit frames, a quarter second of capture.
    ASSERT_TRUE(kt::WaitFor([&] { return bytes.load() > 44100u; }, std::chrono::seconds(10)));
    // The low 16 bits of the level must be non-zero while the tone is captured.
    EXPECT_NE(ka::ChannelGetLevel(rec) & 0xFFFF, 0u);
    keepGoing = false;
    // After the procedure returns false the channel must reach ACTIVE_STOPPED within 5 s.
    ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelIsActive(rec) == ka::ACTIVE_STOPPED; },
                            std::chrono::seconds(5)));
    EXPECT_TRUE(ka::StreamFree(rec));
    EXPECT_EQ(ka::ChannelIsActive(rec), ka::ACTIVE_STOPPED);
    // The first free succeeds; the freed handle reads as stopped, and freeing it again returns
    // false.
    EXPECT_FALSE(ka::StreamFree(rec));
}

// The acceptance recording: 10 s of a 1 kHz sine at -6 dBFS captured once and
// encoded at the same time as plain WAV, MP3, Ogg Vorbis and a u-law WAV.
TEST_F(RecordTest, TenSecondSineRecordsAsWavMp3OggAndMulaw) {
    std::atomic<uint32_t> bytes{0};
    const ka::Handle rec =
        ka::RecordStart(kRate, 2, ka::RECORD_PAUSE, [&](ka::Handle, const void*, uint32_t n) {
            bytes += n;
            return true;
        });
    ASSERT_NE(rec, 0u);
    const std::string wav = dir.path("rec.wav"), mp3 = dir.path("rec.mp3"),
                      ogg = dir.path("rec.ogg"), ulaw = dir.path("ulaw.wav");
    // Four encoders share the one recording channel: WAV, lame, oggenc and u-law WAV, all
    // ENCODE_AUTOFREE.
    ASSERT_NE(ka::EncodeStart(rec, {wav}, ka::ENCODE_PCM | ka::ENCODE_AUTOFREE), 0u);
    ASSERT_NE(ka::EncodeStart(rec, {"lame", "--silent", "--alt-preset", "standard", "-", mp3},
                              ka::ENCODE_AUTOFREE),
              0u);
    ASSERT_NE(ka::EncodeStart(rec, {"oggenc", "-Q", "-o", ogg, "-"}, ka::ENCODE_AUTOFREE), 0u);
    ASSERT_NE(ka::EncodeStartCodecFile(rec, "pcm_mulaw", ka::ENCODE_AUTOFREE, ulaw), 0u);
    // Asked with the channel handle, EncodeIsActive returns 1 while encoders are attached.
    EXPECT_EQ(ka::EncodeIsActive(rec), 1u);
    ASSERT_TRUE(ka::ChannelPlay(rec, false));
    // The capture file ends after 10 s; silence follows it.
    ASSERT_TRUE(kt::WaitFor([&] { return bytes.load() > uint32_t(10.8 * kRate * 4); },
                            std::chrono::seconds(40)));
    ASSERT_TRUE(ka::ChannelStop(rec));
    // With ENCODE_AUTOFREE, freeing the channel leaves no encoder active on it.
    ASSERT_TRUE(ka::StreamFree(rec)); // the encoders complete their files with it
    EXPECT_EQ(ka::EncodeIsActive(rec), 0u);

    // Half-scale sine: RMS 0.5/sqrt(2) = 0.354 of full scale, about -9.03 dB, the scale Analyse
    // reports.
    const double wantDb = 20 * std::log10(0.5 / std::sqrt(2.0));
    for (const std::string& file : {wav, mp3, ogg, ulaw}) {
        SCOPED_TRACE(file);
        const krt::Tone t = krt::Analyse(krt::DecodeMono(file));
        EXPECT_NEAR(t.hz, 1000, 5);
        EXPECT_NEAR(t.rmsDb, wantDb, 0.5);
        // Each file must hold 10 s of tone within 0.2 s, despite the silence captured after it.
        EXPECT_NEAR(t.seconds, 10, 0.2);
    }
    // Three entries come back one per line: codec, rate, channels.
    EXPECT_EQ(krt::Probe(wav, "stream=codec_name,sample_rate,channels"), "pcm_s16le\n44100\n2");
    EXPECT_EQ(krt::Probe(ulaw, "stream=codec_name"), "pcm_mulaw");
}

// A recording program killed with SIGKILL leaves a WAV whose header tells
// the length recorded so far.
TEST_F(RecordTest, KilledRecorderLeavesAReadableWav) {
    const QString wav = QString::fromStdString(dir.path("killed.wav"));
    QProcess p;
    p.start(RECORD_UNTIL_KILLED, {wav});
    // Waits for the helper's "recording" line on stdout; on timeout its stderr is shown.
    ASSERT_TRUE(p.waitForReadyRead(20000)) << p.readAllStandardError().toStdString();
    // More than 3 s of data after the 44-byte header: 44 + 529200 bytes.
    ASSERT_TRUE(kt::WaitFor([&] { return QFileInfo(wav).size() > 44 + 3 * kRate * 4; },
                            std::chrono::seconds(30)));
    ::kill(pid_t(p.processId()), SIGKILL);
    // Waits for the killed process to be reaped before reading the file.
    ASSERT_TRUE(p.waitForFinished(10000));

    // Seconds of sound on disk, taking the 44-byte header as fixed.
    const double onDisk = double(QFileInfo(wav).size() - 44) / (kRate * 4);
    const QByteArray head = [&] {
        QFile f(wav);
        f.open(QIODevice::ReadOnly);
        return f.read(44);
    }();
    ASSERT_EQ(head.size(), 44);
    uint32_t dataSize = 0;
    // Bytes 40..43 of a 44-byte WAV header hold the data chunk size; it is copied straight into a
    // host uint32.
    std::memcpy(&dataSize, head.constData() + 40, 4);
    // The header's size must be within 1 s of what is on disk, so the header was kept current
    // while recording.
    EXPECT_NEAR(double(dataSize) / (kRate * 4), onDisk, 1.0) << "header size is stale";
    const double probed = krt::Probe(wav.toStdString(), "format=duration").toDouble();
    // ffprobe's duration must agree with the bytes on disk too.
    EXPECT_NEAR(probed, onDisk, 1.0);
}

} // namespace
