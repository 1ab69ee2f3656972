// Fuzz target: the library file reader that keeps sound records and counts
// damaged ones. What it keeps must write back as whole 580-byte records.
#include "fuzz_common.h"
#include "library/medialib_file.h"
#include "playlist/playlist_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSetUpOnce();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TMedialibRead read = ReadMedialib(bytes, QStringLiteral("/nonexistent-fuzz-folder/"));
    const QByteArray again = BuildKvl(read.entries);
    if (again.size() != 5 + qsizetype(read.entries.size()) * 580)
        std::abort();
    for (const auto& e : read.entries)
        if (!MedialibRecordSound(e->toBytes().constData()))
            std::abort();
    return 0;
}
