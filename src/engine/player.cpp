/*
 * Plays one medium at a time, either on an audio channel of the port or through the video graph.
 * RenderMyItem checks and prepares an entry on the GUI thread, OpenOnWorker opens and measures it
 * on the worker, and FinishRender and then ShowStarted take over the result back on the GUI
 * thread. Each new medium advances m_mediumSerial, and every open, end, meta, failure and video
 * notice carries the serial it was made under and is dropped once that serial has moved on.
 * Library and graph threads reach the player only by posting to the mailbox, and frees that may
 * block are run on the worker.
 */
#include "engine/player.h"

#include "app/debug_log.h"
#include "app/media_catalogue.h"
#include "app/messages.h"
#include "engine/audio_port.h"
#include "engine/display_texts.h"
#include "engine/main_settings.h"
#include "engine/player_open.h"
#include "engine/playlist_navigator.h"
#include "engine/stream/stream_title.h"
#include "playlist/playlist_entry.h"

#include <QFileInfo>
#include <QUrl>

#include <cfenv>
#include <cmath>

namespace {
// Tempo stream over a decoding source; freeing it frees the source too.
constexpr uint32_t TempoFlags = ka::FX_FREESOURCE | 0x3;

// Only a strictly parsed URL with a scheme longer than one letter and a non-empty host passes, so
// a drive path such as C:/a.mp3, whose scheme would be the single letter c, is not taken as a URL.
bool IsValidUrl(const QString& name) {
    const QUrl url(name, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1 && !url.host().isEmpty();
}
} // namespace

TPlayer::TPlayer(TAudioPort& audio, QObject* parent)
    : QObject(parent), m_audio(audio), m_opener(audio),
      m_nullGraph(std::make_unique<IVideoGraph>()), m_video(m_nullGraph.get()),
      m_mailbox(std::make_shared<TGuiMailbox>(this)), m_worker(std::make_unique<TPlayerWorker>()) {
    // A 400 ms ticker drives UpdateTrackPosition; UsePositionTicker can put another in its place.
    UsePositionTicker(std::make_unique<TTimerTicker>(400));
    m_fadeTimer.setInterval(200);
    m_fadeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_fadeTimer, &QTimer::timeout, this, &TPlayer::FadeTick);
    m_marqueeText = IdleMarqueeText();
    m_timeText = DesignTimeText();
}

// The new ticker inherits whether the old one was running, so a replacement made during playback
// keeps ticking.
void TPlayer::UsePositionTicker(std::unique_ptr<TTicker> ticker) {
    const bool running = m_positionTimer && m_positionTimer->isActive();
    m_positionTimer = std::move(ticker);
    connect(m_positionTimer.get(), &TTicker::timeout, this, &TPlayer::UpdateTrackPosition);
    if (running)
        m_positionTimer->start();
}

// The mailbox closes first, so no posted callback reaches a player being destroyed; the cue and
// channel are then dropped, and Finish runs the frees they queued.
TPlayer::~TPlayer() {
    m_mailbox->Close();
    NewMedium();
    FreeChannel();
    m_worker->Finish(); // runs the frees still queued
}

// Each posted job is counted in m_pendingJobs until its done callback comes back through the
// mailbox on the GUI thread; after Shutdown the job runs inline and done is never called.
void TPlayer::RunOnWorker(std::function<void()> job, std::function<void()> done) {
    if (m_shutDown) { // the worker is gone: the orderly close frees inline
        job();
        return;
    }
    ++m_pendingJobs;
    m_worker->Post([this, job = std::move(job), done = std::move(done), box = m_mailbox] {
        job();
        box->Post([this, done] {
            --m_pendingJobs;
            if (done)
                done();
        });
    });
}

// The serial moves on and is published to m_latestSerial, which OpenOnWorker reads on the worker
// to detect a stale open; every signal installed under the old serial now drops its mail.
void TPlayer::NewMedium() {
    DropCue();
    m_randomPick = nullptr; // the pick was for the end of the old medium
    ++m_mediumSerial;
    m_latestSerial->store(m_mediumSerial);
    m_openingSerial = 0;
}

