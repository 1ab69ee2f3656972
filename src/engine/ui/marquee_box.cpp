#include "engine/ui/marquee_box.h"

#include "app/ui/skin.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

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
    m_picture = QPixmap();
}

const QPixmap& TMarqueeBox::TextPicture(const QColor& colour) {
    const qreal ratio = devicePixelRatioF();
    if (!m_picture.isNull() && m_pictureColour == colour && m_picture.devicePixelRatio() == ratio)
        return m_picture;
    const QFontMetrics fm(font());
    // A little wider than the advance: italic overhangs and bearings stay whole.
    const QSize size(std::max(fm.horizontalAdvance(m_text) + fm.height(), 1),
                     std::max(fm.height(), 1));
    m_picture = QPixmap(size * ratio);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter p(&m_picture);
    p.setFont(font());
    p.setPen(colour);
    p.drawText(0, fm.ascent(), m_text);
    m_pictureColour = colour;
    return m_picture;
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
    const QColor colour = TSkin::Current().Colour(QStringLiteral("DisplayText"),
                                                  palette().color(QPalette::WindowText));
    p.drawPixmap(m_marquee.X(), m_marquee.Y(), TextPicture(colour));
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
