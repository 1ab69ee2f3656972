/*
 * Parses INI text into sections of lines. Each line keeps its raw bytes next to its parsed key and
 * value, so Serialize writes untouched lines back unchanged. Section 0 holds the lines before the
 * first header and is never found by name. Section and key lookups ignore case and take the first
 * match. SetValue rewrites a found line, or else inserts one, adding the section when it is
 * missing.
 */
#include "app/ini_document.h"

namespace {
// Junk is a line longer than MaxLineLength bytes, or one with any control byte other than tab. CR
// and LF never reach here because Parse splits lines on them.
bool IsJunk(const QByteArray& line) {
    if (line.size() > TIniDocument::MaxLineLength)
        return true;
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t')
            return true;
    }
    return false;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString Unquote(QString v) {
    // One pair of enclosing double quotes is removed, so "x" becomes x; a lone quote character
    // stays.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.mid(1, v.size() - 2);
    return v;
}

// Names and values the program writes must stay on one line.
QByteArray OneLine(const QString& text) {
    QString t = text;
    // CR and LF become spaces so that a written value cannot start a new line when read back; NUL
    // also becomes a space.
    t.replace('\r', ' ').replace('\n', ' ').replace(QChar(0), ' ');
    return t.toUtf8();
}
} // namespace

QByteArray TIniDocument::TextAsUtf8(const QByteArray& data) {
    // A UTF-8 byte-order mark is removed; text with no mark is returned as it is.
    if (data.startsWith("\xEF\xBB\xBF"))
        return data.mid(3);
    const bool le = data.startsWith("\xFF\xFE"), be = data.startsWith("\xFE\xFF");
    if (!le && !be)
        return data;
    // UTF-16 as some editors save it; an odd last byte is dropped and broken
    // surrogates become U+FFFD.
    const qsizetype units = (data.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i)
        text[i] =
            QChar(le ? ushort(p[2 * i] | p[2 * i + 1] << 8) : ushort(p[2 * i] << 8 | p[2 * i + 1]));
    return text.toUtf8();
}

TIniDocument TIniDocument::Parse(const QByteArray& data) {
    TIniDocument doc;
    const QByteArray text = TextAsUtf8(data);
    qsizetype start = 0;
    while (start < text.size()) {
        // Lines end at LF, CR LF or a lone CR.
        qsizetype end = start;
        // Scans to the next LF or CR; the last line need not end with one, and a final line end
        // adds no empty line.
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        QByteArray raw = text.mid(start, end - start);
        start = end + 1;
        // A CR directly followed by LF ends one line, not two.
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        // A line that is not UTF-8 is taken as Latin-1 (an older editor's
        // file) and kept as UTF-8, so everything written back is UTF-8 and
        // never starts with what reads as a UTF-16 byte-order mark.
        if (QString::fromUtf8(raw).toUtf8() != raw)
            raw = QString::fromLatin1(raw).toUtf8();
        if (IsJunk(raw)) {
            ++doc.m_junkLines;
            continue;
        }
        const QByteArray trimmed = raw.trimmed();
        // A '[' line is a header only with a ']' after it; "[abc" falls through and is kept as an
        // ordinary line.
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            if (close > 0) {
                Section s;
                // The name is the trimmed text between '[' and the first ']', so "[ Main ] x"
                // names "Main"; the header keeps the whole raw line.
                s.name = QString::fromUtf8(trimmed.mid(1, close - 1)).trimmed();
                s.header = raw;
                doc.m_sections.push_back(std::move(s));
                continue;
            }
        }
        Line line;
        line.raw = raw;
        const qsizetype eq = raw.indexOf('=');
        // A pair needs an '=' after at least one character, with no ';' or '#' first; "=x" and ";
        // a=b" stay Other.
        if (eq > 0 && !trimmed.startsWith(';') && !trimmed.startsWith('#')) {
            line.kind = Line::Pair;
            line.key = QString::fromUtf8(raw.left(eq)).trimmed();
            line.value = Unquote(QString::fromUtf8(raw.mid(eq + 1)).trimmed());
            // A key of spaces only, as in "  =x", also leaves the line Other.
            if (line.key.isEmpty())
                line.kind = Line::Other;
        }
        // Lines before any header go to section 0, which always exists.
        doc.m_sections.back().lines.push_back(std::move(line));
    }
    return doc;
}

