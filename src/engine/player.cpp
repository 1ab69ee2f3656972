#include "engine/player.h"

#include "app/media_catalogue.h"
#include "app/messages.h"
#include "engine/audio_port.h"
#include "engine/display_texts.h"
#include "engine/main_settings.h"
#include "engine/playlist_navigator.h"
#include "engine/video_graph.h"
#include "playlist/playlist_entry.h"

#include <QFileInfo>
#include <QUrl>

#include <cfenv>
#include <cmath>

namespace {
// Tempo stream over a decoding source; freeing it frees the source too.
constexpr uint32_t TempoFlags = ka::FX_FREESOURCE | 0x3;

bool IsValidUrl(const QString& name) {
    const QUrl url(name, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1 && !url.host().isEmpty();
}
} // namespace

TPlayer::TPlayer(TAudioPort& audio, QObject* parent)
    : QObject(parent), m_audio(audio), m_opener(audio),
      m_nullGraph(std::make_unique<IVideoGraph>()), m_video(m_nullGraph.get()) {
    m_positionTimer.setInterval(400);
    m_positionTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_positionTimer, &QTimer::timeout, this, &TPlayer::UpdateTrackPosition);
    m_fadeTimer.setInterval(200);
    m_fadeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_fadeTimer, &QTimer::timeout, this, &TPlayer::FadeTick);
    m_marqueeText = IdleMarqueeText();
    m_timeText = DesignTimeText();
}

TPlayer::~TPlayer() {
    FreeChannel();
}

void TPlayer::SetVideoGraph(IVideoGraph* graph) {
    m_video = graph ? graph : m_nullGraph.get();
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
    OutputFrequency = s.Frequency;
    OutputDevice = s.SelectedOutput;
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
    s.Frequency = OutputFrequency;
    s.SelectedOutput = OutputDevice;
}

