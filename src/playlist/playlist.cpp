/*
 * Implements TPlaylist: a vector of owned entries with a parallel vector of selection flags, the
 * current and focused indices, a running total of known lengths and a generation counter.
 * Structural changes go through ListChanged, which emits listReset at once or defers it to the end
 * of an update bracket. Batches wrap that bracket, set m_busy, suspend the tag reader and
 * afterwards queue any command-line names that arrived meanwhile. User commands run through
 * InBatch, so the batch ends even when the work throws. Play order comes from TPlayOrder, and
 * random picks from a steady-clock-seeded mt19937.
 */
#include "playlist/playlist.h"

#include "app/debug_log.h"
#include "playlist/play_order.h"

#include "playlist/display_tag.h"
#include "playlist/entry_list_tags.h"
#include "playlist/file_finder.h"
#include "playlist/playlist_texts.h"
#include "playlist/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

TPlaylist::TPlaylist(QString applicationPath, QObject* parent)
    : QObject(parent), m_appPath(std::move(applicationPath)),
      m_random(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count())) {
    // The trailing slash lets TempFolder and DefaultPlaylistPath be plain concatenations; an empty
    // path stays empty, so those names become relative.
    if (!m_appPath.isEmpty() && !m_appPath.endsWith(u'/'))
        m_appPath += u'/';
    // Copies of archive members left by an earlier run are never reused.
    QDir().mkpath(TempFolder());
    ClearTempFiles();
    m_tagReader = new TDisplayTag(m_appPath, this);
    // The callback gets an entry after its tags are read, along with its old length. For example,
    // with a total of 300, an old length of -1 (counted as 0) and a new length of 180, the total
    // becomes 480.
    ConnectTagReader(*m_tagReader, *this, [this](TPlaylistEntry* entry, int32_t oldLength) {
        // The total stays the sum of the known (positive) lengths.
        m_totalSeconds =
            std::max(0, m_totalSeconds + std::max(0, entry->Length) - std::max(0, oldLength));
    });
}

TPlaylist::~TPlaylist() {
    StopScan();
    delete m_tagReader; // before the entries it may still report on
    m_tagReader = nullptr;
    ClearTempFiles();
}

void TPlaylist::ClearTempFiles() const {
    ClearFolderFiles(TempFolder());
    ClearFolderFiles(TempFolder() + QStringLiteral("tag-reader/"));
}

// ------------------------------------------------------------ entries

TPlaylistEntry* TPlaylist::EntryAt(int index) const {
    return index >= 0 && index < Count() ? m_entries[size_t(index)].get() : nullptr;
}

template <class Match> int TPlaylist::FindNearFocus(Match&& match) const {
    // Rows near the focus are the usual ones asked about: look there first.
    const int n = Count();
    // The focus is clamped into 0..n-1, and -1 counts as row 0. With n=5 and the focus at 2, rows
    // are tried in the order 2,1,3,0,4. For an empty list the loop never runs.
    const int start = std::clamp(m_focusedIndex, 0, std::max(0, n - 1));
    for (int d = 0; d < n; ++d) {
        const int below = start + d, above = start - d - 1;
        if (below < n && match(*m_entries[size_t(below)]))
            return below;
        if (above >= 0 && match(*m_entries[size_t(above)]))
            return above;
        // Once both directions have left the list, the remaining steps could match nothing.
        if (below >= n && above < 0)
            break;
    }
    return -1;
}

int TPlaylist::IndexOf(const TPlaylistEntry* entry) const {
    return FindNearFocus([entry](const TPlaylistEntry& e) { return &e == entry; });
}

int TPlaylist::IndexOfSerial(uint64_t serial) const {
    return FindNearFocus([serial](const TPlaylistEntry& e) { return e.Serial == serial; });
}

void TPlaylist::AddEntry(const QString& artist, const QString& title, const QString& album,
                         const QString& genre, const QString& year, const QString& track,
                         const QString& fileName, const QString& ext, int32_t length, int32_t size,
                         int32_t date, bool inArchive, bool tagsRead, bool played) {
    AddEntry(TPlaylistEntry::FromFields(artist, title, album, genre, year, track, fileName, ext,
                                        length, size, date, inArchive, tagsRead, played));
}

void TPlaylist::AddEntry(std::unique_ptr<TPlaylistEntry> e) {
    if (!e)
        return;
    e->LookUpFileFacts();
    AddTotal(e->Length);
    m_entries.push_back(std::move(e));
    // m_selected is kept index for index with m_entries; each new entry starts unselected.
    m_selected.push_back(0);
    ListChanged();
}

