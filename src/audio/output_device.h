// Where the mixed sound goes: an SDL2 output device, or the silent device
// (device 0) whose thread consumes the mix in real time and drops it.
#pragma once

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
    virtual void setIdle(bool idle) = 0;
};

// SDL device names, in SDL's order (the default device is not among them).
std::vector<std::string> SdlOutputDeviceNames();
std::string SdlDriverName();

// name empty = the system default. Returns null when SDL cannot open it.
std::unique_ptr<OutputDevice> OpenSdlOutput(const std::string& name, int freq, Mixer& mixer);
std::unique_ptr<OutputDevice> OpenSilentOutput(int freq, Mixer& mixer);

} // namespace ka
