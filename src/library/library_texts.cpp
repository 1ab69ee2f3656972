/*
 * Produces the library window's texts for an entry: English and translated column captions, the
 * alignment of each column, the cell text of each of the thirteen columns, a short local date from
 * a packed DOS date, and the zero-padded position counter. A translated caption is found by using
 * the English caption as its key under section "MediaLib". Cell texts trim the tag fields and
 * format length, size and date through shared helpers.
 */
#include "library/library_texts.h"

#include "app/common_proc.h"
#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/messages.h"
#include "playlist/dos_time.h"
#include "playlist/playlist_texts.h"

#include <QLocale>

const char* LibraryColumnEnglishCaption(int column) {
    // The order must follow TLibraryColumn, since the enum value is the array index; a column
    // outside 0..12 gets "" and never reads the array.
    static const char* const captions[LibraryColumnCount] = {
        "Index",     "Artist",   "Title",  "Album",     "Genre",     "Year",     "Track",
        "File Name", "File Ext", "Length", "File Size", "File Date", "File Path"};
    return column >= 0 && column < LibraryColumnCount ? captions[column] : "";
}

QString LibraryColumnCaption(int column) {
    return SectionText("MediaLib", LibraryColumnEnglishCaption(column));
}

bool LibraryColumnRightAligned(int column) {
    // The numeric and date columns are right-aligned; the text columns and Index fall through to
    // false.
    switch (column) {
    case ColYear:
    case ColTrack:
    case ColFileExt:
    case ColLength:
    case ColFileSize:
    case ColFileDate:
        return true;
    default:
        return false;
    }
}

QString LibraryDateText(int32_t dosDate) {
    // Both a stored 0 or less and a value that decodes to an invalid date come back empty, and
    // ColFileDate shows "SUnknown" for both.
    if (dosDate <= 0)
        return {};
    const QDateTime when = DateTimeFromDos(dosDate);
    return when.isValid() ? QLocale().toString(when.date(), QLocale::ShortFormat) : QString();
}

QString LibraryColumnText(const TPlaylistEntry& e, int column, int index) {
    switch (column) {
    case ColIndex:
        // `index` is the zero-based list position, shown one-based: index 4 shows "5".
        return QString::number(index + 1);
    case ColArtist:
        return e.Artist.get().trimmed();
    case ColTitle:
        return e.Title.get().trimmed();
    case ColAlbum:
        return e.Album.get().trimmed();
    case ColGenre:
        return e.Genre.get().trimmed();
    case ColYear:
        return e.Year.get().trimmed();
    case ColTrack:
        return e.Track.get().trimmed();
    case ColFileName:
        return FileTitle(e.fileName());
    case ColFileExt:
        return e.Ext.get().trimmed();
    case ColLength:
        return FormatEntryLength(e.Length);
    case ColFileSize:
        return FormatFileSize(int64_t(e.Size));
    case ColFileDate: {
        const QString date = LibraryDateText(e.Date);
        return date.isEmpty() ? Msg("SUnknown") : date;
    }
    case ColFilePath:
        // The full stored name, trimmed, while ColFileName first reduces the same name through
        // FileTitle.
        return e.fileName().trimmed();
    default:
        return {};
    }
}

QString LibraryCounterText(int firstSelected, int count) {
    // Pads to at least five digits and never cuts longer numbers: 7 becomes "00007", 123456 stays
    // "123456".
    auto five = [](int v) { return QString::number(v).rightJustified(5, u'0'); };
    // Example: firstSelected 2 and count 120 give "00003 <SOf> 00120". No selection (-1) shows
    // 00000. A count of 0 also forces 00000 for the position, and a negative count is shown as
    // 00000.
    const int current = firstSelected >= 0 ? firstSelected + 1 : 0;
    return five(count > 0 ? current : 0) + u' ' + Msg("SOf") + u' ' + five(qMax(0, count));
}
