// Geometry of the built-in renderers, drawn from synthetic blocks.
#include "vis/circle_vis.h"
#include "vis/dual_osc_vis.h"
#include "vis/osc_vis.h"
#include "vis/scanline_table.h"
#include "vis/spectrogram_vis.h"
#include "vis/spectrum_about.h"
#include "vis/spectrum_vis.h"
#include "vis_signals.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

// Index of the first largest element; on ties std::max_element keeps the first one.
int ArgMax(const std::vector<int>& v) {
    return int(std::max_element(v.begin(), v.end()) - v.begin());
}

// Positions where the trace rises through its middle row.
std::vector<int> RisingCrossings(const std::vector<int>& rows) {
    // Midway between the lowest and highest row; a crossing is an index where the previous row is
    // above that line on screen and this one is on or below it.
    const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
    const double mid = (*lo + *hi) / 2.0;
    std::vector<int> crossings;
    // Rows grow downward: a positive half-wave lies below the middle.
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i - 1] < mid && rows[i] >= mid)
            crossings.push_back(int(i));
    return crossings;
}

} // namespace

TEST(Spectrum, PeakBarSitsInTheColumnOfOneKilohertz) {
    TSpectrum spectrum(400, 170);
    const TSpectrumBlock fft = SineSpectrum(1000, kRate, 0.5);
    // A null painter: the frame is read from the renderer's own bitmap.
    spectrum.Draw(nullptr, fft, 0, 0);
    EXPECT_EQ(spectrum.BinStride, 3); // round(1025 / 400)
    std::vector<int> bars;
    for (int i = 0; i < 400; ++i)
        bars.push_back(spectrum.Bar(i));
    // 46.4 / 3 is 15.48, which rounds to column 15.
    const int expected = int(std::lround(FrequencyBin(1000, kRate) / spectrum.BinStride));
    EXPECT_EQ(ArgMax(bars), expected);
    // Line style with one-pixel bars puts column i at x = 2i; its bar is drawn
    // from the bottom up in the trace colour.
    const QImage& img = spectrum.Bitmap();
    // With column 15 at x = 30, the bar must be lit at the bottom row and at its top row, 170 -
    // bar.
    const int x = expected * 2;
    const int bar = bars[size_t(expected)];
    ASSERT_GT(bar, 20);
    EXPECT_EQ(img.pixel(x, 169), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(x, 170 - bar), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(x + 1, 169), qRgb(0, 0, 0)); // the gap between bars
}

TEST(Spectrum, ColumnsReadEveryStrideBin) {
    struct Case {
        int width;
        int bin;
        int litColumn; // -1: nothing drawn
    };
    // Width 100 gives a stride of round(10.25) = 10, so bins 0, 10 and 990 light columns 0, 1 and
    // 99. Bin 35 is not a multiple of 10, so nothing is drawn. At width 400 the stride is 3: bin
    // 48 lights column 16, and bin 1024 falls between columns.
    const Case cases[] = {{100, 0, 0},   {100, 10, 1},  {100, 990, 99},
                          {100, 35, -1}, {400, 48, 16}, {400, 1024, -1}};
    for (const Case& c : cases) {
        TSpectrum spectrum(c.width, 50);
        spectrum.DrawStyle = 1;
        TSpectrumBlock fft;
        fft.bins[size_t(c.bin)] = 0.05f; // 25 pixels
        spectrum.Draw(nullptr, fft, 0, 0);
        for (int i = 0; i < c.width; ++i)
            EXPECT_EQ(spectrum.Bar(i), i == c.litColumn ? 25 : 0)
                << "width " << c.width << " bin " << c.bin << " column " << i;
    }
}

