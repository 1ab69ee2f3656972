/*
 * Keeps the slider positions and flags and mirrors them into effects on up to two channels, the
 * current one and a cued one. Each attach call first removes what the Effects record holds, so
 * attach calls can repeat safely. Each push call reads the effect's parameters, changes only the
 * value a slider drives and writes them back; it does nothing when the handle is 0. Slider setters
 * store the clamped position, push it to both channels and then notify the window through the
 * optional callbacks.
 */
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

void TEqualizer::setChannel(ka::Handle channel) {
    // The same channel keeps its effects. Only a new channel resets the record, whose handles stay
    // 0 until ApplyEqualizer and ApplyAutoGain attach new ones.
    if (channel == m_current.channel)
        return;
    // The old channel's effects stay on it and go when it is freed.
    m_current = Effects{};
    m_current.channel = channel;
}

void TEqualizer::cueChannel(ka::Handle channel, bool autoGainSuspended) {
    // The record is replaced without removing the effects on the channel it held before.
    m_cued = Effects{};
    m_cued.channel = channel;
    m_cued.autoGainSuspended = autoGainSuspended;
    attachEqEffects(m_cued);
    attachAutoGain(m_cued);
}

void TEqualizer::startCuedChannel() {
    // Without a cue, the current channel stays as it is.
    if (m_cued.channel == 0)
        return;
    m_current = m_cued;
    m_cued = {};
}

void TEqualizer::ApplyEqualizer() {
    // The gain table is rebuilt from the positions before attaching, because the band pushes read
    // from the table.
    for (int i = 0; i < kBandCount; ++i)
        m_bandGain[i] = BandGainValue(m_bandPos[i]);
    forEachChannel([this](Effects& e) { attachEqEffects(e); });
    curveChanged();
}

void TEqualizer::attachEqEffects(Effects& e) {
    // A second attach on the same channel must not stack a second set of effects.
    removeEqEffects(e);
    // When disabled, or with no channel, only the removal happens and the pushes below return at
    // once.
    if (m_enabled && e.channel != 0) {
        e.peakEq = ka::ChannelSetFX(e.channel, ka::FX_BFX_PEAKEQ, kPeakEqPriority);
        e.preamp = ka::ChannelSetFX(e.channel, ka::FX_DX8_COMPRESSOR, kPreampPriority);
        e.reverb = ka::ChannelSetFX(e.channel, ka::FX_DX8_REVERB, kReverbPriority);
        // Every band starts flat at its centre frequency and the reverb starts at a -96 dB mix;
        // the pushes below then apply the slider values.
        for (int i = 0; i < kBandCount; ++i) {
            ka::PeakEqParams p;
            p.lBand = i;
            p.fBandwidth = kBandwidthOctaves;
            p.fQ = 0;
            p.fCenter = EqBands()[i].centre;
            p.fGain = 0;
            p.lChannel = ka::BFX_CHANALL;
            ka::FXSetParameters(e.peakEq, &p);
        }
        ka::ReverbParams r;
        r.fInGain = 0;
        r.fReverbMix = kReverbInitialMix;
        r.fReverbTime = kReverbTimeMs;
        r.fHighFreqRTRatio = kReverbHighFreqRatio;
        ka::FXSetParameters(e.reverb, &r);
    }
    for (int i = 0; i < kBandCount; ++i)
        pushBand(e, i);
    pushPreamp(e);
    pushReverb(e);
}

void TEqualizer::removeEqEffects(Effects& e) {
    for (ka::HFX* fx : {&e.peakEq, &e.preamp, &e.reverb}) {
        if (*fx != 0)
            ka::ChannelRemoveFX(e.channel, *fx);
        *fx = 0;
    }
}

void TEqualizer::ApplyAutoGain() {
    forEachChannel([this](Effects& e) { attachAutoGain(e); });
}

