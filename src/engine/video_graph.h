// The video medium as the engine sees it. The video subsystem provides the
// real one; the default graph opens nothing.
#pragma once

#include <QString>

class IVideoGraph {
public:
    virtual ~IVideoGraph() = default;

    // mode as OpenChannel; false when the name is not playable as video.
    virtual bool Open(const QString& name, int mode) { return (void)name, (void)mode, false; }
    virtual void Clear() {}
    virtual void Run() {}
    virtual void Pause() {}
    virtual void Stop() {}
    virtual bool IsPaused() const { return false; }
    virtual void SetVolume(int volume) { (void)volume; }    // 0..10000
    virtual void SetBalance(int balance) { (void)balance; } // -100..100
    virtual double DurationMs() const { return 0; }
    virtual void SetPositionSeconds(double seconds) { (void)seconds; }
};
