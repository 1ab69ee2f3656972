// The scrolling title: draws the text at the marquee's position over the
// panel behind it, clipped to the box. Only this box repaints on each tick,
// and only when the text moved; the text is laid out and rasterised once per
// text, font and colour, and the panel behind the box is captured once per
// geometry and skin, so each tick just places two pictures.
// On an X server a tick goes past Qt's repaint altogether: the two pictures
// are placed in a small frame of the window's own format and that frame is
// put into the window (TXcbBlit); Qt paints the box only when it asks to.
#pragma once

#include "app/ui/xcb_blit.h"
#include "engine/marquee.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class TMarqueeBox : public QWidget {
    Q_OBJECT
public:
    explicit TMarqueeBox(QWidget* parent = nullptr);
    ~TMarqueeBox() override;

    // Measures the text with the box's font; the hint shows it too.
    void SetText(const QString& text);
    const QString& text() const { return m_text; }
    TMarquee& Model() { return m_marquee; }
    void Tick();
    // The skin changed: the panel behind the box is captured again.
    void InvalidateBackground();
    bool BackgroundCaptured() const { return !m_background.isNull(); }
    // The last tick went straight to the X server.
    bool TickedPastQt() const { return m_tickedPastQt; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Measure();
    // `ratio` is the box's device pixel ratio.
    void Compose(QPainter& p, qreal ratio);
    bool PutFrame();
    const QPixmap& TextPicture(const QColor& colour, qreal ratio);
    void CaptureBackground();
    QString m_text;
    QPixmap m_picture; // m_text in m_pictureColour, empty when stale
    QColor m_pictureColour;
    QPixmap m_background;     // what the window shows behind the box
    bool m_capturing = false; // the box paints nothing while its background is taken
    bool m_captureDue = false;
    TMarquee m_marquee;
    TWindowBlit m_blit{this};
    QImage m_frame; // the box as put into the window
    // Over a panel whose columns are all alike, every frame is a part of one
    // strip (panel, text, panel) kept on the server.
    bool m_plainBackground = false;
    qint64 m_stripText = 0, m_stripBackground = 0; // the pictures it was made of
    int m_stripY = 0;
    // `at` is the box's place in its window, in device pixels.
    bool PutStripPart(TXcbBlit& blit, int ratio, QPoint at);
    bool m_tickedPastQt = false;
};
