/*
 * Watches every key press in the application and reports Ctrl+Alt shortcuts once, at the widget
 * that receives the key first.
 */
#include "desktop/ui/app_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TAppShortcuts::TAppShortcuts(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

bool TAppShortcuts::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // A key that no one takes climbs to the parents: act only where it arrives first.
    QWidget* focus = QApplication::focusWidget();
    auto* w = static_cast<QWidget*>(watched);
    // With no focus widget, the key is taken where it reaches a top-level window.
    if (focus ? w != focus : !w->isWindow())
        return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = ke->modifiers();
    // Both Ctrl and Alt must be held, and the repeats of a held key never fire again.
    if (!(mods & Qt::ControlModifier) || !(mods & Qt::AltModifier) || ke->isAutoRepeat())
        return false;
    if (const auto action = ShortcutAction(ke->key()); action && OnShortcut)
        OnShortcut(*action);
    return false;
}
