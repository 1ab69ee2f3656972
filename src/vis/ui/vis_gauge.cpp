/*
 * Draws a seek gauge: a bar filled in proportion to position over maximum, with right-aligned time
 * text. Mouse presses, moves and releases go to callbacks as x and width.
 */
#include "vis/ui/vis_gauge.h"

#include <QMouseEvent>
#include <QPainter>

TVisGauge::TVisGauge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VisGauge"));
    setMinimumHeight(16);
    setCursor(Qt::PointingHandCursor);
}

void TVisGauge::SetRange(int maximum) {
    // A negative maximum becomes 0, which hides the fill.
    m_maximum = std::max(maximum, 0);
    update();
}

void TVisGauge::SetPosition(int position) {
    m_position = position;
    update();
}

QString TVisGauge::StripParagraph(const QString& html) {
    QString text = html;
    // Only this exact opening tag is removed, in any case; other markup stays.
    text.remove(QLatin1String("<p align=\"right\">"), Qt::CaseInsensitive);
    text.remove(QLatin1String("</p>"), Qt::CaseInsensitive);
    return text;
}

void TVisGauge::SetTimeText(const QString& html) {
    m_text = StripParagraph(html);
    update();
}

void TVisGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(isEnabled() ? QPalette::Base : QPalette::Window));
    if (m_maximum > 0) {
        // Clamped so a position of 150 out of 100 fills the width, and a negative one fills
        // nothing.
        const double share = std::clamp(double(m_position) / m_maximum, 0.0, 1.0);
        p.fillRect(QRect(0, 0, int(width() * share), height()), pal.color(QPalette::Highlight));
    }
    p.setPen(pal.color(QPalette::Text));
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, m_text);
}

void TVisGauge::mousePressEvent(QMouseEvent* e) {
    // A disabled gauge ignores the mouse; an unset callback is skipped.
    if (isEnabled() && onPress)
        onPress(int(e->position().x()), width());
}

void TVisGauge::mouseMoveEvent(QMouseEvent* e) {
    if (isEnabled() && onMove)
        onMove(int(e->position().x()), width());
}

void TVisGauge::mouseReleaseEvent(QMouseEvent* e) {
    if (isEnabled() && onRelease)
        onRelease(int(e->position().x()), width());
}
