// The Xing/Info frame an MP3 encoder writes first, with the LAME extension
// that gives the encoder delay and padding: from it the exact number of
// samples a decoder delivers (frames * samples per frame - delay - padding).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ka {

// head: the start of the file (ID3v2 tag included), as much as is at hand
// (64 KB is plenty). Returns the exact sample count, or -1 when the file has
// no such frame or its numbers do not add up.
int64_t Mp3ExactSamples(const uint8_t* head, size_t size);

} // namespace ka
