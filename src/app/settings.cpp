#include "app/settings.h"

#include "app/ini_document.h"
#include "app/safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace {
// One writer at a time inside this process: each write reads, changes and
// replaces the whole file.
std::recursive_mutex g_fileMutex;
std::function<void(const QString&)> g_writeFailed; // guarded by g_fileMutex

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

// Open batches by file name; a batch whose file could not be read holds no
// document, and then reads and writes go to the file as without a batch.
struct Batch {
    int depth = 0;
    std::optional<Loaded> loaded;
    bool changed = false; // a write changed the document since the last store
};
std::map<QString, Batch> g_batches;

// One key per file, however its name is spelt.
QString BatchKey(const QString& fileName) {
    return QFileInfo(fileName).absoluteFilePath();
}

Batch* OpenBatch(const QString& fileName) {
    if (g_batches.empty())
        return nullptr;
    const auto it = g_batches.find(BatchKey(fileName));
    return it != g_batches.end() && it->second.loaded ? &it->second : nullptr;
}

bool Store(const QString& fileName, const QByteArray& data) {
    return WriteFileAtomically(fileName, data);
}

// Writes `doc` over the file read as `raw`.
bool StoreDocument(const QString& fileName, const TIniDocument& doc, const QByteArray& raw) {
    const QByteArray data = doc.Serialize();
    // Windows write their whole section when they close; most values are
    // unchanged, and an unchanged file is not replaced.
    if (data == raw && QFile::exists(fileName))
        return true;
    // Lines that could not be read are dropped by the rewrite: the file as it
    // was is kept aside first (once; an identical copy is not made again).
    const bool stored =
        (doc.JunkLines() == 0 || !KeepAside(fileName).isEmpty()) && Store(fileName, data);
    if (!stored && g_writeFailed)
        g_writeFailed(fileName);
    return stored;
}

// Calls `read` with the file's document (the batch's when one is open).
template <typename Read> auto WithDocument(const QString& fileName, Read read) {
    std::lock_guard lock(g_fileMutex);
    if (const Batch* b = OpenBatch(fileName))
        return read(b->loaded->doc);
    std::optional<Loaded> l = Load(fileName);
    if (!l)
        l.emplace();
    return read(std::as_const(l->doc));
}

template <typename Change> bool Modify(const QString& fileName, Change change) {
    std::lock_guard lock(g_fileMutex);
    if (Batch* b = OpenBatch(fileName)) {
        if (change(b->loaded->doc))
            b->changed = true;
        return true;
    }
    std::optional<Loaded> l = Load(fileName);
    if (!l)
        return false;
    if (!change(l->doc))
        return true;
    return StoreDocument(fileName, l->doc, l->raw);
}

bool FlushBatch(const QString& fileName) {
    Batch* b = OpenBatch(fileName);
    if (!b || !b->changed)
        return true;
    b->changed = false;
    Loaded& l = *b->loaded;
    if (!StoreDocument(fileName, l.doc, l.raw))
        return false;
    // What is on disk now: the next store compares against it.
    l.raw = l.doc.Serialize();
    l.doc = TIniDocument::Parse(l.raw);
    return true;
}

std::optional<int> ParseInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}
} // namespace

void SetSettingsWriteFailedHandler(std::function<void(const QString& fileName)> handler) {
    std::lock_guard lock(g_fileMutex);
    g_writeFailed = std::move(handler);
}

void ReportFileNotWritten(const QString& fileName) {
    std::lock_guard lock(g_fileMutex);
    if (g_writeFailed)
        g_writeFailed(fileName);
}

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return WithDocument(
        m_fileName, [&](const TIniDocument& doc) { return doc.Value(section, key).value_or(def); });
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const std::optional<QString> v =
        WithDocument(m_fileName, [&](const TIniDocument& doc) { return doc.Value(section, key); });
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
    return WithDocument(m_fileName,
                        [&](const TIniDocument& doc) { return doc.HasSection(section); });
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    return WithDocument(
        m_fileName, [&](const TIniDocument& doc) { return doc.Value(section, key).has_value(); });
}

QStringList TIniFile::ReadSections() const {
    return WithDocument(m_fileName, [&](const TIniDocument& doc) { return doc.Sections(); });
}

QStringList TIniFile::ReadSection(const QString& section) const {
    return WithDocument(m_fileName, [&](const TIniDocument& doc) { return doc.Keys(section); });
}

bool TIniFile::EraseSection(const QString& section) {
    return Modify(m_fileName, [&](TIniDocument& doc) { return doc.RemoveSection(section); });
}

bool TIniFile::DeleteKey(const QString& section, const QString& key) {
    return Modify(m_fileName, [&](TIniDocument& doc) { return doc.RemoveKey(section, key); });
}

TIniBatch::TIniBatch(QString fileName) : m_fileName(std::move(fileName)) {
    std::lock_guard lock(g_fileMutex);
    Batch& b = g_batches[BatchKey(m_fileName)];
    if (b.depth++ == 0)
        b.loaded = Load(m_fileName);
}

TIniBatch::~TIniBatch() {
    std::lock_guard lock(g_fileMutex);
    const auto it = g_batches.find(BatchKey(m_fileName));
    if (--it->second.depth > 0)
        return;
    FlushBatch(m_fileName);
    g_batches.erase(it);
}

bool TIniBatch::Flush() {
    std::lock_guard lock(g_fileMutex);
    return FlushBatch(m_fileName);
}
