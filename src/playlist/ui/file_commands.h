// Commands on the files behind entries, shared by the playlist and the
// library: copy to the clipboard, paste, show in the file manager.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

// The clipboard gets the names as a file list ("text/uri-list", with the
// file managers' copied-files form) and as plain text, one name a line.
// Addresses go as themselves. Nothing happens for an empty list.
void CopyFilesToClipboard(const QStringList& names);
// The same contents, for a drag or a test.
QMimeData* FileListMimeData(const QStringList& names);

// Names on the clipboard: local files of a file list, else the lines of
// plain text that are existing paths or stream addresses.
QStringList PastedFileNames();
QStringList FileNamesOf(const QMimeData* mime);

// Shows the file selected in the desktop's file manager (the session bus's
// org.freedesktop.FileManager1.ShowItems), or opens its folder when no file
// manager answers. Returns false, doing nothing, when the name is no local
// file (an address, an archive member).
bool ShowInFolder(const QString& fileName);
