#include "playlist/ordering/playlist_search.h"

#include <algorithm>
#include <cstring>

namespace {
inline unsigned char FoldAZ(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

bool IsAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
} // namespace

TEntryMatcher::TEntryMatcher(const QString& text)
    : m_empty(text.isEmpty()), m_lower(text.toLower()) {
    m_needle = m_lower.toUtf8();
    // Lower-case ASCII text cannot match inside a non-ASCII letter, so folding
    // A-Z of the stored bytes is enough and no text has to be decoded.
    m_ascii = IsAscii(m_needle);
    if (!text.contains(u'$')) {
        bool ok = false;
        const int n = text.toInt(&ok);
        if (ok && n > 0)
            m_number = n;
    }
}

bool TEntryMatcher::Contains(const char* bytes, int length) const {
    const int n = int(m_needle.size());
    if (n == 0)
        return true;
    const unsigned char first = static_cast<unsigned char>(m_needle[0]);
    const char* needle = m_needle.constData();
    for (int i = 0; i + n <= length; ++i) {
        if (FoldAZ(static_cast<unsigned char>(bytes[i])) != first)
            continue;
        int k = 1;
        while (k < n && FoldAZ(static_cast<unsigned char>(bytes[i + k])) ==
                            static_cast<unsigned char>(needle[k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool TEntryMatcher::ContainsUnicode(const QString& text) const {
    return text.toLower().contains(m_lower);
}

bool TEntryMatcher::Matches(const TPlaylistEntry& e, int index) const {
    if (m_empty)
        return false;
    if (m_number > 0 && m_number == index + 1)
        return true;
    if (m_ascii) {
        return Contains(e.Artist.bytes.data(), std::min<int>(e.Artist.len, 80)) ||
               Contains(e.Title.bytes.data(), std::min<int>(e.Title.len, 80)) ||
               Contains(e.FileName.bytes.data(), std::min<int>(e.FileName.len, 255));
    }
    return ContainsUnicode(e.Artist.get()) || ContainsUnicode(e.Title.get()) ||
           ContainsUnicode(e.fileName());
}

void TPlaylistSearch::Rebuild(const TPlaylist& list, const QString& text) {
    m_text = text.left(MaxTextLength);
    m_matches.Clear();
    if (m_text.isEmpty())
        return;
    const TEntryMatcher matcher(m_text);
    const auto& entries = list.AllEntries();
    for (int i = 0; i < int(entries.size()); ++i)
        if (matcher.Matches(*entries[size_t(i)], i))
            m_matches.Add(i);
    m_matches.SetCursor(m_matches.Nearest(list.FocusedIndex(), true));
}

int TPlaylistSearch::CurrentMatch() const {
    return m_matches.CursorSet() ? m_matches.Get(m_matches.Cursor()) : -1;
}

QString TPlaylistSearch::CounterText() const {
    return QString::number(m_matches.Cursor() + 1) + u'/' + QString::number(m_matches.Count());
}
