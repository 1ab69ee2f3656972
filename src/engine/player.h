// The playback engine: one current medium (an audio channel, normally a
// tempo stream over a decoding channel, or the video graph), the transport,
// the sound controls and the now-playing state. Windows show its state and
// forward user actions to it; it touches no widget.
//
// Threads: the player's state lives on the GUI thread; every call that may
// wait on media (opening, probing, seeking, starting, pausing and freeing a
// channel) runs on the player's worker (player_worker.h) in the order it was
// given. Each medium has a serial number: an open result, an end or a
// metadata signal that arrives for an older serial is dropped, and a channel
// opened for it is freed, never shown. Nothing waits for the worker.
//
// Gapless: a couple of seconds before a local file's end, the entry that
// follows in the play order (in shuffle, the random round's next pick, made
// then and kept for the end; with repeat, the same entry) is opened on the
// worker (an archive member is extracted first) and cued behind the playing
// channel with a sound chain of its own; the output starts it at the frame after the last one of
// the current track, and the track end makes it the current medium without opening anything again.
// Any other command drops the cue.
#pragma once

#include "audio/kaudio.h"
#include "engine/channel_opener.h"
#include "engine/engine_links.h"
#include "engine/player_worker.h"
#include "engine/sound_math.h"
#include "engine/ticker.h"
#include "engine/video_graph.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TAudioPort;
class IPlaylistNavigator;
struct TPlaylistEntry;
struct TMainSettings;

class TPlayer : public QObject {
    Q_OBJECT
public:
    enum class InitResult { Ok, IncorrectVersion, SoundEngineFailed };

    TPlayer(TAudioPort& audio, QObject* parent = nullptr);
    ~TPlayer() override;

    // What the engine asks of the rest of the program (engine_links.h);
    // nullptr: nothing. Each must outlive the player or be reset first.
    void SetPlaylist(IPlaylistNavigator* playlist) { m_playlist = playlist; }
    void SetSoundLink(ISoundLink* link);
    void SetVisualsLink(IVisualsLink* link);
    void SetSourcesLink(ISourcesLink* link);
    // nullptr restores the graph that opens nothing. The graph outlives the
    // player (its worker runs the graph's jobs until the player is gone).
    void SetVideoGraph(IVideoGraph* graph);
    // DVD menu, chapter and speed commands; nothing without a video.
    void DvdCommand(TDvdCommand command);
    bool VideoIsDvd() const { return m_videoActive && m_video->IsDvd(); }

    // ---- settings set by the options window and the settings file
    struct TSettings {
        int outputDevice = 1;
        int outputFrequency = 44100; // also the mixing rate of modules and MIDI
        uint32_t moduleSurround = 0; // 0, MUSIC_SURROUND or MUSIC_SURROUND2
        uint32_t modulePlayback = 0; // 0, MUSIC_PT1MOD or MUSIC_FT2MOD
        uint32_t moduleRamping = 0;  // 0, MUSIC_RAMP or MUSIC_RAMPS
        int fadeTime = 0;            // ms; 0 = no fade
        uint32_t ModuleFlags() const { return moduleSurround | modulePlayback | moduleRamping; }
    };
    const TSettings& Settings() const { return m_settings; }
    // The output and its rate take effect at the next InitEngine, the module
    // flags at the next open, the fade time at once.
    void SetOutputDevice(int device) { m_settings.outputDevice = device; }
    void SetOutputFrequency(int hz) { m_settings.outputFrequency = hz; }
    void SetModuleSurround(uint32_t flag) { m_settings.moduleSurround = flag; }
    void SetModulePlayback(uint32_t flag) { m_settings.modulePlayback = flag; }
    void SetModuleRamping(uint32_t flag) { m_settings.moduleRamping = flag; }
    void SetFadeTime(int ms);

    // Applies the sound controls, flags and formats read at start-up.
    void ApplySettings(const TMainSettings& s);
    // Copies the controls and flags back for writing.
    void StoreSettings(TMainSettings& s) const;

    // ---- opening
    InitResult InitEngine();
    // Opens at once on the calling thread: for the converter's worker and for
    // tests. The player itself opens on its own worker (RenderMyItem).
    ka::Handle OpenChannel(const QString& name, int mode);
    void RenderMyItem(TPlaylistEntry* entry);
    // The sound controls and the sound chain onto a new channel.
    void ApplyChannelSettings(ka::Handle channel, const std::any& trackSound = {});
    void AttachVideoSound(uint32_t sound);
    // The radio tuner's playable stream becomes the current channel and plays,
    // unless another command (play, stop, an open) came after serial was read
    // from MediumSerial(): then false, and the caller frees the stream.
    uint64_t MediumSerial() const { return m_mediumSerial; }
    bool AdoptChannel(ka::Handle stream, uint64_t serial);
    // The playlist or library is about to free this entry.
    void ForgetEntry(const TPlaylistEntry* entry);
    // A tag reader wrote this entry's tags and length (asked for by
    // RenderMyItem): the display follows when it is the one playing.
    void EntryTagsRead(const TPlaylistEntry* entry);
    // Frees the current medium, finishes the worker, stops all output and
    // frees the audio library (closing the program). Nothing posted by a
    // library thread reaches the player afterwards.
    void Shutdown();
    // A command still runs on the worker or its result has not arrived yet.
    bool Busy() const { return m_pendingJobs > 0; }
    // An internet address or file is being opened for the current entry.
    bool Opening() const { return m_openingSerial != 0; }

