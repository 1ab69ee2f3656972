// Openers of the decoders and effects that sit on their own libraries
// (libopenmpt, FluidSynth, libcdio, SoundTouch) and the built-in DSP effects.
// The channel machinery of the audio library calls these; each returns null
// and sets *error (ka::ERROR_*) when the input is not of its kind.
#pragma once

#include "audio/decoder.h"
#include "audio/effect.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ka {

// Tracker module: flags are MUSIC_* of kaudio.h (surround, PT1/FT2, ramping,
// prescan, stop on backward jump); freq is the mixing rate.
std::unique_ptr<Decoder> OpenModuleDecoder(const std::string& path, uint32_t flags, int freq,
                                           int* error);
// MIDI file rendered with the given SoundFont (.sf2) at freq.
std::unique_ptr<Decoder> OpenMidiDecoder(const std::string& path, const std::string& soundFont,
                                         int freq, int* error);
// Audio-CD track (0-based) of the CD drive device ("/dev/sr0").
std::unique_ptr<Decoder> OpenCdDecoder(const std::string& device, int track, int* error);
// A ".cda"-style name or a CD track file; resolves its drive and track.
std::unique_ptr<Decoder> OpenCdFileDecoder(const std::string& path, int* error);
// CD-TEXT lines ("TITLE1=...") / track count / track length in bytes / door.
std::vector<std::string> CdTextLines(const std::string& device);
int CdTrackCount(const std::string& device);
int64_t CdTrackLengthBytes(const std::string& device, int track);
bool CdDoorIsOpen(const std::string& device);
bool CdSetDoor(const std::string& device, bool open);

// Tempo stream over a decoding channel: handles ATTRIB_TEMPO (percent),
// ATTRIB_TEMPO_PITCH (semitones) and ATTRIB_TEMPO_FREQ (Hz) in setAttribute.
std::unique_ptr<Decoder> MakeTempoDecoder(FrameSource source);

// Built-in effects: FX_BFX_PEAKEQ, FX_DX8_COMPRESSOR, FX_DX8_REVERB, FX_BFX_DAMP.
std::unique_ptr<Effect> MakeEffect(uint32_t type);

}  // namespace ka