TEST(Spectrum, BarsFallThreeAndPeaksOnePixelPerFrame) {
    TSpectrum spectrum(100, 60);
    TSpectrumBlock loud;
    loud.bins[0] = 1.0f; // 500 > height: clipped to height - 2
    spectrum.Draw(nullptr, loud, 0, 0);
    // The bar and its peak both start at 58.
    EXPECT_EQ(spectrum.Bar(0), 58);
    EXPECT_EQ(spectrum.Peak(0), 58);
    const TSpectrumBlock silence;
    for (int frame = 1; frame <= 25; ++frame) {
        spectrum.Draw(nullptr, silence, 0, 0);
        // After frame f the bar is 58 - 3f, stopping at 0 from frame 20, while the peak is 58 - f,
        // 33 after frame 25.
        EXPECT_EQ(spectrum.Bar(0), std::max(58 - 3 * frame, 0));
        EXPECT_EQ(spectrum.Peak(0), 58 - frame);
    }
    // Dot style shows only the peak pixel.
    spectrum.DrawStyle = 2;
    // One more frame lowers the peak to 32, drawn at row 60 - 32. The bar is already 0, so the
    // bottom row stays dark.
    spectrum.Draw(nullptr, silence, 0, 0);
    const QImage& img = spectrum.Bitmap();
    EXPECT_EQ(img.pixel(0, 60 - 32), qRgb(255, 255, 0)); // PeakColor 0x00FFFF
    EXPECT_EQ(img.pixel(0, 59), qRgb(0, 0, 0));
}

TEST(Spectrum, BadMagnitudesDrawNothingAndNeverCrash) {
    TSpectrum spectrum(50, 40);
    TSpectrumBlock fft;
    fft.bins[0] = std::nanf("");
    fft.bins[20] = INFINITY;
    // 0.0625 at 500 pixels per unit is 31.25, which gives 31.
    fft.bins[40] = -0.0625f; // magnitudes count by their size
    spectrum.Draw(nullptr, fft, 0, 0);
    EXPECT_EQ(spectrum.BinStride, 20); // round(20.5), ties to even
    // Bins 0, 20 and 40 feed columns 0, 1 and 2, so NaN and infinity leave their columns empty.
    EXPECT_EQ(spectrum.Bar(0), 0);
    EXPECT_EQ(spectrum.Bar(1), 0);
    EXPECT_EQ(spectrum.Bar(2), 31);
}

TEST(Oscilloscope, DrawsASineOfTheRightPeriodAndHeight) {
    TOscilloscope osc(400, 170);
    // Full height as amplitude and every second frame read, as the main oscilloscope is set up.
    osc.Amplitude = 170;
    osc.SampleStride = 2;
    osc.TraceColor = 0xF8AC57;
    const TWaveformBlock samples = SineWaveform(1000, kRate, 16000, 16000);
    // The zero line is row 85, the middle of the box.
    osc.Draw(nullptr, samples, 0, 85);
    const QImage& img = osc.Bitmap();
    std::vector<int> rows;
    for (int x = 1; x < 399; ++x) {
        rows.push_back(BrightestRow(img, x, 0, 170));
        // ASSERT here: the period and height checks below need a row in every column.
        ASSERT_GE(rows.back(), 0) << "column " << x << " has no trace";
    }
    // One period is 44.1 frames = 22.05 points of stride 2 = 34.45 pixels.
    const std::vector<int> crossings = RisingCrossings(rows);
    ASSERT_GE(crossings.size(), 10u);
    const double period = double(crossings.back() - crossings.front()) / (crossings.size() - 1);
    EXPECT_NEAR(period, 44.1 / 2 * 400 / 256, 0.6);
    // Peak: (16000 + 16000) / 131070 * 170 = 41 pixels either side of the zero line.
    const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
    // Peak to peak of 82 rows, with 3 rows' leeway, and centred on the zero line at 85.
    EXPECT_NEAR(*hi - *lo, 82, 3);
    EXPECT_NEAR((*hi + *lo) / 2.0, 85, 2);
}

TEST(Oscilloscope, SilenceIsAFlatLineAndResizeSetsAmplitude) {
    // Every draw style has to draw silence the same way.
    for (int style : {0, 1, 2}) {
        TOscilloscope osc(256, 100);
        osc.DrawStyle = style;
        osc.Draw(nullptr, TWaveformBlock{}, 0, 50);
        const QImage& img = osc.Bitmap();
        for (int x = 1; x < 255; x += 3) {
            const int row = BrightestRow(img, x, 0, 100);
            // The trace glows one row upward; no pixel strays further.
            EXPECT_TRUE(row == 49 || row == 50) << "style " << style << " x " << x << " " << row;
            EXPECT_EQ(Brightness(img, x, 40), 0);
            EXPECT_EQ(Brightness(img, x, 60), 0);
        }
    }
    TOscilloscope osc(100, 50);
    // Resize sets Amplitude to the new height as well as resizing the bitmap.
    osc.Resize(300, 120);
    EXPECT_EQ(osc.Amplitude, 120);
    EXPECT_EQ(osc.Bitmap().size(), QSize(300, 120));
}

