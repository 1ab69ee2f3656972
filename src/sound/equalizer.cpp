#include "sound/equalizer.h"

#include <algorithm>

namespace ks {

namespace {

constexpr float kBandwidthOctaves = 2.5f;
constexpr float kReverbTimeMs = 1200;
constexpr float kReverbHighFreqRatio = 0.1f;
constexpr float kReverbInitialMix = -96;

ka::DampParams AutoGainParams() {
    ka::DampParams p;
    p.fTarget = 30000;
    p.fQuiet = 800;
    p.fRate = 0.02f;
    p.fGain = 1;
    p.fDelay = 0.5f;
    p.lChannel = ka::BFX_CHANALL; // a level normaliser acting on all channels alike
    return p;
}

} // namespace

TEqualizer::TEqualizer() = default;

void TEqualizer::ApplyEqualizer() {
    // A second attach on the same channel must not stack a second set of effects.
    removeEqEffects();
    if (m_enabled && m_channel != 0) {
        m_fxPeakEq = ka::ChannelSetFX(m_channel, ka::FX_BFX_PEAKEQ, kPeakEqPriority);
        m_fxPreamp = ka::ChannelSetFX(m_channel, ka::FX_DX8_COMPRESSOR, kPreampPriority);
        m_fxReverb = ka::ChannelSetFX(m_channel, ka::FX_DX8_REVERB, kReverbPriority);
        for (int i = 0; i < kBandCount; ++i) {
            ka::PeakEqParams p;
            p.lBand = i;
            p.fBandwidth = kBandwidthOctaves;
            p.fQ = 0;
            p.fCenter = EqBands()[i].centre;
            p.fGain = 0;
            p.lChannel = ka::BFX_CHANALL;
            ka::FXSetParameters(m_fxPeakEq, &p);
        }
        ka::ReverbParams r;
        r.fInGain = 0;
        r.fReverbMix = kReverbInitialMix;
        r.fReverbTime = kReverbTimeMs;
        r.fHighFreqRTRatio = kReverbHighFreqRatio;
        ka::FXSetParameters(m_fxReverb, &r);
    }
    for (int i = 0; i < kBandCount; ++i)
        pushBand(i);
    pushPreamp();
    pushReverb();
    curveChanged();
}

void TEqualizer::removeEqEffects() {
    for (ka::HFX* fx : {&m_fxPeakEq, &m_fxPreamp, &m_fxReverb}) {
        if (*fx != 0)
            ka::ChannelRemoveFX(m_channel, *fx);
        *fx = 0;
    }
}

void TEqualizer::ApplyAutoGain() {
    // One auto-gain stage only, always the last one set (after the DSP plug-in).
    if (m_fxDamp != 0)
        ka::ChannelRemoveFX(m_channel, m_fxDamp);
    m_fxDamp = 0;
    if (m_autoGain && !m_autoGainSuspended && m_channel != 0) {
        m_fxDamp = ka::ChannelSetFX(m_channel, ka::FX_BFX_DAMP, kAutoGainPriority);
        const ka::DampParams p = AutoGainParams();
        ka::FXSetParameters(m_fxDamp, &p);
    }
}

void TEqualizer::pushBand(int band) {
    m_bandGain[band] = BandGainValue(m_bandPos[band]);
    if (m_fxPeakEq == 0)
        return;
    ka::PeakEqParams p;
    p.lBand = band;
    if (!ka::FXGetParameters(m_fxPeakEq, &p)) {
        p = ka::PeakEqParams{};
        p.lBand = band;
        p.fBandwidth = kBandwidthOctaves;
        p.fCenter = EqBands()[band].centre;
    }
    p.fGain = static_cast<float>(m_bandGain[band] / 3);
    ka::FXSetParameters(m_fxPeakEq, &p);
}

void TEqualizer::pushPreamp() {
    if (m_fxPreamp == 0)
        return;
    ka::CompressorParams p;
    ka::FXGetParameters(m_fxPreamp, &p);
    p.fGain = static_cast<float>(PreampGainDb(m_preampPos));
    p.fAttack = 10;
    p.fRelease = 200;
    p.fThreshold = -20;
    p.fRatio = 3;
    p.fPredelay = 4;
    ka::FXSetParameters(m_fxPreamp, &p);
}

void TEqualizer::pushReverb() {
    if (m_fxReverb == 0)
        return;
    ka::ReverbParams p;
    if (!ka::FXGetParameters(m_fxReverb, &p)) {
        p.fInGain = 0;
        p.fReverbTime = kReverbTimeMs;
        p.fHighFreqRTRatio = kReverbHighFreqRatio;
    }
    p.fReverbMix = static_cast<float>(ReverbMixDb(m_reverbPos));
    ka::FXSetParameters(m_fxReverb, &p);
}

void TEqualizer::setBandPosition(int band, int position) {
    if (band < 0 || band >= kBandCount)
        return;
    m_bandPos[band] = std::clamp(position, kBandMin, kBandMax);
    pushBand(band);
    info(bandInfoText(band));
    curveChanged();
}

void TEqualizer::setPreampPosition(int position) {
    m_preampPos = std::clamp(position, kPreampMin, kPreampMax);
    pushPreamp();
    curveChanged();
}

void TEqualizer::setReverbPosition(int position) {
    m_reverbPos = std::clamp(position, kReverbMin, kReverbMax);
    pushReverb();
    info(reverbInfoText());
}

void TEqualizer::setEnabled(bool on) {
    m_enabled = on;
    ApplyEqualizer();
}

void TEqualizer::toggleAutoGain() {
    m_autoGain = !m_autoGain;
    ApplyAutoGain();
}

QString TEqualizer::bandInfoText(int band) const {
    return SliderInfoText(QString::fromLatin1(EqBands().at(band).hint), m_bandPos.at(band));
}

QString TEqualizer::preampInfoText() const {
    return SliderInfoText(QStringLiteral("Gain"), m_preampPos);
}

QString TEqualizer::reverbInfoText() const {
    return ReverbInfoText(m_reverbPos);
}

void TEqualizer::info(const QString& text) {
    if (onInfoText)
        onInfoText(text);
}

void TEqualizer::curveChanged() {
    if (onCurveChanged)
        onCurveChanged();
}

} // namespace ks
