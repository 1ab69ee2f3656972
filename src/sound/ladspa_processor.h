// Runs one LADSPA module over interleaved float blocks of a channel. A module
// with k audio inputs and k outputs gets as many instances as it takes to
// cover the channel's channels (a mono module runs once per channel). Output
// that is not finite is never passed on: the block keeps its dry samples and
// the module is reset.
#pragma once

#include "sound/ladspa_library.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ks {

// Live control values shared between the window (writes) and the audio thread (reads).
class TControlValues {
public:
    explicit TControlValues(int portCount);
    int size() const { return m_count; }
    void set(int port, float value);
    float get(int port) const;

private:
    int m_count;
    std::unique_ptr<std::atomic<float>[]> m_values;
};

class TLadspaProcessor {
public:
    // values must hold one slot per LADSPA port of the module (only control inputs are read).
    TLadspaProcessor(std::shared_ptr<TLadspaLibrary> library, const LADSPA_Descriptor* module,
                     std::shared_ptr<const TControlValues> values, uint32_t channels,
                     uint32_t rate);
    ~TLadspaProcessor();
    TLadspaProcessor(const TLadspaProcessor&) = delete;
    TLadspaProcessor& operator=(const TLadspaProcessor&) = delete;

    bool valid() const { return !m_instances.empty(); }
    uint32_t channels() const { return m_channels; }
    uint32_t rate() const { return m_rate; }
    // Processes in place. Returns false when the block was left dry.
    bool process(float* samples, uint32_t frames);
    uint64_t bypassedBlocks() const { return m_bypassed; }

private:
    bool instantiate();
    void release();
    bool runChunk(float* samples, uint32_t frames);

    std::shared_ptr<TLadspaLibrary> m_library;
    const LADSPA_Descriptor* m_module;
    std::shared_ptr<const TControlValues> m_values;
    uint32_t m_channels;
    uint32_t m_rate;
    int m_width = 0; // audio inputs (= outputs) of one instance
    std::vector<unsigned long> m_inPorts, m_outPorts;
    std::vector<LADSPA_Handle> m_instances;
    std::vector<float> m_controls;               // one per port, connected to control ports
    std::vector<std::vector<float>> m_in, m_out; // per instance lane
    uint64_t m_bypassed = 0;
    bool m_needsReset = false;
};

// Replaces every non-finite sample by 0; true when any was found.
bool ScrubNonFinite(float* samples, size_t count);

} // namespace ks
