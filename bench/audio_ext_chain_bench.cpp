// The equalizer window's full effect chain (ten peaking bands, compressor as
// pre-amp, reverb, dynamic amplifier) on 44.1 kHz stereo. The "x_realtime"
// counter is seconds of audio processed per second of CPU; the goal is 200.
#include "audio/ext/factories.h"
#include "audio/kaudio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr uint32_t kBlock = 1024; // frames per process call, as an output buffer slice

// The equalizer's ten bands, each at the gain `gainOf(band)` gives.
template <class GainOf> std::unique_ptr<ka::Effect> MakePeakEq(GainOf gainOf) {
    auto eq = ka::MakeEffect(ka::FX_BFX_PEAKEQ);
    const float centres[10] = {30, 60, 180, 360, 600, 1000, 3000, 6000, 12000, 16000};
    for (int i = 0; i < 10; ++i) {
        ka::PeakEqParams p;
        p.lBand = i;
        p.fBandwidth = 2.5f;
        p.fCenter = centres[i];
        p.fGain = gainOf(i);
        eq->setParameters(&p);
    }
    return eq;
}

std::vector<std::unique_ptr<ka::Effect>> MakeChain() {
    std::vector<std::unique_ptr<ka::Effect>> chain;
    // Every band active, none at 0 dB, so none is skipped.
    chain.push_back(MakePeakEq([](int i) { return i % 5 == 2 ? 1.f : float((i % 5) - 2); }));

    auto comp = ka::MakeEffect(ka::FX_DX8_COMPRESSOR);
    ka::CompressorParams c;
    c.fGain = 3;
    comp->setParameters(&c);
    chain.push_back(std::move(comp));

    auto reverb = ka::MakeEffect(ka::FX_DX8_REVERB);
    ka::ReverbParams r;
    r.fReverbMix = -10;
    r.fReverbTime = 1200;
    r.fHighFreqRTRatio = 0.1f;
    reverb->setParameters(&r);
    chain.push_back(std::move(reverb));

    auto damp = ka::MakeEffect(ka::FX_BFX_DAMP);
    ka::DampParams d;
    damp->setParameters(&d);
    chain.push_back(std::move(damp));
    return chain;
}

// state.range(0): -1 the whole chain, otherwise the index of one effect.
void BM_EqualizerChain(benchmark::State& state) {
    auto all = MakeChain();
    std::vector<std::unique_ptr<ka::Effect>> chain;
    for (size_t i = 0; i < all.size(); ++i)
        if (state.range(0) < 0 || state.range(0) == static_cast<int64_t>(i))
            chain.push_back(std::move(all[i]));
    std::vector<float> music(kBlock * 2 * 64);
    for (size_t i = 0; i < music.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const float v = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) +
                                           0.1 * std::sin(2 * M_PI * 3100 * t));
        music[2 * i] = v;
        music[2 * i + 1] = -v;
    }
    std::vector<float> block(kBlock * 2);
    size_t offset = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        std::copy_n(music.begin() + offset, block.size(), block.begin());
        offset = (offset + block.size()) % music.size();
        for (auto& fx : chain)
            fx->process(block.data(), kBlock, 2, kRate);
        benchmark::DoNotOptimize(block.data());
        frames += kBlock;
    }
    state.SetItemsProcessed(frames);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EqualizerChain)->Arg(-1)->ArgName("full");
BENCHMARK(BM_EqualizerChain)->DenseRange(0, 3)->ArgName("only"); // eq, comp, reverb, damp

// The chain as the player sets it up on a first start: bands at 0 dB, the
// pre-amp compressor at 0 dB, reverb at its minimum (-49 dB), auto-gain on,
// in the decoding thread's 2048-frame steps, on a minute of noise and a tone
// with quiet stretches. The label hashes every output sample: the same label
// before and after a change of the effects' code proves the output did not
// move by one bit (the block size, the input and the parameters fix it).
void BM_PlayerDefaultChain(benchmark::State& state) {
    constexpr uint32_t kStep = 2048;
    const size_t frames = size_t(kRate) * 60;
    std::vector<float> music(frames * 2);
    uint32_t x = 1;
    float pink = 0;
    for (size_t i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        pink = 0.97f * pink + 0.03f * (float(int(x >> 8) - (1 << 23)) / float(1 << 23));
        const float v = 0.3f * float(std::sin(2 * M_PI * 440 * double(i) / kRate)) + pink;
        music[2 * i] = v * (i / kRate % 7 == 3 ? 0.01f : 1.f);
        music[2 * i + 1] = -v * 0.5f;
    }
    std::vector<float> work(music.size());
    uint64_t hash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(music.begin(), music.end(), work.begin());
        std::vector<std::unique_ptr<ka::Effect>> chain;
        chain.push_back(MakePeakEq([](int) { return 0.f; }));
        auto comp = ka::MakeEffect(ka::FX_DX8_COMPRESSOR);
        ka::CompressorParams c; // the pre-amp at 0 dB: the defaults
        comp->setParameters(&c);
        chain.push_back(std::move(comp));
        auto reverb = ka::MakeEffect(ka::FX_DX8_REVERB);
        ka::ReverbParams r;
        r.fReverbMix = float(-0.012 * 16 * 16 * 16);
        r.fReverbTime = 1200;
        r.fHighFreqRTRatio = 0.1f;
        reverb->setParameters(&r);
        chain.push_back(std::move(reverb));
        auto damp = ka::MakeEffect(ka::FX_BFX_DAMP);
        ka::DampParams d; // the auto-gain's settings are the defaults
        damp->setParameters(&d);
        chain.push_back(std::move(damp));
        state.ResumeTiming();
        for (size_t at = 0; at < frames; at += kStep) {
            const uint32_t n = uint32_t(std::min<size_t>(kStep, frames - at));
            for (auto& fx : chain)
                fx->process(work.data() + at * 2, n, 2, kRate);
        }
        benchmark::DoNotOptimize(work.data());
        state.PauseTiming();
        hash = 1469598103934665603ull; // FNV-1a over the samples' bit patterns
        for (const float f : work) {
            uint32_t w;
            std::memcpy(&w, &f, sizeof w);
            hash = (hash ^ w) * 1099511628211ull;
        }
        state.ResumeTiming();
    }
    state.SetLabel("output hash " + std::to_string(hash));
    state.counters["x_realtime"] =
        benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayerDefaultChain)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
