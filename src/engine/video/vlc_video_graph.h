// The video graph on libVLC: files through libVLC's demuxers and decoders,
// DVDs (menus, titles, chapters) through its libdvdnav module. Pictures go
// into TVideoFrames for the visualizer's video area to draw; the sound goes
// into a push stream of our audio library (TVideoSound).
//
// libVLC is started once, on the first video (never at program start-up),
// on the player's worker. Open, Start and Clear wait on libVLC's threads and
// run on that worker; the GUI's calls (pause, resume, seek, volume, DVD
// commands) only queue requests inside libVLC. m_mutex guards which media
// player is current; it is never held while libVLC waits for its threads.
#pragma once

#include "engine/video/video_frames.h"
#include "engine/video/video_sound.h"
#include "engine/video/wake_worker.h"
#include "engine/video_graph.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_event_t;

class TVlcVideoGraph final : public IVideoGraph {
public:
    TVlcVideoGraph();
    ~TVlcVideoGraph() override;

    std::shared_ptr<TVideoFrames> Frames() const { return m_frames; }
    // The push stream the video's sound plays through (0 when none), for the
    // main window's visual.
    ka::Handle SoundStream() const { return m_sound.Stream(); }
    uint32_t SoundChannel() const override { return m_sound.Stream(); }
    void SoundStreamAttached(uint32_t channel) override { m_sound.Release(channel); }
    // libVLC was started (a video was opened since the program started).
    static bool Started();

    void SetEventSink(EventSink sink) override { m_sink = std::move(sink); }
    TVideoOpenResult Open(const QString& name, int mode, uint64_t serial) override;
    void Start() override;
    void Clear() override;

    void Run() override;
    void Pause() override;
    bool IsPaused() const override { return m_paused.load(); }
    void SetVolume(int volume) override;
    void SetBalance(int balance) override;
    double DurationMs() const override { return m_durationMs.load(); }
    double PositionMs() const override;
    void SetPositionSeconds(double seconds) override;
    bool IsDvd() const override { return m_dvd.load(); }
    void Dvd(TDvdCommand command) override;
    // GUI thread: the pointer over a DVD menu at (fx, fy), fractions of the
    // picture's width and height; a move selects the button there, activate
    // presses it. Nothing happens outside DVD mode.
    void DvdPointer(double fx, double fy, bool activate);
    QString Name() const override;

private:
    struct EventContext;
    static void OnEvent(const libvlc_event_t* event, void* data);
    static libvlc_instance_t* Instance();
    static unsigned FormatCb(void** opaque, char* chroma, unsigned* width, unsigned* height,
                             unsigned* pitches, unsigned* lines);
    static void CleanupCb(void* opaque);
    // Display width : height of the video track whose pictures are width x
    // height (its size times its sample aspect ratio); 0 when not known yet.
    static double DisplayAspect(libvlc_media_player_t* player, unsigned width, unsigned height);
    static void* LockCb(void* opaque, void** planes);
    static void DisplayCb(void* opaque, void* picture);
    void RewindStep();
    void PointerStep();

    std::shared_ptr<TVideoFrames> m_frames = std::make_shared<TVideoFrames>();
    TVideoSound m_sound;
    EventSink m_sink;

    mutable std::mutex m_mutex;
    libvlc_media_player_t* m_player = nullptr;
    // The player whose pictures the callbacks receive; kept until libVLC's
    // threads have stopped, so the format callback needs no lock.
    std::atomic<libvlc_media_player_t*> m_picturePlayer{nullptr};
    // Times the display aspect was asked for again since the picture format
    // came without it (kAspectTries: known, or given up).
    static constexpr int kAspectTries = 64;
    std::atomic<int> m_aspectTries{kAspectTries};
    std::unique_ptr<EventContext> m_context;
    QString m_name;

    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_dvd{false};
    std::atomic<double> m_durationMs{0};
    std::atomic<uint64_t> m_serial{0};
    std::atomic<bool> m_firstPicturePending{false};

    // The pointer over a DVD menu: the GUI leaves requests here (a move
    // replaces the move before it) and a thread hands them to libVLC, whose
    // DVD module may wait on a disc read meanwhile.
    struct PointerRequest {
        double fx, fy;
        bool activate;
    };
    std::mutex m_pointerMutex;
    std::deque<PointerRequest> m_pointerRequests;

    // Declared last, stopped first: their steps use the members above.
    // "Rewind": libVLC plays forwards only, so the position steps back,
    // eight times the normal speed: 2 s back every 250 ms.
    TWakeWorker m_rewind{[this] { RewindStep(); }, std::chrono::milliseconds(250)};
    TWakeWorker m_pointer{[this] { PointerStep(); }};
};
