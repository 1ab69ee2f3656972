// Writing and keeping the files that hold the user's data (config.ini,
// Playlist.kvl, Medialib.kvl, eqpreset.ini, ksfavoriteurls.ini, saved lists).
//
// WriteFileAtomically writes a sibling temporary file and renames it over the
// old one, so a crash or a full disk leaves the old file whole. KeepAside
// copies a file that could not be read to "<name>.bad" (then "<name>.1.bad",
// "<name>.2.bad", ...) before anything replaces it.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

// The path of the copy kept aside, or empty when none could be made (then
// the caller must not replace the file). A file with an identical copy
// already kept aside is not copied again.
QString KeepAside(const QString& path);

// Test hook: when set and it answers true for a path, writing that file fails
// as on a full disk (the temporary file is written short and discarded).
void SetFileWriteFault(std::function<bool(const QString& path)> fault);