QByteArray TIniDocument::Serialize() const {
    QByteArray out;
    for (const Section& s : m_sections) {
        // Section 0 has no header, so its lines come out first; every line, including the last,
        // ends with LF.
        if (!s.header.isEmpty())
            out += s.header + '\n';
        for (const Line& l : s.lines)
            out += l.raw + '\n';
    }
    return out;
}

TIniDocument::Section* TIniDocument::FindSection(const QString& name) {
    // Index 0 is skipped, and with duplicate headers the first one wins.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (SameName(m_sections[i].name, name))
            return &m_sections[i];
    return nullptr;
}

const TIniDocument::Section* TIniDocument::FindSection(const QString& name) const {
    return const_cast<TIniDocument*>(this)->FindSection(name);
}

TIniDocument::Line* TIniDocument::FindKey(Section& section, const QString& key) {
    for (Line& l : section.lines)
        if (l.kind == Line::Pair && SameName(l.key, key))
            return &l;
    return nullptr;
}

const TIniDocument::Line* TIniDocument::FindKey(const Section& section, const QString& key) {
    return FindKey(const_cast<Section&>(section), key);
}

std::optional<QString> TIniDocument::Value(const QString& section, const QString& key) const {
    const Section* s = FindSection(section);
    if (!s)
        return std::nullopt;
    const Line* l = FindKey(*s, key);
    if (!l)
        return std::nullopt;
    return l->value;
}

void TIniDocument::SetValue(const QString& section, const QString& key, const QString& value) {
    Section* s = FindSection(section);
    if (!s) {
        // A new section after the last one, separated by a blank line.
        Section& last = m_sections.back();
        // No blank line is added to a still empty document or after a blank last line; after "[A]"
        // and "k=v", one empty line goes before the new header.
        if (!(m_sections.size() == 1 && last.lines.empty()) &&
            (last.lines.empty() || !last.lines.back().raw.trimmed().isEmpty()))
            last.lines.push_back(Line{});
        Section added;
        added.name = section;
        // The header is built from the name as the caller gives it.
        added.header = '[' + OneLine(section) + ']';
        m_sections.push_back(std::move(added));
        s = &m_sections.back();
    }
    if (Line* l = FindKey(*s, key)) {
        // The key keeps the spelling it has in the file.
        l->raw = l->raw.left(l->raw.indexOf('=')).trimmed() + '=' + OneLine(value);
        l->value = Unquote(QString::fromUtf8(OneLine(value)).trimmed());
        return;
    }
    Line l;
    l.kind = Line::Pair;
    l.raw = OneLine(key) + '=' + OneLine(value);
    l.key = key;
    l.value = Unquote(QString::fromUtf8(OneLine(value)).trimmed());
    // After the section's last key, before its trailing blank lines.
    auto at = s->lines.end();
    while (at != s->lines.begin() && std::prev(at)->kind == Line::Other &&
           std::prev(at)->raw.trimmed().isEmpty())
        --at;
    s->lines.insert(at, std::move(l));
}

bool TIniDocument::RemoveKey(const QString& section, const QString& key) {
    Section* s = FindSection(section);
    if (!s)
        return false;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
        if (it->kind == Line::Pair && SameName(it->key, key)) {
            s->lines.erase(it);
            return true;
        }
    return false;
}

bool TIniDocument::RemoveSection(const QString& section) {
    bool removed = false;
    // Walks from the end so that erasing leaves the indexes still to visit valid. Every section
    // with that name is removed, but never section 0.
    for (size_t i = m_sections.size(); i-- > 1;)
        if (SameName(m_sections[i].name, section)) {
            m_sections.erase(m_sections.begin() + qsizetype(i));
            removed = true;
        }
    return removed;
}

bool TIniDocument::HasSection(const QString& section) const {
    return FindSection(section) != nullptr;
}

QStringList TIniDocument::Sections() const {
    QStringList names;
    // Names come in file order, duplicates included.
    for (size_t i = 1; i < m_sections.size(); ++i)
        names << m_sections[i].name;
    return names;
}

QStringList TIniDocument::Keys(const QString& section) const {
    QStringList keys;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (l.kind == Line::Pair)
                keys << l.key;
    return keys;
}
