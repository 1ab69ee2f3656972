// Hands a parameter block from a control thread to the audio thread.
// The writer copies under a short lock and raises a flag; the audio thread
// takes the block only when it gets the lock without waiting, so process()
// never blocks and never allocates (T must be trivially copyable).
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>

namespace ka::dsp {

template <typename T> class ParamSlot {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit ParamSlot(const T& initial) : pending_(initial), published_(initial) {}

    void publish(const T& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = value;
        published_ = value;
        dirty_.store(true, std::memory_order_release);
    }
    // Last block handed in (for read-back); control threads only.
    T published() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return published_;
    }
    // Audio thread: copies a new block into *out when one is waiting.
    bool take(T* out) {
        if (!dirty_.load(std::memory_order_acquire))
            return false;
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock())
            return false; // next block then
        *out = pending_;
        dirty_.store(false, std::memory_order_relaxed);
        return true;
    }

private:
    mutable std::mutex mutex_;
    T pending_;
    T published_;
    std::atomic<bool> dirty_{true};
};

} // namespace ka::dsp
