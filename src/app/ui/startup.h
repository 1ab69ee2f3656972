// The start-up sequence: each step shows its text and percentage on the
// splash window, creates its window and logs "<name> loading time = <s> sec".
// A window is wired in by adding one step in the order of the table below
// (a window that does not exist yet simply has no step):
//   "SCreatePlayer" 10 "TMain & TMiniMain", "SCreatePlaylist" 20 "TPlaylist",
//   "SCreateMediaLibrary" 35 "TMediaLibrary", "SCreateEqualizer" 50 "TEq",
//   "SCreateVisualizer" 60 "TVisualizer", "SCreateOptions" 80 "TOptions",
//   "SFinalizingLaunch" 90 (no window).
#pragma once

#include <QString>

#include <functional>
#include <vector>

class TSplashScreen;

struct TStartupStep {
    const char* message; // named message shown on the splash window
    int percent;
    QString logName; // empty: nothing is created or logged
    std::function<void()> create;
};

class TStartup {
public:
    void Add(TStartupStep step) { m_steps.push_back(std::move(step)); }
    const std::vector<TStartupStep>& steps() const { return m_steps; }
    // Runs the steps in order; splash may be null (no window to update).
    void Run(TSplashScreen* splash) const;

private:
    std::vector<TStartupStep> m_steps;
};

// "<name> loading time = <seconds, %f> sec"
QString LoadingTimeText(const QString& name, qint64 elapsedMs);
