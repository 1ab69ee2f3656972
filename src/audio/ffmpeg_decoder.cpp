/*
 * Opens local files, parts of files and network addresses with FFmpeg, and decodes one audio
 * stream into interleaved float frames at the codec's sample rate and channel count. OpenFile and
 * OpenUrl set up the demuxer; openCommon then picks the stream, opens the decoder and decodes a
 * first block to confirm the input. read() serves frames from pending_, which decodeMore refills
 * by pulling packets, feeding the decoder and passing each frame through convertFrame's resampler.
 * seek() moves the demuxer and sets skipTo_, so convertFrame drops decoded frames that come before
 * the target. Tag lists are guarded by metaMutex_ and byte counters are atomics, so they can be
 * read while decoding runs.
 */
#include "audio/ffmpeg_decoder.h"

#include "audio/kaudio.h"
#include "audio/mp3_info_frame.h"
#include "audio/playlist_addresses.h"
#include "audio/tag_kinds.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ka {

namespace {

constexpr int kMaxChannels = 32;
// Reset to zero by any packet the decoder accepts, so only an unbroken run of failures ends the
// stream.
constexpr int kMaxBadPackets = 500; // consecutive undecodable packets before giving up
constexpr int kProbeScoreMin = 26;  // below this FFmpeg only guessed from the extension
constexpr size_t kPlaylistBytes = 64 * 1024;

// The static initializer runs once, even with concurrent first calls, so the log level is set a
// single time before any open.
void QuietFfmpeg() {
    static const bool once = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)once;
}

// Every demuxer except the ones that make one input out of others it names
// (playlists, concatenation) and the module players (modules belong to the
// module decoder). Refusing them before their header is read also keeps
// their error paths out of the picture.
const char* AllowedDemuxers() {
    // Built once from every demuxer FFmpeg registers, as a comma-separated list for the
    // format_whitelist option; later calls return the same cached string.
    static const std::string list = [] {
        std::string out;
        void* it = nullptr;
        while (const AVInputFormat* f = av_demuxer_iterate(&it)) {
            const std::string name = f->name;
            if (name == "hls" || name == "concat" || name == "ffmetadata" ||
                name.find("openmpt") != std::string::npos ||
                name.find("modplug") != std::string::npos)
                continue;
            if (!out.empty())
                out += ',';
            out += name;
        }
        return out;
    }();
    return list.c_str();
}

// Returns -1 when there is no path or the file cannot be opened; otherwise it hands
// Mp3ExactSamples up to 64 KiB from the start of the audio.
int64_t Mp3SamplesOf(const char* path) {
    if (path == nullptr)
        return -1;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return -1;
    std::vector<uint8_t> head(64 * 1024);
    size_t n = std::fread(head.data(), 1, head.size(), f);
    // A large ID3v2 tag (cover art) pushes the first frame further in.
    if (n >= 10 && std::memcmp(head.data(), "ID3", 3) == 0) {
        // ID3v2 stores the tag size as four 7-bit bytes, not counting the 10-byte header. So tag +
        // 10 is the offset of the first audio byte.
        const long tag = (long(head[6] & 0x7f) << 21) | (long(head[7] & 0x7f) << 14) |
                         (long(head[8] & 0x7f) << 7) | long(head[9] & 0x7f);
        // Re-reads only when fewer than 4096 bytes of the first read lie past the tag. Example: a
        // 200000-byte tag gives 200010 > n - 4096, so reading restarts at offset 200010. A short
        // tag leaves the buffer as it is, starting at the tag.
        if (tag + 10 > long(n) - 4096 && fseek(f, tag + 10, SEEK_SET) == 0) {
            head.assign(head.size(), 0);
            n = std::fread(head.data(), 1, head.size(), f);
        }
    }
    std::fclose(f);
    return Mp3ExactSamples(head.data(), n);
}

bool Contains(const char* haystack, const char* needle) {
    return haystack != nullptr && std::strstr(haystack, needle) != nullptr;
}

// Drops trailing NUL bytes and whitespace, then leading whitespace. An all-blank string comes back
// empty.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\0' || std::isspace(static_cast<unsigned char>(s.back()))))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

