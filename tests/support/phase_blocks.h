// Blocks for the visual renderers that depend only on a phase: a renderer
// made afresh for each paint draws the same frame for the same phase,
// whoever asks, so two ways of painting it can be compared.
#pragma once

#include "vis/block_source.h"

#include <cmath>

class TPhaseSource : public TBlockSource {
public:
    int Phase = 0;
    uint32_t State() override { return ka::ACTIVE_PLAYING; }
    void FetchWaveform(TWaveformBlock& block) override {
        block.Clear();
        for (size_t i = 0; i < kWaveformRequestBytes / 4; ++i) {
            const double t = double(i) / 40.0 + Phase;
            block.SetFrame(i, int16_t(20000 * std::sin(t)), int16_t(12000 * std::cos(t * 3)));
        }
    }
    void FetchSpectrum(TSpectrumBlock& block) override {
        block.Clear();
        for (size_t i = 0; i < 1024; ++i)
            block.bins[i] = float(0.3 * (1 + std::sin(double(i) / 9.0 + Phase)) / (1 + i / 64.0));
    }
};
