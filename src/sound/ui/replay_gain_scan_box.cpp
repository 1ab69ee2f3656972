/*
 * Shows a modeless tool window that starts a TReplayGainScanJob over a list of files and follows
 * its progress and finished signals. Scan starts nothing when a job is already running or the list
 * is empty; it only brings the window forward. Otherwise it resets the bar and text to the file
 * count and starts the job with the ideal thread count, at least one. The single button cancels
 * while the job runs and hides the window after it ends. On finish, the files whose outcome is
 * marked written are collected and sent out in filesChanged.
 */
#include "sound/ui/replay_gain_scan_box.h"

#include "app/language.h"
#include "sound/loudness_scan.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace ks {

namespace {
QString Text(const char* english) {
    return SectionText("ReplayGain", english);
}
} // namespace

TReplayGainScanBox::TReplayGainScanBox(QWidget* parent)
    : QWidget(parent, Qt::Tool), m_job(new TReplayGainScanJob(this)) {
    setObjectName(QStringLiteral("ReplayGainScan"));
    setWindowModality(Qt::NonModal);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("lblStatus"));
    bar = new QProgressBar(this);
    button = new QPushButton(this);
    button->setObjectName(QStringLiteral("btnCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(bar);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    layout->addLayout(row);
    setMinimumWidth(340);
    // The button reads Cancel while the job runs and Close afterwards; it is disabled after a
    // cancel until Finished enables it again, so Cancel is sent only once.
    connect(button, &QPushButton::clicked, this, [this] {
        if (m_job->Running()) {
            m_job->Cancel();
            button->setEnabled(false);
        } else {
            hide();
        }
    });
    // The bar takes done against the range set in Scan; the text shows the total the job reports.
    connect(m_job, &TReplayGainScanJob::progress, this, [this](int done, int total) {
        bar->setValue(done);
        status->setText(Text("Scanning: %1 of %2 files").arg(done).arg(total));
    });
    connect(m_job, &TReplayGainScanJob::finished, this, &TReplayGainScanBox::Finished);
}

TReplayGainScanBox::~TReplayGainScanBox() = default;

bool TReplayGainScanBox::Running() const {
    return m_job->Running();
}

void TReplayGainScanBox::Scan(const QStringList& files) {
    // A second request while a scan runs only shows and raises the window with the running scan.
    if (m_job->Running() || files.isEmpty()) {
        show();
        raise();
        return;
    }
    m_total = int(files.size());
    setWindowTitle(Text("Scan ReplayGain"));
    bar->setRange(0, m_total);
    bar->setValue(0);
    status->setText(Text("Scanning: %1 of %2 files").arg(0).arg(m_total));
    button->setText(Text("Cancel"));
    button->setEnabled(true);
    show();
    raise();
    // The max keeps the count passed to the job at least 1.
    m_job->Start(files, std::max(1, QThread::idealThreadCount()));
}

void TReplayGainScanBox::Finished(bool cancelled) {
    QStringList written;
    // Only outcomes marked written count; the summary divides by m_total from Scan, so files that
    // were not written lower only the first number, e.g. 7 of 10.
    for (const TScanOutcome& o : m_job->Outcome())
        if (o.written)
            written << o.fileName;
    status->setText(
        cancelled ? Text("Scan cancelled; no file was changed.")
                  : Text("ReplayGain written to %1 of %2 files.").arg(written.size()).arg(m_total));
    button->setText(Text("Close"));
    button->setEnabled(true);
    // No signal is sent when no file was written.
    if (!written.isEmpty())
        Q_EMIT filesChanged(written);
}

} // namespace ks
