// Volume, mute, balance, tempo, pitch and sample rate: each slider position
// mapped onto the current channel (or the video graph) and shown as a text.
#include "engine/player.h"

#include "engine/audio_port.h"
#include "engine/display_texts.h"

#include <algorithm>
#include <cmath>

// Clamped to 0..100. An unchanged value is still reapplied when the channel's volume differs, e.g.
// a fade left 0.40 under a slider at 82. It returns with no channel, when muted, or when
// current*100 rounds half-even to n.
void TPlayer::SetVolume(int n) {
    n = std::clamp(n, 0, 100);
    if (n == m_volume) {
        float current = 0;
        m_audio.ChannelGetAttribute(m_channel, ka::ATTRIB_VOL, &current);
        // Nothing to do when the channel already has it (or there is none).
        if (!m_channel || m_mute || RoundHalfEven(current * 100) == n)
            return;
    }
    m_volume = n;
    ApplyVolume();
    // The band code is 103 plus the value, e.g. 10382.
    NotifyBand(QStringLiteral("103") + QString::number(n));
    SetInfoText(VolumeText(n));
    Q_EMIT soundControlsChanged();
}

// Mute zeroes the channel, the cue and the video directly; unmute goes through ApplyVolume to
// restore the slider volume. The band code is 104-1 or 1040.
void TPlayer::SetMute(bool on) {
    m_mute = on;
    if (on) {
        m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_VOL, 0);
        if (m_cued)
            m_audio.ChannelSetAttribute(m_cued, ka::ATTRIB_VOL, 0);
        m_video->SetVolume(0);
    } else {
        ApplyVolume();
    }
    Q_EMIT muteChanged(on);
    NotifyBand(QStringLiteral("104") + (on ? QStringLiteral("-1") : QStringLiteral("0")));
}

void TPlayer::SetBalance(int position) {
    // Clamped and snapped; the pan is position/100, e.g. -50 gives -0.5, and a video gets the raw
    // position instead.
    position = SnapBalance(std::clamp(position, -100, 100));
    m_balance = position;
    if (m_videoActive)
        m_video->SetBalance(position);
    else
        m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_PAN, float(position) / 100.0f);
    if (m_cued)
        m_audio.ChannelSetAttribute(m_cued, ka::ATTRIB_PAN, float(position) / 100.0f);
    SetInfoText(BalanceText(position));
    Q_EMIT soundControlsChanged();
}

void TPlayer::SetTempo(int position) {
    // Clamped to ±28 and given to the library negated: slider +10 sets tempo -10. The cue gets it
    // too, so the next track starts with it.
    m_tempo = std::clamp(position, -28, 28);
    SetInfoText(TempoText(m_tempo));
    if (m_channel)
        m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_TEMPO, float(-m_tempo));
    if (m_cued)
        m_audio.ChannelSetAttribute(m_cued, ka::ATTRIB_TEMPO, float(-m_tempo));
    Q_EMIT soundControlsChanged();
}

void TPlayer::SetPitch(int position) {
    // Same as tempo, clamped to ±24 and negated.
    m_pitch = std::clamp(position, -24, 24);
    SetInfoText(PitchText(m_pitch));
    if (m_channel)
        m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_TEMPO_PITCH, float(-m_pitch));
    if (m_cued)
        m_audio.ChannelSetAttribute(m_cued, ka::ATTRIB_TEMPO_PITCH, float(-m_pitch));
    Q_EMIT soundControlsChanged();
}

void TPlayer::InitSampleRate(int rate) {
    const TSampleRateRange range = SampleRateRangeFor(rate);
    // A rate without a range only clears the enabled flag, keeping the old limits and position;
    // otherwise the position resets to the range's reference.
    if (!range.enabled) {
        m_sampleRange.enabled = false;
    } else {
        m_sampleRange = range;
        m_sampleRate = range.reference;
    }
    Q_EMIT sampleRateRangeChanged();
}

void TPlayer::SetSamplerate(int position) {
    // Clamped only while the range is enabled; only the current channel gets it.
    if (m_sampleRange.enabled)
        position = std::clamp(position, m_sampleRange.minimum, m_sampleRange.maximum);
    m_sampleRate = position;
    SetInfoText(SampleRateText(position));
    if (m_channel)
        m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_TEMPO_FREQ, float(position));
    Q_EMIT soundControlsChanged();
}

void TPlayer::SetTempoPanelVisible(bool on) {
    m_tempoPanelVisible = on;
    Q_EMIT tempoPanelChanged(on);
}

void TPlayer::SetInfoText(const QString& text) {
    if (text == m_infoText)
        return;
    m_infoText = text;
    Q_EMIT infoTextChanged(text);
}