TEST(CircleScope, SilenceDrawsARingOfTheBaseRadius) {
    for (int style : {0, 1, 2}) {
        TCircleScope circle(200, 170);
        circle.BaseRadius = 22;
        circle.Amplitude = 170;
        circle.DrawStyle = style;
        // Silence with the centre at (100, 85) should give only the ring of radius 22.
        circle.Draw(nullptr, TWaveformBlock{}, 100, 85);
        const QImage& img = circle.Bitmap();
        int lit = 0;
        for (int y = 0; y < 170; ++y)
            for (int x = 0; x < 200; ++x) {
                if (Brightness(img, x, y) == 0)
                    continue;
                ++lit;
                const double d = std::hypot(x - 100, y - 85);
                // Truncated coordinates pull points up to 2.5 pixels inward.
                if (style == 1) {
                    EXPECT_LE(d, 24.0) << x << "," << y;
                } else {
                    EXPECT_TRUE(d >= 18.5 && d <= 24.0)
                        << "style " << style << " " << x << "," << y;
                }
            }
        // Each style must light enough pixels to form a closed ring; the dot style needs fewer.
        EXPECT_GT(lit, style == 2 ? 100 : 130) << "style " << style;
    }
}

TEST(CircleScope, LoudSamplesWidenTheRing) {
    TCircleScope circle(300, 300);
    circle.BaseRadius = 22;
    // Both channels at full scale, so every point lies on the outer radius.
    circle.Amplitude = 100;
    TWaveformBlock block;
    for (size_t i = 0; i < 600; ++i)
        block.SetFrame(i, 32767, 32767); // radius 22 + 49
    circle.Draw(nullptr, block, 150, 150);
    // Angle 0 points straight down: (x, y + radius).
    EXPECT_GT(Brightness(circle.Bitmap(), 150, 150 + 71), 0);
    // No point stays at the base radius when every sample is loud.
    EXPECT_EQ(Brightness(circle.Bitmap(), 150, 150 + 22), 0);
}

TEST(DualOscilloscope, ASilentChannelDrawsAFlatTrace) {
    TDualOscilloscope dual(400, 170);
    dual.Amplitude = 170 / 4;
    // 500 Hz at 30000 on the left and silence on the right.
    const TWaveformBlock samples = SineWaveform(500, kRate, 30000, 0);
    dual.Draw(nullptr, samples);
    const QImage& img = dual.Bitmap();
    // 170 * 0.75 is 127.5, which rounds to 128.
    const int lowerBase = 128; // round(170 * 0.75), ties to even
    int upperMin = 1000, upperMax = -1;
    for (int x = 1; x < 300; ++x) { // the labels sit at the right edge
        for (int y = 90; y < 170; ++y) {
            // In the lower half, only the silent trace's row and the glow row above it may be lit.
            if (y != lowerBase && y != lowerBase - 1) {
                EXPECT_EQ(Brightness(img, x, y), 0) << x << "," << y;
            }
        }
        // Row 127 is lit in every column, matching the glow row the channel test expects.
        EXPECT_GT(Brightness(img, x, lowerBase - 1), 0) << x;
        const int row = BrightestRow(img, x, 0, 84);
        upperMin = std::min(upperMin, row);
        upperMax = std::max(upperMax, row);
    }
    // Left: 30000 / 65535 * 42 = 19 pixels either side of row 42.
    EXPECT_NEAR(upperMax - upperMin, 38, 3);
    // The guide line across the middle.
    EXPECT_GT(Brightness(img, 200, 84), 0);
}

