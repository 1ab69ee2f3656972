/*
 * Turns a file's ReplayGain tags into one linear volume factor and puts that factor on an audio
 * channel as a stage that multiplies every sample. ChooseReplayGain picks track or album values by
 * mode and shuffle state, falls back to the other kind and then to the pre-amp, and lowers the
 * factor so the peak stays at full scale. TReplayGainStage::attach first removes the stage it put
 * earlier on the same channel, then installs a new one only when the factor is not 1.
 */
#include "sound/replay_gain.h"

#include <cmath>

namespace ks {

namespace {
// Decibels to a linear amplitude factor: 0 dB gives 1, -6 dB about 0.501, +6 dB about 1.995.
double DbToFactor(double db) {
    return std::pow(10.0, db / 20.0);
}
} // namespace

TReplayGainChoice ChooseReplayGain(const TReplayGainValues& v, const TReplayGainSettings& s,
                                   bool shuffle) {
    TReplayGainChoice c;
    if (s.mode == TReplayGainMode::Off)
        return c;
    // Shuffle mode takes album values only while the list plays in order; Track mode always takes
    // track values.
    const bool album =
        s.mode == TReplayGainMode::Album || (s.mode == TReplayGainMode::Shuffle && !shuffle);
    // The other kind stands in when the chosen one is missing.
    const std::optional<double> gain = album ? (v.albumGain ? v.albumGain : v.trackGain)
                                             : (v.trackGain ? v.trackGain : v.albumGain);
    // The peak follows whichever gain was taken, so a fallback gain is checked against its own
    // peak.
    const std::optional<double> peak = album ? (v.albumGain ? v.albumPeak : v.trackPeak)
                                             : (v.trackGain ? v.trackPeak : v.albumPeak);
    if (!gain) {
        c.factor = DbToFactor(s.preampDb);
        return c;
    }
    c.applies = true;
    c.factor = DbToFactor(*gain);
    // With +6 dB (factor about 1.995) and peak 0.8 the loudest sample would reach 1.596, so the
    // factor becomes 1 / 0.8 = 1.25. A missing or zero peak skips the cap.
    if (peak && *peak > 0 && c.factor * *peak > 1.0)
        c.factor = 1.0 / *peak;
    return c;
}

void TReplayGainStage::attach(ka::Handle channel, const TReplayGainChoice& choice) {
    // The stage belongs to the channel: it goes with it when the channel is freed.
    if (m_dsp != 0 && channel == m_channel)
        ka::ChannelRemoveDSP(m_channel, m_dsp);
    m_dsp = 0;
    m_channel = channel;
    m_factor.reset();
    // A factor within 1e-6 of 1 attaches nothing, and factor() then reports 1 because m_factor was
    // reset.
    if (channel == 0 || std::abs(choice.factor - 1.0) < 1e-6)
        return;
    // The callback holds its own copy of the shared pointer, so the factor lives as long as the
    // DSP callback does, not only as long as this stage.
    auto factor = std::make_shared<std::atomic<float>>(float(choice.factor));
    m_factor = factor;
    m_dsp = ka::ChannelSetDSP(
        channel,
        [factor](ka::HDSP, ka::Handle, float* samples, uint32_t frames, uint32_t chans, uint32_t) {
            const float f = factor->load(std::memory_order_relaxed);
            // Frames times channels values are scaled in place.
            const size_t n = size_t(frames) * chans;
            for (size_t i = 0; i < n; ++i)
                samples[i] *= f;
        },
        kReplayGainPriority);
}

} // namespace ks
