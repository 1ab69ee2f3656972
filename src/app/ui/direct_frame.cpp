#include "app/ui/direct_frame.h"

#include "app/ui/xcb_blit.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <QWindow>

#include <cstring>

TDirectFrame::TDirectFrame(QWidget* box) : QObject(box), m_box(box), m_blit(this) {}

TDirectFrame::~TDirectFrame() = default;

bool TDirectFrame::Put(const std::function<void(QPainter&)>& paint) {
    const bool shown = m_putLast; // the window shows m_frame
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
    bool rowsOnly = shown && blit->Window() == m_shownWindow && at == m_shownAt;
    if (m_frame.size() != device || m_frame.format() != blit->Format()) {
        m_frame = QImage(device, blit->Format());
        rowsOnly = false;
    }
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
    // Only the rows that changed go to the server: most of a frame (a
    // trace's background, a guide line, labels, a meter's unmoved part) is
    // the same as the last one, kept in m_shown. They are found against
    // m_shown, in bands split where a run of unchanged rows is worth a
    // request of its own.
    const size_t rowBytes = size_t(m_frame.bytesPerLine());
    auto putRows = [&](int from, int to) {
        // A view of the rows, no copy.
        const QImage rows(m_frame.constScanLine(from), m_frame.width(), to - from + 1,
                          m_frame.bytesPerLine(), m_frame.format());
        blit->Put(rows, at + QPoint(0, from));
        std::memcpy(m_shown.scanLine(from), rows.constBits(), rowBytes * size_t(rows.height()));
    };
    const int h = m_frame.height();
    if (!rowsOnly || m_shown.size() != m_frame.size() || m_shown.format() != m_frame.format()) {
        if (m_shown.size() != m_frame.size() || m_shown.format() != m_frame.format())
            m_shown = QImage(m_frame.size(), m_frame.format());
        putRows(0, h - 1);
    } else {
        constexpr size_t kSplitBytes = 32768;
        auto sameRow = [&](int y) {
            return std::memcmp(m_frame.constScanLine(y), m_shown.constScanLine(y), rowBytes) == 0;
        };
        for (int y = 0; y < h;) {
            if (sameRow(y)) {
                ++y;
                continue;
            }
            const int from = y;
            int to = y;
            size_t gap = 0;
            for (++y; y < h && gap < kSplitBytes; ++y) {
                if (sameRow(y)) {
                    gap += rowBytes;
                } else {
                    to = y;
                    gap = 0;
                }
            }
            putRows(from, to);
        }
    }
    m_shownWindow = blit->Window();
    m_shownAt = at;
    m_putLast = true;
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
