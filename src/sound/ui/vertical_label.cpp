/*
 * Draws its text turned to read upward; its size hint swaps the text's width and height.
 */
#include "sound/ui/vertical_label.h"

#include <QPainter>

namespace ks {

TVerticalLabel::TVerticalLabel(QWidget* parent) : QWidget(parent) {}

void TVerticalLabel::setText(const QString& text) {
    m_text = text;
    updateGeometry();
    update();
}

QSize TVerticalLabel::sizeHint() const {
    const QSize s = fontMetrics().size(Qt::TextSingleLine, m_text);
    return {s.height(), s.width() + 4};
}

void TVerticalLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.translate(0, height());
    // With the origin at the bottom edge, this turn points x upward, so the text's width spans the
    // widget's height.
    p.rotate(270);
    p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, m_text);
}

} // namespace ks
