// How the editor shows lengths, sizes and the vendor text.
#include "tags/tag_display.h"

#include <gtest/gtest.h>

// OggLengthText drops fractions: 205.7 s is 3:25. WmaLengthText takes milliseconds: 61234 is
// 1:01.234. WavDurationText is empty below one second and never adds hours: 3725 s is 62:05.
TEST(TagDisplay, Lengths) {
    EXPECT_EQ(OggLengthText(205.7), "3:25");
    EXPECT_EQ(OggLengthText(5), "0:05");
    EXPECT_EQ(OggLengthText(754), "12:34");
    EXPECT_EQ(OggLengthText(3725), "1:02:05");
    EXPECT_EQ(WmaLengthText(61234), "1:01.234");
    EXPECT_EQ(WmaLengthText(3723004), "1:02:03.004");
    EXPECT_EQ(WavDurationText(0.4), "");
    EXPECT_EQ(WavDurationText(1.0), "00:01");
    EXPECT_EQ(WavDurationText(3725), "62:05");
    EXPECT_EQ(ThousandsText(1234567), "1,234,567");
    EXPECT_EQ(ThousandsText(999), "999");
}

TEST(TagDisplay, VendorLines) {
    using P = std::pair<QString, QString>;
    EXPECT_EQ(SplitVendor("Xiph.Org libVorbis I"), P("Xiph.Org libVorbis I", ""));
    EXPECT_EQ(SplitVendor("Xiph.Org libVorbis I 20200704 (Reducing Environment)"),
              P("Xiph.Org libVorbis I 20200704", "(Reducing Environment)"));
    // A nine-digit word is not taken into the first line, and the second line is cut to 30
    // characters.
    EXPECT_EQ(SplitVendor("Xiph.Org libVorbis I 200207041 (Reducing Environment)"),
              P("Xiph.Org libVorbis I", "200207041 (Reducing Environmen"));
    EXPECT_EQ(SplitVendor("Averyveryverylongfirstwordwithoutblanks then more"),
              P("Averyveryverylongfirstwordwithoutblanks", "then more"));
    // A single 40-character word gives an empty first line and 30 characters on the second.
    EXPECT_EQ(SplitVendor(QString(40, 'x')), P("", QString(30, 'x')));
}
