/*
 * Builds a fixed-size frameless splash window and centres it on the primary screen. It has a
 * rounded mask and an inner panel holding the caption with the version, a 0 to 100 percent gauge
 * and a step label. StartupStep updates the gauge and label and pumps events, so the window
 * redraws while startup work holds the event loop.
 */
#include "app/ui/splash_screen.h"

#include "app/messages.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainterPath>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TSplashScreen::TSplashScreen(const QString& versionText)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TSplashScreen");
    setFixedSize(380, 150);
    // Rounded corners without relying on a compositor.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 10, 10);
    // The mask is a polygon region, so the corners are cut hard rather than antialiased.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));

    // The panel fills the window through a margin-free layout, so the sheet can style it as
    // SplashPanel.
    auto* panel = new QFrame(this);
    panel->setObjectName("SplashPanel");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto* caption = new QLabel(Msg("SApplicationName") + ' ' + versionText, panel);
    caption->setObjectName("SplashCaption");
    caption->setAlignment(Qt::AlignCenter);
    m_gauge = new QProgressBar(panel);
    m_gauge->setRange(0, 100);
    m_gauge->setFormat("%p%");
    m_gauge->setValue(0);
    m_step = new QLabel(panel);
    m_step->setObjectName("SplashStep");
    m_step->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->addWidget(caption);
    layout->addStretch();
    layout->addWidget(m_gauge);
    layout->addWidget(m_step);

    // Without a primary screen, the window keeps its initial position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplashScreen::StartupStep(const QString& text, int percent) {
    m_gauge->setValue(percent);
    m_step->setText(text);
    // repaint draws at once, where update would only queue a paint.
    repaint();
    // This also runs any other pending events, such as input, inside the step.
    QApplication::processEvents();
}

int TSplashScreen::percent() const {
    return m_gauge->value();
}
QString TSplashScreen::stepText() const {
    return m_step->text();
}