// av_opt_get allocates the value as a string, which is copied and then freed here. A null object,
// an unknown option or a failed lookup all give an empty string.
std::string OptString(void* obj, const char* name) {
    uint8_t* value = nullptr;
    if (obj == nullptr || av_opt_get(obj, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 ||
        value == nullptr)
        return {};
    std::string s(reinterpret_cast<char*>(value));
    av_free(value);
    return s;
}

} // namespace

// A part of a file (offset, length) presented to FFmpeg as a whole file.
struct FfmpegDecoder::RegionIo {
    // Owned by this struct and closed in the destructor. Every read seeks it first, so its own
    // position does not matter.
    FILE* file = nullptr;
    int64_t start = 0;
    int64_t size = 0;
    // Offset within the region, from 0 to size. The byte in the file is start + pos.
    int64_t pos = 0;
    AVIOContext* avio = nullptr;

    ~RegionIo() {
        if (avio != nullptr) {
            // The buffer given to avio_alloc_context is freed separately through avio->buffer,
            // which may have been replaced since allocation.
            av_freep(&avio->buffer);
            avio_context_free(&avio);
        }
        if (file != nullptr)
            std::fclose(file);
    }
    static int Read(void* opaque, uint8_t* buf, int len) {
        auto* r = static_cast<RegionIo*>(opaque);
        // Caps each read at the bytes left in the region, so FFmpeg never sees data past its end.
        // Example: size 1000, pos 900, len 32768 reads 100 bytes.
        const int64_t left = r->size - r->pos;
        if (left <= 0)
            return AVERROR_EOF;
        if (fseeko(r->file, r->start + r->pos, SEEK_SET) != 0)
            return AVERROR(EIO);
        const size_t n = std::fread(buf, 1, size_t(std::min<int64_t>(len, left)), r->file);
        if (n == 0)
            return AVERROR_EOF;
        r->pos += int64_t(n);
        return int(n);
    }
    // Positions are relative to the region start. AVSEEK_SIZE reports the region's length, and
    // targets outside 0..size are refused with -1 without moving.
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* r = static_cast<RegionIo*>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return r->size;
        int64_t target = offset;
        if (whence == SEEK_CUR)
            target = r->pos + offset;
        else if (whence == SEEK_END)
            target = r->size + offset;
        if (target < 0 || target > r->size)
            return -1;
        r->pos = target;
        return target;
    }
};

// The decoder, resampler and demuxer are freed before region_. With a custom I/O context,
// avformat_close_input leaves pb alone, and pb belongs to region_, so region_ must outlive the
// close.
FfmpegDecoder::~FfmpegDecoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    swr_free(&swr_);
    avformat_close_input(&fmt_);
    region_.reset();
}

