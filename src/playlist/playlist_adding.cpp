// Turning names into entries: files, shortcuts, archives, playlists, folders.
#include "playlist/playlist.h"

#include "app/media_catalogue.h"
#include "playlist/entry_adding.h"
#include "playlist/file_finder.h"
#include "playlist/zip_archive.h"

#include <utility>

void TPlaylist::AddFile(const QString& name, int32_t size, int32_t date, bool inArchive) {
    if (IsArchiveFile(name)) {
        AddArchive(name);
    } else {
        const TNameTexts texts = NameTextsOf(name);
        AddEntry(texts.artist, texts.title, {}, {}, {}, {}, name, TPlaylistEntry::ExtOf(name), 0,
                 size, date, inArchive, false, false);
    }
    if (m_focusedIndex < 0 && Count() > 0) {
        SetCurrentIndex(Count() - 1);
        SetFocusedIndex(Count() - 1);
    }
}

void TPlaylist::AddFileToPlaylist(const QString& name) {
    const TAddedName added = ClassifyAddedName(name);
    switch (added.kind) {
    case TAddedKind::Folder:
        AddFolder(added.path);
        break;
    case TAddedKind::Media:
    // An address given on the command line or by a later start becomes an
    // entry, as the add-address dialog makes it.
    case TAddedKind::Address:
        AddFile(added.path, 0, 0, false);
        break;
    case TAddedKind::PlaylistFile:
        LoadPlaylistFile(added.path);
        break;
    case TAddedKind::Nothing:
        break;
    }
}

void TPlaylist::AddFolder(const QString& folderIn) {
    const QString folder = FolderWithSlash(folderIn);
    TFileFinder finder;
    // However the scan ends (a failure inside it included), the list stops
    // pointing at this finder and the adding box is told.
    struct TScanScope {
        TPlaylist& list;
        TFileFinder* outer;
        ~TScanScope() {
            list.m_finder = outer;
            Q_EMIT list.scanEnded();
        }
    };
    Q_EMIT scanStarted(folder);
    const TScanScope scope{*this, std::exchange(m_finder, &finder)};
    ScanMediaFolder(finder, folder,
                    {.subFolders = AddSubFolders,
                     .processEvents = ProcessEvents,
                     .status = [this](const QString& f) { Q_EMIT scanFolder(f); },
                     .stopAlso = {},
                     .media = [this](const QString& path, int32_t size,
                                     int32_t date) { AddFile(path, size, date, false); },
                     .playlistFile = [this](const QString& path) { LoadPlaylistFile(path); }});
}

void TPlaylist::StopScan() {
    if (m_finder)
        m_finder->Stop();
}

void TPlaylist::AddArchive(const QString& archivePath) {
    ForEachArchiveMedia(archivePath, [this](const QString& path, int32_t size, int32_t date) {
        AddFile(path, size, date, true);
    });
}

QString TPlaylist::ExtractArchiveMember(const TPlaylistEntry& entry) const {
    return ::ExtractArchiveMember(entry.fileName(), TempFolder());
}
