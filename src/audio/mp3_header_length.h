// The play length of an MP3 file from its frame headers alone, the way the
// decoder's demuxer works it out: the encoder's info frame (Xing or Info with
// the LAME extension: the exact sample count; without it: frames × samples per
// frame), a VBRI frame, or for a constant bit rate the audio bytes over the
// bit rate. No frame is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ka {

struct Mp3FrameHeader {
    int version = 0; // 1 = MPEG-1, 2 = MPEG-2, 3 = MPEG-2.5
    int layer = 0;   // 1, 2 or 3
    int bitrate = 0; // bits per second
    int sampleRate = 0;
    int samplesPerFrame = 0;
    int length = 0; // bytes, header included
    bool mono = false;
};

// The four header bytes at `p`; nullopt when they are not a usable header
// (free format and reserved values included).
std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const uint8_t* p);

// Seconds of audio. `head`: the file from its first byte, at least 12 KB
// past `audioStart` where the file has them; `audioStart`: the offset of the
// first frame (after the ID3v2 tag); `fileSize`: the whole file. nullopt when
// the file does not start there with a run of frames the demuxer would take
// for MPEG audio without doubt, or its length needs a scan: the caller then
// asks the decoder.
std::optional<double> Mp3SecondsFromHeaders(const uint8_t* head, size_t size, size_t audioStart,
                                            uint64_t fileSize);

} // namespace ka
