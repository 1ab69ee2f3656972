// Shortcuts on this platform: symbolic links and ".desktop" files of type Link.
#pragma once

#include <QString>

bool IsShortcutFile(const QString& path); // a symbolic link or a ".desktop" file
// The target a shortcut points to (a local path, or an address for a Link to
// one); empty when the shortcut cannot be read.
QString ResolveShortcut(const QString& path);
