// A notice through the desktop's notification service: for what the user
// must hear of when no window of ours is left to show it (the close).
#pragma once

#include <QString>

// Waits for the service's answer at most `timeoutMs`; false when there is no
// session bus or no notification service.
bool SendDesktopNotice(const QString& summary, const QString& body, int timeoutMs = 1000);
