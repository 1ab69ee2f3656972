// Engine operations of kaudio.h: version, devices, init/free, output
// start/stop, CPU load and settings.
#include "audio/cpu_meter.h"
#include "audio/error_state.h"
#include "audio/kaudio.h"
#include "audio/library.h"

#include <chrono>
#include <mutex>

namespace ka {

uint32_t GetVersion() {
    return VERSION;
}

bool GetDeviceInfo(int device, DeviceInfo* info) {
    if (info == nullptr || device < 0)
        return Fail(ERROR_ILLPARAM, false);
    DeviceInfo d;
    // Device 0 is the silent device, 1 the default output, and 2 upward index the output names:
    // device 3 is names[1].
    if (device == 0) {
        d.name = "No sound";
        d.driver = "";
        d.enabled = true;
    } else if (device == 1) {
        d.name = "Default";
        d.driver = SdlDriverName();
        // The default device counts as disabled when no driver name is reported.
        d.enabled = !d.driver.empty();
        d.isDefault = true;
    } else {
        const auto names = SdlOutputDeviceNames();
        if (device - 2 >= int(names.size()))
            return Fail(ERROR_DEVICE, false);
        d.name = names[size_t(device - 2)];
        d.driver = SdlDriverName();
        d.enabled = true;
    }
    *info = d;
    SetError(ERROR_OK);
    return true;
}

bool Init(int device, int freq, uint32_t flags) {
    (void)flags;
    if (!Library::instance().init(device, freq))
        return false;
    SetError(ERROR_OK);
    return true;
}

bool Free() {
    if (!Library::instance().free())
        return false;
    SetError(ERROR_OK);
    return true;
}

// Stop and Start only pause and resume the output; channels keep their state.
bool Stop() {
    return Library::instance().setOutputPaused(true);
}

bool Start() {
    return Library::instance().setOutputPaused(false);
}

float GetCPU() {
    // Busy time of the decoding and output threads since the previous call,
    // as a share of the wall time that passed.
    static std::mutex m;
    // The statics are set on the first call, whose window is then under 50 ms, so it returns 0.
    static auto lastWall = std::chrono::steady_clock::now();
    static uint64_t lastBusy = CpuMeter::busyNs().load();
    static float lastValue = 0.f;
    std::lock_guard lock(m);
    const auto now = std::chrono::steady_clock::now();
    const auto wallNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastWall).count();
    // Calls within 50 ms of the last measurement return the previous value instead of dividing by
    // a tiny interval.
    if (wallNs < 50'000'000)
        return lastValue;
    const uint64_t busy = CpuMeter::busyNs().load();
    // For example, 30 ms of busy time over 100 ms of wall time gives 30.0.
    lastValue = float(double(busy - lastBusy) * 100.0 / double(wallNs));
    lastBusy = busy;
    lastWall = now;
    return lastValue;
}

bool SetConfig(int option, uint32_t value) {
    if (!Library::instance().setConfig(option, value))
        return false;
    SetError(ERROR_OK);
    return true;
}

uint32_t GetConfig(int option) {
    return Library::instance().config(option);
}

bool SetConfigPtr(int option, const std::string& value) {
    // The proxy is the only option held as a string.
    if (option != CONFIG_NET_PROXY)
        return Fail(ERROR_ILLPARAM, false);
    Library::instance().setProxy(value);
    SetError(ERROR_OK);
    return true;
}

std::string GetConfigPtr(int option) {
    if (option != CONFIG_NET_PROXY)
        return Fail(ERROR_ILLPARAM, std::string());
    return Library::instance().proxy();
}

} // namespace ka
