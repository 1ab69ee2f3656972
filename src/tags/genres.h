// The 148 genre names of ID3v1 tags (the ID3v1 list as extended by Winamp),
// indices 0 to 147. Also the list of the tag editor's genre box.
#pragma once

#include <QString>

#include <array>

constexpr int GenreCount = 148;
extern const std::array<const char*, GenreCount> GenreNames;

// The table's name for `id`, empty when it is 148 or above.
QString GenreName(int id);