TEST(DualOscilloscope, LargeWindowsGetACentredFullHdPicture) {
    // A default-constructed renderer has no bitmap until Create.
    TDualOscilloscope dual;
    dual.Resize(640, 480); // before Create: ignored
    EXPECT_TRUE(dual.Bitmap().isNull());
    dual.Create(400, 170);
    // 2560x1440 is larger than 1920x1080, so the bitmap stays full HD: amplitude 1080 / 4 = 270,
    // centred at x (2560 - 1920) / 2 = 320 and y (1440 - 1080) / 2 = 180.
    dual.Resize(2560, 1440);
    EXPECT_EQ(dual.Bitmap().size(), QSize(1920, 1080));
    EXPECT_EQ(dual.Amplitude, 270);
    EXPECT_EQ(dual.TargetX(), 320);
    EXPECT_EQ(dual.TargetY(), 180);
    QImage screen(2560, 1440, QImage::Format_RGB32);
    screen.fill(qRgb(10, 200, 10));
    QPainter p(&screen);
    dual.Draw(&p, TWaveformBlock{});
    p.end();
    // Just left of the picture and just right of its right edge, the green screen is untouched; at
    // x = 320 the black background starts.
    EXPECT_EQ(screen.pixel(319, 700), qRgb(10, 200, 10));
    EXPECT_EQ(screen.pixel(320 + 1920, 700), qRgb(10, 200, 10));
    EXPECT_EQ(screen.pixel(320, 700), qRgb(0, 0, 0));
    // Row 180 + 540 is the middle of the centred picture, where the guide line runs.
    EXPECT_GT(Brightness(screen, 1000, 180 + 540), 0); // guide line
    // 800x600 fits, so the picture sits at x 0 with amplitude 600 / 4 = 150.
    dual.Resize(800, 600);
    EXPECT_EQ(dual.TargetX(), 0);
    EXPECT_EQ(dual.Amplitude, 150);
}

// The labels are drawn once and their pixels used again while nothing under
// them changes: every frame must equal a first frame of a new renderer, also
// when the trace runs through a label, the colours or texts change, or the
// size does.
TEST(DualOscilloscope, KeptLabelsLookAsIfDrawnAfresh) {
    const TWaveformBlock quiet = SineWaveform(300, kRate, 4000, 3000);
    const TWaveformBlock loud = SineWaveform(300, kRate, 32000, -32000);
    struct Step {
        const TWaveformBlock* block;
        TColorRef background;
        const char* left;
        int width, height;
        // When not 0, the guide is set after the background, overriding the colour
        // SetBackgroundColor chose.
        TColorRef guide = 0; // 0: the one the background gives
    };
    // The steps repeat a frame, pass a loud trace through the label, then change the background,
    // the guide, the label text and finally the size.
    const Step steps[] = {
        {&quiet, kBlackRef, "left", 400, 170}, {&quiet, kBlackRef, "left", 400, 170},
        {&loud, kBlackRef, "left", 400, 170},  {&quiet, kBlackRef, "left", 400, 170},
        {&quiet, 0x336699, "left", 400, 170},  {&quiet, 0x336699, "left", 400, 170, 0x00FF00},
        {&quiet, 0x336699, "links", 400, 170}, {&quiet, 0x336699, "links", 257, 99},
        {&loud, 0x336699, "links", 257, 99},   {&quiet, 0x336699, "links", 257, 99}};
    TDualOscilloscope kept(400, 170);
    for (const Step& s : steps) {
        // Resize is only called when the size differs, so the kept renderer can reuse its label
        // pixels between steps.
        auto setUp = [&s](TDualOscilloscope& osc) {
            if (osc.Bitmap().size() != QSize(s.width, s.height))
                osc.Resize(s.width, s.height);
            osc.Amplitude = s.height / 4;
            osc.SetBackgroundColor(s.background);
            if (s.guide)
                osc.GuideColor = s.guide;
            osc.LeftLabel = QString::fromLatin1(s.left);
        };
        setUp(kept);
        kept.Draw(nullptr, *s.block);
        TDualOscilloscope fresh(s.width, s.height);
        setUp(fresh);
        fresh.Draw(nullptr, *s.block);
        // ASSERT stops at the first step that differs, because later steps build on it.
        ASSERT_EQ(kept.Bitmap(), fresh.Bitmap())
            << s.left << " on " << std::hex << s.background << ", " << s.width << "x" << s.height;
    }
}

