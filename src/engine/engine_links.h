// What the engine needs from the rest of the program, by concern: the sound
// chain (equalizer, ReplayGain, DSP plug-in, level meters), the visuals, and
// the media sources other parts own (archives and their temporary copies, the
// converter's CD rip). The tag reader and the playlist's repaint go through
// IPlaylistNavigator; what the engine only tells (a new song, a band code,
// a released channel, the close) are TPlayer's signals.
//
// Every member does nothing by default, so the engine runs with none set (the
// tests construct a TPlayer alone); the application implements them. All are
// called on the GUI thread unless they say otherwise.
#pragma once

#include "audio/kaudio.h"

#include <QString>

#include <any>
#include <functional>

struct TPlaylistEntry;

class ISoundLink {
public:
    virtual ~ISoundLink() = default;
    // As a local file is about to be opened: a job for the player's worker
    // that reads what the chain needs of the file (its ReplayGain tags)
    // beside the open, so the GUI thread opens no file. The job touches
    // nothing of the GUI thread; its answer comes back with the channel as
    // trackSound. An empty job reads nothing.
    virtual std::function<std::any()> PrepareTrackSound(const TPlaylistEntry&) { return {}; }
    // Whether the next entry may be cued for a gapless start (not while a
    // DSP plug-in, which serves one channel only, runs on the current one).
    virtual bool GaplessAllowed() { return true; }
    // The chain onto the channel that plays now (or a video's sound stream,
    // with an empty trackSound).
    virtual void AttachChannel(ka::Handle, const std::any& /*trackSound*/) {}
    // The chain onto the next track's channel, cued behind the current one:
    // its own part (its ReplayGain) must not touch the playing one.
    virtual void CueChannel(ka::Handle, const std::any& /*trackSound*/) {}
    // The output started the cued channel: it is the current one now.
    virtual void CuedChannelStarted() {}
    // The cue was dropped; the engine frees its channel.
    virtual void CueDropped() {}
    // A track starts: its title and file name (the DSP plug-in is told).
    virtual void TrackStarted(const QString& /*title*/, const QString& /*fileName*/) {}
    // The level meters run while something plays; emptied at a stop or an open.
    virtual void SetLevelMetersRunning(bool) {}
    virtual void ResetLevelMeters() {}
};

class IVisualsLink {
public:
    virtual ~IVisualsLink() = default;
    virtual void StartVisualisation() {}
    virtual void StopVisualisation() {}
    // A video starts: the subtitles of this file replace the old ones (a
    // missing file leaves none).
    virtual void LoadSubtitles(const QString& /*fileName*/) {}
};

class ISourcesLink {
public:
    virtual ~ISourcesLink() = default;
    // A job that makes a local copy of an archive member ("archive.zip/member")
    // and returns its name. It runs on the player's worker: it must touch
    // nothing of the GUI thread.
    virtual std::function<QString(const QString& memberName)> ArchiveExtractor() {
        return [](const QString&) { return QString(); };
    }
    // Empties the folder of those copies.
    virtual void ClearTempFolder() {}
    // The converter is ripping a CD (its tracks cannot play meanwhile).
    virtual bool RippingCd() { return false; }
};
