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
    if (moved && !m_direct->Put([this](QPainter& p) { Compose(p); }))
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
    Compose(p);
}

void TLevelBar::Compose(QPainter& p) {
    const TSkin& skin = TSkin::Current();
    const QRect r = rect();
    p.fillRect(r, skin.Colour("Groove", palette().color(QPalette::Mid)));
    const int h = filledRows(m_level);
    if (h <= 0)
        return;
    QLinearGradient g(r.bottomLeft(), r.topLeft());
    g.setColorAt(0, skin.accent1());
    g.setColorAt(1, skin.accent2());
    p.fillRect(QRect(r.left(), r.bottom() - h + 1, r.width(), h), g);
}

} // namespace ks