TEST(DualOscilloscope, GuideColourFollowsTheBackground) {
    struct Case {
        TColorRef background;
        TColorRef guide;
    };
    // Black and white both give the same grey guide; other backgrounds give their own colours.
    const Case cases[] = {{0x000000, 0x656565},
                          {0xFFFFFF, 0x656565},
                          {0x0000FF, MakeColorRef(254, 101, 101)},
                          {0xC0C0C0, MakeColorRef(76, 76, 76)}};
    for (const Case& c : cases) {
        TDualOscilloscope dual(10, 10);
        dual.SetBackgroundColor(c.background);
        EXPECT_EQ(dual.BackgroundColor, c.background);
        EXPECT_EQ(dual.GuideColor, c.guide) << std::hex << c.background;
    }
}

TEST(Spectrogram, PaletteRunsFromBackgroundThroughBlueMagentaYellowToWhite) {
    // Background at entry 0, then four runs of 64 entries: to blue, to magenta, to yellow and to
    // white. Each run moves one channel by about 4 per entry.
    const QVector<QRgb> palette = TSpectrogram::BuildPalette(MakeColorRef(30, 60, 90));
    ASSERT_EQ(palette.size(), 256);
    EXPECT_EQ(palette[0], qRgb(30, 60, 90));
    EXPECT_EQ(palette[63], qRgb(0, 0, 255));
    EXPECT_EQ(palette[64], qRgb(0, 0, 255));
    EXPECT_EQ(palette[127], qRgb(252, 0, 255));
    EXPECT_EQ(palette[128], qRgb(255, 0, 252));
    EXPECT_EQ(palette[191], qRgb(255, 252, 0));
    EXPECT_EQ(palette[192], qRgb(255, 255, 4));
    EXPECT_EQ(palette[255], qRgb(255, 255, 255));
}

TEST(Spectrogram, WritesColumnsAndFreezesWhenPaused) {
    TSpectrogram gram(50, 40);
    const TSpectrumBlock tone = SineSpectrum(1000, kRate, 0.5);
    // The last argument is the pause flag; these two frames run unpaused.
    gram.Draw(nullptr, tone, 0, 0, false);
    gram.Draw(nullptr, tone, 0, 0, false);
    EXPECT_EQ(gram.WriteColumn(), 2);
    const QImage& img = gram.Bitmap();
    EXPECT_EQ(img.format(), QImage::Format_Indexed8);
    // Row r shows bin 2r: the tone (bin 46) lands in row 23 at full colour.
    EXPECT_EQ(img.pixelIndex(1, 23), 255);
    EXPECT_LT(img.pixelIndex(1, 5), 10);
    // After two frames, column 2, the next one to write, is a marker at index 255 from top to
    // bottom.
    for (int r = 0; r < 40; ++r)
        EXPECT_EQ(img.pixelIndex(2, r), 255) << "marker row " << r;

    const QImage before = img.copy();
    const TSpectrumBlock other = SineSpectrum(3000, kRate, 0.5);
    // Paused frames with a different tone change neither the column nor any pixel.
    for (int i = 0; i < 5; ++i)
        gram.Draw(nullptr, other, 0, 0, true);
    EXPECT_EQ(gram.WriteColumn(), 2);
    EXPECT_EQ(gram.Bitmap(), before);

    gram.Draw(nullptr, other, 0, 0, false);
    EXPECT_EQ(gram.WriteColumn(), 3);
    EXPECT_NE(gram.Bitmap(), before);
    // Clear sets the write column to 0 and the pixels to index 0.
    gram.Clear();
    EXPECT_EQ(gram.WriteColumn(), 0);
    EXPECT_EQ(gram.Bitmap().pixelIndex(2, 10), 0);
}

TEST(Spectrogram, WriteColumnWrapsAtTheWidth) {
    TSpectrogram gram(3, 4);
    for (int i = 0; i < 4; ++i)
        gram.Draw(nullptr, TSpectrumBlock{}, 0, 0, false);
    // Four frames at width 3 wrap the write column to 4 mod 3 = 1.
    EXPECT_EQ(gram.WriteColumn(), 1);
    // A background change resets the write column and puts the new colour at palette entry 0, read
    // back as red.
    gram.SetBackgroundColor(0x0000FF);
    EXPECT_EQ(gram.WriteColumn(), 0);
    EXPECT_EQ(gram.Bitmap().color(0), qRgb(255, 0, 0));
}

