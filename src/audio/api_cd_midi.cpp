// CD drive queries and MIDI soundfonts of kaudio.h.
#include "audio/cd_drives.h"
#include "audio/error_state.h"
#include "audio/ext/factories.h"
#include "audio/kaudio.h"
#include "audio/library.h"

#include <filesystem>

namespace ka {

// Every CD call first maps the drive number to a device path; an empty path means there is no such
// drive and sets ERROR_DEVICE.
bool CDDoorIsOpen(int drive) {
    const std::string dev = CdDevicePath(drive);
    if (dev.empty())
        return Fail(ERROR_DEVICE, false);
    return CdDoorIsOpen(dev);
}

bool CDDoor(int drive, uint32_t action) {
    const std::string dev = CdDevicePath(drive);
    if (dev.empty())
        return Fail(ERROR_DEVICE, false);
    // Only the two door actions are accepted; any other value fails before the drive is touched.
    if (action != CD_DOOR_OPEN && action != CD_DOOR_CLOSE)
        return Fail(ERROR_ILLPARAM, false);
    if (!CdSetDoor(dev, action == CD_DOOR_OPEN))
        return Fail(ERROR_NOTAVAIL, false);
    return true;
}

std::vector<std::string> CDGetID(int drive, uint32_t id) {
    const std::string dev = CdDevicePath(drive);
    if (dev.empty())
        return Fail(ERROR_DEVICE, std::vector<std::string>());
    // CD-TEXT is the only identifier kind served; any other kind reports ERROR_NOTAVAIL with an
    // empty list.
    if (id != CDID_CDTEXT)
        return Fail(ERROR_NOTAVAIL, std::vector<std::string>());
    return CdTextLines(dev);
}

int CDGetTracks(int drive) {
    const std::string dev = CdDevicePath(drive);
    if (dev.empty())
        return Fail(ERROR_DEVICE, -1);
    return CdTrackCount(dev);
}

int64_t CDGetTrackLength(int drive, int track) {
    const std::string dev = CdDevicePath(drive);
    if (dev.empty())
        return Fail(ERROR_DEVICE, int64_t(-1));
    return CdTrackLengthBytes(dev, track);
}

HSOUNDFONT MidiFontInit(const std::string& sf2Path) {
    std::error_code ec;
    // Only the existence of a regular file is checked here; the error_code overload keeps
    // filesystem errors from throwing, so an unreachable path counts as missing.
    if (sf2Path.empty() || !std::filesystem::is_regular_file(sf2Path, ec))
        return Fail(ERROR_FILEOPEN, HSOUNDFONT(0));
    SetError(ERROR_OK);
    return Library::instance().addFont(sf2Path);
}

bool MidiFontFree(HSOUNDFONT font) {
    if (!Library::instance().removeFont(font))
        return Fail(ERROR_HANDLE, false);
    return true;
}

bool MidiStreamSetFonts(Handle h, HSOUNDFONT font) {
    std::string path;
    // Font 0 skips the lookup, so it can be set as the default; any other handle must be known to
    // the library.
    if (font != 0 && !Library::instance().fontPath(font, &path))
        return Fail(ERROR_HANDLE, false);
    // Streams already playing keep their font; every stream opened from now
    // on uses this one.
    (void)h;
    Library::instance().setDefaultFont(font);
    SetError(ERROR_OK);
    return true;
}

} // namespace ka
