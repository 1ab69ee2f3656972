// Playlist text fetched from a server (.pls / .m3u) -> station addresses.
#include "audio/playlist_addresses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = ka::ParsePlaylistAddresses(text);
    // Each run checks that the parser keeps at most 64 addresses, none longer than the input and
    // none holding a CR or LF. IsPlaylistAddress runs only so that it is exercised too.
    if (list.size() > 64)
        std::abort();
    for (const auto& url : list)
        if (url.size() > size || url.find_first_of("\r\n") != std::string::npos)
            std::abort();
    ka::IsPlaylistAddress(text);
    return 0;
}
