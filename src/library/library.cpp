/*
 * Holds the library's entries and their selection flags in two parallel vectors, which every add
 * and removal keeps at the same length, and reports row changes through listReset. Commands run
 * their work inside InBulk. While the bulk depth is above zero, the tag reader is suspended and
 * list changes are only noted. The outermost end emits one listReset and writes Medialib.kvl.
 * Start-up loading appends without marking a user change, so a damaged file is not overwritten
 * until the user edits. Shutdown sets the closing flag, which makes commands return and the tag
 * reader find nothing, then saves and frees every entry.
 */
#include "library/library.h"

#include "app/debug_log.h"
#include "app/messages.h"
#include "library/medialib_file.h"
#include "playlist/display_tag.h"
#include "playlist/entry_list_tags.h"
#include "playlist/file_finder.h"
#include "playlist/kvl_long_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

TLibrary::TLibrary(QString applicationPath, QObject* parent)
    : QObject(parent), m_appPath(std::move(applicationPath)) {
    if (!m_appPath.isEmpty() && !m_appPath.endsWith(u'/'))
        m_appPath += u'/';
    // mkpath also succeeds when the Temp folder already exists.
    QDir().mkpath(m_appPath + QStringLiteral("Temp/"));
    m_tagReader = new TDisplayTag(m_appPath, this);
    ConnectTagReader(*m_tagReader, *this);
    // Nothing is looked up once the close has begun.
    m_tagReader->FindEntry = [this, find = m_tagReader->FindEntry](const TTagJob& job) {
        return m_closing ? nullptr : find(job);
    };
}

TLibrary::~TLibrary() {
    StopScan();
    // Deleting the reader while the entries still exist means no late report can reach a freed
    // entry; EntryFreeing then sees each remaining entry.
    delete m_tagReader; // before the entries it may still report on
    m_tagReader = nullptr;
    for (const auto& e : m_entries)
        if (EntryFreeing)
            EntryFreeing(e.get());
}

// ------------------------------------------------------------ entries

TPlaylistEntry* TLibrary::EntryAt(int index) const {
    return index >= 0 && index < Count() ? m_entries[size_t(index)].get() : nullptr;
}

int TLibrary::IndexOf(const TPlaylistEntry* entry) const {
    for (int i = 0; i < Count(); ++i)
        if (m_entries[size_t(i)].get() == entry)
            return i;
    return -1;
}

int TLibrary::IndexOfSerial(uint64_t serial) const {
    for (int i = 0; i < Count(); ++i)
        if (m_entries[size_t(i)]->Serial == serial)
            return i;
    return -1;
}

