// A file's tags into an entry's fields (cut to what the fields hold).
#pragma once

#include "playlist/playlist_entry.h"
#include "tags/read_file_tags.h"

inline void SetEntryTags(TPlaylistEntry& entry, const TFileTags& tags) {
    entry.Title.set(tags.Title);
    entry.Artist.set(tags.Artist);
    entry.Album.set(tags.Album);
    entry.Genre.set(tags.Genre);
    entry.Track.set(tags.Track);
    entry.Year.set(tags.Year);
}
