// Channel behaviour through the public API: positions, data, FFT, levels,
// signals, DSP procedures, effects, tempo streams, tags and handles.
#include "audio/kaudio.h"
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

constexpr int kRate = 44100;

// Each test gets a fresh library on device 0 at 44100 Hz and a one-second stereo 1000 Hz sine at
// amplitude 0.5 in a scratch WAV. TearDown frees the library, so no handle carries over between
// tests.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ka::Init(0, kRate));
        sine_ = scratch_.path("sine.wav");
        ASSERT_TRUE(kt::MakeSineWav(sine_, 1.0, kRate, 2, 1000, 0.5));
    }
    void TearDown() override { ka::Free(); }

    // A decoding channel is read only through ChannelGetData. A failed open is reported with the
    // error code but still returns 0, so callers that need the handle assert on it.
    ka::Handle OpenDecoding() {
        const ka::Handle h = ka::StreamCreateFile(sine_, 0, 0, ka::STREAM_DECODE);
        EXPECT_NE(h, 0u) << ka::ErrorGetCode();
        return h;
    }

    // Asks for frames stereo 16-bit frames, which is frames*2 samples and frames*4 bytes.
    // ChannelGetData returns bytes, so the vector is cut to n/2 samples, or to empty on 0 or -1.
    // For example, Pull(h, 1000) requests 4000 bytes and keeps 2000 samples if all arrive.
    std::vector<int16_t> Pull(ka::Handle h, size_t frames) {
        std::vector<int16_t> out(frames * 2);
        const int32_t n = ka::ChannelGetData(h, out.data(), uint32_t(out.size() * 2));
        out.resize(n > 0 ? size_t(n) / 2 : 0);
        return out;
    }

    // Root mean square in raw sample units; an empty vector gives 0 instead of dividing by zero. A
    // sine of amplitude 0.5 gives about 16384/√2 ≈ 11585.
    static double Rms(const std::vector<int16_t>& x) {
        double s = 0;
        for (int16_t v : x)
            s += double(v) * v;
        return x.empty() ? 0 : std::sqrt(s / double(x.size()));
    }

    kt::Scratch scratch_;
    std::string sine_;
};

// Reads the whole second, seeks to the middle, and checks that the next 1000 frames equal the
// first read from sample index kRate on. Interleaved stereo puts sample kRate at frame kRate/2,
// where the seek landed.
TEST_F(ChannelTest, SeekingAndReadingAreSampleExact) {
    const ka::Handle h = OpenDecoding();
    const auto all = Pull(h, kRate);
    ASSERT_EQ(all.size(), size_t(kRate) * 2);
    // 0.5 s at 44100 Hz is 22050 frames; at 4 bytes per stereo 16-bit frame that is 88200 bytes.
    const int64_t half = ka::ChannelSeconds2Bytes(h, 0.5);
    EXPECT_EQ(half, int64_t(kRate / 2) * 4);
    ASSERT_TRUE(ka::ChannelSetPosition(h, half));
    EXPECT_EQ(ka::ChannelGetPosition(h), half);
    const auto part = Pull(h, 1000);
    ASSERT_EQ(part.size(), 2000u);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + kRate));
    EXPECT_EQ(ka::ChannelGetPosition(h), half + 4000);
    // FILEPOS_END must equal the WAV's size on disk, header included, while FILEPOS_CURRENT only
    // has to be past the start.
    EXPECT_EQ(ka::StreamGetFilePosition(h, ka::FILEPOS_END), int64_t(kt::ReadBytes(sine_).size()));
    EXPECT_GT(ka::StreamGetFilePosition(h, ka::FILEPOS_CURRENT), 0);
    // A position 1000 frames past the length is refused with ERROR_POSITION, not clamped to the
    // end.
    EXPECT_FALSE(ka::ChannelSetPosition(h, ka::ChannelGetLength(h) + 4000));
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_POSITION);
}

