#include "tags/read_file_tags.h"

#include "app/media_catalogue.h"
#include "app/messages.h"
#include "playlist/playlist_entry.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/modern_tags.h"
#include "tags/module_info.h"
#include "tags/ogg_vorbis.h"
#include "tags/tag_text.h"
#include "tags/wma_file.h"
#include "tags/wma_metadata.h"

namespace {
bool FromId3(const QString& fileName, TPlaylistEntry& entry) {
    TID3v2 v2;
    if (v2.ReadTag(fileName) && v2.Exists) {
        entry.Title.set(v2.Title);
        entry.Artist.set(v2.Artist);
        entry.Album.set(v2.Album);
        entry.Genre.set(v2.Genre);
        if (v2.Track != 0)
            entry.Track.set(QString::number(v2.Track));
        entry.Year.set(v2.Year);
        return true;
    }
    TID3v1 v1;
    if (v1.ReadTag(fileName) && v1.Exists) {
        entry.Title.set(v1.Title);
        entry.Artist.set(v1.Artist);
        entry.Album.set(v1.Album);
        entry.Genre.set(v1.Genre());
        if (v1.Track != 0)
            entry.Track.set(QString::number(v1.Track));
        entry.Year.set(v1.Year);
        return true;
    }
    return false;
}

void FromVorbis(const QString& fileName, TPlaylistEntry& entry) {
    TOggVorbis ogg;
    if (!ogg.ReadTag(fileName) || !ogg.Valid()) {
        FromId3(fileName, entry);
        return;
    }
    entry.Title.set(ogg.Title);
    entry.Artist.set(ogg.Artist);
    entry.Album.set(ogg.Album);
    entry.Genre.set(ogg.Genre);
    if (ogg.Track != 0)
        entry.Track.set(QString::number(ogg.Track));
    entry.Year.set(ogg.Date);
}

void FromWma(const QString& fileName, TPlaylistEntry& entry) {
    TWMAfile wma;
    if (!wma.ReadTag(fileName) || !wma.Valid)
        return;
    TWmaMetadataEditor editor;
    TTagsData data;
    if (!editor.ReadWmaTags(fileName, data))
        return;
    entry.Artist.set(TrimText(data.Artist));
    entry.Title.set(TrimText(data.Title));
    entry.Album.set(TrimText(data.Album));
    entry.Genre.set(TrimText(data.Genre));
    entry.Track.set(TrimText(data.Track));
    entry.Year.set(TrimText(data.Year));
}
// FLAC, Opus, MP4, APE and AIFF through TagLib; false when it cannot read the file.
bool FromModern(const QString& fileName, TPlaylistEntry& entry) {
    const std::optional<TModernTags> t = ReadModernTags(fileName);
    if (!t)
        return false;
    entry.Title.set(t->title);
    entry.Artist.set(t->artist);
    entry.Album.set(t->album);
    entry.Genre.set(t->genre);
    entry.Track.set(t->track);
    entry.Year.set(t->year);
    return true;
}
} // namespace

void ReadFileTags(const QString& fileName, TPlaylistEntry& entry) {
    entry.Title.set({});
    entry.Artist.set({});
    entry.Album.set({});
    entry.Genre.set({});
    entry.Year.set({});
    entry.Track.set({});
    const QString ext = ExtensionOf(fileName);
    if (ext == ".mp1" || ext == ".mp2" || ext == ".mp3") {
        FromId3(fileName, entry);
    } else if (ext == ".ogg") {
        FromVorbis(fileName, entry);
    } else if (ext == ".wma") {
        FromWma(fileName, entry);
    } else if (ext == ".xm" || ext == ".it" || ext == ".mod" || ext == ".s3m" || ext == ".mo3" ||
               ext == ".umx") {
        entry.Title.set(ReadModuleInfo(fileName).Name);
    } else if (ModernTagKind(ext) != TModernKind::None && FromModern(fileName, entry)) {
        // read above
    } else {
        const QString artist = ArtistFromFileName(fileName);
        entry.Artist.set(artist.isEmpty() ? Msg("SUnknownArtist") : artist);
        const QString title = TitleFromFileName(fileName);
        entry.Title.set(title.isEmpty() ? FileTitle(fileName) : title);
    }
}
