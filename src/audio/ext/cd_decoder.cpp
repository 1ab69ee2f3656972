// Audio-CD tracks: 44100 Hz, 2 channels, 16-bit, read through cdio_paranoia
// (error correction on real drives); when paranoia cannot drive the source
// (some disc images) sectors are read directly.
#include "audio/ext/cd_access.h"
#include "audio/ext/factories.h"
#include "audio/kaudio.h"

#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ka {
namespace {

// Each frame is two 16-bit samples, or four bytes, per raw sector.
constexpr int kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4; // 588
constexpr const char* kDefaultDrive = "/dev/cdrom";

// Reads sectors first_ through last_ into sector_. used_ counts the frames of the current sector
// already handed out; when it equals kFramesPerSector, the buffer is spent and the next sector
// must be read.
class CdDecoder final : public Decoder {
public:
    CdDecoder(cd::CdioPtr cdio, lsn_t first, lsn_t last)
        : cdio_(std::move(cdio)), first_(first), last_(last), next_(first) {
        // If identification or opening fails, paranoia_ stays null, and readSector reads raw
        // sectors through cdio_ instead.
        drive_ = cdio_cddap_identify_cdio(cdio_.get(), CDDA_MESSAGE_FORGETIT, nullptr);
        if (drive_ && cdio_cddap_open(drive_) == 0)
            paranoia_ = cdio_paranoia_init(drive_);
        if (paranoia_) {
            // Clearing NEVERSKIP from full mode lets paranoia give up on a sector after its
            // retries instead of retrying without end.
            paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
            cdio_paranoia_seek(paranoia_, first_, SEEK_SET);
        }
    }
    // The paranoia drive is closed without destroying the CdIo_t, since cdio_ owns that handle and
    // destroys it.
    ~CdDecoder() override {
        if (paranoia_)
            cdio_paranoia_free(paranoia_);
        if (drive_)
            cdio_cddap_close_no_free_cdio(drive_);
    }

    StreamFormat format() const override { return {44100, 2}; }
    // The range is inclusive: first 0 and last 99 give 100 sectors, or 58800 frames.
    int64_t lengthFrames() const override { return int64_t(last_ - first_ + 1) * kFramesPerSector; }
    uint32_t channelType() const override { return CTYPE_STREAM_CD; }

    // Returns the frames produced, fewer at the end of the track. A failed sector read returns the
    // frames already produced, or -1 if there were none.
    long read(float* out, long frames) override {
        if (!out || frames <= 0)
            return 0;
        long produced = 0;
        while (produced < frames) {
            if (used_ >= kFramesPerSector) {
                if (next_ > last_)
                    break;
                if (!readSector())
                    return produced > 0 ? produced : -1;
            }
            const long n = std::min<long>(frames - produced, kFramesPerSector - used_);
            const int16_t* from = sector_ + used_ * 2;
            for (long i = 0; i < n * 2; ++i)
                out[produced * 2 + i] = float(from[i]) * (1.0f / 32768.0f);
            used_ += static_cast<int>(n);
            produced += n;
        }
        return produced;
    }

    // A frame equal to lengthFrames() is accepted and leaves the decoder at the end. Example:
    // frame 1000 sets next_ to first_ + 1, reads that sector, and marks its first 412 frames as
    // used.
    bool seek(int64_t frame) override {
        if (frame < 0 || frame > lengthFrames())
            return false;
        next_ = static_cast<lsn_t>(first_ + frame / kFramesPerSector);
        if (paranoia_)
            cdio_paranoia_seek(paranoia_, next_, SEEK_SET);
        used_ = kFramesPerSector;
        const int skip = static_cast<int>(frame % kFramesPerSector);
        // With no offset within the sector, or past the last sector, nothing is read; the next
        // read() loads the sector as needed.
        if (skip && next_ <= last_) {
            if (!readSector())
                return false;
            used_ = skip;
        }
        return true;
    }

private:
    // paranoia follows its own position, set by the seeks, so here next_ only tracks it. The
    // direct path reads sector next_ explicitly.
    bool readSector() {
        if (paranoia_) {
            const int16_t* data = cdio_paranoia_read(paranoia_, nullptr);
            if (!data)
                return false;
            std::memcpy(sector_, data, CDIO_CD_FRAMESIZE_RAW);
        } else if (cdio_read_audio_sector(cdio_.get(), sector_, next_) != DRIVER_OP_SUCCESS) {
            return false;
        }
        ++next_;
        used_ = 0;
        return true;
    }

