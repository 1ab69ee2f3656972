// The engine's calls into other subsystems (equalizer, DSP plug-ins,
// visualizer, tag reader, archives, converter, desktop). Each defaults to
// doing nothing so the engine runs on its own; the application wires them.
#pragma once

#include "audio/kaudio.h"

#include <QString>

#include <any>
#include <functional>

struct TPlaylistEntry;

struct TEngineHooks {
    // GUI thread, as a file is about to be opened: a job for the player's
    // worker that reads what the sound chain needs of the file (its
    // ReplayGain tags) beside the open, so the GUI thread opens no file. The
    // job touches nothing of the GUI thread; its answer goes to
    // ApplyEqualizer with the new channel. An empty job reads nothing.
    std::function<std::function<std::any()>(const TPlaylistEntry&)> PrepareTrackSound =
        [](const TPlaylistEntry&) { return std::function<std::any()>(); };
    // Whether the next entry may be cued for a gapless start (its sound chain
    // goes on at the cue: not while a DSP plug-in, which serves one channel
    // only, runs on the current one).
    std::function<bool()> GaplessAllowed = [] { return true; };
    // Equalizer and auto-gain onto a new channel, with the answer of the
    // PrepareTrackSound job (empty when none ran); the level meter timer.
    std::function<void(ka::Handle, const std::any& trackSound)> ApplyEqualizer =
        [](ka::Handle, const std::any&) {};
    std::function<void(ka::Handle)> ApplyAutoGain = [](ka::Handle) {};
    std::function<void()> StartLevelTimer = [] {};
    std::function<void()> StopLevelTimer = [] {};
    std::function<void()> ResetLevelMeters = [] {};
    // The active DSP plug-in: attach to a channel; tell it the song.
    std::function<void(ka::Handle)> AttachDsp = [](ka::Handle) {};
    std::function<void(const QString& title, const QString& fileName)> DspSongChanged =
        [](const QString&, const QString&) {};
    // Visualizer window.
    std::function<void()> StartVisualisation = [] {};
    std::function<void()> StopVisualisation = [] {};
    std::function<void(ka::Handle)> RenderVisChannel = [](ka::Handle) {};
    std::function<void()> ClearSpectrogram = [] {};
    // Subtitles of a video: the name of a subtitle file to load (ignored when missing).
    std::function<void(const QString&)> LoadSubtitles = [](const QString&) {};
    // Playlist tag reader: read this entry next, on the reader's thread (the
    // answer comes back through TPlayer::EntryTagsRead).
    std::function<void(TPlaylistEntry&)> ReadTagsNow = [](TPlaylistEntry&) {};
    std::function<void()> RepaintPlaylist = [] {};
    // Local copy of an archive member ("archive.zip/member"). Runs on the
    // player's worker: it must touch nothing of the GUI thread.
    std::function<QString(const QString& memberName)> ExtractArchiveMember = [](const QString&) {
        return QString();
    };
    // Empties the Temp folder.
    std::function<void()> ClearTempFolder = [] {};
    // The converter is ripping a CD.
    std::function<bool()> ConverterRipping = [] { return false; };
    // Radio tuner status display.
    std::function<void()> ResetRadioStatus = [] {};
    // The engine is about to free the audio library: connections still being
    // made end first.
    std::function<void()> EngineClosing = [] {};
    // Desk band / desktop companions: the remote-command code after a change.
    std::function<void(const QString&)> NotifyBand; // unset: the application's NotifyBand
    // Tray notification of a new song (shown when the user enabled them).
    std::function<void(const QString&)> SongNotification = [](const QString&) {};
};
