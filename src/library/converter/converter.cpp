/*
 * Keeps the converter page's state on the GUI thread and drives a worker moved to m_thread through
 * queued calls. Each batch takes the next serial, and the file and progress handlers drop signals
 * from an older serial or arriving after a cancel, so late signals from a cancelled batch leave
 * the gauges alone. Cancel resets the state at once instead of waiting for the worker's finished
 * signal. The gauge and button texts are derived from m_converting, m_canceled, m_file and
 * m_total.
 */
#include "library/converter/converter.h"

#include "app/media_catalogue.h"
#include "app/messages.h"
#include "audio/kaudio.h"
#include "library/converter/disc_image_tracks.h"

#include <QFileInfo>

#include <algorithm>

TConverter::TConverter(QObject* parent) : QObject(parent) {
    // Registration lets TConvertJob travel through the queued invokeMethod in StartBatch.
    qRegisterMetaType<TConvertJob>();
    m_worker = new TConvertWorker;
    m_worker->moveToThread(&m_thread);
    // The parentless worker is deleted on its own thread once the thread's event loop ends.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &TConvertWorker::fileStarted, this, &TConverter::OnFileStarted);
    connect(m_worker, &TConvertWorker::progress, this, &TConverter::OnProgress);
    connect(m_worker, &TConvertWorker::finished, this, &TConverter::OnFinished);
    // DebugLog is tested on each line, so the hook may be set after construction.
    connect(m_worker, &TConvertWorker::logLine, this, [this](const QString& text) {
        if (DebugLog)
            DebugLog(text);
    });
    m_thread.setObjectName(QStringLiteral("Converter"));
    m_thread.start();
}

TConverter::~TConverter() {
    // Cancelling first makes a running run() exit within one chunk; without it wait() would block
    // until the whole batch ends.
    m_worker->cancel(m_serial);
    m_thread.quit();
    m_thread.wait();
}

void TConverter::SetSources(const QStringList& names) {
    if (m_converting)
        return;
    m_sources = ExpandDiscImages(names);
    m_currentSource = m_sources.isEmpty() ? QString() : m_sources.first();
    // An empty list keeps the previous dialog folder; the folder comes from names, not from the
    // expanded list.
    if (!names.isEmpty())
        m_dialogFolder = QFileInfo(names.first()).absolutePath();
    Q_EMIT stateChanged();
}

void TConverter::SetDestination(const QString& folder) {
    if (m_converting)
        return;
    m_destination = folder;
    Q_EMIT stateChanged();
}

QString TConverter::MissingEncoder() const {
    const QString program = EncoderProgram(Settings.Format);
    // An empty program name means the format needs no encoder, so nothing is reported missing.
    if (program.isEmpty() || ka::EncodeProgramFound(program.toStdString()))
        return {};
    return program;
}

// Checks run in order (running, sources, destination, encoder); the first that fails shows one
// message and nothing starts.
void TConverter::ConvertClicked() {
    if (m_converting) {
        Cancel();
        return;
    }
    if (m_sources.isEmpty()) {
        if (MessageBox)
            MessageBox(Msg("SSelectInput"));
        return;
    }
    if (m_destination.isEmpty()) {
        if (MessageBox)
            MessageBox(Msg("SSelectDestination"));
        return;
    }
    // A missing encoder is named before anything starts.
    const QString missing = MissingEncoder();
    if (!missing.isEmpty()) {
        if (MessageBox)
            MessageBox(Msg("SCantStartEncoding") + QLatin1Char('\n') +
                       MsgF("SEncoderMissing", missing) + QLatin1Char('\n') +
                       MsgF("SEncoderInstall", EncoderPackage(missing)));
        return;
    }
    StartBatch();
}

