/*
 * A progress bar that maps a 64-bit position onto the fixed integer range 0..Steps. A left-button
 * press emits a start signal, each press or drag emits a preview of the position under the
 * pointer, and the release emits the final seek position.
 */
#include "engine/ui/seek_bar.h"

#include "engine/sound_math.h"

#include <QMouseEvent>

TSeekBar::TSeekBar(QWidget* parent) : QProgressBar(parent) {
    setObjectName(QStringLiteral("SeekBar"));
    setTextVisible(false);
    setRange(0, Steps);
    setValue(0);
}

void TSeekBar::SetRange64(int64_t maximum) {
    m_max = std::max<int64_t>(maximum, 0);
    SetPosition64(m_pos);
}

void TSeekBar::SetPosition64(int64_t position) {
    m_pos = position;
    // The position is clamped to 0..m_max and scaled to 0..Steps. For example, 2500 of 10000 gives
    // 2500 steps. m_pos keeps the unclamped value, so a later SetRange64 rescales it.
    setValue(m_max > 0 ? int(double(std::clamp<int64_t>(position, 0, m_max)) / m_max * Steps) : 0);
}

void TSeekBar::Preview(int x) {
    const int64_t pos = ProgressPositionAt(x, width(), 0, m_max);
    // A negative position is neither shown nor emitted.
    if (pos < 0)
        return;
    SetPosition64(pos);
    Q_EMIT seekPreview(pos);
}

void TSeekBar::mousePressEvent(QMouseEvent* e) {
    if (!isEnabled() || e->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    Q_EMIT seekStarted();
    Preview(int(e->position().x()));
}

void TSeekBar::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging && (e->buttons() & Qt::LeftButton))
        Preview(int(e->position().x()));
}

void TSeekBar::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_dragging || e->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    // The release reports m_pos, which is the last previewed or externally set position, not the x
    // of the release.
    Q_EMIT seekFinished(m_pos);
}
