#include "engine/playlist_link.h"

#include "engine/player.h"
#include "playlist/display_tag.h"
#include "playlist/playlist.h"

TPlaylistLink::TPlaylistLink(TPlayer& player, TPlaylist& playlist)
    : QObject(&player), m_player(player), m_playlist(playlist) {
    m_player.SetPlaylist(this);
    m_playlist.OnPlayEntry = [this](TPlaylistEntry* entry) {
        m_handedOut = entry;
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
    m_handedOut = m_playlist.EntryAt(index);
    return m_handedOut;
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

// Rows were removed or the list cleared: an entry of the list that the
// engine still holds may have been freed.
void TPlaylistLink::ForgetRemovedEntry() {
    TPlaylistEntry* current = m_player.CurrentEntry();
    if (!current || current != m_handedOut)
        return; // nothing held, or an entry of another list (the library)
    for (int i = 0; i < m_playlist.Count(); ++i)
        if (m_playlist.EntryAt(i) == current)
            return;
    m_player.ForgetEntry(current);
}