void TPlayer::SetVideoGraph(IVideoGraph* graph) {
    // A null graph falls back to the built-in graph that does nothing, so m_video is never null.
    m_video = graph ? graph : m_nullGraph.get();
    std::weak_ptr<TGuiMailbox> box = m_mailbox;
    // The graph's threads: only posted, and only for the medium it belongs to.
    m_video->SetEventSink([this, box](uint64_t serial, TVideoEvent event, int64_t value) {
        if (auto b = box.lock())
            b->Post([this, serial, event, value] {
                // Events of a graph opened for an earlier medium, or arriving after the video was
                // cleared, are ignored.
                if (serial == m_mediumSerial && m_videoActive)
                    VideoEvent(event, value);
            });
    });
}

void TPlayer::ClearVideo() {
    // The flags clear at once on the GUI thread, so later events are dropped and the next sound
    // stream is attached again; the graph's own Clear runs on the worker.
    m_videoActive = false;
    m_videoSoundAttached = 0;
    IVideoGraph* video = m_video;
    RunOnWorker([video] { video->Clear(); });
}

void TPlayer::VideoEvent(TVideoEvent event, int64_t value) {
    switch (event) {
    case TVideoEvent::Ended:
        TrackEnded();
        break;
    case TVideoEvent::Failed:
        // A failed video falls back to idle: position updates and fading stop, progress resets to
        // 0, the error shows and the visuals start.
        ClearVideo();
        m_positionTimer->stop();
        RunFadeTimer(false);
        SetProgress(0, m_progressMax, false);
        SetMarqueeText(Msg("SErrorLoadingFile"));
        m_visuals->StartVisualisation();
        Q_EMIT transportStateChanged();
        break;
    case TVideoEvent::FirstPicture:
        DebugLog(QStringLiteral("Video: first picture %1 ms after the open")
                     .arg(m_renderClock.elapsed()));
        break;
    case TVideoEvent::SoundStream:
        // The equalizer and the DSP plug-in act on the video's sound as on a track's.
        if (ka::Handle(value) == m_video->SoundChannel())
            AttachVideoSound(uint32_t(value));
        break;
    case TVideoEvent::LengthChanged: {
        // The value is in milliseconds: 2500 gives llround(2.5) = 3 seconds.
        const int64_t seconds = std::llround(double(value) * 0.001);
        // A file keeps the length it already had unless that was 0; a DVD always takes the new
        // one.
        if (m_trackLength == 0 || m_video->IsDvd())
            m_trackLength = int(seconds);
        SetProgress(m_progressPos, std::max<int64_t>(seconds, 0), m_progressEnabled);
        ShowTime();
        break;
    }
    }
}

double TPlayer::VideoPositionMs() const {
    return m_videoActive ? m_video->PositionMs() : 0;
}

void TPlayer::DvdCommand(TDvdCommand command) {
    if (m_videoActive)
        m_video->Dvd(command);
}

void TPlayer::ApplySettings(const TMainSettings& s) {
    m_showRemaining = s.TimeFormat;
    SetTempoPanelVisible(s.TempoVisible);
    SetBalance(s.Balance);
    SetRepeat(s.Repeat);
    SetShuffle(s.Shuffle);
    SetMute(s.Mute);
    SetVolume(s.Volume);
    SetTempo(s.Tempo);
    InitSampleRate(s.Samplerate);
    SetSamplerate(m_sampleRange.reference);
    SetPitch(s.Pitch);
    m_settings.outputFrequency = s.Frequency;
    m_settings.outputDevice = s.SelectedOutput;
}

