// Whole-file reading with a size cap, for the formats that are parsed in memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ka {

// Modules and MIDI files are small; anything above this is not one of them.
constexpr int64_t kMaxInMemoryFile = 256ll << 20;

inline bool ReadWholeFile(const std::string& path, std::vector<char>* out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxInMemoryFile)
        return false;
    out->resize(static_cast<size_t>(size));
    in.seekg(0);
    return size == 0 || static_cast<bool>(in.read(out->data(), size));
}

} // namespace ka
