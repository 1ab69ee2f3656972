// Play, pause, resume, stop, next, previous, the advance at the end of a
// track and the fade-out over its last seconds.
#include "engine/player.h"

#include "app/messages.h"
#include "app/remote_command.h"
#include "engine/audio_port.h"
#include "engine/display_texts.h"
#include "engine/playlist_navigator.h"
#include "playlist/play_order.h"
#include "playlist/playlist_entry.h"

#include <cmath>

void TPlayer::NotifyBand(const QString& code) {
    Q_EMIT bandNotice(code);
}

// With a channel open, the flag kept here answers; otherwise only an active video graph can be
// paused, so with neither medium the answer is false.
bool TPlayer::IsPaused() const {
    if (m_channel)
        return m_paused;
    return m_videoActive && m_video->IsPaused();
}

// A channel that has run out reports stopped, so it counts as not playing even though m_paused is
// false.
bool TPlayer::IsPlaying() const {
    if (m_channel)
        return !m_paused && m_audio.ChannelIsActive(m_channel) != ka::ACTIVE_STOPPED;
    return m_videoActive && !m_video->IsPaused();
}

bool TPlayer::ChannelActive() const {
    return m_channel && m_audio.ChannelIsActive(m_channel) != ka::ACTIVE_STOPPED;
}

// Play resumes a paused medium instead of restarting it. Otherwise it plays the selected entry,
// selecting the first when nothing is selected, and makes it current before rendering it; a
// missing or empty playlist does nothing.
void TPlayer::PlayMedia() {
    if (IsPaused()) {
        ResumeMedia();
        return;
    }
    if (!m_playlist || m_playlist->Count() == 0)
        return;
    if (m_playlist->SelectedIndex() < 0)
        m_playlist->Select(0);
    m_playlist->SetCurrentIndex(m_playlist->SelectedIndex());
    RenderMyItem(m_playlist->EntryAt(m_playlist->CurrentIndex()));
    NotifyBand(QStringLiteral("101"));
}

// Pause toggles, so pausing again resumes; with neither a channel nor a video it does nothing.
void TPlayer::PauseMedia() {
    if (!m_channel && !m_videoActive)
        return;
    if (IsPaused()) {
        ResumeMedia();
        return;
    }
    if (m_videoActive) {
        m_video->Pause();
    } else {
        m_paused = true;
        TAudioPort* audio = &m_audio;
        const ka::Handle h = m_channel;
        // Silent at once (pausing waits on nothing), and again in turn after
        // a resume that may still be queued behind a slow open.
        m_audio.ChannelPause(h);
        RunOnWorker([audio, h] { audio->ChannelPause(h); });
    }
    // Meters and the fade timer stop with the sound, so no fade tick changes the volume while
    // paused.
    m_sound->SetLevelMetersRunning(false);
    RunFadeTimer(false);
    Q_EMIT transportStateChanged();
    NotifyBand(QStringLiteral("102"));
}

// The audio play command goes through the worker, so it runs after any open or pause still queued
// there; the meters start at once.
void TPlayer::ResumeMedia() {
    if (!m_channel && !m_videoActive)
        return;
    if (m_videoActive) {
        m_video->Run();
    } else {
        m_paused = false;
        TAudioPort* audio = &m_audio;
        const ka::Handle h = m_channel;
        // An ended channel goes back to its start first: that waits on its decoder.
        RunOnWorker([audio, h] { audio->ChannelPlay(h, false); });
        m_sound->SetLevelMetersRunning(true);
    }
    // The time is forced visible and the fade timer restarted, so a resume within the last seconds
    // keeps fading.
    m_timeVisible = true;
    ShowTime();
    RunFadeTimer(true);
    Q_EMIT transportStateChanged();
    NotifyBand(QStringLiteral("101"));
}

// Timers stop first so that no tick reads the channel being freed, and NewMedium runs before the
// free so that no result of the old medium arrives afterwards. The display, progress and meters
// are then reset to zero.
void TPlayer::StopMedia() {
    RunFadeTimer(false);
    m_positionTimer->stop(); // nothing on screen changes while stopped
    NewMedium();             // cancels an open in progress and every signal still posted
    if (m_videoActive) {
        ClearVideo();
        m_visuals->StartVisualisation();
    } else if (m_channel) {
        FreeChannel(); // stops, then frees, on the worker
    }
    SetMarqueeText(IdleMarqueeText());
    m_elapsed = 0;
    m_trackLength = 0;
    m_timeVisible = true;
    ShowTime();
    SetProgress(0, m_progressMax, false);
    m_sound->SetLevelMetersRunning(false);
    m_sound->ResetLevelMeters();
    Q_EMIT channelReleased();
    Q_EMIT transportStateChanged();
    NotifyBand(QStringLiteral("105"));
}

// Makes index both the current and the selected entry, then renders it; each caller has already
// checked that the list is not empty.
void TPlayer::AdvanceTo(int index) {
    m_playlist->SetCurrentIndex(index);
    m_playlist->Select(index);
    RenderMyItem(m_playlist->EntryAt(index));
}

void TPlayer::NextMedia() {
    if (!m_playlist || m_playlist->Count() == 0)
        return;
    const int current = m_playlist->CurrentIndex();
    // The old entry loses its selection first, so only the new one stays selected.
    m_playlist->Deselect(current);
    AdvanceTo(TPlayOrder::Next(current, m_playlist->Count()));
    NotifyBand(QStringLiteral("107"));
}

