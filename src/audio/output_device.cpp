#include "audio/output_device.h"

#include "audio/cpu_meter.h"
#include "audio/mixer.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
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

std::mutex& HooksMutex() {
    static std::mutex m;
    return m;
}
OutputTestHooks& Hooks() {
    static OutputTestHooks hooks;
    return hooks;
}

// SDL keeps its audio thread waking once per buffer even while the device is
// paused, so a device that has had nothing to play for a while is closed, and
// opened again when a channel starts. Both happen on the output's own thread,
// never under the lock setIdle() and setPaused() take: opening a device can
// take a good part of a second (a sound server's handshake), and setIdle()
// is called by whoever starts a channel, the GUI thread among them. Until
// the device is back nothing pulls the mixer, so the channel's first frames
// wait in its ring and are heard from the first. A reopen that fails is told
// to the failure listener. The disk driver stays open: opening it again
// would start its file anew.
class SdlOutput : public OutputDevice {
public:
    SdlOutput(SDL_AudioDeviceID id, std::string name, const SDL_AudioSpec& format, bool mayClose)
        : id_(id), name_(std::move(name)), format_(format) {
        {
            std::lock_guard lock(HooksMutex());
            idleCloseMs_ = Hooks().idleCloseMs;
            beforeReopen_ = Hooks().beforeReopen;
            afterClose_ = Hooks().afterClose;
        }
        if (mayClose)
            thread_ = std::thread([this] { run(); });
    }
    ~SdlOutput() override {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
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
            apply();
        }
        wake_.notify_all();
    }
    void setFailureListener(std::function<void()> listener) override {
        std::lock_guard lock(mutex_);
        onFailure_ = std::move(listener);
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
    bool wantsOpen() const { return !idle_ && id_ == 0 && failedSerial_ != idleSerial_; }
    bool wantsClose() const { return idle_ && id_ != 0; }

    // Sleeps until there is a device to open or one that went idle; closes
    // the latter once it has stayed idle for idleCloseMs_. No wake-up otherwise.
    void run() {
        pthread_setname_np(pthread_self(), "ka-out-device");
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (wantsOpen()) {
                reopen(lock);
                continue;
            }
            if (wantsClose()) {
                const uint64_t serial = idleSerial_;
                const bool changed =
                    wake_.wait_for(lock, std::chrono::milliseconds(idleCloseMs_),
                                   [this, serial] { return quit_ || idleSerial_ != serial; });
                if (!changed && wantsClose()) {
                    const SDL_AudioDeviceID id = id_;
                    id_ = 0; // nobody else touches it from here
                    lock.unlock();
                    SDL_CloseAudioDevice(id); // waits for a callback still running
                    if (afterClose_)
                        afterClose_();
                    lock.lock();
                }
                continue;
            }
            wake_.wait(lock, [this] { return quit_ || wantsOpen() || wantsClose(); });
        }
    }

    void reopen(std::unique_lock<std::mutex>& lock) {
        const uint64_t serial = idleSerial_;
        SDL_AudioSpec format = format_;
        const auto before = beforeReopen_;
        lock.unlock();
        if (before)
            before();
        const SDL_AudioDeviceID id =
            SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 0, &format, nullptr, 0);
        lock.lock();
        if (id != 0) {
            id_ = id;
            apply();
            return;
        }
        // Not again until a channel starts anew.
        failedSerial_ = serial;
        const auto listener = onFailure_;
        lock.unlock();
        if (listener)
            listener();
        lock.lock();
    }

    SDL_AudioDeviceID id_; // 0 while closed; set and cleared by the output's thread only
    const std::string name_;
    const SDL_AudioSpec format_; // what was obtained at first: opened again the same
    int idleCloseMs_ = 2000;
    std::function<void()> beforeReopen_;
    std::function<void()> afterClose_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool paused_ = false;
    bool idle_ = false;
    bool quit_ = false;
    uint64_t idleSerial_ = 0;
    uint64_t failedSerial_ = UINT64_MAX; // the idle serial of the last failed reopen
    std::function<void()> onFailure_;
    std::thread thread_;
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
    // 40 ms a buffer at any rate: SDL's thread wakes 25 times a second, and
    // a change to a channel's sound chain (which re-processes what is queued
    // but not yet handed over) is heard within one buffer and its refill.
    want.samples = uint16_t(std::clamp(freq / 25, 256, 8192));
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
    bool closeDisk = false;
    {
        std::lock_guard lock(HooksMutex());
        closeDisk = Hooks().closeDiskDriver;
    }
    auto out = std::make_unique<SdlOutput>(id, name, again, !disk || closeDisk);
    mixer.setLatency(disk ? 0 : uint32_t(have.samples));
    out->setPaused(false);
    return out;
}

void SetOutputTestHooks(OutputTestHooks hooks) {
    std::lock_guard lock(HooksMutex());
    Hooks() = std::move(hooks);
}

std::unique_ptr<OutputDevice> OpenSilentOutput(int freq, Mixer& mixer) {
    mixer.setLatency(0);
    return std::make_unique<SilentOutput>(freq, mixer);
}

} // namespace ka
