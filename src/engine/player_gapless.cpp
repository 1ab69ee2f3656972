// Gapless playback: the entry that follows in the play order is opened on the
// worker a little before the current local file ends and cued behind its
// channel; the output starts it at the frame after the current one's last,
// and the track end makes it the current medium.
#include "app/media_catalogue.h"
#include "engine/audio_port.h"
#include "engine/player.h"
#include "engine/player_open.h"
#include "engine/playlist_navigator.h"
#include "playlist/play_order.h"
#include "playlist/playlist_entry.h"

#include <QFile>

#include <algorithm>

namespace {
// How long before the end the next entry is opened: room for a slow open and
// for its decoder to fill its buffer while the current one still plays.
constexpr double kCueLeadSeconds = 2.0;

// A local audio file or archive member: it opens without connecting anything.
bool CanCue(const TPlaylistEntry& entry) {
    const QString ext = entry.Ext.get();
    if (entry.FileName.isEmpty() || ext == QLatin1String(".cda") ||
        ext == QLatin1String(".adx")) // .adx ends by a position signal of its own
        return false;
    const QString name = entry.fileName();
    return IsAudioFile(name) && !IsStreamUrl(name);
}
} // namespace

void TPlayer::InstallCueSignal(const OpenResult& r) {
    if (!m_entry || !CanCue(*m_entry) || r.length <= 0)
        return;
    const double seconds = m_audio.ChannelBytes2Seconds(m_channel, r.length);
    if (seconds <= 0)
        return;
    const double bytesPerSecond = double(r.length) / seconds;
    const auto at =
        uint64_t(std::max<int64_t>(0, r.length - int64_t(kCueLeadSeconds * bytesPerSecond)));
    const uint64_t serial = m_mediumSerial;
    std::weak_ptr<TGuiMailbox> box = m_mailbox;
    m_audio.ChannelSetSync(m_channel, ka::SYNC_POS, at,
                           [this, box, serial](ka::HSYNC, ka::Handle, uint32_t) {
                               if (auto b = box.lock())
                                   b->Post([this, serial] {
                                       if (serial == m_mediumSerial)
                                           PrepareNext();
                                   });
                           });
}

int TPlayer::FollowingIndex() {
    const int count = m_playlist ? m_playlist->Count() : 0;
    if (count == 0)
        return -1;
    const int current = m_playlist->CurrentIndex();
    switch (TPlayOrder::AfterTrackEnd(m_repeat, m_shuffle, m_playlist->Reverse())) {
    case TPlayOrder::AfterEnd::Next:
        return TPlayOrder::Next(current, count);
    case TPlayOrder::AfterEnd::Previous:
        return TPlayOrder::Previous(current, count);
    case TPlayOrder::AfterEnd::Random:
        // The round's pick is made once and kept for the end; a list that
        // changed under it (a removed entry) gets a new one.
        if (!m_randomPick || m_playlist->EntryAt(m_randomPickIndex) != m_randomPick) {
            m_randomPickIndex = m_playlist->PickRandomEntry();
            m_randomPick = m_playlist->EntryAt(m_randomPickIndex);
        }
        return m_randomPick ? m_randomPickIndex : -1;
    case TPlayOrder::AfterEnd::Replay: // the same channel again
        break;
    }
    return -1;
}

void TPlayer::PrepareNext() {
    if (m_cued || m_cueOpening || !m_channel || m_videoActive || m_shutDown ||
        !m_sound->GaplessAllowed())
        return;
    TPlaylistEntry* entry = nullptr;
    if (m_repeat) { // the same entry again, on a channel of its own
        entry = m_entry;
    } else if (m_playlist) {
        const int index = FollowingIndex();
        entry = index >= 0 ? m_playlist->EntryAt(index) : nullptr;
    }
    if (!entry || !CanCue(*entry))
        return;
    OpenRequest request = MakeOpenRequest(*entry, entry->fileName());
    if (entry->InArchive) // extracted on the worker, beside the current copy
        request.extract = m_sources->ArchiveExtractor();
    m_cueOpening = entry;
    OpenOnWorkerThen(request, &TPlayer::FinishCue);
}