TPlayer::InitResult TPlayer::InitEngine() {
    if ((m_audio.GetVersion() >> 16) != 0x0204)
        return InitResult::IncorrectVersion;
    if (!m_audio.Init(OutputDevice, OutputFrequency) && !m_audio.Init(0, OutputFrequency))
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

ka::Handle TPlayer::OpenChannel(const QString& name, int mode) {
    m_opener.OutputFrequency = OutputFrequency;
    m_opener.ModuleSurround = ModuleSurround;
    m_opener.ModulePlayback = ModulePlayback;
    m_opener.ModuleRamping = ModuleRamping;
    ka::Handle h = 0;
    if (IsAudioFile(name))
        h = m_opener.OpenAudioFile(name, mode);
    if (!h && IsStreamUrl(name)) {
        h = Hooks.OpenStreamUrl
                ? Hooks.OpenStreamUrl(name, mode)
                : m_audio.StreamCreateURL(name.toStdString(), TChannelOpener::FlagsFor(mode));
    }
    if (!h && mode != TChannelOpener::DecodeForConverter && IsVideoFile(name))
        m_videoActive = m_video->Open(name, mode);
    return h;
}

void TPlayer::FreeChannel() {
    if (!m_channel)
        return;
    m_audio.StreamFree(m_channel);
    m_audio.MusicFree(m_channel);
    m_channel = 0;
}

void TPlayer::ForgetEntry(const TPlaylistEntry* entry) {
    if (m_entry == entry)
        m_entry = nullptr;
}

void TPlayer::Shutdown() {
    ++m_mediumSerial;
    FreeChannel();
    if (m_videoActive) {
        m_video->Stop();
        m_video->Clear();
        m_videoActive = false;
    }
    m_positionTimer.stop();
    m_fadeTimer.stop();
    m_audio.Stop();
}

void TPlayer::RenderMyItem(TPlaylistEntry* entry) {
    if (!entry || entry->FileName.isEmpty())
        return;
    const QString ext = entry->Ext.get();
    if (Hooks.ConverterRipping() && ext == QLatin1String(".cda")) {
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
    if (!entry->TagsRead)
        Hooks.ReadTagsNow(*entry);
    entry->Played = 1;

    const bool videoBefore = m_videoActive;
    if (m_videoActive) {
        m_video->Clear();
        m_videoActive = false;
    }
    ++m_mediumSerial;
    if (m_channel) {
        FreeChannel();
        Hooks.ResetRadioStatus();
        if (entry->InArchive)
            Hooks.ClearTempFolder();
    }
    SetProgress(0, m_progressMax, m_progressEnabled);
    Hooks.StopLevelTimer();
    Hooks.ResetLevelMeters();

    if (entry->InArchive)
        name = Hooks.ExtractArchiveMember(*entry);

    const ka::Handle decoding = OpenChannel(name, TChannelOpener::DecodeForTempo);
    if (!decoding && !m_videoActive) {
        SetMarqueeText(Msg("SErrorLoadingFile"));
        Q_EMIT transportStateChanged();
        return;
    }

    ka::ChannelInfo info;
    if (decoding)
        m_audio.ChannelGetInfo(decoding, &info);
    m_nativeFrequency = float(info.freq);
    if (info.chans >= 7) {
        m_audio.StreamFree(decoding);
        m_audio.MusicFree(decoding);
        Q_EMIT messageBox(Msg("SChannelSupport"));
        Q_EMIT transportStateChanged();
        return;
    }
    QString label = ChannelLabelPrefix(int(info.chans), m_videoActive);

    if (info.chans >= 3) {
        m_audio.StreamFree(decoding);
        m_audio.MusicFree(decoding);
        m_channel = OpenChannel(name, TChannelOpener::Playable);
    } else if (decoding) {
        m_channel = m_audio.TempoCreate(decoding, TempoFlags);
        if (!m_channel) { // the source would be left without an owner
            m_audio.StreamFree(decoding);
            m_audio.MusicFree(decoding);
        }
    }
    if (!m_channel && !m_videoActive) {
        SetMarqueeText(Msg("SErrorLoadingFile"));
        Q_EMIT transportStateChanged();
        return;
    }

    m_elapsed = 0;
    m_trackLength = entry->Length;
    m_timeVisible = true;
    ShowTime();

    ApplyChannelSettings();
    Hooks.DspSongChanged(entry->Title.get(), name);

    InitSampleRate(int(std::lround(m_nativeFrequency)));
    SetSamplerate(m_sampleRate);
    label += KiloHertzText(m_sampleRate);
    m_channelLabel = label;
    Q_EMIT channelLabelChanged(m_channelLabel);

    int64_t maximum = m_videoActive ? int64_t(std::lround(m_video->DurationMs() * 0.001))
                                    : m_audio.ChannelGetLength(m_channel) - 1;
    SetProgress(0, std::max<int64_t>(maximum, 0), true);

    if (videoBefore && m_videoActive)
        Hooks.StopVisualisation();
    else
        Hooks.StartVisualisation();

    if (m_videoActive) {
        m_video->Run();
    } else {
        InstallEndSignal(*entry);
        m_audio.ChannelPlay(m_channel, false);
        Hooks.RenderVisChannel(m_channel);
    }

    Hooks.RepaintPlaylist();
    m_positionTimer.start();
    m_fadeTimer.start();
    Hooks.StartLevelTimer();
    UpdateSongLabelInfo(*entry);
    Q_EMIT recordEnabledChanged(true);
    Q_EMIT transportStateChanged();
}

void TPlayer::InstallEndSignal(const TPlaylistEntry& entry) {
    const uint64_t serial = m_mediumSerial;
    auto post = [this, serial](ka::HSYNC, ka::Handle, uint32_t) {
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (serial == m_mediumSerial)
                    TrackEnded();
            },
            Qt::QueuedConnection);
    };
    if (entry.Ext.get() == QLatin1String(".adx")) {
        const int64_t length = m_audio.ChannelGetLength(m_channel);
        m_audio.ChannelSetSync(m_channel, ka::SYNC_POS, uint64_t(std::max<int64_t>(length - 8, 0)),
                               post);
    } else {
        m_audio.ChannelSetSync(m_channel, ka::SYNC_END, 0, post);
    }
}

void TPlayer::ApplyChannelSettings() {
    if (m_mute) {
        m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_VOL, 0);
        m_video->SetVolume(0);
    } else {
        ApplyVolume();
    }
    m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_PAN, float(m_balance) / 100.0f);
    Hooks.ApplyEqualizer(m_channel);
    if (!m_videoActive) {
        Hooks.StartLevelTimer();
        Hooks.AttachDsp(m_channel);
    }
    Hooks.ApplyAutoGain(m_channel);
    SetTempo(m_tempo);
    SetPitch(m_pitch);
}

void TPlayer::ApplyVolume() {
    if (m_mute)
        return;
    m_audio.ChannelSetAttribute(m_channel, ka::ATTRIB_VOL, float(m_volume) / 100.0f);
    m_video->SetVolume(m_volume * 100);
}
