// The decoders tried, in order, for a local audio name (the table of
// audio/open_order.h). The first that gives a nonzero handle wins. Modules go
// to libopenmpt, MIDI to FluidSynth, CD tracks to libcdio, the rest to FFmpeg.
#pragma once

#include "audio/kaudio.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TAudioPort;

class TChannelOpener {
public:
    enum Mode { DecodeForTempo = 1, Playable = 2, DecodeForConverter = 3 };

    struct Step {
        const char* name;
        std::function<ka::Handle(const QString& name, uint32_t flags)> open;
    };

    explicit TChannelOpener(TAudioPort& audio);

    // Flag words set by the options window.
    uint32_t ModuleSurround = 0;
    uint32_t ModulePlayback = 0;
    uint32_t ModuleRamping = 0;
    int OutputFrequency = 44100;

    static uint32_t FlagsFor(int mode) { return mode == Playable ? 0 : ka::STREAM_DECODE; }
    uint32_t ModuleFlags(uint32_t f) const;

    // Runs the steps for an audio file name; 0 when every step fails.
    ka::Handle OpenAudioFile(const QString& name, int mode);
    QStringList StepNames() const;

    // CD track number from a name like ".../Track05.cda" (5); 0 when the file
    // title does not start with "track" or the rest is no number.
    static int CdTrackNumber(const QString& name);

private:
    ka::Handle OpenCdTrack(const QString& name, uint32_t flags);

    TAudioPort& m_audio;
    std::vector<Step> m_steps;
};
