// The video medium as the engine sees it. The video subsystem provides the
// real one (engine/video); the default graph opens nothing.
//
// Threads: Open, Start and Clear may wait on files and decoder threads and
// run on the player's worker, in the order the player posts them. The other
// calls come from the GUI thread and never wait. Events are reported on the
// graph's own threads through the sink, tagged with the serial of the open
// they belong to; the sink only posts.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct TVideoOpenResult {
    bool opened = false;
    double durationMs = -1; // 0 when not known yet (a DVD menu)
    QStringList errorNames; // named messages to show in boxes (DVD volume problems)
};

enum class TVideoEvent {
    Ended,         // the end of the medium
    Failed,        // the medium could not be played after all
    LengthChanged, // value: the new length in ms (a DVD title)
    FirstPicture,  // the first picture after a start is ready to be shown
    SoundStream,   // value: a new audio channel the sound plays through (gets the effects)
};

enum class TDvdCommand {
    RootMenu,
    TitleMenu,
    PreviousChapter,
    NextChapter,
    Rewind,
    NormalSpeed,
    FastForward,
    Up,
    Down,
    Left,
    Right,
    Activate,
};

class IVideoGraph {
public:
    using EventSink = std::function<void(uint64_t serial, TVideoEvent event, int64_t value)>;

    virtual ~IVideoGraph() = default;

    virtual void SetEventSink(EventSink sink) { (void)sink; }

    // Worker: empties the graph and builds it for name (mode as OpenChannel).
    virtual TVideoOpenResult Open(const QString& name, int mode, uint64_t serial) {
        (void)name, (void)mode, (void)serial;
        return {};
    }
    // Worker: plays the built graph from its start (the first run, a repeat).
    virtual void Start() {}
    // Worker: stops and empties the graph.
    virtual void Clear() {}

    // GUI thread.
    virtual void Run() {} // resumes after a pause
    virtual void Pause() {}
    virtual bool IsPaused() const { return false; }
    virtual void SetVolume(int volume) { (void)volume; }    // 0..10000
    virtual void SetBalance(int balance) { (void)balance; } // -100..100
    virtual double DurationMs() const { return 0; }
    virtual double PositionMs() const { return 0; }
    virtual void SetPositionSeconds(double seconds) { (void)seconds; }
    virtual bool IsDvd() const { return false; }
    virtual void Dvd(TDvdCommand command) { (void)command; }
    // The name of the playing video ("" when none), for its subtitles.
    virtual QString Name() const { return {}; }
    // The audio channel the sound plays through now (0: none).
    virtual uint32_t SoundChannel() const { return 0; }
    // The effects are on `channel`: its sound may start. A fresh stream (the
    // start, a seek) waits for this, so no block is heard without them.
    virtual void SoundStreamAttached(uint32_t channel) { (void)channel; }
};
