/*
 * Checks the colour helpers that skins use: conversion between RGB and an HLS scale of 0 to 240,
 * the icon tint chosen from the font colour, and turning a colour's hue and saturation.
 */
#include "app/skin_colours.h"

#include <gtest/gtest.h>

namespace {
TEST(SkinColours, HlsScaleRoundTrips) {
    // On this scale red, green and blue sit at hue 0, 80 and 160, while white and black report
    // saturation 0 and hue 160.
    const std::tuple<QColor, int, int, int> cases[] = {
        {QColor(255, 0, 0), 0, 120, 240},   {QColor(0, 255, 0), 80, 120, 240},
        {QColor(0, 0, 255), 160, 120, 240}, {QColor(255, 255, 255), 160, 240, 0},
        {QColor(0, 0, 0), 160, 0, 0},
    };
    for (const auto& [c, h, l, s] : cases) {
        const THls hls = ColorRGBToHLS(c);
        EXPECT_EQ(hls.h, h) << c.name().toStdString();
        EXPECT_EQ(hls.l, l) << c.name().toStdString();
        EXPECT_EQ(hls.s, s) << c.name().toStdString();
    }
    // A round trip may move each channel by up to 3.
    for (QColor c : {QColor(12, 200, 99), QColor(250, 128, 10), QColor(40, 40, 41)}) {
        const QColor back = ColorHLSToRGB(ColorRGBToHLS(c));
        EXPECT_NEAR(back.red(), c.red(), 3);
        EXPECT_NEAR(back.green(), c.green(), 3);
        EXPECT_NEAR(back.blue(), c.blue(), 3);
    }
}

TEST(SkinColours, IconTintFollowsTheFontColour) {
    // Light font: white blended with the first accent.
    const QColor light = IconTint(QColor(230, 230, 230), QColor(0, 128, 255), QColor(1, 2, 3));
    // Green, for example, is (255 * 191 + 128 * 64) / 256 = 56897 / 256 = 222 in integer
    // arithmetic.
    EXPECT_EQ(light, QColor((255 * 191 + 0) / 256, (255 * 191 + 128 * 64) / 256,
                            (255 * 191 + 255 * 64) / 256));
    // Dark font: the second accent, dimmed and desaturated on the 0..240 scale.
    const QColor accent2(255, 0, 0); // h 0, l 120, s 240
    const QColor dark = IconTint(QColor(20, 20, 20), QColor(0, 0, 0), accent2);
    // For this accent, l 96 and s 108 are 0.8 of 120 and 0.45 of 240.
    const THls expected{0, 96, 108};
    EXPECT_EQ(dark, ColorHLSToRGB(expected));
}

TEST(SkinColours, ShiftTurnsHueAndScalesSaturation) {
    const QColor red(255, 0, 0);
    EXPECT_EQ(ShiftColour(red, 0, 0), red);
    EXPECT_EQ(ShiftColour(red, 120, 0).green(), 255);
    // A turn of 360 comes back to the start, and the grey below is unchanged by this turn and
    // scale.
    EXPECT_EQ(ShiftColour(red, 360, 0), red);
    const QColor grey(90, 90, 90);
    EXPECT_EQ(ShiftColour(grey, 200, 50), grey);
    EXPECT_EQ(ShiftColour(red, 0, -100).saturation(), 0);
}
} // namespace
