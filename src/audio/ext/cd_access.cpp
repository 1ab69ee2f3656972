// Disc-level queries: track count and lengths, CD-TEXT, the door.
#include "audio/ext/cd_access.h"
#include "audio/ext/factories.h"

#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace ka {
namespace cd {
namespace {

// Discards every libcdio log message, whatever its level.
void quietLog(cdio_log_level_t, const char*) {}

} // namespace

// The log handler is installed once per process, before the first cdio_open. stat turns away paths
// that do not exist. DRIVER_UNKNOWN lets libcdio choose a driver for either a device or an image
// file.
CdioPtr OpenDrive(const std::string& device) {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(quietLog); });
    struct stat st {};
    if (device.empty() || stat(device.c_str(), &st) != 0)
        return nullptr;
    return CdioPtr(cdio_open(device.c_str(), DRIVER_UNKNOWN));
}

// Converts a 0-based index into an absolute track number, starting from the disc's first track.
// Example: with first track 1 and 12 tracks, index 11 gives 12 and index 12 gives 0.
track_t TrackNumber(CdIo_t* cdio, int index) {
    const track_t count = cdio_get_num_tracks(cdio);
    if (count == CDIO_INVALID_TRACK || index < 0 || index >= count)
        return 0;
    return static_cast<track_t>(cdio_get_first_track_num(cdio) + index);
}

} // namespace cd

// Returns -1 when the drive cannot be opened or libcdio reports no valid track count.
int CdTrackCount(const std::string& device) {
    auto cdio = cd::OpenDrive(device);
    if (!cdio)
        return -1;
    const track_t count = cdio_get_num_tracks(cdio.get());
    return count == CDIO_INVALID_TRACK ? -1 : count;
}

// Each sector holds CDIO_CD_FRAMESIZE_RAW bytes of audio, so 1000 sectors give 1000 times that. A
// zero sector count gives -1.
int64_t CdTrackLengthBytes(const std::string& device, int track) {
    auto cdio = cd::OpenDrive(device);
    if (!cdio)
        return -1;
    const track_t number = cd::TrackNumber(cdio.get(), track);
    if (!number)
        return -1;
    const unsigned sectors = cdio_get_track_sec_count(cdio.get(), number);
    return sectors ? static_cast<int64_t>(sectors) * CDIO_CD_FRAMESIZE_RAW : -1;
}

// Lines take the form field name, number, "=", value, with number 0 for the disc. Empty or missing
// values are skipped, so a disc without CD-TEXT returns no lines.
std::vector<std::string> CdTextLines(const std::string& device) {
    std::vector<std::string> lines;
    auto cdio = cd::OpenDrive(device);
    if (!cdio)
        return lines;
    cdtext_t* text = cdio_get_cdtext(cdio.get());
    if (!text)
        return lines;
    const track_t count = cdio_get_num_tracks(cdio.get());
    const track_t first = cdio_get_first_track_num(cdio.get());
    if (count == CDIO_INVALID_TRACK)
        return lines;
    constexpr cdtext_field_t kFields[] = {
        CDTEXT_FIELD_TITLE,    CDTEXT_FIELD_PERFORMER, CDTEXT_FIELD_SONGWRITER,
        CDTEXT_FIELD_COMPOSER, CDTEXT_FIELD_ARRANGER,  CDTEXT_FIELD_MESSAGE,
        CDTEXT_FIELD_GENRE,    CDTEXT_FIELD_ISRC,      CDTEXT_FIELD_UPC_EAN};
    // Index 0 is the disc; 1.. are the tracks in order, numbered from 1.
    for (int n = 0; n <= count; ++n) {
        // Example: with first track 1, n = 3 reads the CD-TEXT of track 3, and n = 0 reads the
        // disc-wide entries.
        const track_t track = n == 0 ? 0 : static_cast<track_t>(first + n - 1);
        for (cdtext_field_t field : kFields) {
            const char* value = cdtext_get_const(text, field, track);
            if (value && *value)
                lines.push_back(std::string(cdtext_field2str(field)) + std::to_string(n) + "=" +
                                value);
        }
    }
    // Readers take the first line as the disc title ("TITLE0="): keep it
    // first even when the disc has no title of its own.
    if (!lines.empty() && lines.front().rfind("TITLE0=", 0) != 0)
        lines.insert(lines.begin(), "TITLE0=");
    return lines;
}

// O_NONBLOCK lets the open succeed even without a disc. Any open failure is reported as a closed
// door.
bool CdDoorIsOpen(const std::string& device) {
    const int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const int status = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    close(fd);
    return status == CDS_TRAY_OPEN;
}

// Only block devices are accepted, so image files are refused. true ejects the disc; false closes
// the tray.
bool CdSetDoor(const std::string& device, bool open) {
    struct stat st {};
    if (device.empty() || stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    if (open)
        return cdio_eject_media_drive(device.c_str()) == DRIVER_OP_SUCCESS;
    driver_id_t driver = DRIVER_DEVICE;
    return cdio_close_tray(device.c_str(), &driver) == DRIVER_OP_SUCCESS;
}

} // namespace ka
