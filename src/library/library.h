// TLibrary: the media library's list of entries, without widgets.
//
// The library owns its TPlaylistEntry records (never shared with the
// playlist: entries cross over as copies). Everything runs on the GUI thread;
// the library's own tag reader (TDisplayTag) reads unread entries that the
// window shows.
//
// Bulk changes run between BeginBulkChange and EndBulkChange; while
// LibraryBusy() the commands that change the list return at once. After a
// change made by the user the library file (Medialib.kvl) is written again,
// atomically, and once more at shut-down. A damaged library file is kept
// aside as "Medialib.kvl.bad", what was sound is loaded, and the file is not
// written until the user changes the library.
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
#include <vector>

class TDisplayTag;
class TFileFinder;

class TLibrary : public QObject, public TEntrySelection<TLibrary> {
    Q_OBJECT
public:
    using Entries = std::vector<std::unique_ptr<TPlaylistEntry>>;

    // `applicationPath` (with trailing "/") holds Medialib.kvl and the Temp folder.
    explicit TLibrary(QString applicationPath, QObject* parent = nullptr);
    ~TLibrary() override;

    // ------------------------------------------------------------ entries
    int Count() const { return int(m_entries.size()); }
    TPlaylistEntry* EntryAt(int index) const; // nullptr when out of range
    const Entries& AllEntries() const { return m_entries; }
    int IndexOf(const TPlaylistEntry* entry) const; // -1 when absent
    int IndexOfSerial(uint64_t serial) const;       // -1 when absent

    // Appends a record of these fields (texts cut to their fields). Size and
    // Date come from the file system when one of them is 0 and the file exists.
    void AddLibraryEntry(const QString& artist, const QString& title, const QString& album,
                         const QString& genre, const QString& year, const QString& track,
                         const QString& fileName, const QString& ext, int32_t length, int32_t size,
                         int32_t date, bool inArchive, bool tagsRead, bool played);
    // Appends this record; `lookUpFileFacts` as above.
    void AddLibraryEntry(std::unique_ptr<TPlaylistEntry> entry, bool lookUpFileFacts = true);
    // A copy of every field, byte for byte (entries handed over from the playlist).
    void AddEntryCopy(const TPlaylistEntry& entry);

    // ------------------------------------------------------------ adding
    void AddFile(const QString& name, int32_t size, bool inArchive, int32_t date);
    void AddArchiveMembers(const QString& zipPath);
    void AddFolderToLibrary(const QString& folder); // one scan at a time; a second is refused
    void LoadLibraryFile(const QString& path);      // appends
    bool SaveLibraryFile(const QString& path);
    void StopScan();
    bool Scanning() const { return m_finder != nullptr; }
    std::function<void()> ProcessEvents; // pumps the GUI during folder scans

    // ------------------------------------------------------------ commands
    // Each returns at once while LibraryBusy and ends with the file written.
    void RemoveLibraryEntries(bool all);            // all = false: the selected entries
    void AddFilesCommand(const QStringList& names); // the open-files dialog
    void AddDroppedNames(const QStringList& names); // drops and pasted files
    void AddFolderCommand(const QString& folder);   // "Add Dir", the shell tree
    void OpenLibraryCommand(const QString& path);   // "Open Library", saved playlists
    void AddAddressCommand(const QString& address); // the add-address dialog

    // ------------------------------------------------------------ bulk changes
    void BeginBulkChange();
    void EndBulkChange();
    bool LibraryBusy() const { return m_busyDepth > 0 || m_closing; }

    // ------------------------------------------------------------ the library file
    QString MedialibPath() const { return m_appPath + QStringLiteral("Medialib.kvl"); }
    // Loads Medialib.kvl when it exists. A damaged file is kept aside and
    // damageReported is emitted once with the message to show.
    void LoadStartupLibrary();
    // Writes Medialib.kvl unless it was damaged and the user has changed nothing since.
    bool SaveMedialib();
    bool HoldingDamagedFile() const { return m_holdDamaged && !m_userChanged; }
    // Shut-down: busy for good, scan stopped, the file written, entries freed.
    bool Shutdown();
    bool Closing() const { return m_closing; }

    // ------------------------------------------------------------ tags
    TDisplayTag* TagReader() const { return m_tagReader; }
    uint64_t Generation() const { return m_generation; }
    void RequestTagRead(int first, int last, int topRow);

    // Told before an entry is freed (the engine may hold it).
    std::function<void(const TPlaylistEntry* entry)> EntryFreeing;

Q_SIGNALS:
    void listReset();             // rows added or removed
    void entryChanged(int index); // tags read
    void selectionReset();
    void bulkBegun();
    void bulkEnded();
    void scanStarted(const QString& folder);
    void scanFolder(const QString& folder);
    void scanEnded();
    void errorMessage(const QString& text);
    void damageReported(const QString& text);
    void saved();

private:
    void ListChanged();
    void UserChanged() { m_userChanged = true; }
    void FreeWhere(const std::function<bool(int)>& remove);
    void AppendParsed(TPlaylistParse&& parsed);
    // Runs `work` inside a bulk change that always ends, also after a failure.
    void InBulk(const std::function<void()>& work);

    QString m_appPath;
    Entries m_entries;
    int m_busyDepth = 0;
    bool m_closing = false;
    bool m_changedInBulk = false;
    bool m_userChanged = false;
    bool m_holdDamaged = false;
    uint64_t m_generation = 0;
    TDisplayTag* m_tagReader = nullptr;
    TFileFinder* m_finder = nullptr;
};
