/*
 * Reads a millisecond tick clock and the process CPU time in 100 ns units through the Sources
 * hooks, and turns their growth since the last sample into the gauge value.
 */
#include "desktop/cpu_meter.h"

#include "desktop/process_stats.h"

TCpuMeter::Sources TCpuMeter::SystemSources() {
    return {TickCountMs, ProcessCpuTime100ns, ProcessorCount()};
}

TCpuMeter::TCpuMeter(Sources sources) : m_src(std::move(sources)) {
    m_lastTick = m_src.tickMs();
    m_lastCpu = m_src.cpuTime100ns().value_or(0);
}

std::optional<double> TCpuMeter::Value() {
    const int64_t now = m_src.tickMs();
    const int64_t dt = now - m_lastTick;
    if (dt < 250)
        return m_last;
    const std::optional<int64_t> cpu = m_src.cpuTime100ns();
    // Without a reading, the last tick and CPU time stay as they were, so the next sample spans
    // the whole gap.
    if (!cpu)
        return std::nullopt;
    const double dcpu = double(*cpu - m_lastCpu);
    // One processor busy for 1000 ms: 10,000,000 / 1000 / 100 / (2 / 2) = 100; with four
    // processors the divisor is 2, giving 50.
    m_last =
        dcpu / double(dt) / 100.0 / (double(m_src.processors > 0 ? m_src.processors : 1) / 2.0);
    m_lastTick = now;
    m_lastCpu = *cpu;
    return m_last;
}
