/*
 * Sets DBUS_SESSION_BUS_ADDRESS to "disabled:" only when no address is set and no bus socket
 * exists.
 */
#include "app/session_bus.h"

#include <QFileInfo>

#include <cstdlib>

QString SessionBusAddressOverride(const QString& address, const QString& runtimeDir) {
    // An address already set is always kept.
    if (!address.isEmpty())
        return QString();
    // libdbus's own default before it falls back to starting a bus.
    if (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")))
        return QString();
    return QStringLiteral("disabled:");
}

void SkipSessionBusAutolaunch() {
    const QString address = SessionBusAddressOverride(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!address.isEmpty())
        setenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit().constData(), 1);
}
