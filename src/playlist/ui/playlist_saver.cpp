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
    if (isVisible())
        repaint();
}

void TPlaylistSaver::SetPercent(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == m_gauge->value())
        return;
    m_gauge->setValue(percent);
    if (isVisible())
        repaint();
}

QString TPlaylistSaver::Info() const {
    return m_info->text();
}

int TPlaylistSaver::Percent() const {
    return m_gauge->value();
}
