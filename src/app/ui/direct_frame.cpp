#include "app/ui/direct_frame.h"

#include "app/ui/xcb_blit.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <QWindow>

TDirectFrame::TDirectFrame(QWidget* box) : QObject(box), m_box(box), m_blit(this) {}

TDirectFrame::~TDirectFrame() = default;

bool TDirectFrame::Put(const std::function<void(QPainter&)>& paint, const QRect& changed) {
    const bool wasPut = m_putLast;
    m_putLast = false;
    if (!m_box->isVisible() || m_box->width() <= 0 || m_box->height() <= 0)
        return false;
    QWidget* top = m_box->window();
    if (!top->windowHandle() || !top->windowHandle()->isExposed())
        return false;
    TXcbBlit* blit = m_blit.For(m_box->window());
    if (!blit)
        return false;
    const qreal ratio = m_box->devicePixelRatioF();
    if (ratio != qreal(int(ratio)))
        return false; // a fractional scale paints in between pixels
    const QSize device = m_box->size() * int(ratio);
    const QPoint at = m_box->mapTo(top, QPoint(0, 0)) * int(ratio);
    // What the server shows of the box is the frame put last: only the
    // changed part needs to go.
    const bool partial = !changed.isNull() && wasPut && blit->Window() == m_putInto &&
                         at == m_putAt && m_frame.size() == device &&
                         m_frame.format() == blit->Format();
    if (m_frame.size() != device || m_frame.format() != blit->Format())
        m_frame = QImage(device, blit->Format());
    m_frame.setDevicePixelRatio(ratio);
    {
        // Set up as Qt sets up a painter on a widget.
        const QPalette& palette = m_box->palette();
        QPainter p(&m_frame);
        p.setPen(QPen(palette.brush(m_box->foregroundRole()), 1));
        p.setBackground(palette.brush(m_box->backgroundRole()));
        p.setFont(m_box->font());
        paint(p);
    }
    const QRect part = partial ? QRect(changed.topLeft() * int(ratio), changed.size() * int(ratio))
                                     .intersected(QRect(QPoint(0, 0), device))
                               : QRect(QPoint(0, 0), device);
    if (part.width() == device.width()) {
        // Whole rows: a view of the frame's own memory, no copy.
        if (!part.isEmpty())
            blit->Put(QImage(m_frame.constScanLine(part.y()), part.width(), part.height(),
                             m_frame.bytesPerLine(), m_frame.format()),
                      at + part.topLeft());
    } else if (!part.isEmpty()) {
        blit->Put(m_frame.copy(part), at + part.topLeft());
    }
    m_putLast = true;
    m_putAt = at;
    m_putInto = blit->Window();
    return true;
}

void TDirectFrame::QtPainting(QPainter& p) {
    // The window's picture, not a grab's: the same pixel memory as the store's.
    QBackingStore* store = m_box->window()->backingStore();
    const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    const QPaintDevice* own = store ? store->paintDevice() : nullptr;
    if (target && own && target->devType() == QInternal::Image &&
        own->devType() == QInternal::Image &&
        static_cast<const QImage*>(target)->constBits() ==
            static_cast<const QImage*>(own)->constBits())
        m_putLast = false;
}

void TDirectFrame::PutAgain() {
    const qreal ratio = m_box->devicePixelRatioF();
    if (m_putLast && m_blit.Current() && m_box->isVisible() &&
        m_frame.size() == m_box->size() * ratio)
        m_blit.Current()->Put(m_frame, m_box->mapTo(m_box->window(), QPoint(0, 0)) * int(ratio));
}

// The frame is put again as it was, not painted anew: painting may step an
// animation (trails, a scrolling spectrogram) that an exposure must not.
bool TDirectFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Expose && m_putLast && m_blit.PutsInto(watched))
        QMetaObject::invokeMethod(this, &TDirectFrame::PutAgain, Qt::QueuedConnection);
    return QObject::eventFilter(watched, e);
}
