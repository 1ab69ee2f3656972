#include "sound/ui/eq_graph.h"

#include "app/ui/skin.h"
#include "sound/eq_curve.h"
#include "sound/equalizer.h"

#include <QPainter>

namespace ks {

TEqGraph::TEqGraph(const TEqualizer& eq, QWidget* parent) : QFrame(parent), m_eq(eq) {
    setObjectName("Display");
}

void TEqGraph::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    QPainter p(this);
    // The whole width, so the band points sit right above their sliders.
    const QRect r = rect();
    const QColor accent = TSkin::Current().Colour("DisplayText", TSkin::Current().accent1());
    PaintEqGraph(p, r.width(), r.height(), m_eq.bandGains(), m_eq.preampPosition(), accent);
}

} // namespace ks
