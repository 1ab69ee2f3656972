/*
 * Opens a media file with libavformat, reading only a limited stretch of headers. It records the
 * duration, the title tag and whether video or audio streams exist. It then picks the best video
 * stream, or the best audio stream when there is no video or the video is an attached picture, and
 * tries to decode that stream's first frame to judge playability. The decode test reads packets
 * from the same format context, so it runs last. Every FFmpeg object is held by a unique_ptr with
 * a closer, so each early return frees it.
 */
#include "audio/container_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace ka {

namespace {

constexpr int kMaxPackets = 400; // a stream that gives no frame in this many is broken

// The FFmpeg free functions take a pointer to the pointer, so each closer passes the address of
// its own copy.
struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Whether the stream's first frame decodes.
bool FirstFrameDecodes(AVFormatContext* fmt, int index) {
    const AVCodecParameters* par = fmt->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return false;
    std::unique_ptr<AVCodecContext, CodecCloser> ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0)
        return false;
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return false;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    // Packets of other streams are skipped but still count toward the limit. A decoder that needs
    // several packets before its first frame keeps the loop going. A read failure (end or error)
    // flushes the decoder with a null packet, and if that yields no frame the stream is judged
    // broken.
    for (int n = 0; n < kMaxPackets; ++n) {
        const int read = av_read_frame(fmt, packet.get());
        const bool ours = read >= 0 && packet->stream_index == index;
        if (read >= 0 && !ours) {
            av_packet_unref(packet.get());
            continue;
        }
        // At the end, drain what the decoder holds.
        const int sent = avcodec_send_packet(ctx.get(), read >= 0 ? packet.get() : nullptr);
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
            return false;
        if (avcodec_receive_frame(ctx.get(), frame.get()) == 0)
            return true;
        if (read < 0)
            return false;
    }
    return false;
}

} // namespace

ContainerInfo ProbeContainer(const std::string& path) {
    ContainerInfo info;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return info;
    // Headers are enough: the player reads the rest itself, so the probe
    // looks at little before the video starts.
    raw->probesize = 1 << 20;
    raw->max_analyze_duration = AV_TIME_BASE / 2;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return info; // the context is freed on failure
    std::unique_ptr<AVFormatContext, InputCloser> fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0)
        return info;
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        info.durationMs = double(fmt->duration) / (AV_TIME_BASE / 1000.0);
    if (const AVDictionaryEntry* t = av_dict_get(fmt->metadata, "title", nullptr, 0))
        info.title = t->value;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        // Attached pictures, such as cover art in an audio file, do not count as video.
        if (type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            info.hasVideo = true;
        else if (type == AVMEDIA_TYPE_AUDIO)
            info.hasAudio = true;
    }
    int best = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best < 0 || (fmt->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        best = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    info.playable = best >= 0 && FirstFrameDecodes(fmt.get(), best);
    return info;
}

} // namespace ka
