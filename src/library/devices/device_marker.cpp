/*
 * Reads and writes the two flags kept in M_cfg.ini at a removable device's root, and maps them to
 * what a device arrival does.
 */
#include "library/devices/device_marker.h"

#include "app/safe_file.h"
#include "app/settings.h"

#include <QFileInfo>

namespace {
const QString General = QStringLiteral("General");
}

QString DeviceMarkerPath(const QString& root) {
    QString r = root;
    // The root works with or without a trailing slash.
    if (!r.endsWith(u'/'))
        r += u'/';
    return r + QStringLiteral("M_cfg.ini");
}

TDeviceMarker ReadDeviceMarker(const QString& root) {
    TDeviceMarker m;
    const QString path = DeviceMarkerPath(root);
    // Without the file both flags stay false, which ArrivalAction turns into Ask.
    if (!QFileInfo(path).isFile())
        return m;
    const TIniFile ini(path);
    m.HasBeenConnected = ini.ReadBool(General, QStringLiteral("HasBeenConnected"), false);
    m.AutoAdd = ini.ReadBool(General, QStringLiteral("AutoAdd"), false);
    return m;
}

bool WriteDeviceMarker(const QString& root, const TDeviceMarker& marker) {
    // The whole file at once, so a stick pulled mid-write keeps the old one.
    QByteArray text = "[General]\n";
    text += "HasBeenConnected=" + QByteArray(marker.HasBeenConnected ? "1" : "0") + '\n';
    text += "AutoAdd=" + QByteArray(marker.AutoAdd ? "1" : "0") + '\n';
    // The flags are written as "1" and "0" under [General], the same section and keys the reader
    // looks up.
    return WriteFileAtomically(DeviceMarkerPath(root), text);
}

TArrivalAction ArrivalAction(const TDeviceMarker& marker) {
    // AutoAdd takes precedence over HasBeenConnected. Otherwise a known device does nothing and a
    // device seen for the first time asks.
    if (marker.AutoAdd)
        return TArrivalAction::AddContent;
    return marker.HasBeenConnected ? TArrivalAction::Nothing : TArrivalAction::Ask;
}