void TPlayer::StoreSettings(TMainSettings& s) const {
    s.TimeFormat = m_showRemaining;
    s.TempoVisible = m_tempoPanelVisible;
    s.Balance = m_balance;
    s.Volume = m_volume;
    s.Repeat = m_repeat;
    s.Shuffle = m_shuffle;
    s.Mute = m_mute;
    s.Tempo = m_tempo;
    s.Samplerate = m_sampleRate;
    s.Pitch = m_pitch;
    s.Frequency = m_settings.outputFrequency;
    s.SelectedOutput = m_settings.outputDevice;
}

// Returns IncorrectVersion when the port's version differs in its upper 16 bits from the one
// expected; otherwise it tries the chosen output device and then device 0, both at the configured
// frequency.
TPlayer::InitResult TPlayer::InitEngine() {
    if ((m_audio.GetVersion() >> 16) != 0x0204)
        return InitResult::IncorrectVersion;
    const int rate = m_settings.outputFrequency;
    if (!m_audio.Init(m_settings.outputDevice, rate) && !m_audio.Init(0, rate))
        return InitResult::SoundEngineFailed;
    m_audio.SetConfig(ka::CONFIG_WMA_VIDEO, 0);
    m_audio.SetConfig(ka::CONFIG_MP4_VIDEO, 0);
    m_audio.SetConfig(ka::CONFIG_NET_PLAYLIST, 1);
    m_audio.SetConfig(ka::CONFIG_NET_PREBUF, 0);
    m_audio.SetConfigPtr(ka::CONFIG_NET_PROXY, std::string());
#ifdef __GLIBC__
    // Decoders and effects must never trap on an overflow or a denormal.
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    return InitResult::Ok;
}

// Opens on the calling thread with the current module settings, trying the audio file decoders,
// then a URL stream, then the video graph, which the converter never uses. A video open returns 0
// and records its outcome in m_videoActive.
ka::Handle TPlayer::OpenChannel(const QString& name, int mode) {
    m_opener.OutputFrequency = m_settings.outputFrequency;
    m_opener.ModuleSurround = m_settings.moduleSurround;
    m_opener.ModulePlayback = m_settings.modulePlayback;
    m_opener.ModuleRamping = m_settings.moduleRamping;
    ka::Handle h = 0;
    if (IsAudioFile(name))
        h = m_opener.OpenAudioFile(name, mode);
    if (!h && IsStreamUrl(name))
        h = m_audio.StreamCreateURL(name.toStdString(), TChannelOpener::FlagsFor(mode));
    if (!h && mode != TChannelOpener::DecodeForConverter && IsVideoFile(name))
        m_videoActive = m_video->Open(name, mode, m_mediumSerial).opened;
    return h;
}

void TPlayer::FreeChannel() {
    // The stream source and pause state are reset even when there is no channel.
    m_streamSource = 0;
    m_paused = false;
    if (!m_channel)
        return;
    TAudioPort* audio = &m_audio;
    const ka::Handle h = m_channel;
    m_channel = 0;
    // Silent at once (stopping waits on nothing); freeing joins the channel's
    // decoding thread, which may sit in a network read: on the worker.
    m_audio.ChannelStop(h);
    // Both StreamFree and MusicFree are called, so the handle's kind need not be known here.
    RunOnWorker([audio, h] {
        audio->ChannelStop(h);
        audio->StreamFree(h);
        audio->MusicFree(h);
    });
}

// Clears every pointer the player holds to entry; a null entry drops no cue.
void TPlayer::ForgetEntry(const TPlaylistEntry* entry) {
    if (m_entry == entry)
        m_entry = nullptr;
    if (m_randomPick == entry)
        m_randomPick = nullptr;
    if (entry && (m_cuedEntry == entry || m_cueOpening == entry))
        DropCue();
}

void TPlayer::EntryTagsRead(const TPlaylistEntry* entry) {
    // Fresh tags apply only to the current entry; while its open is still in flight, only the song
    // label changes.
    if (!entry || entry != m_entry)
        return;
    if (m_channel || m_videoActive) { // else FinishRender takes the length when it comes
        m_trackLength = entry->Length;
        ShowTime();
    }
    UpdateSongLabelInfo(*entry);
}

