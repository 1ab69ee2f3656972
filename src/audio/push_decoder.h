// The decoder of a push stream: frames handed in by the caller (a video
// player's sound) come out in order. With nothing queued, a read waits until
// frames arrive, the stream is ended or the channel shuts down, so the
// output simply runs dry (silence) meanwhile and never reaches an end.
#pragma once

#include "audio/decoder.h"
#include "audio/kaudio.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace ka {

// Shared by the decoder (the channel's thread reads) and the callers (put).
class PushQueue {
public:
    explicit PushQueue(int channels) : channels_(size_t(channels)) {}
    long read(float* out, long frames);               // waits for frames, the end or an interrupt
    int64_t put(const float* frames, uint32_t count); // frames queued afterwards; -1 once ended
    void end();                                       // what is queued plays, then the stream ends
    void interrupt(); // the channel is shutting down: reads return at once

private:
    const size_t channels_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<float> queue_;
    bool ended_ = false;
    bool interrupted_ = false;
};

class PushDecoder final : public Decoder {
public:
    PushDecoder(int rate, int channels, std::shared_ptr<PushQueue> queue)
        : format_{rate, channels}, queue_(std::move(queue)) {}

    StreamFormat format() const override { return format_; }
    long read(float* out, long frames) override { return queue_->read(out, frames); }
    int64_t lengthFrames() const override { return -1; }
    bool seek(int64_t) override { return false; }
    uint32_t channelType() const override { return CTYPE_STREAM; }

private:
    const StreamFormat format_;
    std::shared_ptr<PushQueue> queue_;
};

} // namespace ka
