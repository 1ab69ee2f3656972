/*
 * Maps a drive index to a /dev/srN node by listing /dev, keeping names of "sr" and digits, and
 * sorting them by number.
 */
#include "audio/cd_drives.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

namespace ka {

std::string CdDevicePath(int drive) {
    if (drive < 0)
        return {};
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    // With the error code, an unreadable /dev gives no drives and an empty path instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = e.path().filename().string();
        // A length of 3 to 7 allows 1 to 5 digits, which std::stol always fits.
        if (name.size() > 2 && name.size() < 8 && name.rfind("sr", 0) == 0 &&
            std::all_of(name.begin() + 2, name.end(),
                        [](unsigned char c) { return std::isdigit(c) != 0; }))
            found.emplace_back(std::stol(name.substr(2)), e.path().string());
    }
    // Sorting by number puts sr10 after sr2: with sr0, sr2 and sr10, drive 2 is /dev/sr10.
    std::sort(found.begin(), found.end());
    if (drive >= int(found.size()))
        return {};
    return found[size_t(drive)].second;
}

} // namespace ka