void TPlayer::PreviousMedia() {
    if (!m_playlist || m_playlist->Count() == 0)
        return;
    const int current = m_playlist->CurrentIndex();
    m_playlist->Deselect(current);
    AdvanceTo(TPlayOrder::Previous(current, m_playlist->Count()));
    NotifyBand(QStringLiteral("106"));
}

// A cued entry already playing ends the work here. Otherwise TPlayOrder chooses from repeat,
// shuffle and the reverse flag, and the reverse flag counts only for a non-empty list.
void TPlayer::TrackEnded() {
    if (TakeCue()) // the next entry already plays from the frame after this one
        return;
    const bool listed = m_playlist && m_playlist->Count() > 0;
    switch (TPlayOrder::AfterTrackEnd(m_repeat, m_shuffle, listed && m_playlist->Reverse())) {
    case TPlayOrder::AfterEnd::Replay:
        // Replay restarts the same medium on the worker, behind any queued commands; the channel
        // call passes true where resume passes false.
        if (m_videoActive) {
            IVideoGraph* video = m_video;
            RunOnWorker([video] { video->Start(); }); // stops, then plays from the start
        } else if (m_channel) {
            m_paused = false;
            TAudioPort* audio = &m_audio;
            const ka::Handle h = m_channel;
            RunOnWorker([audio, h] { audio->ChannelPlay(h, true); });
        }
        ApplyVolume(); // the fade may have lowered it
        return;
    // Random plays the index FollowingIndex returns, where a negative index means no pick, and
    // makes it current without clearing the old selection.
    case TPlayOrder::AfterEnd::Random: {
        if (!listed)
            return;
        const int index = FollowingIndex(); // the pick made for the cue, if one was
        if (index < 0)
            return;
        m_playlist->SetCurrentIndex(index);
        RenderMyItem(m_playlist->EntryAt(index));
        m_playlist->Select(index);
        return;
    }
    case TPlayOrder::AfterEnd::Previous:
        PreviousMedia();
        return;
    // Next checks for a non-empty list here; PreviousMedia makes that check itself.
    case TPlayOrder::AfterEnd::Next:
        if (listed)
            NextMedia();
        return;
    }
}

// Only a real change drops the cue; the signal is emitted either way.
void TPlayer::SetRepeat(bool on) {
    if (on != m_repeat)
        DropCue(); // it was cued for the other order
    m_repeat = on;
    Q_EMIT repeatChanged(on);
}

void TPlayer::SetShuffle(bool on) {
    if (on != m_shuffle)
        DropCue();
    m_shuffle = on;
    Q_EMIT shuffleChanged(on);
}

// m_fading remembers whether playback runs, so a later change of fade time can start or stop the
// timer; with a fade time of zero the timer never runs.
void TPlayer::RunFadeTimer(bool playing) {
    m_fading = playing;
    if (playing && m_settings.fadeTime > 0)
        m_fadeTimer.start();
    else
        m_fadeTimer.stop();
}

void TPlayer::SetFadeTime(int ms) {
    m_settings.fadeTime = ms;
    RunFadeTimer(m_fading);
}

// For example, a 200-second track gives length 200000; at position 197000 with fadeTime 5000, 3000
// ms are left, which is under 5000, so FadeVolume(3000, 5000, m_volume) is applied. Nothing
// happens when muted, with no medium, or when the length is unknown.
void TPlayer::FadeTick() {
    const int64_t length = int64_t(m_trackLength) * 1000;
    const int fadeTime = m_settings.fadeTime;
    if ((!m_channel && !m_videoActive) || length == 0 || fadeTime == 0 || m_mute)
        return;
    // The video position is the default; an open channel replaces it with its byte position
    // converted to milliseconds, clamped at zero.
    int64_t position = std::llround(VideoPositionMs());
    if (m_channel) {
        const double seconds =
            m_audio.ChannelBytes2Seconds(m_channel, m_audio.ChannelGetPosition(m_channel));
        position = std::max<int64_t>(0, std::llround(seconds * 1000));
    }
    if (length - position >= fadeTime)
        return;
    const float volume = FadeVolume(length - position, fadeTime, m_volume);
    // Video takes the volume times 10000 as an integer, so 0.5 becomes 5000; the channel takes the
    // float as it is.
    if (m_videoActive)
        m_video->SetVolume(int(std::lround(volume * 10000)));
    else
        m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_VOL, volume);
}

// Each remote command calls the same method as its button, so a remote pause also toggles.
void TPlayer::HandleRemoteCommand(const QString& text) {
    ::HandleRemoteCommand(text, [this](const TRemoteCommand& command) {
        switch (command.action) {
        case TRemoteAction::Play:
            PlayMedia();
            break;
        case TRemoteAction::Pause:
            PauseMedia();
            break;
        case TRemoteAction::SetVolume:
            SetVolume(command.volume);
            break;
        case TRemoteAction::Mute:
            ToggleMute();
            break;
        case TRemoteAction::Stop:
            StopMedia();
            break;
        case TRemoteAction::Previous:
            PreviousMedia();
            break;
        case TRemoteAction::Next:
            NextMedia();
            break;
        }
    });
}

void TPlayer::OpenButton(bool hasCdDrive, const std::function<void()>& addFile) {
    if (!hasCdDrive) {
        if (addFile)
            addFile();
        return;
    }
    if (m_audio.CDDoorIsOpen(0)) {
        m_audio.CDDoor(0, ka::CD_DOOR_CLOSE);
        return;
    }
    if (m_entry && m_entry->Ext.get() == QLatin1String(".cda"))
        StopMedia();
    m_audio.CDDoor(0, ka::CD_DOOR_OPEN);
}
