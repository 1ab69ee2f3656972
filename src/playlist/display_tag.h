// TDisplayTag: the background tag reader of one list.
//
// Design: the list (GUI thread) asks for a pass over its visible rows with
// ReadRows; the worker thread probes each row's file (opening decoding
// channels can be slow, e.g. on a network share) and posts each result back
// to the GUI thread, where it is written into the entry. The worker never
// touches an entry: a job carries copies of the names, and a result is only
// applied when the list says the entry is still the one asked for
// (EntryStillValid). A change of the top row (SetTopRow) ends a pass after
// the file being probed; a newer pass replaces one still waiting.
#pragma once

#include "playlist/playlist_entry.h"
#include "playlist/tag_probe.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QThread;

struct TTagJob {
    TPlaylistEntry* entry = nullptr; // only compared on the GUI thread
    uint64_t generation = 0;         // the list's layout generation when asked
    TTagRequest request;
};

class TDisplayTag : public QObject {
    Q_OBJECT
public:
    explicit TDisplayTag(QString applicationPath, QObject* parent = nullptr);
    ~TDisplayTag() override;

    // GUI thread: is this entry still in the list as it was when the job was made?
    std::function<bool(TPlaylistEntry* entry, uint64_t generation)> EntryStillValid;
    // GUI thread: called after a result was written (old length for the total time).
    std::function<void(TPlaylistEntry* entry, int32_t oldLength)> OnEntryRead;

    // Starts a pass over these rows (visible rows plus two, TagsRead clear).
    void ReadRows(std::vector<TTagJob> jobs, int topRow);
    void SetTopRow(int topRow) { m_topRow->store(topRow); }
    // Batches suspend the reader; no pass starts and a running one ends.
    void Suspend();
    void Resume();
    bool Suspended() const { return m_suspended->load(); }
    // Reads the entry at once on the calling thread (the player before it plays).
    void ReadNow(TPlaylistEntry* entry);
    // Blocks until the worker has nothing to do (tests and shut-down).
    bool WaitIdle(int timeoutMs);
    QString TempFolder() const { return m_tempFolder; }

private:
    void Apply(TPlaylistEntry* entry, uint64_t generation, const TTagResult& result);

    class Worker;
    QString m_tempFolder;
    std::shared_ptr<std::atomic<int>> m_topRow;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<std::atomic<bool>> m_suspended;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
};