// A SYNC_POS at 0.25 s and a SYNC_END are counted while this thread drains the stream. Each must
// fire exactly once per pass and never on the calling thread; onCaller latches true if any
// callback ran here.
TEST_F(ChannelTest, PositionAndEndSignalsFireOnceOnALibraryThread) {
    const ka::Handle h = OpenDecoding();
    std::atomic<int> pos{0}, end{0};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    // Makes a callback that bumps the given counter. The counters and onCaller are captured by
    // reference, so they must outlive the syncs, which holds because the channel is freed in
    // TearDown while these locals are gone by then only after the draining ends.
    auto note = [&](std::atomic<int>& n) {
        return [&n, &onCaller, caller](ka::HSYNC, ka::Handle, uint32_t) {
            onCaller = onCaller || std::this_thread::get_id() == caller;
            ++n;
        };
    };
    ASSERT_NE(ka::ChannelSetSync(h, ka::SYNC_POS, ka::ChannelSeconds2Bytes(h, 0.25), note(pos)),
              0u);
    ASSERT_NE(ka::ChannelSetSync(h, ka::SYNC_END, 0, note(end)), 0u);
    std::vector<int16_t> buf(4096);
    while (ka::ChannelGetData(h, buf.data(), uint32_t(buf.size() * 2)) > 0) {
    }
    // Once the end has been reached, a further read returns -1 instead of 0.
    EXPECT_EQ(ka::ChannelGetData(h, buf.data(), 100), -1);
    ASSERT_TRUE(kt::WaitFor([&] { return pos == 1 && end == 1; }, std::chrono::seconds(2)));
    // The extra 50 ms gives a late duplicate callback time to show up in the counts.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pos.load(), 1);
    EXPECT_EQ(end.load(), 1);
    EXPECT_FALSE(onCaller.load());
    // Going back re-arms both.
    ASSERT_TRUE(ka::ChannelSetPosition(h, 0));
    // After the seek to 0, the second pass must fire both signals again, raising each count to 2.
    while (ka::ChannelGetData(h, buf.data(), uint32_t(buf.size() * 2)) > 0) {
    }
    ASSERT_TRUE(kt::WaitFor([&] { return pos == 2 && end == 2; }, std::chrono::seconds(2)));
}

// A played channel's data is the end of what was heard, in order, also
// across the seam of its history (a second of sound went through it): a
// short block and the whole history match the file's last frames.
// Mono and three channels also put frames at odd places of the history;
// an odd length ends with one frame beside the oldest one kept. At this
// length the ring (131072 frames of stereo or mono) wraps within the frames
// read back.
TEST_F(ChannelTest, DataOfAPlayedChannelIsTheLastHeardFrames) {
    // Stereo, mono and three channels are run in turn. Each first decodes the whole file into all
    // as the reference, then plays the same file until the channel stops.
    for (const int chans : {2, 1, 3}) {
        const std::string file = scratch_.path("sine" + std::to_string(chans) + ".wav");
        ASSERT_TRUE(kt::MakeSineWav(file, 3.07, kRate, chans, 1000, 0.5)); // 135387 frames
        const ka::Handle decoding = ka::StreamCreateFile(file, 0, 0, ka::STREAM_DECODE);
        ASSERT_NE(decoding, 0u);
        std::vector<int16_t> all;
        std::vector<int16_t> buf(4096);
        // Reads blocks of 4096 samples (8192 bytes) and appends n/2 samples per block until a read
        // returns 0 or -1.
        for (int32_t n;
             (n = ka::ChannelGetData(decoding, buf.data(), uint32_t(buf.size() * 2))) > 0;)
            all.insert(all.end(), buf.begin(), buf.begin() + n / 2);
        ASSERT_GT(all.size(), size_t(chans) * 8192);
        const ka::Handle h = ka::StreamCreateFile(file, 0, 0, 0);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(ka::ChannelPlay(h, false));
        ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelIsActive(h) == ka::ACTIVE_STOPPED; },
                                std::chrono::seconds(10)));
        // Each request must be filled exactly in bytes (frames × chans × 2) and match the tail of
        // the reference. For example, 8192 frames of three channels is 24576 samples, or 49152
        // bytes.
        for (const size_t frames : {size_t(100), size_t(8191), size_t(8192)}) {
            std::vector<int16_t> heard(frames * size_t(chans));
            ASSERT_EQ(ka::ChannelGetData(h, heard.data(), uint32_t(heard.size() * 2)),
                      int32_t(heard.size() * 2));
            EXPECT_TRUE(std::equal(heard.begin(), heard.end(), all.end() - long(heard.size())))
                << chans << " channels, " << frames << " frames";
        }
    }
}

