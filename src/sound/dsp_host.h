// The one running DSP plug-in (a LADSPA library and its chosen module) and
// its attachment to the current audio channel. Choosing happens on the GUI
// thread; the processing runs in the audio library's DSP procedure on the
// decoding thread, which only ever sees an immutable snapshot of the running
// module plus atomic control values.
#pragma once

#include "audio/kaudio.h"
#include "sound/dsp_plugin_info.h"
#include "sound/ladspa_ports.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace ks {

class TLadspaLibrary;
class TControlValues;

class TDspHost {
public:
    TDspHost();
    ~TDspHost();
    TDspHost(const TDspHost&) = delete;
    TDspHost& operator=(const TDspHost&) = delete;

    // Probes the library in a separate process, then loads it here.
    // False (nothing loaded) when the probe fails or the library will not open.
    bool Load(const QString& path);
    bool isLoaded() const { return m_library != nullptr; }
    const TDspPluginInfo& info() const { return m_info; }
    // Starts (or restarts) the loaded plug-in on a module, without reloading it.
    bool Start(int module);
    int module() const { return m_module; }
    bool isRunning() const;
    // Processing stops; the attachment stays and passes sound through.
    void Stop();
    // Stop, detach and unload.
    void Free();

    // Attach to a channel (the previous attachment is removed); 0 detaches.
    void ChannelSetDSP(ka::Handle channel);
    void ChannelRemoveDSP();
    ka::Handle channel() const { return m_channel; }

    // Kept for plug-ins that can use them; LADSPA modules have no such input.
    void SetSongTitle(const QString& title) { m_songTitle = title; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    const QString& songTitle() const { return m_songTitle; }
    const QString& fileName() const { return m_fileName; }

    // Control ports of the running module, with the values in force.
    QVector<TControlPort> controls() const { return m_controls; }
    float controlValue(int port) const;
    void setControlValue(int port, float value); // clamped to the port's bounds; applied live

    // Blocks whose output was not finite and was replaced by the dry sound.
    uint64_t bypassedBlocks() const { return m_shared->bypassed.load(); }

    // What the DSP procedure runs; public for tests and benchmarks that drive it directly.
    struct TRunning {
        std::shared_ptr<TLadspaLibrary> library;
        int module = 0;
        std::shared_ptr<TControlValues> values;
    };
    struct TShared {
        std::mutex lock; // guards running only; held for a pointer copy
        std::shared_ptr<const TRunning> running;
        std::atomic<uint64_t> bypassed{0};
        std::shared_ptr<const TRunning> snapshot() {
            std::lock_guard<std::mutex> guard(lock);
            return running;
        }
    };
    // A DSP procedure over the shared state, with its own per-channel instances.
    static ka::DspProc MakeDspProc(std::shared_ptr<TShared> shared);
    // The procedure ChannelSetDSP attaches (benchmarks and tests drive it directly).
    ka::DspProc makeDspProc() const { return MakeDspProc(m_shared); }

private:
    void publish(std::shared_ptr<const TRunning> running);

    std::shared_ptr<TShared> m_shared;
    std::shared_ptr<TLadspaLibrary> m_library;
    TDspPluginInfo m_info;
    int m_module = -1;
    std::shared_ptr<TControlValues> m_values;
    QVector<TControlPort> m_controls;
    ka::Handle m_channel = 0;
    ka::HDSP m_dsp = 0;
    QString m_songTitle;
    QString m_fileName;
};

} // namespace ks
