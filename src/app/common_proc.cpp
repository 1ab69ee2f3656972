/*
 * Formats sizes and times for display, parses and clamps small integers, does plain string
 * searches, and maps CD drives (/dev/sr* devices) to their mount points. It also empties the Temp
 * folder under ApplicationPath. No state is kept between calls; the CD procedures rescan /dev and
 * the mounted volumes each time.
 */
#include "app/common_proc.h"

#include "app/app_path.h"
#include "app/messages.h"
#include "app/wildcard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QUuid>

#include <cmath>

namespace {
QString Fixed(double v, int decimals) {
    // Formatted with the current decimal separator, as the sizes are shown.
    return QLocale().toString(v, 'f', decimals);
}
} // namespace

QString FormatFileSize(int64_t bytes) {
    // Zero and negative sizes show as "0Ko"; below 1024 the exact count is shown with the
    // translated unit, and larger sizes go to the double overload.
    if (bytes <= 0)
        return QStringLiteral("0Ko");
    if (bytes < 1024)
        return QStringLiteral("%1 ").arg(bytes) + Msg("SBytes");
    return FormatFileSize(double(bytes));
}

QString FormatFileSize(double bytes) {
    if (!std::isfinite(bytes) || bytes <= 0)
        return QStringLiteral("0Ko");
    // Each unit starts at 1024 of the one before: 1536 bytes gives 1.5, shown as "1.5Ko", or
    // "1,5Ko" where the locale uses a comma.
    if (bytes < 1024)
        return QStringLiteral("%1 ").arg(int64_t(bytes)) + Msg("SBytes");
    if (bytes < 1048576.0)
        return Fixed(bytes / 1024.0, 1) + QStringLiteral("Ko");
    if (bytes < 1073741824.0)
        return Fixed(bytes / 1048576.0, 1) + QStringLiteral("Mo");
    // Go and To get two decimals: 1610612736 bytes gives "1.50Go".
    if (bytes < 1099511627776.0)
        return Fixed(bytes / 1073741824.0, 2) + QStringLiteral("Go");
    return Fixed(bytes / 1099511627776.0, 2) + QStringLiteral("To");
}

QString FormatMilliseconds(int64_t ms) {
    // Up to 999 the value stays in milliseconds; 1500 gives "1.50 s", always with a dot because
    // QString::number ignores the locale.
    if (ms <= 999)
        return QStringLiteral("%1 ms").arg(ms);
    return QString::number(double(ms) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

QString GetFileVersionText(const QString& file) {
    // Shared objects carry their version in the name: libfoo.so.1.2.3.
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("0.0.0");
    // A symlink is replaced by its target so that the versioned file name is read.
    QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QString name = QFileInfo(target).fileName();
    const qsizetype so = name.indexOf(QStringLiteral(".so."));
    if (so < 0)
        return QStringLiteral("0.0.0");
    // Up to three numeric parts are read, and missing ones stay 0: libfoo.so.1.2 gives "1.2.0",
    // libfoo.so.1.2.3.4 gives "1.2.3", and a non-number part gives "0.0.0".
    QStringList parts = name.mid(so + 4).split('.');
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return QStringLiteral("0.0.0");
    }
    return QStringLiteral("%1.%2.%3").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]);
}

void ClampInt(int lo, int& variable, int hi) {
    // With lo=0 and hi=10, 15 becomes 10 and -3 becomes 0; when lo > hi the result is always lo.
    variable = std::max(lo, std::min(variable, hi));
}

void ResetIfOutOfRange(int lo, int& variable, int hi, int def) {
    if (variable < lo || variable > hi)
        variable = def;
}

int CompareInts(int a, int b) {
    return a == b ? 0 : (a < b ? -1 : 1);
}

int ParseIntOrMinusOne(const QString& text) {
    // Any '$' rejects the text. Otherwise surrounding spaces are ignored, so " 42 " gives 42 and
    // "4x" gives -1.
    if (text.contains('$'))
        return -1;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : -1;
}

bool IsDarkColor(QColor colour) {
    // Weighted brightness from 0 to 255; the colour counts as dark below 127.5. Pure blue (29.07)
    // is dark, pure green (149.685) is not.
    const double lum = 0.299 * colour.red() + 0.587 * colour.green() + 0.114 * colour.blue();
    return 1.0 - lum / 255.0 > 0.5;
}

QString TextAfter(const QString& pattern, const QString& text) {
    const qsizetype at = text.indexOf(pattern);
    // Only the first occurrence counts: pattern "a" in "banana" gives "nana". An empty pattern
    // gives an empty string.
    if (at < 0 || pattern.isEmpty())
        return QString();
    return text.mid(at + pattern.size());
}

int CountOccurrences(const QString& pattern, const QString& text) {
    if (pattern.isEmpty())
        return 0;
    int count = 0;
    // Counts matches that do not overlap by cutting after each one: "aa" in "aaaa" counts 2, not
    // 3.
    QString rest = text;
    while (rest.contains(pattern)) {
        rest = TextAfter(pattern, rest);
        ++count;
    }
    return count;
}

QString MakeUniqueName(const QString& prefix) {
    // The UUID appears as 32 upper-case hex digits, without braces or dashes.
    return prefix + '_' + QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

namespace {
// CD drives: /dev/sr0, /dev/sr1... in number order.
QStringList CDDevices() {
    QStringList devs = QDir(QStringLiteral("/dev")).entryList(QDir::System | QDir::Files);
    devs.removeIf([](const QString& d) { return !WildcardMatch(QStringLiteral("sr*"), d); });
    std::sort(devs.begin(), devs.end(), [](const QString& a, const QString& b) {
        // Sorted by the number after "sr", not by text, so sr10 follows sr9.
        return a.mid(2).toInt() < b.mid(2).toInt();
    });
    for (QString& d : devs)
        d.prepend(QStringLiteral("/dev/"));
    return devs;
}

QString RootWithSlash(QString root) {
    if (!root.endsWith('/'))
        root += '/';
    return root;
}
} // namespace

bool HasCDDrive() {
    return !CDDevices().isEmpty();
}

int CDDriveIndex(const QString& root) {
    // A drive root is the mount point of the drive's disc; compared exactly.
    const QStringList devs = CDDevices();
    for (const QStorageInfo& vol : QStorageInfo::mountedVolumes()) {
        // Both roots get one trailing slash, so "/media/cd" and "/media/cd/" match.
        if (RootWithSlash(vol.rootPath()) != RootWithSlash(root))
            continue;
        // Both sides are canonical paths, so a mount device reached through a symlink still
        // matches its /dev/sr entry.
        const QString dev = QFileInfo(QString::fromLocal8Bit(vol.device())).canonicalFilePath();
        for (qsizetype i = 0; i < devs.size(); ++i)
            if (QFileInfo(devs[i]).canonicalFilePath() == dev)
                return int(i);
    }
    // The device name itself also names the drive.
    return int(CDDevices().indexOf(root));
}

QString CDDeviceOf(int index) {
    const QStringList devs = CDDevices();
    return (index >= 0 && index < devs.size()) ? devs[index] : QString();
}

void ClearTempFolder() {
    const QDir temp(ApplicationPath() + QStringLiteral("Temp"));
    if (!temp.exists())
        return;
    // Only the folder's own files, hidden ones included, are removed; subfolders are left as they
    // are.
    for (const QFileInfo& f : temp.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(f.absoluteFilePath());
        if (!f.isSymLink()) // a link is removed, its target left alone
            file.setPermissions(file.permissions() | QFile::WriteOwner);
        file.remove();
    }
}
