/*
 * A QSlider that paints a faint accent decoration beneath the standard slider and remaps the arrow
 * keys. The kind of decoration is fixed at construction. The reference mark's place comes from
 * setReference, and Fraction turns it into a share of the range when painting.
 */
#include "engine/ui/sound_slider.h"

#include <QKeyEvent>
#include <QPainter>

TSoundSlider::TSoundSlider(Qt::Orientation orientation, Decoration decoration,
                           const QString& objectName, QWidget* parent)
    : QSlider(orientation, parent), m_decoration(decoration) {
    setObjectName(objectName);
    // With click focus, tabbing skips the slider, but a click lets it take the arrow keys.
    setFocusPolicy(Qt::ClickFocus);
    setSingleStep(1);
    if (orientation == Qt::Vertical)
        setInvertedAppearance(true); // minimum at the top: moving up raises the value shown
}

void TSoundSlider::setReference(int value) {
    m_reference = value;
    update();
}

void TSoundSlider::keyPressEvent(QKeyEvent* e) {
    const int step = singleStep();
    if (orientation() == Qt::Vertical) {
        // Tempo and pitch: right lowers the position, left raises it.
        if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Left) {
            setValue(value() + (e->key() == Qt::Key_Right ? -step : step));
            e->accept();
            return;
        }
    } else if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
        // Horizontal: down lowers the value by one single step and up raises it. QSlider's
        // setValue keeps the result within the range. Every other key goes to QSlider's own
        // handling.
        setValue(value() + (e->key() == Qt::Key_Down ? -step : step));
        e->accept();
        return;
    }
    QSlider::keyPressEvent(e);
}

double TSoundSlider::Fraction(int v) const {
    const int span = maximum() - minimum();
    // An empty or inverted range gives 0 instead of dividing by zero. For example, a range of
    // 50..150 and a value of 100 give 0.5.
    return span <= 0 ? 0 : double(v - minimum()) / span;
}

void TSoundSlider::paintEvent(QPaintEvent* e) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        // Alpha 70 when enabled and 30 when disabled keeps the decoration faint behind the groove
        // and handle.
        accent.setAlpha(isEnabled() ? 70 : 30);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        const QRectF r = QRectF(rect()).adjusted(3, 2, -3, -2);
        if (m_decoration == BalanceWedges) {
            // Two triangles meet at the centre, each with its base on one side edge.
            const QPointF mid(r.center().x(), r.center().y());
            p.drawPolygon(
                QPolygonF({QPointF(r.left(), r.top()), mid, QPointF(r.left(), r.bottom())}));
            p.drawPolygon(
                QPolygonF({QPointF(r.right(), r.top()), mid, QPointF(r.right(), r.bottom())}));
        } else if (m_decoration == VolumeWedge) {
            // One triangle, from the bottom-left corner to the bottom-right and up to the
            // top-right: it has no height at the left and full height at the right.
            p.drawPolygon(QPolygonF({r.bottomLeft(), r.bottomRight(), r.topRight()}));
        } else {
            QColor mark = palette().color(QPalette::Highlight);
            p.setPen(QPen(mark, 2));
            // The mark is a 4-pixel tick placed at the fraction of the range. On a vertical
            // slider, y grows from the top, which matches the inverted appearance that puts the
            // minimum at the top.
            const double f = Fraction(m_reference);
            if (orientation() == Qt::Horizontal) {
                const qreal x = r.left() + f * r.width();
                p.drawLine(QPointF(x, r.top()), QPointF(x, r.top() + 4));
            } else {
                const qreal y = r.top() + f * r.height();
                p.drawLine(QPointF(r.left(), y), QPointF(r.left() + 4, y));
            }
        }
    }
    // The standard slider is drawn last, on top of the decoration.
    QSlider::paintEvent(e);
}
