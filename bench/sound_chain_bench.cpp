// The equalizer's whole sound chain as the player runs it: a file decoded by
// the audio library with ten peaking bands, the pre-amp compressor, reverb
// and auto-gain attached through TSoundChain, against SoX doing
// "equalizer" x10 + "reverb" on the same file in the same run. Also the cost
// of a LADSPA plug-in in the chain. "x_realtime" is seconds of audio per
// second of wall time (the goal for the chain is 200 on one core).
#include "audio/kaudio.h"
#include "sound/dsp_host.h"
#include "sound/eq_bands.h"
#include "sound/sound_chain.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 20;
// The "Rock" preset's band positions and a mid reverb.
constexpr int kBars[ks::kBandCount] = {-8, -7, -6, 6, 8, 6, -6, -9, -9, -11};
constexpr int kReverb = 8;

struct TFixture {
    QTemporaryDir dir;
    QString file = dir.filePath("music.wav");
    bool ok = false;
    TFixture() {
        // Pink noise with a tone on top: every band and the reverb have work to do.
        // Repeatable (-R): the same noise every run, so output hashes compare.
        ok = QProcess::execute("sox", {"-R", "-q", "-n", "-r", QString::number(kRate), "-c", "2",
                                       "-b", "16", file, "synth", QString::number(kSeconds),
                                       "pinknoise", "vol", "0.3"}) == 0 &&
             ka::Init(0, kRate);
    }
    ~TFixture() { ka::Free(); }
};

TFixture& Fixture() {
    static TFixture f;
    return f;
}

// Decodes the whole file through whatever `attach` puts on the channel.
template <typename Attach> void DecodeAll(benchmark::State& state, Attach attach) {
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("sox or the audio library is not available");
        return;
    }
    std::vector<int16_t> buffer(8192 * 2);
    for (auto _ : state) {
        const ka::Handle h = ka::StreamCreateFile(f.file.toStdString(), 0, 0, ka::STREAM_DECODE);
        attach(h);
        while (ka::ChannelGetData(h, buffer.data(), buffer.size() * 2) > 0) {
        }
        ka::StreamFree(h);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

void SetUpChain(ks::TSoundChain& chain) {
    chain.equalizer().setFlags(true, true);
    for (int i = 0; i < ks::kBandCount; ++i)
        chain.equalizer().setBandPosition(i, kBars[i]);
    chain.equalizer().setPreampPosition(-4);
    chain.equalizer().setReverbPosition(kReverb);
}

// The player's own road with its default settings: an MP3 through a tempo
// stream (tempo and pitch neutral) and the sound chain as a first start sets
// it (equalizer on with its bands at 0 dB, the pre-amp compressor, reverb at
// its minimum, auto-gain), read as floats. The label is a hash of every
// output sample: the same label before and after a change of the chain's
// code proves the output did not move by one bit.
void BM_PlayerDefaultsMp3(benchmark::State& state) {
    TFixture& f = Fixture();
    const QString mp3 = f.dir.filePath("music.mp3");
    if (!f.ok ||
        (!QFile::exists(mp3) &&
         QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", f.file,
                                      "-c:a", "libmp3lame", "-b:a", "192k", mp3}) != 0)) {
        state.SkipWithError("ffmpeg or the audio library is not available");
        return;
    }
    constexpr uint32_t kFloatData = 0x40000000;
    std::vector<float> buffer(4096 * 2);
    uint64_t hash = 0;
    for (auto _ : state) {
        ks::TSoundChain chain;
        const ka::Handle source = ka::StreamCreateFile(mp3.toStdString(), 0, 0, ka::STREAM_DECODE);
        const ka::Handle h = ka::TempoCreate(source, ka::STREAM_DECODE | ka::FX_FREESOURCE);
        chain.attachChannel(h);
        hash = 1469598103934665603ull; // FNV-1a over the samples' bit patterns
        for (;;) {
            const int32_t got =
                ka::ChannelGetData(h, buffer.data(), uint32_t(buffer.size() * 4) | kFloatData);
            if (got <= 0)
                break;
            const auto* words = reinterpret_cast<const uint32_t*>(buffer.data());
            for (int32_t i = 0; i < got / 4; ++i)
                hash = (hash ^ words[i]) * 1099511628211ull;
        }
        ka::StreamFree(h);
    }
    state.SetLabel("output hash " + std::to_string(hash));
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DecodeOnly(benchmark::State& state) {
    DecodeAll(state, [](ka::Handle) {});
}

void BM_SoundChain(benchmark::State& state) {
    ks::TSoundChain chain;
    SetUpChain(chain);
    DecodeAll(state, [&](ka::Handle h) { chain.attachChannel(h); });
}

void BM_SoundChainWithLadspaAmp(benchmark::State& state) {
    ks::TSoundChain chain;
    SetUpChain(chain);
    if (!QFile::exists("/usr/lib/ladspa/amp_1181.so") ||
        !chain.choosePlugin("/usr/lib/ladspa/amp_1181.so", 0)) {
        state.SkipWithError("swh-plugins not installed");
        return;
    }
    DecodeAll(state, [&](ka::Handle h) { chain.attachChannel(h); });
}

// SoX: ten peaking bands at the same centres, widths and gains, and a reverb.
void BM_SoxEqualizerReverb(benchmark::State& state) {
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("sox is not available");
        return;
    }
    QStringList args = {"-q", f.file, "-n"};
    for (int i = 0; i < ks::kBandCount; ++i)
        args << "equalizer" << QString::number(ks::EqBands()[i].centre) << "2.5o"
             << QString::number(ks::BandGainDb(kBars[i]));
    args << "reverb"
         << "50";
    for (auto _ : state)
        if (QProcess::execute("sox", args) != 0)
            state.SkipWithError("sox failed");
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_PlayerDefaultsMp3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundChain)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundChainWithLadspaAmp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxEqualizerReverb)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
