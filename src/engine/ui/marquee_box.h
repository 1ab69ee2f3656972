// The scrolling title: draws the text at the marquee's position over the
// panel behind it, clipped to the box. Only this box repaints on each tick,
// and only when the text moved; the text is laid out and rasterised once per
// text, font and colour, each tick just places that picture.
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

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Measure();
    const QPixmap& TextPicture(const QColor& colour);
    QString m_text;
    QPixmap m_picture; // m_text in m_pictureColour, empty when stale
    QColor m_pictureColour;
    TMarquee m_marquee;
};
