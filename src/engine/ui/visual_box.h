// The small visual beside the song panel. The renderers are installed by the
// visualisation subsystem through Renderer; without one (or while nothing
// plays) the box shows the skin's background, and the oscilloscope style the
// flat trace of silence.
#pragma once

#include <QWidget>

#include <functional>

class TVisualBox : public QWidget {
    Q_OBJECT
public:
    explicit TVisualBox(QWidget* parent = nullptr);

    int Style() const { return m_style; }
    void SetStyle(int style); // clamped to 0..3
    void SetMediumActive(bool playingOrPaused, bool paused);
    bool MediumActive() const { return m_active; }
    bool MediumPaused() const { return m_paused; }

    // Draws one frame of the style into the box; returns false when it drew nothing.
    std::function<bool(QPainter&, const QRect&, int style, bool paused)> Renderer;

Q_SIGNALS:
    void styleCycled(int style);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    int m_style = 1;
    bool m_active = false;
    bool m_paused = false;
};
