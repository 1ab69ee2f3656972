#pragma once

#include <QString>

#include <functional>

// Adds "[date time]: text" to the debug window when it exists and writes
// "Kestrune: text" to standard error.
void DebugLog(const QString& text);
// The debug window registers itself here (GUI thread); nullptr to remove.
// Removing waits for a call into the old sink running on another thread.
void SetDebugLogSink(std::function<void(const QString& line)> sink);
