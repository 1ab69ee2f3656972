#include "sound/ui/level_bar.h"

#include "app/ui/direct_frame.h"
#include "app/ui/skin.h"
#include "sound/level_meter.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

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
    const Colours colours = CurrentColours();
    if (!m_direct->Put([&](QPainter& p) { Compose(p, colours); }))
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
    Compose(p, CurrentColours());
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

void TLevelBar::Compose(QPainter& p, const Colours& c) {
    const QRect r = rect();
    p.fillRect(r, c.groove);
    const int h = filledRows(m_level);
    if (h <= 0)
        return;
    QLinearGradient g(r.bottomLeft(), r.topLeft());
    g.setColorAt(0, c.bottom);
    g.setColorAt(1, c.top);
    p.fillRect(QRect(r.left(), r.bottom() - h + 1, r.width(), h), g);
}

} // namespace ks