// The order matters. The closing signal goes out first; the medium, channel and video are dropped
// and their frees queued; Finish runs those frees. Only then is the mailbox closed and m_shutDown
// set, so later RunOnWorker calls run inline, and the audio port is stopped and freed.
void TPlayer::Shutdown() {
    Q_EMIT engineClosing();
    NewMedium();
    FreeChannel();
    if (m_videoActive)
        ClearVideo();
    m_positionTimer->stop();
    RunFadeTimer(false);
    m_worker->Finish(); // the last frees run; later commands run at once
    m_mailbox->Close();
    m_shutDown = true;
    m_pendingJobs = 0;
    m_audio.Stop();
    m_audio.Free();
}

// Worker thread. Opens the name with the first decoder that takes it, puts
// the tempo stream on top (or reopens 3..6 channels as a plain stream) and
// reads what the GUI needs. An open overtaken by a newer command frees what
// it made.
TPlayer::OpenResult TPlayer::OpenOnWorker(TAudioPort& audio, const OpenRequest& request,
                                          const std::shared_ptr<std::atomic<uint64_t>>& latest) {
    OpenResult r;
    r.serial = request.serial;
    r.name = request.name;
    // Compares the request's serial with the newest one the GUI thread published; any newer
    // command makes this open stale.
    auto stale = [&] { return latest->load() != request.serial; };
    if (stale())
        return r;
    OpenRequest extracted;
    // An archive member is first copied out by the extractor, and the open then uses the copy's
    // name, never as a URL.
    if (request.extract) {
        extracted = request;
        extracted.name = request.extract(request.name);
        extracted.isAudioFile = IsAudioFile(extracted.name);
        extracted.isStreamUrl = false;
        r.name = extracted.name;
    }
    const OpenRequest& req = request.extract ? extracted : request;
    TChannelOpener opener(audio);
    opener.OutputFrequency = request.outputFrequency;
    opener.ModuleSurround = request.moduleSurround;
    opener.ModulePlayback = request.modulePlayback;
    opener.ModuleRamping = request.moduleRamping;
    const auto open = [&](int mode) -> ka::Handle {
        ka::Handle h = 0;
        if (req.isAudioFile)
            h = opener.OpenAudioFile(req.name, mode);
        if (!h && req.isStreamUrl) {
            h = audio.StreamCreateURL(req.name.toStdString(), TChannelOpener::FlagsFor(mode));
            if (h)
                r.streamSource = h;
            else
                r.urlFailed = true;
        }
        return h;
    };
    const auto release = [&](ka::Handle h) {
        audio.StreamFree(h);
        audio.MusicFree(h);
    };
    // The first open decodes only, so the tempo stream can sit on top. A name no decoder takes may
    // still be a video, which is opened under the same serial unless the open is already stale.
    const ka::Handle decoding = open(TChannelOpener::DecodeForTempo);
    if (!decoding) {
        if (request.video && !stale())
            r.video =
                request.video->Open(request.name, TChannelOpener::DecodeForTempo, request.serial);
        return r;
    }
    audio.ChannelGetInfo(decoding, &r.info);
    // Seven or more channels are refused. Three to six are reopened as a plain playable channel,
    // which gets no tempo stream.
    if (r.info.chans >= 7) {
        release(decoding);
        r.tooManyChannels = true;
        return r;
    }
    if (r.info.chans >= 3) {
        release(decoding);
        // The first source was just freed; open sets streamSource again if the reopen is a URL
        // stream.
        r.streamSource = 0;
        r.channel = open(TChannelOpener::Playable);
    } else {
        r.channel = audio.TempoCreate(decoding, TempoFlags);
        if (!r.channel) // the source would be left without an owner
            release(decoding);
    }
    if (r.channel)
        r.length = audio.ChannelGetLength(r.channel);
    // Checked again after the slow open, so a result no one will take is freed here rather than
    // handed to the GUI thread.
    if (r.channel && stale()) {
        release(r.channel);
        r.channel = 0;
    }
    // The ReplayGain job runs only for a channel that will actually be used.
    if (r.channel && req.readSound)
        r.trackSound = req.readSound();
    return r;
}

