/*
 * Forwards each request to whatever channel the callback names at that moment; with no callback or
 * a zero handle, State reports stopped and the fetches leave the cleared block as it is.
 */
#include "vis/block_source.h"

uint32_t TChannelBlockSource::State() {
    const ka::Handle h = Channel();
    return h ? ka::ChannelIsActive(h) : uint32_t(ka::ACTIVE_STOPPED);
}

void TChannelBlockSource::FetchWaveform(TWaveformBlock& block) {
    block.Clear();
    if (const ka::Handle h = Channel())
        ka::ChannelGetData(h, block.bytes.data(), kWaveformRequestBytes);
}

void TChannelBlockSource::FetchSpectrum(TSpectrumBlock& block) {
    block.Clear();
    if (const ka::Handle h = Channel())
        ka::ChannelGetData(h, block.bins.data(), kSpectrumRequest);
}
