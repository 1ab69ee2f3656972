// Runs a job once, right after the first of some windows has painted: work
// the first picture need not wait for follows it.
#pragma once

#include <functional>
#include <initializer_list>

class QWidget;

// `fallbackMs`: the job runs then all the same when none of the windows has
// painted (all hidden, a tray-only start).
void AfterFirstPaint(std::initializer_list<QWidget*> windows, int fallbackMs,
                     std::function<void()> job);
