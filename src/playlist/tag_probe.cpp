#include "playlist/tag_probe.h"

#include "app/media_catalogue.h"
#include "playlist/audio_probe.h"
#include "playlist/playlist_messages.h"
#include "playlist/zip_archive.h"
#include "tags/modern_tags.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace {

QString UnknownArtist(const TTagRequest& request) {
    return request.unknownArtist.isEmpty() ? MsgUnknownArtist() : request.unknownArtist;
}

void FillFallbacks(const TTagRequest& request, TTagResult& r) {
    if (r.artist.isEmpty())
        r.artist = ArtistFromFileName(request.fileName);
    if (r.artist.isEmpty())
        r.artist = UnknownArtist(request);
    if (r.title.isEmpty())
        r.title = TitleFromFileName(request.fileName);
    if (r.title.isEmpty())
        r.title = FileTitle(request.fileName);
}

// FLAC, Opus, MP4, APE and AIFF: TagLib gives the fields and the exact length
// without opening a decoder. Nothing when TagLib cannot read the file (the
// decoder path then tries).
std::optional<TTagResult> ModernFileTags(const TTagRequest& request, const QString& name) {
    // By the name: the entry's Ext holds four characters (".fla", ".opu").
    if (ModernTagKind(QFileInfo(request.fileName).suffix()) == TModernKind::None)
        return std::nullopt;
    const std::optional<TModernTags> t = ReadModernTags(name);
    if (!t || t->lengthMs <= 0)
        return std::nullopt;
    TTagResult r;
    r.kind = TTagResult::File;
    r.length = RoundSeconds(t->lengthMs / 1000.0);
    r.artist = t->artist;
    r.title = t->title;
    r.album = t->album;
    r.genre = t->genre;
    r.year = t->year;
    // "2003-05-01" shows as its year.
    if (r.year.size() > 4 && r.year[0].isDigit() && r.year[3].isDigit() && !r.year[4].isDigit())
        r.year.truncate(4);
    r.track = t->track;
    FillFallbacks(request, r);
    return r;
}

TTagResult FileTags(const TTagRequest& request, const QString& name,
                    const std::atomic<bool>* stop) {
    if (std::optional<TTagResult> modern = ModernFileTags(request, name))
        return *modern;
    // `name` is the file opened (an archive member's copy); the file-name
    // fallbacks take the entry's own name.
    TTagResult r;
    const TAudioProbe channel(name);
    // A file that went away under the probe (a copy removed meanwhile) says
    // nothing about the entry: it stays unread and is tried again.
    if (!channel.IsOpen() && !QFileInfo(name).isFile())
        return r;
    r.kind = TTagResult::File;
    r.length = RoundSeconds(channel.Seconds());

    r.artist = channel.Tag("%ARTI");
    if (r.artist.isEmpty())
        r.artist = ArtistFromFileName(request.fileName);
    if (r.artist.isEmpty())
        r.artist = UnknownArtist(request);
    r.title = channel.Tag("%TITL");
    if (r.title.isEmpty())
        r.title = TitleFromFileName(request.fileName);
    if (r.title.isEmpty())
        r.title = FileTitle(request.fileName);
    r.album = channel.Tag("%ALBM");
    r.genre = channel.Tag("%GNRE");
    r.year = channel.Tag("%YEAR");
    r.track = channel.Tag("%TRCK");

    const bool isModule = request.ext.startsWith(u'.') &&
                          VextModuleExt().contains(request.ext.mid(1), Qt::CaseInsensitive);
    if (isModule && !(stop && *stop)) {
        r.title = channel.ModuleName();
        if (r.title.isEmpty())
            r.title = TitleFromFileName(request.fileName);
        if (r.title.isEmpty())
            r.title = FileTitle(request.fileName);
    }
    return r;
}

} // namespace

int32_t RoundSeconds(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds))
        return 0;
    const double r = std::nearbyint(seconds); // the default rounding: half to even
    return r > 2147483647.0 ? 2147483647 : int32_t(r);
}

TTagResult AddressTags(const TTagRequest& request, const QString& metadata,
                       const QStringList& headerLines) {
    TTagResult r;
    r.kind = TTagResult::Address;
    r.artist = request.artist;
    r.title = request.title;
    r.genre = request.genre;
    const qsizetype at = metadata.indexOf(QLatin1String("StreamTitle="));
    if (at >= 0) {
        const qsizetype start = at + 13; // after the opening quote
        const qsizetype semicolon = metadata.indexOf(u';');
        if (semicolon >= 0 && semicolon - 1 > start)
            r.title = metadata.mid(start, semicolon - 1 - start);
    }
    for (const QString& line : headerLines) {
        if (line.startsWith(QLatin1String("icy-name:"), Qt::CaseInsensitive))
            r.artist = line.mid(9);
        else if (line.startsWith(QLatin1String("icy-url:"), Qt::CaseInsensitive) &&
                 r.title.isEmpty())
            r.title = line.mid(8);
        else if (line.startsWith(QLatin1String("icy-genre:"), Qt::CaseInsensitive))
            r.genre = line.mid(10);
    }
    if (r.artist.isEmpty())
        r.artist = UnknownArtist(request);
    if (r.title.isEmpty()) {
        QString last = request.fileName.mid(request.fileName.lastIndexOf(u'/') + 1);
        const qsizetype dot = last.lastIndexOf(u'.');
        r.title = dot > 0 ? last.left(dot) : last;
    }
    return r;
}

TTagResult ProbeEntryTags(const TTagRequest& request, const QString& tempFolder,
                          const std::atomic<bool>* stop) {
    if (stop && *stop)
        return {};
    QString name = request.fileName;
    // Archive members are copied into a folder of the reader's own, which
    // the player's clearing of Temp/ never empties under a running probe.
    const QString ownFolder = tempFolder + QStringLiteral("tag-reader/");
    if (request.inArchive)
        name = ExtractArchiveMember(request.fileName, ownFolder, true);
    TTagResult r;
    if (!name.isEmpty() && QFileInfo(name).isFile())
        r = FileTags(request, name, stop);
    else if (!request.inArchive && IsStreamUrl(name))
        r = AddressTags(request, {}, {});
    if (request.inArchive && !name.isEmpty())
        QFile::remove(name);
    return r;
}

void ApplyTagResult(TPlaylistEntry& e, const TTagResult& r) {
    switch (r.kind) {
    case TTagResult::Nothing:
        return;
    case TTagResult::File:
        e.Length = r.length;
        e.Album.set(r.album);
        e.Genre.set(r.genre);
        e.Year.set(r.year);
        e.Track.set(r.track);
        break;
    case TTagResult::Address:
        e.Genre.set(r.genre);
        break;
    }
    e.Artist.set(r.artist);
    e.Title.set(r.title);
    e.TagsRead = 1;
}

TTagRequest TagRequestFor(const TPlaylistEntry& e) {
    TTagRequest r;
    r.fileName = e.fileName();
    r.ext = e.Ext.get();
    r.inArchive = e.InArchive != 0;
    r.artist = e.Artist.get();
    r.title = e.Title.get();
    r.genre = e.Genre.get();
    r.unknownArtist = MsgUnknownArtist();
    return r;
}
