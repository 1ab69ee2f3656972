// Time spent by the library's own threads (decoding and mixing), for GetCPU.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ka {

// Measures elapsed steady_clock time, not processor time, so any wait inside a Scope counts as
// busy.
class CpuMeter {
public:
    // The constructor notes the start time, and the destructor adds the elapsed nanoseconds to the
    // shared total.
    class Scope {
    public:
        Scope() : start_(std::chrono::steady_clock::now()) {}
        ~Scope() {
            busyNs().fetch_add(uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now() - start_)
                                            .count()),
                               std::memory_order_relaxed);
        }

    private:
        std::chrono::steady_clock::time_point start_;
    };

    // A function-local static gives every Scope one counter, created on first use.
    static std::atomic<uint64_t>& busyNs() {
        static std::atomic<uint64_t> ns{0};
        return ns;
    }
};

} // namespace ka
