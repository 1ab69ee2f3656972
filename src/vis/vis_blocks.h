// The two blocks of channel data the renderers draw from. Both are plain
// copies: the caller fetches them from the channel on the GUI thread and the
// renderers never touch the audio library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What the renderers ask the channel for.
constexpr uint32_t kWaveformRequestBytes = 2112;
constexpr uint32_t kSpectrumRequest = 0x80000043; // 2048-point FFT with DC removed

// 2112 bytes of 16-bit stereo samples in an 8196-byte zero-filled buffer,
// read as 32-bit frames: left in the low half, right in the high half.
struct TWaveformBlock {
    static constexpr size_t kBufferBytes = 8196;
    static constexpr size_t kFrames = kBufferBytes / 4;

    alignas(4) std::array<uint8_t, kBufferBytes> bytes{};

    // Frames past the buffer read as silence, so any stride is safe.
    int16_t Left(size_t frame) const { return Sample(frame, 0); }
    int16_t Right(size_t frame) const { return Sample(frame, 1); }
    void SetFrame(size_t frame, int16_t left, int16_t right);
    void Clear() { bytes.fill(0); }

private:
    int16_t Sample(size_t frame, int half) const;
};

// 1025 floats, zero-filled; the channel fills the first 1024 magnitudes.
struct TSpectrumBlock {
    static constexpr size_t kBins = 1025;

    std::array<float, kBins> bins{};

    // Magnitude of a bin; bins past the block, and values that are no number,
    // read as 0.
    float Magnitude(size_t bin) const;
    void Clear() { bins.fill(0.0f); }
};
