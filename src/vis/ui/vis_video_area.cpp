#include "vis/ui/vis_video_area.h"

#include "app/ui/direct_frame.h"
#include "engine/video/video_frames.h"
#include "vis/vis_paint.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSizeGrip>

#include <algorithm>
#include <cmath>

TVisVideoArea::TVisVideoArea(TDualOscilloscope& oscilloscope, TBlockSource& source, QWidget* parent)
    : QWidget(parent), m_osc(oscilloscope), m_source(source), m_menu(new QMenu(this)),
      m_direct(new TDirectFrame(this)) {
    setObjectName(QStringLiteral("VideoWindow"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(1, 1);
}

TVisVideoArea::~TVisVideoArea() {
    if (m_video)
        m_video->SetListener({});
}

void TVisVideoArea::SetVideoFrames(std::shared_ptr<TVideoFrames> frames) {
    if (m_video)
        m_video->SetListener({});
    m_video = std::move(frames);
    if (!m_video)
        return;
    // The player's thread: only a queued repaint (dropped with this widget).
    QPointer<TVisVideoArea> self(this);
    TVideoFrames* video = m_video.get();
    m_video->SetListener([self, video] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, video] {
                video->Acknowledge();
                if (self)
                    self->update();
            },
            Qt::QueuedConnection);
    });
}

void TVisVideoArea::SetKeepAspect(bool on) {
    m_keepAspect = on;
    update();
}

void TVisVideoArea::SetSubtitle(const QString& text, int bottomSpace) {
    if (text == m_subtitle && bottomSpace == m_subtitleBottomSpace)
        return;
    m_subtitle = text;
    m_subtitleBottomSpace = bottomSpace;
    update();
}

void TVisVideoArea::SetBuiltIn(bool on) {
    m_builtIn = on;
    update();
}

void TVisVideoArea::SetBackground(QColor colour) {
    m_background = colour;
    update();
}

QRect TVisVideoArea::PictureRect(QSize area, QSize displaySize, bool keepAspect) {
    return FitPicture(area, displaySize, keepAspect);
}

bool TVisVideoArea::PicturePoint(QPoint at, QPointF* fraction) const {
    if (!m_video || !m_video->HasPicture())
        return false;
    const QRect picture = PictureRect(size(), m_video->DisplaySize(), m_keepAspect);
    if (picture.isEmpty() || !picture.contains(at))
        return false;
    *fraction = QPointF((at.x() - picture.x() + 0.5) / picture.width(),
                        (at.y() - picture.y() + 0.5) / picture.height());
    return true;
}

int TVisVideoArea::SubtitlePointSize(int width) {
    return int(std::lround((double(width) / 400.0 - 1.0) * 15.0)) + 10;
}

void TVisVideoArea::NextFrame() {
    std::vector<QWidget*> over;
    const bool direct = m_builtIn && !(m_video && m_video->HasPicture()) &&
                        OverlapsDrawable(&over) && m_direct->Put([&](QPainter& p) {
                            PaintBuiltIn(p);
                            // Drawn over the frame as Qt composes them: no background of their own.
                            for (QWidget* w : over)
                                DrawOver(p, w);
                        });
    if (!direct)
        update();
}

bool TVisVideoArea::FramedPastQt() const {
    return m_direct->PutLast();
}

bool TVisVideoArea::OverlapsDrawable(std::vector<QWidget*>* over) const {
    const QWidget* parent = parentWidget();
    if (!parent)
        return true;
    const QObjectList& siblings = parent->children(); // in stacking order, lowest first
    const auto self = std::find(siblings.begin(), siblings.end(), this);
    for (auto it = self == siblings.end() ? self : self + 1; it != siblings.end(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isWindow() || !w->isVisible() || !w->geometry().intersects(geometry()))
            continue;
        // The size grip paints a few dots on whatever lies under it; others
        // (the full-screen transport panel) leave the frame to Qt.
        if (!qobject_cast<QSizeGrip*>(w))
            return false;
        over->push_back(w);
    }
    return true;
}