    // ---- transport
    void PlayMedia();
    void PauseMedia();
    void ResumeMedia();
    void StopMedia();
    void NextMedia();
    void PreviousMedia();
    void TrackEnded();
    void SetRepeat(bool on);
    void SetShuffle(bool on);
    void FadeTick();
    void HandleRemoteCommand(const QString& text);
    // The Open button: works the first CD drive's tray when there is a CD
    // drive (closing an open door; else stopping a playing CD track and
    // opening it), otherwise runs addFile (the playlist's "Add File").
    void OpenButton(bool hasCdDrive, const std::function<void()>& addFile);

    // ---- sound controls (slider positions)
    void SetVolume(int n);
    void SetMute(bool on);
    void ToggleMute() { SetMute(!m_mute); }
    void SetBalance(int position);
    void SetTempo(int position);
    void SetPitch(int position);
    void InitSampleRate(int rate);
    void SetSamplerate(int position);
    void SetTempoPanelVisible(bool on);

    // ---- now-playing display and seeking
    void SetMarqueeText(const QString& text);
    void UpdateSongLabelInfo(const TPlaylistEntry& entry);
    void ShowTime();
    void SetElapsed(double seconds);
    void UpdateTrackPosition();
    void ToggleTimeFormat();
    void BeginSeek();
    void UpdateProgressBar(int64_t position);
    void EndSeek(int64_t position);

    // ---- state
    ka::Handle CurrentChannel() const { return m_channel; }
    TPlaylistEntry* CurrentEntry() const { return m_entry; }
    bool VideoActive() const { return m_videoActive; }
    float NativeFrequency() const { return m_nativeFrequency; }
    int TrackLength() const { return m_trackLength; }
    int ElapsedSeconds() const { return m_elapsed; }
    bool ShowRemaining() const { return m_showRemaining; }
    bool TimeVisible() const { return m_timeVisible; }
    bool RepeatFlag() const { return m_repeat; }
    bool ShuffleFlag() const { return m_shuffle; }
    bool MuteFlag() const { return m_mute; }
    bool TempoPanelVisible() const { return m_tempoPanelVisible; }
    bool IsPaused() const;
    bool IsPlaying() const;

    int Volume() const { return m_volume; }
    int Balance() const { return m_balance; }
    int Tempo() const { return m_tempo; }
    int Pitch() const { return m_pitch; }
    int SampleRatePosition() const { return m_sampleRate; }
    const TSampleRateRange& SampleRateRange() const { return m_sampleRange; }

    const QString& MarqueeText() const { return m_marqueeText; }
    const QString& TimeText() const { return m_timeText; }
    const QString& InfoText() const { return m_infoText; }
    const QString& ChannelLabel() const { return m_channelLabel; }
    int64_t ProgressPosition() const { return m_progressPos; }
    int64_t ProgressMaximum() const { return m_progressMax; }
    bool ProgressEnabled() const { return m_progressEnabled; }

