// Connects the engine to the playlist model: the transport walks the list
// through IPlaylistNavigator (the list's focused item is its selected item),
// a double-click or Enter plays through RenderMyItem, unread tags are read
// before playing, and the engine forgets its entry when the list frees it.
#pragma once

#include "engine/playlist_navigator.h"

#include <QObject>

#include <unordered_set>

class TPlayer;
class TPlaylist;

class TPlaylistLink : public QObject, public IPlaylistNavigator {
    Q_OBJECT
public:
    // Installs itself as the player's playlist and the list's play hook.
    TPlaylistLink(TPlayer& player, TPlaylist& playlist);
    ~TPlaylistLink() override;

    int Count() const override;
    int CurrentIndex() const override;
    void SetCurrentIndex(int index) override;
    int SelectedIndex() const override;
    void Select(int index) override;
    void Deselect(int index) override;
    TPlaylistEntry* EntryAt(int index) override;
    int PickRandomEntry() override;
    bool Reverse() const override;
    void ReadTagsNow(TPlaylistEntry& entry) override;
    void RepaintCurrent() override;

private:
    void ForgetRemovedEntry();
    TPlayer& m_player;
    TPlaylist& m_playlist;
    // Entries of this list the engine was given (to play, or to cue): compared
    // only, never read once freed; those the list no longer holds are forgotten.
    std::unordered_set<const TPlaylistEntry*> m_handedOut;
};
