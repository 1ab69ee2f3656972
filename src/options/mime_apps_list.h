// A mimeapps.list (or any desktop INI file) edited line by line: only the
// values we name change, every other line stays byte for byte.
#pragma once

#include <QString>
#include <QStringList>

class TMimeAppsList {
public:
    static TMimeAppsList Parse(const QByteArray& text);
    QByteArray Text() const;

    // The ';'-separated desktop file names of a key, in order.
    QStringList Values(const QString& section, const QString& key) const;
    // Puts `app` first in the key's list (moving it when already there).
    void AddFirst(const QString& section, const QString& key, const QString& app);
    // Removes `app` from the key's list; a list left empty removes the line.
    void Remove(const QString& section, const QString& key, const QString& app);

private:
    // Index of the key's line inside the section, -1 when missing.
    qsizetype FindKey(const QString& section, const QString& key) const;
    qsizetype SectionEnd(const QString& section) const; // insertion point, -1 when missing
    void SetValues(const QString& section, const QString& key, const QStringList& values);

    QStringList m_lines;
    bool m_trailingNewline = true;
};
