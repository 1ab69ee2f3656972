// Loading and saving the list in the three playlist formats.
#include "playlist/playlist.h"

#include "playlist/playlist_messages.h"

#include <QFile>
#include <QFileInfo>

void TPlaylist::AddParsed(TPlaylistParse&& parsed) {
    for (TPlaylistItem& item : parsed.items) {
        try {
            if (item.entry)
                AddEntry(std::move(item.entry));
            else
                AddFile(item.fileName, 0, 0, false);
        } catch (...) {
        }
    }
}

void TPlaylist::LoadPlaylistFile(const QString& path) {
    const TPlaylistFormat format = PlaylistFormatOf(path);
    if (format == TPlaylistFormat::None)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // an unreadable file adds nothing
    const QByteArray data = file.readAll();
    QString folder = QFileInfo(path).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    BeginUpdate();
    TPlaylistParse parsed = ParsePlaylistData(format, data, folder);
    if (parsed.wrongFormat)
        Q_EMIT errorMessage(MsgErrorLoadingPlaylist());
    AddParsed(std::move(parsed));
    EndUpdate();
    if (!parsed.readError.isEmpty())
        Q_EMIT errorMessage(parsed.readError);
}

bool TPlaylist::SavePlaylistFile(const QString& path) {
    QByteArray bytes;
    switch (PlaylistFormatOf(path)) {
    case TPlaylistFormat::Kvl:
        bytes = BuildKvl(m_entries);
        break;
    case TPlaylistFormat::Pls:
        bytes = BuildPls(m_entries);
        break;
    case TPlaylistFormat::M3u:
        bytes = BuildM3u(m_entries);
        break;
    case TPlaylistFormat::None:
        return false;
    }
    if (!WriteFileAtomically(path, bytes)) {
        Q_EMIT errorMessage(MsgErrorSavingPlaylist());
        return false;
    }
    return true;
}

void TPlaylist::LoadStartupPlaylist() {
    if (QFileInfo(DefaultPlaylistPath()).isFile()) {
        BeginUpdate();
        LoadPlaylistFile(DefaultPlaylistPath());
        EndUpdate();
    }
    if (Count() == 0)
        SetCurrentIndex(-1);
    SetFocusedIndex(m_currentIndex);
}

bool TPlaylist::SaveOnClose() {
    StopScan();
    return SavePlaylistFile(DefaultPlaylistPath());
}
