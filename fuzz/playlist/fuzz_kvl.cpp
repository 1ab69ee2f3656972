// Fuzz target: the kvl playlist parser, with its long-names file, on arbitrary
// bytes (the first byte says where the kvl bytes end and the names begin).
#include "fuzz_common.h"
#include "playlist/playlist_files.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSetUpOnce();
    const size_t split = size ? 1 + size_t(data[0]) * (size - 1) / 255 : 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + (size ? 1 : 0),
                           qsizetype(split ? split - 1 : 0));
    const QByteArray names(reinterpret_cast<const char*>(data) + split, qsizetype(size - split));
    const TPlaylistParse parsed =
        ParseKvl(bytes, QStringLiteral("/nonexistent-fuzz-folder/"), names);
    for (const TPlaylistItem& item : parsed.items)
        if (item.entry)
            (void)item.entry->toBytes();
    return 0;
}
