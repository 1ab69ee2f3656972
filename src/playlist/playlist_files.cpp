#include "playlist/playlist_files.h"

#include "app/media_catalogue.h"
#include "playlist/playlist_messages.h"

#include <QHash>
#include <QList>
#include <QSaveFile>

#include <algorithm>

const QByteArray KvlHeader = QByteArray("\x04kvl1", 5);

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

TPlaylistParse ParseKvl(const QByteArray& data, const QString& folder) {
    TPlaylistParse result;
    if (!data.startsWith(KvlHeader)) {
        result.wrongFormat = true;
        return result;
    }
    // A trailing partial record (a truncated file) is dropped.
    const qsizetype count = (data.size() - KvlHeader.size()) / TPlaylistEntry::RecordSize;
    result.items.reserve(size_t(count));
    const char* p = data.constData() + KvlHeader.size();
    for (qsizetype i = 0; i < count; ++i, p += TPlaylistEntry::RecordSize) {
        auto e = std::make_unique<TPlaylistEntry>();
        e->fromBytes(p, TPlaylistEntry::RecordSize);
        const QString stored = e->FileName.get();
        const QString resolved = ResolveRelativePath(folder, stored);
        if (resolved != stored)
            e->FileName.set(resolved);
        result.items.push_back({std::move(e), {}});
    }
    return result;
}

namespace {

// The [Playlist] section as key (lower case) → value.
QHash<QString, QString> ReadPlsSection(const QByteArray& data) {
    QHash<QString, QString> values;
    bool inSection = false;
    for (const QByteArray& raw : data.split('\n')) {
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
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1));
    }
    return values;
}

// The numbers n (1..limit) that carry any File/Title/Artist/Lenght n key, ascending.
std::vector<int> PresentPlsIndices(const QHash<QString, QString>& values, int limit) {
    std::vector<int> present;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        for (QLatin1String prefix : {QLatin1String("file"), QLatin1String("title"),
                                     QLatin1String("artist"), QLatin1String("lenght")}) {
            if (!it.key().startsWith(prefix))
                continue;
            bool ok = false;
            const int n = it.key().mid(prefix.size()).toInt(&ok);
            if (ok && n >= 1 && n <= limit)
                present.push_back(n);
        }
    }
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());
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
    const QHash<QString, QString> values = ReadPlsSection(data);
    const int declared = values.value(QStringLiteral("numberofentries")).trimmed().toInt();
    // NumberOfEntries is outside input: only numbers up to it that carry keys
    // are visited, so a huge count cannot make millions of empty entries.
    for (int i : PresentPlsIndices(values, declared)) {
        const QString num = QString::number(i);
        const QString name = ResolveRelativePath(folder, values.value(QLatin1String("file") + num));
        auto e = MakeEntry(values.value(QLatin1String("artist") + num),
                           values.value(QLatin1String("title") + num), name,
                           values.value(QLatin1String("lenght") + num).trimmed().toInt());
        e->InArchive = IsArchiveFile(name) ? 1 : 0;
        result.items.push_back({std::move(e), {}});
    }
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

TPlaylistParse ParseM3u(const QByteArray& data, const QString& folder) {
    TPlaylistParse result;
    const QList<QByteArrayView> lines = SplitLines(data);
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
            const QString next = i + 1 < lines.size() ? QString::fromUtf8(lines[++i]) : QString();
            result.items.push_back(
                {MakeEntry(artist, title, ResolveRelativePath(folder, next), length), {}});
        } else if (!line.isEmpty() &&
                   !line.startsWith(QLatin1String("#EXTM3U"), Qt::CaseInsensitive)) {
            result.items.push_back({nullptr, line});
        }
    }
    return result;
}

TPlaylistParse ParsePlaylistData(TPlaylistFormat format, const QByteArray& data,
                                 const QString& folder) {
    switch (format) {
    case TPlaylistFormat::Kvl:
        return ParseKvl(data, folder);
    case TPlaylistFormat::Pls:
        return ParsePls(data, folder);
    case TPlaylistFormat::M3u:
        return ParseM3u(data, folder);
    case TPlaylistFormat::None:
        break;
    }
    return {};
}

QByteArray BuildKvl(TEntries entries, const std::function<void(int)>& progress) {
    QByteArray out;
    out.reserve(KvlHeader.size() + qsizetype(entries.size()) * TPlaylistEntry::RecordSize);
    out += KvlHeader;
    int i = 0;
    for (const auto& e : entries) {
        out += e->toBytes();
        if (progress)
            progress(i);
        ++i;
    }
    return out;
}

QByteArray BuildPls(TEntries entries) {
    QByteArray out = "[Playlist]\r\n";
    int n = 0;
    for (const auto& e : entries) {
        const QByteArray num = QByteArray::number(++n);
        out += "File" + num + '=' + e->FileName.raw() + "\r\n";
        out += "Title" + num + '=' + e->Title.raw() + "\r\n";
        out += "Artist" + num + '=' + e->Artist.raw() + "\r\n";
        out += "Lenght" + num + '=' + QByteArray::number(e->Length) + "\r\n";
    }
    out += "NumberOfEntries=" + QByteArray::number(n) + "\r\n";
    return out;
}

QByteArray BuildM3u(TEntries entries) {
    QByteArray out = "#EXTM3U\r\n";
    for (const auto& e : entries) {
        out += "#EXTINF:" + QByteArray::number(e->Length) + ',' + e->Artist.raw() + " - " +
               e->Title.raw() + "\r\n";
        out += e->FileName.raw() + "\r\n";
    }
    return out;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
