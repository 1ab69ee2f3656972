/*
 * Mixes two colours channel by channel and decides whether a colour looks dark by its luma.
 */
#include "vis/vis_colour.h"

TColorRef BlendColors(TColorRef a, int weight, TColorRef b) {
    auto mix = [weight](int x, int y) { return (x * weight + y * (255 - weight)) / 256; };
    return MakeColorRef(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)),
                        mix(BlueOf(a), BlueOf(b)));
}

bool IsDarkColorRef(TColorRef c) {
    const double luma = 0.299 * RedOf(c) + 0.587 * GreenOf(c) + 0.114 * BlueOf(c);
    // Dark means luma below 127.5, so mid-grey 128 counts as light.
    return 1.0 - luma / 255.0 > 0.5;
}
