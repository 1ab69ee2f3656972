// The progress bar that also seeks: press and drag preview a position, the
// release seeks. Positions are in the engine's units (bytes or seconds).
#pragma once

#include <QProgressBar>

#include <cstdint>

class TSeekBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TSeekBar(QWidget* parent = nullptr);
    void SetRange64(int64_t maximum);
    void SetPosition64(int64_t position);
    int64_t Maximum64() const { return m_max; }
    int64_t Position64() const { return m_pos; }

Q_SIGNALS:
    void seekStarted();
    void seekPreview(int64_t position);
    void seekFinished(int64_t position);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Preview(int x);
    static constexpr int Steps = 10000;
    int64_t m_max = 0;
    int64_t m_pos = 0;
    bool m_dragging = false;
};
