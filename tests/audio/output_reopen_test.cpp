// An SDL device closed while nothing played is opened again on the output's
// own thread: the caller that starts a channel never waits on the open, the
// channel's audio waits in its ring until the device is there and is heard
// whole, and a reopen that fails stops the channel and says so. The disk
// driver stands in for a real device (the test lets it close; reopening it
// starts its file anew, so the file holds what the reopened device played).
// Its own process: SDL's driver is chosen once per process.
#include "audio/kaudio.h"
#include "audio/output_device.h"
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr auto kGrace = std::chrono::seconds(10);

// Stereo 16-bit noise with no zero sample: any frame lost, repeated or
// changed on the way shows in a sample-by-sample comparison.
std::vector<int16_t> WriteNoiseWav(const std::string& path, int frames) {
    std::vector<int16_t> samples(size_t(frames) * 2);
    uint32_t x = 12345;
    for (auto& s : samples) {
        x = x * 1664525u + 1013904223u;
        s = int16_t(int(x >> 17) % 16000 + 1);
    }
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> bytes(44);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
    std::memcpy(&bytes[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, kRate);
    put32(28, kRate * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    put32(40, dataBytes);
    const auto* raw = reinterpret_cast<const uint8_t*>(samples.data());
    bytes.insert(bytes.end(), raw, raw + dataBytes);
    kt::WriteBytes(path, bytes);
    return samples;
}

// The device file holds silence, then every source sample in order, then silence.
void ExpectWholeSource(const std::string& devicePath, const std::vector<int16_t>& source) {
    const auto bytes = kt::ReadBytes(devicePath);
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        ++first;
    ASSERT_LE(first + source.size(), out.size()) << "the output holds less than the source";
    size_t mismatches = 0, firstMismatch = 0;
    for (size_t i = 0; i < source.size(); ++i)
        if (out[first + i] != source[i] && mismatches++ == 0)
            firstMismatch = i;
    EXPECT_EQ(mismatches, 0u) << "first at sample " << firstMismatch << " of " << source.size();
    for (size_t i = first + source.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << "sound after the source's end";
}

class OutputReopen : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", device_.c_str(), 1);
        source_ = WriteNoiseWav(input_, kRate / 2);
    }
    void TearDown() override {
        ka::Free();
        ka::SetOutputTestHooks({});
    }
    // Started with nothing to play, the device closes at once, its thread with it.
    void InitAndWaitClosed(ka::OutputTestHooks hooks) {
        hooks.idleCloseMs = 20;
        hooks.closeDiskDriver = true;
        hooks.afterClose = [this] { ++closes_; };
        ka::SetOutputTestHooks(std::move(hooks));
        ASSERT_TRUE(ka::Init(1, kRate)) << ka::ErrorGetCode();
        ASSERT_TRUE(ka::SetConfig(ka::CONFIG_BUFFER, 500));
        ASSERT_TRUE(kt::WaitFor([this] { return closes_.load() == 1; }, kGrace));
        EXPECT_EQ(kt::SdlAudioThreads(), 0);
    }
    ka::Handle OpenWithSignals() {
        const ka::Handle h = ka::StreamCreateFile(input_, 0, 0, 0);
        EXPECT_NE(h, 0u) << ka::ErrorGetCode();
        ka::ChannelSetSync(h, ka::SYNC_END, 0,
                           [this](ka::HSYNC, ka::Handle, uint32_t) { ++ends_; });
        ka::ChannelSetSync(h, ka::SYNC_DEV_FAIL, 0, [this](ka::HSYNC, ka::Handle, uint32_t code) {
            failCode_ = int(code);
            ++failures_;
        });
        return h;
    }

    kt::Scratch scratch_;
    const std::string input_ = scratch_.path("noise.wav");
    const std::string device_ = scratch_.path("device.raw");
    std::vector<int16_t> source_;
    std::atomic<int> ends_{0};
    std::atomic<int> failures_{0};
    std::atomic<int> failCode_{0};
    std::atomic<int> closes_{0};
};

TEST_F(OutputReopen, StartingAChannelDoesNotWaitForTheDeviceAndNoFrameIsLost) {
    // The reopen is held until the test lets it go: the play call has
    // returned by then, so it never waited on the open.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, released = false;
    std::thread::id openerThread;
    ka::OutputTestHooks hooks;
    hooks.beforeReopen = [&] {
        std::unique_lock lock(m);
        openerThread = std::this_thread::get_id();
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
    };
    auto release = [&] {
        {
            std::lock_guard lock(m);
            released = true;
        }
        cv.notify_all();
    };
    // Let go on every way out, or the close below would wait for ever.
    struct Guard {
        std::function<void()> fn;
        ~Guard() { fn(); }
    } guard{release};
    InitAndWaitClosed(hooks);

    const ka::Handle h = OpenWithSignals();
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, kGrace, [&] { return entered; }));
        EXPECT_NE(openerThread, std::this_thread::get_id());
    }
    release();
    ASSERT_TRUE(kt::WaitFor([&] { return ends_.load() == 1; }, kGrace));
    EXPECT_EQ(failures_.load(), 0);
    ASSERT_TRUE(ka::Free());
    ExpectWholeSource(device_, source_);
}

TEST_F(OutputReopen, AFailedReopenStopsTheChannelAndIsToldThenTheNextPlayTriesAgain) {
    InitAndWaitClosed({});
    // The disk driver cannot create its file: SDL fails to open the device.
    const std::string unwritable = scratch_.path("no-such-folder/device.raw");
    setenv("SDL_DISKAUDIOFILE", unwritable.c_str(), 1);
    const ka::Handle h = OpenWithSignals();
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(kt::WaitFor([&] { return failures_.load() == 1; }, kGrace));
    EXPECT_EQ(failCode_.load(), ka::ERROR_DRIVER);
    EXPECT_EQ(ka::ChannelIsActive(h), ka::ACTIVE_STOPPED);
    EXPECT_EQ(ends_.load(), 0);

    // Once the device can be opened, playing again is heard from the first frame.
    setenv("SDL_DISKAUDIOFILE", device_.c_str(), 1);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(kt::WaitFor([&] { return ends_.load() == 1; }, kGrace));
    EXPECT_EQ(failures_.load(), 1);
    ASSERT_TRUE(ka::Free());
    ExpectWholeSource(device_, source_);
}

} // namespace