// A nonzero return makes FFmpeg abandon the blocking I/O in progress. This happens on abort_, or
// once the open deadline has passed while useDeadline_ is set.
int FfmpegDecoder::InterruptCallback(void* self) {
    auto* d = static_cast<FfmpegDecoder*>(self);
    if (d->abort_.load())
        return 1;
    return d->useDeadline_.load() && std::chrono::steady_clock::now() > d->deadline_ ? 1 : 0;
}

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::OpenFile(const std::string& path, uint64_t offset,
                                                       uint64_t length,
                                                       const FfmpegOpenOptions& options,
                                                       int* error) {
    QuietFfmpeg();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        *error = ERROR_FILEOPEN;
        return nullptr;
    }
    const auto size = int64_t(std::filesystem::file_size(path, ec));
    // An empty file or an offset at or past its end is a format error. Only a failed size query
    // counts as an open error.
    if (ec || size == 0 || int64_t(offset) >= size) {
        *error = ec ? ERROR_FILEOPEN : ERROR_FILEFORM;
        return nullptr;
    }
    std::unique_ptr<FfmpegDecoder> d(new FfmpegDecoder);
    d->fmt_ = avformat_alloc_context();
    if (d->fmt_ == nullptr) {
        *error = ERROR_MEM;
        return nullptr;
    }
    d->fmt_->interrupt_callback = {&FfmpegDecoder::InterruptCallback, d.get()};
    d->fileEnd_ = size;
    // A non-zero offset or length means only that byte range is played, read through RegionIo. A
    // length of 0 means up to the end of the file.
    if (offset != 0 || length != 0) {
        auto r = std::make_unique<RegionIo>();
        r->file = std::fopen(path.c_str(), "rb");
        if (r->file == nullptr) {
            *error = ERROR_FILEOPEN;
            return nullptr;
        }
        r->start = int64_t(offset);
        r->size = size - int64_t(offset);
        if (length != 0)
            r->size = std::min<int64_t>(r->size, int64_t(length));
        auto* buf = static_cast<unsigned char*>(av_malloc(32768));
        r->avio =
            avio_alloc_context(buf, 32768, 0, r.get(), &RegionIo::Read, nullptr, &RegionIo::Seek);
        if (r->avio == nullptr) {
            av_free(buf);
            *error = ERROR_MEM;
            return nullptr;
        }
        d->fmt_->pb = r->avio;
        d->fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
        d->fileStart_ = int64_t(offset);
        // fileEnd_ becomes the region's end as an absolute file offset, which filePosition reports
        // with fileStart_.
        d->fileEnd_ = r->start + r->size;
        d->region_ = std::move(r);
    }
    // A local file may only ever read local files (no playlist-style demuxer
    // reaching out to the network).
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", AllowedDemuxers(), 0);
    const int opened = avformat_open_input(&d->fmt_, path.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (opened < 0) {
        *error = ERROR_FILEFORM;
        return nullptr;
    }
    *error = d->openCommon(options);
    if (*error != ERROR_OK)
        return nullptr;
    // The duration is counted from packets only for whole files, since scanLength reopens the
    // input by its URL and would read the entire file. Any length still unknown is reported as 0.
    if (d->lengthFrames_ < 0 && d->region_ == nullptr)
        d->lengthFrames_ = d->scanLength();
    if (d->lengthFrames_ < 0)
        d->lengthFrames_ = 0;
    return d;
}

namespace {
// Why an address could not be opened: no connection to the server (refused,
// unreachable, unknown host) or the server has nothing there.
int OpenFailure(int averror) {
    // Connection-level failures map to ERROR_NONET; anything else, such as a missing resource,
    // maps to ERROR_FILEOPEN.
    if (averror == AVERROR(ECONNREFUSED) || averror == AVERROR(EHOSTUNREACH) ||
        averror == AVERROR(ENETUNREACH) || averror == AVERROR(EIO) ||
        averror == AVERROR(ECONNRESET))
        return ERROR_NONET;
    return ERROR_FILEOPEN;
}
} // namespace

