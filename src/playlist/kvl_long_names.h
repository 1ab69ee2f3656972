// Names longer than a record's 255-byte name field live in a sibling file
// "<kvl>.longnames" keyed by record position ("index TAB percent-encoded
// name" lines), so the record layout stays the one every kvl reader knows.
// Shared by the playlist's and the media library's kvl files.
#pragma once

#include "playlist/playlist_entry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <span>

using TEntries = std::span<const std::unique_ptr<TPlaylistEntry>>;

extern const QByteArray KvlLongNamesHeader;
QString KvlLongNamesPath(const QString& kvlPath);
QByteArray BuildKvlLongNames(TEntries entries); // empty when no name is long
QHash<qsizetype, QString> ParseKvlLongNames(const QByteArray& data);

// The names file of `kvlPath` as it is on disk (empty when there is none).
QByteArray ReadKvlLongNamesFile(const QString& kvlPath);
// True when the names file of `kvlPath` is exactly `longNames` (absent when empty).
bool KvlLongNamesFileHolds(const QString& kvlPath, const QByteArray& longNames);

// Gives `e`, read from record `index`, its long name from `names` when the
// record holds that name's cut start filling the field: a names file older
// than the kvl file, or not made by us, renames no short record.
void ApplyKvlLongName(TPlaylistEntry& e, const QHash<qsizetype, QString>& names, qsizetype index);

// Writes the names file, then the kvl file through `writeKvl`, then removes a
// names file no longer needed. Names first: a crash between the two leaves
// names the reader checks against the records.
bool SaveKvlWithLongNames(const QString& kvlPath, const QByteArray& longNames,
                          const std::function<bool()>& writeKvl);

// Keeps a damaged kvl file aside (see KeepAside) with its names file beside
// it, so the long names of the records kept stay with them. The kvl copy's
// name, empty when it could not be made.
QString KeepKvlAside(const QString& kvlPath);
