// Station addresses listed in a .pls or .m3u playlist fetched from a server.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ka {

// http/https addresses in the order the playlist gives them (at most 64).
// PLS "FileN=" entries are ordered by N; M3U lists every line that is not a
// comment. Other schemes and relative names are left out.
std::vector<std::string> ParsePlaylistAddresses(std::string_view text);

// True when the address's path (before any query) ends in ".pls" or ".m3u".
bool IsPlaylistAddress(std::string_view url);

} // namespace ka
