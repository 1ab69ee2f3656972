/*
 * Parses four-byte MPEG audio frame headers and estimates a stream's length from the start of a
 * file. The estimate needs kFramesInARow headers in a row, each where the one before ends and all
 * of one version, layer and rate. A Xing or Info frame gives the length first (exact samples, else
 * its frame count), then a VBRI frame, then a constant bit rate over the bytes after audioStart;
 * otherwise there is no estimate.
 */
#include "audio/mp3_header_length.h"

#include "audio/mp3_info_frame.h"

#include <cstring>

namespace ka {

namespace {

// Frames in a row that make the demuxer sure of MPEG audio.
constexpr int kFramesInARow = 7;

// Reads four bytes big-endian.
uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index].
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};

constexpr int kSampleRates[3][3] = {
    {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

bool SameStream(const Mp3FrameHeader& a, const Mp3FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

} // namespace

// p must have four readable bytes; the 11-bit sync comes first, then reserved version, layer,
// bitrate and rate codes are rejected.
std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3)
        return std::nullopt;
    Mp3FrameHeader h;
    // Version bits 3, 2 and 0 become MPEG-1, 2 and 2.5 (numbered 3); layer bits 3 mean Layer I.
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 3;
    h.layer = 4 - layerBits;
    h.bitrate = kBitrates[h.version == 1 ? 0 : 1][h.layer - 1][bitrateIndex] * 1000;
    h.sampleRate = kSampleRates[h.version - 1][rateIndex];
    h.mono = (p[3] >> 6) == 3;
    const int padding = (p[2] >> 1) & 1;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        h.length = (12 * h.bitrate / h.sampleRate + padding) * 4;
    } else if (h.layer == 2 || h.version == 1) {
        h.samplesPerFrame = 1152;
        // MPEG-1 Layer III at 128 kbit/s and 44100 Hz: 144*128000/44100 truncates to 417, or 418
        // with padding.
        h.length = 144 * h.bitrate / h.sampleRate + padding;
    } else {
        h.samplesPerFrame = 576;
        // MPEG-2 and 2.5 Layer III frames carry half the samples, so half the factor.
        h.length = 72 * h.bitrate / h.sampleRate + padding;
    }
    return h;
}

std::optional<double> Mp3SecondsFromHeaders(const uint8_t* head, size_t size, size_t audioStart,
                                            uint64_t fileSize) {
    // A run of frames, each where the one before ends, all of one stream.
    std::optional<Mp3FrameHeader> first;
    bool constantRate = true;
    size_t at = audioStart;
    for (int n = 0; n < kFramesInARow; ++n) {
        // Every header must lie inside head; a short buffer gives no estimate.
        if (at + 4 > size)
            return std::nullopt;
        const auto h = ParseMp3FrameHeader(head + at);
        if (!h || (first && !SameStream(*first, *h)))
            return std::nullopt;
        if (!first)
            first = h;
        constantRate = constantRate && h->bitrate == first->bitrate;
        at += size_t(h->length);
    }
    const Mp3FrameHeader& f = *first;
    const uint8_t* frame = head + audioStart;
    const double rate = f.sampleRate;

    // Xing or Info: after the side information of a Layer III frame.
    if (f.layer == 3) {
        // Side information size depends on version and on mono versus stereo.
        const size_t side = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
        const uint8_t* tag = frame + 4 + side;
        if (std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0) {
            const int64_t exact = Mp3ExactSamples(head, size);
            if (exact > 0)
                return double(exact) / rate;
            const uint32_t flags = Be32(tag + 4);
            // The frame count is present only when flag bit 0 is set; 1000 frames of 1152 samples
            // at 44100 Hz give about 26.1 s.
            const uint32_t frames = (flags & 1) != 0 ? Be32(tag + 8) : 0;
            if (frames == 0)
                return std::nullopt;
            return double(frames) * f.samplesPerFrame / rate;
        }
    }
    // VBRI, at a fixed place in the first frame.
    const uint8_t* vbri = frame + 4 + 32;
    if (std::memcmp(vbri, "VBRI", 4) == 0) {
        // Only VBRI version 1 is read.
        if (((vbri[4] << 8) | vbri[5]) != 1)
            return std::nullopt;
        const uint32_t frames = Be32(vbri + 14);
        if (frames == 0)
            return std::nullopt;
        return double(frames) * f.samplesPerFrame / rate;
    }
    // No info frame: a constant bit rate over the bytes from the first frame on.
    if (!constantRate || fileSize <= audioStart)
        return std::nullopt;
    // Bits over bit rate: 4,000,000 bytes at 128000 bit/s give 250 s.
    return double(fileSize - audioStart) * 8.0 / f.bitrate;
}

} // namespace ka