void TConverter::StartBatch() {
    m_converting = true;
    m_canceled = false;
    m_file = 0;
    m_total = 0;
    TConvertJob job;
    // Pre-increment gives the first batch serial 1, which the worker's initial m_canceledUpTo of 0
    // does not cancel.
    job.serial = ++m_serial;
    job.sources = m_sources;
    job.destFolder = m_destination;
    job.settings = Settings;
    // Unset hooks fall back to no module flags and 44100 Hz.
    job.moduleFlags = ModuleFlags ? ModuleFlags() : 0;
    job.outputFrequency = OutputFrequency ? OutputFrequency() : 44100;
    Q_EMIT stateChanged();
    Q_EMIT progressChanged();
    // The job is queued by value to the worker's thread; a new job runs only after the previous
    // run() returns.
    QMetaObject::invokeMethod(m_worker, "run", Qt::QueuedConnection, Q_ARG(TConvertJob, job));
}

void TConverter::Cancel() {
    if (!m_converting)
        return;
    // Sources and destination are cleared too, so the next Convert needs both chosen again.
    m_worker->cancel(m_serial); // the worker removes the half-written file
    m_canceled = true;
    m_converting = false;
    m_sources.clear();
    m_currentSource.clear();
    m_currentOutput.clear();
    m_destination.clear();
    Q_EMIT stateChanged();
    Q_EMIT progressChanged();
}

void TConverter::OnFileStarted(quint64 serial, int, const QString& source, const QString& output) {
    // Signals from an older serial, or arriving after a cancel, are dropped.
    if (serial != m_serial || !m_converting)
        return;
    m_currentSource = source;
    m_currentOutput = output;
    m_file = 0;
    // Converting a .cda source while the player plays a CD track stops playback and warns;
    // m_rippingCd stays set until this batch finishes.
    if (ExtensionOf(source) == QLatin1String(".cda") && PlayingCdTrack && PlayingCdTrack()) {
        m_rippingCd = true;
        if (StopMedia)
            StopMedia();
        if (MessageBox)
            MessageBox(Msg("SCannotRipCd"));
    }
    Q_EMIT stateChanged();
    Q_EMIT progressChanged();
}

void TConverter::OnProgress(quint64 serial, int file, int total) {
    if (serial != m_serial || !m_converting)
        return;
    m_file = std::clamp(file, 0, 100);
    m_total = std::clamp(total, 0, 100);
    Q_EMIT progressChanged();
}

void TConverter::OnFinished(quint64 serial, const QStringList& failed, bool canceled) {
    // Failures are reported for every finished batch, including stale and cancelled ones.
    if (!failed.isEmpty() && MessageBox) {
        QString text = Msg("SCantDecodeStream") + QStringLiteral(": ");
        for (const QString& name : failed)
            text += name + QStringLiteral(", ");
        MessageBox(text);
    }
    // Only the current batch resets state; m_canceled is kept if Cancel already set it.
    if (serial == m_serial) {
        m_rippingCd = false;
        if (m_converting) { // not already ended by a cancel
            m_converting = false;
            m_canceled = canceled;
            m_sources.clear();
            m_destination.clear();
        }
        m_currentSource.clear();
        m_currentOutput.clear();
        m_file = 0;
        // The batch gauge stays full so it reads "Done"; after a cancel it reads "Canceled".
        m_total = m_canceled ? 0 : 100;
        Q_EMIT stateChanged();
        Q_EMIT progressChanged();
    }
    // The balloon and batchFinished are sent for every batch, whatever its serial or outcome.
    if (ShowBalloon)
        ShowBalloon(Msg("SEncodingCompleted"));
    Q_EMIT batchFinished(failed, canceled);
}

QString TConverter::FileGaugeText() const {
    // While converting, 0 reads as opening and 100 as closing; any other value shows the percent.
    if (m_converting && m_file == 0)
        return Msg("SOpeningFile");
    if (m_converting && m_file == 100)
        return Msg("SClosingFile");
    return Msg("SCurrentFile") + QStringLiteral(": %1%").arg(m_file);
}

QString TConverter::TotalGaugeText() const {
    // Idle texts take precedence: cancelled, then 100 for done, then 0 for ready; other idle
    // totals fall through to the percent.
    if (!m_converting) {
        if (m_canceled)
            return Msg("SCanceled");
        if (m_total == 100)
            return Msg("SDone");
        if (m_total == 0)
            return Msg("SReady");
    }
    return Msg("STotal") + QStringLiteral(": %1%").arg(m_total);
}

QString TConverter::ButtonText() const {
    return Msg(m_converting ? "SCancel" : "SConvert");
}
