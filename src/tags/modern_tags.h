// Tags of the formats our own tag classes do not cover (FLAC, Opus, Speex,
// MP4/M4A, Monkey's Audio, WavPack, Musepack, AIFF), read and written through
// TagLib. Writes go to a sibling copy that replaces the file only once TagLib
// saved it whole, so a failed save never leaves a damaged file behind.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The field model a format's tag follows; it decides the editor page.
enum class TModernKind {
    None,   // not one of ours: the ID3 / Ogg / ASF / WAV classes or nothing
    Vorbis, // FLAC, Opus, Speex: Vorbis comments
    Mp4,    // iTunes atoms
    Ape,    // APE tags: Monkey's Audio, WavPack, Musepack
    Aiff,   // the ID3 chunk of an AIFF file
};

// `ext` with or without the dot, any case.
TModernKind ModernTagKind(const QString& ext);

struct TModernTags {
    QString title, artist, album, genre, year, track, comment;
    // Stream facts (read only).
    int lengthMs = 0;
    int bitrate = 0; // kbit/s
    int sampleRate = 0;
    int channels = 0;
    QString vendor; // Vorbis comments only
    bool hasPicture = false;
};

// Nothing when the file is not of a modern kind or TagLib cannot read it.
std::optional<TModernTags> ReadModernTags(const QString& fileName);
// Replaces the seven text fields; every other field and picture stays.
bool WriteModernTags(const QString& fileName, const TModernTags& tags);
// Removes every text field (pictures stay; "Remove picture" takes those).
bool RemoveModernTags(const QString& fileName);
