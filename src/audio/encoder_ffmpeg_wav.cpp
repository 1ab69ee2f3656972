// WAV files in one of FFmpeg's WAV-compatible codecs (the "system codec"
// choice): the samples are converted by libswresample to what the codec
// takes, encoded by libavcodec and written by libavformat's WAV muxer. As
// with the plain writer, the header sizes are brought up to date every
// half second so an interrupted recording stays readable.
#include "audio/encoder.h"
#include "audio/kaudio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <chrono>

namespace ka {

namespace {

// Pairs an FFmpeg encoder name with the label reported to callers; the same table feeds both the
// name check and the list of available codecs.
struct CodecChoice {
    const char* name;
    const char* description;
};

// EncodeGetWavCodecs reports entries in this order, and only those whose encoder exists in the
// linked FFmpeg build.
constexpr CodecChoice kWavCodecs[] = {
    {"pcm_u8", "PCM 8-bit"},
    {"pcm_s16le", "PCM 16-bit"},
    {"pcm_s24le", "PCM 24-bit"},
    {"pcm_s32le", "PCM 32-bit"},
    {"pcm_f32le", "IEEE float 32-bit"},
    {"pcm_alaw", "CCITT A-Law"},
    {"pcm_mulaw", "CCITT µ-Law"},
    {"adpcm_ima_wav", "IMA ADPCM"},
    {"adpcm_ms", "Microsoft ADPCM"},
    {"libgsm_ms", "GSM 6.10"},
};

// The comparison is exact and case-sensitive. OpenCodecWav returns null for any name outside this
// table, so the WAV muxer only receives one of these encoders.
bool IsWavCodec(const std::string& name) {
    for (const auto& c : kWavCodecs)
        if (name == c.name)
            return true;
    return false;
}

// Float input goes through swr_ into a FIFO, is cut into codec-sized frames, then encoded and
// muxed. write() and finish() do nothing until open() has succeeded, because both check open_.
class CodecWavEncoder : public Encoder {
public:
    // finish() runs first, so the trailer is written while every context still exists. A partly
    // failed open() is then released by this same sequence.
    ~CodecWavEncoder() override {
        finish();
        swr_free(&swr_);
        av_audio_fifo_free(fifo_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&ctx_);
        if (fmt_) {
            // pb is set only after avio_open succeeds; closing it also closes the output file.
            if (fmt_->pb)
                avio_closep(&fmt_->pb);
            avformat_free_context(fmt_);
        }
    }

    bool open(const std::string& path, const AVCodec* codec, const EncodeFormat& in) {
        in_ = in;
        if (avformat_alloc_output_context2(&fmt_, nullptr, "wav", path.c_str()) < 0 || !fmt_)
            return false;
        ctx_ = avcodec_alloc_context3(codec);
        if (!ctx_)
            return false;
        // GSM is forced to mono at 8 kHz. Other non-PCM codecs are capped at two channels, and PCM
        // keeps every input channel. For example, 6-channel input gives 2 channels with adpcm_ms
        // and 6 with pcm_s16le.
        const bool gsm = std::string(codec->name) == "libgsm_ms";
        int channels = gsm ? 1 : std::min(in.channels, 2);
        if (std::string(codec->name).rfind("pcm_", 0) == 0)
            channels = in.channels;
        av_channel_layout_default(&ctx_->ch_layout, channels);
        ctx_->sample_rate = gsm ? 8000 : in.rate;
        // The codec's first listed sample format is used, and swr_ converts to it, so callers
        // never have to match it.
        ctx_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        ctx_->bit_rate = 0;
        if (fmt_->oformat->flags & AVFMT_GLOBALHEADER)
            ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(ctx_, codec, nullptr) < 0)
            return false;
        AVStream* st = avformat_new_stream(fmt_, nullptr);
        if (!st || avcodec_parameters_from_context(st->codecpar, ctx_) < 0)
            return false;
        // One tick per output sample, so the timestamps rescaled in encode() count samples.
        st->time_base = AVRational{1, ctx_->sample_rate};
        if (avio_open(&fmt_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        if (avformat_write_header(fmt_, nullptr) < 0)
            return false;
        // This is where sample data begins. updateSizes() uses it as the lower bound and patches
        // the data size in the 4 bytes just before it.
        dataStart_ = avio_tell(fmt_->pb);
        AVChannelLayout inLayout;
        av_channel_layout_default(&inLayout, in.channels);
        // Input is one interleaved float plane at the caller's rate and channel count. swr_
        // remixes, resamples and converts it to the codec's layout, rate and format.
        if (swr_alloc_set_opts2(&swr_, &ctx_->ch_layout, ctx_->sample_fmt, ctx_->sample_rate,
                                &inLayout, AV_SAMPLE_FMT_FLT, in.rate, 0, nullptr) < 0 ||
            swr_init(swr_) < 0)
            return false;
        // Fixed-size codecs get exactly their own frame size; PCM and variable-size codecs get
        // 1024-sample frames. The FIFO starts at four frames and grows when written past that.
        frameSize_ =
            (ctx_->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
                ? ctx_->frame_size
                : 1024;
        fifo_ = av_audio_fifo_alloc(ctx_->sample_fmt, channels, frameSize_ * 4);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        lastHeader_ = std::chrono::steady_clock::now();
        // open_ becomes true only when the FIFO, frame and packet were all allocated.
        open_ = fifo_ && frame_ && packet_;
        return open_;
    }

    bool write(const float* samples, uint32_t frames) override {
        if (!open_ || failed_)
            return false;
        // This is an upper bound for this input plus whatever swr_ still holds back, so the buffer
        // allocated below is never too small.
        const int outMax = swr_get_out_samples(swr_, int(frames));
        if (outMax > 0) {
            uint8_t** planes = nullptr;
            if (av_samples_alloc_array_and_samples(&planes, nullptr, ctx_->ch_layout.nb_channels,
                                                   outMax, ctx_->sample_fmt, 0) < 0)
                return fail();
            // Interleaved float is a single plane, so one pointer carries every channel.
            const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(samples)};
            const int n = swr_convert(swr_, planes, outMax, inPlanes, int(frames));
            if (n > 0)
                av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), n);
            // The allocation made one sample buffer, reached through planes[0], plus the pointer
            // array. Both must be freed.
            av_freep(&planes[0]);
            av_freep(&planes);
            if (n < 0)
                return fail();
        }
        // Only whole frames are encoded here; the remainder stays in the FIFO for the next call or
        // for finish().
        if (!drain(false))
            return fail();
        const auto now = std::chrono::steady_clock::now();
        if (now - lastHeader_ >= std::chrono::milliseconds(500)) {
            updateSizes();
            lastHeader_ = now;
        }
        return true;
    }

