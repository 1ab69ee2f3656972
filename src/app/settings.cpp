#include "app/settings.h"

#include "app/ini_document.h"
#include "app/safe_file.h"

#include <QFile>

#include <mutex>

namespace {
// One writer at a time inside this process: each write reads, changes and
// replaces the whole file.
std::recursive_mutex g_fileMutex;

struct Loaded {
    TIniDocument doc;
    QByteArray raw; // the file's bytes as read
};

// nullopt when the file exists but cannot be read: then nothing may be
// written over it.
std::optional<Loaded> Load(const QString& fileName) {
    QFile f(fileName);
    if (!f.exists())
        return Loaded{};
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    Loaded l;
    l.raw = f.readAll();
    l.doc = TIniDocument::Parse(l.raw);
    return l;
}

TIniDocument LoadForReading(const QString& fileName) {
    std::optional<Loaded> l = Load(fileName);
    return l ? std::move(l->doc) : TIniDocument{};
}

bool Store(const QString& fileName, const QByteArray& data) {
    return WriteFileAtomically(fileName, data);
}

template <typename Change> bool Modify(const QString& fileName, Change change) {
    std::lock_guard lock(g_fileMutex);
    std::optional<Loaded> l = Load(fileName);
    if (!l)
        return false;
    if (!change(l->doc))
        return true;
    const QByteArray data = l->doc.Serialize();
    // Windows write their whole section when they close; most values are
    // unchanged, and an unchanged file is not replaced.
    if (data == l->raw && QFile::exists(fileName))
        return true;
    // Lines that could not be read are dropped by the rewrite: the file as it
    // was is kept aside first (once; an identical copy is not made again).
    if (l->doc.JunkLines() > 0 && KeepAside(fileName).isEmpty())
        return false;
    return Store(fileName, data);
}

std::optional<int> ParseInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}
} // namespace

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    std::lock_guard lock(g_fileMutex);
    return LoadForReading(m_fileName).Value(section, key).value_or(def);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const std::optional<QString> v = [&] {
        std::lock_guard lock(g_fileMutex);
        return LoadForReading(m_fileName).Value(section, key);
    }();
    if (!v)
        return def;
    return ParseInt(*v).value_or(def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    QString v = ReadString(section, key, QString()).trimmed();
    v.replace(',', '.');
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : def;
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    return Modify(m_fileName, [&](TIniDocument& doc) {
        doc.SetValue(section, key, value);
        return true;
    });
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    return WriteString(section, key, QString::number(value, 'g', 15));
}

bool TIniFile::SectionExists(const QString& section) const {
    std::lock_guard lock(g_fileMutex);
    return LoadForReading(m_fileName).HasSection(section);
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    std::lock_guard lock(g_fileMutex);
    return LoadForReading(m_fileName).Value(section, key).has_value();
}

QStringList TIniFile::ReadSections() const {
    std::lock_guard lock(g_fileMutex);
    return LoadForReading(m_fileName).Sections();
}

QStringList TIniFile::ReadSection(const QString& section) const {
    std::lock_guard lock(g_fileMutex);
    return LoadForReading(m_fileName).Keys(section);
}

bool TIniFile::EraseSection(const QString& section) {
    return Modify(m_fileName, [&](TIniDocument& doc) { return doc.RemoveSection(section); });
}

bool TIniFile::DeleteKey(const QString& section, const QString& key) {
    return Modify(m_fileName, [&](TIniDocument& doc) { return doc.RemoveKey(section, key); });
}
