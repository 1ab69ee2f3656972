// The now-playing display: scrolling title text, time display, progress
// position, and seeking with the progress bar.
#include "engine/player.h"

#include "app/messages.h"
#include "engine/audio_port.h"
#include "engine/display_texts.h"
#include "playlist/playlist_entry.h"

#include <cmath>

// Emits on every call, even when the text is unchanged, unlike the time, progress and info
// setters.
void TPlayer::SetMarqueeText(const QString& text) {
    m_marqueeText = text;
    Q_EMIT marqueeTextChanged(text);
}

// The tray notification and the marquee both use the entry's artist and title; the marquee takes
// m_trackLength as it stands at the call.
void TPlayer::UpdateSongLabelInfo(const TPlaylistEntry& entry) {
    const QString artist = entry.Artist.get();
    const QString title = entry.Title.get();
    Q_EMIT songNotification(Msg("SArtist") + QStringLiteral(": ") + artist + QStringLiteral(" - ") +
                            Msg("STitle") + QStringLiteral(": ") + title);
    SetMarqueeText(SongLabelText(artist, title, m_trackLength));
}

void TPlayer::SetTimeText(const QString& html) {
    if (html == m_timeText)
        return;
    m_timeText = html;
    Q_EMIT timeTextChanged(html);
}

void TPlayer::ShowTime() {
    SetTimeText(TimeDisplayText(m_elapsed, m_trackLength, m_showRemaining, m_timeVisible));
}

// Without an active channel or a video, the shown time stays as it was. Remaining mode stores the
// rounded rest: a length of 200 at 37.6 s gives 162.
void TPlayer::SetElapsed(double seconds) {
    if (!ChannelActive() && !m_videoActive)
        return;
    m_elapsed = int(std::lround(m_showRemaining ? m_trackLength - seconds : seconds));
    ShowTime();
}

void TPlayer::SetProgress(int64_t position, int64_t maximum, bool enabled) {
    if (position == m_progressPos && maximum == m_progressMax && enabled == m_progressEnabled)
        return;
    m_progressPos = position;
    m_progressMax = maximum;
    m_progressEnabled = enabled;
    Q_EMIT progressChanged();
}

// A position tick: for audio the bar counts bytes, with a negative position shown as 0; for a
// video the bar counts seconds.
void TPlayer::UpdateTrackPosition() {
    if (ChannelActive()) {
        const int64_t position = m_audio.ChannelGetPosition(m_channel);
        SetProgress(std::max<int64_t>(position, 0), m_progressMax, m_progressEnabled);
        SetElapsed(m_audio.ChannelBytes2Seconds(m_channel, position));
    } else if (m_videoActive) {
        // The progress bar counts seconds while a video plays.
        const double seconds = VideoPositionMs() * 0.001;
        SetProgress(std::llround(seconds), m_progressMax, m_progressEnabled);
        SetElapsed(seconds);
    }
    // While paused, each tick flips the time's visibility, so it blinks at the ticker's pace.
    m_timeVisible = IsPaused() ? !m_timeVisible : true;
    ShowTime();
}

// Elapsed is recomputed in the new mode; the last ShowTime covers the case where nothing plays and
// SetElapsed returns early.
void TPlayer::ToggleTimeFormat() {
    m_showRemaining = !m_showRemaining;
    Q_EMIT showRemainingChanged(m_showRemaining);
    if (ChannelActive())
        SetElapsed(m_audio.ChannelBytes2Seconds(m_channel, m_audio.ChannelGetPosition(m_channel)));
    else if (m_videoActive)
        SetElapsed(VideoPositionMs() * 0.001);
    ShowTime();
}

// Keeps the ticker from moving the bar under the user's drag; EndSeek restarts it.
void TPlayer::BeginSeek() {
    m_positionTimer->stop();
}

// Only the display follows the drag: position is in bar units (seconds for a video, bytes for
// audio), and remaining time counts to the byte length minus one.
void TPlayer::UpdateProgressBar(int64_t position) {
    SetProgress(position, m_progressMax, m_progressEnabled);
    if (m_videoActive) {
        const int duration = int(std::lround(m_video->DurationMs() / 1000.0));
        m_elapsed = int(m_showRemaining ? duration - position : position);
    } else if (m_channel) {
        const double at = m_audio.ChannelBytes2Seconds(m_channel, position);
        const double end =
            m_audio.ChannelBytes2Seconds(m_channel, m_audio.ChannelGetLength(m_channel) - 1);
        m_elapsed = int(std::lround(m_showRemaining ? end - at : at));
    }
    ShowTime();
}

// A set fade time may have lowered the volume, so the slider volume returns unless muted. The
// channel seek runs on the worker, and seeked is emitted only if that channel is still current
// afterwards.
void TPlayer::EndSeek(int64_t position) {
    if (m_settings.fadeTime != 0 && !m_mute)
        ApplyVolume();
    // The bar stays where the user let go until the next tick reads the channel.
    SetProgress(position, m_progressMax, m_progressEnabled);
    if (m_videoActive) {
        m_video->SetPositionSeconds(double(position));
        Q_EMIT seeked(position);
    } else if (m_channel) {
        TAudioPort* audio = &m_audio;
        const ka::Handle h = m_channel;
        RunOnWorker([audio, h, position] { audio->ChannelSetPosition(h, position); },
                    [this, h, position] {
                        if (m_channel == h)
                            Q_EMIT seeked(position);
                    });
    }
    m_positionTimer->start();
}
