// Encoders fed by a decoding channel as it is read: the WAV writer at each
// sample width, FFmpeg's WAV codecs, external programs on a pipe, and the
// failures (missing program, program that quits early).
#include "audio/encoder.h"
#include "audio/kaudio.h"
#include "audio/support.h"
#include "audio_record/tone_check.h"

#include <QFile>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Float samples to 16-bit: exact for values that came from 16-bit, clipped
// beyond full scale, and a NaN from a broken effect gives a sample, not UB.
TEST(PackSamples, SixteenBitRoundsClipsAndSurvivesNaN) {
    // Each input with its expected 16-bit result: 0.5 * 32768 = 16384 exactly, and 1/32768 maps to
    // 1. NaN becomes -32768, and the infinities clamp like 2 and -3.
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {0.f, 0},           {0.5f, 16384},       {1.f / 32768, 1},
        {-1.f / 32768, -1}, {1.f, 32767},        {-1.f, -32768},
        {2.f, 32767},       {-3.f, -32768},      {std::nanf(""), -32768},
        {INFINITY, 32767},  {-INFINITY, -32768},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        // One float at 16 bits appends two bytes to out.
        ka::PackSamples(&c.in, 1, 16, out);
        ASSERT_EQ(out.size(), 2u);
        // The bytes are reassembled as little-endian int16.
        EXPECT_EQ(int16_t(out[0] | out[1] << 8), c.out) << c.in;
    }
}

class EncodeTest : public ::testing::Test {
protected:
    // The audio library is initialised once for the whole suite and freed after its last test.
    static void SetUpTestSuite() { ka::Init(0, 44100); }
    static void TearDownTestSuite() { ka::Free(); }
    void SetUp() override {
        source = dir.path("source.wav");
        // Each test converts this source; the converted files are expected to show a 1 kHz tone
        // lasting 2 s.
        ASSERT_TRUE(kt::MakeSineWav(source, 2, 44100, 2, 1000, 0.5));
    }
    // Opens the source as a decoding channel, attaches `start`, reads it to the end.
    bool Convert(const std::function<ka::HENCODE(ka::Handle)>& start) {
        // Convert returns false if the stream cannot open or `start` gives no encoder; in the
        // latter case it frees the channel first.
        const ka::Handle ch = ka::StreamCreateFile(source, 0, 0, ka::STREAM_DECODE);
        if (!ch)
            return false;
        const ka::HENCODE enc = start(ch);
        if (!enc) {
            ka::StreamFree(ch);
            return false;
        }
        std::vector<char> buf(20000);
        // Pulling data through the decoding channel is what feeds the attached encoder, so it is
        // read until it returns nothing.
        while (ka::ChannelGetData(ch, buf.data(), uint32_t(buf.size())) > 0) {
        }
        // The encoder is stopped before the channel is freed, and Convert reports whether that
        // stop succeeded.
        const bool stopped = ka::EncodeStop(ch);
        ka::StreamFree(ch);
        return stopped;
    }
    kt::Scratch dir;
    std::string source;
};

