#include "engine/ui/marquee_box.h"

#include "app/ui/skin.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TMarqueeBox::TMarqueeBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Marquee"));
    setAttribute(Qt::WA_StyledBackground, false);
}

void TMarqueeBox::SetText(const QString& text) {
    m_text = text;
    setToolTip(text);
    Measure();
    update();
}

void TMarqueeBox::Measure() {
    const QFontMetrics fm(font());
    m_marquee.SetTextSize(fm.horizontalAdvance(m_text), fm.height());
}

void TMarqueeBox::Tick() {
    const int x = m_marquee.X(), y = m_marquee.Y();
    m_marquee.Tick();
    if (x != m_marquee.X() || y != m_marquee.Y())
        update();
}

void TMarqueeBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setClipRect(rect());
    p.setPen(TSkin::Current().Colour(QStringLiteral("DisplayText"),
                                     palette().color(QPalette::WindowText)));
    const QFontMetrics fm(font());
    p.drawText(m_marquee.X(), m_marquee.Y() + fm.ascent(), m_text);
}

void TMarqueeBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_marquee.SetBox(width(), height());
}

void TMarqueeBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void TMarqueeBox::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        Measure();
}
