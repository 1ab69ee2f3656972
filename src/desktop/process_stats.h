// Figures of this process for the debug window: memory from /proc/self, the
// allocator's live bytes (mallinfo2), CPU time from getrusage.
#pragma once

#include <cstdint>
#include <optional>

std::optional<uint64_t> WorkingSetBytes();

struct TAllocatorStats {
    uint64_t blocks = 0;    // bytes in allocated blocks, heap and mapped ("Blocks size")
    uint64_t liveBytes = 0; // bytes handed out and not yet freed
};
std::optional<TAllocatorStats> AllocatorStats();

// Kernel + user time of the process in 100-nanosecond units.
std::optional<int64_t> ProcessCpuTime100ns();
int ProcessorCount();
int64_t TickCountMs();
