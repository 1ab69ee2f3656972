// How the user hears that a settings file could not be replaced (its old
// contents stay): always in the debug log; while a window of ours is shown,
// in a notice beside it (never a box that waits); at the close, when no
// window is left, through the desktop's notification service.
#pragma once

#include <QPointer>
#include <QWidget>

// `main` and `mini` are the windows the notice may stand beside.
void TellOfSettingsWriteFailures(QPointer<QWidget> main, QPointer<QWidget> mini);