// Each inner pixel becomes the channel-wise integer average of itself and the three pixels below
// it, to the left, straight below and to the right. Rows go from the top, so a row reads the row
// below it before that row changes.
TEST(SmoothPass, AveragesWithTheUnchangedRowBelow) {
    QImage img(3, 3, QImage::Format_RGB32);
    const QRgb rows[3][3] = {{qRgb(100, 0, 0), qRgb(40, 8, 4), qRgb(0, 0, 0)},
                             {qRgb(4, 0, 0), qRgb(80, 16, 0), qRgb(0, 0, 200)},
                             {qRgb(0, 0, 0), qRgb(8, 0, 0), qRgb(0, 40, 0)}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            img.setPixel(x, y, rows[y][x]);
    TScanlineTable table;
    table.Build(img);
    SmoothPass(img, table);
    // Row 0 uses row 1 before row 1 changes.
    EXPECT_EQ(img.pixel(1, 0), qRgb((40 + 4 + 80 + 0) / 4, (8 + 0 + 16 + 0) / 4, (4 + 200) / 4));
    EXPECT_EQ(img.pixel(1, 1), qRgb((80 + 0 + 8 + 0) / 4, (16 + 40) / 4, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(100, 0, 0)); // edges and last row stay
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 40, 0));

    // The true flag with a colour sets the edge columns and the last row to that colour.
    SmoothPass(img, table, true, qRgb(1, 2, 3));
    EXPECT_EQ(img.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(img.pixel(2, 1), qRgb(1, 2, 3));
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(img.pixel(x, 2), qRgb(1, 2, 3));
}

// Wide rows go several pixels at a time: every width, tails included, must
// give the per-pixel average of the unchanged row below.
TEST(SmoothPass, EveryWidthMatchesThePerPixelAverage) {
    // The same linear congruential sequence as the pixel-line noise, local to this test.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // Noise, and a plain picture with a few dots (rows of one colour are
    // passed over, but only where that changes nothing).
    for (int w = 1; w <= 19; ++w)
        for (bool plain : {false, true}) {
            // Widths 1 to 19 cover tails shorter and longer than any group of pixels done at a
            // time.
            QImage img(w, 6, QImage::Format_RGB32);
            img.fill(qRgb(10, 20, 30));
            for (int x = 0; x < w; ++x)
                img.setPixel(x, 3, qRgb(200, 100, 50)); // plain, but not like the row above
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < w; ++x)
                    if (!plain || next() % 17 == 0)
                        img.setPixel(x, y, 0xFF000000u | (next() & 0xFFFFFFu));
            QImage expected = img.copy();
            // Each reference pixel is computed from the original image, which equals what
            // SmoothPass sees, since the row below is still unchanged when a row is done.
            for (int y = 0; y + 1 < img.height(); ++y)
                for (int x = 1; x + 1 < w; ++x) {
                    const QRgb p[4] = {img.pixel(x, y), img.pixel(x - 1, y + 1),
                                       img.pixel(x, y + 1), img.pixel(x + 1, y + 1)};
                    int r = 0, g = 0, b = 0;
                    for (QRgb c : p) {
                        r += qRed(c);
                        g += qGreen(c);
                        b += qBlue(c);
                    }
                    expected.setPixel(x, y, qRgb(r / 4, g / 4, b / 4));
                }
            TScanlineTable table;
            table.Build(img);
            SmoothPass(img, table);
            ASSERT_EQ(img, expected) << "width " << w << (plain ? ", plain" : "");
        }
}

TEST(SpectrumAbout, ColourCycleDriftsThroughFourPhases) {
    TSpectrumAbout about(200, 100);
    about.BaseColor = MakeColorRef(200, 100, 50);
    struct Case {
        uint32_t ticks;
        TColorRef colour;
    };
    // The phases are 16384 ticks long and the cycle repeats after 4 * 16384, so 65536 gives the
    // same colour as 0.
    const Case cases[] = {
        {0, MakeColorRef(200, 100, 0)},          {8192, MakeColorRef(100, 100, 25)},
        {16384, MakeColorRef(0, 100, 50)},       {2 * 16384 + 8192, MakeColorRef(200, 50, 50)},
        {3 * 16384, MakeColorRef(200, 100, 50)}, {4 * 16384, MakeColorRef(200, 100, 0)}};
    for (const Case& c : cases)
        EXPECT_EQ(about.CurrentColorAt(c.ticks), c.colour) << c.ticks;
}

