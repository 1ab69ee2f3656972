// Reading a library file record by record and telling what was damaged:
// a wrong header, a record with a text length beyond its field or a flag
// other than 0 and 1, stray bytes of a cut-off last record. Sound records
// are kept; damaged ones are left out.
#pragma once

#include "playlist/playlist_entry.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

struct TMedialibRead {
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    bool wrongHeader = false; // nothing was read
    int badRecords = 0;       // records left out
    qsizetype strayBytes = 0; // a cut-off record at the end

    bool Damaged() const { return wrongHeader || badRecords > 0 || strayBytes > 0; }
};

// `folder` (with trailing "/") resolves relative names, as for any kvl file;
// `longNames` is the file's names file (kvl_long_names.h), may be empty.
TMedialibRead ReadMedialib(const QByteArray& data, const QString& folder,
                           const QByteArray& longNames = {});

// The same, reading the file a block of records at a time (no copy of the
// whole file in memory).
TMedialibRead ReadMedialibFile(QIODevice& file, const QString& folder,
                               const QByteArray& longNames = {});

// Writes the header and every record through a temporary sibling renamed
// over `path`, a block of records at a time, with its names file.
bool WriteMedialibFile(const QString& path,
                       const std::vector<std::unique_ptr<TPlaylistEntry>>& entries);

// Whether a raw 580-byte record is sound (text lengths within their fields, flags 0 or 1).
bool MedialibRecordSound(const char* record);
