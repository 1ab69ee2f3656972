/*
 * Holds the process-wide engine: init opens a silent or SDL output at a checked rate and links the
 * mixer's busy signal to the device's idle state, and the device's failure signal back to the
 * mixer; free frees every channel and then drops the output. Channels, owned effect, sync and DSP
 * ids, and soundfonts draw ids from one counter and live in tables under tableMutex_, settings sit
 * under configMutex_ and the device under deviceMutex_. Each channel is started with a callback
 * that frees it by handle through instance().
 */
#include "audio/library.h"

#include "audio/decoder.h"
#include "audio/error_state.h"

#include <vector>

namespace ka {

// A function-local static: built on first use and destroyed at program exit, when the destructor
// releases the output and all channels.
Library& Library::instance() {
    static Library lib;
    return lib;
}

Library::~Library() {
    // free() fails when the engine was never initialised, so freeAllChannels follows to release
    // decode-only channels, which can exist without init.
    free();
    freeAllChannels();
}

bool Library::init(int device, int freq) {
    std::lock_guard lock(deviceMutex_);
    if (initialised_.load())
        return Fail(ERROR_ALREADY, false);
    // Zero or a negative rate selects 44100; any other rate must lie within 8000..192000.
    if (freq <= 0)
        freq = 44100;
    if (freq < 8000 || freq > 192000)
        return Fail(ERROR_ILLPARAM, false);
    // Device 0 is the silent output, 1 the default SDL device (empty name), and n from 2 up is
    // names[n-2]: with two names, device 3 opens names[1] and device 4 fails with ERROR_DEVICE.
    if (device < 0)
        device = 1;
    mixer_.setRate(uint32_t(freq));
    std::unique_ptr<OutputDevice> out;
    if (device == 0) {
        out = OpenSilentOutput(freq, mixer_);
    } else {
        const auto names = SdlOutputDeviceNames();
        if (device - 2 >= int(names.size()))
            return Fail(ERROR_DEVICE, false);
        out = OpenSdlOutput(device == 1 ? std::string() : names[size_t(device - 2)], freq, mixer_);
        if (!out)
            return Fail(ERROR_DRIVER, false);
    }
    output_ = std::move(out);
    // The device sleeps while no channel plays.
    OutputDevice* dev = output_.get();
    // The raw pointer stays valid because free() clears this listener before it resets output_;
    // setBusyListener tells the listener the current state at once.
    mixer_.setBusyListener([dev](bool busy) { dev->setIdle(!busy); });
    // A device that cannot be opened again stops what would play into it.
    dev->setFailureListener([this] { mixer_.outputFailed(ERROR_DRIVER); });
    outputRate_.store(freq);
    initialised_.store(true);
    return true;
}

bool Library::free() {
    {
        std::lock_guard lock(deviceMutex_);
        if (!initialised_.load())
            return Fail(ERROR_INIT, false);
    }
    freeAllChannels();
    std::lock_guard lock(deviceMutex_);
    mixer_.setBusyListener(nullptr);
    output_.reset();
    initialised_.store(false);
    return true;
}

bool Library::setOutputPaused(bool paused) {
    std::lock_guard lock(deviceMutex_);
    if (!output_)
        return Fail(ERROR_INIT, false);
    output_->setPaused(paused);
    return true;
}

void Library::freeAllChannels() {
    std::vector<Handle> handles;
    {
        std::lock_guard lock(tableMutex_);
        // Handles are copied under the lock and freed outside it, because freeChannel takes
        // tableMutex_ itself; a handle already freed as another channel's source just fails.
        for (const auto& [h, c] : channels_)
            handles.push_back(h);
    }
    for (Handle h : handles)
        freeChannel(h);
}

uint32_t Library::newId() {
    std::lock_guard lock(tableMutex_);
    for (;;) {
        // Ids 1..0x100 are never issued; on wraparound the counter restarts above 0x100. One
        // counter serves channels, owned ids and fonts, so an id names at most one thing.
        ++next_;
        if (next_ == 0)
            next_ = 0x100;
        if (channels_.count(next_) == 0 && owned_.count(next_) == 0 && fonts_.count(next_) == 0)
            return next_;
    }
}

std::shared_ptr<Channel> Library::channel(Handle h) const {
    std::lock_guard lock(tableMutex_);
    auto it = channels_.find(h);
    if (it == channels_.end()) {
        SetError(ERROR_HANDLE);
        return nullptr;
    }
    return it->second;
}

Handle Library::addChannel(std::unique_ptr<Decoder> decoder, uint32_t flags,
                           const std::string& name, std::shared_ptr<Channel> source,
                           bool freeSource, std::function<void()> interrupt, bool lockFreeQueries) {
    // Decode-only streams (STREAM_DECODE) may be made before init; anything else needs the output.
    if ((flags & STREAM_DECODE) == 0 && !initialised_.load())
        return Fail(ERROR_INIT, Handle(0));
    const Handle h = newId();
    auto ch = std::make_shared<Channel>(h, std::move(decoder), flags, name, mixer_, dispatcher_);
    ch->setInterrupt(std::move(interrupt));
    ch->setLockFreeQueries(lockFreeQueries);
    if (source)
        ch->setSource(std::move(source), freeSource);
    // The buffer setting is read whenever the channel asks, not fixed here.
    ch->start([](Handle dead) { Library::instance().freeChannel(dead); },
              [] { return Library::instance().config(CONFIG_BUFFER); });
    {
        // The channel enters the table only after start, so a lookup never finds one that is not
        // started.
        std::lock_guard lock(tableMutex_);
        channels_[h] = ch;
    }
    SetError(ERROR_OK);
    return h;
}

bool Library::freeChannel(Handle h) {
    std::shared_ptr<Channel> ch;
    {
        std::lock_guard lock(tableMutex_);
        auto it = channels_.find(h);
        if (it == channels_.end())
            return Fail(ERROR_HANDLE, false);
        ch = std::move(it->second);
        channels_.erase(it);
        for (auto o = owned_.begin(); o != owned_.end();)
            o = o->second == h ? owned_.erase(o) : std::next(o);
    }
    // Shutdown runs outside tableMutex_, as the lock order requires; a channel that frees its
    // source frees the whole chain, A to B to C.
    ch->shutdown();
    if (auto src = ch->source(); src && ch->freesSource())
        freeChannel(src->handle());
    SetError(ERROR_OK);
    return true;
}

void Library::addOwned(uint32_t id, Handle owner) {
    std::lock_guard lock(tableMutex_);
    owned_[id] = owner;
}

Handle Library::ownerOf(uint32_t id) const {
    std::lock_guard lock(tableMutex_);
    auto it = owned_.find(id);
    return it == owned_.end() ? 0 : it->second;
}

void Library::dropOwned(uint32_t id) {
    std::lock_guard lock(tableMutex_);
    owned_.erase(id);
}

uint32_t Library::config(int option) const {
    std::lock_guard lock(configMutex_);
    auto it = config_.find(option);
    // A stored value wins over the defaults below; options with no default read 0 until set.
    if (it != config_.end())
        return it->second;
    switch (option) {
    case CONFIG_BUFFER:
        return 200;
    case CONFIG_NET_TIMEOUT:
        return 5000;
    case CONFIG_NET_PREBUF:
        return 75;
    case CONFIG_NET_PLAYLIST:
        return 0;
    default:
        return 0;
    }
}

bool Library::setConfig(int option, uint32_t value) {
    switch (option) {
    case CONFIG_BUFFER:
        // Only the buffer setting is range-checked; the other listed options take any value and
        // unknown ones are rejected unstored.
        if (value < 10 || value > 5000)
            return Fail(ERROR_ILLPARAM, false);
        break;
    case CONFIG_NET_TIMEOUT:
    case CONFIG_NET_PREBUF:
    case CONFIG_NET_PLAYLIST:
    case CONFIG_WMA_VIDEO:
    case CONFIG_MP4_VIDEO:
        break;
    default:
        return Fail(ERROR_ILLPARAM, false);
    }
    std::lock_guard lock(configMutex_);
    config_[option] = value;
    return true;
}

std::string Library::proxy() const {
    std::lock_guard lock(configMutex_);
    return proxy_;
}

void Library::setProxy(const std::string& value) {
    std::lock_guard lock(configMutex_);
    proxy_ = value;
}

uint32_t Library::addFont(const std::string& path) {
    // newId locks tableMutex_ itself, so it runs before the non-recursive lock here is taken.
    const uint32_t id = newId();
    std::lock_guard lock(tableMutex_);
    fonts_[id] = path;
    return id;
}

bool Library::removeFont(uint32_t font) {
    std::lock_guard lock(tableMutex_);
    // Removing the default font also clears the default.
    if (defaultFont_ == font)
        defaultFont_ = 0;
    return fonts_.erase(font) > 0;
}

bool Library::fontPath(uint32_t font, std::string* path) const {
    std::lock_guard lock(tableMutex_);
    auto it = fonts_.find(font);
    if (it == fonts_.end())
        return false;
    *path = it->second;
    return true;
}

void Library::setDefaultFont(uint32_t font) {
    std::lock_guard lock(tableMutex_);
    // The id is not checked; an unknown one makes defaultFontPath return an empty string.
    defaultFont_ = font;
}

std::string Library::defaultFontPath() const {
    std::lock_guard lock(tableMutex_);
    auto it = fonts_.find(defaultFont_);
    return it == fonts_.end() ? std::string() : it->second;
}

} // namespace ka
