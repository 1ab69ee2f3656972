#include "app/ui/xcb_blit.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
// The server stores pixels of `depth` as 32-bit words, scan lines padded to
// words, in the host's byte order: a QImage row is then a row of the request.
bool WordPixels(const xcb_setup_t* setup, uint8_t depth) {
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    return false;
}

// The visual's colour masks are Qt's 0xAARRGGBB.
bool StandardMasks(const xcb_setup_t* setup, xcb_visualid_t visual) {
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                           v.data->blue_mask == 0xff;
    return false;
}

// The open put batches (GUI thread only) and the connection a put queued
// into meanwhile.
int g_batchDepth = 0;
xcb_connection_t* g_unsent = nullptr;
} // namespace

TXcbPutBatch::TXcbPutBatch() {
    ++g_batchDepth;
}

TXcbPutBatch::~TXcbPutBatch() {
    if (--g_batchDepth > 0 || !g_unsent)
        return;
    xcb_connection_t* c = std::exchange(g_unsent, nullptr);
    // A batch may outlive the application only in a test's teardown.
    if (QGuiApplication::instance())
        xcb_flush(c);
}

void TXcbBlit::Send() const {
    if (g_batchDepth > 0)
        g_unsent = m_connection;
    else
        xcb_flush(m_connection);
}

std::unique_ptr<TXcbBlit> TXcbBlit::For(QWidget* topLevel) {
    // The offscreen platform may answer the X11 interface too, with no
    // connection of its windows.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !topLevel || !topLevel->isWindow() ||
        !topLevel->internalWinId())
        return nullptr;
    QBackingStore* store = topLevel->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    const QImage::Format format = static_cast<QImage*>(device)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    xcb_connection_t* c = x11->connection();
    const auto window = xcb_window_t(topLevel->internalWinId());
    // Once per window (a round trip each), not per frame.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const uint8_t depth = geometry ? geometry->depth : 0;
    const xcb_visualid_t visual = attributes ? attributes->visual : 0;
    std::free(geometry);
    std::free(attributes);
    // Qt paints an opaque window in premultiplied ARGB too: the server then
    // ignores the alpha byte.
    const bool fits = depth == 24 || (depth == 32 && format != QImage::Format_RGB32);
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (!fits || !WordPixels(setup, depth) || !StandardMasks(setup, visual))
        return nullptr;
    std::unique_ptr<TXcbBlit> blit(new TXcbBlit);
    blit->m_connection = c;
    blit->m_window = window;
    blit->m_depth = depth;
    blit->m_format = format;
    blit->m_maxRequestBytes = size_t(xcb_get_maximum_request_length(c)) * 4;
    blit->m_gc = xcb_generate_id(c);
    const uint32_t noExposures = 0; // a put never asks the server for events back
    xcb_create_gc(c, blit->m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return blit;
}

TXcbBlit::~TXcbBlit() {
    if (!QGuiApplication::instance())
        return; // the connection went with the application
    FreeSheet();
    if (m_gc) {
        xcb_free_gc(m_connection, m_gc);
        xcb_flush(m_connection);
    }
}

void TXcbBlit::Put(const QImage& picture, QPoint at) const {
    PutInto(m_window, picture, at);
    Send();
}

void TXcbBlit::PutRows(const uchar* first, int width, int count, qsizetype bytesPerLine,
                       QPoint at) const {
    PutInto(m_window, first, width, count, bytesPerLine, at);
    Send();
}

void TXcbBlit::FreeSheet() {
    if (m_sheet)
        xcb_free_pixmap(m_connection, m_sheet);
    m_sheet = 0;
    m_sheetSize = QSize();
}

void TXcbBlit::SetSheet(const QImage& picture) {
    FreeSheet();
    if (picture.isNull() || picture.format() != m_format || picture.width() > 0x7fff ||
        picture.height() > 0x7fff)
        return;
    m_sheet = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, m_depth, m_sheet, m_window, uint16_t(picture.width()),
                      uint16_t(picture.height()));
    PutInto(m_sheet, picture, QPoint(0, 0));
    m_sheetSize = picture.size();
}

void TXcbBlit::ShowPart(const QRect& part, QPoint at) const {
    if (!m_sheet)
        return;
    xcb_copy_area(m_connection, m_sheet, m_window, m_gc, int16_t(part.x()), int16_t(part.y()),
                  int16_t(at.x()), int16_t(at.y()), uint16_t(part.width()),
                  uint16_t(part.height()));
    Send();
}

void TXcbBlit::PutInto(uint32_t drawable, const QImage& picture, QPoint at) const {
    if (picture.format() != m_format || picture.isNull())
        return;
    PutInto(drawable, picture.constBits(), picture.width(), picture.height(),
            picture.bytesPerLine(), at);
}

void TXcbBlit::PutInto(uint32_t drawable, const uchar* first, int width, int height,
                       qsizetype bytesPerLine, QPoint at) const {
    if (!first || width <= 0 || height <= 0)
        return;
    const size_t rowBytes = size_t(width) * 4;
    // A large picture goes in bands of rows that each fit one request.
    const size_t header = 24;
    const int bandRows = int(std::max<size_t>(1, (m_maxRequestBytes - header) / rowBytes));
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        const uchar* bits = first + qsizetype(y) * bytesPerLine;
        // Rows of a QImage are word-aligned; a copy only when they are apart.
        const bool packed = size_t(bytesPerLine) == rowBytes;
        const QImage band =
            packed ? QImage() : QImage(bits, width, rows, bytesPerLine, m_format).copy();
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, m_gc, uint16_t(width),
                      uint16_t(rows), int16_t(at.x()), int16_t(at.y() + y), 0, m_depth,
                      uint32_t(rowBytes * size_t(rows)), packed ? bits : band.constBits());
    }
}

TXcbBlit* TWindowBlit::For(QWidget* top) {
    if (top != m_window || (m_blit && m_blit->Window() != top->internalWinId())) {
        if (m_window && m_window->windowHandle())
            m_window->windowHandle()->removeEventFilter(m_watcher);
        m_blit.reset();
        m_tried = false;
        m_window = top;
    }
    if (!m_blit && !m_tried) {
        m_tried = true;
        m_blit = TXcbBlit::For(top);
        if (m_blit && top->windowHandle())
            top->windowHandle()->installEventFilter(m_watcher);
    }
    return m_blit.get();
}

bool TWindowBlit::PutsInto(const QObject* watched) const {
    return m_blit && m_window && watched == m_window->windowHandle();
}
