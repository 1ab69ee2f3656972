/*
 * Picks a tag reader by the file's extension and copies its results into the six TFileTags fields.
 * MPEG audio uses ID3v2 and then ID3v1. .ogg uses the Vorbis comment block and falls back to ID3.
 * .wma goes through the WMA metadata editor, tracker modules give only their name, and the kinds
 * ModernTagKind knows go through TagLib. Unknown extensions, and modern files TagLib cannot read,
 * get artist and title from the file name instead. Any field a reader does not fill stays empty.
 */
#include "tags/read_file_tags.h"

#include "app/media_catalogue.h"
#include "app/messages.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/modern_tags.h"
#include "tags/module_info.h"
#include "tags/ogg_vorbis.h"
#include "tags/tag_text.h"
#include "tags/wma_file.h"
#include "tags/wma_metadata.h"

namespace {
// An existing ID3v2 tag is used on its own and ID3v1 is not consulted. Returns false, leaving
// `tags` untouched, when neither tag exists.
bool FromId3(const QString& fileName, TFileTags& tags) {
    TID3v2 v2;
    if (v2.ReadTag(fileName) && v2.Exists) {
        tags.Title = v2.Title;
        tags.Artist = v2.Artist;
        tags.Album = v2.Album;
        tags.Genre = v2.Genre;
        // Track 0 means no track, so Track stays empty rather than becoming "0".
        if (v2.Track != 0)
            tags.Track = QString::number(v2.Track);
        tags.Year = v2.Year;
        return true;
    }
    TID3v1 v1;
    if (v1.ReadTag(fileName) && v1.Exists) {
        tags.Title = v1.Title;
        tags.Artist = v1.Artist;
        tags.Album = v1.Album;
        tags.Genre = v1.Genre();
        if (v1.Track != 0)
            tags.Track = QString::number(v1.Track);
        tags.Year = v1.Year;
        return true;
    }
    return false;
}

void FromVorbis(const QString& fileName, TFileTags& tags) {
    TOggVorbis ogg;
    // An .ogg that does not read as valid Vorbis still gets a try at ID3 tags.
    if (!ogg.ReadTag(fileName) || !ogg.Valid()) {
        FromId3(fileName, tags);
        return;
    }
    tags.Title = ogg.Title;
    tags.Artist = ogg.Artist;
    tags.Album = ogg.Album;
    tags.Genre = ogg.Genre;
    if (ogg.Track != 0)
        tags.Track = QString::number(ogg.Track);
    // The Vorbis date text goes into Year unchanged, so a full date stays a full date.
    tags.Year = ogg.Date;
}

// Two readers in turn: TWMAfile first confirms a valid WMA file, then the metadata editor supplies
// the text. If either fails, every field stays empty.
void FromWma(const QString& fileName, TFileTags& tags) {
    TWMAfile wma;
    if (!wma.ReadTag(fileName) || !wma.Valid)
        return;
    TWmaMetadataEditor editor;
    TTagsData data;
    if (!editor.ReadWmaTags(fileName, data))
        return;
    tags.Artist = TrimText(data.Artist);
    tags.Title = TrimText(data.Title);
    tags.Album = TrimText(data.Album);
    tags.Genre = TrimText(data.Genre);
    tags.Track = TrimText(data.Track);
    tags.Year = TrimText(data.Year);
}
// FLAC, Opus, MP4, APE and AIFF through TagLib; false when it cannot read the file.
bool FromModern(const QString& fileName, TFileTags& tags) {
    const std::optional<TModernTags> t = ReadModernTags(fileName);
    if (!t)
        return false;
    tags.Title = t->title;
    tags.Artist = t->artist;
    tags.Album = t->album;
    tags.Genre = t->genre;
    tags.Track = t->track;
    tags.Year = t->year;
    return true;
}
} // namespace

TFileTags ReadFileTags(const QString& fileName) {
    TFileTags tags;
    const QString ext = ExtensionOf(fileName);
    if (ext == ".mp1" || ext == ".mp2" || ext == ".mp3") {
        FromId3(fileName, tags);
    } else if (ext == ".ogg") {
        FromVorbis(fileName, tags);
    } else if (ext == ".wma") {
        FromWma(fileName, tags);
    } else if (ext == ".xm" || ext == ".it" || ext == ".mod" || ext == ".s3m" || ext == ".mo3" ||
               ext == ".umx") {
        // Tracker modules carry only a song name, which becomes the title.
        tags.Title = ReadModuleInfo(fileName).Name;
    } else if (ModernTagKind(ext) != TModernKind::None && FromModern(fileName, tags)) {
        // read above
    } else {
        // Reached for unknown extensions and for modern kinds TagLib could not read. An empty
        // artist becomes the localised unknown-artist text, and an empty title becomes the file's
        // title.
        const QString artist = ArtistFromFileName(fileName);
        tags.Artist = artist.isEmpty() ? Msg("SUnknownArtist") : artist;
        const QString title = TitleFromFileName(fileName);
        tags.Title = title.isEmpty() ? FileTitle(fileName) : title;
    }
    return tags;
}
