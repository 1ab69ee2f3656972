// The recording device (SDL capture) and its recordings.
//
// A recording is a handle of its own kind: SDL's capture callback copies the
// samples into a ring, and a pump thread hands them to the encoders attached
// to the recording and then to the record procedure, so neither a slow
// encoder nor the procedure can hold up the capture.
//
// Lock order: RecordDevice::mutex_ -> Recording::sinkMutex_. The pump thread
// takes only sinkMutex_.
#pragma once

#include "audio/encoder.h"
#include "audio/kaudio.h"
#include "audio/ring_buffer.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ka {

class Recording {
public:
    Recording(Handle h, int rate, int chans, RecordProc proc);
    ~Recording();
    bool open(const std::string& deviceName);

    Handle handle() const { return handle_; }
    int rate() const { return rate_; }
    int channels() const { return chans_; }
    bool play();
    bool pause();
    bool stop();
    uint32_t activity() const;
    uint32_t level() const;
    // Closes the device and every attached encoder (their files complete).
    void shutdown();

    void addSink(uint32_t id, std::shared_ptr<Encoder> enc);
    std::shared_ptr<Encoder> removeSink(uint32_t id);
    std::vector<uint32_t> sinkIds() const;

private:
    static void captured(void* user, uint8_t* stream, int len);
    void pump();

    const Handle handle_;
    const int rate_;
    const int chans_;
    RecordProc proc_;
    uint32_t device_ = 0;                 // SDL_AudioDeviceID
    std::unique_ptr<Ring<int16_t>> ring_; // captured 16-bit samples, as SDL delivers them
    std::atomic<int> state_{ACTIVE_PAUSED};
    std::atomic<uint32_t> level_{0};
    std::atomic<bool> quit_{false};
    std::atomic<bool> overrun_{false};
    std::thread thread_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;

    mutable std::mutex sinkMutex_;
    std::map<uint32_t, std::shared_ptr<Encoder>> sinks_;
};

class RecordDevice {
public:
    static RecordDevice& instance();

    bool init(int device);
    bool free();
    bool inputName(int input, std::string* name);
    uint32_t input(int input, float* volume);
    bool setInput(int input, uint32_t flags, float volume);
    Handle start(int freq, int chans, uint32_t flags, RecordProc proc);

    std::shared_ptr<Recording> find(Handle h) const;
    bool freeRecording(Handle h);

private:
    RecordDevice() = default;
    mutable std::mutex mutex_;
    bool initialised_ = false;
    std::vector<std::string> inputs_;
    std::vector<float> volumes_;
    int selected_ = 0;
    std::map<Handle, std::shared_ptr<Recording>> recordings_;
    // Whether recordings_ has any, kept with it under the lock: every channel
    // call asks for a recording first, and most find none without locking.
    std::atomic<bool> anyRecordings_{false};
};

// For the channel calls of kaudio.h: the recording behind a handle, or null.
std::shared_ptr<Recording> FindRecording(Handle h);

} // namespace ka
