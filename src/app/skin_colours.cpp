/*
 * Converts colours between RGB (0–255) and an integer HLS scale on which hue, lightness and
 * saturation each run 0–240, and derives skin colours. ShiftColour turns hue and scales saturation
 * through Qt's floating HSL. IconTint picks an icon colour by whether the font colour is dark.
 */
#include "app/skin_colours.h"

#include "app/common_proc.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int HlsMax = 240;
constexpr int RgbMax = 255;
constexpr int Undefined = HlsMax * 2 / 3;

int HueToRgb(int n1, int n2, int hue) {
    if (hue < 0)
        hue += HlsMax;
    if (hue > HlsMax)
        hue -= HlsMax;
    if (hue < HlsMax / 6)
        return n1 + ((n2 - n1) * hue + HlsMax / 12) / (HlsMax / 6);
    if (hue < HlsMax / 2)
        return n2;
    if (hue < HlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (HlsMax * 2 / 3 - hue) + HlsMax / 12) / (HlsMax / 6);
    return n1;
}
} // namespace

THls ColorRGBToHLS(QColor c) {
    const int r = c.red(), g = c.green(), b = c.blue();
    const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
    THls out;
    // Rounded division: white gives (510*240+255)/510 = 240, and black gives 255/510 = 0.
    out.l = ((cMax + cMin) * HlsMax + RgbMax) / (2 * RgbMax);
    if (cMax == cMin) {
        out.s = 0;
        out.h = Undefined;
        return out;
    }
    if (out.l <= HlsMax / 2)
        out.s = ((cMax - cMin) * HlsMax + (cMax + cMin) / 2) / (cMax + cMin);
    else
        out.s =
            ((cMax - cMin) * HlsMax + (2 * RgbMax - cMax - cMin) / 2) / (2 * RgbMax - cMax - cMin);
    // Each channel's distance from the maximum, scaled to a sixth of the hue circle (40). For pure
    // red, rd is 0 and gd and bd are 40, so h = bd - gd = 0.
    const int rd = ((cMax - r) * (HlsMax / 6) + (cMax - cMin) / 2) / (cMax - cMin);
    const int gd = ((cMax - g) * (HlsMax / 6) + (cMax - cMin) / 2) / (cMax - cMin);
    const int bd = ((cMax - b) * (HlsMax / 6) + (cMax - cMin) / 2) / (cMax - cMin);
    if (r == cMax)
        out.h = bd - gd;
    else if (g == cMax)
        out.h = HlsMax / 3 + rd - bd;
    else
        out.h = 2 * HlsMax / 3 + gd - rd;
    if (out.h < 0)
        out.h += HlsMax;
    if (out.h >= HlsMax)
        out.h -= HlsMax;
    return out;
}

QColor ColorHLSToRGB(THls hls) {
    const int h = ((hls.h % HlsMax) + HlsMax) % HlsMax;
    const int l = std::clamp(hls.l, 0, HlsMax);
    const int s = std::clamp(hls.s, 0, HlsMax);
    if (s == 0) {
        const int v = l * RgbMax / HlsMax;
        return QColor(v, v, v);
    }
    // These are the channel bounds; for example, l=120 and s=240 give m2=240 and m1=0, which is
    // full saturation.
    const int m2 = l <= HlsMax / 2 ? (l * (HlsMax + s) + HlsMax / 2) / HlsMax
                                   : l + s - ((l * s) + HlsMax / 2) / HlsMax;
    const int m1 = 2 * l - m2;
    auto channel = [&](int hue) {
        return std::clamp((HueToRgb(m1, m2, hue) * RgbMax + HlsMax / 2) / HlsMax, 0, RgbMax);
    };
    return QColor(channel(h + HlsMax / 3), channel(h), channel(h - HlsMax / 3));
}

// hue is in degrees; saturation is a percentage change clamped to ±100, so −50 halves s.
QColor ShiftColour(QColor c, int hue, int saturation) {
    if (hue % 360 == 0 && saturation == 0)
        return c;
    float h, s, l, a;
    c.getHslF(&h, &s, &l, &a);
    if (h < 0) // grey has no hue to turn
        return c;
    h = std::fmod(h + float(hue) / 360.0f, 1.0f);
    if (h < 0)
        h += 1.0f;
    s = std::clamp(s * float(100 + std::clamp(saturation, -100, 100)) / 100.0f, 0.0f, 1.0f);
    return QColor::fromHslF(h, s, l, a);
}

QColor IconTint(QColor fontColour, QColor accent1, QColor accent2) {
    if (IsDarkColor(fontColour)) {
        THls hls = ColorRGBToHLS(accent2);
        hls.l = int(std::floor(hls.l * 0.8));
        hls.s = int(std::floor(hls.s * 0.45));
        return ColorHLSToRGB(hls);
    }
    // Mixes three quarters white with one quarter of accent1 per channel: 0 gives 190 and 255
    // gives 254.
    auto mix = [](int c) { return (255 * 191 + c * 64) / 256; };
    return QColor(mix(accent1.red()), mix(accent1.green()), mix(accent1.blue()));
}
