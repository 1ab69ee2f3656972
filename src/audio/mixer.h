// The output mixer. The output callback (SDL's audio thread or the silent
// device's thread) calls render(); it reads channel pointers from a fixed
// table of atomic slots, pulls each playing channel's ring buffer and never
// blocks, locks or allocates.
//
// Removing a channel: clear its slot, then waitIdle(). The callback bumps
// `pass_` on entry and on exit (odd = inside), so once the count is even or
// has moved on, no callback can still hold the removed pointer.
#pragma once

#include <atomic>
#include <cstdint>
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

    bool add(Channel* channel);    // false when every slot is taken
    void remove(Channel* channel); // returns once the callback no longer uses it
    void waitIdle() const;

    // Interleaved stereo 16-bit output of `frames` frames.
    void render(int16_t* out, uint32_t frames);

private:
    std::atomic<Channel*> slots_[kSlots];
    std::atomic<uint64_t> pass_{0};
    std::atomic<uint32_t> rate_{44100};
    std::vector<float> accum_;
};

} // namespace ka
