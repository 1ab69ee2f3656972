// What the transport needs from the playlist: its entries, the current and
// selected index, the random pick and the reverse flag, the tag reader and a
// repaint. The playlist model implements it (or an adapter around it does).
#pragma once

struct TPlaylistEntry;

class IPlaylistNavigator {
public:
    virtual ~IPlaylistNavigator() = default;

    virtual int Count() const = 0;
    virtual int CurrentIndex() const = 0;
    virtual void SetCurrentIndex(int index) = 0;
    virtual int SelectedIndex() const = 0; // -1 when nothing is selected
    virtual void Select(int index) = 0;
    virtual void Deselect(int index) = 0;
    virtual TPlaylistEntry* EntryAt(int index) = 0;
    // A random entry whose Played is clear; clears every Played flag first
    // when all are set.
    virtual int PickRandomEntry() = 0;
    virtual bool Reverse() const = 0;
    // The tag reader reads this entry next, on its own thread (the answer
    // comes back through TPlayer::EntryTagsRead).
    virtual void ReadTagsNow(TPlaylistEntry&) {}
    // The current entry's row shows a change (a station's title).
    virtual void RepaintCurrent() {}
};
