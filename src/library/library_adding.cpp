// Turning names into library entries: files, archive members, folders, drops.
#include "library/library.h"

#include "app/debug_log.h"
#include "app/media_catalogue.h"
#include "app/messages.h"
#include "playlist/file_finder.h"
#include "playlist/shortcut.h"
#include "playlist/zip_archive.h"

#include <QFileInfo>

#include <algorithm>

namespace {
bool IsPlayableName(const QString& name) {
    return IsAudioFile(name) || IsVideoFile(name) || IsArchiveFile(name);
}
int32_t ClampSize(int64_t size) {
    return int32_t(std::min<int64_t>(size, INT32_MAX));
}
} // namespace

void TLibrary::AddFile(const QString& name, int32_t size, bool inArchive, int32_t date) {
    if (IsArchiveFile(name)) {
        AddArchiveMembers(name);
        return;
    }
    QString artist = ArtistFromFileName(name);
    if (artist.isEmpty())
        artist = Msg("SUnknownArtist");
    QString title = TitleFromFileName(name);
    if (title.isEmpty())
        title = FileTitle(name);
    AddLibraryEntry(artist, title, {}, {}, {}, {}, name, TPlaylistEntry::ExtOf(name), 0, size, date,
                    inArchive, false, false);
}

void TLibrary::AddArchiveMembers(const QString& zipPath) {
    std::vector<TArchiveMember> members;
    if (!ListArchiveMembers(zipPath, &members))
        return;
    // Members grouped by extension, in the order of the browsable extensions.
    const QStringList& all = VextAll();
    for (qsizetype x = 2; x < all.size(); ++x) {
        const QString suffix = u'.' + all[x];
        for (const TArchiveMember& m : members)
            if (m.path.endsWith(suffix, Qt::CaseInsensitive))
                AddFile(zipPath + u'/' + m.path, ClampSize(m.size), true, m.date);
    }
}

void TLibrary::AddFolderToLibrary(const QString& folderIn) {
    if (m_finder)
        return; // one scan at a time: a second request is refused
    QString folder = folderIn;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    TFileFinder finder;
    finder.Root = folder;
    finder.SubFolders = true;
    finder.Filename = QStringLiteral("*.*");
    finder.FuzzySearch = true;
    finder.IgnoreCase = true;
    finder.ProcessMessages = true;
    finder.ProcessEvents = ProcessEvents;
    finder.OnStatus = [this](const QString& f) { Q_EMIT scanFolder(f); };
    finder.OnFileFound = [this, &finder](const QString& dir, const TFoundFile& file, bool& stop) {
        if (finder.Stopped() || m_closing)
            stop = true;
        const QString path = dir + file.name;
        if (IsPlayableName(path))
            AddFile(path, ClampSize(file.size), false, file.date);
        else if (IsPlaylistFile(path))
            LoadLibraryFile(path);
    };
    m_finder = &finder;
    Q_EMIT scanStarted(folder);
    try {
        finder.Search();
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
    InBulk([&] {
        for (const QString& dropped : names) {
            QString path = dropped;
            const QFileInfo info(path);
            if (!info.isFile()) {
                if (info.isDir())
                    AddFolderToLibrary(path);
                continue;
            }
            if (IsShortcutFile(path))
                path = ResolveShortcut(path);
            if (path.isEmpty() || ExtensionOf(path).isEmpty())
                continue;
            if (IsPlayableName(path))
                AddFile(path, 0, false, 0);
            else if (IsPlaylistFile(path))
                LoadLibraryFile(path);
        }
    });
}
