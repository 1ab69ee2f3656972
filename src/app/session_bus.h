// A session without a D-Bus session bus (no address, no socket in the
// runtime folder): libdbus would then start a private bus for the X display
// through dbus-launch, and the first connection (Qt's accessibility bridge,
// made with the first widget) waits for that program. No desktop component
// listens there, so the player goes without a bus instead.
#pragma once

#include <QString>

// The address to put in DBUS_SESSION_BUS_ADDRESS, or an empty text to leave
// it as it is. `address`: its current value; `runtimeDir`: XDG_RUNTIME_DIR.
QString SessionBusAddressOverride(const QString& address, const QString& runtimeDir);

// Applies the above to this process; before the application object.
void SkipSessionBusAutolaunch();
