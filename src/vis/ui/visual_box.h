// The main window's small visual: paints TMainVisual from the current channel
// on every repaint (the owner repaints it on its 33 ms title timer); a click
// cycles the style.
#pragma once

#include "vis/block_source.h"
#include "vis/main_visual.h"

#include <QWidget>

#include <functional>

class TVisualBox : public QWidget {
    Q_OBJECT
public:
    TVisualBox(std::function<ka::Handle()> currentChannel, QWidget* parent = nullptr);

    TMainVisual& visual() { return m_visual; }
    // The skin's background, shown while nothing plays.
    void SetSkinBackground(TColorRef colour) { m_skinBackground = colour; }

Q_SIGNALS:
    // After a click changed the style ([General] Spectrum Style).
    void styleChanged(int style);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TChannelBlockSource m_source;
    TMainVisual m_visual;
    TColorRef m_skinBackground = 0;
};
