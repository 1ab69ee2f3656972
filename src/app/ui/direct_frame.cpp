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

TDirectFrame::TDirectFrame(QWidget* box) : QObject(box), m_box(box), m_blit(this) {
    box->installEventFilter(this); // to learn of palette changes
}

TDirectFrame::~TDirectFrame() {
    m_painter.reset(); // before the frame it paints on
}

TXcbBlit* TDirectFrame::Prepare() {
    const bool shown = m_putLast; // the window shows m_frame
    m_putLast = false;
    if (!m_box->isVisible() || m_box->width() <= 0 || m_box->height() <= 0)
        return nullptr;
    QWidget* top = m_box->window();
    const QWindow* handle = top->windowHandle();
    if (!handle || !handle->isExposed())
        return nullptr;
    TXcbBlit* blit = m_blit.For(top);
    if (!blit)
        return nullptr;
    // The window's own ratio: what the box's metric gives too, without its
    // search for the box's screen on every frame.
    const qreal ratio = handle->devicePixelRatio();
    if (ratio != qreal(int(ratio)))
        return nullptr; // a fractional scale paints in between pixels
    const QSize device = m_box->size() * int(ratio);
    m_at = m_box->mapTo(top, QPoint(0, 0)) * int(ratio);
    m_rowsOnly = shown && blit->Window() == m_shownWindow && m_at == m_shownAt;
    if (m_frame.size() != device || m_frame.format() != blit->Format() ||
        m_frame.devicePixelRatio() != ratio) {
        m_painter.reset(); // it paints on the frame replaced here
        m_frame = QImage(device, blit->Format());
        m_frame.setDevicePixelRatio(ratio);
        m_rowsOnly = false;
    }
    return blit;
}

bool TDirectFrame::Put(const std::function<void(QPainter&)>& paint) {
    TXcbBlit* blit = Prepare();
    if (!blit)
        return false;
    paint(Painter());
    Send(blit);
    return true;
}

// One painter stays on the frame from frame to frame: beginning one costs
// more than most frames' painting. Each frame starts from the state the
// painter had right after it was set up as Qt sets up one on a widget: what
// the frame before changed is put back, item by item. (save() and restore()
// around each frame would copy and apply the whole state every time.)
QPainter& TDirectFrame::Painter() {
    const TPainterSetup& setup = PainterSetup();
    const QFont& font = m_box->font();
    if (!m_painter || !m_painter->isActive()) {
        m_painter = std::make_unique<QPainter>(&m_frame);
        m_fresh = TFreshState{m_painter->brush(),          m_painter->brushOrigin(),
                              m_painter->renderHints(),    m_painter->compositionMode(),
                              m_painter->opacity(),        m_painter->backgroundMode(),
                              m_painter->layoutDirection()};
        m_painterFont = QFont();
        m_painterFontSet = QFont();
    }
    QPainter& p = *m_painter;
    if (p.pen() != setup.pen)
        p.setPen(setup.pen);
    if (p.background() != setup.background)
        p.setBackground(setup.background);
    // The painter keeps the font resolved for its device: compared with what
    // it gave back when the box's font was set.
    if (m_painterFont != font || p.font() != m_painterFontSet) {
        p.setFont(font);
        m_painterFont = font;
        m_painterFontSet = p.font();
    }
    if (p.brush() != m_fresh.brush)
        p.setBrush(m_fresh.brush);
    if (p.brushOrigin() != m_fresh.brushOrigin)
        p.setBrushOrigin(m_fresh.brushOrigin);
    if (p.renderHints() != m_fresh.hints) {
        p.setRenderHints(p.renderHints(), false);
        p.setRenderHints(m_fresh.hints, true);
    }
    if (p.compositionMode() != m_fresh.mode)
        p.setCompositionMode(m_fresh.mode);
    if (p.opacity() != m_fresh.opacity)
        p.setOpacity(m_fresh.opacity);
    if (p.backgroundMode() != m_fresh.backgroundMode)
        p.setBackgroundMode(m_fresh.backgroundMode);
    if (p.layoutDirection() != m_fresh.direction)
        p.setLayoutDirection(m_fresh.direction);
    if (p.hasClipping())
        p.setClipRegion(QRegion(), Qt::NoClip);
    if (p.worldMatrixEnabled() || p.viewTransformEnabled())
        p.resetTransform(); // also the window and the viewport
    return p;
}

bool TDirectFrame::PutPixels(const std::function<void(QImage&)>& fill) {
    TXcbBlit* blit = Prepare();
    if (!blit)
        return false;
    fill(m_frame);
    Send(blit);
    return true;
}

const TDirectFrame::TPainterSetup& TDirectFrame::PainterSetup() {
    if (m_setupKnown)
        return m_setup;
    const QPalette& palette = m_box->palette();
    const QPalette::ColorRole fg = m_box->foregroundRole();
    const QPalette::ColorRole bg = m_box->backgroundRole();
    m_setup.pen = QPen(palette.brush(fg), 1);
    m_setup.background = palette.brush(bg);
    // QWidget::palette() picks the active or inactive colours by asking
    // whether the window is active, which costs more than the rest of a
    // frame's setup; where both are the same, the answer changes nothing and
    // the setup is kept until the palette changes.
    m_setupKnown = m_box->isEnabled() &&
                   palette.brush(QPalette::Active, fg) == palette.brush(QPalette::Inactive, fg) &&
                   palette.brush(QPalette::Active, bg) == palette.brush(QPalette::Inactive, bg);
    return m_setup;
}

void TDirectFrame::Send(TXcbBlit* blit) {
    const QPoint at = m_at;
    // Only the rows that changed go to the server: most of a frame (a
    // trace's background, a guide line, labels, a meter's unmoved part) is
    // the same as the last one, kept in m_shown. They are found against
    // m_shown, in bands split where a run of unchanged rows is worth a
    // request of its own.
    const size_t rowBytes = size_t(m_frame.bytesPerLine());
    auto putRows = [&](int from, int to) {
        const int count = to - from + 1;
        blit->PutRows(m_frame.constScanLine(from), m_frame.width(), count, m_frame.bytesPerLine(),
                      at + QPoint(0, from));
        std::memcpy(m_shown.scanLine(from), m_frame.constScanLine(from), rowBytes * size_t(count));
    };
    const int h = m_frame.height();
    if (!m_rowsOnly || m_shown.size() != m_frame.size() || m_shown.format() != m_frame.format()) {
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
    if (watched == m_box) {
        switch (e->type()) {
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::EnabledChange:
        case QEvent::StyleChange:
            m_setupKnown = false;
            break;
        default:
            break;
        }
        return false;
    }
    if (e->type() == QEvent::Expose && m_putLast && m_blit.PutsInto(watched))
        QMetaObject::invokeMethod(this, &TDirectFrame::PutAgain, Qt::QueuedConnection);
    return QObject::eventFilter(watched, e);
}
