// TShuffle: one ordering command (shuffle, reverse or sort) as a job.
//
// Start() opens a playlist batch and returns at once; the work is posted to
// the GUI thread and runs there when the event loop next turns, changing the
// list inside that batch and ending it with a search refresh. The job deletes
// itself when it is done. StopJob() (the window is closing) makes a job that
// has not run yet end without touching the list; its batch is then left open
// on purpose, because the closing window keeps the list Busy from then on.
#pragma once

#include "playlist/ordering/entry_order.h"

#include <QObject>

#include <atomic>

class TPlaylist;

class TShuffle : public QObject {
    Q_OBJECT
public:
    enum class Mode { Shuffle, Reverse, Sort };

    // nullptr (and nothing happens) when the list is Busy, holds fewer than
    // two entries, or the sort key is not 1..10.
    static TShuffle* Start(TPlaylist& list, Mode mode, int key = 0);

    void StopJob();
    bool Stopped() const { return m_stop.load(); }

    // Seed of the shuffle; the clock unless a test fixes it.
    uint32_t Seed;

Q_SIGNALS:
    void finished();

private:
    TShuffle(TPlaylist& list, Mode mode, int key);
    void Work();

    TPlaylist& m_list;
    Mode m_mode;
    TSortKey m_key;
    std::atomic<bool> m_stop{false};
};
