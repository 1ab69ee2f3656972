// Turning names into entries: files, shortcuts, archives, playlists, folders.
#include "playlist/playlist.h"

#include "app/media_catalogue.h"
#include "playlist/file_finder.h"
#include "playlist/playlist_messages.h"
#include "playlist/shortcut.h"
#include "playlist/zip_archive.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {
bool IsPlayableName(const QString& name) {
    return IsAudioFile(name) || IsVideoFile(name) || IsArchiveFile(name);
}
} // namespace

void TPlaylist::AddFile(const QString& name, int32_t size, int32_t date, bool inArchive) {
    if (IsArchiveFile(name)) {
        AddArchive(name);
    } else {
        QString artist = ArtistFromFileName(name);
        if (artist.isEmpty())
            artist = MsgUnknownArtist();
        QString title = TitleFromFileName(name);
        if (title.isEmpty())
            title = FileTitle(name);
        AddEntry(artist, title, {}, {}, {}, {}, name, TPlaylistEntry::ExtOf(name), 0, size, date,
                 inArchive, false, false);
    }
    if (m_focusedIndex < 0 && Count() > 0) {
        SetCurrentIndex(Count() - 1);
        SetFocusedIndex(Count() - 1);
    }
}

void TPlaylist::AddFileToPlaylist(const QString& nameIn) {
    QString name = nameIn;
    const QFileInfo info(name);
    if (info.isFile()) {
        const QString givenExt = ExtensionOf(name);
        if (IsShortcutFile(name))
            name = ResolveShortcut(name);
        if (name.isEmpty() || givenExt.isEmpty())
            return;
        if (IsPlayableName(name) && QFileInfo(name).isFile())
            AddFile(name, 0, 0, false);
        else if (IsPlaylistFile(name) && QFileInfo(name).isFile())
            LoadPlaylistFile(name);
    } else if (info.isDir()) {
        AddFolder(name);
    } else if (IsStreamUrl(name)) {
        // An address given on the command line or by a later start becomes an
        // entry, as the add-address dialog makes it.
        AddFile(name, 0, 0, false);
    }
}

void TPlaylist::AddFolder(const QString& folderIn) {
    QString folder = folderIn;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    TFileFinder finder;
    finder.Root = folder;
    finder.SubFolders = AddSubFolders;
    finder.Filename = QStringLiteral("*.*");
    finder.FuzzySearch = true;
    finder.IgnoreCase = true;
    finder.ProcessMessages = true;
    finder.ProcessEvents = ProcessEvents;
    finder.OnStatus = [this](const QString& f) { Q_EMIT scanFolder(f); };
    finder.OnFileFound = [this, &finder](const QString& dir, const TFoundFile& file, bool& stop) {
        if (finder.Stopped())
            stop = true;
        const QString path = dir + file.name;
        if (IsPlayableName(path))
            AddFile(path, int32_t(std::min<int64_t>(file.size, INT32_MAX)), file.date, false);
        else if (IsPlaylistFile(path))
            LoadPlaylistFile(path);
    };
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
    finder.Search();
}

void TPlaylist::StopScan() {
    if (m_finder)
        m_finder->Stop();
}

void TPlaylist::AddArchive(const QString& archivePath) {
    std::vector<TArchiveMember> members;
    if (!ListArchiveMembers(archivePath, &members))
        return;
    // Members grouped by extension in catalogue order (the browsable set).
    const QStringList& all = VextAll();
    for (qsizetype x = 2; x < all.size(); ++x) {
        const QString suffix = u'.' + all[x];
        for (const TArchiveMember& m : members) {
            if (!m.path.endsWith(suffix, Qt::CaseInsensitive))
                continue;
            const int32_t size = int32_t(std::min<int64_t>(m.size, INT32_MAX));
            AddFile(archivePath + u'/' + m.path, size, m.date, true);
        }
    }
}

QString TPlaylist::ExtractArchiveMember(const TPlaylistEntry& entry) const {
    return ::ExtractArchiveMember(entry.fileName(), TempFolder());
}
