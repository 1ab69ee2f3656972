// TPlaylist: the ordered list of entries the player plays, without widgets.
//
// The list owns its TPlaylistEntry records. All calls are made on the GUI
// thread. A window shows it (TPlaylistWindow); the engine reads it:
//
//   Count(), EntryAt(i), CurrentIndex() / SetCurrentIndex(i)
//   NextIndex(), PreviousIndex()          — wrap around at the ends
//   IndexAfterTrackEnd(repeat, shuffle)   — repeat, random pick, or next /
//                                           previous by the Reversed Play flag
//   PickRandomEntry()                     — a random entry of this round
//   ReadNow(entry)                        — read tags before playing (next, on the reader)
//   OnPlayEntry                           — fired by double click / Enter
//
// Batches (adding, loading, removing, ordering) run between BeginBatch and
// EndBatch; while Busy() every list command returns at once. Layout changes
// (delete, move, reorder, clear) bump Generation(), which the tag reader
// uses to drop results for rows that moved.
#pragma once

#include "playlist/entry_selection.h"
#include "playlist/playlist_entry.h"
#include "playlist/playlist_files.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

class TDisplayTag;
class TFileFinder;

class TPlaylist : public QObject, public TEntrySelection<TPlaylist> {
    Q_OBJECT
public:
    using Entries = std::vector<std::unique_ptr<TPlaylistEntry>>;

    // `applicationPath` (with trailing "/") holds the Temp folder and Playlist.kvl.
    explicit TPlaylist(QString applicationPath, QObject* parent = nullptr);
    ~TPlaylist() override;

    // ------------------------------------------------------------ entries
    int Count() const { return int(m_entries.size()); }
    TPlaylistEntry* EntryAt(int index) const; // nullptr when out of range
    const Entries& AllEntries() const { return m_entries; }
    int IndexOf(const TPlaylistEntry* entry) const; // -1 when absent
    int IndexOfSerial(uint64_t serial) const;       // -1 when absent

    // Appends a record made of these fields (texts cut to capacity). Size and
    // Date come from the file system when one of them is 0 and the file exists.
    void AddEntry(const QString& artist, const QString& title, const QString& album,
                  const QString& genre, const QString& year, const QString& track,
                  const QString& fileName, const QString& ext, int32_t length, int32_t size,
                  int32_t date, bool inArchive, bool tagsRead, bool played);
    void AddEntry(std::unique_ptr<TPlaylistEntry> entry);
    void DeleteEntry(int index);

    // ------------------------------------------------------------ state
    int CurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(int index); // -1 or a valid index
    TPlaylistEntry* CurrentEntry() const { return EntryAt(m_currentIndex); }
    int FocusedIndex() const { return m_focusedIndex; }
    void SetFocusedIndex(int index);
    int TotalSeconds() const { return m_totalSeconds; }
    bool Busy() const { return m_busy; }
    uint64_t Generation() const { return m_generation; }

    int DisplayFormat = 2; // 0 full path, 1 file name, 2 artist and title
    int CounterMode = 0;   // 0 position, 1 total time
    bool Numbering = true; // "Show/Hide Counter"
    bool AddSubFolders = true;
    bool RepeatPlay = false; // menu checks; the transport owns repeat and random
    bool RandomPlay = false;
    bool ReversedPlay = false;
    void SetDisplayFormat(int format); // outside 0..2 → 2
    void SetCounterMode(int mode);     // outside 0..1 → 0
    QString CounterText() const;
    QString RowText(int index, const std::function<bool(const QString&)>& fits = {}) const;

    // ------------------------------------------------------------ transport
    int NextIndex() const;     // -1 for an empty list
    int PreviousIndex() const; // -1 for an empty list
    int PickRandomEntry();
    int IndexAfterTrackEnd(bool repeat, bool shuffle);
    // Makes the entry current and focused and hands it to OnPlayEntry
    // (double click and Enter). The engine sets Played when it opens it.
    void PlayIndex(int index);
    std::function<void(TPlaylistEntry* entry)> OnPlayEntry;
    void ReadNow(TPlaylistEntry* entry);
    TDisplayTag* TagReader() const { return m_tagReader; }
    // Asks the tag reader for the rows first..last whose tags are unread.
    void RequestTagRead(int first, int last, int topRow);