// A 2048-point FFT with DC removed must peak at the tone's bin, 1000·2048/44100 ≈ 46.4 (so bin 46
// within ±1), with a magnitude near the sine's amplitude 0.5. The call returns bytes, 1024 floats
// × 4.
TEST_F(ChannelTest, FftFindsTheSineAndLevelReportsItsPeak) {
    const ka::Handle h = OpenDecoding();
    std::vector<float> fft(1025, 0.f);
    const int32_t n = ka::ChannelGetData(h, fft.data(), ka::DATA_FFT2048 | ka::DATA_FFT_REMOVEDC);
    ASSERT_EQ(n, 1024 * 4);
    const auto peak = std::max_element(fft.begin(), fft.begin() + 1024) - fft.begin();
    EXPECT_NEAR(double(peak), 1000.0 * 2048 / kRate, 1.0);
    EXPECT_NEAR(fft[size_t(peak)], 0.5, 0.1);
    EXPECT_LT(fft[0], 0.01);
    EXPECT_EQ(fft[1024], 0.f); // only 1024 values are written
    const uint32_t level = ka::ChannelGetLevel(h);
    // The level packs the left peak in the low 16 bits and the right in the high 16. The peak of a
    // 0.5 amplitude sine is about 0.5·32768 = 16384.
    EXPECT_NEAR(double(level & 0xFFFF), 16384, 200);
    EXPECT_NEAR(double(level >> 16), 16384, 200);
}

// Two DSP procedures get priorities 0 and 5. The first two recorded calls must be 2 then 1, so the
// higher priority runs first. Procedure 2 zeroes the right channel at index i*chans+1 of each
// interleaved frame.
TEST_F(ChannelTest, DspProceduresRunInPriorityOrderAndCanBeRemoved) {
    const ka::Handle h = OpenDecoding();
    std::mutex m;
    std::vector<int> order;
    auto mark = [&](int id) {
        return [&, id](ka::HDSP, ka::Handle, float* s, uint32_t frames, uint32_t chans, uint32_t) {
            std::lock_guard lock(m);
            // Only the first two calls are recorded, so later blocks within the same pull leave
            // the order as first seen.
            if (order.size() < 2)
                order.push_back(id);
            if (id == 2)
                for (uint32_t i = 0; i < frames; ++i)
                    s[i * chans + 1] = 0; // silence the right side
        };
    };
    const ka::HDSP low = ka::ChannelSetDSP(h, mark(1), 0);
    const ka::HDSP high = ka::ChannelSetDSP(h, mark(2), 5);
    ASSERT_NE(low, 0u);
    ASSERT_NE(high, 0u);
    auto data = Pull(h, 4096);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    int16_t right = 0, left = 0;
    for (size_t i = 0; i < data.size(); i += 2) {
        left = std::max<int16_t>(left, data[i]);
        right = std::max<int16_t>(right, data[i + 1]);
    }
    EXPECT_GT(left, 15000);
    EXPECT_EQ(right, 0);
    // Removing a DSP succeeds once, and removing the same handle again fails. With procedure 2
    // gone, the right side is back at full level in the next pull.
    ASSERT_TRUE(ka::ChannelRemoveDSP(h, high));
    EXPECT_FALSE(ka::ChannelRemoveDSP(h, high));
    data = Pull(h, 4096);
    right = 0;
    for (size_t i = 0; i < data.size(); i += 2)
        right = std::max<int16_t>(right, data[i + 1]);
    EXPECT_GT(right, 15000);
}

