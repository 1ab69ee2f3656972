/*
 * Captures audio through SDL, one Recording per handle. SDL's callback copies 16-bit samples into
 * a ring that holds four seconds. A pump thread drains the ring in blocks: it converts them to
 * float, keeps the left and right peaks, feeds the attached encoders, then the record procedure.
 * RecordDevice is a process-wide object holding the input names, their volumes, the selected input
 * and the handle map, and start() opens the selected input. shutdown() joins the pump before
 * closing the device, then finishes the encoders outside the lock.
 */
#include "audio/record_device.h"

#include "audio/error_state.h"
#include "audio/library.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace ka {

namespace {

constexpr size_t kRingSeconds = 4;
constexpr size_t kPumpFrames = 4096;

// SDL does not tell what an input is; its name usually does.
uint32_t TypeFromName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    auto has = [&name](const char* w) { return name.find(w) != std::string::npos; };
    // The first match wins. For example, "Monitor of Built-in Analog Stereo" is WAVE, not ANALOG.
    if (has("monitor") || has("loopback"))
        return INPUT_TYPE_WAVE;
    if (has("mic"))
        return INPUT_TYPE_MIC;
    if (has("line"))
        return INPUT_TYPE_LINE;
    if (has("digital") || has("spdif") || has("s/pdif") || has("hdmi"))
        return INPUT_TYPE_DIGITAL;
    if (has("analog"))
        return INPUT_TYPE_ANALOG;
    return INPUT_TYPE_UNDEF;
}

} // namespace

// ------------------------------------------------------------------ Recording

Recording::Recording(Handle h, int rate, int chans, RecordProc proc)
    : handle_(h), rate_(rate), chans_(chans), proc_(std::move(proc)) {
    // Ring rounds the size up to a power of two. For example, 44100 * 2 * 4 = 352800 samples
    // becomes 524288.
    ring_ = std::make_unique<Ring<int16_t>>(size_t(rate) * size_t(chans) * kRingSeconds);
}

Recording::~Recording() {
    shutdown();
}

bool Recording::open(const std::string& deviceName) {
    SDL_AudioSpec want{};
    want.freq = rate_;
    want.format = AUDIO_S16SYS;
    want.channels = uint8_t(chans_);
    want.samples = 1024;
    want.callback = &Recording::captured;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ =
        SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 1, &want, &have, 0);
    if (device_ == 0)
        return false;
    // The pump starts now, while the device is still paused (SDL opens devices paused); play()
    // unpauses it.
    thread_ = std::thread([this] { pump(); });
    return true;
}

void Recording::captured(void* user, uint8_t* stream, int len) {
    auto* self = static_cast<Recording*>(user);
    // len is in bytes and each sample takes 2.
    const size_t n = size_t(len) / 2;
    if (self->ring_->write(reinterpret_cast<const int16_t*>(stream), n) < n)
        self->overrun_.store(true); // the pump fell behind by seconds: drop, never block
    // Wakes the pump at once instead of leaving it to its 10 ms timeout.
    self->wake_.notify_one();
}

void Recording::pump() {
    std::vector<int16_t> block(kPumpFrames * size_t(chans_));
    std::vector<float> floats(block.size());
    while (!quit_.load()) {
        size_t n = ring_->read(block.data(), block.size());
        n -= n % size_t(chans_);
        if (n == 0) {
            std::unique_lock lock(wakeMutex_);
            // No predicate: waking on a notify or after 10 ms only leads to another read attempt
            // and a check of quit_.
            wake_.wait_for(lock, std::chrono::milliseconds(10));
            continue;
        }
        // Samples already read from the ring are discarded.
        if (state_.load() != ACTIVE_PLAYING)
            continue; // captured just before a pause or stop
        int peakL = 0, peakR = 0;
        for (size_t i = 0; i < n; ++i) {
            floats[i] = float(block[i]) / 32768.f;
            // The min keeps the peak at 32768 or below, so it fits in 16 bits; abs(-32768) is
            // 32768. With more than two channels, even-indexed samples count as left and odd ones
            // as right. In mono, both peaks get every sample.
            const int a = std::min(32768, std::abs(int(block[i])));
            if (chans_ == 1 || i % 2 == 0)
                peakL = std::max(peakL, a);
            if (chans_ == 1 || i % 2 == 1)
                peakR = std::max(peakR, a);
        }
        // Left peak in the low 16 bits, right peak in the high 16 bits.
        level_.store(uint32_t(peakL) | uint32_t(peakR) << 16);
        {
            std::lock_guard lock(sinkMutex_);
            for (auto& [id, enc] : sinks_)
                enc->write(floats.data(), uint32_t(n / size_t(chans_)));
        }
        // The procedure gets the block's size in bytes. Returning false stops the recording and
        // pauses the device, but the pump keeps running until shutdown.
        if (proc_ && !proc_(handle_, block.data(), uint32_t(n * 2))) {
            state_.store(ACTIVE_STOPPED);
            SDL_PauseAudioDevice(device_, 1);
        }
    }
}