// GUI thread: the next entry is open. Its sound settings go on now, so it
// starts with them, and the worker cues it behind the current channel.
void TPlayer::FinishCue(const OpenResult& r) {
    TPlaylistEntry* entry = m_cueOpening;
    m_cueOpening = nullptr;
    TAudioPort* audio = &m_audio;
    if (r.serial != m_mediumSerial || !entry || !m_channel) {
        if (const ka::Handle h = r.channel)
            RunOnWorker([audio, h] {
                audio->StreamFree(h);
                audio->MusicFree(h);
            });
        return;
    }
    if (!r.channel)
        return; // it plays (or fails) the ordinary way at the end
    m_cued = r.channel;
    m_cuedEntry = entry;
    m_cuedResult = std::make_shared<OpenResult>(r);
    ApplyChannelSettings(m_cued, r.trackSound);
    if (m_repeat) // the sample-rate slider stays where it is for the same track
        m_audio.ChannelSetAttribute(m_cued, ka::ATTRIB_TEMPO_FREQ, float(m_sampleRate));
    const ka::Handle next = m_cued, current = m_channel;
    RunOnWorker([audio, next, current] { audio->ChannelPlayAfter(next, current); });
}

void TPlayer::DropCue() {
    m_cueOpening = nullptr; // its result is freed when it comes (a newer serial)
    if (!m_cued)
        return;
    TAudioPort* audio = &m_audio;
    const ka::Handle h = m_cued;
    m_cued = 0;
    m_cuedEntry = nullptr;
    m_cuedResult.reset();
    m_sound->CueDropped();
    m_audio.ChannelStop(h); // silent at once, should it have started
    RunOnWorker([audio, h] {
        audio->StreamFree(h);
        audio->MusicFree(h);
    });
}

bool TPlayer::TakeCue() {
    if (!m_cued)
        return false;
    if (m_repeat)
        return TakeRepeatCue();
    const int count = m_playlist ? m_playlist->Count() : 0;
    const int current = count > 0 ? m_playlist->CurrentIndex() : -1;
    const bool random = m_shuffle && !m_repeat;
    const int index = FollowingIndex();
    if (index < 0 || m_playlist->EntryAt(index) != m_cuedEntry) {
        DropCue(); // the list or the order changed since
        return false;
    }
    const ka::Handle next = m_cued;
    const std::shared_ptr<OpenResult> result = m_cuedResult;
    TPlaylistEntry* entry = m_cuedEntry;
    m_cued = 0;
    m_cuedEntry = nullptr;
    m_cuedResult.reset();

    if (!random) // as the advance without a cue does
        m_playlist->Deselect(current);
    m_playlist->SetCurrentIndex(index);
    m_playlist->Select(index);
    m_entry = entry;
    if (!entry->TagsRead)
        m_playlist->ReadTagsNow(*entry);
    entry->Played = 1;
    NewMedium();   // what the ended channel still posts is dropped
    FreeChannel(); // the ended channel, on the worker
    // The ended archive member's copy goes once its channel is freed.
    if (const QString copy = m_archiveCopy; !copy.isEmpty() && copy != result->name)
        RunOnWorker([copy] { QFile::remove(copy); });
    m_channel = next;
    ShowStarted(*result, true);
    if (!random)
        NotifyBand(index == TPlayOrder::Next(current, count) ? QStringLiteral("107")
                                                             : QStringLiteral("106"));
    return true;
}

// Repeat: the same entry plays on from its cued channel, which the output
// started at the frame after the last one; the display goes on as after a
// restart of the same channel.
bool TPlayer::TakeRepeatCue() {
    if (!m_entry || m_cuedEntry != m_entry) {
        DropCue();
        return false;
    }
    const ka::Handle next = m_cued;
    const std::shared_ptr<OpenResult> result = m_cuedResult;
    m_cued = 0;
    m_cuedEntry = nullptr;
    m_cuedResult.reset();
    NewMedium();   // what the ended channel still posts is dropped
    FreeChannel(); // the ended channel, on the worker
    m_channel = next;
    m_sound->CuedChannelStarted();
    ApplyVolume(); // the fade may have lowered it
    InstallEndSignal(m_entry->Ext.get(), result->length);
    InstallCueSignal(*result);
    // Started by the output already, unless it ended before the cue was set.
    const uint32_t active = m_audio.ChannelIsActive(m_channel);
    if (active == ka::ACTIVE_PAUSED || active == ka::ACTIVE_STOPPED)
        m_audio.ChannelPlay(m_channel, false);
    return true;
}