    const TChannelOpener& Opener() const { return m_opener; }
    bool PositionTimerActive() const { return m_positionTimer->isActive(); }
    // Hands the position display another tick of its pace (running if the
    // one before was).
    void UsePositionTicker(std::unique_ptr<TTicker> ticker);
    bool FadeTimerActive() const { return m_fadeTimer.isActive(); }

Q_SIGNALS:
    void marqueeTextChanged(const QString& text);
    void timeTextChanged(const QString& html);
    void infoTextChanged(const QString& text);
    void channelLabelChanged(const QString& text);
    void progressChanged();
    // A seek from any bar (or the bus) has reached the channel; position in bar units.
    void seeked(int64_t position);
    void soundControlsChanged();
    void sampleRateRangeChanged();
    void transportStateChanged(); // playing / paused / stopped
    void repeatChanged(bool on);
    void shuffleChanged(bool on);
    void muteChanged(bool on);
    void tempoPanelChanged(bool visible);
    void showRemainingChanged(bool on);
    void recordEnabledChanged(bool enabled);
    void messageBox(const QString& text);
    // A song starts or its tags came: "Artist: … - Title: …" (the tray's balloon).
    void songNotification(const QString& text);
    // The remote-command code of a change, for the desk band and desktop companions.
    void bandNotice(const QString& code);
    // The current channel was stopped or replaced (a radio tuner that handed
    // one over resets its status).
    void channelReleased();
    // The audio library is about to be freed: connections still being made end first.
    void engineClosing();

private:
    struct OpenRequest;
    struct OpenResult;
    static OpenResult OpenOnWorker(TAudioPort& audio, const OpenRequest& request,
                                   const std::shared_ptr<std::atomic<uint64_t>>& latest);
    // Opens on the worker (OpenOnWorker); then finish on this thread with the result.
    void OpenOnWorkerThen(const OpenRequest& request, void (TPlayer::*finish)(const OpenResult&));
    void FinishRender(const OpenResult& result);
    // The display and the signals of a channel that starts (or was handed
    // the output already).
    void ShowStarted(const OpenResult& result, bool handedOver);
    OpenRequest MakeOpenRequest(const TPlaylistEntry& entry, const QString& name) const;
    void InstallCueSignal(const OpenResult& result);
    // The sound controls onto a channel that is not the current one (a cue).
    void ApplyControls(ka::Handle channel);
    void PrepareNext();
    void FinishCue(const OpenResult& result);
    bool TakeCue(); // at a track end: true when the cued entry became the current one
    bool TakeRepeatCue();
    // The index of the entry that follows the current one at its end, or -1
    // when none is opened ahead (the same channel again, no list). In
    // shuffle the random pick is made once and kept for the end.
    int FollowingIndex();
    void DropCue();
    // Runs job on the worker; then done (if any) on this thread.
    void RunOnWorker(std::function<void()> job, std::function<void()> done = {});
    void NewMedium();  // a new serial: everything of the old medium is dropped
    void ClearVideo(); // stops and empties the graph on the worker
    void VideoEvent(TVideoEvent event, int64_t value);
    double VideoPositionMs() const;
    void InstallMetaSignal(ka::Handle source);
    void ParseStreamTitle(ka::Handle source);
    void FreeChannel();
    void ApplyVolume(); // slider volume to channel and graph, unless muted
    void SetInfoText(const QString& text);
    void SetTimeText(const QString& html);
    void SetProgress(int64_t position, int64_t maximum, bool enabled);
    void InstallEndSignal(const QString& ext, int64_t length);
    // The output device could not be opened for the channel: the library
    // stopped it; the medium is stopped and the reason shown.
    void InstallOutputFailSignal();
    void OutputFailed(uint32_t code);
    void AdvanceTo(int index);
    bool ChannelActive() const;
    void NotifyBand(const QString& code);

    TAudioPort& m_audio;
    TChannelOpener m_opener;
    TSettings m_settings;
    IPlaylistNavigator* m_playlist = nullptr;
    ISoundLink m_noSound;
    IVisualsLink m_noVisuals;
    ISourcesLink m_noSources;
    ISoundLink* m_sound = &m_noSound;
    IVisualsLink* m_visuals = &m_noVisuals;
    ISourcesLink* m_sources = &m_noSources;
    std::unique_ptr<IVideoGraph> m_nullGraph;
    IVideoGraph* m_video;

    // The worker and the mailbox go last (declared first): their jobs use the
    // port and the other members.
    ka::Handle m_channel = 0;
    ka::Handle m_streamSource = 0; // the internet stream under m_channel, for its titles
    bool m_paused = false;         // as last commanded; the worker may not have run it yet
    uint64_t m_openingSerial = 0;
    int m_pendingJobs = 0;
    bool m_shutDown = false;
    TPlaylistEntry* m_entry = nullptr;
    // The cue: the next entry's channel, its open result, and the open in
    // progress (the entry it is for).
    ka::Handle m_cued = 0;
    TPlaylistEntry* m_cuedEntry = nullptr;
    std::shared_ptr<OpenResult> m_cuedResult;
    TPlaylistEntry* m_cueOpening = nullptr;
    TPlaylistEntry* m_randomPick = nullptr; // compared only, never read
    int m_randomPickIndex = -1;
    QString m_archiveCopy; // the extracted copy the current channel plays, if it is one
    bool m_videoActive = false;
    uint32_t m_videoSoundAttached = 0; // the video sound stream that has the effects
    bool m_videoBefore = false;        // a video played before the medium being opened
    float m_nativeFrequency = 0;
    int m_trackLength = 0;
    uint64_t m_mediumSerial = 0;
    QElapsedTimer m_renderClock; // since the last RenderMyItem, for the video's first picture

    int m_elapsed = 0;
    bool m_showRemaining = false;
    bool m_timeVisible = true;
    bool m_repeat = false;
    bool m_shuffle = false;
    bool m_mute = false;
    bool m_tempoPanelVisible = false;

    int m_volume = 82;
    int m_balance = 0;
    int m_tempo = 0;
    int m_pitch = 0;
    int m_sampleRate = 44100;
    TSampleRateRange m_sampleRange = SampleRateRangeFor(44100);

    QString m_marqueeText;
    QString m_timeText;
    QString m_infoText;
    QString m_channelLabel;
    int64_t m_progressPos = 0;
    int64_t m_progressMax = 0;
    bool m_progressEnabled = false;

    std::unique_ptr<TTicker> m_positionTimer;
    // Runs while something plays and a fade time is set: with none it would
    // only wake the program five times a second for nothing.
    QTimer m_fadeTimer;
    bool m_fading = false; // something plays: the fade timer runs if a fade time is set
    void RunFadeTimer(bool playing);

    std::shared_ptr<std::atomic<uint64_t>> m_latestSerial =
        std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<TGuiMailbox> m_mailbox;
    std::unique_ptr<TPlayerWorker> m_worker;
};
