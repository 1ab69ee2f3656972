// Ctrl+Alt+letter shortcuts while any window of the program has the keyboard
// focus. The key is not consumed: the focused control still sees it.
#pragma once

#include "desktop/desktop_actions.h"

#include <QObject>

#include <functional>

class TAppShortcuts : public QObject {
    Q_OBJECT
public:
    explicit TAppShortcuts(QObject* parent = nullptr); // watches the whole application
    std::function<void(TDesktopAction)> OnShortcut;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