std::unique_ptr<FfmpegDecoder>
FfmpegDecoder::OpenUrl(const std::string& url, const FfmpegOpenOptions& options, int* error) {
    QuietFfmpeg();
    std::unique_ptr<FfmpegDecoder> d(new FfmpegDecoder);
    d->network_ = true;
    // The whole open, including stream probing and the first decode, has to finish within the
    // timeout, with a floor of 100 ms.
    d->deadline_ = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(std::max(100, options.timeoutMs));
    d->useDeadline_.store(true);
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "user_agent", "Kestrune/1.0", 0);
    av_dict_set(&opts, "icy", "1", 0);
    // Redirects and nested opens stay on the web protocols.
    av_dict_set(&opts, "protocol_whitelist", "http,https,tcp,tls,crypto", 0);
    av_dict_set(&opts, "format_whitelist", AllowedDemuxers(), 0);
    // FFmpeg's rw_timeout is in microseconds, hence the milliseconds times 1000.
    av_dict_set_int(&opts, "rw_timeout", int64_t(std::max(100, options.timeoutMs)) * 1000, 0);
    if (!options.proxy.empty())
        av_dict_set(&opts, "http_proxy", ("http://" + options.proxy).c_str(), 0);
    const AVIOInterruptCB cb{&FfmpegDecoder::InterruptCallback, d.get()};
    auto timedOut = [&] { return std::chrono::steady_clock::now() > d->deadline_; };

    // A playlist address is read as text (at most kPlaylistBytes), and its entries are tried in
    // order. The first one that opens is returned, and the decoder d built so far is dropped.
    if (options.followPlaylists && IsPlaylistAddress(url)) {
        AVIOContext* io = nullptr;
        AVDictionary* o = nullptr;
        av_dict_copy(&o, opts, 0);
        const int r = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, &cb, &o);
        av_dict_free(&o);
        av_dict_free(&opts);
        if (r < 0) {
            *error = timedOut() ? ERROR_TIMEOUT : OpenFailure(r);
            return nullptr;
        }
        std::string text(kPlaylistBytes, '\0');
        size_t got = 0;
        while (got < text.size()) {
            const int n =
                avio_read(io, reinterpret_cast<unsigned char*>(&text[got]), int(text.size() - got));
            if (n <= 0)
                break;
            got += size_t(n);
        }
        avio_closep(&io);
        text.resize(got);
        FfmpegOpenOptions inner = options;
        inner.followPlaylists = false; // a playlist naming a playlist is not followed further
        *error = ERROR_FILEFORM;
        for (const std::string& entry : ParsePlaylistAddresses(text)) {
            auto station = OpenUrl(entry, inner, error);
            if (station)
                return station;
        }
        return nullptr;
    }

    d->fmt_ = avformat_alloc_context();
    if (d->fmt_ == nullptr) {
        av_dict_free(&opts);
        *error = ERROR_MEM;
        return nullptr;
    }
    d->fmt_->interrupt_callback = cb;
    const int r = avformat_open_input(&d->fmt_, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    // Timeout takes precedence. Otherwise, data FFmpeg could not recognise is a format error, and
    // other failures are mapped by OpenFailure.
    if (r < 0) {
        *error = timedOut() ? ERROR_TIMEOUT
                            : (r == AVERROR_INVALIDDATA ? ERROR_FILEFORM : OpenFailure(r));
        return nullptr;
    }
    *error = d->openCommon(options);
    if (*error != ERROR_OK) {
        if (timedOut())
            *error = ERROR_TIMEOUT;
        return nullptr;
    }
    // From here on, the deadline no longer interrupts reads, so a long-running stream is not cut
    // off when the open timeout passes.
    d->useDeadline_.store(false);

    // Response headers: the icy-* lines FFmpeg collects, and the content type.
    std::string icy = OptString(d->fmt_->pb, "icy_metadata_headers");
    std::vector<std::string> icyLines;
    size_t start = 0;
    // Splits the header text into lines, trims each one, and rewrites "key: value" as "key:value".
    // Example: " icy-name:  Radio \r" becomes "icy-name:Radio". Blank lines are skipped.
    while (start < icy.size()) {
        size_t end = icy.find('\n', start);
        if (end == std::string::npos)
            end = icy.size();
        std::string line = Trimmed(icy.substr(start, end - start));
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            line = line.substr(0, colon + 1) + Trimmed(line.substr(colon + 1));
        if (!line.empty())
            icyLines.push_back(line);
        start = end + 1;
    }
    const std::string mime = OptString(d->fmt_->pb, "mime_type");
    {
        // http_ takes the content type first and then the icy lines, and headerBlock joins them in
        // that order.
        std::lock_guard lock(d->metaMutex_);
        d->icy_ = icyLines;
        if (!mime.empty())
            d->http_.push_back("Content-Type:" + mime);
        d->http_.insert(d->http_.end(), icyLines.begin(), icyLines.end());
    }
    return d;
}

