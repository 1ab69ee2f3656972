// The output mixer. The output callback (SDL's audio thread or the silent
// device's thread) calls render(); it reads channel pointers from a fixed
// table of atomic slots, pulls each playing channel's ring buffer and never
// blocks, locks or allocates.
//
// The mix is 32-bit float; the last stage (OutputStage) turns it into the
// device's 16-bit samples once.
//
// A gapless hand-over: the callback starts the cued channel in the block the
// ending one runs dry, at the frame after its last one, whatever the order
// of their slots.
//
// Removing a channel: clear its slot, then waitIdle(). The callback bumps
// `pass_` on entry and on exit (odd = inside), so once the count is even or
// has moved on, no callback can still hold the removed pointer.
#pragma once

#include "audio/output_stage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace ka {

class Channel;

class Mixer {
public:
    static constexpr int kSlots = 128;
    static constexpr uint32_t kMaxBlock = 4096; // frames mixed per step

    Mixer();
    void setRate(uint32_t rate) { rate_.store(rate); }
    uint32_t rate() const { return rate_.load(); }
    // Frames rendered so far, and frames the device still holds after a
    // render (played after it): position and end signals allow for them.
    uint64_t rendered() const { return rendered_.load(std::memory_order_acquire); }
    void setLatency(uint32_t frames) { latency_.store(frames); }
    uint32_t latency() const { return latency_.load(std::memory_order_relaxed); }

    bool add(Channel* channel);    // false when every slot is taken
    void remove(Channel* channel); // returns once the callback no longer uses it (and uncues it)
    // Gapless hand-over: in the block where `from` mixes its last frame,
    // `to` (added, cued) starts at the next frame. One at a time.
    void cue(Channel* from, Channel* to);
    // Cancels the hand-over `channel` is part of; the callback no longer
    // uses it for one afterwards.
    void uncue(Channel* channel);
    // Told (on the adding or removing thread) when the first channel comes
    // and the last one goes: the output sleeps while nothing plays.
    void setBusyListener(std::function<void(bool busy)> listener);
    void waitIdle() const;
    // The output device could not be opened again: every channel in the mix
    // is taken out of it, stopped and told (with the error code), at once,
    // so a channel started afterwards makes the output try again.
    void outputFailed(int code);

    // Interleaved stereo 16-bit output of `frames` frames.
    void render(int16_t* out, uint32_t frames);

private:
    std::atomic<Channel*> slots_[kSlots];
    std::atomic<Channel*> cueFrom_{nullptr}; // set under busyMutex_; cleared by either side
    std::atomic<Channel*> cueTo_{nullptr};
    std::mutex busyMutex_; // add() and remove() only, never the callback
    int used_ = 0;
    std::function<void(bool)> busyListener_;
    std::atomic<uint64_t> rendered_{0};
    std::atomic<uint32_t> latency_{0};
    std::atomic<uint64_t> pass_{0};
    std::atomic<uint32_t> rate_{44100};
    std::vector<float> accum_;
    OutputStage stage_; // output callback only
};

} // namespace ka
