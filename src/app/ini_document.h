// The text of an INI file held as lines, so that a change rewrites only the
// line it touches and every other line (unknown keys, comments) stays as it
// was, byte for byte. Lines that cannot be INI text (control bytes, absurd
// length) are junk: they are never read and are dropped when the file is
// written again.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TIniDocument {
public:
    // Longest line still taken as INI text.
    static constexpr int MaxLineLength = 64 * 1024;

    // Reads UTF-8 (with or without a byte-order mark) and UTF-16 with a
    // byte-order mark; lines end at LF, CR LF or CR. Serialize writes UTF-8
    // with LF line ends.
    static TIniDocument Parse(const QByteArray& data);
    static QByteArray TextAsUtf8(const QByteArray& data);
    QByteArray Serialize() const;

    std::optional<QString> Value(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);
    bool RemoveKey(const QString& section, const QString& key);
    bool RemoveSection(const QString& section);

    bool HasSection(const QString& section) const;
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;
    int JunkLines() const { return m_junkLines; }

private:
    struct Line {
        enum Kind { Other, Pair };
        Kind kind = Other;
        QByteArray raw;
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QByteArray header; // "[name]" as found, empty for the lines before any section
        std::vector<Line> lines;
    };

    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;
    static Line* FindKey(Section& section, const QString& key);
    static const Line* FindKey(const Section& section, const QString& key);

    std::vector<Section> m_sections{Section{}}; // [0]: lines before the first section
    int m_junkLines = 0;
};