void TLibrary::AddLibraryEntry(const QString& artist, const QString& title, const QString& album,
                               const QString& genre, const QString& year, const QString& track,
                               const QString& fileName, const QString& ext, int32_t length,
                               int32_t size, int32_t date, bool inArchive, bool tagsRead,
                               bool played) {
    // FromFields may throw; catching here means one bad record is dropped while a caller's loop of
    // adds carries on.
    try {
        AddLibraryEntry(TPlaylistEntry::FromFields(artist, title, album, genre, year, track,
                                                   fileName, ext, length, size, date, inArchive,
                                                   tagsRead, played));
    } catch (const std::exception& e) {
        // A failure on one entry leaves it out; adding goes on.
        DebugLog(QStringLiteral("Library: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void TLibrary::AddLibraryEntry(std::unique_ptr<TPlaylistEntry> e, bool lookUpFileFacts) {
    if (!e)
        return;
    if (lookUpFileFacts)
        e->LookUpFileFacts();
    m_entries.push_back(std::move(e));
    // A new entry starts unselected; pushing to both vectors keeps index i of m_selected paired
    // with entry i.
    m_selected.push_back(0);
    UserChanged();
    ListChanged();
}

void TLibrary::AddEntryCopy(const TPlaylistEntry& entry) {
    AddLibraryEntry(std::make_unique<TPlaylistEntry>(entry), false);
}

// Inside a bulk change only the flag is set, and EndBulkChange emits a single reset later.
void TLibrary::ListChanged() {
    if (m_busyDepth > 0)
        m_changedInBulk = true;
    else
        Q_EMIT listReset();
}

// One compacting pass: remove(i) is always asked with the original index, which has not been
// overwritten yet because kept never exceeds i. Example: A, B, C with B removed gives A at 0 and C
// moved to 1, then both vectors are cut to 2. EntryFreeing runs before the entry is destroyed;
// when nothing is removed, no signal is sent and the generation stays.
void TLibrary::FreeWhere(const std::function<bool(int)>& remove) {
    const int n = Count();
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (remove(i)) {
            if (EntryFreeing)
                EntryFreeing(m_entries[size_t(i)].get());
            m_entries[size_t(i)].reset();
            continue;
        }
        m_entries[size_t(kept)] = std::move(m_entries[size_t(i)]);
        m_selected[size_t(kept)] = m_selected[size_t(i)];
        ++kept;
    }
    if (kept == n)
        return;
    m_entries.resize(size_t(kept));
    m_selected.resize(size_t(kept));
    // Generation rises only when rows are freed here or the start-up file loads; appending does
    // not change it.
    ++m_generation;
    UserChanged();
    ListChanged();
}

// ------------------------------------------------------------ bulk changes

void TLibrary::BeginBulkChange() {
    // Only the outermost begin suspends the reader and emits bulkBegun; nested begins just deepen
    // the count.
    if (m_busyDepth++ == 0) {
        m_tagReader->Suspend();
        Q_EMIT bulkBegun();
    }
}

void TLibrary::EndBulkChange() {
    // An end without a matching begin is ignored at depth zero; inner ends only lower the depth.
    if (m_busyDepth == 0 || --m_busyDepth > 0)
        return;
    // During shut-down the reader stays suspended for good.
    if (!m_closing)
        m_tagReader->Resume();
    if (m_changedInBulk) {
        m_changedInBulk = false;
        Q_EMIT listReset();
        // Shut-down skips this save because Shutdown writes the file itself.
        if (!m_closing)
            SaveMedialib();
    }
    Q_EMIT bulkEnded();
}

void TLibrary::InBulk(const std::function<void()>& work) {
    // Ends the bulk change however the work ends.
    struct Guard {
        TLibrary& library;
        ~Guard() { library.EndBulkChange(); }
    };
    BeginBulkChange();
    Guard guard{*this};
    try {
        work();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("Library: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void TLibrary::RemoveLibraryEntries(bool all) {
    if (LibraryBusy())
        return;
    // With all set every entry goes; otherwise each entry's selection flag decides.
    InBulk([&] { FreeWhere([this, all](int i) { return all || IsSelected(i); }); });
}

void TLibrary::AddFilesCommand(const QStringList& names) {
    if (LibraryBusy())
        return;
    InBulk([&] {
        for (const QString& name : names)
            AddFile(name, 0, false, 0);
    });
}

void TLibrary::AddFolderCommand(const QString& folder) {
    // A folder add is refused during a scan because AddFolderToLibrary would drop it anyway.
    if (LibraryBusy() || Scanning())
        return;
    InBulk([&] { AddFolderToLibrary(folder); });
}

void TLibrary::OpenLibraryCommand(const QString& path) {
    if (LibraryBusy())
        return;
    InBulk([&] { LoadLibraryFile(path); });
}

void TLibrary::AddAddressCommand(const QString& address) {
    if (LibraryBusy() || address.trimmed().isEmpty())
        return;
    InBulk([&] { AddFile(address.trimmed(), 0, false, 0); });
}

// ------------------------------------------------------------ files

void TLibrary::AppendParsed(TPlaylistParse&& parsed) {
    for (TPlaylistItem& item : parsed.items) {
        try {
            if (item.entry)
                AddLibraryEntry(std::move(item.entry));
            else
                AddFile(item.fileName, 0, false, 0);
        } catch (const std::exception& e) {
            DebugLog(QStringLiteral("Library: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
}

void TLibrary::LoadLibraryFile(const QString& path) {
    // An unknown format or an unreadable file is skipped silently; only a wrong Kvl header is
    // reported to the user.
    const TPlaylistFormat format = PlaylistFormatOf(path);
    if (format == TPlaylistFormat::None)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    // Relative names inside the file are resolved against this folder, which always ends in "/".
    QString folder = QFileInfo(path).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (format == TPlaylistFormat::Kvl) {
        TMedialibRead read = ReadMedialib(data, folder, ReadKvlLongNamesFile(path));
        if (read.wrongHeader) {
            Q_EMIT errorMessage(Msg("SErrorLoadingMediaLib"));
            return;
        }
        for (auto& e : read.entries)
            AddLibraryEntry(std::move(e));
        return;
    }
    AppendParsed(ParsePlaylistData(format, data, folder));
}

bool TLibrary::SaveLibraryFile(const QString& path) {
    return SaveEntriesAs(
        path, m_entries, [this](const QString& kvl) { return WriteMedialibFile(kvl, m_entries); },
        [this] { Q_EMIT errorMessage(Msg("sErrorSavingMediaLib")); });
}

void TLibrary::LoadStartupLibrary() {
    const QString path = MedialibPath();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    TMedialibRead read = ReadMedialibFile(file, m_appPath, ReadKvlLongNamesFile(path));
    file.close();
    // Appends directly, without UserChanged or ListChanged, so reading the file does not count as
    // a user change.
    m_entries.reserve(m_entries.size() + read.entries.size());
    m_selected.reserve(m_selected.size() + read.entries.size());
    for (auto& e : read.entries) {
        m_entries.push_back(std::move(e));
        m_selected.push_back(0);
    }
    // Entries read before the damage stay loaded; clearing m_userChanged makes HoldingDamagedFile
    // true until the next user change, and "%s" becomes the set-aside copy's path, or the original
    // path when KeepKvlAside returns empty.
    if (read.Damaged()) {
        m_holdDamaged = true;
        m_userChanged = false;
        const QString kept = KeepKvlAside(path);
        QString text = Msg("SMediaLibDamaged");
        text.replace(QStringLiteral("%s"), kept.isEmpty() ? path : kept);
        Q_EMIT damageReported(text);
    }
    ++m_generation;
    Q_EMIT listReset();
}

bool TLibrary::SaveMedialib() {
    // A held damaged file counts as a successful save, so callers see no error.
    if (HoldingDamagedFile())
        return true;
    const bool ok = SaveLibraryFile(MedialibPath());
    if (ok)
        Q_EMIT saved();
    return ok;
}

bool TLibrary::Shutdown() {
    // A second call returns true without saving again.
    if (m_closing)
        return true;
    StopScan();
    // The scan is stopped before the flag is set, the file is written while the entries still
    // exist, and only then are all entries freed.
    m_closing = true;
    m_tagReader->Suspend();
    const bool ok = SaveMedialib();
    FreeWhere([](int) { return true; });
    return ok;
}

// ------------------------------------------------------------ tags

void TLibrary::RequestTagRead(int first, int last, int topRow) {
    // No tags are requested during a bulk change or after shut-down has begun.
    if (LibraryBusy())
        return;
    AskUnreadTags(*m_tagReader, *this, first, last, topRow);
}