// Two decoders of the same file run side by side. The one with a +5 dB peaking band at 1000 Hz
// must come out about 5 dB louder, measured as 20·log10 of the RMS ratio.
TEST_F(ChannelTest, PeakingBandRaisesTheSineAndParametersReadBack) {
    const ka::Handle plain = OpenDecoding();
    const ka::Handle h = OpenDecoding();
    const ka::HFX fx = ka::ChannelSetFX(h, ka::FX_BFX_PEAKEQ, 0);
    ASSERT_NE(fx, 0u) << ka::ErrorGetCode();
    ka::PeakEqParams p;
    p.lBand = 0;
    p.fBandwidth = 2.5f;
    p.fCenter = 1000;
    p.fGain = 5;
    ASSERT_TRUE(ka::FXSetParameters(fx, &p));
    ka::PeakEqParams back;
    back.lBand = 0;
    ASSERT_TRUE(ka::FXGetParameters(fx, &back));
    EXPECT_FLOAT_EQ(back.fGain, 5.f);
    EXPECT_FLOAT_EQ(back.fCenter, 1000.f);
    // Both channels skip the same 8192 frames, so the compared 16384-frame blocks start at the
    // same place in the file.
    Pull(plain, 8192);
    Pull(h, 8192); // let the filter settle
    const double gain = 20 * std::log10(Rms(Pull(h, 16384)) / Rms(Pull(plain, 16384)));
    EXPECT_NEAR(gain, 5.0, 0.5);
    EXPECT_TRUE(ka::ChannelRemoveFX(h, fx));
    // After ChannelRemoveFX the effect handle is dead, and setting its parameters fails with
    // ERROR_HANDLE.
    EXPECT_FALSE(ka::FXSetParameters(fx, &p));
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_HANDLE);
}

// A tempo stream on a decoding source reports the source's rate and channel count. With
// FX_FREESOURCE, freeing the tempo stream also frees the source, whose handle then fails with
// ERROR_HANDLE.
TEST_F(ChannelTest, TempoStreamFreesItsSourceAndKnowsItsAttributes) {
    const ka::Handle src = OpenDecoding();
    const ka::Handle tempo = ka::TempoCreate(src, ka::FX_FREESOURCE | 0x3);
    ASSERT_NE(tempo, 0u) << ka::ErrorGetCode();
    EXPECT_EQ(ka::TempoCreate(src, 0), 0u); // one tempo stream per source
    ka::ChannelInfo info;
    ASSERT_TRUE(ka::ChannelGetInfo(tempo, &info));
    EXPECT_EQ(info.freq, uint32_t(kRate));
    EXPECT_EQ(info.chans, 2u);
    // The tempo reads back as set, 20. The plain source is not a tempo stream, so it refuses the
    // attribute with ERROR_ILLTYPE.
    EXPECT_TRUE(ka::ChannelSetAttribute(tempo, ka::ATTRIB_TEMPO, 20));
    float v = 0;
    EXPECT_TRUE(ka::ChannelGetAttribute(tempo, ka::ATTRIB_TEMPO, &v));
    EXPECT_FLOAT_EQ(v, 20.f);
    EXPECT_FALSE(ka::ChannelSetAttribute(src, ka::ATTRIB_TEMPO, 20));
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_ILLTYPE);
    ASSERT_TRUE(ka::ChannelPlay(tempo, false));
    ASSERT_TRUE(
        kt::WaitFor([&] { return ka::ChannelGetPosition(tempo) > 0; }, std::chrono::seconds(3)));
    EXPECT_TRUE(ka::StreamFree(tempo));
    EXPECT_FALSE(ka::ChannelGetInfo(src, &info));
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_HANDLE);
}

