// Tag formatting for TagsRead: "%ARTI" and friends replaced by a file's fields.
#pragma once

#include <string>
#include <vector>

namespace ka {

// fields: "key=value" as the container names them (ID3v2 frames, Vorbis
// comments, ASF and APE attributes as FFmpeg reports them). Unknown "%XXXX"
// sequences and other text are copied as they are.
std::string FormatTags(const std::string& format, const std::vector<std::string>& fields);

} // namespace ka
