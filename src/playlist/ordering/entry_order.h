// The three reorderings of a playlist: shuffle, reverse and sort by one of
// ten keys. They move the owning pointers only; no record is copied.
#pragma once

#include "playlist/playlist_entry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

using TEntryList = std::vector<std::unique_ptr<TPlaylistEntry>>;

// Sort keys, numbered as the "Sort By ..." commands.
enum class TSortKey {
    Artist = 1,
    Title = 2,
    Album = 3,
    Genre = 4,
    Path = 5,
    Name = 6,
    Extension = 7,
    Length = 8,
    Size = 9,
    Date = 10,
};

bool IsValidSortKey(int key);

// Texts compared byte by byte, A-Z folded to a-z (other bytes by value; a
// prefix comes first). Negative, zero or positive.
int CompareTextNoCase(const char* a, int aLength, const char* b, int bLength);
// The file-name part of a path: after the last "/" or "\".
int FileNameOffset(const char* path, int length);
// -1, 0 or 1 for the key's field of a and b.
int CompareEntries(const TPlaylistEntry& a, const TPlaylistEntry& b, TSortKey key);

// Each stops early when `stop` becomes set (entries moved so far stay moved).
void ShuffleEntries(TEntryList& entries, uint32_t seed, const std::atomic<bool>& stop);
void ReverseEntries(TEntryList& entries, const std::atomic<bool>& stop);
// Stable, so entries with equal keys keep their relative order.
void SortEntries(TEntryList& entries, TSortKey key);