// At tempo 20, the one-second source plays out in about 1/1.2 ≈ 0.833 s. The position still ends
// at the stream's reported length, within 0.01 s.
TEST_F(ChannelTest, FasterTempoShortensTheOutputButPositionsFollowTheSource) {
    const ka::Handle src = OpenDecoding();
    const ka::Handle tempo = ka::TempoCreate(src, ka::FX_FREESOURCE | ka::STREAM_DECODE);
    ASSERT_NE(tempo, 0u);
    ASSERT_TRUE(ka::ChannelSetAttribute(tempo, ka::ATTRIB_TEMPO, 20));
    std::vector<int16_t> buf(8192);
    int64_t out = 0;
    for (int32_t n; (n = ka::ChannelGetData(tempo, buf.data(), uint32_t(buf.size() * 2))) > 0;)
        out += n;
    EXPECT_NEAR(ka::ChannelBytes2Seconds(tempo, out), 1.0 / 1.2, 0.05);
    EXPECT_NEAR(ka::ChannelBytes2Seconds(tempo, ka::ChannelGetPosition(tempo)),
                ka::ChannelBytes2Seconds(tempo, ka::ChannelGetLength(tempo)), 0.01);
    EXPECT_TRUE(ka::StreamFree(tempo));
}

// Runs play, pause, resume, a global Stop and Start, a channel stop and a restart on the device
// opened in SetUp.
TEST_F(ChannelTest, PlayPauseStopOnTheSilentDevice) {
    const ka::Handle h = ka::StreamCreateFile(sine_, 0, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ka::ChannelIsActive(h), ka::ACTIVE_STOPPED);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    EXPECT_NE(ka::ChannelIsActive(h), ka::ACTIVE_STOPPED);
    // 4*kRate/10 is 17640 bytes, about 0.1 s of stereo 16-bit audio (4410 frames). Passing it
    // shows output has begun.
    ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelGetPosition(h) > 4 * kRate / 10; },
                            std::chrono::seconds(3)));
    // The data call shows what is heard now without taking it away.
    std::vector<int16_t> block(528 * 2);
    // 2112 bytes are 528 stereo frames. The call must return all of them, and an RMS above 5000
    // shows sound rather than silence.
    EXPECT_EQ(ka::ChannelGetData(h, block.data(), 2112), 2112);
    EXPECT_GT(Rms(block), 5000);
    ASSERT_TRUE(ka::ChannelPause(h));
    EXPECT_EQ(ka::ChannelIsActive(h), ka::ACTIVE_PAUSED);
    const int64_t at = ka::ChannelGetPosition(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ka::ChannelGetPosition(h), at);
    // While paused, the position stays put and the level reads 0.
    EXPECT_EQ(ka::ChannelGetLevel(h), 0u);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(
        kt::WaitFor([&] { return ka::ChannelGetPosition(h) > at; }, std::chrono::seconds(2)));
    // Stopping the output holds every channel where it is.
    ASSERT_TRUE(ka::Stop());
    // The 30 ms lets the output halt before the held position is sampled; the next 100 ms must not
    // move it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int64_t held = ka::ChannelGetPosition(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ka::ChannelGetPosition(h), held);
    ASSERT_TRUE(ka::Start());
    ASSERT_TRUE(
        kt::WaitFor([&] { return ka::ChannelGetPosition(h) > held; }, std::chrono::seconds(2)));
    EXPECT_GE(ka::GetCPU(), 0.f);
    ASSERT_TRUE(ka::ChannelStop(h));
    EXPECT_EQ(ka::ChannelIsActive(h), ka::ACTIVE_STOPPED);
    // Restart begins again from the start.
    ASSERT_TRUE(ka::ChannelPlay(h, true));
    // After a restart the position must be below 4*kRate/10*4 = 70560 bytes (0.4 s), so playback
    // began again from the start.
    EXPECT_LT(ka::ChannelGetPosition(h), 4 * kRate / 10 * 4);
    // A decoding channel cannot be played.
    const ka::Handle d = OpenDecoding();
    // Playing a decoding channel fails with ERROR_DECODE.
    EXPECT_FALSE(ka::ChannelPlay(d, false));
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_DECODE);
}

// With STREAM_AUTOFREE the channel is freed once it ends. SYNC_FREE fires exactly once at that
// point, and afterwards the handle is rejected.
TEST_F(ChannelTest, AutoFreeChannelGoesAwayAfterItsEnd) {
    const ka::Handle h = ka::StreamCreateFile(sine_, 0, 0, ka::STREAM_AUTOFREE);
    ASSERT_NE(h, 0u);
    std::atomic<int> freed{0};
    ASSERT_NE(
        ka::ChannelSetSync(h, ka::SYNC_FREE, 0, [&](ka::HSYNC, ka::Handle, uint32_t) { ++freed; }),
        0u);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(kt::WaitFor([&] { return freed.load() == 1; }, std::chrono::seconds(5)));
    ka::ChannelInfo info;
    EXPECT_FALSE(ka::ChannelGetInfo(h, &info));
}

