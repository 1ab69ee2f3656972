// The machine's removable volumes, read from the kernel's mount table.
//
// A drive root is a mount point. A volume counts as removable when its disk
// says so in sysfs ("removable" = 1) or hangs off a USB bus; optical drives
// are left out here (each has a CD band of its own).
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>

struct TVolume {
    QString root;   // mount point, with a trailing "/"
    QString device; // "/dev/sdb1"
};
Q_DECLARE_METATYPE(TVolume)

// Parses /proc/self/mountinfo text; `sysBlock` is the folder holding the
// disks' sysfs entries (normally "/sys/class/block").
QList<TVolume> RemovableVolumes(const QByteArray& mountInfo, const QString& sysBlock);
// The same from the running system (KESTRUNE_MOUNTINFO / KESTRUNE_SYSBLOCK
// replace the two sources, so tests can stage a machine).
QList<TVolume> ReadRemovableVolumes();
QString MountInfoPath();
// The whole disk a partition's device name belongs to ("sdb1" -> "sdb",
// "mmcblk0p1" -> "mmcblk0"); a name that is no partition comes back as is.
QString ParentDisk(const QString& name);

// "(root) 1.25Go free on 3.73Go" as the frame shows it.
QString DeviceLabelText(const QString& root, int64_t freeBytes, int64_t totalBytes);
// Used percentage, rounded; 0 when the sizes make no sense.
int UsedPercent(int64_t totalBytes, int64_t freeBytes);
