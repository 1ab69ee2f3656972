// The library's state behind the free functions of kaudio.h: the handle
// table, the output, the mixer, the callback thread and the settings.
//
// Lock order: tableMutex_ is taken alone and only for lookups and table
// changes; no channel lock is taken while it is held, and no channel calls
// back into the table while holding its own locks (automatic freeing is
// posted to the callback thread).
#pragma once

#include "audio/channel.h"
#include "audio/kaudio.h"
#include "audio/mixer.h"
#include "audio/output_device.h"
#include "audio/sync_dispatcher.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ka {

class Decoder;

class Library {
public:
    static Library& instance();

    // Engine.
    bool init(int device, int freq);
    bool free();
    bool isInitialised() const { return initialised_.load(); }
    bool setOutputPaused(bool paused);

    // Handles. A new handle is never one used in the recent past: the
    // counter only moves forward and skips numbers still in use.
    uint32_t newId();
    std::shared_ptr<Channel> channel(Handle h) const; // null when unknown (error set)
    Handle addChannel(std::unique_ptr<Decoder> decoder, uint32_t flags, const std::string& name,
                      std::shared_ptr<Channel> source = nullptr, bool freeSource = false,
                      std::function<void()> interrupt = {}, bool lockFreeQueries = false);
    bool freeChannel(Handle h);
    // Effect, sync and DSP handles belong to a channel.
    void addOwned(uint32_t id, Handle owner);
    Handle ownerOf(uint32_t id) const;
    void dropOwned(uint32_t id);

    // Settings.
    uint32_t config(int option) const;
    bool setConfig(int option, uint32_t value);
    std::string proxy() const;
    void setProxy(const std::string& value);

    // MIDI soundfonts.
    uint32_t addFont(const std::string& path);
    bool removeFont(uint32_t font);
    bool fontPath(uint32_t font, std::string* path) const;
    void setDefaultFont(uint32_t font);
    std::string defaultFontPath() const;

    SyncDispatcher& dispatcher() { return dispatcher_; }
    Mixer& mixer() { return mixer_; }
    int outputRate() const { return outputRate_.load(); }

    ~Library();

private:
    Library() = default;
    void freeAllChannels();

    mutable std::mutex tableMutex_;
    std::unordered_map<Handle, std::shared_ptr<Channel>> channels_;
    std::unordered_map<uint32_t, Handle> owned_;
    std::map<uint32_t, std::string> fonts_;
    uint32_t defaultFont_ = 0;
    uint32_t next_ = 0x100;

    mutable std::mutex configMutex_;
    std::map<int, uint32_t> config_;
    std::string proxy_;

    std::mutex deviceMutex_;
    std::atomic<bool> initialised_{false};
    std::atomic<int> outputRate_{44100};
    Mixer mixer_;
    std::unique_ptr<OutputDevice> output_;
    SyncDispatcher dispatcher_;
};

} // namespace ka
