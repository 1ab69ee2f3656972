// The library's search: does the text occur, ignoring case, in one field of
// an entry, and which entry matches next. Field numbers are those of the
// search window's buttons: 1 Album, 2 Artist, 3 Title, 4 Length, 5 Track,
// 6 Genre, 7 file name, 8 file path, 9 extension, 10 size, 11 date, 12 Year;
// any other number matches nothing.
#pragma once

#include "playlist/playlist_files.h"

#include <QByteArray>
#include <QString>

// The text a field is compared as ("[61:05]" for 3665 s: minutes not wrapped).
QString SearchFieldText(const TPlaylistEntry& e, int field);

class TLibraryNeedle {
public:
    explicit TLibraryNeedle(const QString& text); // lower-cased here
    bool IsEmpty() const { return m_lower.isEmpty(); }
    bool Matches(const TPlaylistEntry& e, int field) const;

private:
    QString m_lower;
    QByteArray m_asciiLower; // set when the needle is plain ASCII
};

// The first matching index from `start` to the end; when nothing matched and
// start > 0, the first from the top. -1 when nothing matches.
int SearchLibrary(TEntries entries, const TLibraryNeedle& needle, int field, int start);
