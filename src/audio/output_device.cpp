#include "audio/output_device.h"

#include "audio/cpu_meter.h"
#include "audio/mixer.h"

#include <SDL.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ka {

namespace {

bool EnsureSdlAudio() {
    static std::mutex m;
    std::lock_guard lock(m);
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// SDL keeps its audio thread waking once per buffer even while the device is
// paused, so a device that has had nothing to play for kIdleCloseMs is
// closed, and opened again when a channel starts. The disk driver stays open:
// opening it again would start its file anew.
class SdlOutput : public OutputDevice {
public:
    static constexpr int kIdleCloseMs = 2000;

    SdlOutput(SDL_AudioDeviceID id, std::string name, const SDL_AudioSpec& spec, bool mayClose)
        : id_(id), name_(std::move(name)), spec_(spec), mayClose_(mayClose) {
        if (mayClose_)
            closer_ = std::thread([this] { closeWhenIdle(); });
    }
    ~SdlOutput() override {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (closer_.joinable())
            closer_.join();
        if (id_ != 0)
            SDL_CloseAudioDevice(id_);
    }
    void setPaused(bool paused) override {
        std::lock_guard lock(mutex_);
        paused_ = paused;
        apply();
    }
    void setIdle(bool idle) override {
        {
            std::lock_guard lock(mutex_);
            idle_ = idle;
            ++idleSerial_;
            if (!idle && id_ == 0)
                id_ = SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 0, &spec_,
                                          nullptr, 0);
            apply();
        }
        wake_.notify_all();
    }

    static void callback(void* user, Uint8* stream, int len) {
        auto* mixer = static_cast<Mixer*>(user);
        CpuMeter::Scope scope;
        mixer->render(reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4);
    }

private:
    void apply() {
        if (id_ != 0)
            SDL_PauseAudioDevice(id_, paused_ || idle_ ? 1 : 0);
    }

    // Sleeps until the device goes idle, then closes it once it has stayed
    // idle for kIdleCloseMs; no wake-up otherwise.
    void closeWhenIdle() {
        pthread_setname_np(pthread_self(), "ka-out-idle");
        std::unique_lock lock(mutex_);
        while (!quit_) {
            wake_.wait(lock, [this] { return quit_ || (idle_ && id_ != 0); });
            if (quit_)
                break;
            const uint64_t serial = idleSerial_;
            const bool changed =
                wake_.wait_for(lock, std::chrono::milliseconds(kIdleCloseMs),
                               [this, serial] { return quit_ || idleSerial_ != serial; });
            if (!changed && idle_ && id_ != 0) {
                SDL_CloseAudioDevice(id_);
                id_ = 0;
            }
        }
    }

    SDL_AudioDeviceID id_; // 0 while closed
    const std::string name_;
    SDL_AudioSpec spec_; // what was obtained at first: opened again the same
    const bool mayClose_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool paused_ = false;
    bool idle_ = false;
    bool quit_ = false;
    uint64_t idleSerial_ = 0;
    std::thread closer_;
};

// Consumes the mix in real time on its own thread, in 10 ms steps.
class SilentOutput : public OutputDevice {
public:
    SilentOutput(int freq, Mixer& mixer) : freq_(freq), mixer_(mixer) {
        thread_ = std::thread([this] { run(); });
    }
    ~SilentOutput() override {
        {
            std::lock_guard lock(mutex_);
            quit_.store(true);
        }
        wake_.notify_all();
        thread_.join();
    }
    void setPaused(bool paused) override {
        {
            std::lock_guard lock(mutex_);
            paused_ = paused;
        }
        wake_.notify_all();
    }
    void setIdle(bool idle) override {
        {
            std::lock_guard lock(mutex_);
            idle_ = idle;
        }
        wake_.notify_all();
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "ka-silent-out");
        const uint32_t step = uint32_t(freq_ / 100);
        std::vector<int16_t> scratch(step * 2);
        auto next = std::chrono::steady_clock::now();
        while (!quit_.load()) {
            {
                // Paused or nothing to play: sleep until that changes.
                std::unique_lock lock(mutex_);
                if (paused_ || idle_) {
                    wake_.wait(lock, [this] { return quit_.load() || (!paused_ && !idle_); });
                    next = std::chrono::steady_clock::now();
                }
            }
            next += std::chrono::milliseconds(10);
            {
                CpuMeter::Scope scope;
                mixer_.render(scratch.data(), step);
            }
            std::this_thread::sleep_until(next);
            const auto now = std::chrono::steady_clock::now();
            if (now - next > std::chrono::milliseconds(200))
                next = now; // do not race to catch up after a long stall
        }
    }

    int freq_;
    Mixer& mixer_;
    std::atomic<bool> quit_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool paused_ = false;
    bool idle_ = false;
    std::thread thread_;
};

} // namespace

std::vector<std::string> SdlOutputDeviceNames() {
    std::vector<std::string> names;
    if (!EnsureSdlAudio())
        return names;
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.emplace_back(name != nullptr ? name : "");
    }
    return names;
}

std::string SdlDriverName() {
    if (!EnsureSdlAudio())
        return {};
    const char* d = SDL_GetCurrentAudioDriver();
    return d != nullptr ? d : "";
}

std::unique_ptr<OutputDevice> OpenSdlOutput(const std::string& name, int freq, Mixer& mixer) {
    if (!EnsureSdlAudio())
        return nullptr;
    SDL_AudioSpec want{};
    want.freq = freq;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlOutput::callback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    if (id == 0)
        return nullptr;
    // What the callback renders is heard a device buffer later; the disk
    // driver writes it to its file at once.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool disk = driver != nullptr && std::string(driver) == "disk";
    SDL_AudioSpec again = have;
    again.callback = want.callback;
    again.userdata = want.userdata;
    auto out = std::make_unique<SdlOutput>(id, name, again, !disk);
    mixer.setLatency(disk ? 0 : uint32_t(have.samples));
    out->setPaused(false);
    return out;
}

std::unique_ptr<OutputDevice> OpenSilentOutput(int freq, Mixer& mixer) {
    mixer.setLatency(0);
    return std::make_unique<SilentOutput>(freq, mixer);
}

} // namespace ka
