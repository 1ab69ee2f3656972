/*
 * Recognises shortcuts (symbolic links and .desktop files) and finds their targets.
 * ResolveShortcut follows a link to its canonical path. For a .desktop file it calls
 * DesktopLinkTarget, which scans the [Desktop Entry] group for Type=Link and a URL.
 */
#include "playlist/shortcut.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// The Type and URL keys of the [Desktop Entry] group.
QString DesktopLinkTarget(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false, isLink = false;
    QString url;
    while (!file.atEnd()) {
        // Each read is capped near 64 KiB, so a longer line arrives in parts, and each part is
        // taken as a line of its own.
        const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
        if (line.startsWith(u'[')) {
            // Only keys under a [Desktop Entry] header count; any other group header turns the
            // scan off until the next header.
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        if (line.startsWith(QLatin1String("Type=")))
            isLink = line.mid(5).trimmed() == u"Link";
        else if (line.startsWith(QLatin1String("URL=")))
            url = line.mid(4).trimmed();
    }
    if (!isLink || url.isEmpty())
        return {};
    // A file: URL becomes its local path; any other value comes back exactly as written.
    const QUrl parsed(url);
    if (parsed.isLocalFile())
        return parsed.toLocalFile();
    if (parsed.scheme().isEmpty() && url.startsWith(u'/'))
        return url;
    return url;
}

} // namespace

bool IsShortcutFile(const QString& path) {
    return QFileInfo(path).isSymLink() ||
           path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

QString ResolveShortcut(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink())
        return info.canonicalFilePath(); // empty for a dangling link
    if (path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        return DesktopLinkTarget(path);
    // Any other file is not a shortcut, so the result is empty.
    return {};
}