// Refuses a CD track while ripping, and any name that is not an existing file, a URL, an archive
// member or a CD track. It then tears down the old medium and posts the open; FinishRender
// completes the start later.
void TPlayer::RenderMyItem(TPlaylistEntry* entry) {
    if (!entry || entry->FileName.isEmpty())
        return;
    const QString ext = entry->Ext.get();
    if (m_sources->RippingCd() && ext == QLatin1String(".cda")) {
        Q_EMIT messageBox(Msg("SCannotRipCd"));
        return;
    }
    QString name = entry->fileName();
    if (!entry->InArchive && !QFileInfo::exists(name) && !IsValidUrl(name) &&
        ext != QLatin1String(".cda")) {
        SetMarqueeText(MsgF("SFileNotFound", name));
        return;
    }

    m_entry = entry;
    // Tags are read now if they are missing, so ShowStarted finds the entry's length and title.
    if (!entry->TagsRead && m_playlist)
        m_playlist->ReadTagsNow(*entry);
    entry->Played = 1;

    // Remembered so that ShowStarted keeps the visuals stopped when one video follows another.
    m_videoBefore = m_videoActive;
    if (m_videoActive)
        ClearVideo();
    NewMedium();
    if (m_channel) {
        FreeChannel();
        // channelReleased goes out only when a channel was actually playing.
        Q_EMIT channelReleased();
        if (entry->InArchive)
            m_sources->ClearTempFolder();
    }
    SetProgress(0, m_progressMax, m_progressEnabled);
    m_sound->SetLevelMetersRunning(false);
    m_sound->ResetLevelMeters();

    OpenRequest request = MakeOpenRequest(*entry, name);
    if (entry->InArchive) // reading the archive is media access: on the worker
        request.extract = m_sources->ArchiveExtractor();
    if (IsVideoFile(name) || QFileInfo(name).isDir()) // a folder may be a DVD
        request.video = m_video;
    // A nonzero m_openingSerial marks an open in flight; AdoptChannel refuses while it is set.
    m_openingSerial = m_mediumSerial;
    m_renderClock.start();
    OpenOnWorkerThen(request, &TPlayer::FinishRender);
    Q_EMIT transportStateChanged();
}

void TPlayer::OpenOnWorkerThen(const OpenRequest& request,
                               void (TPlayer::*finish)(const OpenResult&)) {
    // The result is shared between the worker job and the done callback, so finish reads the
    // filled result on the GUI thread.
    auto result = std::make_shared<OpenResult>();
    TAudioPort* audio = &m_audio;
    auto latest = m_latestSerial;
    RunOnWorker(
        [audio, request, latest, result] { *result = OpenOnWorker(*audio, request, latest); },
        [this, finish, result] { (this->*finish)(*result); });
}

TPlayer::OpenRequest TPlayer::MakeOpenRequest(const TPlaylistEntry& entry,
                                              const QString& name) const {
    // Everything the worker needs is copied into the request, so OpenOnWorker reads no player
    // state; the ReplayGain job is asked for only for local audio files outside archives.
    OpenRequest request;
    request.serial = m_mediumSerial;
    request.name = name;
    request.isAudioFile = IsAudioFile(name);
    request.isStreamUrl = IsStreamUrl(name);
    request.outputFrequency = m_settings.outputFrequency;
    request.moduleSurround = m_settings.moduleSurround;
    request.modulePlayback = m_settings.modulePlayback;
    request.moduleRamping = m_settings.moduleRamping;
    if (!entry.InArchive && request.isAudioFile)
        request.readSound = m_sound->PrepareTrackSound(entry);
    return request;
}

