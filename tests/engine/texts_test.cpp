// Texts of the now-playing display and the motion of the scrolling title.
#include "engine/display_texts.h"
#include "engine/marquee.h"

#include <gtest/gtest.h>

TEST(TimeDisplay, ElapsedRemainingAndBlink) {
    // 3725 s is 1 h, 2 min and 5 s; negative seconds show as zero.
    EXPECT_EQ(FormatHms(0), "00:00:00");
    EXPECT_EQ(FormatHms(3725), "01:02:05");
    EXPECT_EQ(FormatHms(-3), "00:00:00");
    // Arguments are the seconds shown, the total, the remaining-time flag and the visible flag.
    EXPECT_EQ(TimeDisplayText(60, 180, false, true), "<p align=\"right\">00:01:00 of 00:03:00</p>");
    // The first argument is shown as given; the remaining flag only adds the "- " prefix, so the
    // caller passes 180 - 60 = 120 itself.
    EXPECT_EQ(TimeDisplayText(120, 180, true, true),
              "<p align=\"right\">- 00:02:00 of 00:03:00</p>");
    // Blanked while paused: the width of the format plus six.
    EXPECT_EQ(TimeDisplayText(60, 180, false, false),
              "<p align=\"right\">" + QString(14, ' ') + " of 00:03:00</p>");
    // The remaining form blanks its two-character prefix as well: 14 + 2 = 16 spaces.
    EXPECT_EQ(TimeDisplayText(60, 180, true, false),
              "<p align=\"right\">" + QString(16, ' ') + " of 00:03:00</p>");
    EXPECT_EQ(DesignTimeText(), "<p align=\"center\">00:00:00 of 00:00:00</p>");
}

TEST(SongLabel, TrimsCutsAndAppendsLength) {
    EXPECT_EQ(IdleMarqueeText(), "--- Kestrune Player by: Korvanel ---");
    // Artist and title are trimmed on both sides; 185 s is 00:03:05.
    EXPECT_EQ(SongLabelText(" Artist", "Song ", 185), "Artist - Song [ 00:03:05 ]");
    const QString title(60, 'x');
    const QString text = SongLabelText("A", title, 0);
    // "A - " plus 60 characters is 64, cut to 50 before "..." and the length.
    EXPECT_EQ(text, ("A - " + title).left(50) + "... [ 00:00:00 ]");
    // With both names empty only the dash remains before the length.
    EXPECT_EQ(SongLabelText("", "", 0), "- [ 00:00:00 ]");
}

TEST(ControlTexts, EveryControl) {
    struct Case {
        QString actual, expected;
    } cases[] = {
        {VolumeText(82), "Volume : 82%"},
        {BalanceText(0), "Balance: center"},
        {BalanceText(-100), "Balance: left"},
        {BalanceText(100), "Balance: right"},
        {BalanceText(35), "Balance: 35% right"},
        {BalanceText(-40), "Balance: 40% left"},
        {TempoText(-28), "Tempo: 28%"},
        {TempoText(5), "Tempo: -5%"},
        {PitchText(-3), "Pitch: 3%"},
        {SampleRateText(44100), "Sample: 44.1KHz"},
        {SampleRateText(30870), "Sample: 30.9KHz"},
        {ChannelLabelPrefix(1, false) + KiloHertzText(22050), "Mono @ 22.1KHz"},
        {ChannelLabelPrefix(2, false) + KiloHertzText(44100), "Stereo @ 44.1KHz"},
        {ChannelLabelPrefix(6, false), "Surround @ "},
        {ChannelLabelPrefix(0, true), "libVLC @ "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(Marquee, ScrollsAndWrapsBothWays) {
    TMarquee m;
    m.SetBox(200, 20);
    m.SetTextSize(50, 10);
    // Y centres the text: (20 - 10) / 2 = 5.
    EXPECT_EQ(m.Y(), 5);
    // Each tick moves 2 pixels: 100 ticks take X from 0 to 200, equal to the box width, so no wrap
    // yet.
    for (int i = 0; i < 100; ++i)
        m.Tick();
    EXPECT_EQ(m.X(), 200);
    m.Tick(); // 202 > box width: re-enters from the left
    // The text re-enters one text width left of the box, -50.
    EXPECT_EQ(m.X(), -50);

    m.SetMode(TMarquee::ScrollLeft);
    m.Tick();
    // From -50 a leftward step gives -52, below -50, so X jumps to 200.
    EXPECT_EQ(m.DX(), -2);
    EXPECT_EQ(m.X(), 200); // -52 is below -text width: re-enters at the box width
    m.Tick();
    EXPECT_EQ(m.X(), 198);
}

TEST(Marquee, BounceReversesAtTheEdges) {
    TMarquee m;
    m.SetBox(100, 20);
    m.SetTextSize(40, 10);
    m.SetMode(TMarquee::Bounce);
    int maxX = 0;
    for (int i = 0; i < 200; ++i) {
        m.Tick();
        maxX = std::max(maxX, m.X());
        // Bouncing keeps X between minus the text width and the box width on every tick.
        EXPECT_GE(m.X(), -40);
        EXPECT_LE(m.X(), 100);
    }
    // Reaching at least 98 shows the motion did not reverse early or stall.
    EXPECT_GE(maxX, 98);
}

TEST(Marquee, StillSitsLeftCentredAndModesClamp) {
    TMarquee m;
    m.SetBox(200, 21);
    m.SetTextSize(60, 12);
    // One tick moves the text; switching to Still puts X back to 0 whatever the ticks after.
    m.Tick();
    m.SetMode(TMarquee::Still);
    m.Tick();
    m.Tick();
    EXPECT_EQ(m.X(), 0);
    // Integer halves: 10 - 6 = 4.
    EXPECT_EQ(m.Y(), 21 / 2 - 12 / 2);
    // Cycling from the mode set here wraps round to 0.
    m.CycleMode();
    EXPECT_EQ(m.Mode(), 0);
    m.SetMode(7);
    // Out-of-range modes are clamped into 0..3.
    EXPECT_EQ(m.Mode(), 3);
    m.SetMode(-4);
    EXPECT_EQ(m.Mode(), 0);
}
