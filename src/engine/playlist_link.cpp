/*
 * Adapts the playlist model to the engine's navigator interface and wires the two together. The
 * constructor installs itself as the player's playlist and as the list's play hook, and the
 * destructor undoes both. Every entry pointer given to the engine, through EntryAt or the play
 * hook, is recorded. After a list reset, ForgetRemovedEntry uses that record to tell the player
 * which of those entries the list no longer holds.
 */
#include "engine/playlist_link.h"

#include "engine/player.h"
#include "playlist/display_tag.h"
#include "playlist/playlist.h"

TPlaylistLink::TPlaylistLink(TPlayer& player, TPlaylist& playlist)
    : QObject(&player), m_player(player), m_playlist(playlist) {
    m_player.SetPlaylist(this);
    m_playlist.OnPlayEntry = [this](TPlaylistEntry* entry) {
        m_handedOut.insert(entry);
        m_player.RenderMyItem(entry);
    };
    connect(m_playlist.TagReader(), &TDisplayTag::entryRead, &m_player, &TPlayer::EntryTagsRead);
    connect(&m_playlist, &TPlaylist::listReset, this, &TPlaylistLink::ForgetRemovedEntry);
}

TPlaylistLink::~TPlaylistLink() {
    m_player.SetPlaylist(nullptr);
    m_playlist.OnPlayEntry = nullptr;
}

int TPlaylistLink::Count() const {
    return m_playlist.Count();
}
int TPlaylistLink::CurrentIndex() const {
    return m_playlist.CurrentIndex();
}
void TPlaylistLink::SetCurrentIndex(int index) {
    m_playlist.SetCurrentIndex(index);
}
int TPlaylistLink::SelectedIndex() const {
    // The selected index is the list's focused row. Select sets focus and selection together so
    // that the two stay in step.
    return m_playlist.FocusedIndex();
}

void TPlaylistLink::Select(int index) {
    m_playlist.SetFocusedIndex(index);
    m_playlist.SetSelected(index, true);
}

void TPlaylistLink::Deselect(int index) {
    m_playlist.SetSelected(index, false);
}
TPlaylistEntry* TPlaylistLink::EntryAt(int index) {
    TPlaylistEntry* entry = m_playlist.EntryAt(index);
    if (entry)
        m_handedOut.insert(entry);
    return entry;
}
int TPlaylistLink::PickRandomEntry() {
    return m_playlist.PickRandomEntry();
}
bool TPlaylistLink::Reverse() const {
    return m_playlist.ReversedPlay;
}
void TPlaylistLink::ReadTagsNow(TPlaylistEntry& entry) {
    m_playlist.ReadNow(&entry);
}
void TPlaylistLink::RepaintCurrent() {
    Q_EMIT m_playlist.currentChanged(m_playlist.CurrentIndex());
}

// Rows were removed or the list cleared: entries of the list that the engine
// still holds (the playing one, the cued one) may have been freed. An entry of
// another list (the library's) was never handed out here and stays.
void TPlaylistLink::ForgetRemovedEntry() {
    // Keeps only the recorded pointers that the list still contains, comparing addresses alone.
    // Each other recorded pointer goes to ForgetEntry, and the set then shrinks to the kept ones.
    std::unordered_set<const TPlaylistEntry*> kept;
    for (int i = 0; i < m_playlist.Count(); ++i)
        if (const TPlaylistEntry* e = m_playlist.EntryAt(i); m_handedOut.count(e))
            kept.insert(e);
    for (const TPlaylistEntry* e : m_handedOut)
        if (!kept.count(e))
            m_player.ForgetEntry(e);
    m_handedOut.swap(kept);
}
