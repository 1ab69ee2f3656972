// Texts the library shows for an entry: the thirteen column texts, the
// field texts the search compares, and the counter.
#pragma once

#include "playlist/playlist_entry.h"

#include <QString>

enum TLibraryColumn {
    ColIndex,
    ColArtist,
    ColTitle,
    ColAlbum,
    ColGenre,
    ColYear,
    ColTrack,
    ColFileName,
    ColFileExt,
    ColLength,
    ColFileSize,
    ColFileDate,
    ColFilePath,
    LibraryColumnCount
};

// Caption (also the hint) of a column; empty outside 0..12.
QString LibraryColumnCaption(int column); // in the current language
const char* LibraryColumnEnglishCaption(int column);
bool LibraryColumnRightAligned(int column);
// The text of column `column` for the entry at list position `index`.
QString LibraryColumnText(const TPlaylistEntry& e, int column, int index);
// The short date of a packed DOS date-time; empty for 0 or less.
QString LibraryDateText(int32_t dosDate);
// "00003 of 00120": first selected index + 1 (0 when none) and the count.
QString LibraryCounterText(int firstSelected, int count);
