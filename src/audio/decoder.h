// The inside of the audio library: one interface every decoder implements.
// A decoder turns a source (file, address, module, MIDI, CD track, another
// channel) into interleaved 32-bit float frames (full scale -1..1; values
// beyond it are kept, never clipped: the output's last stage deals with them). The channel
// machinery owns it and calls it from the channel's decoding thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ka {

struct StreamFormat {
    int rate = 0;
    int channels = 0;
};

class Decoder {
public:
    virtual ~Decoder() = default;

    virtual StreamFormat format() const = 0;
    // Fills up to `frames` frames; returns frames written, 0 at the end, -1 on error.
    virtual long read(float* out, long frames) = 0;
    // Total length in frames, -1 when unknown (live streams).
    virtual int64_t lengthFrames() const = 0;
    virtual bool seek(int64_t frame) = 0;
    // Channel type (CTYPE_* of kaudio.h).
    virtual uint32_t channelType() const = 0;
    // Tags of the given TAG_* kind; false when there are none.
    virtual bool tags(uint32_t kind, std::vector<std::string>* out) const {
        (void)kind;
        (void)out;
        return false;
    }
    // Byte positions of the source file (FILEPOS_*); -1 when unknown.
    virtual int64_t filePosition(uint32_t mode) const {
        (void)mode;
        return -1;
    }
    // Attributes a decoder handles itself (tempo, pitch, rate of a tempo stream).
    virtual bool setAttribute(uint32_t attrib, float value) {
        (void)attrib;
        (void)value;
        return false;
    }
    virtual bool getAttribute(uint32_t attrib, float* value) const {
        (void)attrib;
        (void)value;
        return false;
    }
    // Source frames read but not yet given out (SoundTouch's buffers); any
    // thread.
    virtual double heldSourceFrames() const { return 0; }
    // Set by the channel: the decoder calls it (on any thread) when its
    // metadata changes (ICY StreamTitle).
    std::function<void()> onMetadata;
};

// Pulls float frames from another channel (the source of a tempo stream).
struct FrameSource {
    StreamFormat format;
    std::function<long(float* out, long frames)> read;
    std::function<int64_t()> lengthFrames;
    std::function<bool(int64_t frame)> seek;
};

} // namespace ka
