// The order in which the openers are tried for a local audio name, in one
// table for the engine's channel opener and the playlist's tag probe. It
// keeps the classic add-on chain: generic stream, tracker module, WMA,
// Musepack, OptimFROG, WavPack, Speex, FLAC, MIDI, Monkey's Audio, AAC, ALAC,
// AC3, TTA, ADX, Opus, then the audio-CD track. The generic stream opener is
// FFmpeg, which already reads every add-on format but OptimFROG: those steps
// ("covered") give what the generic step gave for the same name.
#pragma once

namespace ka {

enum class OpenStep { Stream, Music, Covered, Midi, Cd };

struct OpenStepEntry {
    const char* name;
    OpenStep step;
};

inline constexpr OpenStepEntry kOpenOrder[] = {
    {"StreamCreateFile", OpenStep::Stream},
    {"MusicLoad", OpenStep::Music},
    {"WMA", OpenStep::Covered},
    {"MPC", OpenStep::Covered},
    {"OFR", OpenStep::Covered}, // no OptimFROG decoder on this platform
    {"WV", OpenStep::Covered},
    {"SPX", OpenStep::Covered},
    {"FLAC", OpenStep::Covered},
    {"MIDI", OpenStep::Midi},
    {"APE", OpenStep::Covered},
    {"AAC", OpenStep::Covered},
    {"ALAC", OpenStep::Covered},
    {"AC3", OpenStep::Covered},
    {"TTA", OpenStep::Covered},
    {"ADX", OpenStep::Covered},
    {"OPUS", OpenStep::Covered},
    {"CD", OpenStep::Cd},
};

} // namespace ka
