#include "audio/mp3_info_frame.h"

#include <cstring>

namespace ka {

namespace {

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace

int64_t Mp3ExactSamples(const uint8_t* head, size_t size) {
    size_t at = 0;
    if (size >= 10 && std::memcmp(head, "ID3", 3) == 0) {
        const size_t tag = (size_t(head[6] & 0x7f) << 21) | (size_t(head[7] & 0x7f) << 14) |
                           (size_t(head[8] & 0x7f) << 7) | size_t(head[9] & 0x7f);
        at = 10 + tag + ((head[5] & 0x10) != 0 ? 10 : 0);
    }
    // The first frame header: 11 sync bits, layer III.
    while (at + 4 <= size && !(head[at] == 0xFF && (head[at + 1] & 0xE6) == 0xE2))
        ++at;
    if (at + 4 > size)
        return -1;
    const bool mpeg1 = (head[at + 1] & 0x18) == 0x18;
    const int64_t samplesPerFrame = mpeg1 ? 1152 : 576;
    // The tag sits after the side information; look a short way in.
    const size_t end = at + 200 < size ? at + 200 : size;
    size_t tag = at + 4;
    while (tag + 4 <= end && std::memcmp(head + tag, "Xing", 4) != 0 &&
           std::memcmp(head + tag, "Info", 4) != 0)
        ++tag;
    if (tag + 8 > end)
        return -1;
    const uint32_t flags = Be32(head + tag + 4);
    size_t p = tag + 8;
    if ((flags & 1) == 0 || p + 4 > size)
        return -1;
    const int64_t frames = Be32(head + p);
    p += 4;
    if ((flags & 2) != 0)
        p += 4;
    if ((flags & 4) != 0)
        p += 100;
    if ((flags & 8) != 0)
        p += 4;
    if (p + 24 > size)
        return -1;
    // The LAME extension starts with the encoder's name ("LAME3.100",
    // "Lavc59.37"); without it the numbers below would be audio data.
    for (size_t i = 0; i < 4; ++i)
        if (head[p + i] < 0x20 || head[p + i] > 0x7e)
            return -1;
    const uint8_t* d = head + p + 21; // 9-byte encoder name, then 12 bytes of settings
    const int64_t delay = (int64_t(d[0]) << 4) | (d[1] >> 4);
    const int64_t padding = (int64_t(d[1] & 0x0F) << 8) | d[2];
    const int64_t samples = frames * samplesPerFrame - delay - padding;
    if (frames <= 0 || samples <= 0)
        return -1;
    return samples;
}

} // namespace ka