void TVisVideoArea::DrawOver(QPainter& p, QWidget* w) {
    const QPoint at = w->pos() - pos();
    auto render = [&] {
        // The grip's own events while it draws change nothing.
        const QScopedValueRollback<bool> drawing(m_grip.drawing, true);
        w->render(&p, at, QRegion(), QWidget::DrawChildren);
    };
    // The grip draws through the style sheet machinery, which costs more than
    // the frame; what it draws depends only on the pixels under it (its dots
    // may be half transparent) and its own state. So the pixels under it and
    // the result are kept, and the result is used again while the pixels
    // under it stay the same (the trace seldom reaches the corner).
    QImage* frame = p.device() && p.device()->devType() == QInternal::Image
                        ? static_cast<QImage*>(p.device())
                        : nullptr;
    const QRect part(at, w->size());
    const bool keep = qobject_cast<QSizeGrip*>(w) && frame && frame->depth() == 32 &&
                      frame->devicePixelRatio() == 1.0 && frame->isDetached() &&
                      frame->rect().contains(part) && p.transform().isIdentity() &&
                      !p.hasClipping();
    if (!keep) {
        render();
        return;
    }
    if (m_grip.grip != w) {
        if (m_grip.grip)
            m_grip.grip->removeEventFilter(this);
        w->installEventFilter(this);
        m_grip.grip = w;
        m_grip.geometry = QRect();
    }
    if (m_grip.geometry == w->geometry() && SamePixels(*frame, part, m_grip.under)) {
        CopyPixels(m_grip.drawn, *frame, part.topLeft());
        return;
    }
    m_grip.under = frame->copy(part);
    render();
    m_grip.drawn = frame->copy(part);
    m_grip.geometry = w->geometry();
}

bool TVisVideoArea::eventFilter(QObject* watched, QEvent* e) {
    // Anything that can change how the grip looks: draw it afresh.
    if (watched == m_grip.grip && !m_grip.drawing) {
        switch (e->type()) {
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::Polish:
        case QEvent::Resize:
        case QEvent::Move:
            m_grip.geometry = QRect();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TVisVideoArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_direct->QtPainting(p);
    if (m_video && m_video->HasPicture()) {
        p.fillRect(rect(), Qt::black);
        const QRect target = PictureRect(size(), m_video->DisplaySize(), m_keepAspect);
        m_video->WithNewest([&](const QImage& picture) {
            if (!picture.isNull())
                p.drawImage(target, picture);
        });
        PaintSubtitle(p);
        return;
    }
    if (!m_builtIn) {
        p.fillRect(rect(), m_background);
        PaintSubtitle(p);
        return;
    }
    PaintBuiltIn(p);
}

void TVisVideoArea::PaintBuiltIn(QPainter& p) {
    const QRect picture(m_osc.TargetX(), m_osc.TargetY(), m_osc.Bitmap().width(),
                        m_osc.Bitmap().height());
    if (!picture.contains(rect()))
        p.fillRect(rect(), m_background); // around a centred full-HD picture
    // A copy of what plays now; a slow frame only delays the next tick.
    m_source.FetchWaveform(m_block);
    m_osc.Draw(&p, m_block);
    ++m_frames;
}

// White bold Arial, centred and word-wrapped, its last line 10 pixels above
// the bottom (and above the transport panel in full screen); the size
// follows the area's width.
void TVisVideoArea::PaintSubtitle(QPainter& p) {
    if (m_subtitle.isEmpty())
        return;
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(std::max(SubtitlePointSize(width()), 6));
    p.setFont(font);
    const QFontMetrics metrics(font);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width(), height()), flags, m_subtitle);
    const int lineHeight = std::max(metrics.lineSpacing(), 1);
    const int lines = std::max(1, (bounds.height() + lineHeight - 1) / lineHeight);
    const int top = height() - lines * lineHeight - 10 - m_subtitleBottomSpace;
    const QRect box(0, top, width(), height() - top);
    p.setPen(QColor(0, 0, 0));
    p.drawText(box.translated(1, 1), flags, m_subtitle); // a shadow keeps it readable on white
    p.setPen(Qt::white);
    p.drawText(box, flags, m_subtitle);
}

void TVisVideoArea::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_grip.geometry = QRect(); // the grip's dots follow its place in the window
    Q_EMIT resized(size());
}

void TVisVideoArea::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
    Q_EMIT doubleClicked();
}

void TVisVideoArea::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        Q_EMIT leftPressed(e->position().toPoint());
}

void TVisVideoArea::mouseMoveEvent(QMouseEvent* e) {
    QWidget::mouseMoveEvent(e);
    Q_EMIT pointerMoved(e->position().toPoint());
}

void TVisVideoArea::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT navigationKey(e->key());
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void TVisVideoArea::contextMenuEvent(QContextMenuEvent* e) {
    m_menu->popup(e->globalPos());
}