// GUI thread, with the worker's open result: the rest of the start, unless a
// newer command replaced this medium meanwhile.
void TPlayer::FinishRender(const OpenResult& r) {
    // A result for a replaced medium has its channel freed on the worker and is otherwise ignored,
    // so a slow open never displaces a newer one.
    if (r.serial != m_mediumSerial) {
        if (r.channel) {
            TAudioPort* audio = &m_audio;
            const ka::Handle h = r.channel;
            RunOnWorker([audio, h] {
                audio->StreamFree(h);
                audio->MusicFree(h);
            });
        }
        return;
    }
    m_openingSerial = 0;
    const QString& name = r.name;
    if (r.urlFailed && !r.channel)
        Q_EMIT messageBox(MsgF("SFileNotFoundServer", name));
    for (const QString& error : r.video.errorNames)
        Q_EMIT messageBox(Msg(error.toLatin1().constData()));
    // A channel takes precedence over a video: the video counts only when no audio channel was
    // opened.
    m_videoActive = !r.channel && r.video.opened;
    if (r.tooManyChannels) {
        Q_EMIT messageBox(Msg("SChannelSupport"));
        Q_EMIT transportStateChanged();
        return;
    }
    if (!r.channel && !m_videoActive) {
        SetMarqueeText(Msg("SErrorLoadingFile"));
        Q_EMIT transportStateChanged();
        return;
    }
    m_channel = r.channel;
    ShowStarted(r, false);
}

// Serves both a fresh open (handedOver false) and a cued channel taking over (handedOver true);
// the latter already carries its sound settings and may already be playing.
void TPlayer::ShowStarted(const OpenResult& r, bool handedOver) {
    TPlaylistEntry* entry = m_entry;
    const QString& name = r.name;
    m_archiveCopy = entry && entry->InArchive ? name : QString();
    m_streamSource = r.streamSource;
    m_paused = false;
    m_nativeFrequency = float(r.info.freq);
    QString label = ChannelLabelPrefix(int(r.info.chans), m_videoActive);

    m_elapsed = 0;
    m_trackLength = entry ? entry->Length : 0;
    m_timeVisible = true;
    ShowTime();

    if (handedOver) // its sound settings went on with the cue
        m_sound->CuedChannelStarted();
    else
        ApplyChannelSettings(m_channel, r.trackSound);
    m_sound->TrackStarted(entry ? entry->Title.get() : QString(), name);

    InitSampleRate(int(std::lround(m_nativeFrequency)));
    SetSamplerate(m_sampleRate);
    label += KiloHertzText(m_sampleRate);
    m_channelLabel = label;
    Q_EMIT channelLabelChanged(m_channelLabel);

    int64_t maximum =
        m_videoActive ? int64_t(std::lround(m_video->DurationMs() * 0.001)) : r.length - 1;
    SetProgress(0, std::max<int64_t>(maximum, 0), true);

    if (m_videoBefore && m_videoActive)
        m_visuals->StopVisualisation();
    else
        m_visuals->StartVisualisation();

    if (m_videoActive) {
        IVideoGraph* video = m_video;
        RunOnWorker([video] { video->Start(); });
        const QFileInfo file(name);
        if (file.isFile()) // the same name with ".srt" beside the video
            m_visuals->LoadSubtitles(file.path() + u'/' + file.completeBaseName() +
                                     QStringLiteral(".srt"));
    } else {
        InstallEndSignal(entry ? entry->Ext.get() : QString(), r.length);
        InstallOutputFailSignal();
        if (m_streamSource)
            InstallMetaSignal(m_streamSource);
        else
            InstallCueSignal(r);
        // A new channel has nothing buffered: starting it waits on nothing
        // (and a cued one the output has not started yet starts now).
        const uint32_t active = handedOver ? m_audio.ChannelIsActive(m_channel) : 0;
        // A fresh channel is always started; a handed-over one only when it is paused or stopped.
        if (!handedOver || active == ka::ACTIVE_PAUSED || active == ka::ACTIVE_STOPPED)
            m_audio.ChannelPlay(m_channel, false);
    }

    if (m_playlist)
        m_playlist->RepaintCurrent();
    m_positionTimer->start();
    RunFadeTimer(true);
    m_sound->SetLevelMetersRunning(true);
    if (entry)
        UpdateSongLabelInfo(*entry);
    if (m_streamSource)
        ParseStreamTitle(m_streamSource);
    Q_EMIT recordEnabledChanged(true);
    Q_EMIT transportStateChanged();
}