TEST(SpectrumAbout, BarsRiseDecayAndLeaveAGlow) {
    TSpectrumAbout about(300, 100);
    about.BaseColor = MakeColorRef(0, 200, 100);
    about.Ticks = [] { return 3u * 16384u; }; // current colour = base
    EXPECT_EQ(about.MaxBarHeight(), 90);
    // 90 is the tallest a bar can be in a 100-pixel bitmap; bars are 5 pixels wide.
    EXPECT_EQ(about.BarWidth(), 5); // round(216 / 42)
    TSpectrumBlock fft;
    // Bar i reads bin 3i.
    fft.bins[3 * 4] = 1.0f;    // bar 4 full
    fft.bins[3 * 10] = 0.025f; // 90 * 20 * 0.025 = 45
    // Bars start at x offset 2, the third argument.
    about.Draw(nullptr, fft, 2, 0);
    EXPECT_EQ(about.Bar(4), 90);
    EXPECT_EQ(about.Bar(10), 45);
    EXPECT_EQ(about.Bar(0), 0);
    const QImage& img = about.Bitmap();
    // Offset 2, four bars of width 5 plus a 2-pixel gap each, then 2 pixels into bar 4.
    const int bar4 = 2 + 4 * (5 + 2) + 2;
    EXPECT_GT(Brightness(img, bar4, 50), 0);
    for (int x = 0; x < 300; ++x)
        EXPECT_EQ(img.pixel(x, 99), qRgb(0, 0, 0)) << "last row cleared at " << x;
    // Left of the offset, and along the last row, pixels are cleared to black.
    EXPECT_EQ(img.pixel(0, 50), qRgb(0, 0, 0));

    const TSpectrumBlock silence;
    about.Draw(nullptr, silence, 2, 0);
    // In silence the bar drops by 3, from 90 to 87, but the pixels it drew remain as a glow.
    EXPECT_EQ(about.Bar(4), 87);
    EXPECT_GT(Brightness(about.Bitmap(), bar4, 50), 0); // never cleared

    // DrawMark sets the pixel at the given point to MarkColor.
    about.DrawMark(QPoint(150, 50));
    EXPECT_EQ(about.Bitmap().pixel(150, 50), ToQRgb(about.MarkColor()));
}

TEST(SpectrumAbout, CaptionIsDrawnAroundTheGivenCentre) {
    TSpectrumAbout about(300, 100);
    about.BaseColor = MakeColorRef(250, 250, 250);
    about.DrawCaption(nullptr, QStringLiteral("Kestrune Player 1.0"), 54, 150, 18);
    const QImage& img = about.Bitmap();
    int minX = 300, maxX = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
            if (Brightness(img, x, y) > 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxX, 0) << "caption drawn";
    // Lit pixels span around x = 150, the centre passed in, within 6 pixels either way.
    EXPECT_NEAR((minX + maxX) / 2.0, 150, 6);
}

