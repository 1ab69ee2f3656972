/*
 * Holds back the engine's start. Until then, Init, SetConfig and SetConfigPtr only record their
 * arguments under the mutex. Start opens the recorded device, or the silent output (device 0),
 * replays the recorded settings in the order they came and clears them. Every stream, channel and
 * CD call goes through Engine(), which calls Start first while m_started is false, so the first
 * such call starts the engine on whatever thread made it. Once m_started is set, Init, Free, Stop
 * and the settings go straight to the engine.
 */
#include "shell/deferred_audio_port.h"

bool TDeferredAudioPort::Start() {
    std::unique_lock lock(m_mutex);
    // Checked under the mutex, so a second thread calling Start at the same moment waits, then
    // sees the first one's result instead of initialising again. When no Init is pending (none
    // yet, or a Free came after it), nothing is opened and the current started state is returned.
    if (m_started.load() || !m_requested)
        return m_started.load();
    // The silent output when the chosen device does not open, as at any start.
    const bool ok = m_engine.Init(m_device, m_freq) || m_engine.Init(0, m_freq);
    // The saved settings reach the engine only after a successful Init, in the order they were
    // given. On failure they are dropped with the request, so a later Start does nothing until a
    // new Init comes.
    if (ok) {
        for (const auto& [option, value] : m_config)
            m_engine.SetConfig(option, value);
        for (const auto& [option, value] : m_configText)
            m_engine.SetConfigPtr(option, value);
    }
    m_config.clear();
    m_configText.clear();
    // m_started is stored after the settings are applied. Engine() and Stop read it without the
    // mutex, so a thread that sees true finds the engine already configured.
    m_requested = false;
    m_started.store(ok);
    // The lock is released before OnStartFailed runs, so the callback can call back into the port
    // without blocking on the mutex, which is not recursive.
    lock.unlock();
    if (!ok && OnStartFailed)
        OnStartFailed();
    return ok;
}

// Before the start, each Init replaces the recorded device and rate, so only the latest one is
// opened. true only means it was recorded; the real result comes from Start.
bool TDeferredAudioPort::Init(int device, int freq) {
    std::lock_guard lock(m_mutex);
    if (m_started.load())
        return m_engine.Init(device, freq);
    m_requested = true;
    m_device = device;
    m_freq = freq;
    return true;
}

// After the start, Free goes to the engine and m_started is never reset here, so later calls keep
// going straight to the engine.
bool TDeferredAudioPort::Free() {
    std::lock_guard lock(m_mutex);
    if (!m_started.load()) { // never started: nothing to free
        // Clearing the request means a following Engine() call makes Start return without opening
        // anything.
        m_requested = false;
        m_config.clear();
        m_configText.clear();
        return true;
    }
    return m_engine.Free();
}

// Reads m_started without the mutex. Before the start nothing can be playing, so it reports
// success without starting the engine.
bool TDeferredAudioPort::Stop() {
    return m_started.load() ? m_engine.Stop() : true;
}

bool TDeferredAudioPort::SetConfig(int option, uint32_t value) {
    std::lock_guard lock(m_mutex);
    if (m_started.load())
        return m_engine.SetConfig(option, value);
    // Every value is kept, repeats of the same option included, and all of them are replayed in
    // arrival order at the start.
    m_config.emplace_back(option, value);
    return true;
}

bool TDeferredAudioPort::SetConfigPtr(int option, const std::string& value) {
    std::lock_guard lock(m_mutex);
    if (m_started.load())
        return m_engine.SetConfigPtr(option, value);
    // Kept apart from the numeric settings. Start applies all numeric ones before any text one,
    // whatever order the two kinds came in.
    m_configText.emplace_back(option, value);
    return true;
}

