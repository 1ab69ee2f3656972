// Which addresses clicked in a web page go to the player instead of being
// downloaded: audio streams and files, and station playlists (".pls",
// ".m3u", ".kvl"), by the address's extension or by the type the server
// announces.
#pragma once

#include <QString>
#include <QUrl>

bool IsMediaLink(const QUrl& url);
bool IsMediaMimeType(const QString& mimeType);
