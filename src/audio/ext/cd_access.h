// Shared helpers of the CD code: opening a drive (or a cue/toc/nrg image,
// which libcdio reads the same way) with libcdio's chatter silenced.
#pragma once

#include <cdio/cdio.h>

#include <memory>
#include <string>

namespace ka::cd {

struct CdioCloser {
    void operator()(CdIo_t* p) const { cdio_destroy(p); }
};
using CdioPtr = std::unique_ptr<CdIo_t, CdioCloser>;

// Null when the device (or image) cannot be opened.
CdioPtr OpenDrive(const std::string& device);
// Absolute track number of a 0-based index, or 0 when out of range.
track_t TrackNumber(CdIo_t* cdio, int index);

} // namespace ka::cd
