#include "engine/ui/marquee_box.h"

#include "app/ui/skin.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

TMarqueeBox::TMarqueeBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Marquee"));
    setAttribute(Qt::WA_StyledBackground, false);
}

void TMarqueeBox::InvalidateBackground() {
    m_background = QPixmap();
    m_picture = QPixmap();                        // the skin's text colour may have changed too
    setAttribute(Qt::WA_OpaquePaintEvent, false); // the panel paints itself meanwhile
    update();
    if (m_captureDue)
        return;
    m_captureDue = true;
    // Outside any paint: the window renders the panel (and whatever lies
    // behind it) into the picture, without this box's text.
    QTimer::singleShot(0, this, &TMarqueeBox::CaptureBackground);
}

void TMarqueeBox::CaptureBackground() {
    m_captureDue = false;
    QWidget* top = window();
    if (!isVisible() || width() <= 0 || height() <= 0 || !top)
        return; // captured when shown (resize or move brings it here again)
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    m_capturing = true;
    top->render(&picture, QPoint(), QRegion(QRect(mapTo(top, QPoint(0, 0)), size())),
                QWidget::DrawWindowBackground | QWidget::DrawChildren);
    m_capturing = false;
    m_background = picture;
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    update();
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
    if (m_capturing)
        return;
    QPainter p(this);
    p.setClipRect(rect());
    if (!m_background.isNull())
        p.drawPixmap(0, 0, m_background);
    // The colour is looked up only when the picture is made again (new text,
    // skin or palette), not on every tick.
    const QColor colour = m_picture.isNull()
                              ? TSkin::Current().Colour(QStringLiteral("DisplayText"),
                                                        palette().color(QPalette::WindowText))
                              : m_pictureColour;
    p.drawPixmap(m_marquee.X(), m_marquee.Y(), TextPicture(colour));
}

void TMarqueeBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_marquee.SetBox(width(), height());
    InvalidateBackground();
}

void TMarqueeBox::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_background.isNull())
        InvalidateBackground();
}

void TMarqueeBox::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    InvalidateBackground();
}

void TMarqueeBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void TMarqueeBox::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        Measure();
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange ||
        e->type() == QEvent::ParentChange)
        InvalidateBackground();
}
