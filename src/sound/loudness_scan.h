// EBU R128 loudness of files (libebur128 on FFmpeg's float samples) and the
// ReplayGain they give: tracks on their own and all of them as one album,
// measured on worker threads and written through the tag writers.
#pragma once

#include "tags/replay_gain_tags.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace ks {

// ReplayGain 2 reference loudness.
constexpr double kReplayGainReferenceLufs = -18.0;

struct TLoudness {
    bool ok = false;
    double integratedLufs = 0; // -inf for silence
    double samplePeak = 0;     // linear, the largest channel's
};

// Measures one file; stops early (ok = false) when `cancel` is set.
TLoudness MeasureLoudness(const QString& fileName, const std::atomic<bool>* cancel = nullptr);

struct TScanOutcome {
    QString fileName;
    TLoudness track;
    TReplayGainValues gain; // what was (or would be) written
    bool written = false;
};

// Measures the files as tracks and as one album on `threads` workers; nothing
// is written when `write` is false or the scan was cancelled.
std::vector<TScanOutcome> ScanReplayGain(const QStringList& files, int threads, bool write,
                                         const std::atomic<bool>* cancel = nullptr,
                                         const std::function<void(int done)>& progress = {});

// The scan of a selection for a window: runs on a thread of its own and
// reports on the thread that created it (queued).
class TReplayGainScanJob : public QObject {
    Q_OBJECT
public:
    explicit TReplayGainScanJob(QObject* parent = nullptr);
    ~TReplayGainScanJob() override; // cancels and waits

    void Start(const QStringList& files, int threads = 2);
    void Cancel() { m_cancel->store(true); }
    bool Running() const { return m_running; }
    const std::vector<TScanOutcome>& Outcome() const { return m_outcome; }

Q_SIGNALS:
    void progress(int done, int total);
    void finished(bool cancelled);

private:
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread m_thread;
    bool m_running = false;
    std::vector<TScanOutcome> m_outcome;
};

} // namespace ks
