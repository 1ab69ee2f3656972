// The scrolling title: draws the text at the marquee's position over the
// panel behind it, clipped to the box. Only this box repaints on each tick,
// and only when the text moved; the text is laid out and rasterised once per
// text, font and colour, and the panel behind the box is captured once per
// geometry and skin, so each tick just places two pictures.
#pragma once

#include "engine/marquee.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

class TMarqueeBox : public QWidget {
    Q_OBJECT
public:
    explicit TMarqueeBox(QWidget* parent = nullptr);

    // Measures the text with the box's font; the hint shows it too.
    void SetText(const QString& text);
    const QString& text() const { return m_text; }
    TMarquee& Model() { return m_marquee; }
    void Tick();
    // The skin changed: the panel behind the box is captured again.
    void InvalidateBackground();
    bool BackgroundCaptured() const { return !m_background.isNull(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Measure();
    const QPixmap& TextPicture(const QColor& colour);
    void CaptureBackground();
    QString m_text;
    QPixmap m_picture; // m_text in m_pictureColour, empty when stale
    QColor m_pictureColour;
    QPixmap m_background;     // what the window shows behind the box
    bool m_capturing = false; // the box paints nothing while its background is taken
    bool m_captureDue = false;
    TMarquee m_marquee;
};
