// The three playlist file formats: kvl (header byte 4 + "kvl1", then 580-byte
// records to the end of the file), PLS and extended M3U (CR LF, UTF-8).
//
// Parsers work on bytes and produce items; the playlist model adds them
// (AddEntry for whole entries, AddFile for plain M3U names). They never touch
// the list, so they can be fuzzed and tested alone.
#pragma once

#include "app/safe_file.h"
#include "playlist/kvl_long_names.h"
#include "playlist/playlist_entry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

struct TPlaylistItem {
    std::unique_ptr<TPlaylistEntry> entry; // add as it is (AddEntry)
    QString fileName;                      // when no entry: add by name (AddFile)
};

struct TPlaylistParse {
    std::vector<TPlaylistItem> items;
    bool wrongFormat = false; // kvl header mismatch: nothing was added
    bool damaged = false;     // kvl: wrong header or a cut last record (keep the file aside)
    QString readError;        // M3U read error: items before it stay
};

enum class TPlaylistFormat { None, Kvl, Pls, M3u };
TPlaylistFormat PlaylistFormatOf(const QString& path); // by the lower-cased extension

extern const QByteArray KvlHeader; // "\x04kvl1"

// `folder` (with trailing "/") resolves relative names (ResolveRelativePath).
// `longNames`: the kvl file's names file (see below), may be empty.
TPlaylistParse ParseKvl(const QByteArray& data, const QString& folder,
                        const QByteArray& longNames = {});
TPlaylistParse ParsePls(const QByteArray& data, const QString& folder);
TPlaylistParse ParseM3u(const QByteArray& data, const QString& folder);
TPlaylistParse ParsePlaylistData(TPlaylistFormat format, const QByteArray& data,
                                 const QString& folder);

// `progress` (optional) is told each record's index while the kvl is built.
QByteArray BuildKvl(TEntries entries, const std::function<void(int index)>& progress = {});
QByteArray BuildPls(TEntries entries);
QByteArray BuildM3u(TEntries entries);

// A kvl file with its names file (kvl_long_names.h): written (atomically) and read.
bool SaveKvlFile(const QString& path, TEntries entries,
                 const std::function<void(int index)>& progress = {});
TPlaylistParse LoadKvlFile(const QString& path, const QString& folder);

// Writes the entries in the format of the path's extension (atomically), a
// kvl file through `saveKvl`. false when nothing was written: `failed` is
// called for a write that failed, not for an extension of no list format.
bool SaveEntriesAs(const QString& path, TEntries entries,
                   const std::function<bool(const QString& path)>& saveKvl,
                   const std::function<void()>& failed);
