#include "playlist/playlist_files.h"

#include "app/debug_log.h"
#include "app/ini_document.h"
#include "app/media_catalogue.h"
#include "app/safe_file.h"
#include "app/safe_file_stream.h"
#include "playlist/playlist_messages.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QUrl>

#include <algorithm>
#include <cstring>

const QByteArray KvlHeader = QByteArray("\x04kvl1", 5);

namespace {
// UTF-8, with or without a byte-order mark, or UTF-16 with one.
QByteArray TextAsUtf8(const QByteArray& data) {
    return TIniDocument::TextAsUtf8(data);
}
} // namespace

TPlaylistFormat PlaylistFormatOf(const QString& path) {
    const QString ext = ExtensionOf(path);
    if (ext == u".kvl")
        return TPlaylistFormat::Kvl;
    if (ext == u".pls")
        return TPlaylistFormat::Pls;
    if (ext == u".m3u")
        return TPlaylistFormat::M3u;
    return TPlaylistFormat::None;
}

namespace {
// A record's name needs resolving against the list's folder only when it is
// relative; most are absolute, and those are taken without decoding them.
bool NeedsResolving(const TPlaylistEntry& e) {
    if (!e.LongName.isEmpty())
        return true;
    const QByteArrayView name = e.FileName.view();
    return !name.isEmpty() && name[0] != '/' && name[0] != ':';
}

// Appends the records of `data` (whole records only), numbered from `first`.
void AddKvlRecords(TPlaylistParse& result, const char* data, qsizetype count, qsizetype first,
                   const QString& folder, const QHash<qsizetype, QString>& whole) {
    const char* p = data;
    for (qsizetype i = 0; i < count; ++i, p += TPlaylistEntry::RecordSize) {
        auto e = std::make_unique<TPlaylistEntry>();
        e->fromBytes(p, TPlaylistEntry::RecordSize);
        ApplyKvlLongName(*e, whole, first + i);
        if (NeedsResolving(*e)) {
            const QString stored = e->fileName();
            const QString resolved = ResolveRelativePath(folder, stored);
            if (resolved != stored)
                e->setName(resolved);
        }
        result.items.push_back({std::move(e), {}});
    }
}
} // namespace

TPlaylistParse ParseKvl(const QByteArray& data, const QString& folder,
                        const QByteArray& longNames) {
    TPlaylistParse result;
    if (!data.startsWith(KvlHeader)) {
        result.wrongFormat = true;
        result.damaged = true;
        return result;
    }
    // A trailing partial record (a truncated file) is dropped.
    const qsizetype count = (data.size() - KvlHeader.size()) / TPlaylistEntry::RecordSize;
    result.damaged = (data.size() - KvlHeader.size()) % TPlaylistEntry::RecordSize != 0;
    result.items.reserve(size_t(count));
    AddKvlRecords(result, data.constData() + KvlHeader.size(), count, 0, folder,
                  ParseKvlLongNames(longNames));
    return result;
}

namespace {
bool WriteKvl(TEntries entries, const std::function<void(int)>& progress, const TByteSink& write);

// True when the file already holds exactly the bytes WriteKvl would write
// (closing with an unchanged long list then writes nothing).
bool KvlFileHolds(const QString& path, TEntries entries) {
    QFile file(path);
    const qint64 size =
        KvlHeader.size() + qint64(entries.size()) * qint64(TPlaylistEntry::RecordSize);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    QByteArray disk;
    bool same = WriteKvl(entries, {}, [&](const char* data, qint64 n) {
        if (disk.size() < n)
            disk.resize(n);
        return file.read(disk.data(), n) == n &&
               std::memcmp(disk.constData(), data, size_t(n)) == 0;
    });
    return same;
}
} // namespace

bool SaveKvlFile(const QString& path, TEntries entries,
                 const std::function<void(int index)>& progress) {
    const QByteArray longNames = BuildKvlLongNames(entries);
    if (KvlLongNamesFileHolds(path, longNames) && KvlFileHolds(path, entries)) {
        for (int i = 0; progress && i < int(entries.size()); ++i)
            progress(i);
        return true;
    }
    return SaveKvlWithLongNames(path, longNames, [&] {
        return WriteFileAtomically(
            path, [&](const TByteSink& write) { return WriteKvl(entries, progress, write); });
    });
}

