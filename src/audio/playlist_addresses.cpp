/*
 * Pulls http/https station addresses out of playlist text and tells whether an address names a
 * playlist. The text is split into lines at CR or LF and each line is trimmed. A "[playlist]"
 * header or a well-formed FileN= line marks the text as PLS; then only the numbered entries come
 * back, ordered by N. Otherwise the web-address lines that are not comments come back in the order
 * met. Each list stops growing at 64 entries.
 */
#include "audio/playlist_addresses.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace ka {

namespace {

constexpr size_t kMaxAddresses = 64;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool IsWebAddress(std::string_view s) {
    const std::string l = Lower(s.substr(0, 8));
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Using <= yields a final empty piece after a trailing newline, and one empty line for empty
    // text. A CRLF pair splits into two pieces around an empty one, e.g. "a\r\nb" gives "a", "",
    // "b"; the caller skips empty lines.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

std::vector<std::string> ParsePlaylistAddresses(std::string_view text) {
    const auto lines = Lines(text);
    std::map<long, std::string> numbered; // PLS FileN entries
    std::vector<std::string> plain;       // M3U lines
    bool isPls = false;
    for (std::string_view raw : lines) {
        const std::string_view line = Trim(raw);
        if (line.empty())
            continue;
        // 16 characters cover both "[playlist]" and the "file" prefix.
        const std::string low = Lower(line.substr(0, 16));
        if (low.rfind("[playlist]", 0) == 0) {
            isPls = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (low.rfind("file", 0) == 0 && eq != std::string_view::npos && eq > 4) {
            const std::string digits(line.substr(4, eq - 4));
            // A non-digit or a 9th digit sends the line on to the M3U check below. Up to 8 digits
            // always fit in a long for strtol.
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
                digits.size() < 9) {
                isPls = true;
                const std::string_view value = Trim(line.substr(eq + 1));
                if (IsWebAddress(value) && numbered.size() < kMaxAddresses)
                    numbered.emplace(std::strtol(digits.c_str(), nullptr, 10), std::string(value));
                continue;
            }
        }
        if (line.front() != '#' && IsWebAddress(line) && plain.size() < kMaxAddresses)
            plain.emplace_back(line);
    }
    std::vector<std::string> out;
    // Any PLS marker discards the plain list, including lines collected before the marker.
    if (isPls) {
        for (auto& [n, url] : numbered)
            out.push_back(std::move(url));
        return out;
    }
    return plain;
}

bool IsPlaylistAddress(std::string_view url) {
    const size_t cut = url.find_first_of("?#");
    const std::string path = Lower(url.substr(0, cut));
    auto endsWith = [&](std::string_view suffix) {
        return path.size() >= suffix.size() &&
               path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith(".pls") || endsWith(".m3u");
}

} // namespace ka
