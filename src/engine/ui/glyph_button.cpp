#include "engine/ui/glyph_button.h"

#include "app/ui/skin.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <cmath>

TGlyphButton::TGlyphButton(Glyph glyph, const QString& objectName, const QString& hint,
                           QWidget* parent)
    : QToolButton(parent), m_glyph(glyph) {
    setObjectName(objectName);
    setToolTip(hint);
    setAccessibleName(hint);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
}

void TGlyphButton::setGlyph(Glyph glyph) {
    m_glyph = glyph;
    update();
}

void TGlyphButton::paintEvent(QPaintEvent*) {
    QStylePainter sp(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    sp.drawComplexControl(QStyle::CC_ToolButton, opt);
    QPainter& p = sp;
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height()) * 0.56;
    const QRectF r(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2),
                   QSizeF(side, side));
    // The skin's icon tint colours the glyphs; a pressed or checked button
    // takes the highlight's text colour.
    QColor c = isChecked() || isDown() ? palette().color(QPalette::HighlightedText)
                                       : TSkin::Current().iconTint();
    if (!c.isValid())
        c = palette().color(QPalette::ButtonText);
    if (!isEnabled())
        c.setAlphaF(0.4);
    p.setPen(QPen(c, std::max(1.2, side / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    DrawGlyph(p, r);
}

namespace {
QPolygonF Triangle(const QRectF& r, bool right) {
    if (right)
        return QPolygonF({r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()});
    return QPolygonF({r.topRight(), QPointF(r.left(), r.center().y()), r.bottomRight()});
}
} // namespace

void TGlyphButton::DrawGlyph(QPainter& p, const QRectF& r) const {
    const qreal w = r.width(), h = r.height();
    const QPointF c = r.center();
    const QPen pen = p.pen();
    switch (m_glyph) {
    case Play:
        p.drawPolygon(Triangle(r.adjusted(w * 0.12, 0, w * 0.05, 0), true));
        break;
    case Pause:
        p.drawRect(QRectF(r.left() + w * 0.12, r.top(), w * 0.26, h));
        p.drawRect(QRectF(r.right() - w * 0.38, r.top(), w * 0.26, h));
        break;
    case Stop:
        p.drawRect(r.adjusted(w * 0.08, h * 0.08, -w * 0.08, -h * 0.08));
        break;
    case Next:
        p.drawPolygon(Triangle(QRectF(r.left(), r.top(), w * 0.72, h), true));
        p.drawRect(QRectF(r.right() - w * 0.16, r.top(), w * 0.16, h));
        break;
    case Previous:
        p.drawPolygon(Triangle(QRectF(r.left() + w * 0.28, r.top(), w * 0.72, h), false));
        p.drawRect(QRectF(r.left(), r.top(), w * 0.16, h));
        break;
    case Open: // eject
        p.drawPolygon(QPolygonF({QPointF(r.left(), r.top() + h * 0.6), QPointF(c.x(), r.top()),
                                 QPointF(r.right(), r.top() + h * 0.6)}));
        p.drawRect(QRectF(r.left(), r.bottom() - h * 0.22, w, h * 0.22));
        break;
    case Record:
        p.setBrush(QColor(220, 60, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(r.adjusted(w * 0.1, h * 0.1, -w * 0.1, -h * 0.1));
        break;
    case StopRec: // recording: a red square stops it
        p.setBrush(QColor(220, 60, 60));
        p.setPen(Qt::NoPen);
        p.drawRect(r.adjusted(w * 0.15, h * 0.15, -w * 0.15, -h * 0.15));
        break;
    case Repeat: {
        p.setBrush(Qt::NoBrush);
        p.drawArc(r.adjusted(0, h * 0.1, 0, -h * 0.1), 30 * 16, 300 * 16);
        p.setBrush(pen.color());
        const QPointF tip(r.right() - w * 0.07, r.top() + h * 0.3);
        p.drawPolygon(QPolygonF(
            {tip, tip + QPointF(-w * 0.32, -h * 0.02), tip + QPointF(-w * 0.02, -h * 0.32)}));
        break;
    }
    case Shuffle: {
        p.setBrush(Qt::NoBrush);
        QPainterPath a, b;
        a.moveTo(r.left(), r.top() + h * 0.2);
        a.cubicTo(c.x(), r.top() + h * 0.2, c.x(), r.bottom() - h * 0.2, r.right(),
                  r.bottom() - h * 0.2);
        b.moveTo(r.left(), r.bottom() - h * 0.2);
        b.cubicTo(c.x(), r.bottom() - h * 0.2, c.x(), r.top() + h * 0.2, r.right(),
                  r.top() + h * 0.2);
        p.drawPath(a);
        p.drawPath(b);
        break;
    }
    case Equalizer:
        for (int i = 0; i < 4; ++i) {
            const qreal x = r.left() + w * (0.12 + i * 0.25);
            const qreal top = r.top() + h * (i % 2 ? 0.15 : 0.45);
            p.drawLine(QPointF(x, r.bottom()), QPointF(x, top));
        }
        break;
    case Playlist:
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(r.left(), r.top() + h * (0.1 + i * 0.27)),
                       QPointF(r.right(), r.top() + h * (0.1 + i * 0.27)));
        break;
    case Visualizer: {
        p.setBrush(Qt::NoBrush);
        QPainterPath wave;
        for (int i = 0; i <= 20; ++i) {
            const QPointF pt(r.left() + w * i / 20.0,
                             c.y() - std::sin(i / 20.0 * 2 * M_PI) * h * 0.42);
            i ? wave.lineTo(pt) : wave.moveTo(pt);
        }
        p.drawPath(wave);
        break;
    }
    case MediaLibrary:
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(r.left(), r.top(), w * 0.22, h));
        p.drawRect(QRectF(r.left() + w * 0.34, r.top(), w * 0.22, h));
        p.drawLine(QPointF(r.left() + w * 0.7, r.top() + h * 0.05), QPointF(r.right(), r.bottom()));
        break;
    case Tempo:
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF(
            {QPointF(r.left() + w * 0.2, r.bottom()), QPointF(r.left() + w * 0.38, r.top()),
             QPointF(r.right() - w * 0.38, r.top()), QPointF(r.right() - w * 0.2, r.bottom())}));
        p.drawLine(QPointF(c.x(), r.bottom() - h * 0.15), QPointF(r.right(), r.top() + h * 0.1));
        break;
    case Options:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, w * 0.28, h * 0.28);
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * w * 0.32,
                       c + QPointF(std::cos(a), std::sin(a)) * w * 0.5);
        }
        break;
    case Debug:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(r.left() + w * 0.25, r.top() + h * 0.2, w * 0.5, h * 0.75));
        p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
        break;
    case MiniMode:
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(r.left(), r.top() + h * 0.45, w, h * 0.45));
        break;
    case Minimize:
        p.drawLine(QPointF(r.left(), r.bottom() - h * 0.1),
                   QPointF(r.right(), r.bottom() - h * 0.1));
        break;
    case Quit:
        p.drawLine(r.topLeft() + QPointF(w * 0.1, h * 0.1),
                   r.bottomRight() - QPointF(w * 0.1, h * 0.1));
        p.drawLine(r.topRight() + QPointF(-w * 0.1, h * 0.1),
                   r.bottomLeft() + QPointF(w * 0.1, -h * 0.1));
        break;
    case Speaker:
    case Muted: {
        p.drawPolygon(QPolygonF({QPointF(r.left(), r.top() + h * 0.35),
                                 QPointF(r.left() + w * 0.25, r.top() + h * 0.35),
                                 QPointF(r.left() + w * 0.55, r.top() + h * 0.05),
                                 QPointF(r.left() + w * 0.55, r.bottom() - h * 0.05),
                                 QPointF(r.left() + w * 0.25, r.top() + h * 0.65),
                                 QPointF(r.left(), r.top() + h * 0.65)}));
        p.setBrush(Qt::NoBrush);
        if (m_glyph == Muted) {
            p.drawLine(QPointF(r.left() + w * 0.7, r.top() + h * 0.3),
                       QPointF(r.right(), r.bottom() - h * 0.3));
            p.drawLine(QPointF(r.right(), r.top() + h * 0.3),
                       QPointF(r.left() + w * 0.7, r.bottom() - h * 0.3));
        } else {
            p.drawArc(QRectF(r.left() + w * 0.35, r.top() + h * 0.2, w * 0.5, h * 0.6), -50 * 16,
                      100 * 16);
            p.drawArc(QRectF(r.left() + w * 0.3, r.top(), w * 0.7, h), -50 * 16, 100 * 16);
        }
        break;
    }
    }
}
