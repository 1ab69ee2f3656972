// The small visual beside the song panel. The renderers are installed by the
// visualisation subsystem through Renderer; without one (or while nothing
// plays) the box shows the skin's background, and the oscilloscope style the
// flat trace of silence.
// On an X server each animation frame goes past Qt's repaint: the frame is
// painted with the same calls into a picture of the window's own format and
// put into the window (TDirectFrame); Qt paints the box only when it asks
// to (exposure, resize, skin change) or where no picture can be put.
#pragma once

#include <QWidget>

#include <functional>

class TDirectFrame;

class TVisualBox : public QWidget {
    Q_OBJECT
public:
    explicit TVisualBox(QWidget* parent = nullptr);

    int Style() const { return m_style; }
    void SetStyle(int style); // clamped to 0..3
    void SetMediumActive(bool playingOrPaused, bool paused);
    bool MediumActive() const { return m_active; }
    bool MediumPaused() const { return m_paused; }

    // Draws one frame of the style over the whole box (an opaque picture of
    // its size); returns false when it drew nothing.
    std::function<bool(QPainter&, const QRect&, int style, bool paused)> Renderer;

    // The next animation frame: straight to the X server where it can go,
    // through Qt's repaint otherwise.
    void NextFrame();
    // The last frame went straight to the X server.
    bool FramedPastQt() const;

Q_SIGNALS:
    void styleCycled(int style);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void Compose(QPainter& p);
    QColor SkinColour(const QString& name, QPalette::ColorRole fallback) const;
    int m_style = 1;
    bool m_active = false;
    bool m_paused = false;
    TDirectFrame* m_direct;
};
