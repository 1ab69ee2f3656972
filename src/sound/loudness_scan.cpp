/*
 * Measures EBU R128 loudness and sample peak of audio files with libebur128 and turns them into
 * ReplayGain values. Each file is decoded into an ebur128 state of its own. That state is kept
 * after the track figures are read, so the album loudness can be gated over all states together.
 * ScanReplayGain spreads files over threads through an atomic index. TReplayGainScanJob runs a
 * scan on its own thread and posts progress and the outcome back through queued calls.
 */
#include "sound/loudness_scan.h"

#include "audio/ffmpeg_decoder.h"

#include <QFile>
#include <QPointer>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ks {

namespace {

struct StateDeleter {
    // ebur128_destroy takes the pointer's address, so it is given a local copy.
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};
using State = std::unique_ptr<ebur128_state, StateDeleter>;

// Measures the file into a state of its own (kept for the album's loudness).
State Measure(const QString& fileName, const std::atomic<bool>* cancel, TLoudness& out) {
    int error = 0;
    auto decoder = ka::FfmpegDecoder::OpenFile(QFile::encodeName(fileName).toStdString(), 0, 0,
                                               ka::FfmpegOpenOptions{}, &error);
    if (!decoder)
        return nullptr;
    const ka::StreamFormat f = decoder->format();
    if (f.rate <= 0 || f.channels <= 0)
        return nullptr;
    State st(ebur128_init(unsigned(f.channels), unsigned(f.rate),
                          EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_HISTOGRAM));
    if (!st)
        return nullptr;
    std::vector<float> buffer(size_t(8192) * size_t(f.channels));
    for (;;) {
        if (cancel && cancel->load())
            return nullptr;
        // n counts frames: negative is a decode error, 0 the end of the stream.
        const long n = decoder->read(buffer.data(), 8192);
        if (n < 0)
            return nullptr;
        if (n == 0)
            break;
        if (ebur128_add_frames_float(st.get(), buffer.data(), size_t(n)) != EBUR128_SUCCESS)
            return nullptr;
    }
    // Every failure returns no state before out.ok is set, which leaves the file out of the album.
    if (ebur128_loudness_global(st.get(), &out.integratedLufs) != EBUR128_SUCCESS)
        return nullptr;
    out.samplePeak = 0;
    // The peak is the largest over all channels; unreadable channels are skipped.
    for (int c = 0; c < f.channels; ++c) {
        double p = 0;
        if (ebur128_sample_peak(st.get(), unsigned(c), &p) == EBUR128_SUCCESS)
            out.samplePeak = std::max(out.samplePeak, p);
    }
    out.ok = true;
    return st;
}

std::optional<double> GainFor(double lufs) {
    if (!std::isfinite(lufs))
        return std::nullopt; // silence has no gain
    // A track at -14 LUFS gets kReplayGainReferenceLufs + 14 dB of gain.
    return kReplayGainReferenceLufs - lufs;
}

} // namespace

TLoudness MeasureLoudness(const QString& fileName, const std::atomic<bool>* cancel) {
    TLoudness l;
    Measure(fileName, cancel, l);
    return l;
}

std::vector<TScanOutcome> ScanReplayGain(const QStringList& files, int threads, bool write,
                                         const std::atomic<bool>* cancel,
                                         const std::function<void(int done)>& progress) {
    const int count = int(files.size());
    std::vector<TScanOutcome> out(static_cast<size_t>(count));
    std::vector<State> states(static_cast<size_t>(count));
    std::atomic<int> next{0}, done{0};
    std::mutex progressLock;
    auto work = [&] {
        // The atomic post-increment hands each index to exactly one worker.
        for (int i = next++; i < count; i = next++) {
            if (cancel && cancel->load())
                return;
            out[size_t(i)].fileName = files[i];
            states[size_t(i)] = Measure(files[i], cancel, out[size_t(i)].track);
            const int d = ++done;
            if (progress) {
                // The lock serialises progress calls, though done counts from different threads
                // may arrive out of order.
                const std::lock_guard lock(progressLock);
                progress(d);
            }
        }
    };
    std::vector<std::thread> pool;
    // The calling thread is itself a worker, so at most threads - 1 more start, never more than
    // the files: 4 threads with 2 files start 1.
    for (int t = 1; t < std::clamp(threads, 1, std::max(count, 1)); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    // A cancelled scan returns without album values or tags; unreached files keep empty entries.
    if (cancel && cancel->load())
        return out;

    // The album: every file measured, gated together.
    std::vector<ebur128_state*> measured;
    double albumPeak = 0;
    for (int i = 0; i < count; ++i)
        if (states[size_t(i)]) {
            measured.push_back(states[size_t(i)].get());
            albumPeak = std::max(albumPeak, out[size_t(i)].track.samplePeak);
        }
    // With nothing measured this stays -HUGE_VAL, so GainFor yields no album gain.
    double albumLufs = -HUGE_VAL;
    if (!measured.empty())
        ebur128_loudness_global_multiple(measured.data(), measured.size(), &albumLufs);
    const std::optional<double> albumGain = GainFor(albumLufs);

    for (TScanOutcome& o : out) {
        if (!o.track.ok)
            continue;
        o.gain.trackGain = GainFor(o.track.integratedLufs);
        if (o.gain.trackGain)
            o.gain.trackPeak = o.track.samplePeak;
        o.gain.albumGain = albumGain;
        if (albumGain)
            o.gain.albumPeak = albumPeak;
        // Cancel is checked again here, so a late cancel stops further tag writes.
        if (write && !o.gain.empty() && !(cancel && cancel->load()))
            o.written = WriteReplayGain(o.fileName, o.gain);
    }
    return out;
}

TReplayGainScanJob::TReplayGainScanJob(QObject* parent) : QObject(parent) {}

TReplayGainScanJob::~TReplayGainScanJob() {
    // Setting cancel first lets a running scan stop at its next check before the join.
    m_cancel->store(true);
    if (m_thread.joinable())
        m_thread.join();
}

void TReplayGainScanJob::Start(const QStringList& files, int threads) {
    if (m_running)
        return;
    // A finished previous thread must be joined first; assigning to a joinable std::thread calls
    // std::terminate.
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_cancel->store(false);
    m_outcome.clear();
    QPointer<TReplayGainScanJob> self(this);
    const int total = int(files.size());
    auto cancel = m_cancel;
    m_thread = std::thread([self, files, threads, total, cancel] {
        auto report = [self, total](int done) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, done, total] {
                    if (self)
                        Q_EMIT self->progress(done, total);
                },
                Qt::QueuedConnection);
        };
        auto outcome = std::make_shared<std::vector<TScanOutcome>>(
            ScanReplayGain(files, threads, true, cancel.get(), report));
        // The flag is read here because the next Start resets it.
        const bool cancelled = cancel->load();
        QMetaObject::invokeMethod(
            self.data(),
            [self, outcome, cancelled] {
                if (!self)
                    return;
                self->m_outcome = std::move(*outcome);
                // m_running clears only here, so Start refuses a new scan until the previous
                // outcome has been delivered.
                self->m_running = false;
                Q_EMIT self->finished(cancelled);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ks
