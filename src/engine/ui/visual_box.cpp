#include "engine/ui/visual_box.h"

#include "app/ui/direct_frame.h"
#include "app/ui/skin.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TVisualBox::TVisualBox(QWidget* parent) : QWidget(parent), m_direct(new TDirectFrame(this)) {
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

void TVisualBox::NextFrame() {
    if (!m_direct->Put([this](QPainter& p) { Compose(p); }))
        update();
}

bool TVisualBox::FramedPastQt() const {
    return m_direct->PutLast();
}

void TVisualBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_direct->QtPainting(p);
    Compose(p);
}

// The palette only where the skin lacks the colour: QWidget::palette() asks
// whether the window is active, which costs more than the lookup itself.
QColor TVisualBox::SkinColour(const QString& name, QPalette::ColorRole fallback) const {
    const QColor c = TSkin::Current().Colour(name);
    return c.isValid() ? c : palette().color(fallback);
}

void TVisualBox::Compose(QPainter& p) {
    // A renderer's picture covers the whole box: nothing is filled under it.
    if ((m_active || m_style == 1) && Renderer && Renderer(p, rect(), m_style, m_paused))
        return;
    p.fillRect(rect(), SkinColour(QStringLiteral("Display"), QPalette::Base));
    if (m_style == 1) { // oscilloscope of silence
        p.setPen(SkinColour(QStringLiteral("DisplayText"), QPalette::Highlight));
        p.drawLine(0, height() / 2, width(), height() / 2);
    }
}

void TVisualBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    SetStyle((m_style + 1) % 4);
    Q_EMIT styleCycled(m_style);
}
