/*
 * Finds library entries whose chosen field contains a text, ignoring case. TLibraryNeedle
 * lower-cases the text once and keeps an ASCII byte copy when it can. Matches compares stored
 * ASCII fields byte by byte and otherwise falls back to the field's display text in lower case.
 * SearchLibrary scans forward from a start row and then from the top.
 */
#include "library/library_search.h"

#include "app/common_proc.h"
#include "app/media_catalogue.h"
#include "library/library_texts.h"

#include <algorithm>

namespace {

// Album starts at 1, so valid fields run from 1 to 12 (Year); Matches rejects numbers outside that
// range.
enum Field {
    Album = 1,
    Artist,
    Title,
    Length,
    Track,
    Genre,
    FileTitleField,
    FilePath,
    Ext,
    Size,
    Date,
    Year
};

// Raw bytes of the fields stored as text; empty view for computed fields.
template <class Text> QByteArrayView View(const Text& t) {
    return t.view();
}

// Length, file title, Size and Date are built for display, so false sends Matches to the text
// comparison.
bool StoredField(const TPlaylistEntry& e, int field, QByteArrayView* out) {
    switch (field) {
    case Album:
        *out = View(e.Album);
        return true;
    case Artist:
        *out = View(e.Artist);
        return true;
    case Title:
        *out = View(e.Title);
        return true;
    case Track:
        *out = View(e.Track);
        return true;
    case Genre:
        *out = View(e.Genre);
        return true;
    case FilePath:
        *out = View(e.FileName);
        return true;
    case Ext:
        *out = View(e.Ext);
        return true;
    case Year:
        *out = View(e.Year);
        return true;
    default:
        return false;
    }
}

bool IsAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Case-insensitive search of an ASCII needle (already lower case) in ASCII bytes.
bool ContainsAsciiFolded(QByteArrayView hay, const QByteArray& needle) {
    const qsizetype n = needle.size();
    if (n > hay.size())
        return false;
    // Callers pass a non-empty needle; Matches checks that m_asciiLower is not empty first.
    const char first = needle[0];
    // Example: needle "bea" in "The Beatles": at i = 4 the folded 'B' matches, and k reaches 3, so
    // the search succeeds.
    for (qsizetype i = 0; i + n <= hay.size(); ++i) {
        if (FoldAscii(hay[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < n && FoldAscii(hay[i + k]) == needle[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace

QString SearchFieldText(const TPlaylistEntry& e, int field) {
    switch (field) {
    case Album:
        return e.Album.get();
    case Artist:
        return e.Artist.get();
    case Title:
        return e.Title.get();
    case Length:
        // Length is in seconds: 185 gives "[03:05]", each part at least two digits with a leading
        // zero.
        return QString::asprintf("[%2.2d:%2.2d]", e.Length / 60, e.Length % 60);
    case Track:
        return e.Track.get();
    case Genre:
        return e.Genre.get();
    case FileTitleField:
        return FileTitle(e.fileName());
    case FilePath:
        return e.fileName();
    case Ext:
        return e.Ext.get();
    case Size:
        return FormatFileSize(int64_t(e.Size));
    case Date:
        return LibraryDateText(e.Date);
    case Year:
        return e.Year.get();
    default:
        return {};
    }
}

TLibraryNeedle::TLibraryNeedle(const QString& text) : m_lower(text.toLower()) {
    const QByteArray utf8 = m_lower.toUtf8();
    // Non-ASCII text leaves m_asciiLower empty, so every entry goes through the slower text
    // comparison.
    if (IsAscii(utf8))
        m_asciiLower = utf8;
}

bool TLibraryNeedle::Matches(const TPlaylistEntry& e, int field) const {
    // An empty needle matches nothing.
    if (m_lower.isEmpty() || field < Album || field > Year)
        return false;
    QByteArrayView stored;
    // Plain ASCII on both sides (the usual case) is compared in place,
    // without building a text per entry.
    if (!m_asciiLower.isEmpty() && StoredField(e, field, &stored) && IsAscii(stored))
        return ContainsAsciiFolded(stored, m_asciiLower);
    return SearchFieldText(e, field).toLower().contains(m_lower);
}

int SearchLibrary(TEntries entries, const TLibraryNeedle& needle, int field, int start) {
    const int count = int(entries.size());
    if (needle.IsEmpty())
        return -1;
    // A start past the end is clamped to count, so the first pass finds nothing and the
    // wrap-around covers every row.
    start = std::clamp(start, 0, count);
    for (int i = start; i < count; ++i)
        if (needle.Matches(*entries[size_t(i)], field))
            return i;
    // The second pass covers every row, so rows from start onward are tested again; with start 0
    // it is skipped.
    if (start > 0)
        for (int i = 0; i < count; ++i)
            if (needle.Matches(*entries[size_t(i)], field))
                return i;
    return -1;
}
