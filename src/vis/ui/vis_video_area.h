// The visualizer's picture area (VideoWindow): draws the built-in two-channel
// oscilloscope while it runs, hosts a plug-in's widget otherwise, and offers
// the context menu.
#pragma once

#include "vis/block_source.h"
#include "vis/dual_osc_vis.h"

#include <QColor>
#include <QWidget>

class QMenu;

class TVisVideoArea : public QWidget {
    Q_OBJECT
public:
    TVisVideoArea(TDualOscilloscope& oscilloscope, TBlockSource& source, QWidget* parent);

    void SetBuiltIn(bool on);
    bool builtIn() const { return m_builtIn; }
    void SetBackground(QColor colour);
    QMenu* menu() const { return m_menu; }
    // Frames drawn by the built-in oscilloscope.
    int frames() const { return m_frames; }

Q_SIGNALS:
    void resized(QSize size);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    TDualOscilloscope& m_osc;
    TBlockSource& m_source;
    TWaveformBlock m_block;
    QColor m_background = Qt::black;
    QMenu* m_menu;
    bool m_builtIn = false;
    int m_frames = 0;
};
