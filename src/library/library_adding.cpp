// Turning names into library entries: files, archive members, folders, drops.
#include "library/library.h"

#include "app/debug_log.h"
#include "app/media_catalogue.h"
#include "playlist/entry_adding.h"
#include "playlist/file_finder.h"

// An archive becomes one entry per media member, each with inArchive set, rather than an entry of
// its own; other names get artist and title from the name, empty tags and tagsRead false.
void TLibrary::AddFile(const QString& name, int32_t size, bool inArchive, int32_t date) {
    if (IsArchiveFile(name)) {
        AddArchiveMembers(name);
        return;
    }
    const TNameTexts texts = NameTextsOf(name);
    AddLibraryEntry(texts.artist, texts.title, {}, {}, {}, {}, name, TPlaylistEntry::ExtOf(name), 0,
                    size, date, inArchive, false, false);
}

void TLibrary::AddArchiveMembers(const QString& zipPath) {
    ForEachArchiveMedia(zipPath, [this](const QString& path, int32_t size, int32_t date) {
        AddFile(path, size, true, date);
    });
}

void TLibrary::AddFolderToLibrary(const QString& folderIn) {
    // m_finder doubles as the scanning flag that Scanning() and StopScan read.
    if (m_finder)
        return; // one scan at a time: a second request is refused
    const QString folder = FolderWithSlash(folderIn);
    // The finder lives in this stack frame; m_finder points to it only until the scan returns or a
    // std::exception is caught.
    TFileFinder finder;
    m_finder = &finder;
    Q_EMIT scanStarted(folder);
    try {
        // The scan ends early when StopScan stops the finder or when shut-down begins; playlist
        // files met inside are appended through LoadLibraryFile.
        ScanMediaFolder(finder, folder,
                        {.subFolders = true,
                         .processEvents = ProcessEvents,
                         .status = [this](const QString& f) { Q_EMIT scanFolder(f); },
                         .stopAlso = [this] { return m_closing; },
                         .media = [this](const QString& path, int32_t size,
                                         int32_t date) { AddFile(path, size, false, date); },
                         .playlistFile = [this](const QString& path) { LoadLibraryFile(path); }});
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("Library: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    m_finder = nullptr;
    Q_EMIT scanEnded();
}

void TLibrary::StopScan() {
    if (m_finder)
        m_finder->Stop();
}

void TLibrary::AddDroppedNames(const QStringList& names) {
    if (LibraryBusy() || Scanning())
        return;
    // Folders found here are scanned inside this bulk change, so the whole drop ends in one reset
    // and one save.
    InBulk([&] {
        for (const QString& dropped : names) {
            const TAddedName added = ClassifyAddedName(dropped);
            switch (added.kind) {
            case TAddedKind::Folder:
                AddFolderToLibrary(added.path);
                break;
            case TAddedKind::Media:
                AddFile(added.path, 0, false, 0);
                break;
            case TAddedKind::PlaylistFile:
                LoadLibraryFile(added.path);
                break;
            // Addresses dropped here are ignored.
            case TAddedKind::Address: // addresses come through their own dialog
            case TAddedKind::Nothing:
                break;
            }
        }
    });
}
