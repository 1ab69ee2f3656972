// Reading an audio CD into library entries: the disc's table and CD-TEXT
// through the audio library, then titles by the usual defaults.
//
// A CD source is a drive's device node ("/dev/sr0") or a disc image (cue/bin,
// toc, nrg); its tracks are named "<source>/Track<n>.cda", which the audio
// library's CD decoder resolves back to the source and track.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TLibrary;

struct TAudioCdTable {
    int tracks = -1;                 // -1: no disc, or not an audio CD
    QStringList cdText;              // "TITLE0=...", "PERFORMER0=...", ... (may be empty)
    std::vector<int64_t> trackBytes; // 44.1 kHz 16-bit stereo bytes per track
};

struct TAudioCdListing {
    QString discTitle;   // "Audio CD" without CD-TEXT
    QString captionBase; // disc title, or "CD Recorder" without CD-TEXT
    QString performer;   // "Unknown Artist" without CD-TEXT
    QStringList titles;  // "Track 01" ... unless CD-TEXT names the track
    std::vector<int32_t> seconds;
};

TAudioCdTable ReadAudioCdTable(const QString& source);
TAudioCdListing ListAudioCd(const TAudioCdTable& table);
QString CdTrackFileName(const QString& source, int track); // "<source>/Track7.cda"
// Appends the disc's tracks (nothing is removed: reading twice lists twice).
void AddAudioCdEntries(TLibrary& library, const QString& source, const TAudioCdListing& listing);
