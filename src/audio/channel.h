// One channel of the library: a decoder, its effect chain and, for a playable
// channel, the thread that decodes ahead into the ring the mixer reads.
//
// Signal path (32-bit float all the way): decoder -> effects and DSP
// procedures at the file's rate -> resampler to the device rate (the rate
// attribute moves its input rate) -> ring -> mixer (volume, pan, stereo
// fold-down) -> the output's last stage (limiter, dither to 16 bits). The
// 16-bit byte positions, lengths, sample blocks and levels of the API are
// views derived from it.
//
// Threads that touch a channel:
//  - API callers (any thread): control, position, attributes, data, tags.
//  - the decoding thread (playable channels only): pulls the decoder through
//    the effect chain and the resampler into the ring, checks position/end
//    signals. It sleeps until the ring has room, and without a timeout while
//    the channel is paused or stopped.
//  - the output callback: mixInto() only; it reads atomics and the ring and
//    writes the history the data calls read. No locks.
//  - a tempo channel's decoding thread pulls its source channel through pull().
//
// The code is split by seam: channel.cpp (life, control, position,
// attributes, chain), channel_decode.cpp (decoding thread, refill, rate
// conversion), channel_data.cpp (mixing, history, data, level, tags) and
// channel_syncs.cpp (signals).
//
// Lock order (outer first): a tempo channel's decoderMutex_ -> its source's
// decoderMutex_ -> chainMutex_ -> syncMutex_ -> SyncDispatcher's queue lock.
// The library's handle table lock is never held while calling in here.
#pragma once

#include "audio/decoder.h"
#include "audio/effect.h"
#include "audio/kaudio.h"
#include "audio/resampler.h"
#include "audio/ring_buffer.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ka {

class Mixer;
class SyncDispatcher;

class Channel {
public:
    Channel(Handle handle, std::unique_ptr<Decoder> decoder, uint32_t flags, std::string filename,
            Mixer& mixer, SyncDispatcher& dispatcher);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Starts the decoding thread of a playable channel.
    void start(std::function<void(Handle)> autoFree, std::function<uint32_t()> bufferMs);
    // Stops everything and fires the free signal; the channel is dead afterwards.
    void shutdown();
    // Called when the decoder may be blocked in a network read (before shutdown).
    void setInterrupt(std::function<void()> interrupt) { interrupt_ = std::move(interrupt); }
    // The decoder's tags() and filePosition() guard themselves, so they are
    // asked without waiting for a decode step (which may wait on the network).
    void setLockFreeQueries(bool on) { lockFreeQueries_ = on; }
    // The channel this one reads from (a tempo stream's source), kept alive by it.
    void setSource(std::shared_ptr<Channel> source, bool freeWithThis);
    std::shared_ptr<Channel> source() const { return source_; }
    bool freesSource() const { return freeSource_; }

    Handle handle() const { return handle_; }
    bool isDecodingChannel() const { return (flags_ & STREAM_DECODE) != 0; }
    bool isDead() const { return dead_.load(); }
    StreamFormat format() const { return format_; }
    uint32_t flags() const { return flags_; }
    uint32_t channelType() const { return ctype_; }
    const std::string& filename() const { return filename_; }
    bool claimAsSource(); // a decoding channel feeds at most one tempo stream
    void releaseAsSource() { claimed_.store(false); }

    // Decoding channels: decode, process and advance (any thread).
    long pull(float* out, long frames);

    // Control.
    bool play(bool restart);
    bool pause();
    bool stop();
    // Decodes ahead and starts on the output right after `current`'s last
    // frame (the mixer hands over within the block it runs dry).
    bool cueAfter(Channel& current);
    uint32_t activity() const;
    // The mixer took the channel out because the output device is gone:
    // stopped, and the device-failure signal fired with `code`.
    void outputLost(int code);

    // Position in frames of the channel's own format: what is heard now (the
    // audio still in the ring, the converter, SoundTouch and the output
    // device is taken off what was decoded).
    int64_t lengthFrames() const { return length_.load(); }
    int64_t positionFrames() const;
    // Frames this channel's decoder gave since the last seek, plus where it was.
    int64_t decodedPositionFrames() const { return seekBase_.load() + produced_.load(); }
    bool setPositionFrames(int64_t frame);
    int64_t filePosition(uint32_t mode);

    // Attributes.
    bool setAttribute(uint32_t attrib, float value);
    bool getAttribute(uint32_t attrib, float* value) const;

    // Data: latest post-effect samples of a playing channel, or pulled ones.
    int32_t getData(void* buffer, uint32_t length);
    uint32_t level();
    bool tags(uint32_t kind, std::vector<std::string>* out);

    // Effect chain: effects and DSP procedures in descending priority.
    void addEffect(uint32_t id, std::shared_ptr<Effect> effect, int priority);
    void addDsp(uint32_t id, std::shared_ptr<DspProc> proc, int priority);
    bool removeChainEntry(uint32_t id);
    std::shared_ptr<Effect> effect(uint32_t id);
    // An effect's parameters changed: what is buffered but not heard is
    // processed again, so the change is heard within a device buffer.
    void refillAfterParameterChange();

    // Syncs.
    void addSync(uint32_t id, uint32_t type, uint64_t param, std::shared_ptr<SyncProc> proc);
    bool removeSync(uint32_t id);