int FfmpegDecoder::openCommon(const FfmpegOpenOptions& options) {
    const AVInputFormat* in = fmt_->iformat;
    formatName_ = in != nullptr && in->name != nullptr ? in->name : "";
    // A low probe score means the format was only guessed, so the input is rejected before any
    // stream info is read.
    if (fmt_->probe_score < kProbeScoreMin)
        return ERROR_FILEFORM;
    // Modules go to the module decoder, which plays them with the player's options.
    if (Contains(formatName_.c_str(), "libopenmpt") || Contains(formatName_.c_str(), "modplug"))
        return ERROR_FILEFORM;
    // Playlist-like inputs would make one "file" out of others it names.
    if (formatName_ == "hls" || formatName_ == "concat" || formatName_ == "ffmetadata")
        return ERROR_FILEFORM;
    // Lets stream detection read up to 2 MiB while it looks for parameters.
    fmt_->probesize = 2 * 1024 * 1024;
    if (avformat_find_stream_info(fmt_, nullptr) < 0)
        return ERROR_FILEFORM;

    bool hasVideo = false;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        const AVStream* st = fmt_->streams[i];
        // Attached pictures such as cover art do not count as video. Real video is allowed only
        // for ASF or MP4/MOV containers whose matching option is set.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (st->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            hasVideo = true;
    }
    if (hasVideo) {
        const bool asf = Contains(formatName_.c_str(), "asf");
        const bool mp4 =
            Contains(formatName_.c_str(), "mp4") || Contains(formatName_.c_str(), "mov");
        if (!((asf && options.allowWmaVideo) || (mp4 && options.allowMp4Video)))
            return ERROR_NOTAUDIO;
    }
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0)
        return ERROR_NOTAUDIO;
    if (codec == nullptr)
        return ERROR_FILEFORM;
    // Packets of every other stream are discarded by the demuxer, so decodeMore mostly sees this
    // stream's packets.
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        if (int(i) != stream_)
            fmt_->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = fmt_->streams[stream_];

    codec_ = avcodec_alloc_context3(codec);
    if (codec_ == nullptr || avcodec_parameters_to_context(codec_, st->codecpar) < 0)
        return ERROR_MEM;
    // One decoding thread.
    codec_->thread_count = 1;
    codec_->pkt_timebase = st->time_base;
    if (avcodec_open2(codec_, codec, nullptr) < 0)
        return ERROR_FILEFORM;
    format_.rate = codec_->sample_rate;
    format_.channels = codec_->ch_layout.nb_channels;
    // Rates outside 1000..768000 Hz and channel counts outside 1..kMaxChannels are rejected as
    // unsupported.
    if (format_.rate < 1000 || format_.rate > 768000 || format_.channels < 1 ||
        format_.channels > kMaxChannels)
        return ERROR_FILEFORM;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr)
        return ERROR_MEM;
    // Stream timestamps are measured from startPts_. seek adds it to the target and convertFrame
    // subtracts it from frame times.
    startPts_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;

    // The stream duration is used if known, otherwise the container's, which is in AV_TIME_BASE
    // units. Example: 180000000 units at 44100 Hz gives 7938000 frames.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        lengthFrames_ = av_rescale_q(st->duration, st->time_base, AVRational{1, format_.rate});
    else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
        lengthFrames_ = av_rescale(fmt_->duration, format_.rate, AV_TIME_BASE);
    if (lengthFrames_ > 0 && codec_->codec_id == AV_CODEC_ID_MP3) {
        // MP3 durations count the encoder delay and padding that decoding
        // drops; the encoder's info frame gives the exact count, else the
        // start time shows the delay at least.
        const int64_t exact = network_ || region_ ? -1 : Mp3SamplesOf(fmt_->url);
        // The exact count is only taken when it is within one second (format_.rate frames) of the
        // header estimate. Otherwise a positive start time is subtracted as the encoder delay.
        if (exact > 0 && std::llabs(exact - lengthFrames_) < format_.rate)
            lengthFrames_ = exact;
        else if (startPts_ > 0)
            lengthFrames_ =
                std::max<int64_t>(0, lengthFrames_ - av_rescale_q(startPts_, st->time_base,
                                                                  AVRational{1, format_.rate}));
    }
    if (network_) {
        // A network stream that cannot seek has no usable length, so its length is set to -1. Its
        // end is the size the server reports, or -1.
        seekable_ = fmt_->pb != nullptr && (fmt_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
        if (!seekable_)
            lengthFrames_ = -1;
        fileEnd_ = fmt_->pb != nullptr ? avio_size(fmt_->pb) : -1;
        if (fileEnd_ < 0)
            fileEnd_ = -1;
    }
    loadStaticTags();

    // Decode the first block now: a file FFmpeg merely guessed at fails here.
    if (!decodeMore())
        return ERROR_FILEFORM;
    // Sets the initial stream title and the byte counters before the first read.
    if (network_)
        pollNetworkMetadata();
    updateFileCounters();
    return ERROR_OK;
}