bool TPlayer::AdoptChannel(ka::Handle stream, uint64_t serial) {
    // Takes over a stream opened elsewhere, but only when the serial matches, nothing plays and
    // nothing is being opened; otherwise it returns false and leaves the stream alone.
    if (!stream || m_shutDown || serial != m_mediumSerial || m_channel || m_videoActive ||
        m_openingSerial != 0)
        return false;
    NewMedium(); // signals of what played before never reach this stream
    m_channel = stream;
    m_streamSource = 0; // the tuner follows the station's titles itself
    m_paused = false;
    m_elapsed = 0;
    m_trackLength = 0;
    ApplyChannelSettings(m_channel);
    InstallOutputFailSignal();
    // A new channel has nothing buffered: starting it waits on nothing.
    m_audio.ChannelPlay(m_channel, false);
    m_visuals->StartVisualisation();
    SetProgress(0, 0, false);
    Q_EMIT recordEnabledChanged(true);
    Q_EMIT transportStateChanged();
    return true;
}

void TPlayer::InstallMetaSignal(ka::Handle source) {
    // The serial captured now lets a meta notice that arrives after a change of medium be dropped
    // on the GUI thread.
    const uint64_t serial = m_mediumSerial;
    std::weak_ptr<TGuiMailbox> box = m_mailbox;
    m_audio.ChannelSetSync(source, ka::SYNC_META, 0,
                           [this, box, serial](ka::HSYNC, ka::Handle channel, uint32_t) {
                               if (auto b = box.lock())
                                   b->Post([this, serial, channel] {
                                       if (serial == m_mediumSerial)
                                           ParseStreamTitle(channel);
                                   });
                           });
}

// The station's title goes into the entry of the medium it belongs to only.
void TPlayer::ParseStreamTitle(ka::Handle source) {
    // Notices from a source that is no longer the current stream are ignored; only the first
    // TAG_META string is used, and the repaint runs only when ApplyStreamTitle reports a change.
    if (!m_entry || source != m_streamSource)
        return;
    std::vector<std::string> tags;
    if (!m_audio.ChannelGetTags(source, ka::TAG_META, &tags) || tags.empty())
        return;
    if (!ApplyStreamTitle(*m_entry, tags.front()))
        return;
    UpdateSongLabelInfo(*m_entry);
    if (m_playlist)
        m_playlist->RepaintCurrent();
}

void TPlayer::InstallEndSignal(const QString& ext, int64_t length) {
    const uint64_t serial = m_mediumSerial;
    std::weak_ptr<TGuiMailbox> box = m_mailbox;
    auto post = [this, box, serial](ka::HSYNC, ka::Handle, uint32_t) {
        // Library thread: only the advance is posted, and only while the
        // player takes mail; a replaced medium's end is dropped there.
        if (auto b = box.lock())
            b->Post([this, serial] {
                if (serial == m_mediumSerial)
                    TrackEnded();
            });
    };
    // For .adx the end sync sits 8 before the length, clamped at 0: length 100 gives 92, length 5
    // gives 0.
    if (ext == QLatin1String(".adx"))
        m_audio.ChannelSetSync(m_channel, ka::SYNC_POS, uint64_t(std::max<int64_t>(length - 8, 0)),
                               post);
    else
        m_audio.ChannelSetSync(m_channel, ka::SYNC_END, 0, post);
}