TPlaylistParse LoadKvlFile(const QString& path, const QString& folder) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray longNames = ReadKvlLongNamesFile(path);
    // Read in slices of whole records, each copied straight into its entry:
    // the file is never held in memory beside the entries made from it.
    const QByteArray header = file.read(KvlHeader.size());
    if (header != KvlHeader)
        return ParseKvl(header, folder, longNames); // the wrong-format answer
    TPlaylistParse result;
    const QHash<qsizetype, QString> whole = ParseKvlLongNames(longNames);
    const qint64 body = std::max<qint64>(0, file.size() - KvlHeader.size());
    result.items.reserve(size_t(body / TPlaylistEntry::RecordSize));
    // Room for every record in one block (a damaged size asks for no more than a
    // million up front; further records still find room one block at a time).
    TPlaylistEntry::ReserveRecords(
        std::min<size_t>(size_t(body / TPlaylistEntry::RecordSize), size_t(1) << 20));
    constexpr qsizetype SliceRecords = 1024;
    QByteArray slice(SliceRecords * TPlaylistEntry::RecordSize, Qt::Uninitialized);
    qsizetype first = 0, held = 0;
    for (;;) {
        const qint64 got = file.read(slice.data() + held, slice.size() - held);
        if (got <= 0)
            break;
        held += got;
        const qsizetype records = held / TPlaylistEntry::RecordSize;
        AddKvlRecords(result, slice.constData(), records, first, folder, whole);
        first += records;
        const qsizetype used = records * TPlaylistEntry::RecordSize;
        std::memmove(slice.data(), slice.constData() + used, size_t(held - used));
        held -= used;
    }
    // A trailing partial record (a truncated file) is dropped.
    result.damaged = held != 0;
    return result;
}

namespace {

QString TrimControls(const QString& line) {
    qsizetype b = 0, e = line.size();
    while (b < e && line[b].unicode() <= 32)
        ++b;
    while (e > b && line[e - 1].unicode() <= 32)
        --e;
    return line.mid(b, e - b);
}

// Lines end at CR LF, LF or CR.
QList<QByteArrayView> SplitLines(const QByteArray& data) {
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        lines << QByteArrayView(data.constData() + start, i - start);
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << QByteArrayView(data.constData() + start, n - start);
    return lines;
}

} // namespace

