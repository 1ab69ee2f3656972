// Opening and freeing channels: files and addresses through FFmpeg, modules,
// MIDI and CD tracks through the decoders of audio/ext, tempo streams.
#include "audio/cd_drives.h"
#include "audio/error_state.h"
#include "audio/ext/factories.h"
#include "audio/ffmpeg_decoder.h"
#include "audio/kaudio.h"
#include "audio/library.h"
#include "audio/media_access.h"
#include "audio/record_device.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ka {

namespace {

// Only these bits of the caller's flags reach the channel; all others are dropped.
constexpr uint32_t kStreamFlags = STREAM_DECODE | STREAM_AUTOFREE | SAMPLE_LOOP | STREAM_PRESCAN;

FfmpegOpenOptions OpenOptions() {
    Library& lib = Library::instance();
    FfmpegOpenOptions o;
    o.allowWmaVideo = lib.config(CONFIG_WMA_VIDEO) != 0;
    o.allowMp4Video = lib.config(CONFIG_MP4_VIDEO) != 0;
    o.followPlaylists = lib.config(CONFIG_NET_PLAYLIST) != 0;
    // The network timeout is capped at 600000 ms.
    o.timeoutMs = int(std::min<uint32_t>(lib.config(CONFIG_NET_TIMEOUT), 600000));
    o.proxy = lib.proxy();
    return o;
}

bool IsWebAddress(const std::string& url) {
    std::string head = url.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

Handle Finish(std::unique_ptr<Decoder> decoder, int error, uint32_t flags,
              const std::string& name) {
    // A null decoder without a specific error counts as an unrecognised format.
    if (!decoder)
        return Fail(error != ERROR_OK ? error : ERROR_FILEFORM, Handle(0));
    return Library::instance().addChannel(std::move(decoder), flags & kStreamFlags, name);
}

Handle FinishFfmpeg(std::unique_ptr<FfmpegDecoder> decoder, int error, uint32_t flags,
                    const std::string& name) {
    if (!decoder)
        return Fail(error != ERROR_OK ? error : ERROR_FILEFORM, Handle(0));
    // The raw pointer is taken before the move so that the channel can call interrupt() on its
    // decoder.
    FfmpegDecoder* raw = decoder.get();
    return Library::instance().addChannel(
        std::move(decoder), flags & kStreamFlags, name, nullptr, false, [raw] { raw->interrupt(); },
        true);
}

} // namespace

Handle StreamCreateFile(const std::string& path, uint64_t offset, uint64_t length, uint32_t flags) {
    NoteMediaAccess(MediaAccess::Open);
    int error = ERROR_OK;
    auto dec = FfmpegDecoder::OpenFile(path, offset, length, OpenOptions(), &error);
    return FinishFfmpeg(std::move(dec), error, flags, path);
}

Handle StreamCreateURL(const std::string& url, uint64_t offset, uint32_t flags, DownloadProc proc) {
    NoteMediaAccess(MediaAccess::Open);
    (void)offset; // live streams start where the server is
    if (!IsWebAddress(url))
        return Fail(ERROR_FILEOPEN, Handle(0));
    int error = ERROR_OK;
    auto dec = FfmpegDecoder::OpenUrl(url, OpenOptions(), &error);
    if (!dec)
        return Fail(error != ERROR_OK ? error : ERROR_FILEOPEN, Handle(0));
    // The header text is copied before the decoder is moved into the channel, then handed to proc
    // through the dispatcher rather than within this call.
    const std::string headers = dec->headerBlock();
    const Handle h = FinishFfmpeg(std::move(dec), ERROR_OK, flags, url);
    // proc is called only when the channel was created.
    if (h != 0 && proc) {
        Library::instance().dispatcher().post([proc, headers] { proc(headers.data(), 0); });
    }
    return h;
}

Handle MusicLoad(const std::string& path, uint64_t offset, uint64_t length, uint32_t flags,
                 int freq) {
    NoteMediaAccess(MediaAccess::Open);
    (void)offset;
    (void)length;
    int error = ERROR_OK;
    // A freq of 0 or below means the library's output rate.
    auto dec =
        OpenModuleDecoder(path, flags, freq > 0 ? freq : Library::instance().outputRate(), &error);
    if (!dec)
        return Fail(error != ERROR_OK ? error : ERROR_FILEFORM, Handle(0));
    return Library::instance().addChannel(std::move(dec), flags & (kStreamFlags | MUSIC_DECODE),
                                          path);
}

Handle MidiStreamCreateFile(const std::string& path, uint64_t offset, uint64_t length,
                            uint32_t flags, int freq) {
    NoteMediaAccess(MediaAccess::Open);
    (void)offset;
    (void)length;
    int error = ERROR_OK;
    // The default font path is read when the stream opens, which is why MidiStreamSetFonts affects
    // only streams opened later.
    auto dec = OpenMidiDecoder(path, Library::instance().defaultFontPath(),
                               freq > 0 ? freq : Library::instance().outputRate(), &error);
    return Finish(std::move(dec), error, flags, path);
}

Handle CDStreamCreate(int drive, int track, uint32_t flags) {
    NoteMediaAccess(MediaAccess::Open);
    const std::string device = CdDevicePath(drive);
    if (device.empty())
        return Fail(ERROR_DEVICE, Handle(0));
    int error = ERROR_OK;
    auto dec = OpenCdDecoder(device, track, &error);
    return Finish(std::move(dec), error, flags, device);
}

Handle CDStreamCreateFile(const std::string& cdaPath, uint32_t flags) {
    NoteMediaAccess(MediaAccess::Open);
    int error = ERROR_OK;
    auto dec = OpenCdFileDecoder(cdaPath, &error);
    return Finish(std::move(dec), error, flags, cdaPath);
}

Handle TempoCreate(Handle decodingChannel, uint32_t flags) {
    Library& lib = Library::instance();
    auto source = lib.channel(decodingChannel);
    if (!source)
        return 0;
    if (!source->isDecodingChannel())
        return Fail(ERROR_DECODE, Handle(0));
    // A decoding channel can feed only one tempo stream; a second claim fails with ERROR_ALREADY.
    if (!source->claimAsSource())
        return Fail(ERROR_ALREADY, Handle(0));
    FrameSource fs;
    fs.format = source->format();
    // The lambdas hold the source's shared_ptr, keeping the source alive as long as the tempo
    // decoder holds them.
    fs.read = [source](float* out, long frames) { return source->pull(out, frames); };
    fs.lengthFrames = [source] { return source->lengthFrames(); };
    fs.seek = [source](int64_t frame) { return source->setPositionFrames(frame); };
    auto dec = MakeTempoDecoder(std::move(fs));
    // Every failure after the claim releases it, so the source can be claimed again.
    if (!dec) {
        source->releaseAsSource();
        return Fail(ERROR_NOTAVAIL, Handle(0));
    }
    const Handle h = lib.addChannel(std::move(dec), flags & kStreamFlags, source->filename(),
                                    source, (flags & FX_FREESOURCE) != 0);
    if (h == 0)
        source->releaseAsSource();
    return h;
}

bool StreamFree(Handle h) {
    if (FindRecording(h))
        return RecordDevice::instance().freeRecording(h);
    auto ch = Library::instance().channel(h);
    if (!ch)
        return false;
    // StreamFree refuses module channels and MusicFree refuses all others, so each kind of handle
    // has exactly one free call.
    if (ch->channelType() == CTYPE_MUSIC)
        return Fail(ERROR_HANDLE, false);
    return Library::instance().freeChannel(h);
}

bool MusicFree(Handle h) {
    auto ch = Library::instance().channel(h);
    if (!ch)
        return false;
    if (ch->channelType() != CTYPE_MUSIC)
        return Fail(ERROR_HANDLE, false);
    return Library::instance().freeChannel(h);
}

} // namespace ka
