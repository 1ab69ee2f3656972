// What FFmpeg finds in a media container, for files no audio decoder takes
// (videos): whether it holds a stream we can decode, its length and title.
#pragma once

#include <string>

namespace ka {

struct ContainerInfo {
    bool playable = false; // a video or audio stream decodes its first frame
    bool hasVideo = false;
    bool hasAudio = false;
    double durationMs = -1; // -1 when the container does not say
    std::string title;      // the container's "title" tag, UTF-8
};

// Reads headers and decodes at most one frame; never plays anything.
ContainerInfo ProbeContainer(const std::string& path);

} // namespace ka
