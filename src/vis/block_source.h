// Where the displays get their data blocks: an interface, so the displays can
// be driven by a channel of the audio library or by synthetic data.
#pragma once

#include "audio/kaudio.h"
#include "vis/vis_blocks.h"

#include <cstdint>
#include <functional>

class TBlockSource {
public:
    virtual ~TBlockSource() = default;
    // One of ka::ACTIVE_*.
    virtual uint32_t State() = 0;
    // Each fetch zero-fills the block first, so a failed fetch reads as silence.
    virtual void FetchWaveform(TWaveformBlock& block) = 0;
    virtual void FetchSpectrum(TSpectrumBlock& block) = 0;
};

// Copies what the current channel is playing now. Call on the GUI thread: the
// library hands out a copy and never waits for the audio thread's next block.
class TChannelBlockSource : public TBlockSource {
public:
    explicit TChannelBlockSource(std::function<ka::Handle()> currentChannel)
        : m_currentChannel(std::move(currentChannel)) {}

    uint32_t State() override;
    void FetchWaveform(TWaveformBlock& block) override;
    void FetchSpectrum(TSpectrumBlock& block) override;

private:
    ka::Handle Channel() const { return m_currentChannel ? m_currentChannel() : 0; }

    std::function<ka::Handle()> m_currentChannel;
};
