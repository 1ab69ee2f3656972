/*
 * Tracks removable volumes by keeping the last list read from the mount table and comparing each
 * fresh read with it. Start must run first: it records the current volumes, subscribes to UDisks2
 * signals when the service is reachable, and also opens the mount table for watching. Every
 * trigger, whether a UDisks2 signal or a mount-table notification, only restarts the single-shot
 * settle timer. A burst of events therefore ends in one Rescan, which turns the difference between
 * the old and new lists into volumeRemoved and volumeArrived signals.
 */
#include "library/devices/usb_detector.h"

#include "app/debug_log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QSocketNotifier>

namespace {
const QString Service = QStringLiteral("org.freedesktop.UDisks2");

// The session bus is used only when the variable is exactly "session"; any other value, or none,
// gives the system bus.
QDBusConnection UDisksBus() {
    if (qEnvironmentVariable("KESTRUNE_UDISKS_BUS") == QStringLiteral("session"))
        return QDBusConnection::sessionBus();
    return QDBusConnection::systemBus();
}
} // namespace

TUSBDetector::TUSBDetector(QObject* parent) : QObject(parent) {
    // Each event restarts the timer, so it fires once, 150 ms after the last event of a burst.
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    connect(&m_settle, &QTimer::timeout, this, &TUSBDetector::Rescan);
}

TUSBDetector::~TUSBDetector() = default;

QList<TVolume> TUSBDetector::Start() {
    m_known = ReadRemovableVolumes();
    m_udisks = ConnectUDisks();
    if (m_udisks) {
        DebugLog(QStringLiteral("Drives: watching UDisks2 over D-Bus"));
    } else {
        DebugLog(QStringLiteral("Drives: UDisks2 not reachable, watching %1 and sysfs")
                     .arg(MountInfoPath()));
    }
    // The mount table is watched in both cases: a mount made outside UDisks2
    // (mount(8), fstab) sends no UDisks2 signal for its mount point.
    WatchMountTable();
    return m_known;
}

bool TUSBDetector::ConnectUDisks() {
    QDBusConnection bus = UDisksBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // When the service is not registered, no signal is connected and the mount table is the only
    // source of changes.
    if (!bus.interface()->isServiceRegistered(Service).value())
        return false;
    const QString root = QStringLiteral("/org/freedesktop/UDisks2");
    const QString om = QStringLiteral("org.freedesktop.DBus.ObjectManager");
    bool ok = bus.connect(Service, root, om, QStringLiteral("InterfacesAdded"), this,
                          SLOT(UDisksChanged()));
    // The connect call comes before "&& ok", so the second subscription is tried even after the
    // first failed; ok stays true only when both connected, and the PropertiesChanged subscription
    // below does not count.
    ok = bus.connect(Service, root, om, QStringLiteral("InterfacesRemoved"), this,
                     SLOT(UDisksChanged())) &&
         ok;
    // Mounting and unmounting change the Filesystem's MountPoints property.
    bus.connect(Service, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this, SLOT(UDisksChanged()));
    return ok;
}

void TUSBDetector::WatchMountTable() {
    m_mountInfo = std::make_unique<QFile>(MountInfoPath());
    if (!m_mountInfo->open(QIODevice::ReadOnly))
        return;
    // The first full read marks the current table as seen, so the notifier reports only later
    // changes.
    m_mountInfo->readAll();
    // Only the kernel's own table signals changes; an injected file is rescanned on demand.
    if (!m_mountInfo->fileName().startsWith(QStringLiteral("/proc/")))
        return;
    // The notifier uses the descriptor of m_mountInfo, which stays open for the detector's
    // lifetime.
    m_notifier = new QSocketNotifier(m_mountInfo->handle(), QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        m_mountInfo->seek(0);
        m_mountInfo->readAll(); // re-arms the notification
        m_settle.start();
    });
}

void TUSBDetector::UDisksChanged() {
    m_settle.start();
}

// Volumes are matched by root alone, so a mount point that stays present with another device
// behind it raises no signal; removals are emitted before arrivals.
void TUSBDetector::Rescan() {
    const QList<TVolume> now = ReadRemovableVolumes();
    const QList<TVolume> before = m_known;
    m_known = now;
    auto has = [](const QList<TVolume>& list, const QString& root) {
        for (const TVolume& v : list)
            if (v.root == root)
                return true;
        return false;
    };
    for (const TVolume& v : before)
        if (!has(now, v.root))
            Q_EMIT volumeRemoved(v.root);
    for (const TVolume& v : now)
        if (!has(before, v.root))
            Q_EMIT volumeArrived(v);
}
