// One encoder fed by a channel: a WAV file, an external program on a pipe,
// or a codec through libavformat. The feeding thread calls write(); the
// owner calls finish() once, after the last write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ka {

struct EncodeFormat {
    int rate = 44100;
    int channels = 2;
    int bits = 16; // 8 (unsigned), 16, 24 or 32 signed integer samples
};

// Sample width chosen by the ENCODE_FP_* bits of a flag word.
int EncodeBits(uint32_t flags);

class Encoder {
public:
    virtual ~Encoder() = default;
    // Interleaved samples in -1..1; false once the encoder has stopped taking
    // data (the program exited, the disk is full).
    virtual bool write(const float* samples, uint32_t frames) = 0;
    // Completes the output; idempotent.
    virtual void finish() = 0;
    virtual bool active() const = 0;
};

// Float samples to little-endian integer bytes of the given width (8-bit
// unsigned as WAV stores it), clipped, rounded to nearest.
void PackSamples(const float* in, size_t count, int bits, std::vector<uint8_t>& out);
// A canonical 44-byte PCM WAV header for dataBytes of sound.
std::vector<uint8_t> WavHeader(const EncodeFormat& f, uint32_t dataBytes);

std::unique_ptr<Encoder> OpenWavFile(const std::string& path, const EncodeFormat& f);
// argv[0] is looked up on PATH. withHeader: a WAV header of unknown length
// goes ahead of the samples.
std::unique_ptr<Encoder> StartExternal(const std::vector<std::string>& argv, const EncodeFormat& f,
                                       bool withHeader);
std::unique_ptr<Encoder> OpenCodecWav(const std::string& path, const std::string& codec,
                                      const EncodeFormat& f);
bool ProgramOnPath(const std::string& program);

} // namespace ka
