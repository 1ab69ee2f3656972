/*
 * Keeps the file as a list of text lines and edits single lines in place. Parse splits the bytes
 * and Text joins them again. FindKey and SectionEnd scan section headers to find a key's line or a
 * section's insertion point. SetValues replaces, inserts or removes that one line. AddFirst and
 * Remove read the current list through Values and write the changed list back through SetValues.
 */
#include "options/mime_apps_list.h"

namespace {
// A trimmed line in brackets yields its inner text, and any other line yields empty. Callers treat
// empty as "not a header", so "[]" does not open a section.
QString SectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith('[') && t.endsWith(']'))
        return t.mid(1, t.size() - 2);
    return QString();
}

QString KeyOf(const QString& line) {
    const qsizetype eq = line.indexOf('=');
    // A line without '=', one starting with '=', and a comment such as "#x=y" all give an empty
    // key, so they never match a search.
    if (eq <= 0 || line.trimmed().startsWith('#'))
        return QString();
    return line.left(eq).trimmed();
}
} // namespace

TMimeAppsList TMimeAppsList::Parse(const QByteArray& text) {
    TMimeAppsList l;
    const QString s = QString::fromUtf8(text);
    l.m_lines = s.split('\n');
    l.m_trailingNewline = s.endsWith('\n');
    // split leaves an empty last element after a final newline ("a\n" gives "a" and ""), and an
    // empty text gives one empty element. Dropping it keeps Text from adding a line.
    if (l.m_trailingNewline || s.isEmpty())
        l.m_lines.removeLast();
    return l;
}

QByteArray TMimeAppsList::Text() const {
    QString s = m_lines.join('\n');
    if (!m_lines.isEmpty() && m_trailingNewline)
        s += '\n';
    return s.toUtf8();
}

qsizetype TMimeAppsList::FindKey(const QString& section, const QString& key) const {
    QString current;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString name = SectionName(m_lines[i]);
        if (!name.isEmpty()) {
            current = name;
            continue;
        }
        if (current == section && KeyOf(m_lines[i]) == key)
            return i;
    }
    return -1;
}

// Returns the index just past the header or the section's last non-blank line, so blank lines that
// end the section stay below an inserted key. If a section name appears twice, the last occurrence
// decides.
qsizetype TMimeAppsList::SectionEnd(const QString& section) const {
    qsizetype end = -1;
    QString current;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString name = SectionName(m_lines[i]);
        if (!name.isEmpty())
            current = name;
        else if (current == section && !m_lines[i].trimmed().isEmpty())
            end = i + 1;
        if (!name.isEmpty() && name == section)
            end = i + 1;
    }
    return end;
}

QStringList TMimeAppsList::Values(const QString& section, const QString& key) const {
    const qsizetype i = FindKey(section, key);
    if (i < 0)
        return {};
    const QString v = m_lines[i].mid(m_lines[i].indexOf('=') + 1).trimmed();
    QStringList out;
    for (const QString& part : v.split(';', Qt::SkipEmptyParts))
        out << part.trimmed();
    return out;
}

void TMimeAppsList::SetValues(const QString& section, const QString& key,
                              const QStringList& values) {
    const qsizetype i = FindKey(section, key);
    if (values.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
        return;
    }
    // Every written list ends with ';': "a.desktop" and "b.desktop" give
    // "key=a.desktop;b.desktop;".
    const QString line = key + '=' + values.join(';') + ';';
    if (i >= 0) {
        m_lines[i] = line;
        return;
    }
    qsizetype end = SectionEnd(section);
    if (end < 0) {
        // A blank line separates the new section from text above it, unless the file already ends
        // blank.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << '[' + section + ']';
        end = m_lines.size();
    }
    m_lines.insert(end, line);
}

void TMimeAppsList::AddFirst(const QString& section, const QString& key, const QString& app) {
    QStringList v = Values(section, key);
    // Leaving an already-first app alone keeps that line's spacing untouched.
    if (!v.isEmpty() && v.first() == app)
        return;
    v.removeAll(app);
    v.prepend(app);
    SetValues(section, key, v);
}

void TMimeAppsList::Remove(const QString& section, const QString& key, const QString& app) {
    QStringList v = Values(section, key);
    if (!v.contains(app))
        return;
    v.removeAll(app);
    SetValues(section, key, v);
}
