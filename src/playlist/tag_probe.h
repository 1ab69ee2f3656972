// Reading one entry's tags and length, the rules of the tag reader:
// the audio library's decoding channels measure the length and format the
// tag fields; file-name fallbacks fill artist and title; a tracker module's
// own name is its title. Safe on any thread: touches no entry.
#pragma once

#include "playlist/playlist_entry.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

struct TTagRequest {
    QString fileName;
    QString ext;
    bool inArchive = false;
    // For an address: what the entry holds now (the fallbacks keep it).
    QString artist, title, genre;
    // The "Unknown Artist" text, taken on the GUI thread (the language may change).
    QString unknownArtist;
};

struct TTagResult {
    enum Kind { Nothing, File, Address } kind = Nothing;
    int32_t length = 0; // File only
    QString artist, title, album, genre, year, track;
};

// `tempFolder` receives extracted archive members (deleted again afterwards).
TTagResult ProbeEntryTags(const TTagRequest& request, const QString& tempFolder,
                          const std::atomic<bool>* stop = nullptr);

// The address rules: "StreamTitle='...';" metadata and icy-name / icy-url /
// icy-genre header lines, then the fallbacks.
TTagResult AddressTags(const TTagRequest& request, const QString& metadata,
                       const QStringList& headerLines);

// Whole seconds of a channel's length, rounded half to even; 0 when unknown.
int32_t RoundSeconds(double seconds);

// Writes a result into the entry; sets TagsRead unless the result is Nothing.
void ApplyTagResult(TPlaylistEntry& entry, const TTagResult& result);

TTagRequest TagRequestFor(const TPlaylistEntry& entry);
