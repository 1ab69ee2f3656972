// The scrolling title: draws the text at the marquee's position over the
// panel behind it, clipped to the box. Only this box repaints on each tick.
#pragma once

#include "engine/marquee.h"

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
    QString m_text;
    TMarquee m_marquee;
};
