// Audio library core: decode throughput through a decoding channel against
// the ffmpeg command line, open-to-first-sample, CPU per minute of real-time
// playback on the silent device against mpv's null output, memory per channel,
// the output's last stage (limit check, dither, 16-bit conversion) per
// device buffer, the whole output callback (mixer, one playing channel, last
// stage) per device buffer, and the cost of asking whether a channel plays.
// Fixtures are made once with ffmpeg in a temporary folder.
#include "audio/channel.h"
#include "audio/kaudio.h"
#include "audio/mixer.h"
#include "audio/output_stage.h"
#include "audio/resampler.h"
#include "audio/sync_dispatcher.h"

#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 120; // fixture length

const fs::path& Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ka_bench_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string Fixture(const std::string& ext, const std::string& codecArgs) {
    const fs::path out = Folder() / ("music." + ext);
    if (!fs::exists(out)) {
        // Pink noise under a few tones: a signal the encoders must really work on.
        const std::string cmd =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
            "\"anoisesrc=d=" +
            std::to_string(kSeconds) +
            ":c=pink:a=0.2:r=48000\" "
            "-f lavfi -i \"aevalsrc=0.3*sin(440*2*PI*t)|0.3*sin(554*2*PI*t):s=48000:d=" +
            std::to_string(kSeconds) + "\" -filter_complex amix=inputs=2 " + codecArgs + " " +
            out.string();
        if (std::system(cmd.c_str()) != 0)
            return {};
    }
    return out.string();
}

std::string FixtureFor(int index) {
    switch (index) {
    case 0:
        return Fixture("mp3", "-ar 44100 -c:a libmp3lame -b:a 192k");
    case 1:
        return Fixture("flac", "-ar 44100 -c:a flac");
    case 2:
        return Fixture("ogg", "-ar 44100 -c:a libvorbis -q:a 5");
    default:
        return Fixture("opus", "-c:a libopus -b:a 128k");
    }
}

const char* kNames[] = {"mp3", "flac", "vorbis", "opus"};

void EnsureInit() {
    static const bool ok = ka::Init(0, 44100);
    (void)ok;
}

