/*
 * Runs one ordering command as a self-deleting job owned by the playlist. Start opens a batch and
 * posts Work; Work reorders the entries, carries the current entry to its new position, and closes
 * the batch unless stopped.
 */
#include "playlist/ordering/shuffle_job.h"

#include "playlist/playlist.h"

#include <chrono>

// Parented to the list, so the job is also freed with it; the clock count is cut to 32 bits for
// the seed.
TShuffle::TShuffle(TPlaylist& list, Mode mode, int key)
    : QObject(&list), Seed(uint32_t(std::chrono::system_clock::now().time_since_epoch().count())),
      m_list(list), m_mode(mode), m_key(TSortKey(key)) {}

TShuffle* TShuffle::Start(TPlaylist& list, Mode mode, int key) {
    if (list.Busy() || list.Count() < 2)
        return nullptr;
    if (mode == Mode::Sort && !IsValidSortKey(key))
        return nullptr;
    auto* job = new TShuffle(list, mode, key);
    list.BeginBatch();
    // The command returns to the event loop first; the work follows as one
    // posted call on this (the GUI) thread.
    QMetaObject::invokeMethod(job, &TShuffle::Work, Qt::QueuedConnection);
    return job;
}

void TShuffle::StopJob() {
    m_stop.store(true);
}

void TShuffle::Work() {
    if (m_stop.load()) {
        Q_EMIT finished();
        deleteLater();
        return;
    }
    TPlaylist::Entries& entries = m_list.MutableEntries();
    const int count = int(entries.size());
    const int current = m_list.CurrentIndex();
    // The current entry is remembered by pointer because its index is stale after the reorder.
    const TPlaylistEntry* remembered = m_list.CurrentEntry();

    switch (m_mode) {
    case Mode::Shuffle:
        ShuffleEntries(entries, Seed, m_stop);
        break;
    case Mode::Reverse:
        ReverseEntries(entries, m_stop);
        break;
    case Mode::Sort:
        SortEntries(entries, m_key);
        break;
    }

    // The current entry stays current wherever it went.
    if (current >= 0) {
        int moved = -1;
        // A finished reverse sends position p to count-1-p (with 5 entries, 1 goes to 3). A
        // stopped one is only partly swapped, so the pointer is looked up instead.
        if (m_mode == Mode::Reverse && !m_stop.load()) {
            moved = count - 1 - current;
        } else {
            for (int i = count - 1; i >= 0; --i)
                if (entries[size_t(i)].get() == remembered) {
                    moved = i;
                    break;
                }
        }
        m_list.SetCurrentIndex(moved);
        m_list.SetFocusedIndex(moved);
    }
    m_list.EntriesReordered(); // clears the selection, the rows changed
    if (!m_stop.load())
        m_list.EndBatch(true);
    Q_EMIT finished();
    deleteLater();
}
