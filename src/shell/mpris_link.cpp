/*
 * Turns the player's state into the snapshot the media-player bus service reads, and turns the bus
 * calls back into player operations. The constructor fills one hook set, hands it to
 * TMprisService, registers on the session bus and then connects the player's change signals so the
 * service refreshes its snapshot. Positions cross between the player's progress units and
 * microseconds in both directions, scaled by the track length. The launcher entry gets task-bar
 * progress only while the bus registration holds.
 */
#include "shell/mpris_link.h"

#include "app/debug_log.h"
#include "app/media_catalogue.h"
#include "desktop/launcher_entry.h"
#include "desktop/mpris_service.h"
#include "engine/player.h"
#include "playlist/playlist_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace {
// A picture beside the file, as most rippers and shops leave it.
QString CoverUrl(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.isAbsolute() || !info.exists())
        return {};
    // Names are tried in this order and the first existing file wins; a relative or missing track
    // file gets no picture at all.
    for (const char* name : {"cover.jpg", "cover.png", "folder.jpg", "folder.png", "front.jpg"}) {
        const QFileInfo cover(info.dir(), QString::fromLatin1(name));
        if (cover.isFile())
            return QUrl::fromLocalFile(cover.absoluteFilePath()).toString();
    }
    return {};
}

TMprisState StateOf(const TPlayer& p, int count,
                    const std::function<QString(const QString&)>& coverFile) {
    TMprisState s;
    // Playing is checked before paused, and anything else counts as stopped.
    s.status = p.IsPlaying()  ? TMprisState::Status::Playing
               : p.IsPaused() ? TMprisState::Status::Paused
                              : TMprisState::Status::Stopped;
    // The player's volume runs 0..100 and the bus wants 0..1, so 75 becomes 0.75.
    s.volume = p.Volume() / 100.0;
    s.repeat = p.RepeatFlag();
    s.shuffle = p.ShuffleFlag();
    s.hasTracks = count > 0;
    if (const TPlaylistEntry* e = p.CurrentEntry()) {
        const QString file = e->fileName(); // the whole name, also past the record's field
        s.trackKey = file;
        s.title = e->Title.get();
        if (s.title.isEmpty())
            s.title = FileTitle(file);
        s.artist = e->Artist.get();
        s.album = e->Album.get();
        // A prepared cover from the hook wins; an empty answer, or no hook, falls back to a
        // picture in the track's folder.
        const QString prepared = coverFile ? coverFile(file) : QString();
        s.artUrl = prepared.isEmpty() ? CoverUrl(file) : QUrl::fromLocalFile(prepared).toString();
    }
    // The length is treated as whole seconds; a negative value is clamped to 0 before the
    // microsecond scaling.
    s.lengthUs = int64_t(std::max(p.TrackLength(), 0)) * 1000000;
    // The position is the progress fraction times the length: 250 of 1000 on a 200 s track gives
    // 0.25 × 200,000,000 = 50,000,000 µs. When stopped or with no progress range, position and
    // seekable keep their defaults.
    if (s.status != TMprisState::Status::Stopped && p.ProgressMaximum() > 0) {
        s.positionUs = int64_t(double(p.ProgressPosition()) / double(p.ProgressMaximum()) *
                               double(s.lengthUs));
        s.seekable = s.lengthUs > 0;
    }
    return s;
}
} // namespace

TMprisLink::TMprisLink(TPlayer& player, TMprisLinkHooks hooks, QObject* parent)
    : QObject(parent), m_player(player), m_hooks(std::move(hooks)) {
    TPlayer* p = &m_player;
    TMprisHooks h;
    // The hooks are read at call time through this, so a missing playlist-count hook reports 0
    // tracks.
    h.state = [this, p] {
        return StateOf(*p, m_hooks.playlistCount ? m_hooks.playlistCount() : 0, m_hooks.coverFile);
    };
    // Play and pause only act when the player is not already in the asked state.
    h.play = [p] {
        if (!p->IsPlaying())
            p->PlayMedia();
    };
    h.pause = [p] {
        if (p->IsPlaying())
            p->PauseMedia();
    };
    h.playPause = [p] {
        if (p->IsPlaying())
            p->PauseMedia();
        else
            p->PlayMedia();
    };
    h.stop = [p] { p->StopMedia(); };
    h.next = [p] { p->NextMedia(); };
    h.previous = [p] { p->PreviousMedia(); };
    // The inverse of the mapping in StateOf: 50,000,000 µs of a 200 s track with a maximum of 1000
    // seeks to 250. With no known length or range the request is dropped.
    h.setPosition = [p](int64_t us) {
        const int64_t lengthUs = int64_t(p->TrackLength()) * 1000000;
        if (lengthUs <= 0 || p->ProgressMaximum() <= 0)
            return;
        p->BeginSeek();
        p->EndSeek(int64_t(double(us) / double(lengthUs) * double(p->ProgressMaximum())));
    };
    // The bus's 0..1 volume is rounded to the player's scale: 0.756 becomes 76.
    h.setVolume = [p](double v) { p->SetVolume(int(std::lround(v * 100))); };
    h.setRepeat = [p](bool on) { p->SetRepeat(on); };
    h.setShuffle = [p](bool on) { p->SetShuffle(on); };
    h.openUri = [this](const QString& uri) {
        if (m_hooks.openUri) {
            const QUrl url(uri);
            // A file URI becomes a local path; any other URI is passed on as given.
            m_hooks.openUri(url.isLocalFile() ? url.toLocalFile() : uri);
        }
    };
    h.raise = m_hooks.raise;
    h.quit = m_hooks.quit;

    m_mpris = std::make_unique<TMprisService>(std::move(h));
    // A failed registration is only logged; the service object is kept and later refreshes still
    // go to it.
    if (m_mpris->Register())
        DebugLog(QStringLiteral("MPRIS: registered on the session bus"));
    else
        DebugLog(QStringLiteral("MPRIS: unavailable (%1); media keys of the desktop and "
                                "task-bar progress are off")
                     .arg(m_mpris->LastError()));
    m_launcher = std::make_unique<TLauncherEntry>();

    auto refresh = [this] { m_mpris->Refresh(); };
    connect(p, &TPlayer::transportStateChanged, this, refresh);
    connect(p, &TPlayer::soundControlsChanged, this, refresh);
    connect(p, &TPlayer::marqueeTextChanged, this, refresh);
    connect(p, &TPlayer::repeatChanged, this, refresh);
    connect(p, &TPlayer::shuffleChanged, this, refresh);
    connect(p, &TPlayer::muteChanged, this, refresh);
    // Every seek, from a window's bar as from the bus, is announced.
    connect(p, &TPlayer::seeked, this, [this, p](int64_t position) {
        const int64_t lengthUs = int64_t(std::max(p->TrackLength(), 0)) * 1000000;
        const int64_t maximum = p->ProgressMaximum();
        m_mpris->Refresh();
        m_mpris->NotifySeeked(
            maximum > 0 ? int64_t(double(position) / double(maximum) * double(lengthUs)) : 0);
    });
    connect(p, &TPlayer::progressChanged, this, [this, p] {
        m_mpris->Refresh();
        // Disabled progress is sent as 0 of 0.
        if (m_mpris->Registered())
            m_launcher->SetProgress(p->ProgressEnabled() ? p->ProgressPosition() : 0,
                                    p->ProgressEnabled() ? p->ProgressMaximum() : 0);
    });
}

TMprisLink::~TMprisLink() = default;

bool TMprisLink::BusAvailable() const {
    return m_mpris->Registered();
}
