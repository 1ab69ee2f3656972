// The player's position tick on the windows' shared animation tick: every
// `frames` frames of 33 ms, with no wake-up of its own while an animation
// runs (alone, it sets the shared timer's pace).
#pragma once

#include "app/ui/frame_clock.h"
#include "engine/ticker.h"

class TFrameTicker final : public TTicker {
public:
    explicit TFrameTicker(int frames, QObject* parent = nullptr) : TTicker(parent), m_timer(this) {
        m_timer.setFrames(frames);
        connect(&m_timer, &TFrameTimer::timeout, this, &TTicker::timeout);
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    TFrameTimer m_timer;
};