// The end callback frees its own channel from inside the signal, and the free must return true.
// Starting at 0.9 s leaves 0.1 s to play, so the end comes quickly.
TEST_F(ChannelTest, FreeingFromItsOwnEndSignalIsSafe) {
    const ka::Handle h = ka::StreamCreateFile(sine_, 0, 0, 0);
    ASSERT_NE(h, 0u);
    std::atomic<bool> freed{false};
    ASSERT_NE(
        ka::ChannelSetSync(h, ka::SYNC_END, 0,
                           [&](ka::HSYNC, ka::Handle ch, uint32_t) { freed = ka::StreamFree(ch); }),
        0u);
    ASSERT_TRUE(ka::ChannelSetPosition(h, ka::ChannelSeconds2Bytes(h, 0.9)));
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(kt::WaitFor([&] { return freed.load(); }, std::chrono::seconds(5)));
}

TEST_F(ChannelTest, ChannelsSurviveBeingFreedWhileEverythingRuns) {
    // Open, play, change, read and free in quick succession from two threads;
    // run under the sanitizers this shows races between the threads.
    auto worker = [&](unsigned seed) {
        // Each worker runs 15 rounds; a round whose tempo stream fails to open is skipped.
        for (int i = 0; i < 15; ++i) {
            const ka::Handle src = ka::StreamCreateFile(sine_, 0, 0, ka::STREAM_DECODE);
            const ka::Handle h = ka::TempoCreate(src, ka::FX_FREESOURCE);
            if (h == 0)
                continue;
            ka::ChannelSetFX(h, ka::FX_BFX_PEAKEQ, 0);
            ka::ChannelSetDSP(
                h,
                [](ka::HDSP, ka::Handle, float* s, uint32_t n, uint32_t c, uint32_t) {
                    for (uint32_t k = 0; k < n * c; ++k)
                        s[k] *= 0.9f;
                },
                1);
            ka::ChannelSetSync(h, ka::SYNC_END, 0, [](ka::HSYNC, ka::Handle, uint32_t) {});
            ka::ChannelPlay(h, false);
            // The sleep is 0 to 29 ms, varied by seed and round; for example, seed 1 in round 2
            // gives (7+26)%30 = 3 ms. This way the two threads reach the channel at different
            // stages of play.
            std::this_thread::sleep_for(
                std::chrono::milliseconds((seed * 7 + unsigned(i) * 13) % 30));
            ka::ChannelSetAttribute(h, ka::ATTRIB_TEMPO, float(i));
            ka::ChannelSetAttribute(h, ka::ATTRIB_VOL, 0.5f);
            ka::ChannelSetPosition(h, ka::ChannelSeconds2Bytes(h, 0.5));
            std::vector<float> fft(1024);
            ka::ChannelGetData(h, fft.data(), ka::DATA_FFT2048);
            ka::ChannelGetLevel(h);
            // With FX_FREESOURCE, freeing the tempo stream also frees its source, so each round
            // leaves nothing open.
            EXPECT_TRUE(ka::StreamFree(h));
        }
    };
    std::thread a(worker, 1u), b(worker, 2u);
    a.join();
    b.join();
}

