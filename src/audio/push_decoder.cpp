/*
 * Queue behind a push stream. Callers append interleaved frames under the mutex and wake the
 * reader, which sleeps until there are frames, an end or an interrupt. After end(), reads drain
 * what is left and then return 0.
 */
#include "audio/push_decoder.h"

#include <algorithm>

namespace ka {

long PushQueue::read(float* out, long frames) {
    std::unique_lock lock(mutex_);
    // The interrupt is checked before the data, so frames still queued are dropped when the
    // channel shuts down.
    ready_.wait(lock, [this] { return !queue_.empty() || ended_ || interrupted_; });
    if (interrupted_)
        return 0;
    // Returns what is queued, up to `frames`, without waiting to fill the request. A negative
    // request counts as 0.
    const size_t n = std::min(queue_.size() / channels_, size_t(std::max(frames, 0L)));
    std::copy_n(queue_.begin(), n * channels_, out);
    queue_.erase(queue_.begin(), queue_.begin() + long(n * channels_));
    return long(n);
}

int64_t PushQueue::put(const float* frames, uint32_t count) {
    int64_t queued;
    {
        std::lock_guard lock(mutex_);
        if (ended_ || interrupted_)
            return -1;
        queue_.insert(queue_.end(), frames, frames + size_t(count) * channels_);
        // The count is taken under the lock, so it includes these frames.
        queued = int64_t(queue_.size() / channels_);
    }
    ready_.notify_all();
    return queued;
}

void PushQueue::end() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    ready_.notify_all();
}

void PushQueue::interrupt() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    ready_.notify_all();
}

} // namespace ka