TEST(SpectrumAbout, BackgroundChangeFillsTheBitmap) {
    TSpectrumAbout about(20, 20);
    // Changing the background fills the whole bitmap with it at once.
    about.SetBackgroundColor(0x00FF00);
    EXPECT_EQ(about.Bitmap().pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(about.GetBackgroundColor(), 0x00FF00u);
}

// Frames of the renderers that share the smoothing pass, against hashes of the
// frames the straightforward drawing code made: every speed-up must keep each
// frame the same to the pixel. The labels stay empty (their glyphs depend on
// the fonts installed).
namespace {

// 64-bit FNV-1a over the bytes of each row, width * 4 bytes per row, so the image must have four
// bytes per pixel. Passing the last hash in chains several frames into one value.
uint64_t FrameHash(const QImage& image, uint64_t h = 1469598103934665603ull) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = image.constScanLine(y);
        for (qsizetype i = 0; i < qsizetype(image.width()) * 4; ++i)
            h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

// Blocks that reach every part of a trace: silence, a tone, noise that swings
// from one extreme to the other, and a channel stuck at full scale.
std::vector<TWaveformBlock> GoldenBlocks() {
    // Block 0 stays default-constructed and silent.
    std::vector<TWaveformBlock> blocks(4);
    blocks[1] = SineWaveform(700, kRate, 20000, -9000);
    uint32_t seed = 99;
    for (size_t i = 0; i < TWaveformBlock::kFrames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Noise: the left channel takes the high 16 bits of each step and the right channel the
        // low 16 bits.
        blocks[2].SetFrame(i, int16_t(seed >> 16), int16_t(seed));
        // The left channel swings from one extreme to the other every frame, and the right stays
        // at full scale.
        blocks[3].SetFrame(i, i % 2 ? 32767 : -32768, 32767);
    }
    return blocks;
}

} // namespace

TEST(Renderers, FramesStayTheSameToThePixel) {
    struct Case {
        const char* renderer;
        int width, height, drawStyle;
        uint64_t hash; // of the frames of all GoldenBlocks, one after the other
    };
    // Each row of golden_frames.inc fills a Case: renderer name, size, draw style and hash.
    const Case cases[] = {
#include "golden_frames.inc"
    };
    const std::vector<TWaveformBlock> blocks = GoldenBlocks();
    std::vector<TSpectrumBlock> spectra;
    // A 2 kHz tone at peak levels 0, 1, 0.3 and 0.05 for the spectrum renderer.
    for (double peak : {0.0, 1.0, 0.3, 0.05})
        spectra.push_back(SineSpectrum(2000, kRate, peak));
    for (const Case& c : cases) {
        uint64_t h = 1469598103934665603ull;
        const std::string name = c.renderer;
        // The screen is 3 pixels wider and 2 taller than the renderer, so the final hash also
        // covers what the copy leaves around it.
        QImage screen(c.width + 3, c.height + 2, QImage::Format_RGB32);
        screen.fill(qRgb(1, 2, 3));
        QPainter target(&screen);
        if (name == "osc") {
            TOscilloscope osc(c.width, c.height);
            osc.Amplitude = c.height;
            osc.SampleStride = 2;
            osc.DrawStyle = c.drawStyle;
            osc.BackgroundColor = MakeColorRef(10, 20, 30);
            osc.TraceColor = MakeColorRef(248, 172, 87);
            for (const TWaveformBlock& b : blocks) {
                // Every frame goes to the target as well as to the bitmap, and every frame's
                // bitmap joins the hash.
                osc.Draw(&target, b, 0, c.height / 2);
                h = FrameHash(osc.Bitmap(), h);
            }
        } else if (name == "dual") {
            TDualOscilloscope dual(c.width, c.height);
            dual.Amplitude = c.height / 4;
            dual.DrawStyle = c.drawStyle;
            // Style 1 gets a white background and the others black, so both guide colours are
            // covered.
            dual.SetBackgroundColor(c.drawStyle == 1 ? kWhiteRef : kBlackRef);
            dual.TraceColor = MakeColorRef(87, 172, 248);
            dual.LeftLabel = dual.RightLabel = QString();
            for (const TWaveformBlock& b : blocks) {
                dual.Draw(&target, b);
                h = FrameHash(dual.Bitmap(), h);
            }
        } else if (name == "circle") {
            TCircleScope circle(c.width, c.height);
            circle.Amplitude = c.height;
            circle.SampleStride = 2;
            circle.BaseRadius = 22;
            circle.DrawStyle = c.drawStyle;
            circle.TraceColor = MakeColorRef(25, 115, 200);
            for (const TWaveformBlock& b : blocks) {
                circle.Draw(&target, b, c.width / 2, c.height / 2);
                h = FrameHash(circle.Bitmap(), h);
            }
        } else {
            TSpectrumAbout about(c.width, c.height);
            about.BaseColor = MakeColorRef(0, 200, 100);
            // Fixed ticks keep the colour cycle in the same place on every run.
            about.Ticks = [] { return 8192u; };
            for (const TSpectrumBlock& b : spectra) {
                about.Draw(&target, b, 2, 0);
                h = FrameHash(about.Bitmap(), h);
            }
        }
        // The painter must finish before the screen's pixels are hashed.
        target.end();
        h = FrameHash(screen, h); // and the copy to the target
        // On a mismatch the new hash is printed as a 0x...ull literal, the form used for the
        // table's entries.
        EXPECT_EQ(h, c.hash) << c.renderer << " " << c.width << "x" << c.height << " style "
                             << c.drawStyle << ": 0x" << std::hex << h << "ull";
    }
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv); // fonts for the labels and captions
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
