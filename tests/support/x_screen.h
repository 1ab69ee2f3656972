// Boxes that put their frames straight into an X window: a window shown on
// the server, what the server shows of a box, what Qt's own paint of it
// gives, and an exposure of its window, for tests that compare the two under
// xvfb-run.
#pragma once

#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Whether the program talks to an X server (the tests run under xvfb-run).
inline bool OnXServer() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Shows a frameless window at a fixed place and waits until the server has
// Qt's first paint of it.
inline bool ShowOnX(QWidget& top) {
    top.setWindowFlag(Qt::FramelessWindowHint);
    top.move(40, 40);
    top.show();
    if (!QTest::qWaitForWindowExposed(&top))
        return false;
    QTest::qWait(50);
    return true;
}

// What the X server shows of the box.
inline QImage XShows(QWidget& box) {
    QWidget* top = box.window();
    const QPoint at = box.mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), box.width(), box.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What Qt's paint of the box alone gives.
inline QImage QtPaints(QWidget& box) {
    return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The whole window exposed again (as when a window on top goes away): Qt
// flushes its own copy, and the server has taken everything sent after it.
inline void ExposeWhole(QWidget& top) {
    QExposeEvent exposure(QRegion(QRect(QPoint(0, 0), top.size())));
    QCoreApplication::sendEvent(top.windowHandle(), &exposure);
    QCoreApplication::processEvents();
    QGuiApplication::sync();
}
