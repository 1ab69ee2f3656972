// Fuzz target: the pls playlist parser on arbitrary bytes.
#include "fuzz_common.h"
#include "playlist/playlist_files.h"

#include <cstddef>
#include <cstdint>

// Each input is copied into a QByteArray and parsed as pls text with a fixed base folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSetUpOnce();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TPlaylistParse parsed = ParsePls(bytes, QStringLiteral("/nonexistent-fuzz-folder/"));
    // Items without an entry are skipped; the rest are serialized so that toBytes also runs on the
    // parsed data.
    for (const TPlaylistItem& item : parsed.items)
        if (item.entry)
            (void)item.entry->toBytes();
    return 0;
}
