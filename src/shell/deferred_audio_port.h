// The audio engine starts after the player's first paint, not while its
// windows are built: opening the output device is a good part of a start.
// Until then the port keeps the device, rate and settings it was given; the
// first call that needs the engine (opening or playing a channel) starts it
// there and then, so nothing that comes early fails for it.
#pragma once

#include "engine/audio_port.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class TDeferredAudioPort final : public TAudioPort {
public:
    explicit TDeferredAudioPort(TAudioPort& engine) : m_engine(engine) {}

    // Starts the engine now if it was asked for and has not started; any
    // thread. False when neither the chosen device nor the silent output opens.
    bool Start();
    // Once started, every call goes straight to the engine (a later Free and
    // Init included).
    bool Started() const { return m_started.load(); }
    // Runs on the thread that tried to start the engine when it could not.
    std::function<void()> OnStartFailed;

    uint32_t GetVersion() override { return m_engine.GetVersion(); }
    bool Init(int device, int freq) override;
    bool Free() override;
    bool Stop() override;
    bool SetConfig(int option, uint32_t value) override;
    bool SetConfigPtr(int option, const std::string& value) override;

    ka::Handle StreamCreateFile(const std::string& path, uint32_t flags) override;
    ka::Handle MusicLoad(const std::string& path, uint32_t flags, int freq) override;
    ka::Handle MidiStreamCreateFile(const std::string& path, uint32_t flags, int freq) override;
    ka::Handle StreamCreateURL(const std::string& url, uint32_t flags) override;
    ka::Handle TempoCreate(ka::Handle decodingChannel, uint32_t flags) override;
    bool CDDoorIsOpen(int drive) override;
    bool CDDoor(int drive, uint32_t action) override;
    ka::Handle CDStreamCreate(int drive, int track, uint32_t flags) override;
    ka::Handle CDStreamCreateFile(const std::string& path, uint32_t flags) override;
    bool StreamFree(ka::Handle h) override;
    bool MusicFree(ka::Handle h) override;

    bool ChannelPlay(ka::Handle h, bool restart) override;
    bool ChannelPause(ka::Handle h) override;
    bool ChannelStop(ka::Handle h) override;
    bool ChannelPlayAfter(ka::Handle next, ka::Handle current) override;
    uint32_t ChannelIsActive(ka::Handle h) override;
    bool ChannelGetInfo(ka::Handle h, ka::ChannelInfo* info) override;
    int64_t ChannelGetLength(ka::Handle h) override;
    int64_t ChannelGetPosition(ka::Handle h) override;
    bool ChannelSetPosition(ka::Handle h, int64_t pos) override;
    double ChannelBytes2Seconds(ka::Handle h, int64_t bytes) override;
    bool ChannelSetAttribute(ka::Handle h, uint32_t attrib, float value) override;
    bool ChannelGetAttribute(ka::Handle h, uint32_t attrib, float* value) override;
    ka::HSYNC ChannelSetSync(ka::Handle h, uint32_t type, uint64_t param,
                             ka::SyncProc proc) override;
    bool ChannelGetTags(ka::Handle h, uint32_t tag, std::vector<std::string>* out) override;

private:
    // The engine, started first when it is still waiting.
    TAudioPort& Engine() {
        if (!m_started.load())
            Start();
        return m_engine;
    }

    TAudioPort& m_engine;
    std::mutex m_mutex;
    std::atomic<bool> m_started{false};
    bool m_requested = false; // Init came and no Free after it
    int m_device = 0;
    int m_freq = 0;
    // Settings given before the start, applied in their order after it.
    std::vector<std::pair<int, uint32_t>> m_config;
    std::vector<std::pair<int, std::string>> m_configText;
};