// Handle 0 and an unknown number are refused; a failed level read gives 0xFFFFFFFF and a failed
// length gives -1. A freed handle stays invalid for both StreamFree and MusicFree, and the next
// open gets a different value.
TEST_F(ChannelTest, HandlesAreCheckedAndNotReused) {
    ka::ChannelInfo info;
    EXPECT_FALSE(ka::ChannelGetInfo(0, &info));
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_HANDLE);
    EXPECT_FALSE(ka::ChannelPlay(12345, false));
    EXPECT_EQ(ka::ChannelGetLevel(12345), 0xFFFFFFFFu);
    EXPECT_EQ(ka::ChannelGetLength(12345), -1);
    const ka::Handle a = OpenDecoding();
    ASSERT_TRUE(ka::StreamFree(a));
    EXPECT_FALSE(ka::StreamFree(a));
    EXPECT_FALSE(ka::MusicFree(a));
    const ka::Handle b = OpenDecoding();
    EXPECT_NE(a, b);
    EXPECT_EQ(ka::GetVersion() >> 16, 0x0204u);
    // A second Init while the library is running fails with ERROR_ALREADY.
    EXPECT_FALSE(ka::Init(0, kRate));
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_ALREADY);
    ka::DeviceInfo dev;
    EXPECT_TRUE(ka::GetDeviceInfo(0, &dev));
    EXPECT_TRUE(ka::GetDeviceInfo(1, &dev));
    int count = 0;
    // Device indices are walked from 0 until a query fails. At least two and fewer than 100 are
    // expected.
    while (ka::GetDeviceInfo(count, &dev))
        ++count;
    EXPECT_GE(count, 2);
    EXPECT_LT(count, 100);
}

// One tag container. name labels the case, file's extension picks the container ffmpeg writes, and
// codec holds the ffmpeg arguments that choose the encoder.
struct TagCase {
    const char* name;
    const char* file;
    std::vector<std::string> codec;
};

void PrintTo(const TagCase& c, std::ostream* os) {
    *os << c.name;
}

// The library is started once for all tag cases, not once per test.
class TagsReadTest : public ::testing::TestWithParam<TagCase> {
protected:
    static void SetUpTestSuite() { ka::Init(0, kRate); }
    static void TearDownTestSuite() { ka::Free(); }
};

// The same seven metadata pairs are passed as -metadata arguments for every container. TagsRead
// then replaces %ARTI, %TITL and the other codes with field values and keeps all other text as
// written.
TEST_P(TagsReadTest, FieldsComeFromTheFilesMetadata) {
    const TagCase c = GetParam();
    kt::Scratch scratch;
    const std::string file = scratch.path(c.file);
    std::vector<std::string> args = c.codec;
    for (const char* kv : {"artist=Alpha Band", "title=First Song", "album=Debut", "genre=Rock",
                           "date=2003", "track=7/12", "comment=Fine"}) {
        args.push_back("-metadata");
        args.push_back(kv);
    }
    ASSERT_TRUE(kt::Ffmpeg("sine=frequency=500:duration=0.5", args, file));
    const ka::Handle h = ka::StreamCreateFile(file, 0, 0, ka::STREAM_DECODE);
    ASSERT_NE(h, 0u) << ka::ErrorGetCode();
    EXPECT_EQ(ka::TagsRead(h, "%ARTI - %TITL"), "Alpha Band - First Song");
    // The track tag is written as 7/12 but reads back as 7.
    EXPECT_EQ(ka::TagsRead(h, "%ALBM|%GNRE|%YEAR|%TRCK"), "Debut|Rock|2003|7");
    EXPECT_EQ(ka::TagsRead(h, "[%CMNT]"), "[Fine]");
    // An unknown handle gives an empty string, not an error value.
    EXPECT_EQ(ka::TagsRead(12345, "%TITL"), "");
    ka::StreamFree(h);
}

using V = std::vector<std::string>;
// Five containers, each with its own tag format: ID3v2.3 in MP3, Vorbis comments in Ogg, FLAC, ASF
// in .wma, and an APE tag in WavPack.
INSTANTIATE_TEST_SUITE_P(Containers, TagsReadTest,
                         ::testing::Values(TagCase{"id3v2", "t.mp3",
                                                   V{"-c:a", "libmp3lame", "-id3v2_version", "3"}},
                                           TagCase{"vorbis", "t.ogg", V{"-c:a", "libvorbis"}},
                                           TagCase{"flac", "t.flac", V{"-c:a", "flac"}},
                                           TagCase{"asf", "t.wma", V{"-c:a", "wmav2"}},
                                           TagCase{"ape_tag_wv", "t.wv", V{"-c:a", "wavpack"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
