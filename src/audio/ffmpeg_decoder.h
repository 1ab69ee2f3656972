// Decoder for everything FFmpeg reads: local files and http/https addresses.
// Delivers interleaved 16-bit frames at the source's own rate and layout.
//
// Threads: read/seek run on the channel's decoding side (under its lock);
// tags() and filePosition() may be called from any thread, so the metadata and
// byte counters they read are guarded by metaMutex_ / atomics. interrupt()
// may be called from any thread to break a blocked network read.
#pragma once

#include "audio/decoder.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace ka {

struct FfmpegOpenOptions {
    bool allowWmaVideo = false; // ASF files with a picture stream may open (audio only)
    bool allowMp4Video = false; // MP4/MOV files with a picture stream may open
    bool followPlaylists = true;
    int timeoutMs = 5000;
    std::string proxy; // "user:pass@host:port" or empty
};

class FfmpegDecoder : public Decoder {
public:
    ~FfmpegDecoder() override;

    // offset/length select a part of the file (0, 0 = all of it).
    static std::unique_ptr<FfmpegDecoder> OpenFile(const std::string& path, uint64_t offset,
                                                   uint64_t length,
                                                   const FfmpegOpenOptions& options, int* error);
    // http/https address; headerText receives the response header lines.
    static std::unique_ptr<FfmpegDecoder> OpenUrl(const std::string& url,
                                                  const FfmpegOpenOptions& options, int* error);

    StreamFormat format() const override { return format_; }
    long read(float* out, long frames) override;
    int64_t lengthFrames() const override { return lengthFrames_; }
    bool seek(int64_t frame) override;
    uint32_t channelType() const override;
    bool tags(uint32_t kind, std::vector<std::string>* out) const override;
    int64_t filePosition(uint32_t mode) const override;

    bool isNetwork() const { return network_; }
    bool seekable() const { return seekable_; }
    void interrupt() { abort_.store(true); }
    // Header lines joined with zero bytes and ended by an empty one (download status).
    std::string headerBlock() const;

private:
    FfmpegDecoder() = default;
    static int InterruptCallback(void* self);
    int openCommon(const FfmpegOpenOptions& options);
    bool decodeMore();
    bool receiveFrames();
    bool convertFrame(AVFrame* frame);
    void pollNetworkMetadata();
    void loadStaticTags();
    int64_t scanLength();
    void updateFileCounters();

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* swr_ = nullptr;
    int swrInRate_ = 0, swrInFormat_ = -1, swrInChannels_ = 0;
    uint64_t swrInMask_ = 0;
    struct RegionIo;
    std::unique_ptr<RegionIo> region_;

    int stream_ = -1;
    StreamFormat format_;
    int64_t lengthFrames_ = -1;
    int64_t startPts_ = 0;
    bool network_ = false;
    bool seekable_ = true;
    bool flushed_ = false;  // the decoder was sent its end-of-stream packet
    bool finished_ = false; // nothing more will come
    int badPackets_ = 0;
    int64_t skipTo_ = -1; // after a seek: drop frames before this one
    std::vector<float> pending_;
    size_t pendingAt_ = 0;

    std::atomic<bool> abort_{false};
    std::chrono::steady_clock::time_point deadline_{};
    std::atomic<bool> useDeadline_{false};

    mutable std::mutex metaMutex_;
    std::vector<std::string> metadata_; // "key=value"
    std::vector<std::string> oggTags_;
    std::string id3v1_;
    std::vector<std::string> icy_;
    std::vector<std::string> http_;
    std::string meta_;

    std::atomic<int64_t> fileCurrent_{-1};
    std::atomic<int64_t> fileDownload_{-1};
    int64_t fileEnd_ = -1;
    int64_t fileStart_ = 0;
    std::string formatName_;
};

} // namespace ka
