#include "library/library_transfer.h"

#include "library/library.h"
#include "playlist/playlist.h"

#include <memory>

bool TransferToMediaLibrary(TPlaylist& playlist, TLibrary& library, bool all) {
    if (playlist.Busy() || library.LibraryBusy() || playlist.Count() == 0)
        return false;
    playlist.BeginBatch();
    library.BeginBulkChange();
    try {
        for (int i = 0; i < playlist.Count(); ++i)
            if (all || playlist.IsSelected(i))
                library.AddEntryCopy(*playlist.EntryAt(i));
    } catch (...) {
    }
    playlist.EndBatch(false);
    library.EndBulkChange();
    return true;
}

bool SendEntriesToPlaylist(TLibrary& library, TPlaylist& playlist, bool all) {
    if (playlist.Busy() || library.LibraryBusy())
        return false;
    playlist.BeginBatch();
    library.BeginBulkChange();
    try {
        for (int i = 0; i < library.Count(); ++i)
            if (all || library.IsSelected(i))
                playlist.AddEntry(std::make_unique<TPlaylistEntry>(*library.EntryAt(i)));
    } catch (...) {
    }
    playlist.EndBatch(true);
    library.EndBulkChange();
    return true;
}
