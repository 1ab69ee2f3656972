#include "sound/ui/level_bar.h"

#include "app/ui/direct_frame.h"
#include "app/ui/skin.h"
#include "sound/level_meter.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>

namespace ks {

TLevelBar::TLevelBar(QWidget* parent) : QWidget(parent), m_direct(new TDirectFrame(this)) {
    // Every pixel is painted: the window behind is not repainted each frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLevelBar::setLevel(int level) {
    level = std::clamp(level, 0, TLevelMeter::kMax);
    if (level == m_level)
        return;
    const bool moved = filledRows(level) != filledRows(m_level);
    m_level = level;
    if (!moved)
        return;
    // The frame goes out as the rows that differ: those between the levels.
    // It is made of rows of the bar painted empty and full, not painted.
    const Colours colours = CurrentColours();
    if (!m_direct->PutPixels([&](QImage& frame) { ComposeRows(frame, colours); }))
        update();
}

bool TLevelBar::MovedPastQt() const {
    return m_direct->PutLast();
}

int TLevelBar::filledRows(int level) const {
    return static_cast<int>(static_cast<long long>(height()) * level / TLevelMeter::kMax);
}

void TLevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_direct->QtPainting(p);
    Compose(p, CurrentColours(), m_level);
}

TLevelBar::Colours TLevelBar::CurrentColours() const {
    const TSkin& skin = TSkin::Current();
    // The palette only where the skin has no groove: looking it up costs
    // more than the rest of a frame's colours.
    QColor groove = skin.Colour(QStringLiteral("Groove"));
    if (!groove.isValid())
        groove = palette().color(QPalette::Mid);
    return {groove, skin.accent1(), skin.accent2()};
}

void TLevelBar::ComposeRows(QImage& frame, const Colours& c) {
    const qreal ratio = frame.devicePixelRatio();
    if (m_empty.size() != frame.size() || m_empty.format() != frame.format() ||
        m_empty.devicePixelRatio() != ratio || !(m_emptyColours == c)) {
        // The gradient's colour at a row depends on the row alone, not on
        // how much of the bar it fills: a filled row of any level is that
        // row of the full bar.
        for (auto [picture, level] :
             {std::pair{&m_empty, 0}, std::pair{&m_full, TLevelMeter::kMax}}) {
            *picture = QImage(frame.size(), frame.format());
            picture->setDevicePixelRatio(ratio);
            QPainter p(picture);
            Compose(p, c, level);
        }
        m_emptyColours = c;
    }
    const int height = frame.height();
    const int filled = std::min(height, int(filledRows(m_level) * ratio));
    const size_t rowBytes = size_t(frame.bytesPerLine());
    std::memcpy(frame.bits(), m_empty.constBits(), rowBytes * size_t(height - filled));
    if (filled > 0)
        std::memcpy(frame.scanLine(height - filled), m_full.constScanLine(height - filled),
                    rowBytes * size_t(filled));
}

void TLevelBar::Compose(QPainter& p, const Colours& c, int level) {
    const QRect r = rect();
    p.fillRect(r, c.groove);
    const int h = filledRows(level);
    if (h <= 0)
        return;
    QLinearGradient g(r.bottomLeft(), r.topLeft());
    g.setColorAt(0, c.bottom);
    g.setColorAt(1, c.top);
    p.fillRect(QRect(r.left(), r.bottom() - h + 1, r.width(), h), g);
}

} // namespace ks
