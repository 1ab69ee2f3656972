#include "vis/ui/vis_video_area.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

TVisVideoArea::TVisVideoArea(TDualOscilloscope& oscilloscope, TBlockSource& source, QWidget* parent)
    : QWidget(parent), m_osc(oscilloscope), m_source(source), m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("VideoWindow"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(1, 1);
}

void TVisVideoArea::SetBuiltIn(bool on) {
    m_builtIn = on;
    update();
}

void TVisVideoArea::SetBackground(QColor colour) {
    m_background = colour;
    update();
}

void TVisVideoArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_builtIn) {
        p.fillRect(rect(), m_background);
        return;
    }
    const QRect picture(m_osc.TargetX(), m_osc.TargetY(), m_osc.Bitmap().width(),
                        m_osc.Bitmap().height());
    if (!picture.contains(rect()))
        p.fillRect(rect(), m_background); // around a centred full-HD picture
    // A copy of what plays now; a slow frame only delays the next tick.
    m_source.FetchWaveform(m_block);
    m_osc.Draw(&p, m_block);
    ++m_frames;
}

void TVisVideoArea::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Q_EMIT resized(size());
}

void TVisVideoArea::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
    Q_EMIT doubleClicked();
}

void TVisVideoArea::contextMenuEvent(QContextMenuEvent* e) {
    m_menu->popup(e->globalPos());
}
