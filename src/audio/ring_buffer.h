// Single-producer single-consumer ring of samples. The decoding thread
// writes, the output callback reads; neither side ever blocks, locks or
// allocates. reset() may only run while both sides are known to be idle
// (the channel excludes them before it calls it).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ka {

template <typename T> class Ring {
public:
    explicit Ring(size_t minCapacity) {
        size_t cap = 1;
        while (cap < minCapacity)
            cap <<= 1;
        buffer_.assign(cap, T{});
        mask_ = cap - 1;
    }

    size_t capacity() const { return buffer_.size(); }
    size_t readable() const {
        return size_t(head_.load(std::memory_order_acquire) -
                      tail_.load(std::memory_order_acquire));
    }
    size_t writable() const { return capacity() - readable(); }
    // Samples the reader has taken since the last reset.
    uint64_t readCount() const { return tail_.load(std::memory_order_acquire); }

    // Producer side: copies up to n samples, returns how many were taken.
    size_t write(const T* src, size_t n) {
        const uint64_t head = head_.load(std::memory_order_relaxed);
        const uint64_t tail = tail_.load(std::memory_order_acquire);
        n = std::min(n, capacity() - size_t(head - tail));
        for (size_t i = 0; i < n;) {
            const size_t at = size_t((head + i) & mask_);
            const size_t run = std::min(n - i, capacity() - at);
            std::copy_n(src + i, run, buffer_.data() + at);
            i += run;
        }
        head_.store(head + n, std::memory_order_release);
        return n;
    }

    // Consumer side: moves up to n samples out, returns how many were moved.
    size_t read(T* dst, size_t n) {
        return readInPlace(n, [dst](const T* from, size_t count, size_t offset) {
            std::copy_n(from, count, dst + offset);
        });
    }

    // Consumer side, without a copy: hands up to n samples to
    // use(samples, count, offset) where they lie, in at most two runs
    // (offset: samples handed before), then frees them; returns how many.
    template <typename Use> size_t readInPlace(size_t n, Use&& use) {
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        const uint64_t head = head_.load(std::memory_order_acquire);
        n = std::min(n, size_t(head - tail));
        for (size_t i = 0; i < n;) {
            const size_t at = size_t((tail + i) & mask_);
            const size_t run = std::min(n - i, capacity() - at);
            use(static_cast<const T*>(buffer_.data() + at), run, i);
            i += run;
        }
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

    // Drops all but the oldest n readable samples. Like reset(), only while
    // the reader is known to be idle.
    void keepFirst(size_t n) {
        const uint64_t tail = tail_.load(std::memory_order_acquire);
        const uint64_t head = head_.load(std::memory_order_relaxed);
        head_.store(tail + std::min<uint64_t>(n, head - tail), std::memory_order_release);
    }

    void reset() {
        head_.store(0, std::memory_order_release);
        tail_.store(0, std::memory_order_release);
    }

private:
    std::vector<T> buffer_;
    size_t mask_ = 0;
    std::atomic<uint64_t> head_{0};
    std::atomic<uint64_t> tail_{0};
};

using SampleRing = Ring<float>;

} // namespace ka
