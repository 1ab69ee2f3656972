/*
 * Turns file names into what a new entry needs: whether a name is media, its fallback texts, its
 * archive members and its folder's contents. Found files reach the caller only through its
 * callbacks.
 */
#include "playlist/entry_adding.h"

#include "app/media_catalogue.h"
#include "playlist/file_finder.h"
#include "playlist/playlist_messages.h"
#include "playlist/shortcut.h"
#include "playlist/zip_archive.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <vector>

bool IsPlayableName(const QString& name) {
    return IsAudioFile(name) || IsVideoFile(name) || IsArchiveFile(name);
}

int32_t ClampedFileSize(int64_t size) {
    // Sizes above INT32_MAX are stored as INT32_MAX instead of wrapping, so a 5 GB file reads as
    // INT32_MAX.
    return int32_t(std::min<int64_t>(size, INT32_MAX));
}

QString FolderWithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

TNameTexts NameTextsOf(const QString& fileName) {
    // A name with no artist part gets the unknown-artist message, and an empty title falls back to
    // the file's title.
    TNameTexts texts{ArtistFromFileName(fileName), TitleFromFileName(fileName)};
    if (texts.artist.isEmpty())
        texts.artist = MsgUnknownArtist();
    if (texts.title.isEmpty())
        texts.title = FileTitle(fileName);
    return texts;
}

void ForEachArchiveMedia(const QString& archivePath, const TFoundMedia& found) {
    std::vector<TArchiveMember> members;
    if (!ListArchiveMembers(archivePath, &members))
        return;
    const QStringList& all = VextAll();
    // The outer loop runs over catalogue suffixes from index 2 on, so members come out grouped by
    // extension in catalogue order.
    for (qsizetype x = 2; x < all.size(); ++x) {
        const QString suffix = u'.' + all[x];
        for (const TArchiveMember& m : members)
            if (m.path.endsWith(suffix, Qt::CaseInsensitive))
                found(archivePath + u'/' + m.path, ClampedFileSize(m.size), m.date);
    }
}

void ScanMediaFolder(TFileFinder& finder, const QString& folder, const TMediaScan& scan) {
    finder.Root = folder;
    finder.SubFolders = scan.subFolders;
    finder.Filename = QStringLiteral("*.*");
    finder.FuzzySearch = true;
    finder.IgnoreCase = true;
    finder.ProcessMessages = true;
    finder.ProcessEvents = scan.processEvents;
    finder.OnStatus = scan.status;
    finder.OnFileFound = [&finder, &scan](const QString& dir, const TFoundFile& file, bool& stop) {
        // A stop request does not skip this file: it is still classified and reported below.
        if (finder.Stopped() || (scan.stopAlso && scan.stopAlso()))
            stop = true;
        const QString path = dir + file.name;
        if (IsPlayableName(path))
            scan.media(path, ClampedFileSize(file.size), file.date);
        else if (IsPlaylistFile(path))
            scan.playlistFile(path);
    };
    finder.Search();
}

TAddedName ClassifyAddedName(const QString& name) {
    const QFileInfo info(name);
    if (info.isDir())
        return {TAddedKind::Folder, name};
    // A name that is neither folder nor file counts as an address only when it looks like a stream
    // URL.
    if (!info.isFile())
        return {IsStreamUrl(name) ? TAddedKind::Address : TAddedKind::Nothing, name};
    if (ExtensionOf(name).isEmpty())
        return {};
    // A shortcut is replaced by its target, which must have an extension and be an existing file.
    const QString path = IsShortcutFile(name) ? ResolveShortcut(name) : name;
    if (path.isEmpty() || ExtensionOf(path).isEmpty() || !QFileInfo(path).isFile())
        return {};
    if (IsPlayableName(path))
        return {TAddedKind::Media, path};
    if (IsPlaylistFile(path))
        return {TAddedKind::PlaylistFile, path};
    return {};
}
