#include "engine/ui/visual_box.h"

#include "app/ui/skin.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TVisualBox::TVisualBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VisualBox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVisualBox::SetStyle(int style) {
    m_style = std::clamp(style, 0, 3);
    update();
}

void TVisualBox::SetMediumActive(bool playingOrPaused, bool paused) {
    m_active = playingOrPaused;
    m_paused = paused;
}

void TVisualBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TSkin& skin = TSkin::Current();
    p.fillRect(rect(), skin.Colour(QStringLiteral("Display"), palette().color(QPalette::Base)));
    if (!m_active && m_style != 1)
        return;
    if (Renderer && Renderer(p, rect(), m_style, m_paused))
        return;
    if (m_style == 1) { // oscilloscope of silence
        p.setPen(skin.Colour(QStringLiteral("DisplayText"), palette().color(QPalette::Highlight)));
        p.drawLine(0, height() / 2, width(), height() / 2);
    }
}

void TVisualBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    SetStyle((m_style + 1) % 4);
    Q_EMIT styleCycled(m_style);
}