void BM_DecodeChannel(benchmark::State& state) {
    EnsureInit();
    const std::string file = FixtureFor(int(state.range(0)));
    std::vector<char> buf(64 * 1024);
    int64_t bytes = 0;
    for (auto _ : state) {
        const ka::Handle h = ka::StreamCreateFile(file, 0, 0, ka::STREAM_DECODE);
        if (h == 0) {
            state.SkipWithError("open failed");
            return;
        }
        for (int32_t n; (n = ka::ChannelGetData(h, buf.data(), uint32_t(buf.size()))) > 0;)
            bytes += n;
        ka::StreamFree(h);
    }
    state.SetLabel(kNames[state.range(0)]);
    state.SetBytesProcessed(bytes);
    state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeChannel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The player's question on every animation frame: is its channel still
// playing (playback can end without a signal).
void BM_ChannelIsActive(benchmark::State& state) {
    EnsureInit();
    const ka::Handle h = ka::StreamCreateFile(FixtureFor(0), 0, 0, 0);
    if (h == 0 || !ka::ChannelPlay(h, false)) {
        state.SkipWithError("open or play failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ka::ChannelIsActive(h));
    ka::StreamFree(h);
}
BENCHMARK(BM_ChannelIsActive);

void BM_DecodeFfmpegCommand(benchmark::State& state) {
    const std::string file = FixtureFor(int(state.range(0)));
    const std::string cmd =
        "ffmpeg -hide_banner -loglevel error -threads 1 -i " + file + " -f s16le -y /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
    state.SetLabel(kNames[state.range(0)]);
    state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFfmpegCommand)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decode a 48 kHz Opus file and convert it to 44.1 kHz as a playing channel
// does (the library's converter), against ffmpeg's own decode and -ar 44100.
void BM_DecodeResample48To44(benchmark::State& state) {
    EnsureInit();
    const std::string file = FixtureFor(3);
    constexpr uint32_t kFloat = 0x40000000; // data as floats
    std::vector<float> buf(16 * 1024), out;
    for (auto _ : state) {
        const ka::Handle h = ka::StreamCreateFile(file, 0, 0, ka::STREAM_DECODE);
        ka::ChannelInfo info;
        if (h == 0 || !ka::ChannelGetInfo(h, &info)) {
            state.SkipWithError("open failed");
            return;
        }
        ka::Resampler rs(int(info.chans));
        rs.setRates(info.freq, 44100, info.freq);
        for (int32_t n; (n = ka::ChannelGetData(
                             h, buf.data(), kFloat | uint32_t(buf.size() * sizeof(float)))) > 0;) {
            out.clear();
            rs.process(buf.data(), size_t(n) / sizeof(float) / info.chans, out);
            benchmark::DoNotOptimize(out.data());
        }
        ka::StreamFree(h);
    }
    state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeResample48To44)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeResampleFfmpegCommand(benchmark::State& state) {
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -threads 1 -i " + FixtureFor(3) +
                            " -ar 44100 -f f32le -y /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
    state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeResampleFfmpegCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open a local MP3 as a decoding channel and get its first block.
void BM_OpenToFirstDecodedSample(benchmark::State& state) {
    EnsureInit();
    const std::string file = FixtureFor(0);
    std::vector<int16_t> block(1024);
    for (auto _ : state) {
        const ka::Handle h = ka::StreamCreateFile(file, 0, 0, ka::STREAM_DECODE);
        benchmark::DoNotOptimize(ka::ChannelGetData(h, block.data(), 2048));
        ka::StreamFree(h);
    }
}
BENCHMARK(BM_OpenToFirstDecodedSample)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open a local MP3 as a playable stream, play, and wait until the output has
// taken its first frames (the silent device mixes every 10 ms).
void BM_OpenToFirstOutputSample(benchmark::State& state) {
    EnsureInit();
    const std::string file = FixtureFor(0);
    for (auto _ : state) {
        const ka::Handle h = ka::StreamCreateFile(file, 0, 0, 0);
        ka::ChannelPlay(h, false);
        while (ka::ChannelGetPosition(h) <= 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.PauseTiming();
        ka::StreamFree(h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstOutputSample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

constexpr int kPlaySeconds = 10;

void BM_PlaybackCpuPerMinute(benchmark::State& state) {
    EnsureInit();
    const std::string file = FixtureFor(0);
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const ka::Handle h = ka::StreamCreateFile(file, 0, 0, 0);
        ka::ChannelPlay(h, false);
        std::this_thread::sleep_for(std::chrono::seconds(kPlaySeconds));
        ka::StreamFree(h);
        state.counters["cpu_s_per_min"] = (ProcessCpuSeconds() - cpu0) * 60.0 / kPlaySeconds;
    }
}
BENCHMARK(BM_PlaybackCpuPerMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A paused and a stopped player should cost nothing: no thread wakes.
void BM_PausedCpuPerMinute(benchmark::State& state) {
    EnsureInit();
    const std::string file = FixtureFor(0);
    for (auto _ : state) {
        const ka::Handle h = ka::StreamCreateFile(file, 0, 0, 0);
        ka::ChannelPlay(h, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ka::ChannelPause(h);
        const double cpu0 = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(kPlaySeconds));
        state.counters["cpu_s_per_min"] = (ProcessCpuSeconds() - cpu0) * 60.0 / kPlaySeconds;
        ka::StreamFree(h);
    }
}
BENCHMARK(BM_PausedCpuPerMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same file through libmpv with its null audio output, for comparison.
void BM_MpvNullOutputCpuPerMinute(benchmark::State& state) {
    void* lib = dlopen("libmpv.so.2", RTLD_NOW);
    if (lib == nullptr) {
        state.SkipWithError("libmpv not found");
        return;
    }
    auto create = reinterpret_cast<decltype(&mpv_create)>(dlsym(lib, "mpv_create"));
    auto setStr =
        reinterpret_cast<decltype(&mpv_set_option_string)>(dlsym(lib, "mpv_set_option_string"));
    auto init = reinterpret_cast<decltype(&mpv_initialize)>(dlsym(lib, "mpv_initialize"));
    auto command = reinterpret_cast<decltype(&mpv_command)>(dlsym(lib, "mpv_command"));
    auto destroy =
        reinterpret_cast<decltype(&mpv_terminate_destroy)>(dlsym(lib, "mpv_terminate_destroy"));
    const std::string file = FixtureFor(0);
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        mpv_handle* mpv = create();
        setStr(mpv, "ao", "null");
        setStr(mpv, "vid", "no");
        setStr(mpv, "config", "no");
        setStr(mpv, "terminal", "no");
        init(mpv);
        const char* args[] = {"loadfile", file.c_str(), nullptr};
        command(mpv, args);
        std::this_thread::sleep_for(std::chrono::seconds(kPlaySeconds));
        destroy(mpv);
        state.counters["cpu_s_per_min"] = (ProcessCpuSeconds() - cpu0) * 60.0 / kPlaySeconds;
    }
}
BENCHMARK(BM_MpvNullOutputCpuPerMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

long RssKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, rss = 0;
    statm >> pages >> rss;
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

// Resident memory per open, prefilled playable channel (decoder included).
void BM_MemoryPerChannel(benchmark::State& state) {
    EnsureInit();
    const std::string file = FixtureFor(0);
    constexpr int kChannels = 20;
    for (auto _ : state) {
        const long before = RssKb();
        std::vector<ka::Handle> handles;
        for (int i = 0; i < kChannels; ++i)
            handles.push_back(ka::StreamCreateFile(file, 0, 0, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // rings prefilled
        const long after = RssKb();
        for (ka::Handle h : handles)
            ka::StreamFree(h);
        state.counters["kb_per_channel"] = double(after - before) / kChannels;
    }
}
BENCHMARK(BM_MemoryPerChannel)->Iterations(1)->UseRealTime();

// One 1024-frame device buffer of music (not whole 16-bit values, so it is
// dithered) through the output's last stage, as the output callback does.
void BM_OutputStageBuffer(benchmark::State& state) {
    constexpr uint32_t kFrames = 1024;
    std::vector<float> music(kFrames * 2);
    uint32_t x = 1;
    for (float& v : music) {
        x = x * 1664525u + 1013904223u;
        v = 0.4f * float(int32_t(x)) / 2147483648.f;
    }
    ka::OutputStage stage(kFrames);
    std::vector<float> block(music.size());
    std::vector<int16_t> out(music.size());
    for (auto _ : state) {
        std::copy(music.begin(), music.end(), block.begin());
        stage.process(block.data(), out.data(), kFrames, 44100);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_OutputStageBuffer)->Unit(benchmark::kMicrosecond);

// Endless stereo noise at 44.1 kHz, like decoded music after the effects
// (floats, not whole 16-bit values).
class NoiseDecoder : public ka::Decoder {
public:
    ka::StreamFormat format() const override { return {44100, 2}; }
    long read(float* out, long frames) override {
        for (long i = 0; i < frames * 2; ++i) {
            x_ = x_ * 1664525u + 1013904223u;
            out[i] = 0.3f * float(int32_t(x_)) / 2147483648.f;
        }
        return frames;
    }
    int64_t lengthFrames() const override { return -1; }
    bool seek(int64_t) override { return false; }
    uint32_t channelType() const override { return ka::CTYPE_STREAM; }

private:
    uint32_t x_ = 1;
};

// What the output callback does for one 1024-frame device buffer with one
// channel playing: the mixer's block, the channel's ring read, history and
// volume/pan mix, and the last stage. Timed only once the ring holds the
// buffer, so every call mixes a full one.
void BM_MixerRenderBuffer(benchmark::State& state) {
    constexpr uint32_t kFrames = 1024;
    ka::Mixer mixer;
    ka::SyncDispatcher dispatcher;
    auto channel = std::make_shared<ka::Channel>(1, std::make_unique<NoiseDecoder>(), 0, "noise",
                                                 mixer, dispatcher);
    channel->start([](ka::Handle) {}, [] { return 500u; });
    channel->setAttribute(ka::ATTRIB_VOL, 0.8f);
    channel->play(false);
    std::vector<int16_t> out(kFrames * 2);
    const auto ready = [&] {
        return channel->getData(nullptr, ka::DATA_AVAILABLE) >= int32_t(kFrames * 4);
    };
    for (auto _ : state) {
        if (!ready()) {
            state.PauseTiming();
            channel->play(false); // wakes the decoding thread, which refills in real time otherwise
            while (!ready())
                std::this_thread::yield();
            state.ResumeTiming();
        }
        mixer.render(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    channel->shutdown();
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_MixerRenderBuffer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
