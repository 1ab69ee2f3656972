// ICY metadata text as a station sends it: the title parse must never read
// outside the block, and the entry's fields must stay within their capacity.
#include "engine/stream/stream_title.h"
#include "playlist/playlist_entry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    (void)ParseStreamTitleText(block);
    TPlaylistEntry entry;
    ApplyStreamTitle(entry, block);
    if (entry.Artist.size() > 80 || entry.Title.size() > 80)
        std::abort();
    return 0;
}
