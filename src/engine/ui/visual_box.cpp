#include "engine/ui/visual_box.h"

#include "app/ui/skin.h"
#include "app/ui/xcb_blit.h"

#include <QBackingStore>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWindow>

#include <algorithm>

TVisualBox::TVisualBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VisualBox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TVisualBox::~TVisualBox() = default;

void TVisualBox::SetStyle(int style) {
    m_style = std::clamp(style, 0, 3);
    update();
}

void TVisualBox::SetMediumActive(bool playingOrPaused, bool paused) {
    m_active = playingOrPaused;
    m_paused = paused;
}

void TVisualBox::NextFrame() {
    m_framedPastQt = PutFrame();
    if (!m_framedPastQt)
        update();
}

TXcbBlit* TVisualBox::Blit() {
    QWidget* top = window();
    if (top != m_blitWindow || (m_blit && m_blit->Window() != top->internalWinId())) {
        if (m_blitWindow && m_blitWindow->windowHandle())
            m_blitWindow->windowHandle()->removeEventFilter(this);
        m_blit.reset();
        m_blitTried = false;
        m_blitWindow = top;
    }
    if (!m_blit && !m_blitTried) {
        m_blitTried = true;
        m_blit = TXcbBlit::For(top);
        if (m_blit && top->windowHandle())
            top->windowHandle()->installEventFilter(this); // to mend what an exposure flushes
    }
    return m_blit.get();
}

// The frame painted into a picture and put into the window; false when Qt
// must paint it instead: no X server, nothing shown, or a fractional scale.
bool TVisualBox::PutFrame() {
    if (!isVisible() || width() <= 0 || height() <= 0)
        return false;
    QWidget* top = window();
    if (!top->windowHandle() || !top->windowHandle()->isExposed())
        return false;
    TXcbBlit* blit = Blit();
    if (!blit)
        return false;
    const qreal ratio = devicePixelRatioF();
    if (ratio != qreal(int(ratio)))
        return false; // a fractional scale paints in between pixels
    const QSize device = size() * int(ratio);
    if (m_frame.size() != device || m_frame.format() != blit->Format())
        m_frame = QImage(device, blit->Format());
    m_frame.setDevicePixelRatio(ratio);
    {
        // Set up as Qt sets up a painter on the widget.
        QPainter p(&m_frame);
        p.setPen(QPen(palette().brush(foregroundRole()), 1));
        p.setBackground(palette().brush(backgroundRole()));
        p.setFont(font());
        Compose(p);
    }
    blit->Put(m_frame, mapTo(top, QPoint(0, 0)) * int(ratio));
    return true;
}

// An exposure flushes Qt's copy of the window, where the box shows the frame
// Qt painted last: the one put after it goes back on top once that is done.
// The frame is put again as it was, not drawn anew, so the renderers'
// trails and the spectrogram do not step on an exposure.
bool TVisualBox::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Expose && m_framedPastQt && m_blit && m_blitWindow &&
        watched == m_blitWindow->windowHandle())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_framedPastQt && m_blit && isVisible() &&
                    m_frame.size() == size() * devicePixelRatioF())
                    m_blit->Put(m_frame, mapTo(window(), QPoint(0, 0)) * int(devicePixelRatioF()));
            },
            Qt::QueuedConnection);
    return QWidget::eventFilter(watched, e);
}

void TVisualBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painted into the window's backing store (not a grab): Qt's copy, which
    // it flushes next, holds the newest frame now.
    QBackingStore* store = window()->backingStore();
    if (store && p.paintEngine() && p.paintEngine()->paintDevice() == store->paintDevice())
        m_framedPastQt = false;
    Compose(p);
}

void TVisualBox::Compose(QPainter& p) {
    const TSkin& skin = TSkin::Current();
    p.fillRect(rect(), skin.Colour(QStringLiteral("Display"), palette().color(QPalette::Base)));
    if (!m_active && m_style != 1)
        return;
    if (Renderer && Renderer(p, rect(), m_style, m_paused))
        return;
    if (m_style == 1) { // oscilloscope of silence
        p.setPen(skin.Colour(QStringLiteral("DisplayText"), palette().color(QPalette::Highlight)));
        p.drawLine(0, height() / 2, width(), height() / 2);
    }
}

void TVisualBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    SetStyle((m_style + 1) % 4);
    Q_EMIT styleCycled(m_style);
}