    cd::CdioPtr cdio_;
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    lsn_t first_, last_, next_;
    int16_t sector_[CDIO_CD_FRAMESIZE_RAW / 2] = {};
    int used_ = kFramesPerSector;
};

// The drive whose mount point is `folder`, or the default drive.
std::string DriveOfFolder(const std::string& folder) {
    // "/dev/sr1/Track3.cda" and "/discs/live.cue/Track3.cda" name their source directly.
    const std::string named =
        folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    // A block device, or a regular file such as a cue image, named by the folder itself is used as
    // is, without its trailing slash.
    std::error_code ec;
    const auto kind = std::filesystem::status(named, ec).type();
    if (!ec &&
        (kind == std::filesystem::file_type::block || kind == std::filesystem::file_type::regular))
        return named;
    std::ifstream mounts("/proc/mounts");
    std::string device, point, rest;
    // Each line yields the device and mount point; the rest of the line is discarded. A mount
    // point matches with or without a trailing slash.
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        if (point == folder || point + "/" == folder)
            return device;
    }
    return kDefaultDrive;
}

// Track number of a Windows ".cda" stub (RIFF "CDDA", number at byte 22).
int CdaStubTrack(const std::string& path) {
    // Files shorter than 24 bytes, or without both tags, give 0. The track number is read as a
    // little-endian 16-bit value.
    std::ifstream in(path, std::ios::binary);
    char head[24] = {};
    if (!in.read(head, sizeof head))
        return 0;
    if (std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "CDDAfmt ", 8))
        return 0;
    return static_cast<uint8_t>(head[22]) | (static_cast<uint8_t>(head[23]) << 8);
}

// "Track05.cda" gives 5: the digits after the word "track" in the file title.
int TitleTrack(const std::string& path) {
    // Example: "/media/cd/Track05.cda" gives the title "Track05" and returns 5. "track" alone,
    // "Track5a", and any non-digit after the word give 0. The n > 1000 check returns 0 for long
    // digit runs before they can overflow.
    const size_t slash = path.find_last_of('/');
    std::string title = path.substr(slash == std::string::npos ? 0 : slash + 1);
    title = title.substr(0, title.find('.'));
    if (title.size() < 6)
        return 0;
    std::string word = title.substr(0, 5);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (word != "track")
        return 0;
    int n = 0;
    for (size_t i = 5; i < title.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(title[i])) || n > 1000)
            return 0;
        n = n * 10 + (title[i] - '0');
    }
    return n;
}

} // namespace

// track is 0-based. On failure, *error (when given) gets FILEOPEN for no drive, ILLPARAM for an
// index out of range, and NOTAUDIO for a data track or bad sector bounds. On success it gets
// ERROR_OK.
std::unique_ptr<Decoder> OpenCdDecoder(const std::string& device, int track, int* error) {
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return nullptr;
    };
    auto cdio = cd::OpenDrive(device);
    if (!cdio)
        return fail(ERROR_FILEOPEN);
    const track_t number = cd::TrackNumber(cdio.get(), track);
    if (!number)
        return fail(ERROR_ILLPARAM);
    if (cdio_get_track_format(cdio.get(), number) != TRACK_FORMAT_AUDIO)
        return fail(ERROR_NOTAUDIO);
    const lsn_t first = cdio_get_track_lsn(cdio.get(), number);
    const lsn_t last = cdio_get_track_last_lsn(cdio.get(), number);
    if (first == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < first)
        return fail(ERROR_NOTAUDIO);
    if (error)
        *error = ERROR_OK;
    return std::make_unique<CdDecoder>(std::move(cdio), first, last);
}

// The number in the stub wins over the one in the title; both are 1-based, hence track - 1. The
// folder keeps its trailing slash, for example "/media/cd/", to match mount points. A bare file
// name uses ".".
std::unique_ptr<Decoder> OpenCdFileDecoder(const std::string& path, int* error) {
    int track = CdaStubTrack(path);
    if (!track)
        track = TitleTrack(path);
    if (track <= 0) {
        if (error)
            *error = ERROR_FILEFORM;
        return nullptr;
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return OpenCdDecoder(DriveOfFolder(folder), track - 1, error);
}

} // namespace ka
