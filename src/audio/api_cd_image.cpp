// Disc images (cue/bin, toc, nrg) through libcdio's image drivers: the same
// track decoder and CD-TEXT reader as a drive, so a ripped image and a
// ripped disc give the same files.
#include "audio/error_state.h"
#include "audio/ext/factories.h"
#include "audio/kaudio.h"
#include "audio/library.h"

namespace ka {

Handle CDStreamCreateImage(const std::string& image, int track, uint32_t flags) {
    int error = ERROR_OK;
    auto decoder = OpenCdDecoder(image, track, &error);
    if (!decoder)
        return Fail(error != ERROR_OK ? error : ERROR_FILEOPEN, Handle(0));
    return Library::instance().addChannel(std::move(decoder),
                                          flags & (STREAM_DECODE | STREAM_AUTOFREE), image);
}

int CDImageGetTracks(const std::string& image) {
    return CdTrackCount(image);
}

std::vector<std::string> CDImageGetText(const std::string& image) {
    return CdTextLines(image);
}

int64_t CDImageGetTrackLength(const std::string& image, int track) {
    return CdTrackLengthBytes(image, track);
}

} // namespace ka