void TEqualizer::attachAutoGain(Effects& e) {
    // One auto-gain stage only, always the last one set (after the DSP plug-in).
    if (e.damp != 0)
        ka::ChannelRemoveFX(e.channel, e.damp);
    e.damp = 0;
    if (m_autoGain && !e.autoGainSuspended && e.channel != 0) {
        e.damp = ka::ChannelSetFX(e.channel, ka::FX_BFX_DAMP, kAutoGainPriority);
        const ka::DampParams p = AutoGainParams();
        ka::FXSetParameters(e.damp, &p);
    }
}

void TEqualizer::pushBand(const Effects& e, int band) {
    if (e.peakEq == 0)
        return;
    ka::PeakEqParams p;
    p.lBand = band;
    // If the band's parameters cannot be read, they are rebuilt from the band table so the push
    // still writes a complete band.
    if (!ka::FXGetParameters(e.peakEq, &p)) {
        p = ka::PeakEqParams{};
        p.lBand = band;
        p.fBandwidth = kBandwidthOctaves;
        p.fCenter = EqBands()[band].centre;
    }
    // Integer division of the table value: gain 7 gives 2 dB and -7 gives -2 dB.
    p.fGain = static_cast<float>(m_bandGain[band] / 3);
    ka::FXSetParameters(e.peakEq, &p);
}

void TEqualizer::pushPreamp(const Effects& e) {
    if (e.preamp == 0)
        return;
    ka::CompressorParams p;
    ka::FXGetParameters(e.preamp, &p);
    // Half the negated position, truncated: -6 gives 3 dB and 5 gives -2 dB.
    p.fGain = static_cast<float>(PreampGainDb(m_preampPos));
    p.fAttack = 10;
    p.fRelease = 200;
    p.fThreshold = -20;
    p.fRatio = 3;
    p.fPredelay = 4;
    ka::FXSetParameters(e.preamp, &p);
}

void TEqualizer::pushReverb(const Effects& e) {
    if (e.reverb == 0)
        return;
    ka::ReverbParams p;
    // If the reverb's parameters cannot be read, the default time and ratio are used and only the
    // mix follows the slider.
    if (!ka::FXGetParameters(e.reverb, &p)) {
        p.fInGain = 0;
        p.fReverbTime = kReverbTimeMs;
        p.fHighFreqRTRatio = kReverbHighFreqRatio;
    }
    p.fReverbMix = static_cast<float>(ReverbMixDb(m_reverbPos));
    ka::FXSetParameters(e.reverb, &p);
}

void TEqualizer::setBandPosition(int band, int position) {
    if (band < 0 || band >= kBandCount)
        return;
    // An out-of-range band is ignored. The position is clamped, so 20 becomes 15 and the table
    // value -15.
    m_bandPos[band] = std::clamp(position, kBandMin, kBandMax);
    m_bandGain[band] = BandGainValue(m_bandPos[band]);
    forEachChannel([&](const Effects& e) { pushBand(e, band); });
    info(bandInfoText(band));
    curveChanged();
}

void TEqualizer::setPreampPosition(int position) {
    m_preampPos = std::clamp(position, kPreampMin, kPreampMax);
    forEachChannel([this](const Effects& e) { pushPreamp(e); });
    // The pre-amp moves the curve's dotted line but posts no info text.
    curveChanged();
}

void TEqualizer::setReverbPosition(int position) {
    m_reverbPos = std::clamp(position, kReverbMin, kReverbMax);
    forEachChannel([this](const Effects& e) { pushReverb(e); });
    // The reverb has no place on the curve, so only the info text is sent.
    info(reverbInfoText());
}

void TEqualizer::setEnabled(bool on) {
    m_enabled = on;
    // Switching off removes the three equalizer effects; switching on attaches them again with the
    // current positions.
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
    // Either callback may be left unset, and then nothing is sent.
    if (onInfoText)
        onInfoText(text);
}

void TEqualizer::curveChanged() {
    if (onCurveChanged)
        onCurveChanged();
}

} // namespace ks
