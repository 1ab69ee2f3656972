// TUSBDetector: reports removable volumes that arrive and leave.
//
// UDisks2 on the system bus tells when block devices, file systems and
// mounts change; each such signal makes the detector read the mount table
// again and report the difference. Without UDisks2 (no system bus, as in
// containers) the kernel's mount table itself is watched: it signals a
// change through poll's priority flag. KESTRUNE_UDISKS_BUS=session looks for
// UDisks2 on the session bus instead (how the tests run a fake one).
#pragma once

#include "library/devices/drive_volumes.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QSocketNotifier;
class QFile;

class TUSBDetector : public QObject {
    Q_OBJECT
public:
    explicit TUSBDetector(QObject* parent = nullptr);
    ~TUSBDetector() override;

    // Takes the current volumes as known and starts watching. Returns them.
    QList<TVolume> Start();
    bool UsingUDisks() const { return m_udisks; }
    const QList<TVolume>& Known() const { return m_known; }

public Q_SLOTS:
    // Reads the mount table again and reports what changed.
    void Rescan();

Q_SIGNALS:
    void volumeArrived(const TVolume& volume);
    void volumeRemoved(const QString& root);

private Q_SLOTS:
    void UDisksChanged();

private:
    bool ConnectUDisks();
    void WatchMountTable();

    QList<TVolume> m_known;
    bool m_udisks = false;
    QTimer m_settle; // a mount sends a burst of signals: rescan once after it
    std::unique_ptr<QFile> m_mountInfo;
    QSocketNotifier* m_notifier = nullptr;
};
