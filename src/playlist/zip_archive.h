// Zip archives through libzip: listing members without extracting anything,
// and extracting one member into a folder.
//
// Extraction writes only to <folder>/<the member's file name>: stored folders,
// ".." parts and absolute paths never reach the file system, and members that
// are symbolic links are neither listed nor extracted.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct TArchiveMember {
    QString path;     // stored folder and name, "/"-separated
    int64_t size = 0; // uncompressed
    int32_t date = 0; // packed DOS date and time
};

// Every file member (no folders, no links), in the archive's order; false when
// the archive cannot be opened. A damaged archive lists what can be read.
bool ListArchiveMembers(const QString& archive, std::vector<TArchiveMember>* out);

// The same for an archive held in memory.
bool ListArchiveMembersInMemory(const QByteArray& bytes, std::vector<TArchiveMember>* out);

// Extracts `member` (matched without regard to case) to `destFile`, which is
// written through a temporary sibling and renamed into place. false on any
// failure; nothing is left behind then. Never more than the member's declared
// size is written (a stream that inflates past it fails), and a member whose
// declared size is above MaxExtractBytes() or the free space of the folder
// (less a margin) is refused.
bool ExtractZipMember(const QString& archive, const QString& member, const QString& destFile);

// For reading tags and length only: a copy of a stored (uncompressed) member
// that holds its first `head` and last `tail` bytes and is sparse between,
// so a large member costs little disk. false when the member is compressed,
// encrypted or small (then extract it whole).
bool ExtractZipMemberHeadTail(const QString& archive, const QString& member,
                              const QString& destFile, int64_t head, int64_t tail);

// The largest member extracted (default 4 GB; config.ini [Playlist] MaxExtractMB).
int64_t MaxExtractBytes();
void SetMaxExtractBytes(int64_t bytes);

// Where a member entry's FileName splits: the archive path (up to ".zip") and
// the member path after the following "/". false when there is no ".zip/".
bool SplitArchiveMemberName(const QString& fileName, QString* archive, QString* member);

// The playable copy of an archive member: <tempFolder> + a name unique to the
// archive, the member's path, size and date, ending in the member's file
// name; extracted when it does not exist yet. Empty on failure.
// With `headAndTail`, a large stored member is copied as its first and last
// blocks only (for the tag reader; such a copy is never played).
QString ExtractArchiveMember(const QString& fileName, const QString& tempFolder,
                             bool headAndTail = false);

// Removes the files directly inside `folder` (not its subfolders; a link is
// removed, its target left alone).
void ClearFolderFiles(const QString& folder);
