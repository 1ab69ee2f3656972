// Loading and saving the list in the three playlist formats.
#include "app/settings.h"
#include "playlist/kvl_long_names.h"
#include "playlist/playlist.h"

#include "playlist/playlist_messages.h"

#include <QFile>
#include <QFileInfo>

void TPlaylist::AddParsed(TPlaylistParse&& parsed) {
    for (TPlaylistItem& item : parsed.items) {
        if (item.entry)
            AddEntry(std::move(item.entry));
        else
            AddFile(item.fileName, 0, 0, false);
    }
}

bool TPlaylist::LoadPlaylistFile(const QString& path) {
    const TPlaylistFormat format = PlaylistFormatOf(path);
    if (format == TPlaylistFormat::None)
        return true;
    QString folder = QFileInfo(path).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    TPlaylistParse parsed;
    if (format == TPlaylistFormat::Kvl) {
        parsed = LoadKvlFile(path, folder);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return true; // an unreadable file adds nothing
        parsed = ParsePlaylistData(format, file.readAll(), folder);
    }
    const bool damaged = parsed.damaged;
    BeginUpdate();
    if (parsed.wrongFormat)
        Q_EMIT errorMessage(MsgErrorLoadingPlaylist());
    AddParsed(std::move(parsed));
    EndUpdate();
    if (!parsed.readError.isEmpty())
        Q_EMIT errorMessage(parsed.readError);
    return !damaged;
}

bool TPlaylist::SavePlaylistFile(const QString& path) {
    return SaveEntriesAs(
        path, m_entries, [this](const QString& kvl) { return SaveKvlFile(kvl, m_entries); },
        [this] { Q_EMIT errorMessage(MsgErrorSavingPlaylist()); });
}

void TPlaylist::LoadStartupPlaylist() {
    const QString path = DefaultPlaylistPath();
    if (QFileInfo(path).isFile()) {
        BeginUpdate();
        // A damaged Playlist.kvl is replaced at close: keep it aside now. When
        // no copy can be made, the file is not replaced at all.
        if (!LoadPlaylistFile(path) && KeepKvlAside(path).isEmpty())
            m_keepStartupFile = true;
        EndUpdate();
    }
    if (Count() == 0)
        SetCurrentIndex(-1);
    SetFocusedIndex(m_currentIndex);
}

bool TPlaylist::SaveOnClose(const std::function<void(int percent)>& progress) {
    StopScan();
    if (m_keepStartupFile) {
        Q_EMIT errorMessage(MsgErrorSavingPlaylist());
        return false;
    }
    const int count = Count();
    const bool saved = SaveKvlFile(DefaultPlaylistPath(), m_entries, [&](int index) {
        if (progress)
            progress(int(int64_t(index + 1) * 100 / (count + 1)));
    });
    // A notice of the playlist window would go with it at the close: the
    // user is told the way a settings file that cannot be written is.
    if (!saved)
        ReportFileNotWritten(DefaultPlaylistPath());
    return saved;
}

void TPlaylist::FreeAllEntries(const std::function<void(int percent)>& progress) {
    const int count = Count();
    for (int i = count - 1; i >= 0; --i) {
        m_entries[size_t(i)].reset();
        if (progress)
            progress(int(int64_t(count - i) * 100 / (count + 1)));
    }
    m_entries.clear();
    m_selected.clear();
    m_currentIndex = -1;
    m_focusedIndex = -1;
    m_totalSeconds = 0;
    ++m_generation;
    Q_EMIT listReset(); // at once, also inside the closing batch: holders forget their entry
}
