// The visualizer's picture area (VideoWindow): draws the built-in two-channel
// oscilloscope while it runs, hosts a plug-in's widget otherwise, shows the
// playing video's pictures (letter-boxed or stretched) with the subtitle
// text over them, and offers the context menu.
// On an X server each oscilloscope frame goes past Qt's repaint
// (TDirectFrame), with the size grip drawn over it as Qt would; videos, the
// plain background and every case TDirectFrame refuses repaint the usual way.
#pragma once

#include "vis/block_source.h"
#include "vis/dual_osc_vis.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;
class TDirectFrame;
class TVideoFrames;

class TVisVideoArea : public QWidget {
    Q_OBJECT
public:
    TVisVideoArea(TDualOscilloscope& oscilloscope, TBlockSource& source, QWidget* parent);
    ~TVisVideoArea() override;

    void SetBuiltIn(bool on);
    bool builtIn() const { return m_builtIn; }
    void SetBackground(QColor colour);
    QMenu* menu() const { return m_menu; }
    // Frames drawn by the built-in oscilloscope.
    int frames() const { return m_frames; }
    // The next animation frame: straight to the X server where it can go,
    // through Qt's repaint otherwise.
    void NextFrame();
    // The last frame went straight to the X server.
    bool FramedPastQt() const;

    // The video's pictures; each new one repaints the area.
    void SetVideoFrames(std::shared_ptr<TVideoFrames> frames);
    void SetKeepAspect(bool on);
    bool KeepAspect() const { return m_keepAspect; }
    // The subtitle text drawn over the picture ("" draws none); bottomSpace
    // keeps it above the full-screen transport panel.
    void SetSubtitle(const QString& text, int bottomSpace);
    const QString& Subtitle() const { return m_subtitle; }
    // Font size of the subtitles at the area's width.
    static int SubtitlePointSize(int width);
    // Where the picture (of this size in square pixels) goes in an area of this size.
    static QRect PictureRect(QSize area, QSize displaySize, bool keepAspect);
    // Where a point of the area falls in the video's picture, as fractions of
    // its width and height; false outside the picture or with none.
    bool PicturePoint(QPoint at, QPointF* fraction) const;

Q_SIGNALS:
    void resized(QSize size);
    void doubleClicked();
    void leftPressed(QPoint position);
    void pointerMoved(QPoint position);
    void navigationKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void PaintSubtitle(QPainter& p);
    void PaintBuiltIn(QPainter& p);
    // Widgets of the window stacked over the area; false when one of them
    // cannot be drawn into a frame as Qt composes it.
    bool OverlapsDrawable(std::vector<QWidget*>* over) const;
    // Draws a widget stacked over the area onto a frame (the size grip, as
    // last drawn where the pixels under it are the same).
    void DrawOver(QPainter& p, QWidget* w);

    TDualOscilloscope& m_osc;
    TBlockSource& m_source;
    TWaveformBlock m_block;
    QColor m_background = Qt::black;
    QMenu* m_menu;
    bool m_builtIn = false;
    int m_frames = 0;
    std::shared_ptr<TVideoFrames> m_video;
    bool m_keepAspect = true;
    QString m_subtitle;
    int m_subtitleBottomSpace = 0;
    TDirectFrame* m_direct;
    // The size grip as last drawn: where (null after a change of its look),
    // the pixels under it and the pixels it made of them.
    struct GripPicture {
        QPointer<QWidget> grip;
        QRect geometry;
        QImage under;
        QImage drawn;
        bool drawing = false;
    };
    GripPicture m_grip;
};
