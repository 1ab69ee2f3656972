/*
 * Decides whether a path names DVD material and finds the folder holding VIDEO_TS.IFO for it,
 * comparing names without regard to case. A folder counts when it is named VIDEO_TS or contains
 * such a subfolder. A file's volume is its own folder, but only when that folder holds
 * VIDEO_TS.IFO.
 */
#include "engine/video/dvd_volume.h"

#include "app/media_catalogue.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder itself when it holds VIDEO_TS.IFO (any case), else empty.
QString WithVideoTsIfo(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    // The exact-case lookup comes first, and the full listing is scanned only when it finds
    // nothing.
    const QStringList hits =
        dir.entryList({QStringLiteral("VIDEO_TS.IFO")}, QDir::Files | QDir::CaseSensitive);
    if (!hits.isEmpty())
        return dir.absolutePath();
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(QLatin1String("VIDEO_TS.IFO"), Qt::CaseInsensitive) == 0)
            return dir.absolutePath();
    return {};
}

} // namespace

bool IsDvdName(const QString& name) {
    if (IsDVDFile(name))
        return true;
    const QFileInfo info(name);
    if (!info.isDir())
        return false;
    // A folder named VIDEO_TS counts even without checking for VIDEO_TS.IFO inside it.
    if (info.fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
        return true;
    const QDir dir(name);
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString DvdVolumeOf(const QString& name) {
    const QFileInfo info(name);
    if (info.isDir()) {
        // The folder itself is checked first, then the first subfolder named VIDEO_TS in any case;
        // no later match is tried. For example, /disc holding video_ts/VIDEO_TS.IFO gives
        // /disc/video_ts.
        if (QString v = WithVideoTsIfo(info.absoluteFilePath()); !v.isEmpty())
            return v;
        const QDir dir(info.absoluteFilePath());
        for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (entry.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
                return WithVideoTsIfo(dir.filePath(entry));
        return {};
    }
    if (!info.isFile())
        return {};
    // A file gives its containing folder. Any other path, including one that does not exist, gives
    // an empty string.
    return WithVideoTsIfo(info.absolutePath());
}