TEST_F(EncodeTest, WavWriterKeepsTheSamplesAtEachWidth) {
    const QByteArray original = krt::DecodeS16(source);
    const struct {
        uint32_t flag;
        const char* codec;
        int tolerance; // in 16-bit steps
    } cases[] = {
        {0, "pcm_s16le", 0},
        {ka::ENCODE_FP_16BIT, "pcm_s16le", 0},
        {ka::ENCODE_FP_8BIT, "pcm_u8", 256},
        {ka::ENCODE_FP_24BIT, "pcm_s24le", 0},
        {ka::ENCODE_FP_32BIT, "pcm_s32le", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        // The file name carries the flag value, so each width writes its own file.
        const std::string out = dir.path(std::string("w") + std::to_string(c.flag) + ".wav");
        ASSERT_TRUE(Convert(
            [&](ka::Handle ch) { return ka::EncodeStart(ch, {out}, c.flag | ka::ENCODE_PCM); }));
        EXPECT_EQ(krt::Probe(out, "stream=codec_name"), c.codec);
        const QByteArray back = krt::DecodeS16(out);
        ASSERT_EQ(back.size(), original.size());
        const auto* a = reinterpret_cast<const int16_t*>(original.constData());
        const auto* b = reinterpret_cast<const int16_t*>(back.constData());
        int worst = 0;
        // Worst absolute difference between the original and the round-tripped samples.
        for (qsizetype i = 0; i < back.size() / 2; ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(EncodeTest, EveryListedWavCodecWritesAWavFfprobeNames) {
    const auto codecs = ka::EncodeGetWavCodecs();
    std::vector<std::string> names;
    for (const auto& c : codecs) {
        names.push_back(c.name);
        EXPECT_FALSE(c.description.empty());
    }
    // These five codecs must appear in the list; any others are checked the same way below.
    for (const char* wanted : {"pcm_s16le", "pcm_alaw", "pcm_mulaw", "adpcm_ima_wav", "adpcm_ms"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    for (const auto& c : codecs) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.path(c.name + ".wav");
        ASSERT_TRUE(
            Convert([&](ka::Handle ch) { return ka::EncodeStartCodecFile(ch, c.name, 0, out); }));
        EXPECT_EQ(krt::Probe(out, "format=format_name"), "wav");
        // ffprobe names the stream by its decoder: "libgsm_ms" is read as "gsm_ms".
        QString decoder = QString::fromStdString(c.name);
        // Strips a leading "lib" so the encoder name matches the decoder name ffprobe reports.
        if (decoder.startsWith("lib"))
            decoder = decoder.mid(3);
        EXPECT_EQ(krt::Probe(out, "stream=codec_name"), decoder);
        // Decodes at the codec's own sample rate, so a codec's own rate does not skew the measured
        // frequency or length.
        const int rate = krt::Probe(out, "stream=sample_rate").toInt();
        const krt::Tone t = krt::Analyse(krt::DecodeMono(out, rate), rate);
        EXPECT_NEAR(t.hz, 1000, 5);
        EXPECT_NEAR(t.seconds, 2, 0.05);
    }
    // A non-WAV codec name makes EncodeStartCodecFile fail, so Convert returns false.
    EXPECT_FALSE(Convert([&](ka::Handle ch) {
        return ka::EncodeStartCodecFile(ch, "mp3", 0, dir.path("no.wav"));
    })) << "only WAV codecs are offered";
}

TEST_F(EncodeTest, ExternalEncodersGetTheSoundOnTheirInput) {
    const struct {
        const char* ext;
        // Each argv holds the program and its options; the output path is pushed on last.
        std::vector<std::string> argv; // output appended
    } cases[] = {
        {"mp3", {"lame", "--silent", "-V2", "-"}},
        {"ogg", {"oggenc", "-Q", "-", "-o"}},
        {"flac", {"flac", "-s", "-", "-o"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        std::vector<std::string> argv = c.argv;
        argv.push_back(dir.path(std::string("ext.") + c.ext));
        ASSERT_TRUE(Convert([&](ka::Handle ch) { return ka::EncodeStart(ch, argv, 0); }));
        // Decoded to mono at 44100 Hz; the lossy encoders get 0.1 s of length tolerance.
        const krt::Tone t = krt::Analyse(krt::DecodeMono(argv.back()));
        EXPECT_NEAR(t.hz, 1000, 5);
        EXPECT_NEAR(t.seconds, 2, 0.1);
    }
    // FLAC is lossless: the samples come back exactly.
    EXPECT_EQ(krt::DecodeS16(dir.path("ext.flac")), krt::DecodeS16(source));
}

TEST_F(EncodeTest, MissingProgramFailsAndAProgramThatQuitsIsSeenInactive) {
    // lame must be installed for this suite, as the external-encoder test also needs it.
    EXPECT_TRUE(ka::EncodeProgramFound("lame"));
    EXPECT_FALSE(ka::EncodeProgramFound("kestrune-no-such-encoder"));
    const ka::Handle ch = ka::StreamCreateFile(source, 0, 0, ka::STREAM_DECODE);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(ka::EncodeStart(ch, {"kestrune-no-such-encoder", "-"}, 0), 0u);
    // A program that cannot be started gives a 0 handle and ERROR_FILEOPEN.
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_FILEOPEN);
    // A WAV path inside a folder that does not exist also gives a 0 handle.
    EXPECT_EQ(ka::EncodeStart(ch, {dir.path("no-folder/x.wav")}, ka::ENCODE_PCM), 0u);

    // head reads 100 bytes and exits: the writes then fail without killing us.
    const ka::HENCODE enc = ka::EncodeStart(ch, {"head", "-c", "100"}, 0);
    ASSERT_NE(enc, 0u);
    std::vector<char> buf(20000);
    while (ka::ChannelGetData(ch, buf.data(), uint32_t(buf.size())) > 0) {
    }
    // Once head has exited, the encoder reports inactive even though the channel was read to its
    // end.
    EXPECT_EQ(ka::EncodeIsActive(enc), 0u);
    EXPECT_TRUE(ka::EncodeStop(enc));
    // The first stop succeeds; a second stop on the same handle returns false.
    EXPECT_FALSE(ka::EncodeStop(enc));
    ka::StreamFree(ch);
}

TEST_F(EncodeTest, AutoFreeEncoderCompletesItsFileWhenTheChannelIsFreed) {
    const std::string out = dir.path("auto.wav");
    const ka::Handle ch = ka::StreamCreateFile(source, 0, 0, ka::STREAM_DECODE);
    ASSERT_NE(ch, 0u);
    // ENCODE_AUTOFREE ties the encoder to the channel, so no EncodeStop is called here.
    const ka::HENCODE enc = ka::EncodeStart(ch, {out}, ka::ENCODE_PCM | ka::ENCODE_AUTOFREE);
    ASSERT_NE(enc, 0u);
    std::vector<char> buf(20000);
    while (ka::ChannelGetData(ch, buf.data(), uint32_t(buf.size())) > 0) {
    }
    ka::StreamFree(ch);
    // Polls for up to 5 s, so the encoder need not turn inactive as soon as StreamFree returns.
    ASSERT_TRUE(kt::WaitFor([&] { return ka::EncodeIsActive(enc) == 0; }, std::chrono::seconds(5)));
    // The auto-freed WAV must hold exactly the source's samples.
    EXPECT_EQ(krt::DecodeS16(out), krt::DecodeS16(source));
}

} // namespace
