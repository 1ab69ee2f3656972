// Colour arithmetic of the skins: hue, luminance and saturation on the
// 0..240 scale, the hue/saturation shift of a skin and the icon tint.
#pragma once

#include <QColor>

struct THls {
    int h = 0; // 0..239
    int l = 0; // 0..240
    int s = 0; // 0..240
};

THls ColorRGBToHLS(QColor c);
QColor ColorHLSToRGB(THls hls);

// Hue turned by `hue` degrees (0..360), saturation scaled by (100 + sat)%
// (sat -100..100); grey stays grey.
QColor ShiftColour(QColor c, int hue, int saturation);

// The tint of the program's icons for a skin: with a dark font colour, the
// second accent with luminance ×0.8 and saturation ×0.45; otherwise white
// blended with the first accent (191:64 of 256).
QColor IconTint(QColor fontColour, QColor accent1, QColor accent2);
