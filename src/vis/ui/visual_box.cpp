/*
 * Forwards this widget's repaints, resizes and left clicks to TMainVisual, which paints from the
 * current-channel source over the skin background. Each click cycles the style, and styleChanged
 * then reports it.
 */
#include "vis/ui/visual_box.h"

#include <QMouseEvent>
#include <QPainter>

TVisualBox::TVisualBox(std::function<ka::Handle()> currentChannel, QWidget* parent)
    : QWidget(parent), m_source(std::move(currentChannel)), m_visual(1, 1) {
    setObjectName(QStringLiteral("VisualBox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
}

void TVisualBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_visual.Paint(p, m_source, m_skinBackground);
}

void TVisualBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Each size is clamped to 1, so a collapsed layout never gives the visual a zero size.
    m_visual.Resize(std::max(width(), 1), std::max(height(), 1));
}

void TVisualBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    m_visual.CycleStyle();
    update();
    Q_EMIT styleChanged(m_visual.VisualStyle());
}
