// Recursive folder scan with a wildcard mask. Files of a folder are reported
// before anything inside its sub-folders; names starting with "." are skipped.
//
// The scan runs on the calling (GUI) thread and keeps the program alive by
// calling ProcessEvents between directory entries (at most every few
// milliseconds), which is also when a Stop() from a button takes effect.
// Symbolic links to folders are not descended into, so a link loop cannot
// make the scan endless.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

struct TFoundFile {
    QString name; // file name without folder
    int64_t size = 0;
    uint32_t attributes = 0; // 16 = folder
    int32_t date = 0;        // packed DOS date and time
};

class TFileFinder {
public:
    static constexpr uint32_t AttrDirectory = 16;

    int FileAttr = 63; // kept for callers; every entry is enumerated here
    QString Root;      // folder to scan, with a trailing "/"
    bool SubFolders = true;
    bool ProcessMessages = true;
    QString Filename; // name or mask a file must match; empty reports nothing
    bool FuzzySearch = false;
    bool IgnoreCase = true;

    // (folder with trailing "/", entry, stop): set stop to end the scan.
    std::function<void(const QString& folder, const TFoundFile& file, bool& stop)> OnFileFound;
    std::function<void()> OnStop;                        // the scan of Root ended
    std::function<void()> OnEnd;                         // the whole scan ended
    std::function<void(const QString& folder)> OnStatus; // the folder being scanned
    std::function<void()> ProcessEvents;                 // pumps the GUI's queue

    void Search();
    void Stop() { m_stopped = true; }
    bool Stopped() const { return m_stopped; }

private:
    void ScanFolder(const QString& folder, bool topLevel);
    bool Matches(const QString& name) const;
    void Pump();

    bool m_stopped = false;
    int64_t m_lastPumpNs = 0;
};