// This and every forwarding call below use Engine(). Whichever comes first starts the engine, and
// its caller waits while the device opens.
ka::Handle TDeferredAudioPort::StreamCreateFile(const std::string& path, uint32_t flags) {
    return Engine().StreamCreateFile(path, flags);
}
ka::Handle TDeferredAudioPort::MusicLoad(const std::string& path, uint32_t flags, int freq) {
    return Engine().MusicLoad(path, flags, freq);
}
ka::Handle TDeferredAudioPort::MidiStreamCreateFile(const std::string& path, uint32_t flags,
                                                    int freq) {
    return Engine().MidiStreamCreateFile(path, flags, freq);
}
ka::Handle TDeferredAudioPort::StreamCreateURL(const std::string& url, uint32_t flags) {
    return Engine().StreamCreateURL(url, flags);
}
ka::Handle TDeferredAudioPort::TempoCreate(ka::Handle decodingChannel, uint32_t flags) {
    return Engine().TempoCreate(decodingChannel, flags);
}
bool TDeferredAudioPort::CDDoorIsOpen(int drive) {
    return Engine().CDDoorIsOpen(drive);
}
bool TDeferredAudioPort::CDDoor(int drive, uint32_t action) {
    return Engine().CDDoor(drive, action);
}
ka::Handle TDeferredAudioPort::CDStreamCreate(int drive, int track, uint32_t flags) {
    return Engine().CDStreamCreate(drive, track, flags);
}
ka::Handle TDeferredAudioPort::CDStreamCreateFile(const std::string& path, uint32_t flags) {
    return Engine().CDStreamCreateFile(path, flags);
}
bool TDeferredAudioPort::StreamFree(ka::Handle h) {
    return Engine().StreamFree(h);
}
bool TDeferredAudioPort::MusicFree(ka::Handle h) {
    return Engine().MusicFree(h);
}

bool TDeferredAudioPort::ChannelPlay(ka::Handle h, bool restart) {
    return Engine().ChannelPlay(h, restart);
}
bool TDeferredAudioPort::ChannelPause(ka::Handle h) {
    return Engine().ChannelPause(h);
}
bool TDeferredAudioPort::ChannelStop(ka::Handle h) {
    return Engine().ChannelStop(h);
}
bool TDeferredAudioPort::ChannelPlayAfter(ka::Handle next, ka::Handle current) {
    return Engine().ChannelPlayAfter(next, current);
}
uint32_t TDeferredAudioPort::ChannelIsActive(ka::Handle h) {
    return Engine().ChannelIsActive(h);
}
bool TDeferredAudioPort::ChannelGetInfo(ka::Handle h, ka::ChannelInfo* info) {
    return Engine().ChannelGetInfo(h, info);
}
int64_t TDeferredAudioPort::ChannelGetLength(ka::Handle h) {
    return Engine().ChannelGetLength(h);
}
int64_t TDeferredAudioPort::ChannelGetPosition(ka::Handle h) {
    return Engine().ChannelGetPosition(h);
}
bool TDeferredAudioPort::ChannelSetPosition(ka::Handle h, int64_t pos) {
    return Engine().ChannelSetPosition(h, pos);
}
double TDeferredAudioPort::ChannelBytes2Seconds(ka::Handle h, int64_t bytes) {
    return Engine().ChannelBytes2Seconds(h, bytes);
}
bool TDeferredAudioPort::ChannelSetAttribute(ka::Handle h, uint32_t attrib, float value) {
    return Engine().ChannelSetAttribute(h, attrib, value);
}
bool TDeferredAudioPort::ChannelGetAttribute(ka::Handle h, uint32_t attrib, float* value) {
    return Engine().ChannelGetAttribute(h, attrib, value);
}
ka::HSYNC TDeferredAudioPort::ChannelSetSync(ka::Handle h, uint32_t type, uint64_t param,
                                             ka::SyncProc proc) {
    return Engine().ChannelSetSync(h, type, param, proc);
}
bool TDeferredAudioPort::ChannelGetTags(ka::Handle h, uint32_t tag, std::vector<std::string>* out) {
    return Engine().ChannelGetTags(h, tag, out);
}
