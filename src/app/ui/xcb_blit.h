// Puts a picture straight into a window on the X server, past Qt's repaint
// and flush: for a small box redrawn on every animation frame, where Qt's
// paint path (update request, backing store, flush with a round trip to the
// server) costs far more than the few thousand pixels themselves. The
// picture is composed with QPainter in the format of the window's backing
// store, so it has exactly the pixels Qt's own paint would have.
// Only on the xcb platform, for windows whose pixels are 32-bit words in the
// host's byte order; For() answers null elsewhere and the caller paints the
// usual way.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>

class QObject;
class QWidget;
struct xcb_connection_t;

class TXcbBlit {
public:
    static std::unique_ptr<TXcbBlit> For(QWidget* topLevel);
    ~TXcbBlit();
    TXcbBlit(const TXcbBlit&) = delete;
    TXcbBlit& operator=(const TXcbBlit&) = delete;

    // The format a picture must have: the one Qt paints this window in.
    QImage::Format Format() const { return m_format; }
    uint32_t Window() const { return m_window; }
    // Puts the picture's pixels at `at` (device pixels, window coordinates)
    // and sends the request at once, or when the current TXcbPutBatch ends;
    // nothing is waited for.
    void Put(const QImage& picture, QPoint at) const;
    // The same for `count` rows of `width` pixels in the window's format,
    // `bytesPerLine` apart from `first` on, with no picture made around them.
    void PutRows(const uchar* first, int width, int count, qsizetype bytesPerLine, QPoint at) const;

    // A picture kept on the server (the one before it is freed), for frames
    // that are parts of it: ShowPart() then sends twenty bytes, not pixels.
    void SetSheet(const QImage& picture);
    bool HasSheet() const { return m_sheet != 0; }
    QSize SheetSize() const { return m_sheetSize; }
    // Copies `part` of the sheet (device pixels) to `at` in the window; sent
    // like a put.
    void ShowPart(const QRect& part, QPoint at) const;

private:
    TXcbBlit() = default;
    void Send() const;
    void PutInto(uint32_t drawable, const QImage& picture, QPoint at) const;
    void PutInto(uint32_t drawable, const uchar* first, int width, int height,
                 qsizetype bytesPerLine, QPoint at) const;
    void FreeSheet();
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_window = 0;
    uint32_t m_gc = 0;
    uint8_t m_depth = 0;
    QImage::Format m_format = QImage::Format_Invalid;
    size_t m_maxRequestBytes = 0;
    uint32_t m_sheet = 0; // a pixmap of the window's depth
    QSize m_sheetSize;
};

// While one is alive on the GUI thread, puts and parts shown are only queued
// in the connection's buffer and reach the server together, in one write,
// when the outermost batch ends: the frame clock holds one over each tick,
// so all the boxes of a frame cost one write, not one each. Requests keep
// their order either way; only the moment they are sent changes.
class TXcbPutBatch {
public:
    TXcbPutBatch();
    ~TXcbPutBatch();
    TXcbPutBatch(const TXcbPutBatch&) = delete;
    TXcbPutBatch& operator=(const TXcbPutBatch&) = delete;
};

// The blit of the window a box sits in: made on first use and made again when
// the box is moved to another window or its window gets a new X window. The
// watcher filters that window's events, to mend what an exposure flushes.
class TWindowBlit {
public:
    explicit TWindowBlit(QObject* exposureWatcher) : m_watcher(exposureWatcher) {}
    // The blit for `top`, null where none can be made.
    TXcbBlit* For(QWidget* top);
    TXcbBlit* Current() const { return m_blit.get(); }
    // Whether `watched` is the window the current blit puts into.
    bool PutsInto(const QObject* watched) const;

private:
    QObject* m_watcher;
    std::unique_ptr<TXcbBlit> m_blit;
    bool m_tried = false; // none could be made for this window
    QPointer<QWidget> m_window;
};
