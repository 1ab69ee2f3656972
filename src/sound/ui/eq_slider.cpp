/*
 * Vertical sliders for the equalizer bands, the pre-amp and reverb. Band and pre-amp sliders are
 * inverted, so their minimum sits at the top and the arrow keys move the handle the way the mouse
 * does. The reverb slider keeps Qt's normal direction. While the mouse moves over a band or
 * pre-amp slider, values of -1 and 1 snap to 0, and then the onHover callback runs.
 */
#include "sound/ui/eq_slider.h"

#include "sound/eq_bands.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ks {

TEqSlider::TEqSlider(Kind kind, QWidget* parent) : QSlider(Qt::Vertical, parent), m_kind(kind) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (kind == Reverb) {
        setRange(kReverbMin, kReverbMax); // 16 at the top: Qt's own vertical direction
        setPageStep(2);
    } else {
        setRange(kBandMin, kBandMax);
        // -15 at the top, and Up moves the handle up like the mouse does.
        setInvertedAppearance(true);
        // With inverted controls, Up and PageUp move the value toward the minimum, which is at the
        // top.
        setInvertedControls(true);
        setTickInterval(2);
        setPageStep(3);
    }
    setSingleStep(1);
    setValue(0);
}

void TEqSlider::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    if (m_kind == Reverb) {
        if (key == Qt::Key_Right || key == Qt::Key_Up) {
            triggerAction(SliderSingleStepAdd);
            // Accepting the event and returning keeps QSlider from also acting on the key.
            return e->accept();
        }
        if (key == Qt::Key_Left || key == Qt::Key_Down) {
            triggerAction(SliderSingleStepSub);
            return e->accept();
        }
    } else if (key == Qt::Key_Right) {
        triggerAction(SliderSingleStepSub); // toward -15: the band goes up
        return e->accept();
    } else if (key == Qt::Key_Left) {
        triggerAction(SliderSingleStepAdd);
        return e->accept();
    }
    // All other keys go to QSlider, so Up and Down on a band follow the inverted controls.
    QSlider::keyPressEvent(e);
}

void TEqSlider::mouseMoveEvent(QMouseEvent* e) {
    QSlider::mouseMoveEvent(e);
    // Runs after the base handler, so a drag that lands on -1 or 1 ends at 0; reverb positions are
    // never snapped.
    if (m_kind != Reverb && value() >= -1 && value() <= 1 && value() != 0)
        setValue(0);
    if (onHover)
        onHover();
}

} // namespace ks
