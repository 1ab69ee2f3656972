// Qt polishes every new widget from the event loop, shown or not; with the
// skin's application style sheet that computes and keeps the sheet's rules
// for each widget. Widgets of a window nobody has seen yet (the options
// window, dialogs made ahead) are polished when their window is first shown
// instead: showing a window polishes its whole tree first in any case.
#pragma once

class QCoreApplication;

void PolishWidgetsWhenShown(QCoreApplication& app);