    // Output callback only. mixInto returns the frames it mixed and sets
    // *ended when the channel's last frame was among them; takeOver starts a
    // cued channel there and mixes the rest of the block.
    uint32_t mixInto(float* accum, uint32_t frames, uint32_t outRate, bool* ended = nullptr);
    void takeOver(float* accum, uint32_t frames, uint32_t outRate);

private:
    struct ChainEntry {
        uint32_t id;
        int priority;
        std::shared_ptr<Effect> effect;
        std::shared_ptr<DspProc> dsp;
    };
    struct SyncEntry {
        uint32_t id;
        uint32_t type;
        uint64_t param;
        std::shared_ptr<SyncProc> proc;
        bool fired = false;
    };
    enum State : int { Stopped = 0, Playing = 1, Cued = 2, Paused = 3 };

    long pullLocked(float* out, long frames);
    long decodeChunkLocked(float* out, long frames);
    void applyPendingLocked();
    void decodeLoop();
    // One step of the decoding thread; the time it may sleep afterwards (ms,
    // -1: until woken).
    int decodeStepLocked(std::vector<float>& buf);
    void updateResamplerLocked();
    void writeRing(const float* frames, size_t count);
    // Source frames one ring frame stands for (rate conversion and tempo).
    double sourcePerRingFrame() const;
    void refillAfterChainChange();
    void refillLocked(bool resetEffects);
    void wakeDecoder();
    void checkPositionSyncs(int64_t posFrames);
    // Source frames from posFrames to the earliest position signal still to
    // be given; -1 when none waits.
    int64_t framesToNextPositionSync(int64_t posFrames);
    void fireSyncs(uint32_t type, uint32_t data);
    void finishPlayback();
    bool seekLocked(int64_t frame);
    size_t latestFrames(float* out, size_t frames) const;

    const Handle handle_;
    std::unique_ptr<Decoder> decoder_;
    const uint32_t flags_;
    const std::string filename_;
    StreamFormat format_;
    uint32_t ctype_ = CTYPE_STREAM;
    Mixer& mixer_;
    SyncDispatcher& dispatcher_;
    std::function<void(Handle)> autoFree_;
    std::function<uint32_t()> bufferMs_;
    std::function<void()> interrupt_;
    std::shared_ptr<Channel> source_;
    bool freeSource_ = false;
    std::atomic<bool> claimed_{false};
    bool lockFreeQueries_ = false;

    // Decoder access; held by the decoding thread while it decodes a chunk.
    mutable std::mutex decoderMutex_;

    std::atomic<int64_t> length_{-1};

    // Attributes decoders handle themselves, applied by the decoding side.
    mutable std::mutex attribMutex_;
    std::map<uint32_t, float> pendingAttribs_;
    std::map<uint32_t, float> decoderAttribs_;

    std::mutex chainMutex_;
    std::vector<ChainEntry> chain_;

    std::mutex syncMutex_;
    std::vector<SyncEntry> syncs_;

    // Playback state shared with the mixer.
    std::atomic<int> state_{Stopped};
    std::atomic<bool> blocked_{false}; // mixer skips the channel while set
    std::atomic<bool> eof_{false};
    std::atomic<bool> allQueued_{false}; // eof_ and nothing left outside the ring
    std::atomic<bool> endFired_{false};
    std::atomic<bool> dead_{false};
    std::atomic<int64_t> seekBase_{0};
    std::atomic<int64_t> produced_{0}; // frames the decoder gave since seekBase_
    std::atomic<float> volume_{1.f};
    std::atomic<float> pan_{0.f};
    std::atomic<float> freq_{0.f}; // rate attribute (plain or tempo stream); 0 = native
    // Source frames per output frame of a tempo stream (tempo only).
    std::atomic<double> speed_{1.0};
    std::unique_ptr<SampleRing> ring_; // device-rate frames of the channel's channel count
    // Decoding thread only.
    std::unique_ptr<Resampler> resampler_;
    std::vector<float> resampled_;
    std::vector<float>
        converted_; // the converter's output of one step, kept to spare an allocation
    std::atomic<double> ratio_{1.0};         // input frames per ring frame of the converter
    std::atomic<double> converterHeld_{0};   // ring frames still inside the converter
    std::atomic<uint64_t> endAtRendered_{0}; // mixer frame count after which the end is heard

    std::vector<float> mixScratch_; // output callback only

    // Recent samples heard, for data and level calls (written by the mixer
    // only). Two samples a word, the earlier in the low half: one atomic
    // store per pair of samples, and no sample is ever seen torn.
    std::unique_ptr<std::atomic<uint64_t>[]> history_;
    size_t historyFrames_ = 0;
    std::atomic<uint64_t> historyWritten_{0};

    bool stalled_ = false; // decoding thread only
    // Nothing is decoded ahead before the first play, so effects, DSP and
    // attributes set between creation and play apply from the first sample.
    std::atomic<bool> started_{false};
    std::atomic<bool> refillWanted_{false}; // the chain changed while audio was buffered
    std::atomic<bool> resetWanted_{false};  // ...by an added or removed entry
    std::thread thread_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool wakeRequested_ = false; // guarded by wakeMutex_
    std::atomic<bool> quit_{false};
};

} // namespace ka
