/*
 * Finds mounted removable volumes by parsing Linux mountinfo and checking each mount's source
 * device in sysfs, and formats a volume's free-space label and used percentage. The mountinfo path
 * and the sysfs block folder can both be replaced through environment variables, and
 * RemovableVolumes takes the text and the folder directly. A device counts when it, or the disk
 * ParentDisk derives from it, is marked removable or resolves to a USB path. Volumes are kept once
 * per mount point, in mountinfo order.
 */
#include "library/devices/drive_volumes.h"

#include "app/common_proc.h"
#include "app/messages.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// mountinfo escapes blanks and backslashes in paths as octal ("\040").
QString Unescape(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Decoding needs three more bytes after the backslash.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            // The three bytes are read as octal: "040" gives 32, a space, and "134" gives a
            // backslash.
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            // A backslash not followed by a valid octal value below 256 is copied as it stands.
            if (ok && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

QString ReadSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 64 bytes are read, and trimming drops the trailing newline so that "1\n" compares
    // equal to "1".
    return QString::fromLatin1(f.read(64)).trimmed();
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsRemovableDisk(const QString& device, const QString& sysBlock) {
    if (!device.startsWith(QStringLiteral("/dev/")))
        return false;
    const QString name = QFileInfo(device).fileName();
    // Optical drives ("sr...") and loop devices never count as removable disks.
    if (name.startsWith(QStringLiteral("sr")) || name.startsWith(QStringLiteral("loop")))
        return false;
    // A partition's own sysfs entry may not say it is removable, so its parent disk is checked
    // too: "sdb1", then "sdb".
    for (const QString& disk : {name, ParentDisk(name)}) {
        const QString dir = sysBlock + u'/' + disk;
        if (!QFileInfo::exists(dir))
            continue;
        // The entries under /sys/class/block are symlinks; their resolved device path contains
        // "/usb" for USB-attached disks.
        if (ReadSmallFile(dir + QStringLiteral("/removable")) == QStringLiteral("1"))
            return true;
        // USB disks often say removable = 0 yet come and go like sticks.
        if (QFileInfo(dir).canonicalFilePath().contains(QStringLiteral("/usb")))
            return true;
    }
    return false;
}

} // namespace

// "sdb1" -> "sdb", "mmcblk0p1" -> "mmcblk0", "nvme0n1p2" -> "nvme0n1".
QString ParentDisk(const QString& name) {
    // The number at the end, and what stands before it.
    qsizetype digits = name.size();
    // Afterwards, digits is the index where the trailing number begins.
    while (digits > 0 && IsAsciiDigit(name[digits - 1]))
        --digits;
    // A name with no trailing number, or made only of digits, is returned unchanged.
    if (digits == name.size() || digits == 0)
        return name;
    // Disks whose own name ends in a digit put a "p" before the partition.
    for (QStringView kind : {u"mmcblk", u"nvme", u"loop"}) {
        // For "nvme0n1p2", digits is 8, and p is 7, which holds 'p' preceded by the digit '1', so
        // the result is "nvme0n1".
        const qsizetype p = digits - 1;
        if (name.startsWith(kind) && p > kind.size() && name[p] == u'p' &&
            IsAsciiDigit(name[p - 1]))
            return name.left(p);
    }
    // Otherwise only lowercase letters may come before the number: "sdb1" gives "sdb", while
    // "nvme0n1" stays as it is.
    const bool lettersOnly = std::all_of(name.begin(), name.begin() + digits,
                                         [](QChar c) { return c >= u'a' && c <= u'z'; });
    return lettersOnly ? name.left(digits) : name;
}

QList<TVolume> RemovableVolumes(const QByteArray& mountInfo, const QString& sysBlock) {
    QList<TVolume> out;
    for (const QByteArray& line : mountInfo.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        const QList<QByteArray> f = line.split(' ');
        // The lone "-" separates mountinfo's optional fields from the filesystem type, mount
        // source and superblock options.
        const qsizetype dash = f.indexOf(QByteArray("-"));
        // The separator must come after at least the six fixed fields and be followed by both a
        // type and a source.
        if (f.size() < 5 || dash < 6 || dash + 2 >= f.size())
            continue;
        TVolume v;
        // Field 4 is the mount point; it always gets a trailing '/'.
        v.root = Unescape(f[4]);
        if (!v.root.endsWith(u'/'))
            v.root += u'/';
        // The mount source comes two fields after the separator, after the filesystem type.
        v.device = Unescape(f[dash + 2]);
        if (!IsRemovableDisk(v.device, sysBlock))
            continue;
        // If a mount point appears more than once, only the first removable device listed for it
        // is kept.
        bool seen = false;
        for (const TVolume& o : out)
            seen = seen || o.root == v.root;
        if (!seen)
            out.append(v);
    }
    return out;
}

QString MountInfoPath() {
    const QString injected = qEnvironmentVariable("KESTRUNE_MOUNTINFO");
    // KESTRUNE_MOUNTINFO, when set and non-empty, replaces the path of the running process's own
    // mount table.
    return injected.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : injected;
}

QList<TVolume> ReadRemovableVolumes() {
    QFile f(MountInfoPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // /proc files report size 0: read until the end.
    const QByteArray text = f.readAll();
    // KESTRUNE_SYSBLOCK, when set and non-empty, replaces the sysfs block folder.
    QString sysBlock = qEnvironmentVariable("KESTRUNE_SYSBLOCK");
    if (sysBlock.isEmpty())
        sysBlock = QStringLiteral("/sys/class/block");
    return RemovableVolumes(text, sysBlock);
}

QString DeviceLabelText(const QString& root, int64_t freeBytes, int64_t totalBytes) {
    // The label has the form "(root) free " + message + " " + total, with both sizes formatted by
    // FormatFileSize.
    return QStringLiteral("(%1) %2 ").arg(root, FormatFileSize(freeBytes)) + Msg("SFreeOn") + u' ' +
           FormatFileSize(totalBytes);
}

int UsedPercent(int64_t totalBytes, int64_t freeBytes) {
    // A total of zero or below gives 0%.
    if (totalBytes <= 0)
        return 0;
    // With a total of 1000 and 250 free, used is 75.0, giving 75. Free space above the total gives
    // 0, and the result is clamped to 100 and rounded.
    const double used = double(totalBytes - freeBytes) / double(totalBytes) * 100.0;
    if (used < 0)
        return 0;
    return int(std::lround(std::min(used, 100.0)));
}
