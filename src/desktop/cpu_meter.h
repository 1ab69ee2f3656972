// The process CPU gauge: the CPU time used since the last sample over the
// wall time since it, so that one fully busy processor of a two-processor
// machine reads 100 (on one processor the value doubles and can pass 100).
// Samples closer than 250 ms return the last value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class TCpuMeter {
public:
    struct Sources {
        std::function<int64_t()> tickMs;
        std::function<std::optional<int64_t>()> cpuTime100ns;
        int processors = 2;
    };
    static Sources SystemSources();

    explicit TCpuMeter(Sources sources);
    // nullopt when the process times cannot be read.
    std::optional<double> Value();

private:
    Sources m_src;
    int64_t m_lastTick = 0;
    int64_t m_lastCpu = 0;
    double m_last = 0;
};