void TPlaylist::DeleteEntry(int index) {
    if (!EntryAt(index))
        return;
    SubtractTotal(m_entries[size_t(index)]->Length);
    m_entries.erase(m_entries.begin() + index);
    m_selected.erase(m_selected.begin() + index);
    // Deleting the last row moves the focus to the new last row, or to -1 when the list is empty.
    if (m_focusedIndex >= Count())
        m_focusedIndex = Count() - 1;
    // The tag reader compares generations to drop results for rows that have moved.
    ++m_generation;
    ListChanged();
}

void TPlaylist::AddTotal(int32_t length) {
    if (length > 0)
        m_totalSeconds = int(std::min<int64_t>(int64_t(m_totalSeconds) + length, INT32_MAX));
}

void TPlaylist::SubtractTotal(int32_t length) {
    if (length > 0)
        m_totalSeconds = std::max(0, m_totalSeconds - length);
}

void TPlaylist::EntriesReordered() {
    // Selection flags are positional, so after a reorder they would mark the wrong entries.
    std::fill(m_selected.begin(), m_selected.end(), 0);
    ++m_generation;
    ListChanged();
    Q_EMIT selectionReset();
}

// ------------------------------------------------------------ state

void TPlaylist::SetCurrentIndex(int index) {
    // An out-of-range index becomes -1 rather than being clamped. currentChanged fires only on a
    // real change.
    if (index < -1 || index >= Count())
        index = -1;
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT currentChanged(index);
}

void TPlaylist::SetFocusedIndex(int index) {
    m_focusedIndex = (index >= 0 && index < Count()) ? index : -1;
}

void TPlaylist::SetDisplayFormat(int format) {
    DisplayFormat = (format >= 0 && format <= 2) ? format : 2;
}
void TPlaylist::SetCounterMode(int mode) {
    CounterMode = (mode == 0 || mode == 1) ? mode : 0;
}

QString TPlaylist::CounterText() const {
    return ::CounterText(CounterMode, m_focusedIndex, Count(), m_totalSeconds);
}

QString TPlaylist::RowText(int index, const std::function<bool(const QString&)>& fits) const {
    const TPlaylistEntry* e = EntryAt(index);
    return e ? ::RowText(*e, index, Numbering, DisplayFormat, fits) : QString();
}

// ------------------------------------------------------------ transport

int TPlaylist::NextIndex() const {
    return TPlayOrder::Next(m_currentIndex, Count());
}

int TPlaylist::PreviousIndex() const {
    return TPlayOrder::Previous(m_currentIndex, Count());
}

int TPlaylist::PickRandomEntry() {
    if (Count() == 0)
        return -1;
    // Once every entry has played, all are cleared and a new round starts. At least one entry is
    // then unplayed, so the draw loop below ends. With 4 entries and 3 played, it redraws until it
    // hits the single unplayed one, about 4 draws on average.
    const bool anyUnplayed =
        std::any_of(m_entries.begin(), m_entries.end(), [](const auto& e) { return !e->Played; });
    if (!anyUnplayed)
        for (auto& e : m_entries)
            e->Played = 0; // a new round
    std::uniform_int_distribution<int> pick(0, Count() - 1);
    for (;;) {
        const int i = pick(m_random);
        if (!m_entries[size_t(i)]->Played) {
            m_entries[size_t(i)]->Played = 1;
            return i;
        }
    }
}

int TPlaylist::IndexAfterTrackEnd(bool repeat, bool shuffle) {
    if (Count() == 0)
        return -1;
    // Repeat needs a current entry; with none, shuffle or the play direction decides.
    switch (TPlayOrder::AfterTrackEnd(repeat && m_currentIndex >= 0, shuffle, ReversedPlay)) {
    case TPlayOrder::AfterEnd::Replay:
        return m_currentIndex;
    case TPlayOrder::AfterEnd::Random:
        return PickRandomEntry();
    case TPlayOrder::AfterEnd::Previous:
        return PreviousIndex();
    case TPlayOrder::AfterEnd::Next:
        break;
    }
    return NextIndex();
}

void TPlaylist::PlayIndex(int index) {
    TPlaylistEntry* e = EntryAt(index);
    if (!e)
        return;
    SetCurrentIndex(index);
    SetFocusedIndex(index);
    // OnPlayEntry may be left empty, in which case only the indices change.
    if (OnPlayEntry)
        OnPlayEntry(e);
}

void TPlaylist::ReadNow(TPlaylistEntry* entry) {
    if (m_tagReader)
        m_tagReader->ReadNow(entry);
}

void TPlaylist::RequestTagRead(int first, int last, int topRow) {
    // Rows shift during a batch, so tag requests are refused until it ends.
    if (m_busy || !m_tagReader)
        return;
    AskUnreadTags(*m_tagReader, *this, first, last, topRow);
}

// ------------------------------------------------------------ batches

