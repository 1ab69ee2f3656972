// The equalizer's sound state and the effects it keeps on the current channel:
// ten peaking bands, a compressor used as pre-amp, a reverb and a dynamic
// amplifier (auto-gain). The window only shows this object and forwards the
// user's moves to it; the engine calls setChannel + ApplyEqualizer +
// ApplyAutoGain for every new channel (see sound_chain.h for the order).
// A channel cued behind the current one for a gapless start has effects of
// its own: the user's moves reach both, so the playing track is heard with
// them to its end and the next one starts with them.
#pragma once

#include "audio/kaudio.h"
#include "sound/eq_bands.h"

#include <QString>

#include <array>
#include <functional>

namespace ks {

// Effect priorities: effects run in descending priority, so the equalizer
// effects come first, then the DSP plug-in, then the auto-gain.
constexpr int kPeakEqPriority = 40;
constexpr int kPreampPriority = 30;
constexpr int kReverbPriority = 20;
constexpr int kDspPluginPriority = 10;
constexpr int kAutoGainPriority = 0;

class TEqualizer {
public:
    TEqualizer();

    // The channel the effects belong to (0: none; parameter calls then do nothing).
    void setChannel(ka::Handle channel);
    ka::Handle channel() const { return m_current.channel; }

    // The next track's channel, cued behind the current one: it gets the
    // equalizer effects and, unless its own ReplayGain applies
    // (autoGainSuspended), the auto-gain stage now. The current channel
    // keeps its own.
    void cueChannel(ka::Handle channel, bool autoGainSuspended);
    ka::Handle cuedChannel() const { return m_cued.channel; }
    // The cued channel became the current one (the old one has ended).
    void startCuedChannel();
    // The cue was dropped (its channel is freed by its owner).
    void dropCuedChannel() { m_cued = {}; }

    // Attach (enabled) or remove (disabled) the band, pre-amp and reverb
    // effects, then push every slider's value.
    void ApplyEqualizer();
    // Attach (enabled) or remove the dynamic amplifier.
    void ApplyAutoGain();

    // Slider change handlers; positions are clamped to the slider ranges.
    void setBandPosition(int band, int position);
    void setPreampPosition(int position);
    void setReverbPosition(int position);
    // On/off switch and Auto button.
    void setEnabled(bool on);
    void toggleAutoGain();
    // Initial flags from the settings, without touching any channel.
    void setFlags(bool enabled, bool autoGain) {
        m_enabled = enabled;
        m_autoGain = autoGain;
    }

    // While the track's own ReplayGain applies, no auto-gain stage is set
    // (the Auto switch keeps its state for the next track).
    void setAutoGainSuspended(bool on) { m_current.autoGainSuspended = on; }
    bool enabled() const { return m_enabled; }
    bool autoGain() const { return m_autoGain; }
    int bandPosition(int band) const { return m_bandPos.at(band); }
    int preampPosition() const { return m_preampPos; }
    int reverbPosition() const { return m_reverbPos; }
    // Band gain table: -position last applied to each band (drawn by the curve).
    const std::array<int, kBandCount>& bandGains() const { return m_bandGain; }

    // The current channel's effects.
    ka::HFX peakEqHandle() const { return m_current.peakEq; }
    ka::HFX preampHandle() const { return m_current.preamp; }
    ka::HFX reverbHandle() const { return m_current.reverb; }
    ka::HFX autoGainHandle() const { return m_current.damp; }

    // Info texts for the main window's label and a repaint request for the curve.
    std::function<void(const QString&)> onInfoText;
    std::function<void()> onCurveChanged;

    QString bandInfoText(int band) const;
    QString preampInfoText() const;
    QString reverbInfoText() const;

private:
    // The effects on one channel.
    struct Effects {
        ka::Handle channel = 0;
        ka::HFX peakEq = 0;
        ka::HFX preamp = 0;
        ka::HFX reverb = 0;
        ka::HFX damp = 0;
        bool autoGainSuspended = false;
    };
    void attachEqEffects(Effects& e);
    void attachAutoGain(Effects& e);
    void removeEqEffects(Effects& e);
    void pushBand(const Effects& e, int band);
    void pushPreamp(const Effects& e);
    void pushReverb(const Effects& e);
    // The current channel's effects, then the cued one's.
    template <class F> void forEachChannel(F f) {
        f(m_current);
        if (m_cued.channel != 0)
            f(m_cued);
    }
    void info(const QString& text);
    void curveChanged();

    Effects m_current;
    Effects m_cued;
    bool m_enabled = true;
    bool m_autoGain = true;
    std::array<int, kBandCount> m_bandPos{};
    std::array<int, kBandCount> m_bandGain{};
    int m_preampPos = 0;
    int m_reverbPos = 0;
};

} // namespace ks