int64_t FfmpegDecoder::scanLength() {
    // Duration unknown from the headers: count the packets of a second reader.
    AVFormatContext* f = nullptr;
    // Opens a separate reader on the same URL with the already-known input format, so the main
    // demuxer's position is left untouched.
    if (fmt_->url == nullptr || avformat_open_input(&f, fmt_->url, fmt_->iformat, nullptr) < 0)
        return -1;
    int64_t total = -1;
    if (avformat_find_stream_info(f, nullptr) >= 0 && stream_ < int(f->nb_streams)) {
        AVPacket* p = av_packet_alloc();
        int64_t sum = 0;
        // Tracks the furthest pts + duration, giving the length even with gaps. Example: last
        // packet pts 88200, duration 1152, time base 1/44100, start 0 gives 89352 frames. Without
        // timestamps, the sum of durations is used instead.
        int64_t lastEnd = AV_NOPTS_VALUE;
        while (p != nullptr && av_read_frame(f, p) >= 0) {
            if (p->stream_index == stream_) {
                sum += std::max<int64_t>(p->duration, 0);
                if (p->pts != AV_NOPTS_VALUE)
                    lastEnd = std::max(lastEnd == AV_NOPTS_VALUE ? p->pts : lastEnd,
                                       p->pts + std::max<int64_t>(p->duration, 0));
            }
            av_packet_unref(p);
        }
        av_packet_free(&p);
        const AVRational tb = f->streams[stream_]->time_base;
        const int64_t units = lastEnd != AV_NOPTS_VALUE ? lastEnd - startPts_ : sum;
        if (units > 0)
            total = av_rescale_q(units, tb, AVRational{1, format_.rate});
    }
    avformat_close_input(&f);
    return total;
}

void FfmpegDecoder::loadStaticTags() {
    std::vector<std::string> fields;
    auto addDict = [&](const AVDictionary* dict) {
        const AVDictionaryEntry* e = nullptr;
        while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr)
            fields.push_back(std::string(e->key) + "=" + e->value);
    };
    // Container tags come before this stream's tags, each as "key=value".
    addDict(fmt_->metadata);
    addDict(fmt_->streams[stream_]->metadata);
    // For Ogg and FLAC the same fields are also offered as TAG_OGG.
    const bool vorbisStyle = formatName_ == "ogg" || formatName_ == "flac";
    std::string id3;
    if (!network_ && region_ == nullptr && fmt_->url != nullptr) {
        if (FILE* f = std::fopen(fmt_->url, "rb")) {
            char block[128];
            // An ID3v1 tag is the last 128 bytes of the file, beginning with "TAG". It is only
            // looked for in whole local files.
            if (fseeko(f, -128, SEEK_END) == 0 && std::fread(block, 1, 128, f) == 128 &&
                std::memcmp(block, "TAG", 3) == 0)
                id3.assign(block, 128);
            std::fclose(f);
        }
    }
    std::lock_guard lock(metaMutex_);
    metadata_ = fields;
    if (vorbisStyle)
        oggTags_ = fields;
    id3v1_ = id3;
}

void FfmpegDecoder::pollNetworkMetadata() {
    if (fmt_ == nullptr || fmt_->pb == nullptr)
        return;
    const std::string packet = Trimmed(OptString(fmt_->pb, "icy_metadata_packet"));
    if (packet.empty())
        return;
    {
        std::lock_guard lock(metaMutex_);
        // Unchanged or empty titles are ignored, so onMetadata fires only when the text actually
        // changes.
        if (packet == meta_)
            return;
        meta_ = packet;
    }
    // Called after the lock is released, so the callback can call tags() or headerBlock(), which
    // take metaMutex_.
    if (onMetadata)
        onMetadata();
}

void FfmpegDecoder::updateFileCounters() {
    if (fmt_ == nullptr || fmt_->pb == nullptr)
        return;
    // The region's pos is relative to the region, so its start is added to give an absolute file
    // offset.
    if (region_)
        fileCurrent_.store(region_->start + region_->pos);
    else
        fileCurrent_.store(avio_tell(fmt_->pb));
    // For network input, the download count is the bytes received so far; for files, it is the end
    // offset.
    fileDownload_.store(network_ ? fmt_->pb->bytes_read : fileEnd_);
}