    // open_ is cleared first, so a second call, including the one from the destructor, returns at
    // once. After a failure, nothing more is encoded, but the trailer is still written.
    void finish() override {
        if (!open_)
            return;
        open_ = false;
        if (!failed_) {
            // drain(true) pads the last short frame with silence. encode(nullptr) then flushes
            // packets the codec is still holding.
            drain(true);
            encode(nullptr);
        }
        av_write_trailer(fmt_);
        avio_flush(fmt_->pb);
    }

    bool active() const override { return open_ && !failed_; }

private:
    bool fail() {
        failed_ = true;
        return false;
    }

    // Encodes whole codec frames from the FIFO (and the short last one at the end).
    bool drain(bool all) {
        // Example with frameSize_ 1024 and 2500 samples queued: with all false, two frames are
        // encoded and 452 samples stay. With all true, a third frame carries those 452.
        while (av_audio_fifo_size(fifo_) >= frameSize_ || (all && av_audio_fifo_size(fifo_) > 0)) {
            const int n = std::min(frameSize_, av_audio_fifo_size(fifo_));
            av_frame_unref(frame_);
            // The buffer is always sized for a full frame, and the silence below fills the part
            // the FIFO cannot supply.
            frame_->nb_samples = frameSize_;
            frame_->format = ctx_->sample_fmt;
            frame_->sample_rate = ctx_->sample_rate;
            if (av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout) < 0 ||
                av_frame_get_buffer(frame_, 0) < 0)
                return false;
            av_samples_set_silence(frame_->data, 0, frameSize_, ctx_->ch_layout.nb_channels,
                                   ctx_->sample_fmt);
            av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), n);
            // Codecs that accept any frame size get only the n real samples. Fixed-size codecs get
            // the full frame, with its padded tail.
            if (ctx_->frame_size == 0 ||
                (ctx_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
                frame_->nb_samples = n;
            // pts_ counts samples in the 1/sample_rate time base and advances by the samples
            // actually sent.
            frame_->pts = pts_;
            pts_ += frame_->nb_samples;
            if (!encode(frame_))
                return false;
        }
        return true;
    }

    // A null frame puts the codec into drain mode. EAGAIN means it needs more input and EOF means
    // it is fully drained; both count as success.
    bool encode(AVFrame* f) {
        if (avcodec_send_frame(ctx_, f) < 0)
            return false;
        for (;;) {
            const int r = avcodec_receive_packet(ctx_, packet_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            packet_->stream_index = 0;
            av_packet_rescale_ts(packet_, ctx_->time_base, fmt_->streams[0]->time_base);
            if (av_write_frame(fmt_, packet_) < 0)
                return false;
        }
    }

    // The RIFF size at offset 4 becomes the file length minus 8, and the data size becomes the
    // bytes after dataStart_. Example: with end 1044 and dataStart_ 44, these are 1036 and 1000.
    // Seeking back to end lets muxing keep appending.
    void updateSizes() {
        AVIOContext* pb = fmt_->pb;
        avio_flush(pb);
        const int64_t end = avio_tell(pb);
        // Both fields are 32-bit, so the patch is skipped once the file passes that size.
        if (end < dataStart_ || end > 0xFFFFFFFFll)
            return;
        avio_seek(pb, 4, SEEK_SET);
        avio_wl32(pb, uint32_t(end - 8));
        avio_seek(pb, dataStart_ - 4, SEEK_SET);
        avio_wl32(pb, uint32_t(end - dataStart_));
        avio_seek(pb, end, SEEK_SET);
        avio_flush(pb);
    }

    EncodeFormat in_;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* ctx_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int frameSize_ = 1024;
    // This is the timestamp, in samples, of the next frame sent to the codec.
    int64_t pts_ = 0;
    int64_t dataStart_ = 0;
    bool open_ = false;
    bool failed_ = false;
    std::chrono::steady_clock::time_point lastHeader_;
};

} // namespace

std::vector<WavCodec> EncodeGetWavCodecs() {
    std::vector<WavCodec> out;
    for (const auto& c : kWavCodecs)
        if (avcodec_find_encoder_by_name(c.name) != nullptr)
            out.push_back({c.name, c.description});
    return out;
}

// A name outside the table, an encoder missing from the build, or any failed step in open() gives
// null. The partly opened encoder is then destroyed through its unique_ptr.
std::unique_ptr<Encoder> OpenCodecWav(const std::string& path, const std::string& codec,
                                      const EncodeFormat& f) {
    if (!IsWavCodec(codec))
        return nullptr;
    const AVCodec* c = avcodec_find_encoder_by_name(codec.c_str());
    if (!c)
        return nullptr;
    auto enc = std::make_unique<CodecWavEncoder>();
    if (!enc->open(path, c, f))
        return nullptr;
    return enc;
}

} // namespace ka
