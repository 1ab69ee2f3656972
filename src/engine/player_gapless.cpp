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

#include <algorithm>

namespace {
// How long before the end the next entry is opened: room for a slow open and
// for its decoder to fill its buffer while the current one still plays.
constexpr double kCueLeadSeconds = 2.0;

// A local audio file that opens without extracting or connecting anything.
bool CanCue(const TPlaylistEntry& entry) {
    const QString ext = entry.Ext.get();
    if (entry.InArchive || entry.FileName.isEmpty() || ext == QLatin1String(".cda") ||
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

void TPlayer::PrepareNext() {
    if (m_cued || m_cueOpening || !m_channel || m_videoActive || !m_playlist || m_shutDown ||
        !m_sound->GaplessAllowed())
        return;
    const int count = m_playlist->Count();
    if (count == 0)
        return;
    int index;
    switch (TPlayOrder::AfterTrackEnd(m_repeat, m_shuffle, m_playlist->Reverse())) {
    case TPlayOrder::AfterEnd::Next:
        index = TPlayOrder::Next(m_playlist->CurrentIndex(), count);
        break;
    case TPlayOrder::AfterEnd::Previous:
        index = TPlayOrder::Previous(m_playlist->CurrentIndex(), count);
        break;
    default: // the same channel again, or a random pick that is made at the end
        return;
    }
    TPlaylistEntry* entry = m_playlist->EntryAt(index);
    if (!entry || !CanCue(*entry))
        return;
    OpenRequest request = MakeOpenRequest(*entry, entry->fileName());
    m_cueOpening = entry;
    m_cuedIndex = index;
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
    const int count = m_playlist ? m_playlist->Count() : 0;
    const int current = count > 0 ? m_playlist->CurrentIndex() : -1;
    int index = -1;
    if (count > 0) {
        switch (TPlayOrder::AfterTrackEnd(m_repeat, m_shuffle, m_playlist->Reverse())) {
        case TPlayOrder::AfterEnd::Next:
            index = TPlayOrder::Next(current, count);
            break;
        case TPlayOrder::AfterEnd::Previous:
            index = TPlayOrder::Previous(current, count);
            break;
        default:
            break;
        }
    }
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

    m_playlist->Deselect(current);
    m_playlist->SetCurrentIndex(index);
    m_playlist->Select(index);
    m_entry = entry;
    if (!entry->TagsRead)
        m_playlist->ReadTagsNow(*entry);
    entry->Played = 1;
    NewMedium();   // what the ended channel still posts is dropped
    FreeChannel(); // the ended channel, on the worker
    m_channel = next;
    ShowStarted(*result, true);
    NotifyBand(index == TPlayOrder::Next(current, count) ? QStringLiteral("107")
                                                         : QStringLiteral("106"));
    return true;
}
