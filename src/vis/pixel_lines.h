// Lines one pixel wide in one opaque colour, without smoothing, set straight
// into a 32-bit bitmap: the very pixels a QPainter with a zero-width solid pen
// sets for drawLine and drawPolyline (Qt 6's raster engine, untransformed),
// found without beginning a painter. Other bitmap formats get a painter.
#pragma once

#include <QImage>
#include <QPoint>

void DrawPixelLine(QImage& image, QPoint from, QPoint to, QRgb colour);
void DrawPixelPolyline(QImage& image, const QPoint* points, int count, QRgb colour);
