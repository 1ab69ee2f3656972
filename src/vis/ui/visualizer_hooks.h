// What the visualizer window needs from the rest of the program, handed in by
// the owner (the engine's operations and its current channel).
#pragma once

#include "audio/kaudio.h"
#include "engine/video_graph.h"

#include <QString>

#include <functional>
#include <memory>

class TVideoFrames;

struct TVisualizerHooks {
    std::function<ka::Handle()> currentChannel;
    // Nothing starts while a video plays.
    std::function<bool()> videoActive;
    // Whether sound plays now (not paused, not stopped): the drawing runs only
    // then. Unset: always.
    std::function<bool()> audioPlaying;
    // The video's pictures, its position (subtitles) and the DVD commands.
    std::shared_ptr<TVideoFrames> videoFrames;
    std::function<double()> videoPositionMs;
    std::function<bool()> videoIsDvd;
    std::function<void(TDvdCommand)> dvdCommand;
    // The pointer over a DVD menu, as fractions of the picture: a move
    // selects the button there, activate presses it.
    std::function<void(double fx, double fy, bool activate)> dvdPointer;
    // Double-clicks toggle full screen only while the main window is visible.
    std::function<bool()> mainWindowVisible;
    // The transport panel's buttons.
    std::function<void()> previous;
    std::function<void()> play;
    std::function<void()> pause;
    std::function<void()> stop;
    std::function<void()> next;
    // The panel's gauge forwards the mouse to the main seek bar's handling,
    // with its own geometry.
    std::function<void(int x, int width)> seekPress;
    std::function<void(int x, int width)> seekMove;
    std::function<void(int x, int width)> seekRelease;
    // The main window's time display text (may carry paragraph markup).
    std::function<QString()> timeText;
    // The window's snapping to the others: off in full screen, on (and
    // snapped again) when it ends.
    std::function<void(bool on)> snapping;
};