    // ------------------------------------------------------------ batches
    void BeginBatch();
    void EndBatch(bool rerunSearch);

    // ------------------------------------------------------------ commands
    // Each returns at once while Busy and runs inside its own batch.
    void RemoveSelected();
    void ClearPlaylist();
    void RemoveBadFiles();
    void MoveSelected(int delta);                   // also used by right-button dragging
    void AddFiles(const QStringList& names);        // "Add File" dialog
    void AddFolderCommand(const QString& folder);   // "Add Dir"
    void AddDroppedNames(const QStringList& names); // desktop drops
    void AddCommandLineItem(const QString& name);   // arguments, second instance
    void OpenPlaylistCommand(const QString& path);  // "Open Playlist"

    // ------------------------------------------------------------ adding
    void AddFile(const QString& name, int32_t size, int32_t date, bool inArchive);
    void AddFileToPlaylist(const QString& name);
    void AddFolder(const QString& folder);
    void AddArchive(const QString& archivePath);
    QString ExtractArchiveMember(const TPlaylistEntry& entry) const;
    void StopScan();
    bool Scanning() const { return m_finder != nullptr; }
    // Pumps the GUI's queue during folder scans (set by the window; tests leave it empty).
    std::function<void()> ProcessEvents;

    // ------------------------------------------------------------ files
    // false when the file is damaged (a kvl with a wrong header or a cut record).
    bool LoadPlaylistFile(const QString& path);
    bool SavePlaylistFile(const QString& path);
    QString DefaultPlaylistPath() const { return m_appPath + QStringLiteral("Playlist.kvl"); }
    void LoadStartupPlaylist(); // Playlist.kvl when it exists
    // Playlist.kvl; `progress` is told the percentage done.
    bool SaveOnClose(const std::function<void(int percent)>& progress = {});
    // Frees every entry, last to first (the end of the close).
    void FreeAllEntries(const std::function<void(int percent)>& progress = {});
    QString TempFolder() const { return m_appPath + QStringLiteral("Temp/"); }
    // Empties Temp/ (also done when the list is created and destroyed).
    void ClearTempFiles() const;

    // For ordering jobs: the records in play order. Call EntriesReordered()
    // afterwards; it clears the selection and bumps the generation.
    Entries& MutableEntries() { return m_entries; }
    void EntriesReordered();

Q_SIGNALS:
    void listReset();             // rows added, removed or moved
    void entryChanged(int index); // one row's texts changed (tags read)
    void currentChanged(int index);
    void selectionReset(); // the selection flags changed wholesale
    void batchBegun();
    void batchEnded();
    void searchRefreshRequested();
    void scanStarted(const QString& folder);
    void scanFolder(const QString& folder);
    void scanEnded();
    void errorMessage(const QString& text);

private:
    void BeginUpdate();
    void EndUpdate();
    void ListChanged(); // notify now, or at the end of the update bracket
    void AddTotal(int32_t length);
    void SubtractTotal(int32_t length);
    void RemoveWhere(const std::function<bool(int)>& remove);
    void AddParsed(TPlaylistParse&& parsed);
    void AddLaterItems();
    template <class Match> int FindNearFocus(Match&& match) const;

    QString m_appPath;
    Entries m_entries;
    int m_currentIndex = -1;
    int m_focusedIndex = -1;
    int m_totalSeconds = 0;
    bool m_busy = false;
    // Command-line names that arrived while the list was busy.
    QStringList m_laterItems;
    int m_updateDepth = 0;
    bool m_changedInUpdate = false;
    uint64_t m_generation = 0;
    std::mt19937 m_random;
    TDisplayTag* m_tagReader = nullptr;
    TFileFinder* m_finder = nullptr;
    bool m_keepStartupFile = false; // a damaged Playlist.kvl that could not be kept aside
};
