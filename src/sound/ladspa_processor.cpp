/*
 * Wraps a LADSPA module so it processes interleaved blocks in place. The constructor sorts audio
 * ports into inputs and outputs and creates enough instances to cover the channels. It does so
 * only when the counts match and the value table has a slot per port. Each process call copies
 * live control values into the array the instances read. It then runs the block in chunks through
 * per-lane buffers, writing output back only when all of it is finite.
 */
#include "sound/ladspa_processor.h"

#include "sound/ladspa_ports.h"

#include <algorithm>
#include <cmath>

namespace ks {

namespace {
// Lane buffers hold this many frames; longer blocks are run in chunks of at most this size.
constexpr uint32_t kChunkFrames = 2048;
}

// A negative port count gives an empty table; every slot starts at 0.
TControlValues::TControlValues(int portCount)
    : m_count(std::max(0, portCount)), m_values(new std::atomic<float>[m_count]) {
    for (int i = 0; i < m_count; ++i)
        m_values[i].store(0.0f);
}

void TControlValues::set(int port, float value) {
    // Out-of-range ports and non-finite values are dropped, so the audio thread only ever reads
    // finite controls.
    if (port >= 0 && port < m_count && std::isfinite(value))
        m_values[port].store(value, std::memory_order_relaxed);
}

float TControlValues::get(int port) const {
    return port >= 0 && port < m_count ? m_values[port].load(std::memory_order_relaxed) : 0.0f;
}

bool ScrubNonFinite(float* samples, size_t count) {
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i])) {
            samples[i] = 0;
            found = true;
        }
    }
    return found;
}

TLadspaProcessor::TLadspaProcessor(std::shared_ptr<TLadspaLibrary> library,
                                   const LADSPA_Descriptor* module,
                                   std::shared_ptr<const TControlValues> values, uint32_t channels,
                                   uint32_t rate)
    : m_library(std::move(library)), m_module(module), m_values(std::move(values)),
      m_channels(channels), m_rate(rate) {
    // An early return leaves no instances, so valid() stays false and process() returns false.
    if (!m_module || !m_values || channels == 0 || rate == 0)
        return;
    for (unsigned long p = 0; p < m_module->PortCount; ++p) {
        const auto pd = m_module->PortDescriptors[p];
        if (LADSPA_IS_PORT_AUDIO(pd))
            (LADSPA_IS_PORT_INPUT(pd) ? m_inPorts : m_outPorts).push_back(p);
    }
    m_width = static_cast<int>(m_inPorts.size());
    // Outputs must pair one to one with inputs, and the value table needs a slot for every port
    // index because ports are read by index.
    if (m_width == 0 || m_outPorts.size() != m_inPorts.size() ||
        static_cast<int>(m_module->PortCount) > m_values->size())
        return;
    m_controls.assign(m_module->PortCount, 0.0f);
    instantiate();
}

TLadspaProcessor::~TLadspaProcessor() {
    release();
}

bool TLadspaProcessor::instantiate() {
    const LADSPA_Descriptor& d = *m_module;
    if (!d.instantiate || !d.connect_port || !d.run)
        return false;
    // Rounds up: 5 channels on a module of width 2 need 3 instances and 6 lanes; the sixth lane is
    // fed zeros and its output is never copied back.
    const uint32_t count = (m_channels + m_width - 1) / m_width;
    const size_t lanes = static_cast<size_t>(count) * m_width;
    m_in.assign(lanes, std::vector<float>(kChunkFrames, 0.0f));
    m_out.assign(lanes, std::vector<float>(kChunkFrames, 0.0f));
    for (uint32_t i = 0; i < count; ++i) {
        LADSPA_Handle h = d.instantiate(&d, m_rate);
        if (!h) {
            release();
            return false;
        }
        m_instances.push_back(h);
        for (unsigned long p = 0; p < d.PortCount; ++p)
            if (LADSPA_IS_PORT_CONTROL(d.PortDescriptors[p]))
                d.connect_port(h, p, &m_controls[p]);
        for (int k = 0; k < m_width; ++k) {
            d.connect_port(h, m_inPorts[k], m_in[i * m_width + k].data());
            d.connect_port(h, m_outPorts[k], m_out[i * m_width + k].data());
        }
        if (d.activate)
            d.activate(h);
    }
    return true;
}

void TLadspaProcessor::release() {
    for (LADSPA_Handle h : m_instances) {
        if (m_module->deactivate)
            m_module->deactivate(h);
        if (m_module->cleanup)
            m_module->cleanup(h);
    }
    m_instances.clear();
}

bool TLadspaProcessor::process(float* samples, uint32_t frames) {
    // A reset asked for by a bad chunk happens at the start of the next block. If instantiate then
    // fails, valid() stays false and every later block stays dry.
    if (m_needsReset) {
        release();
        instantiate();
        m_needsReset = false;
    }
    if (!valid())
        return false;
    // Controls are sampled once per block, so a change takes effect at block boundaries.
    for (unsigned long p = 0; p < m_module->PortCount; ++p) {
        const auto pd = m_module->PortDescriptors[p];
        if (LADSPA_IS_PORT_CONTROL(pd) && LADSPA_IS_PORT_INPUT(pd))
            m_controls[p] = m_values->get(static_cast<int>(p));
    }
    bool allWet = true;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(kChunkFrames, frames - done);
        // Later chunks still run after a dry one; the result is false if any chunk was dry.
        allWet = runChunk(samples + static_cast<size_t>(done) * m_channels, n) && allWet;
        done += n;
    }
    return allWet;
}

bool TLadspaProcessor::runChunk(float* samples, uint32_t frames) {
    const size_t lanes = m_in.size();
    for (size_t lane = 0; lane < lanes; ++lane) {
        float* in = m_in[lane].data();
        if (lane < m_channels) {
            for (uint32_t f = 0; f < frames; ++f)
                in[f] = samples[static_cast<size_t>(f) * m_channels + lane];
        } else {
            // Lanes past the channel count exist only to fill the last instance's inputs.
            std::fill(in, in + frames, 0.0f);
        }
    }
    for (LADSPA_Handle h : m_instances)
        m_module->run(h, frames);
    for (size_t lane = 0; lane < m_channels; ++lane) {
        const float* out = m_out[lane].data();
        for (uint32_t f = 0; f < frames; ++f) {
            // Every output lane is checked before anything is written back, so a rejected chunk
            // keeps its dry samples untouched.
            if (!std::isfinite(out[f])) {
                // Keep the dry block and start the module afresh: its state is poisoned.
                ++m_bypassed;
                m_needsReset = true;
                return false;
            }
        }
    }
    for (size_t lane = 0; lane < m_channels; ++lane) {
        const float* out = m_out[lane].data();
        for (uint32_t f = 0; f < frames; ++f)
            samples[static_cast<size_t>(f) * m_channels + lane] = out[f];
    }
    return true;
}

} // namespace ks
