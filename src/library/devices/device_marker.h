// M_cfg.ini on a removable device: whether the device was seen before and
// whether its content is added to the library on every arrival.
#pragma once

#include <QString>

struct TDeviceMarker {
    bool HasBeenConnected = false;
    bool AutoAdd = false;
};

QString DeviceMarkerPath(const QString& root);
TDeviceMarker ReadDeviceMarker(const QString& root); // defaults when absent or unreadable
// Written atomically; false (and nothing said) on a read-only or full device.
bool WriteDeviceMarker(const QString& root, const TDeviceMarker& marker);

// What an arrival does with the device's content.
enum class TArrivalAction { AddContent, Ask, Nothing };
TArrivalAction ArrivalAction(const TDeviceMarker& marker);
