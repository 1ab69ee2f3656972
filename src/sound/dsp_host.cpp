/*
 * Hosts one LADSPA plug-in: Load probes and opens a library, Start publishes an immutable TRunning
 * snapshot, and the DSP procedure attached to a channel reads that snapshot each block. The GUI
 * side swaps snapshots under a mutex; the procedure builds its own processor whenever the snapshot
 * or the sound format changes.
 */
#include "sound/dsp_host.h"

#include "sound/equalizer.h"
#include "sound/ladspa_library.h"
#include "sound/ladspa_probe.h"
#include "sound/ladspa_processor.h"

#include <algorithm>

namespace ks {

namespace {
// Port defaults are worked out for this rate whatever the channel's actual rate.
constexpr unsigned long kDefaultsRate = 44100;
}

TDspHost::TDspHost() : m_shared(std::make_shared<TShared>()) {}

TDspHost::~TDspHost() {
    Free();
}

bool TDspHost::Load(const QString& path) {
    // Freeing first means a failed load leaves nothing loaded.
    Free();
    const auto probed = ProbeDspPlugin(path);
    if (!probed)
        return false;
    m_library = TLadspaLibrary::Open(path);
    if (!m_library)
        return false;
    m_info = *probed;
    return true;
}

bool TDspHost::Start(int module) {
    if (!m_library)
        return false;
    const LADSPA_Descriptor* d = m_library->module(module);
    // A module the probe saw crash is never run here.
    if (!d || module >= m_info.modules.size() || !m_info.modules[module].usable)
        return false;
    // Values of the previous module do not carry over: each module starts at its defaults.
    m_module = module;
    m_controls = LadspaInputControls(*d, kDefaultsRate);
    // Values are sized by the descriptor's port count, so any port index is addressable.
    m_values = std::make_shared<TControlValues>(static_cast<int>(d->PortCount));
    for (const TControlPort& c : m_controls)
        m_values->set(c.port, c.def);
    auto running = std::make_shared<TRunning>();
    running->library = m_library;
    running->module = module;
    running->values = m_values;
    publish(std::move(running));
    return true;
}

bool TDspHost::isRunning() const {
    return m_shared->snapshot() != nullptr;
}

void TDspHost::Stop() {
    publish(nullptr);
}

void TDspHost::Free() {
    // Detaching comes before the library is dropped, so no attached procedure is left holding the
    // old attachment.
    ChannelRemoveDSP();
    Stop();
    m_library.reset();
    m_info = TDspPluginInfo{};
    m_module = -1;
    m_controls.clear();
    m_values.reset();
}

void TDspHost::publish(std::shared_ptr<const TRunning> running) {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    m_shared->running = std::move(running);
}

void TDspHost::ChannelSetDSP(ka::Handle channel) {
    ChannelRemoveDSP();
    m_channel = channel;
    // The channel is remembered even when nothing is attached, including 0.
    if (channel != 0 && m_library)
        m_dsp = ka::ChannelSetDSP(channel, MakeDspProc(m_shared), kDspPluginPriority);
}

void TDspHost::ChannelRemoveDSP() {
    if (m_dsp != 0)
        ka::ChannelRemoveDSP(m_channel, m_dsp);
    m_dsp = 0;
}

float TDspHost::controlValue(int port) const {
    return m_values ? m_values->get(port) : 0.0f;
}

void TDspHost::setControlValue(int port, float value) {
    if (!m_values)
        return;
    // A port that is not one of the module's input controls is ignored.
    for (const TControlPort& c : m_controls) {
        if (c.port == port) {
            m_values->set(port, std::clamp(value, c.min, c.max));
            return;
        }
    }
}

ka::DspProc TDspHost::MakeDspProc(std::shared_ptr<TShared> shared) {
    struct TState {
        std::shared_ptr<const TRunning> running;
        std::unique_ptr<TLadspaProcessor> processor;
    };
    auto state = std::make_shared<TState>();
    return [shared, state](ka::HDSP, ka::Handle, float* samples, uint32_t frames, uint32_t chans,
                           uint32_t rate) {
        // A null snapshot drops the processor so a later start builds a fresh one.
        auto running = shared->snapshot();
        if (!running) {
            state->processor.reset();
            state->running.reset();
            return;
        }
        // A new processor is built on a new snapshot, a changed channel count or a changed rate.
        if (running != state->running || !state->processor ||
            state->processor->channels() != chans || state->processor->rate() != rate) {
            state->processor = std::make_unique<TLadspaProcessor>(
                running->library, running->library->module(running->module), running->values, chans,
                rate);
            state->running = running;
        }
        // A failed process call is counted as a bypassed block.
        if (state->processor->valid() && !state->processor->process(samples, frames))
            shared->bypassed.fetch_add(1);
        // Whatever came out, nothing that is not a number leaves this stage.
        ScrubNonFinite(samples, static_cast<size_t>(frames) * chans);
    };
}

} // namespace ks