void TPlaylist::BeginUpdate() {
    ++m_updateDepth;
}

void TPlaylist::EndUpdate() {
    // The depth check ignores an unmatched EndUpdate. In nested brackets only the outermost end
    // emits, and only if something changed inside.
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_changedInUpdate) {
        m_changedInUpdate = false;
        Q_EMIT listReset();
    }
}

void TPlaylist::ListChanged() {
    if (m_updateDepth > 0)
        m_changedInUpdate = true;
    else
        Q_EMIT listReset();
}

void TPlaylist::BeginBatch() {
    BeginUpdate();
    m_busy = true;
    if (m_tagReader)
        m_tagReader->Suspend();
    Q_EMIT batchBegun();
}

void TPlaylist::EndBatch(bool rerunSearch) {
    EndUpdate();
    if (m_tagReader)
        m_tagReader->Resume();
    m_busy = false;
    // The drain is queued rather than called, so it runs after this batch has fully unwound and
    // its signals have been handled.
    if (!m_laterItems.empty())
        QMetaObject::invokeMethod(this, &TPlaylist::AddLaterItems, Qt::QueuedConnection);
    Q_EMIT batchEnded();
    if (rerunSearch)
        Q_EMIT searchRefreshRequested();
}

namespace {
// Ends the batch however the work inside it ends.
class TBatchGuard {
public:
    // The destructor ends the batch on both normal and exceptional exit. Copying is deleted so
    // EndBatch runs exactly once.
    TBatchGuard(TPlaylist& list, bool rerunSearch) : m_list(list), m_rerunSearch(rerunSearch) {
        m_list.BeginBatch();
    }
    ~TBatchGuard() { m_list.EndBatch(m_rerunSearch); }
    TBatchGuard(const TBatchGuard&) = delete;
    TBatchGuard& operator=(const TBatchGuard&) = delete;

private:
    TPlaylist& m_list;
    bool m_rerunSearch;
};

// Runs `work` inside a batch. A failure (out of memory, a library's
// exception) ends the batch and is written to the debug log.
template <class Work> void InBatch(TPlaylist& list, bool rerunSearch, Work&& work) {
    TBatchGuard guard(list, rerunSearch);
    try {
        work();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("Playlist: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
} // namespace

// ------------------------------------------------------------ commands

void TPlaylist::RemoveWhere(const std::function<bool(int)>& remove) {
    // One compaction pass instead of one erase per entry, so removing half of
    // a long list stays linear. The current entry moves up by one for every
    // removed entry at or above it, as if they were deleted last to first.
    const int n = Count();
    // The flags are all decided before anything moves, so `remove` sees the original indices. For
    // example, with current 5 and rows 1, 3 and 7 removed, two are counted and current becomes 3.
    // If current 0 is itself removed, it becomes -1.
    std::vector<uint8_t> gone(size_t(n), 0);
    int removedUpToCurrent = 0;
    for (int i = n - 1; i >= 0; --i) {
        gone[size_t(i)] = remove(i) ? 1 : 0;
        if (gone[size_t(i)] && i <= m_currentIndex)
            ++removedUpToCurrent;
    }
    int kept = 0;
    // Kept entries slide down in order, carrying their selection flags; each removed entry's
    // length leaves the total before it is freed.
    for (int i = 0; i < n; ++i) {
        if (gone[size_t(i)]) {
            SubtractTotal(m_entries[size_t(i)]->Length);
            m_entries[size_t(i)].reset();
            continue;
        }
        m_entries[size_t(kept)] = std::move(m_entries[size_t(i)]);
        m_selected[size_t(kept)] = m_selected[size_t(i)];
        ++kept;
    }
    // When nothing was removed there is no resize, no generation bump and no signal.
    if (kept == n)
        return;
    m_entries.resize(size_t(kept));
    m_selected.resize(size_t(kept));
    if (m_currentIndex >= 0)
        SetCurrentIndex(std::max(-1, m_currentIndex - removedUpToCurrent));
    // The focus is only clamped to the new size, not shifted by the rows removed above it.
    if (m_focusedIndex >= kept)
        m_focusedIndex = kept - 1;
    ++m_generation;
    ListChanged();
}

void TPlaylist::RemoveSelected() {
    if (m_busy)
        return;
    InBatch(*this, true, [&] { RemoveWhere([this](int i) { return IsSelected(i); }); });
}

void TPlaylist::ClearPlaylist() {
    if (m_busy)
        return;
    InBatch(*this, true, [&] {
        RemoveWhere([](int) { return true; });
        // An empty list makes RemoveWhere return early, so current and focus are reset here too.
        SetCurrentIndex(-1);
        m_focusedIndex = -1;
    });
}

void TPlaylist::RemoveBadFiles() {
    if (m_busy)
        return;
    InBatch(*this, true, [&] {
        RemoveWhere([this](int i) {
            const TPlaylistEntry& e = *m_entries[size_t(i)];
            const QString name = e.fileName();
            // Archive members and http(s) addresses are always kept; only other names that are not
            // regular files are removed.
            return !e.InArchive &&
                   !name.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
                   !name.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) &&
                   !QFileInfo(name).isFile();
        });
    });
}

void TPlaylist::MoveSelected(int delta) {
    if (m_busy || delta == 0 || Count() == 0)
        return;
    // Moving the selected items one at a time (first to last for an upward
    // move, last to first for a downward one) puts every selected item at its
    // index + delta and keeps the other items in order around them; a step in
    // which the leading item would leave the list moves nothing. That result
    // is built here in one pass instead of one erase and insert per item.
    const int n = Count();
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i)
        if (m_selected[size_t(i)]) {
            if (first < 0)
                first = i;
            last = i;
        }
    // The move is refused when the leading selected item would leave the list. For example, with
    // n=5, rows 1 and 3 selected and delta -1, they take slots 0 and 2, and rows 0, 2 and 4 fill
    // slots 1, 3 and 4, giving e1,e0,e3,e2,e4.
    if (first < 0 || first + delta < 0 || last + delta >= n)
        return;
    const TPlaylistEntry* current = CurrentEntry();
    const TPlaylistEntry* focused = EntryAt(m_focusedIndex);
    Entries moved(static_cast<size_t>(n));
    std::vector<uint8_t> taken(size_t(n), 0);
    for (int i = first; i <= last; ++i)
        if (m_selected[size_t(i)]) {
            moved[size_t(i + delta)] = std::move(m_entries[size_t(i)]);
            taken[size_t(i + delta)] = 1;
        }
    int to = 0;
    for (int i = 0; i < n; ++i) {
        if (m_selected[size_t(i)])
            continue;
        // There are as many free slots as unselected items, so `to` never passes n-1.
        while (taken[size_t(to)])
            ++to;
        moved[size_t(to++)] = std::move(m_entries[size_t(i)]);
    }
    m_entries = std::move(moved);
    // The taken slots become the new selection, so the moved items stay selected.
    m_selected = std::move(taken);
    // The current entry stays current wherever it went.
    for (int i = 0; i < n; ++i) {
        if (m_entries[size_t(i)].get() == current)
            m_currentIndex = i;
        if (m_entries[size_t(i)].get() == focused)
            m_focusedIndex = i;
    }
    ++m_generation;
    ListChanged();
    Q_EMIT selectionReset();
    Q_EMIT currentChanged(m_currentIndex);
}

void TPlaylist::AddFiles(const QStringList& names) {
    if (m_busy)
        return;
    InBatch(*this, true, [&] {
        // Names go straight to AddFile, so unlike dropped names they are not classified as folders
        // or playlists.
        for (const QString& name : names)
            AddFile(name, 0, 0, false);
    });
}

void TPlaylist::AddFolderCommand(const QString& folder) {
    if (m_busy)
        return;
    InBatch(*this, true, [&] { AddFolder(folder); });
}

void TPlaylist::AddDroppedNames(const QStringList& names) {
    if (m_busy)
        return;
    InBatch(*this, true, [&] {
        for (const QString& name : names)
            AddFileToPlaylist(name);
    });
}

void TPlaylist::AddCommandLineItem(const QString& name) {
    // A name handed over by a later start while a scan runs is not the
    // user's click on a busy list: it waits for the batch, in order.
    if (m_busy || !m_laterItems.empty()) {
        // Once anything is queued, later names queue behind it even when the list is idle, so
        // arrival order holds. EndBatch schedules the drain.
        m_laterItems.push_back(name);
        return;
    }
    InBatch(*this, true, [&] { AddFileToPlaylist(name); });
}

void TPlaylist::AddLaterItems() {
    if (m_busy)
        return; // the batch that runs now ends with another call
    // The member is emptied first, so names that arrive while one of these items is being added
    // show up in the check below.
    const QStringList names = std::exchange(m_laterItems, {});
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (m_busy || !m_laterItems.empty()) { // an item's own scan let more arrive
            // The unprocessed names go back in front of the newer arrivals, and the next EndBatch
            // resumes the drain.
            m_laterItems = names.mid(i) + m_laterItems;
            return;
        }
        InBatch(*this, true, [&] { AddFileToPlaylist(names[i]); });
    }
}

void TPlaylist::OpenPlaylistCommand(const QString& path) {
    if (m_busy)
        return;
    InBatch(*this, true, [&] { LoadPlaylistFile(path); });
}
