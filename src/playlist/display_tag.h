// TDisplayTag: the background tag reader of one list.
//
// Design: the list (GUI thread) asks for a pass over its visible rows with
// ReadRows; the worker thread probes each row's file (opening decoding
// channels can be slow, e.g. on a network share) and posts each result back
// to the GUI thread, where it is written into the entry. The worker never
// touches an entry: a job carries copies of the names and the entry's serial
// (an identity never reused, unlike an address), and a result is applied only
// to the entry the list finds for that serial (FindEntry). A change of the top row (SetTopRow) ends
// a pass after the file being probed; a newer pass replaces one still waiting.
// An entry asked for by ReadNow goes ahead of the pass, between two files.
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
    uint64_t serial = 0;     // TPlaylistEntry::Serial of the entry asked for
    int index = -1;          // its row when asked (a hint for finding it again)
    uint64_t generation = 0; // the list's layout generation when asked
    TTagRequest request;
};

class TDisplayTag : public QObject {
    Q_OBJECT
public:
    explicit TDisplayTag(QString applicationPath, QObject* parent = nullptr);
    ~TDisplayTag() override;

    // GUI thread: the entry of the list with the job's serial, or nullptr
    // when it has been removed meanwhile.
    std::function<TPlaylistEntry*(const TTagJob& job)> FindEntry;
    // GUI thread: called after a result was written (old length for the total time).
    std::function<void(TPlaylistEntry* entry, int32_t oldLength)> OnEntryRead;

    // Starts a pass over these rows (visible rows plus two, TagsRead clear).
    void ReadRows(std::vector<TTagJob> jobs, int topRow);
    void SetTopRow(int topRow) { m_topRow->store(topRow); }
    // Batches suspend the reader; no pass starts and a running one ends.
    void Suspend();
    void Resume();
    bool Suspended() const { return m_suspended->load(); }
    // Reads the entry next, ahead of any pass, on the worker (the player
    // before it plays): the result arrives like a pass's, with entryRead.
    void ReadNow(TPlaylistEntry* entry);
    // Blocks until the worker has nothing to do (tests and shut-down).
    bool WaitIdle(int timeoutMs);
    QString TempFolder() const { return m_tempFolder; }

Q_SIGNALS:
    // A result was written into this entry (after OnEntryRead).
    void entryRead(TPlaylistEntry* entry);

private:
    void Apply(const TTagJob& job, const TTagResult& result);

    class Worker;
    QString m_tempFolder;
    std::shared_ptr<std::atomic<int>> m_topRow;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<std::atomic<bool>> m_suspended;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
};
