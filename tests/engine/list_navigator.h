// A plain list of entries that the transport walks, with the playlist's
// random pick (an entry not yet played; all cleared once every one played).
#pragma once

#include "engine/playlist_navigator.h"
#include "playlist/playlist_entry.h"

#include <QRandomGenerator>

#include <memory>
#include <vector>

class ListNavigator : public IPlaylistNavigator {
public:
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    int current = 0;
    // -1 means nothing is selected.
    int selected = -1;
    bool reverse = false;
    int tagReads = 0; // entries handed to the tag reader
    int repaints = 0;

    TPlaylistEntry& Add(const QString& fileName, int lengthSeconds = 10) {
        entries.push_back(TPlaylistEntry::FromFileName(fileName));
        entries.back()->Length = lengthSeconds;
        // Marked as read so the player needs no tag reader unless a test clears the flag.
        entries.back()->TagsRead = 1;
        return *entries.back();
    }

    int Count() const override { return int(entries.size()); }
    int CurrentIndex() const override { return current; }
    void SetCurrentIndex(int index) override { current = index; }
    int SelectedIndex() const override { return selected; }
    void Select(int index) override { selected = index; }
    // Clears the selection only when it is the given index; other indexes leave it as it is.
    void Deselect(int index) override {
        if (selected == index)
            selected = -1;
    }
    TPlaylistEntry* EntryAt(int index) override {
        // Out-of-range indexes, -1 included, give nullptr.
        return index >= 0 && index < Count() ? entries[size_t(index)].get() : nullptr;
    }
    // Picks uniformly among entries whose Played is zero. Once every entry has played, all flags
    // are reset first and the pick covers the whole list.
    int PickRandomEntry() override {
        std::vector<int> unplayed;
        for (int i = 0; i < Count(); ++i)
            if (!entries[size_t(i)]->Played)
                unplayed.push_back(i);
        if (unplayed.empty()) {
            for (auto& e : entries)
                e->Played = 0;
            for (int i = 0; i < Count(); ++i)
                unplayed.push_back(i);
        }
        return unplayed[QRandomGenerator::global()->bounded(int(unplayed.size()))];
    }
    bool Reverse() const override { return reverse; }
    void ReadTagsNow(TPlaylistEntry&) override { ++tagReads; }
    void RepaintCurrent() override { ++repaints; }
};