// Both the start and the stream's own notice lead here; effects put on a
// playing stream a second time would restart from a fresh state, audibly.
void TPlayer::AttachVideoSound(uint32_t sound) {
    if (sound != m_videoSoundAttached) {
        m_sound->AttachChannel(ka::Handle(sound), {});
        m_videoSoundAttached = sound;
    }
    // The graph is told every time, even when the stream was already attached.
    m_video->SoundStreamAttached(sound);
}

void TPlayer::InstallOutputFailSignal() {
    const uint64_t serial = m_mediumSerial;
    std::weak_ptr<TGuiMailbox> box = m_mailbox;
    m_audio.ChannelSetSync(m_channel, ka::SYNC_DEV_FAIL, 0,
                           [this, box, serial](ka::HSYNC, ka::Handle, uint32_t code) {
                               if (auto b = box.lock())
                                   b->Post([this, serial, code] {
                                       if (serial == m_mediumSerial)
                                           OutputFailed(code);
                                   });
                           });
}

void TPlayer::OutputFailed(uint32_t code) {
    const QString text = MsgF("SOutputFailed", QString::number(code));
    DebugLog(text);
    StopMedia();
    SetMarqueeText(text); // after the stop, which shows the idle text
}

// The current channel gets mute or volume, pan, its sound chain (for a video, the graph's sound
// stream) and tempo and pitch through their setters. Any other channel is taken as the cue and
// gets only the raw control values.
void TPlayer::ApplyChannelSettings(ka::Handle channel, const std::any& trackSound) {
    if (channel != m_channel) { // the next track's, cued behind the current one
        ApplyControls(channel);
        m_sound->CueChannel(channel, trackSound);
        return;
    }
    if (m_mute) {
        m_audio.ChannelSetAttribute(channel, ka::ATTRIB_VOL, 0);
        m_video->SetVolume(0);
    } else {
        ApplyVolume();
    }
    m_audio.ChannelSetAttribute(channel, ka::ATTRIB_PAN, float(m_balance) / 100.0f);
    if (m_videoActive) { // a video's sound plays on the video graph's own stream
        AttachVideoSound(m_video->SoundChannel());
    } else {
        m_sound->AttachChannel(channel, trackSound);
        m_sound->SetLevelMetersRunning(true);
    }
    SetTempo(m_tempo);
    SetPitch(m_pitch);
}

void TPlayer::ApplyControls(ka::Handle channel) {
    // Volume 82 gives 0.82 and balance -100 gives -1.0; tempo and pitch are negated, so tempo 5
    // sets ATTRIB_TEMPO to -5.
    m_audio.ChannelSetAttribute(channel, ka::ATTRIB_VOL, m_mute ? 0.0f : float(m_volume) / 100.0f);
    m_audio.ChannelSetAttribute(channel, ka::ATTRIB_PAN, float(m_balance) / 100.0f);
    m_audio.ChannelSetAttribute(channel, ka::ATTRIB_TEMPO, float(-m_tempo));
    m_audio.ChannelSetAttribute(channel, ka::ATTRIB_TEMPO_PITCH, float(-m_pitch));
}

void TPlayer::SetSoundLink(ISoundLink* link) {
    // A null link restores the built-in link that does nothing, as in the two setters below, so
    // these members are never null.
    m_sound = link ? link : &m_noSound;
}

void TPlayer::SetVisualsLink(IVisualsLink* link) {
    m_visuals = link ? link : &m_noVisuals;
}

void TPlayer::SetSourcesLink(ISourcesLink* link) {
    m_sources = link ? link : &m_noSources;
}

void TPlayer::ApplyVolume() {
    // While muted nothing changes here. Otherwise the cued channel follows the current one, and
    // the video graph gets m_volume * 100 (82 becomes 8200).
    if (m_mute)
        return;
    m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_VOL, float(m_volume) / 100.0f);
    if (m_cued)
        m_audio.ChannelSetAttribute(m_cued, ka::ATTRIB_VOL, float(m_volume) / 100.0f);
    m_video->SetVolume(m_volume * 100);
}