bool FfmpegDecoder::convertFrame(AVFrame* frame) {
    const int inChannels = frame->ch_layout.nb_channels;
    if (frame->nb_samples <= 0 || inChannels <= 0 || frame->sample_rate <= 0)
        return false;
    const uint64_t inMask =
        frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0;
    // The resampler is rebuilt whenever a frame's rate, sample format, channel count or channel
    // mask differs from what it was set up for, which handles streams whose parameters change
    // midway.
    if (swr_ == nullptr || frame->sample_rate != swrInRate_ || frame->format != swrInFormat_ ||
        inChannels != swrInChannels_ || inMask != swrInMask_) {
        swr_free(&swr_);
        AVChannelLayout outLayout;
        // The input's layout is kept when the channel count matches. Otherwise the output uses the
        // default layout for format_.channels.
        if (inChannels == format_.channels)
            av_channel_layout_copy(&outLayout, &frame->ch_layout);
        else
            av_channel_layout_default(&outLayout, format_.channels);
        const int r = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_FLT, format_.rate,
                                          &frame->ch_layout, AVSampleFormat(frame->format),
                                          frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        if (r < 0 || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        swrInRate_ = frame->sample_rate;
        swrInFormat_ = frame->format;
        swrInChannels_ = inChannels;
        swrInMask_ = inMask;
    }
    // swr_get_out_samples gives an upper bound, so the buffer is grown to that size first and
    // trimmed to n afterwards.
    const int room = swr_get_out_samples(swr_, frame->nb_samples);
    if (room <= 0)
        return false;
    const size_t chans = size_t(format_.channels);
    // Already-consumed samples are removed before appending, so pending_ does not grow across
    // reads.
    if (pendingAt_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + long(pendingAt_));
        pendingAt_ = 0;
    }
    const size_t base = pending_.size();
    pending_.resize(base + size_t(room) * chans);
    auto* outPtr = reinterpret_cast<uint8_t*>(pending_.data() + base);
    const int n = swr_convert(swr_, &outPtr, room,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n <= 0) {
        pending_.resize(base);
        return false;
    }
    size_t keepFrom = 0;
    if (skipTo_ >= 0) {
        const int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) {
            skipTo_ = -1;
        } else {
            // The frame's first sample, as a frame index from the start of the stream. Frames
            // before skipTo_ are dropped. Example: skipTo_ 1000, first 900, n 1152 drops 100,
            // keeps 1052 and clears skipTo_. A frame that ends before the target is dropped whole
            // and skipTo_ stays set.
            const int64_t first = av_rescale_q(ts - startPts_, fmt_->streams[stream_]->time_base,
                                               AVRational{1, format_.rate});
            const int64_t drop = std::clamp<int64_t>(skipTo_ - first, 0, n);
            keepFrom = size_t(drop);
            if (drop < n)
                skipTo_ = -1;
        }
    }
    pending_.resize(base + size_t(n) * chans);
    if (keepFrom > 0)
        pending_.erase(pending_.begin() + long(base),
                       pending_.begin() + long(base + keepFrom * chans));
    // False when nothing was kept, so receiveFrames moves on to the next frame.
    return pending_.size() > base;
}

bool FfmpegDecoder::receiveFrames() {
    for (;;) {
        // EAGAIN means the decoder needs another packet. receiveFrames returns false and
        // decodeMore reads one.
        const int r = avcodec_receive_frame(codec_, frame_);
        if (r == AVERROR_EOF) {
            finished_ = true;
            return false;
        }
        if (r < 0)
            return false;
        const bool got = convertFrame(frame_);
        av_frame_unref(frame_);
        if (got)
            return true;
    }
}

// Returns true once at least one frame has been added to pending_. It returns false at the end of
// the stream, on abort, or after too many bad packets.
bool FfmpegDecoder::decodeMore() {
    while (!finished_ && !abort_.load()) {
        if (receiveFrames())
            return true;
        if (finished_)
            break;
        // The flush packet has already been sent and no frames came out, so the decoder is
        // drained.
        if (flushed_) {
            finished_ = true;
            break;
        }
        const int r = av_read_frame(fmt_, packet_);
        if (network_)
            pollNetworkMetadata();
        if (r < 0) {
            if (r == AVERROR(EAGAIN))
                continue;
            // On end of input or a read error, a null packet tells the decoder to release any
            // frames it still holds. Those frames are then collected by receiveFrames on the next
            // loop.
            avcodec_send_packet(codec_, nullptr);
            flushed_ = true;
            continue;
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_);
            continue;
        }
        const int s = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        if (s < 0 && s != AVERROR(EAGAIN)) {
            if (++badPackets_ > kMaxBadPackets)
                finished_ = true;
        } else {
            badPackets_ = 0;
        }
    }
    return false;
}

