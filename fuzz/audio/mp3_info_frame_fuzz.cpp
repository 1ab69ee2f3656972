// The start of an MP3 file -> exact sample count from its Xing/Info frame.
#include "audio/mp3_info_frame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)ka::Mp3ExactSamples(data, size);
    return 0;
}
