/*
 * Builds a frameless, always-on-top form centred on the primary screen, with a label and a 0..100
 * gauge. SetInfo repaints at once. SetPercent clamps its value, skips repeats, and repaints at
 * once only at 0 and 100; in between it repaints at most once per 16 ms, timed by m_lastPaint,
 * which RepaintNow restarts.
 */
#include "playlist/ui/playlist_saver.h"

#include "playlist/playlist_messages.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TPlaylistSaver::TPlaylistSaver(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("PlaylistSaver"));
    auto* layout = new QVBoxLayout(this);
    m_info = new QLabel(MsgSavingPlaylist(), this);
    m_gauge = new QProgressBar(this);
    m_gauge->setRange(0, 100);
    m_gauge->setFormat(QStringLiteral("%p%"));
    layout->addWidget(m_info);
    layout->addWidget(m_gauge);
    resize(300, 60);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TPlaylistSaver::SetInfo(const QString& text) {
    m_info->setText(text);
    RepaintNow();
}

void TPlaylistSaver::SetPercent(int percent) {
    // Values out of range are clamped, so 130 shows as 100.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_gauge->value())
        return;
    m_gauge->setValue(percent);
    // Both ends are always painted, so the start and the finish show even when they fall inside
    // one frame.
    if (percent == 0 || percent == 100)
        RepaintNow();
    else
        RepaintSoon();
}

void TPlaylistSaver::RepaintNow() {
    // A hidden form is not painted and leaves the frame clock alone.
    if (!isVisible())
        return;
    repaint();
    m_lastPaint.start();
}

void TPlaylistSaver::RepaintSoon() {
    constexpr qint64 FrameMs = 16;
    // An invalid timer means nothing has been painted yet, so the first change paints.
    if (!m_lastPaint.isValid() || m_lastPaint.elapsed() >= FrameMs)
        RepaintNow();
}

QString TPlaylistSaver::Info() const {
    return m_info->text();
}

int TPlaylistSaver::Percent() const {
    return m_gauge->value();
}
