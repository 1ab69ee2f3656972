#include "playlist/ordering/playlist_search.h"

#include <algorithm>
#include <cstring>
#include <string_view>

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
    if (!m_ascii)
        PrepareNonAsciiFilter();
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

void TEntryMatcher::PrepareNonAsciiFilter() {
    // The first character of the lower-cased text outside ASCII. Lower-casing
    // maps ASCII to ASCII, so a text whose lower case holds this character
    // holds one of the characters that lower-case to it (found by a walk
    // over the basic plane, whose case pairs never leave it).
    char16_t target = 0;
    for (const QChar c : m_lower)
        if (c.unicode() >= 0x80) {
            target = c.unicode();
            break;
        }
    // Surrogates, and the replacement character that stands for broken bytes,
    // are left to the full comparison.
    if (target == 0 || QChar::isSurrogate(target) || target == 0xFFFD)
        return;
    for (char32_t u = 0x80; u < 0x10000; ++u) {
        if (QChar::isSurrogate(u) || QChar::toLower(u) != target)
            continue;
        m_sources.push_back(QString(QChar(char16_t(u))).toUtf8());
    }
    // The one full lower case of more than one character: İ gives i and a
    // combining dot above.
    if (target == 0x0307)
        m_sources.push_back(QString(QChar(char16_t(0x0130))).toUtf8());
}

bool TEntryMatcher::MayContain(const char* bytes, int length) const {
    if (m_sources.empty())
        return true;
    const std::string_view text(bytes, size_t(length));
    for (const QByteArray& source : m_sources)
        if (text.find(std::string_view(source.constData(), size_t(source.size()))) !=
            std::string_view::npos)
            return true;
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
        auto contains = [this](QByteArrayView t) { return Contains(t.data(), int(t.size())); };
        return contains(e.Artist.view()) || contains(e.Title.view()) || contains(e.FileName.view());
    }
    // Only texts that hold a character lower-casing to the text's first
    // non-ASCII one are decoded and lower-cased.
    auto field = [this](const auto& t) {
        const QByteArrayView v = t.view();
        return MayContain(v.data(), int(v.size())) && ContainsUnicode(QString::fromUtf8(v));
    };
    if (field(e.Artist) || field(e.Title))
        return true;
    if (!e.LongName.isEmpty())
        return ContainsUnicode(e.LongName);
    return field(e.FileName);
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
