/*
 * Walks a folder tree depth-first on the calling thread. Search makes Root end in "/" and hands it
 * to ScanFolder, which reads one directory with readdir, reports each matching non-folder entry
 * through OnFileFound, and collects the sub-folders to descend into once the folder's own entries
 * are done. The stop flag is set by Stop or by the OnFileFound out-parameter, and every recursion
 * level checks it. Pump limits calls to ProcessEvents using a monotonic clock.
 */
#include "playlist/file_finder.h"

#include "app/wildcard.h"
#include "playlist/dos_time.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace {

// Pumping the queue for every entry of a 50 000-file folder would cost more
// than the scan itself; every 15 ms keeps the window responsive.
constexpr int64_t PumpIntervalNs = 15'000'000;

int64_t NowNs() {
    // A function-local static, started on the first call and shared by every finder, so readings
    // are nanoseconds since that first call.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

} // namespace

void TFileFinder::Search() {
    m_stopped = false;
    if (!Root.isEmpty() && !Root.endsWith(u'/'))
        Root += u'/';
    ScanFolder(Root, true);
}

bool TFileFinder::Matches(const QString& name) const {
    if (Filename.isEmpty())
        return false;
    if (FuzzySearch)
        return WildcardMatch(Filename, name, IgnoreCase);
    return name.compare(Filename, IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

void TFileFinder::Pump() {
    if (!ProcessMessages || !ProcessEvents)
        return;
    const int64_t now = NowNs();
    // m_lastPumpNs starts at 0, so the first pump waits until PumpIntervalNs after the clock
    // started.
    if (now - m_lastPumpNs < PumpIntervalNs)
        return;
    m_lastPumpNs = now;
    ProcessEvents();
}

void TFileFinder::ScanFolder(const QString& folder, bool topLevel) {
    bool stop = m_stopped;
    QStringList subFolders;
    const QByteArray encoded = QFile::encodeName(folder);
    std::unique_ptr<DIR, DirCloser> dir(opendir(encoded.constData()));
    if (dir) {
        const int fd = dirfd(dir.get());
        while (!m_stopped && !stop) {
            const dirent* d = readdir(dir.get());
            if (!d)
                break;
            if (d->d_name[0] == '.')
                continue;
            struct stat st {};
            const bool isLink = d->d_type == DT_LNK;
            bool isDir = d->d_type == DT_DIR;
            bool haveStat = false;
            // Entries typed DT_DIR need no stat. Links, unknown types and all other entries are
            // stat'ed following links, so size and time come from the target.
            if (d->d_type == DT_UNKNOWN || isLink || !isDir) {
                haveStat = fstatat(fd, d->d_name, &st, 0) == 0;
                if (d->d_type == DT_UNKNOWN) {
                    struct stat lst {};
                    // With DT_UNKNOWN, a second stat that does not follow links tells links apart.
                    // A link to a folder is then neither descended into nor, being a folder by
                    // stat, reported as a file.
                    const bool linked = fstatat(fd, d->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0 &&
                                        S_ISLNK(lst.st_mode);
                    isDir = haveStat && S_ISDIR(st.st_mode) && !linked;
                }
            }
            const QString name = QFile::decodeName(d->d_name);
            if (isDir) {
                subFolders << folder + name;
            } else if (haveStat && !S_ISDIR(st.st_mode) && Matches(name)) {
                TFoundFile found;
                found.name = name;
                found.size = int64_t(st.st_size);
                found.attributes = 32; // archive bit, as for a plain file
                found.date = DosDateTimeFromUnix(st.st_mtime);
                if (OnFileFound)
                    OnFileFound(folder, found, stop);
            }
            // Folds a stop set by the callback into the shared flag, so the enclosing recursion
            // levels end too.
            m_stopped = m_stopped || stop;
            if (OnStatus)
                OnStatus(folder);
            Pump();
        }
    }
    // Descending only after the loop keeps a folder's own files ahead of anything inside its
    // sub-folders.
    if (SubFolders && !m_stopped && !stop) {
        for (const QString& sub : subFolders) {
            if (m_stopped)
                break;
            ScanFolder(sub + u'/', false);
        }
    }
    // Sub-folder paths are built as folder + name + "/", so only the call for Root itself compares
    // equal here.
    if (folder == Root && OnStop)
        OnStop();
    if (topLevel && OnEnd)
        OnEnd();
}
