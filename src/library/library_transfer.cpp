/*
 * Copies entries in either direction between the playlist and the library, each copy a new entry
 * owned by the receiving side. Both transfers go through InBothBatches, which opens a batch on the
 * playlist and a bulk change on the library, runs the copy loop, and closes both from a guard's
 * destructor whether the loop returns or throws. A std::exception is logged and the entries
 * already appended stay.
 */
#include "library/library_transfer.h"

#include "app/debug_log.h"
#include "library/library.h"
#include "playlist/playlist.h"

#include <memory>

namespace {
// Both lists in a batch for `work`, ended however it ends; a failure (out of
// memory) keeps what was copied and is written to the debug log.
template <class Work>
void InBothBatches(TPlaylist& playlist, TLibrary& library, bool rerunSearch, Work&& work) {
    // The guard closes both sides even when something other than a std::exception escapes the
    // catch below; it is destroyed after the catch, so the logging happens before the lists close.
    struct Guard {
        TPlaylist& playlist;
        TLibrary& library;
        bool rerunSearch;
        ~Guard() {
            // Only SendEntriesToPlaylist passes true, so the playlist's search is rerun only when
            // the playlist gains entries.
            playlist.EndBatch(rerunSearch);
            library.EndBulkChange();
        }
    };
    playlist.BeginBatch();
    library.BeginBulkChange();
    Guard guard{playlist, library, rerunSearch};
    try {
        work();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("Library: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
} // namespace

bool TransferToMediaLibrary(TPlaylist& playlist, TLibrary& library, bool all) {
    // false means nothing was copied. An empty playlist is refused here, but SendEntriesToPlaylist
    // returns true for an empty library.
    if (playlist.Busy() || library.LibraryBusy() || playlist.Count() == 0)
        return false;
    InBothBatches(playlist, library, false, [&] {
        // Walks the playlist in order, so the library receives the entries in list order.
        for (int i = 0; i < playlist.Count(); ++i)
            if (all || playlist.IsSelected(i))
                library.AddEntryCopy(*playlist.EntryAt(i));
    });
    return true;
}

bool SendEntriesToPlaylist(TLibrary& library, TPlaylist& playlist, bool all) {
    if (playlist.Busy() || library.LibraryBusy())
        return false;
    InBothBatches(playlist, library, true, [&] {
        for (int i = 0; i < library.Count(); ++i)
            if (all || library.IsSelected(i))
                playlist.AddEntry(std::make_unique<TPlaylistEntry>(*library.EntryAt(i)));
    });
    return true;
}
