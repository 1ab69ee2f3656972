// The vertical sliders of the equalizer window with their key and mouse rules:
// band and pre-amp sliders snap -1..1 to 0 when the mouse passes over them and
// take Right (raise) / Left (lower); the reverb slider takes all four arrows.
#pragma once

#include <QSlider>

#include <functional>

namespace ks {

class TEqSlider : public QSlider {
    Q_OBJECT
public:
    enum Kind { Band, Preamp, Reverb };
    TEqSlider(Kind kind, QWidget* parent);
    Kind kind() const { return m_kind; }
    // Called when the mouse moves over the slider (after snapping).
    std::function<void()> onHover;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    Kind m_kind;
};

} // namespace ks
