// Entries crossing between the playlist and the library. Each side makes its
// own record with all fourteen fields copied; the two never share one.
#pragma once

class TLibrary;
class TPlaylist;

// The playlist's selected (or all) entries appended to the library, in list
// order. Nothing happens while either side is busy or the playlist is empty.
bool TransferToMediaLibrary(TPlaylist& playlist, TLibrary& library, bool all);

// The library's selected (or all) entries appended to the playlist.
bool SendEntriesToPlaylist(TLibrary& library, TPlaylist& playlist, bool all);
