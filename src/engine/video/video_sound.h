// The sound of a video: libVLC hands decoded 16-bit samples to these
// callbacks, which feed a push stream of our audio library, so the output
// device, volume, mute and balance of the program apply to it.
//
// Sync: libVLC gives each block the time it should be heard (its clock).
// The block is heard after what is queued and buffered before it; when that
// moment is off by more than a little, silence is put in front of the block
// or its start is dropped, so picture and sound stay together after start,
// pause and seek.
#pragma once

#include "audio/kaudio.h"
#include "audio/push_stream.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct libvlc_media_player_t;

class TVideoSound {
public:
    TVideoSound() = default;
    ~TVideoSound();
    TVideoSound(const TVideoSound&) = delete;
    TVideoSound& operator=(const TVideoSound&) = delete;

    // Installs the callbacks on a media player (before it plays).
    void Attach(libvlc_media_player_t* player);
    // Frees the stream (the player is stopped: no callback runs any more).
    void Close();

    // Any thread.
    void SetVolume(float volume); // 0..1
    void SetPan(float pan);       // -1..1
    ka::Handle Stream() const { return m_stream.load(); }
    // A fresh stream is held silent until its effects are on; this lets it
    // play (any thread; a stream that is no longer the current one is ignored).
    void Release(ka::Handle stream);
    // Told (on libVLC's thread; it should only post) of every new stream,
    // so the effects can be put on it: a seek starts a fresh one.
    void SetStreamListener(std::function<void(ka::Handle)> listener) {
        m_listener = std::move(listener);
    }

private:
    static int Setup(void** opaque, char* format, unsigned* rate, unsigned* channels);
    static void Cleanup(void* opaque);
    static void Play(void* opaque, const void* samples, unsigned count, int64_t pts);
    static void PauseCb(void* opaque, int64_t pts);
    static void ResumeCb(void* opaque, int64_t pts);
    static void Flush(void* opaque, int64_t pts);
    static void Drain(void* opaque);

    void Open(int rate, int channels);
    void PlayBlock(const int16_t* samples, unsigned count, int64_t pts);
    void FreeStream();

    std::mutex m_mutex; // the stream's life; callbacks come from one libVLC thread
    std::atomic<ka::Handle> m_stream{0};
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_pushed = 0; // frames given to the stream since it was made
    bool m_synced = false;
    bool m_paused = false;
    bool m_held = false; // the stream waits for Release
    int64_t m_heldFrames = 0;
    std::vector<float> m_silence;
    std::vector<float> m_block;
    std::atomic<float> m_volume{1.f};
    std::atomic<float> m_pan{0.f};
    std::function<void(ka::Handle)> m_listener;
};
