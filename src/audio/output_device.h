// Where the mixed sound goes: an SDL2 output device, or the silent device
// (device 0) whose thread consumes the mix in real time and drops it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ka {

class Mixer;

class OutputDevice {
public:
    virtual ~OutputDevice() = default;
    virtual void setPaused(bool paused) = 0;
    // Nothing to play: the device may stop calling the mixer (no wake-ups).
    // Never waits on the device: one closed while idle is opened again on
    // the output's own thread, and the mixer is called once it is there.
    virtual void setIdle(bool idle) = 0;
    // Called on the output's own thread when the device cannot be opened
    // again; it tries again at the next change from idle to busy.
    virtual void setFailureListener(std::function<void()> listener) { (void)listener; }
};

// Tests only, for outputs opened afterwards: how long an idle SDL device
// stays open, whether the disk driver is closed too (reopening it starts
// its file anew), and calls on the output's thread before each reopen and
// after each close.
struct OutputTestHooks {
    int idleCloseMs = 2000;
    bool closeDiskDriver = false;
    std::function<void()> beforeReopen;
    std::function<void()> afterClose;
};
void SetOutputTestHooks(OutputTestHooks hooks);

// SDL device names, in SDL's order (the default device is not among them).
std::vector<std::string> SdlOutputDeviceNames();
std::string SdlDriverName();

// name empty = the system default. Returns null when SDL cannot open it.
std::unique_ptr<OutputDevice> OpenSdlOutput(const std::string& name, int freq, Mixer& mixer);
std::unique_ptr<OutputDevice> OpenSilentOutput(int freq, Mixer& mixer);

} // namespace ka