bool Recording::play() {
    // A recording whose open() failed cannot play.
    if (device_ == 0)
        return Fail(ERROR_HANDLE, false);
    state_.store(ACTIVE_PLAYING);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool Recording::pause() {
    // Only a playing recording can be paused.
    if (state_.load() != ACTIVE_PLAYING)
        return Fail(ERROR_NOTAVAIL, false);
    state_.store(ACTIVE_PAUSED);
    SDL_PauseAudioDevice(device_, 1);
    return true;
}

bool Recording::stop() {
    state_.store(ACTIVE_STOPPED);
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, 1);
    return true;
}

uint32_t Recording::activity() const {
    return uint32_t(state_.load());
}

uint32_t Recording::level() const {
    // Reports 0 while not playing, even if an older peak is still stored.
    return state_.load() == ACTIVE_PLAYING ? level_.load() : 0;
}

void Recording::shutdown() {
    // The pump ends first: it may pause the device itself (a refusing
    // procedure), so the device is closed only once nothing else uses it.
    state_.store(ACTIVE_STOPPED);
    quit_.store(true);
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_); // no callback runs after this
        device_ = 0;
    }
    // Encoders are swapped out under the lock and finished outside it. A second shutdown (from the
    // destructor) then finds none, an unjoinable thread and device 0, so it does nothing.
    std::map<uint32_t, std::shared_ptr<Encoder>> sinks;
    {
        std::lock_guard lock(sinkMutex_);
        sinks.swap(sinks_);
    }
    for (auto& [id, enc] : sinks)
        enc->finish();
}

void Recording::addSink(uint32_t id, std::shared_ptr<Encoder> enc) {
    std::lock_guard lock(sinkMutex_);
    // An id already present is replaced.
    sinks_[id] = std::move(enc);
}

std::shared_ptr<Encoder> Recording::removeSink(uint32_t id) {
    std::lock_guard lock(sinkMutex_);
    auto it = sinks_.find(id);
    if (it == sinks_.end())
        return nullptr;
    // The encoder is handed back as it is; the caller decides whether to finish it.
    auto enc = it->second;
    sinks_.erase(it);
    return enc;
}

std::vector<uint32_t> Recording::sinkIds() const {
    std::lock_guard lock(sinkMutex_);
    std::vector<uint32_t> ids;
    for (const auto& [id, enc] : sinks_)
        ids.push_back(id);
    return ids;
}

// ------------------------------------------------------------------ RecordDevice

RecordDevice& RecordDevice::instance() {
    // Built on first use; C++ makes that initialisation thread-safe.
    static RecordDevice device;
    return device;
}

bool RecordDevice::init(int device) {
    std::lock_guard lock(mutex_);
    if (initialised_)
        return Fail(ERROR_ALREADY, false);
    // -1 is accepted; any value below it is rejected.
    if (device < -1)
        return Fail(ERROR_DEVICE, false);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Fail(ERROR_DRIVER, false);
    inputs_.clear();
    // The 1 asks for capture devices. A null name is stored as empty, which later stands for the
    // default input.
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        inputs_.emplace_back(name != nullptr ? name : "");
    }
    // A driver that lists no capture device may still open its default one.
    if (inputs_.empty()) {
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (probe == 0) {
            // Undoes the SDL_InitSubSystem above so a failed init leaves nothing running.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return Fail(ERROR_DRIVER, false);
        }
        SDL_CloseAudioDevice(probe);
        // One empty name: start() opens the default device and inputName() reports "Default".
        inputs_.emplace_back();
    }
    // Every input starts at full volume, with the first one selected.
    volumes_.assign(inputs_.size(), 1.f);
    selected_ = 0;
    initialised_ = true;
    return true;
}

