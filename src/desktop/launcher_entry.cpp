/*
 * Sends the launcher-entry Update signal on the session bus with the progress of the running task.
 * It keeps the last progress and visibility so that repeated calls with the same rounded state
 * send nothing.
 */
#include "desktop/launcher_entry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

TLauncherEntry::TLauncherEntry(QString desktopFile, QObject* parent)
    : QObject(parent), m_appUri(QStringLiteral("application://") + desktopFile) {}

bool TLauncherEntry::Available() const {
    return QDBusConnection::sessionBus().isConnected();
}

void TLauncherEntry::SetProgress(qint64 position, qint64 maximum) {
    const bool visible = maximum > 0;
    // A maximum of zero or less hides the progress and sends 0. For example, position 1234 with
    // maximum 10000 gives 0.1234, rounded to 0.123.
    double progress = visible ? std::clamp(double(position) / double(maximum), 0.0, 1.0) : 0.0;
    // A thousandth is finer than any dock draws; it keeps the bus quiet.
    progress = std::round(progress * 1000) / 1000;
    // m_sentOnce lets the first call through even when it matches the starting fields.
    if (m_sentOnce && visible == m_visible && progress == m_progress)
        return;
    m_sentOnce = true;
    m_visible = visible;
    m_progress = progress;
    // The new state is stored before this check, so with no bus connected the state is recorded
    // but no signal is sent.
    if (!Available())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/kestrune"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap props;
    props.insert(QStringLiteral("progress"), progress);
    props.insert(QStringLiteral("progress-visible"), visible);
    signal << m_appUri << props;
    QDBusConnection::sessionBus().send(signal);
}
