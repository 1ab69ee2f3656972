#include "library/online/media_link.h"

#include "app/media_catalogue.h"

#include <QFileInfo>

bool IsMediaLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // Only the path is examined, so a query string does not affect the decision.
    const QString name = url.path();
    // A path without a suffix, such as "/listen", is refused before the catalogue is asked.
    if (QFileInfo(name).suffix().isEmpty())
        return false;
    return IsPlaylistFile(name) || IsAudioFile(name);
}

bool IsMediaMimeType(const QString& mimeType) {
    const QString type = mimeType.toLower();
    return type.startsWith(QLatin1String("audio/")) ||
           type == QLatin1String("application/pls+xml") ||
           type == QLatin1String("application/vnd.apple.mpegurl") ||
           type == QLatin1String("application/x-mpegurl");
}
