// The equalizer's sound state and the effects it keeps on the current channel:
// ten peaking bands, a compressor used as pre-amp, a reverb and a dynamic
// amplifier (auto-gain). The window only shows this object and forwards the
// user's moves to it; the engine calls setChannel + ApplyEqualizer +
// ApplyAutoGain for every new channel (see sound_chain.h for the order).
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
    void setChannel(ka::Handle channel) { m_channel = channel; }
    ka::Handle channel() const { return m_channel; }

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
    void setAutoGainSuspended(bool on) { m_autoGainSuspended = on; }
    bool enabled() const { return m_enabled; }
    bool autoGain() const { return m_autoGain; }
    int bandPosition(int band) const { return m_bandPos.at(band); }
    int preampPosition() const { return m_preampPos; }
    int reverbPosition() const { return m_reverbPos; }
    // Band gain table: -position last applied to each band (drawn by the curve).
    const std::array<int, kBandCount>& bandGains() const { return m_bandGain; }

    ka::HFX peakEqHandle() const { return m_fxPeakEq; }
    ka::HFX preampHandle() const { return m_fxPreamp; }
    ka::HFX reverbHandle() const { return m_fxReverb; }
    ka::HFX autoGainHandle() const { return m_fxDamp; }

    // Info texts for the main window's label and a repaint request for the curve.
    std::function<void(const QString&)> onInfoText;
    std::function<void()> onCurveChanged;

    QString bandInfoText(int band) const;
    QString preampInfoText() const;
    QString reverbInfoText() const;

private:
    void pushBand(int band);
    void pushPreamp();
    void pushReverb();
    void removeEqEffects();
    void info(const QString& text);
    void curveChanged();

    ka::Handle m_channel = 0;
    bool m_enabled = true;
    bool m_autoGain = true;
    bool m_autoGainSuspended = false;
    std::array<int, kBandCount> m_bandPos{};
    std::array<int, kBandCount> m_bandGain{};
    int m_preampPos = 0;
    int m_reverbPos = 0;
    ka::HFX m_fxPeakEq = 0;
    ka::HFX m_fxPreamp = 0;
    ka::HFX m_fxReverb = 0;
    ka::HFX m_fxDamp = 0;
};

} // namespace ks
