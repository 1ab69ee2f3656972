/*
 * Helpers that keep windows and controls within bounds. EnsureFormOnScreen picks the screen
 * holding the window's top-left corner, else a screen it overlaps, else the primary screen's
 * available area, then shrinks and shifts the window to fit. The other helpers place a control at
 * its parent's bottom-right, put a label beside it, and estimate a menu's height.
 */
#include "app/window_placement.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QWidget>

void EnsureFormOnScreen(QWidget* window) {
    if (!window)
        return;
    // The rectangle is built from pos and size rather than frameGeometry.
    const QRect frame(window->pos(), window->size());
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* found = nullptr;
    // When several screens match, the last one found wins.
    for (QScreen* s : screens)
        if (s->geometry().contains(frame.topLeft()))
            found = s;
    if (!found)
        for (QScreen* s : screens)
            if (s->geometry().intersects(frame))
                found = s;
    QRect area;
    // A found screen contributes its full geometry; the primary fallback contributes only its
    // available area.
    if (found)
        area = found->geometry();
    else if (QScreen* primary = QGuiApplication::primaryScreen())
        area = primary->availableGeometry();
    else
        return;
    // Capping the size first makes one clamp per axis enough. For example, with an area from 0 to
    // 1920, left 1800 and width 300, left becomes 1920 - 300 = 1620.
    const int w = std::min(frame.width(), area.width());
    const int h = std::min(frame.height(), area.height());
    int left = frame.left(), top = frame.top();
    if (left < area.left())
        left = area.left();
    else if (left + w > area.left() + area.width())
        left = area.left() + area.width() - w;
    if (top < area.top())
        top = area.top();
    else if (top + h > area.top() + area.height())
        top = area.top() + area.height() - h;
    window->resize(w, h);
    window->move(left, top);
}

void PlaceAtBottomRight(QWidget* control, int margin) {
    if (!control || !control->parentWidget())
        return;
    const QWidget* parent = control->parentWidget();
    control->move(parent->width() - control->width() - margin,
                  parent->height() - control->height() - margin);
}

void PlaceLeftOf(QWidget* label, QWidget* control, int margin) {
    if (!label || !control || !label->parentWidget())
        return;
    // Puts the label's right edge the control's width plus the margin in from the parent's right
    // edge; its y is kept.
    label->move(label->parentWidget()->width() - label->width() - control->width() - margin,
                label->y());
}

int PopupMenuHeight(QMenu* menu) {
    if (!menu)
        return 0;
    int visible = 0;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            ++visible;
    if (visible == 0)
        return 0;
    // A set maximum height wins. Otherwise each visible action counts as 1.4 times the style's
    // indicator height, rounded.
    if (menu->maximumHeight() < QWIDGETSIZE_MAX)
        return menu->maximumHeight();
    const int check = menu->style()->pixelMetric(QStyle::PM_IndicatorHeight);
    return visible * int(std::lround(check * 1.4));
}