namespace {

// The [Playlist] section as key (lower case) → value (the first of equal
// keys), and the keys in file order.
struct TPlsSection {
    QHash<QString, QString> values;
    QList<QPair<QString, QString>> order;
};

TPlsSection ReadPlsSection(const QByteArray& data) {
    TPlsSection section;
    bool inSection = false;
    for (const QByteArrayView raw : SplitLines(TextAsUtf8(data))) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            inSection = line.compare(u"[Playlist]", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        if (!section.values.contains(key)) {
            section.values.insert(key, line.mid(eq + 1));
            section.order.append({key, line.mid(eq + 1)});
        }
    }
    return section;
}

// The File n keys, as (n, the key's number text), ascending by n. Keys are
// outside input and not trusted: NumberOfEntries is ignored (a list without
// it, or with a smaller count, still loads every entry, and a huge count
// allocates nothing), and of keys naming one n ("File1", "File01") only the
// first is taken, with the Title and Lenght keys spelt the same way.
std::vector<std::pair<int, QString>> PlsFileKeys(const QList<QPair<QString, QString>>& order) {
    std::vector<std::pair<int, QString>> present;
    for (const auto& [key, value] : order) {
        if (!key.startsWith(QLatin1String("file")) || value.trimmed().isEmpty())
            continue;
        bool ok = false;
        const QString number = key.mid(4);
        const int n = number.toInt(&ok);
        if (ok && n >= 1)
            present.emplace_back(n, number);
    }
    std::stable_sort(present.begin(), present.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    present.erase(std::unique(present.begin(), present.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  present.end());
    return present;
}

std::unique_ptr<TPlaylistEntry> MakeEntry(const QString& artist, const QString& title,
                                          const QString& name, int32_t length) {
    auto e = std::make_unique<TPlaylistEntry>();
    e->Artist.set(artist);
    e->Title.set(title);
    e->setFileName(name);
    e->Length = length;
    return e;
}

} // namespace

TPlaylistParse ParsePls(const QByteArray& data, const QString& folder) {
    TPlaylistParse result;
    const TPlsSection section = ReadPlsSection(data);
    const QHash<QString, QString>& values = section.values;
    for (const auto& fileKey : PlsFileKeys(section.order)) {
        const QString& num = fileKey.second;
        const QString name =
            ResolveRelativePath(folder, values.value(QLatin1String("file") + num).trimmed());
        auto e = MakeEntry(values.value(QLatin1String("artist") + num),
                           values.value(QLatin1String("title") + num), name,
                           values.value(QLatin1String("lenght") + num).trimmed().toInt());
        e->InArchive = IsArchiveFile(name) ? 1 : 0;
        result.items.push_back({std::move(e), {}});
    }
    return result;
}

TPlaylistParse ParseM3u(const QByteArray& data, const QString& folder) {
    TPlaylistParse result;
    const QByteArray text = TextAsUtf8(data);
    const QList<QByteArrayView> lines = SplitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = TrimControls(QString::fromUtf8(lines[i]));
        if (line.startsWith(QLatin1String("#EXTINF"), Qt::CaseInsensitive)) {
            const qsizetype comma = line.indexOf(u',', 6);
            bool ok = false;
            const int length = comma >= 8 ? line.mid(8, comma - 8).toInt(&ok) : 0;
            if (!ok) {
                result.readError =
                    QStringLiteral("'%1' is not a valid #EXTINF line").arg(line.left(80));
                return result;
            }
            const QString display = line.mid(comma + 1);
            QString artist = ArtistFromFileName(display);
            if (artist.isEmpty())
                artist = MsgUnknownArtist();
            QString title = TitleFromFileName(display);
            if (title.isEmpty())
                title = FileTitle(display);
            if (i + 1 >= lines.size())
                break; // no name follows the last #EXTINF line
            const QString next = QString::fromUtf8(lines[++i]);
            if (TrimControls(next).isEmpty())
                continue; // a blank line names nothing
            result.items.push_back(
                {MakeEntry(artist, title, ResolveRelativePath(folder, next), length), {}});
        } else if (!line.isEmpty() &&
                   !line.startsWith(QLatin1String("#EXTM3U"), Qt::CaseInsensitive)) {
            result.items.push_back({nullptr, ResolveRelativePath(folder, line)});
        }
    }
    return result;
}

TPlaylistParse ParsePlaylistData(TPlaylistFormat format, const QByteArray& data,
                                 const QString& folder) {
    switch (format) {
    case TPlaylistFormat::Kvl:
        return ParseKvl(data, folder, {});
    case TPlaylistFormat::Pls:
        return ParsePls(data, folder);
    case TPlaylistFormat::M3u:
        return ParseM3u(data, folder);
    case TPlaylistFormat::None:
        break;
    }
    return {};
}

namespace {
// The header and the records through a buffer of a few hundred records:
// no copy of the whole file is ever held, and the records go out in large
// writes.
bool WriteKvl(TEntries entries, const std::function<void(int)>& progress, const TByteSink& write) {
    constexpr qsizetype BufferRecords = 1024;
    QByteArray buffer(KvlHeader.size() + BufferRecords * TPlaylistEntry::RecordSize,
                      Qt::Uninitialized);
    std::memcpy(buffer.data(), KvlHeader.constData(), size_t(KvlHeader.size()));
    qsizetype used = KvlHeader.size();
    int i = 0;
    for (const auto& e : entries) {
        if (used + TPlaylistEntry::RecordSize > buffer.size()) {
            if (!write(buffer.constData(), used))
                return false;
            used = 0;
        }
        e->writeRecord(buffer.data() + used);
        used += TPlaylistEntry::RecordSize;
        if (progress)
            progress(i);
        ++i;
    }
    return write(buffer.constData(), used);
}
} // namespace

QByteArray BuildKvl(TEntries entries, const std::function<void(int)>& progress) {
    QByteArray out;
    out.reserve(KvlHeader.size() + qsizetype(entries.size()) * TPlaylistEntry::RecordSize);
    WriteKvl(entries, progress, [&out](const char* data, qint64 size) {
        out.append(data, qsizetype(size));
        return true;
    });
    return out;
}

namespace {
// A playlist line holds one text: line breaks and other control characters
// (a stream title can carry them) become blanks.
QByteArray OneLine(const QString& text) {
    QString t = text;
    for (QChar& c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return t.toUtf8();
}

// A name with a line break cannot be written as a line; it is left out.
bool WritableName(const TPlaylistEntry& e) {
    const QString name = e.fileName();
    if (!name.contains(u'\n') && !name.contains(u'\r'))
        return true;
    DebugLog(QStringLiteral("Not saved in the playlist (line break in the name): %1")
                 .arg(QString::fromUtf8(OneLine(name))));
    return false;
}
} // namespace

QByteArray BuildPls(TEntries entries) {
    QByteArray out = "[Playlist]\r\n";
    int n = 0;
    for (const auto& e : entries) {
        if (!WritableName(*e))
            continue;
        const QByteArray num = QByteArray::number(++n);
        out += "File" + num + '=' + OneLine(e->fileName()) + "\r\n";
        out += "Title" + num + '=' + OneLine(e->Title.get()) + "\r\n";
        out += "Artist" + num + '=' + OneLine(e->Artist.get()) + "\r\n";
        out += "Lenght" + num + '=' + QByteArray::number(e->Length) + "\r\n";
    }
    out += "NumberOfEntries=" + QByteArray::number(n) + "\r\n";
    return out;
}

QByteArray BuildM3u(TEntries entries) {
    QByteArray out = "#EXTM3U\r\n";
    for (const auto& e : entries) {
        if (!WritableName(*e))
            continue;
        out += "#EXTINF:" + QByteArray::number(e->Length) + ',' + OneLine(e->Artist.get()) + " - " +
               OneLine(e->Title.get()) + "\r\n";
        out += OneLine(e->fileName()) + "\r\n";
    }
    return out;
}

bool SaveEntriesAs(const QString& path, TEntries entries,
                   const std::function<bool(const QString& path)>& saveKvl,
                   const std::function<void()>& failed) {
    QByteArray bytes;
    switch (PlaylistFormatOf(path)) {
    case TPlaylistFormat::Kvl:
        if (saveKvl(path))
            return true;
        failed();
        return false;
    case TPlaylistFormat::Pls:
        bytes = BuildPls(entries);
        break;
    case TPlaylistFormat::M3u:
        bytes = BuildM3u(entries);
        break;
    case TPlaylistFormat::None:
        return false;
    }
    if (WriteFileAtomically(path, bytes))
        return true;
    failed();
    return false;
}