bool RecordDevice::free() {
    std::map<Handle, std::shared_ptr<Recording>> recordings;
    {
        std::lock_guard lock(mutex_);
        if (!initialised_)
            return Fail(ERROR_INIT, false);
        recordings.swap(recordings_);
        // Cleared under the lock together with the map, so find() stops looking at once.
        anyRecordings_.store(false, std::memory_order_release);
        initialised_ = false;
    }
    // Shut down outside the lock so joining the pumps and finishing the encoders does not hold up
    // other device calls.
    for (auto& [h, rec] : recordings)
        rec->shutdown();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

bool RecordDevice::inputName(int input, std::string* name) {
    std::lock_guard lock(mutex_);
    if (!initialised_)
        return Fail(ERROR_INIT, false);
    if (input < 0 || input >= int(inputs_.size()))
        return Fail(ERROR_ILLPARAM, false);
    if (name)
        *name = inputs_[size_t(input)].empty() ? "Default" : inputs_[size_t(input)];
    return true;
}

uint32_t RecordDevice::input(int input, float* volume) {
    std::lock_guard lock(mutex_);
    if (!initialised_)
        return Fail(ERROR_INIT, 0xFFFFFFFFu);
    if (input < 0 || input >= int(inputs_.size()))
        return Fail(ERROR_ILLPARAM, 0xFFFFFFFFu);
    if (volume)
        *volume = volumes_[size_t(input)];
    // Returns the type guessed from the name, plus INPUT_OFF on every input except the selected
    // one; 0xFFFFFFFF on failure.
    return TypeFromName(inputs_[size_t(input)]) | (input == selected_ ? 0 : INPUT_OFF);
}

bool RecordDevice::setInput(int input, uint32_t flags, float volume) {
    std::lock_guard lock(mutex_);
    if (!initialised_)
        return Fail(ERROR_INIT, false);
    if (input < 0 || input >= int(inputs_.size()))
        return Fail(ERROR_ILLPARAM, false);
    // A negative volume leaves the stored one as it is; values above 1 are clamped, e.g. 1.5
    // becomes 1.
    if (volume >= 0)
        volumes_[size_t(input)] = std::min(volume, 1.f);
    // Other flag bits, INPUT_OFF included, change nothing here.
    if (flags & INPUT_ON)
        selected_ = input;
    return true;
}

Handle RecordDevice::start(int freq, int chans, uint32_t flags, RecordProc proc) {
    std::string deviceName;
    {
        std::lock_guard lock(mutex_);
        if (!initialised_)
            return Fail(ERROR_INIT, Handle(0));
        // The name is copied so the device can be opened after the lock is released.
        deviceName = inputs_.empty() ? std::string() : inputs_[size_t(selected_)];
    }
    // The format is checked after the init check, so an uninitialised device reports ERROR_INIT
    // first.
    if (freq <= 0 || chans < 1 || chans > 8)
        return Fail(ERROR_FORMAT, Handle(0));
    const Handle h = Library::instance().newId();
    auto rec = std::make_shared<Recording>(h, freq, chans, std::move(proc));
    // On failure the only reference to rec is dropped, and its destructor's shutdown has nothing
    // to join or close.
    if (!rec->open(deviceName))
        return Fail(ERROR_DRIVER, Handle(0));
    {
        std::lock_guard lock(mutex_);
        recordings_[h] = rec;
        anyRecordings_.store(true, std::memory_order_release);
    }
    // Without RECORD_PAUSE it starts at once; otherwise it stays in its initial paused state.
    if ((flags & RECORD_PAUSE) == 0)
        rec->play();
    return h;
}

std::shared_ptr<Recording> RecordDevice::find(Handle h) const {
    // A handle is known only after start() put it in: one that is a recording
    // always finds the flag set.
    if (!anyRecordings_.load(std::memory_order_acquire))
        return nullptr;
    // Reached only when at least one recording exists.
    std::lock_guard lock(mutex_);
    auto it = recordings_.find(h);
    return it == recordings_.end() ? nullptr : it->second;
}

bool RecordDevice::freeRecording(Handle h) {
    std::shared_ptr<Recording> rec;
    {
        std::lock_guard lock(mutex_);
        auto it = recordings_.find(h);
        if (it == recordings_.end())
            return Fail(ERROR_HANDLE, false);
        rec = it->second;
        recordings_.erase(it);
        // Keeps the flag equal to whether the map has entries.
        anyRecordings_.store(!recordings_.empty(), std::memory_order_release);
    }
    // Joined and closed outside the lock, so other calls are not held up meanwhile.
    rec->shutdown();
    return true;
}

std::shared_ptr<Recording> FindRecording(Handle h) {
    // Handle 0 is never a recording, so the device is not consulted.
    return h == 0 ? nullptr : RecordDevice::instance().find(h);
}

} // namespace ka
