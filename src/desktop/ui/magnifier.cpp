/*
 * Keeps a small frameless always-on-top window beside the pointer that shows the screen around it
 * enlarged. While shown, a 33 ms timer calls Follow, which moves the window, grabs the square
 * around the pointer into m_view and asks for a repaint. paintEvent then scales m_view over the
 * whole window inside a frame.
 */
#include "desktop/ui/magnifier.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TMagnifier::TMagnifier(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("Magnifier"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(Size, Size);
    m_timer->setInterval(33);
    connect(m_timer, &QTimer::timeout, this, &TMagnifier::Follow);
}

void TMagnifier::Toggle() {
    setVisible(!isVisible());
}

void TMagnifier::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Follow();
    m_timer->start();
}

void TMagnifier::hideEvent(QHideEvent* e) {
    m_timer->stop();
    QWidget::hideEvent(e);
}

void TMagnifier::Follow() {
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        return;
    // Beside the pointer, not under it, so the view never shows itself.
    const QRect area = screen->availableGeometry();
    // Near the right or bottom edge it flips to the other side. For example, pointer x 1800 with
    // the area ending at 1919 gives 2024 > 1919, so x becomes 1576.
    QPoint place = pointer + QPoint(24, 24);
    if (place.x() + Size > area.right())
        place.setX(pointer.x() - 24 - Size);
    if (place.y() + Size > area.bottom())
        place.setY(pointer.y() - 24 - Size);
    move(place);
    // half is 200 / 2 / 2 = 50, so a 100-pixel square is grabbed and drawn over 200 pixels.
    const int half = Size / Zoom / 2;
    const QPoint local = pointer - screen->geometry().topLeft();
    m_view =
        screen->grabWindow(0, local.x() - half, local.y() - half, 2 * half, 2 * half).toImage();
    update();
}

void TMagnifier::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_view.isNull())
        p.drawImage(rect(), m_view);
    p.setPen(QPen(palette().highlight().color(), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
