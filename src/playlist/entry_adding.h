// What the playlist and the media library share when names become entries:
// which names are media, the texts an entry shows before its tags are read,
// archive members in catalogue order, the folder scan, and what a dropped or
// given name turns out to be. Each list keeps only what it does with them.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class TFileFinder;

bool IsPlayableName(const QString& name); // audio, video or an archive of them
int32_t ClampedFileSize(int64_t size);    // the record's field holds 31 bits
QString FolderWithSlash(const QString& folder);

// Artist and title of a file whose tags are not read yet.
struct TNameTexts {
    QString artist;
    QString title;
};
TNameTexts NameTextsOf(const QString& fileName);

using TFoundMedia = std::function<void(const QString& path, int32_t size, int32_t date)>;

// Each member of the archive with a browsable extension, grouped by extension
// in catalogue order, as "<archive>/<member>".
void ForEachArchiveMedia(const QString& archivePath, const TFoundMedia& found);

// A scan of one folder for media and playlist files.
struct TMediaScan {
    bool subFolders = true;
    std::function<void()> processEvents;
    std::function<void(const QString& folder)> status;
    std::function<bool()> stopAlso; // asked before each file, beside the finder's Stop()
    TFoundMedia media;
    std::function<void(const QString& path)> playlistFile;
};
// Runs `finder` over `folder` (with a trailing "/") on the calling thread.
void ScanMediaFolder(TFileFinder& finder, const QString& folder, const TMediaScan& scan);

// What a dropped, pasted or given name is. A shortcut is followed to its
// target, which must be a file; a name without extension is nothing.
enum class TAddedKind { Nothing, Folder, Media, PlaylistFile, Address };
struct TAddedName {
    TAddedKind kind = TAddedKind::Nothing;
    QString path; // the target of a shortcut, else the name itself
};
TAddedName ClassifyAddedName(const QString& name);
