// Colours of the renderers: 32-bit integers in the layout 0x00BBGGRR, as the
// settings file stores them, converted to Qt's 0xAARRGGBB only when drawn.
#pragma once

#include <QRgb>

#include <cstdint>

using TColorRef = uint32_t;

constexpr TColorRef kBlackRef = 0x000000;
constexpr TColorRef kWhiteRef = 0xFFFFFF;
constexpr TColorRef kPureRedRef = 0x0000FF;

constexpr int RedOf(TColorRef c) {
    return int(c & 0xFF);
}
constexpr int GreenOf(TColorRef c) {
    return int((c >> 8) & 0xFF);
}
constexpr int BlueOf(TColorRef c) {
    return int((c >> 16) & 0xFF);
}
constexpr TColorRef MakeColorRef(int r, int g, int b) {
    return TColorRef(r & 0xFF) | (TColorRef(g & 0xFF) << 8) | (TColorRef(b & 0xFF) << 16);
}

// Opaque Qt colour of a colour reference.
constexpr QRgb ToQRgb(TColorRef c) {
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}
constexpr TColorRef FromQRgb(QRgb c) {
    return MakeColorRef(qRed(c), qGreen(c), qBlue(c));
}

// Per channel (a * weight + b * (255 - weight)) / 256.
TColorRef BlendColors(TColorRef a, int weight, TColorRef b);
// Perceived darkness above one half.
bool IsDarkColorRef(TColorRef c);
