#include "playlist/display_tag.h"

#include "app/debug_log.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

// The worker lives on its own thread. It keeps one waiting pass at most: a
// new request replaces it, so fast scrolling never queues stale passes.
class TDisplayTag::Worker {
public:
    struct Pass {
        std::vector<TTagJob> jobs;
        int topRow = 0;
    };

    void Run() {
        for (;;) {
            Pass pass;
            {
                std::unique_lock lock(m_mutex);
                while (!m_quit && !m_pending && m_urgent.empty()) {
                    m_busy = false;
                    m_idle.notify_all();
                    m_wake.wait(lock);
                }
                if (m_quit)
                    break;
                m_busy = true;
                if (m_pending) {
                    pass = std::move(*m_pending);
                    m_pending.reset();
                }
            }
            RunUrgent();
            RunPass(pass);
        }
        std::unique_lock lock(m_mutex);
        m_busy = false;
        m_idle.notify_all();
    }

    void Post(Pass pass) {
        std::unique_lock lock(m_mutex);
        m_pending = std::move(pass);
        m_wake.notify_all();
    }
    void PostUrgent(TTagJob job) {
        std::unique_lock lock(m_mutex);
        m_urgent.push_back(std::move(job));
        m_wake.notify_all();
    }
    void Quit() {
        std::unique_lock lock(m_mutex);
        m_quit = true;
        m_pending.reset();
        m_urgent.clear();
        m_wake.notify_all();
    }
    // Once the thread has ended: takes the lock its last steps held, so a race
    // detector sees them ordered before the delete (QThread's join is out of
    // its sight).
    void AfterRun() { std::lock_guard lock(m_mutex); }
    bool WaitIdle(int timeoutMs) {
        std::unique_lock lock(m_mutex);
        const auto idle = [this] { return !m_busy && !m_pending && m_urgent.empty(); };
        if (timeoutMs < 0) {
            m_idle.wait(lock, idle);
            return true;
        }
        return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
    }

    std::function<void(const TTagJob&, const TTagResult&)> deliver;
    QString tempFolder;
    std::shared_ptr<std::atomic<int>> topRow;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<bool>> suspended;

private:
    void RunPass(const Pass& pass) {
        for (const TTagJob& job : pass.jobs) {
            RunUrgent();
            if (*stop || *suspended || topRow->load() != pass.topRow)
                return; // stopped, a batch began, or the user scrolled away
            Probe(job);
        }
    }
    // The entries asked for by ReadNow, in the order asked.
    void RunUrgent() {
        for (;;) {
            TTagJob job;
            {
                std::unique_lock lock(m_mutex);
                if (m_urgent.empty())
                    return;
                job = std::move(m_urgent.front());
                m_urgent.pop_front();
            }
            if (*stop)
                return;
            Probe(job);
        }
    }
    void Probe(const TTagJob& job) {
        try {
            const TTagResult result = ProbeEntryTags(job.request, tempFolder, stop.get());
            deliver(job, result);
        } catch (const std::exception& e) {
            // That entry stays unread and is tried again later.
            DebugLog(QStringLiteral("Tag reader: %1: %2")
                         .arg(job.request.fileName, QString::fromLocal8Bit(e.what())));
        }
    }

    // Standard locks: a race detector sees them (Qt's own are out of its sight).
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::optional<Pass> m_pending;
    std::deque<TTagJob> m_urgent;
    bool m_busy = false;
    bool m_quit = false;
};

TDisplayTag::TDisplayTag(QString applicationPath, QObject* parent)
    : QObject(parent), m_tempFolder(applicationPath + QStringLiteral("Temp/")),
      m_topRow(std::make_shared<std::atomic<int>>(0)),
      m_stop(std::make_shared<std::atomic<bool>>(false)),
      m_suspended(std::make_shared<std::atomic<bool>>(false)) {
    m_worker = new Worker;
    m_worker->tempFolder = m_tempFolder;
    m_worker->topRow = m_topRow;
    m_worker->stop = m_stop;
    m_worker->suspended = m_suspended;
    // Results cross to the GUI thread as posted calls. The destructor sets
    // stop first and then waits for the worker, so `self` is alive here; a
    // posted call still queued when the reader is destroyed is dropped by Qt.
    TDisplayTag* self = this;
    m_worker->deliver = [self, stop = m_stop](const TTagJob& job, const TTagResult& result) {
        if (*stop)
            return;
        QMetaObject::invokeMethod(
            self, [self, job, result] { self->Apply(job, result); }, Qt::QueuedConnection);
    };
    Worker* worker = m_worker;
    m_thread = QThread::create([worker] { worker->Run(); });
    m_thread->setObjectName(QStringLiteral("TDisplayTag"));
    m_thread->start(QThread::LowPriority);
}

TDisplayTag::~TDisplayTag() {
    m_stop->store(true);
    m_worker->Quit();
    // A probe blocked on a dead network share may take long; shut-down waits
    // a little and then leaves the thread to end on its own.
    if (m_thread->wait(5000)) {
        m_worker->AfterRun();
        delete m_thread;
        delete m_worker;
    } else {
        Worker* worker = m_worker;
        QObject::connect(m_thread, &QThread::finished, m_thread, [worker, t = m_thread] {
            delete worker;
            t->deleteLater();
        });
    }
}

void TDisplayTag::ReadRows(std::vector<TTagJob> jobs, int topRow) {
    if (m_suspended->load() || jobs.empty())
        return;
    m_topRow->store(topRow);
    m_worker->Post({std::move(jobs), topRow});
}

void TDisplayTag::Suspend() {
    m_suspended->store(true);
}
void TDisplayTag::Resume() {
    m_suspended->store(false);
}

bool TDisplayTag::WaitIdle(int timeoutMs) {
    return m_worker->WaitIdle(timeoutMs);
}

void TDisplayTag::ReadNow(TPlaylistEntry* entry) {
    if (!entry || entry->TagsRead)
        return;
    m_worker->PostUrgent({entry->Serial, -1, 0, TagRequestFor(*entry)});
}

void TDisplayTag::Apply(const TTagJob& job, const TTagResult& result) {
    if (m_stop->load() || result.kind == TTagResult::Nothing || !FindEntry)
        return;
    TPlaylistEntry* entry = FindEntry(job);
    if (!entry || entry->Serial != job.serial || entry->fileName() != job.request.fileName)
        return;
    if (entry->TagsRead)
        return; // read meanwhile (a pass and ReadNow both asked)
    const int32_t oldLength = entry->Length;
    ApplyTagResult(*entry, result);
    if (OnEntryRead)
        OnEntryRead(entry, oldLength);
    Q_EMIT entryRead(entry);
}