long FfmpegDecoder::read(float* out, long frames) {
    const size_t chans = size_t(format_.channels);
    long done = 0;
    while (done < frames) {
        // Counted in whole frames, interleaved at format_.channels samples each.
        const size_t have = (pending_.size() - pendingAt_) / chans;
        if (have == 0) {
            pending_.clear();
            pendingAt_ = 0;
            // Returns fewer frames than asked, possibly 0, once decodeMore has nothing more.
            if (!decodeMore())
                break;
            continue;
        }
        const size_t take = std::min(have, size_t(frames - done));
        std::copy_n(pending_.data() + pendingAt_, take * chans, out + size_t(done) * chans);
        pendingAt_ += take * chans;
        done += long(take);
    }
    updateFileCounters();
    return done;
}

bool FfmpegDecoder::seek(int64_t frame) {
    if (!seekable_ || frame < 0)
        return false;
    const AVRational tb = fmt_->streams[stream_]->time_base;
    // The frame index is converted into the stream's time base, measured from startPts_. A seek
    // that lands on a keyframe before the target leaves the exact trim to skipTo_.
    const int64_t ts = av_rescale_q(frame, AVRational{1, format_.rate}, tb) + startPts_;
    int r = avformat_seek_file(fmt_, stream_, INT64_MIN, ts, ts, 0);
    if (r < 0)
        r = av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD);
    // For frame 0 alone, a byte seek to fileStart_ is the last resort.
    if (r < 0 && frame == 0)
        r = av_seek_frame(fmt_, stream_, fileStart_, AVSEEK_FLAG_BYTE);
    if (r < 0)
        return false;
    // Everything decoded before the seek is thrown away, and the resampler is rebuilt from the
    // next frame.
    avcodec_flush_buffers(codec_);
    swr_free(&swr_);
    pending_.clear();
    pendingAt_ = 0;
    flushed_ = false;
    finished_ = false;
    badPackets_ = 0;
    skipTo_ = frame;
    updateFileCounters();
    return true;
}

uint32_t FfmpegDecoder::channelType() const {
    return CTYPE_STREAM;
}

bool FfmpegDecoder::tags(uint32_t kind, std::vector<std::string>* out) const {
    std::lock_guard lock(metaMutex_);
    const std::vector<std::string>* list = nullptr;
    switch (kind) {
    // TAG_META and TAG_ID3 each give a single string. The other kinds give lists. An empty value
    // returns false, and out may be null to just test whether a value is present.
    case TAG_META:
        if (meta_.empty())
            return false;
        if (out != nullptr)
            *out = {meta_};
        return true;
    case TAG_ID3:
        if (id3v1_.empty())
            return false;
        if (out != nullptr)
            *out = {id3v1_};
        return true;
    case TAG_ICY:
        list = &icy_;
        break;
    case TAG_HTTP:
        list = &http_;
        break;
    case TAG_OGG:
        list = &oggTags_;
        break;
    case TAG_FIELDS:
        list = &metadata_;
        break;
    default:
        return false;
    }
    if (list->empty())
        return false;
    if (out != nullptr)
        *out = *list;
    return true;
}

// FILEPOS_CURRENT and FILEPOS_DOWNLOAD are kept up to date by updateFileCounters. The end and
// start offsets are fixed once the input is open.
int64_t FfmpegDecoder::filePosition(uint32_t mode) const {
    switch (mode) {
    case FILEPOS_CURRENT:
        return fileCurrent_.load();
    case FILEPOS_DOWNLOAD:
        return fileDownload_.load();
    case FILEPOS_END:
        return fileEnd_;
    case FILEPOS_START:
        return fileStart_;
    default:
        return -1;
    }
}

// Each header line is ended by a NUL, and one more NUL marks the end of the block. With no lines,
// the block is a single NUL.
std::string FfmpegDecoder::headerBlock() const {
    std::lock_guard lock(metaMutex_);
    std::string block;
    for (const auto& line : http_) {
        block += line;
        block.push_back('\0');
    }
    block.push_back('\0');
    return block;
}

} // namespace ka
