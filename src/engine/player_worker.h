// The engine's worker thread. Opening, probing, seeking, starting, pausing and
// freeing a channel run here, one job after another in the order they were
// posted, so the GUI thread never waits on a file, a network read or a
// decoder lock, and the channel sees the commands in the order the user gave
// them.
//
// Results go back to the GUI thread through a TGuiMailbox: a queued call on
// the owner that is dropped once the owner closed the mailbox. Library
// threads (end and metadata signals) post through the same mailbox, so
// nothing they post can reach a destroyed player.
#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Takes the mailbox's queued calls on the owner's thread.
class TMailboxReceiver : public QObject {
    Q_OBJECT
public:
    TMailboxReceiver(QObject* owner, std::function<void()> drain)
        : QObject(owner), m_drain(std::move(drain)) {}
    Q_INVOKABLE void Drain() { m_drain(); }

private:
    std::function<void()> m_drain;
};

class TGuiMailbox {
public:
    explicit TGuiMailbox(QObject* owner);
    // Any thread: runs fn on the owner's thread, in the order posted, unless
    // the mailbox is closed by then.
    void Post(std::function<void()> fn);
    // Owner's thread: nothing posted before or after reaches the owner.
    void Close();

private:
    void Drain();

    std::mutex m_mutex;
    TMailboxReceiver* m_receiver; // a child of the owner: queued calls die with it
    std::deque<std::function<void()>> m_queue;
    bool m_drainPosted = false;
    bool m_closed = false;
};

class TPlayerWorker {
public:
    TPlayerWorker();
    ~TPlayerWorker(); // runs what is queued, then ends the thread
    TPlayerWorker(const TPlayerWorker&) = delete;
    TPlayerWorker& operator=(const TPlayerWorker&) = delete;

    void Post(std::function<void()> job);
    // Runs every queued job and ends the thread; later posts run at once on
    // the caller's thread (the orderly close frees its last channel so).
    void Finish();
    bool OnWorkerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_quit = false;
    bool m_finished = false;
    std::thread m_thread;
};
