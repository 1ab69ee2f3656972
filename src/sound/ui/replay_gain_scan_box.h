// The progress box of a ReplayGain scan: modeless, with a bar, the count and
// a Cancel button; when the scan ends it says how many files got their gain.
#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ks {

class TReplayGainScanJob;

class TReplayGainScanBox : public QWidget {
    Q_OBJECT
public:
    explicit TReplayGainScanBox(QWidget* parent = nullptr);
    ~TReplayGainScanBox() override;

    // Starts a scan of these files (tracks and one album) unless one runs.
    void Scan(const QStringList& files);
    bool Running() const;
    TReplayGainScanJob& Job() const { return *m_job; }

    QLabel* status;
    QProgressBar* bar;
    QPushButton* button;

Q_SIGNALS:
    // The scan wrote tags into these files (the lists read them again).
    void filesChanged(const QStringList& files);

private:
    void Finished(bool cancelled);

    TReplayGainScanJob* m_job;
    int m_total = 0;
};

} // namespace ks
