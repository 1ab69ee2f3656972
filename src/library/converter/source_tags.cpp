/*
 * Gathers the six tags of a converter source from one of two readers. For extensions missing from
 * the known list, the decoding channel is asked first, and its tags are used, cut to fixed
 * lengths, when they contain a title or an artist. Otherwise, and for every listed extension, the
 * file's tags go through a playlist entry so that they are cut the way the playlist cuts them.
 */
#include "library/converter/source_tags.h"

#include "app/media_catalogue.h"
#include "playlist/entry_file_tags.h"

namespace {
bool ReaderKnows(const QString& ext) {
    // These are exact, case-sensitive comparisons against dotted extensions, so the ExtensionOf
    // result must match this spelling.
    static const char* const known[] = {".mp1", ".mp2", ".mp3", ".ogg", ".wma", ".xm",
                                        ".it",  ".mod", ".s3m", ".mo3", ".umx"};
    for (const char* k : known)
        if (ext == QLatin1String(k))
            return true;
    return false;
}

QString Tag(ka::Handle channel, const char* field) {
    return QString::fromStdString(ka::TagsRead(channel, field)).trimmed();
}
} // namespace

TSourceTags ReadSourceTags(const QString& fileName, ka::Handle channel) {
    const QString ext = ExtensionOf(fileName);
    // Without an open channel (0) the channel reader is skipped, even for unlisted formats.
    if (!ReaderKnows(ext) && channel != 0) {
        TSourceTags t;
        t.Title = Tag(channel, "%TITL").left(80);
        t.Artist = Tag(channel, "%ARTI").left(80);
        // Album, genre, track and year are read only when a title or an artist was found;
        // otherwise the code falls through to the file reader.
        if (!t.Title.isEmpty() || !t.Artist.isEmpty()) {
            t.Album = Tag(channel, "%ALBM").left(80);
            t.Genre = Tag(channel, "%GNRE").left(40);
            // Only the part before '/' is kept ("3/12" gives "3"), and a bare "0" is cleared below
            // as "no track".
            t.Track = Tag(channel, "%TRCK").section(QLatin1Char('/'), 0, 0).left(8);
            t.Year = Tag(channel, "%YEAR").left(8);
            if (t.Track == QLatin1String("0"))
                t.Track.clear();
            return t;
        }
    }
    // Through the list's entry fields, so the names are cut as the list cuts them.
    TPlaylistEntry entry;
    SetEntryTags(entry, ReadFileTags(fileName));
    TSourceTags t;
    t.Title = entry.Title.get();
    t.Artist = entry.Artist.get();
    t.Album = entry.Album.get();
    t.Genre = entry.Genre.get();
    t.Track = entry.Track.get();
    t.Year = entry.Year.get();
    return t;
}
