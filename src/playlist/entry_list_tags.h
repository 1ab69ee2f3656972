// How a list of entries (the playlist, the media library) meets its tag
// reader: a finished job finds its entry again and the list tells its views
// that row changed; a pass asks for the unread rows of a range.
//
// `List` offers Count(), EntryAt(i), IndexOf(entry), IndexOfSerial(serial),
// Generation() and the signal entryChanged(int).
#pragma once

#include "playlist/display_tag.h"
#include "playlist/playlist_entry.h"

#include <algorithm>
#include <functional>
#include <vector>

// `beforeChanged` sees each result first (the playlist keeps its total time).
template <class List>
void ConnectTagReader(
    TDisplayTag& reader, List& list,
    std::function<void(TPlaylistEntry* entry, int32_t oldLength)> beforeChanged = {}) {
    reader.FindEntry = [&list](const TTagJob& job) -> TPlaylistEntry* {
        // The row it was asked for is where it usually still is.
        TPlaylistEntry* hint = list.EntryAt(job.index);
        if (hint && hint->Serial == job.serial)
            return hint;
        return list.EntryAt(list.IndexOfSerial(job.serial));
    };
    reader.OnEntryRead = [&list, beforeChanged = std::move(beforeChanged)](TPlaylistEntry* entry,
                                                                           int32_t oldLength) {
        if (beforeChanged)
            beforeChanged(entry, oldLength);
        const int index = list.IndexOf(entry);
        if (index >= 0)
            Q_EMIT list.entryChanged(index);
    };
}

// Starts a pass over the rows first..last whose tags are unread.
template <class List>
void AskUnreadTags(TDisplayTag& reader, const List& list, int first, int last, int topRow) {
    first = std::max(first, 0);
    last = std::min(last, list.Count() - 1);
    std::vector<TTagJob> jobs;
    for (int i = first; i <= last; ++i) {
        const TPlaylistEntry* e = list.EntryAt(i);
        if (!e->TagsRead)
            jobs.push_back({e->Serial, i, list.Generation(), TagRequestFor(*e)});
    }
    reader.Resume();
    reader.ReadRows(std::move(jobs), topRow);
}
