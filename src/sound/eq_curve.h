// The equalizer curve: 31 points joined by ten cubic Bézier segments, plus a
// dotted line at the pre-amp level. Drawn into any QPainter (window or image).
#pragma once

#include "sound/eq_bands.h"

#include <QColor>
#include <QPoint>

#include <array>

class QPainter;

namespace ks {

constexpr int kCurvePointCount = 31;

std::array<QPoint, kCurvePointCount> EqCurvePoints(int w, int h,
                                                   const std::array<int, kBandCount>& gains);
int PreampLineY(int h, int preampPosition);
// 40 % white over the accent colour.
QColor PreampLineColour(QColor accent);

void PaintEqGraph(QPainter& painter, int w, int h, const std::array<int, kBandCount>& gains,
                  int preampPosition, QColor accent);

} // namespace ks
