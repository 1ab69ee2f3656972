// Texts the playlist shows: row texts, lengths and the counter label.
#pragma once

#include "playlist/playlist_entry.h"

#include <QString>

#include <functional>

// "[mm:ss]" below an hour, else "[hh:mm:ss]"; empty for a negative length
// (a stream entry read from an M3U file).
QString FormatEntryLength(int32_t seconds);

// Mode 0: "00003 of 00120" (focused index + 1 and count, padded to 5 digits),
// "00000 of 00000" for an empty list. Mode 1: "Time [hh:mm:ss]", or with whole
// days "Time [dd day(s) hh:mm:ss]".
QString CounterText(int mode, int focusedIndex, int count, int totalSeconds);

// A path cut from the left until `fits` accepts it: the root stays, dropped
// folders become ".../"; the last resort is the bare file name.
QString ShortenPath(const QString& path, const std::function<bool(const QString&)>& fits);

// The row text without its length: "12. " when numbered, then by format
// 0 full path (shortened with `fits` when given), 1 file name, 2 "Artist - Title".
QString RowText(const TPlaylistEntry& e, int index, bool numbered, int displayFormat,
                const std::function<bool(const QString&)>& fits = {});
