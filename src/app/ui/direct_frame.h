// A box redrawn on every animation frame, drawn past Qt's repaint on an X
// server: the frame is painted with the box's own paint calls into a
// picture of the window's format and put straight into the window
// (TXcbBlit). Where no picture can be put (no X server, the box hidden or
// its window unexposed, a fractional scale) Put() answers false and the box
// repaints the usual way. After an exposure, which flushes Qt's older copy
// of the window, the last frame put goes back on top, as it was.
#pragma once

#include "app/ui/xcb_blit.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

class TDirectFrame : public QObject {
public:
    explicit TDirectFrame(QWidget* box);
    ~TDirectFrame() override;

    // Paints the frame with `paint` (a painter set up as Qt sets one up on
    // the box) and puts it; false when Qt must paint it instead. Only the rows
    // that differ from the frame put last are sent, in bands, as long as it
    // went to the server and the box has not moved since.
    bool Put(const std::function<void(QPainter&)>& paint);
    // The same, for a box that writes every pixel of the frame itself (of the
    // box's size in device pixels, in the window's format): no painter.
    bool PutPixels(const std::function<void(QImage&)>& fill);
    // The last frame went straight to the X server.
    bool PutLast() const { return m_putLast; }
    // Call from the box's paint handler: a paint into the window's backing
    // store makes Qt's copy the newest frame.
    void QtPainting(QPainter& p);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct TPainterSetup {
        QPen pen;
        QBrush background;
    };
    // What a new painter on the frame starts with, beyond the setup.
    struct TFreshState {
        QBrush brush;
        QPointF brushOrigin;
        QPainter::RenderHints hints;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        qreal opacity = 1;
        Qt::BGMode backgroundMode = Qt::TransparentMode;
        Qt::LayoutDirection direction = Qt::LeftToRight;
    };
    // The blit of the box's window with m_frame made ready for the next
    // frame, or null where none can be put.
    TXcbBlit* Prepare();
    const TPainterSetup& PainterSetup();
    QPainter& Painter();
    void Send(TXcbBlit* blit);
    void PutAgain();
    QWidget* m_box;
    TWindowBlit m_blit;
    QImage m_frame;                      // the box as last painted
    QImage m_shown;                      // and as last put into the window
    std::unique_ptr<QPainter> m_painter; // active on m_frame between frames
    QFont m_painterFont;                 // the box's font it was set up with
    QFont m_painterFontSet;              // that font as the painter gave it back
    TFreshState m_fresh;

    uint32_t m_shownWindow = 0; // the X window the frame went to
    QPoint m_shownAt;           // where, in device pixels of that window
    QPoint m_at;                // where the frame being put goes
    bool m_rowsOnly = false;    // the window shows m_shown there
    TPainterSetup m_setup;
    bool m_setupKnown = false;
    bool m_putLast = false;
};
