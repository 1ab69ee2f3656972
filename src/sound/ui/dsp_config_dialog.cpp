/*
 * Builds a dialog from the running plug-in's control ports and writes every change straight to the
 * host. Toggled ports get a check box, integer ports a spin box, and the others a 0..1000 slider
 * with a value label. StepToValue and ValueToStep map slider steps to port values linearly, or
 * geometrically for logarithmic ports whose range is positive. The dialog has only a Close button,
 * so changes cannot be held back and cancelled.
 */
#include "sound/ui/dsp_config_dialog.h"

#include "app/ui/lang_labels.h"
#include "sound/dsp_host.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace ks {

namespace {
// Slider resolution: every continuous port's range is split into this many steps.
constexpr int kSteps = 1000;

// Slider steps to values and back, geometric for logarithmic ports.
float StepToValue(const TControlPort& c, int step) {
    // With min 20 and max 20000 on a logarithmic port, step 500 gives exp of the mean of the logs,
    // sqrt(20 * 20000) ≈ 632. Linear mapping would give 10010.
    const double w = static_cast<double>(step) / kSteps;
    if (c.logarithmic && c.min > 0 && c.max > 0)
        return static_cast<float>(std::exp(std::log(c.min) * (1 - w) + std::log(c.max) * w));
    return static_cast<float>(c.min + (c.max - c.min) * w);
}

int ValueToStep(const TControlPort& c, float v) {
    // An empty or reversed range puts the handle at 0 and avoids dividing by zero below.
    if (c.max <= c.min)
        return 0;
    double w;
    // A value at or below 0 has no logarithm, so it falls back to the linear position.
    if (c.logarithmic && c.min > 0 && c.max > 0 && v > 0)
        w = (std::log(v) - std::log(c.min)) / (std::log(c.max) - std::log(c.min));
    else
        w = (v - c.min) / (c.max - c.min);
    // Values outside the range are clamped to the slider's ends. For example, a linear range 0..10
    // with value 2.5 gives step 250.
    return static_cast<int>(std::lround(std::clamp(w, 0.0, 1.0) * kSteps));
}
} // namespace

TDspConfigDialog::TDspConfigDialog(TDspHost& host, QWidget* parent)
    : QDialog(parent), m_host(host) {
    setWindowTitle(host.info().name);
    auto* form = new QFormLayout;
    const auto controls = host.controls();
    if (controls.isEmpty())
        form->addRow(
            Lang(new QLabel(this), "Dsp", "lblNoSettings", "This module has no settings."));
    for (const TControlPort& c : controls) {
        const float value = host.controlValue(c.port);
        if (c.toggled) {
            auto* box = new QCheckBox(this);
            // Values above 0.5 count as on, and the box writes back exactly 1 or 0.
            box->setChecked(value > 0.5f);
            connect(box, &QCheckBox::toggled, this,
                    [this, c](bool on) { m_host.setControlValue(c.port, on ? 1.0f : 0.0f); });
            form->addRow(c.name, box);
        } else if (c.integer) {
            auto* spin = new QSpinBox(this);
            // The bounds round inward, so the spin box offers no value outside the port's range:
            // min 0.5 and max 9.7 give 1..9.
            spin->setRange(static_cast<int>(std::ceil(c.min)), static_cast<int>(std::floor(c.max)));
            spin->setValue(static_cast<int>(std::lround(value)));
            connect(spin, &QSpinBox::valueChanged, this,
                    [this, c](int v) { m_host.setControlValue(c.port, static_cast<float>(v)); });
            form->addRow(c.name, spin);
        } else {
            auto* row = new QHBoxLayout;
            auto* slider = new QSlider(Qt::Horizontal, this);
            slider->setRange(0, kSteps);
            slider->setValue(ValueToStep(c, value));
            auto* shown = new QLabel(QString::number(value, 'g', 4), this);
            shown->setMinimumWidth(50);
            // The label shows what the host reports after the write rather than the computed
            // value, so it matches what the host holds.
            connect(slider, &QSlider::valueChanged, this, [this, c, shown](int step) {
                const float v = StepToValue(c, step);
                m_host.setControlValue(c.port, v);
                shown->setText(QString::number(m_host.controlValue(c.port), 'g', 4));
            });
            row->addWidget(slider, 1);
            row->addWidget(shown);
            form->addRow(c.name, row);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button emits rejected, which closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

} // namespace ks
