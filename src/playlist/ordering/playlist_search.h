// The playlist search without widgets: which entries match a text, the
// matches as a TIntegerList, and stepping through them.
//
// An entry matches when the lower-cased text occurs in its lower-cased
// Artist, Title or FileName, or when the text holds no "$" and reads as the
// entry's number as shown in the list (index + 1).
#pragma once

#include "playlist/ordering/integer_list.h"
#include "playlist/playlist.h"

#include <QByteArray>
#include <QString>

#include <vector>

class TEntryMatcher {
public:
    explicit TEntryMatcher(const QString& text);
    bool Matches(const TPlaylistEntry& entry, int index) const;
    bool IsEmpty() const { return m_empty; }

private:
    bool Contains(const char* bytes, int length) const;
    bool ContainsUnicode(const QString& text) const;
    // Non-ASCII text: false when the stored bytes cannot hold a match.
    bool MayContain(const char* bytes, int length) const;
    void PrepareNonAsciiFilter();

    bool m_empty;
    bool m_ascii;
    QByteArray m_needle; // lower-case UTF-8
    QString m_lower;
    // The UTF-8 forms of every character whose lower case is the text's
    // first non-ASCII character: a text holding none of them cannot match.
    // Empty when no such filter applies (every entry is then compared).
    std::vector<QByteArray> m_sources;
    int m_number = -1; // the entry number the text reads as, or -1
};

class TPlaylistSearch {
public:
    static constexpr int MaxTextLength = 128;

    // Rebuilds the matches for `text` (cut to 128 characters) and sets the
    // cursor to the match nearest the focused row, forward.
    void Rebuild(const TPlaylist& list, const QString& text);
    const QString& Text() const { return m_text; }
    TIntegerList& Matches() { return m_matches; }
    const TIntegerList& Matches() const { return m_matches; }

    // The entry index under the cursor, or -1.
    int CurrentMatch() const;
    // "position/count", as "0/0" when there is nothing.
    QString CounterText() const;
    // Previous and Next may be used.
    bool CanStep() const { return !m_text.isEmpty() && m_matches.CursorSet(); }

private:
    QString m_text;
    TIntegerList m_matches;
};
