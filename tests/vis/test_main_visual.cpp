// The main window's visual box: style cycling and what each channel state shows.
#include "audio/kaudio.h"
#include "vis/block_source.h"
#include "vis/dual_osc_vis.h"
#include "vis/main_visual.h"
#include "vis/vis_appearance.h"
#include "vis_signals.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Synthetic channel: a 1 kHz sine in a settable state.
class TSineSource : public TBlockSource {
public:
    // Value returned by State(). A stopped state also makes FetchWaveform return an empty block.
    uint32_t state = ka::ACTIVE_PLAYING;
    // Tone frequency used by both fetches. Tests change it while paused to show that no new data
    // reaches the picture.
    double freq = 1000;
    // Counts every call to either fetch, so a test can check that a style draws without asking the
    // source for data.
    int fetches = 0;

    uint32_t State() override { return state; }
    void FetchWaveform(TWaveformBlock& block) override {
        ++fetches;
        // Stopped gives a default block; otherwise a sine at 44100 Hz with 12000 on both channels.
        block = state == ka::ACTIVE_STOPPED ? TWaveformBlock{}
                                            : SineWaveform(freq, 44100, 12000, 12000);
    }
    void FetchSpectrum(TSpectrumBlock& block) override {
        ++fetches;
        block = TSpectrumBlock{};
        // The tone's main lobe: bins 44..48 for 1 kHz.
        const int bin = int(freq * 2048 / 44100);
        for (int b = bin - 2; b <= bin + 2; ++b)
            block.bins[size_t(b)] = 0.2f;
    }
};

// The box starts as (1,2,3), so any pixel the visual leaves alone can be told from one it paints.
// The default skin 0x203040 reads back as qRgb(0x40, 0x30, 0x20) in the stopped test.
QImage PaintOnce(TMainVisual& visual, TBlockSource& source, TColorRef skin = 0x203040) {
    QImage box(400, 170, QImage::Format_RGB32);
    box.fill(qRgb(1, 2, 3));
    QPainter p(&box);
    visual.Paint(p, source, skin);
    return box;
}

} // namespace

TEST(MainVisual, ClickCyclesTheFourStylesAndEnteringTheSpectrogramClearsIt) {
    TMainVisual visual(400, 170);
    EXPECT_EQ(visual.VisualStyle(), 1);
    TSineSource source;
    visual.SetVisualStyle(3);
    // Two spectrogram frames move the write column to 2, so the cycle below can show that it gets
    // cleared.
    PaintOnce(visual, source);
    PaintOnce(visual, source);
    EXPECT_EQ(visual.Spectrogram().WriteColumn(), 2);
    // Starting from style 3, each click moves to the next style and wraps after 3: 0, 1, 2, 3, 0.
    const int expected[] = {0, 1, 2, 3, 0};
    for (int style : expected) {
        visual.CycleStyle();
        EXPECT_EQ(visual.VisualStyle(), style);
    }
    // Entering style 3 during the cycle cleared the spectrogram, so its write column is back at 0.
    EXPECT_EQ(visual.Spectrogram().WriteColumn(), 0);
    visual.SetVisualStyle(7); // a saved 7 reads as 3
    EXPECT_EQ(visual.VisualStyle(), 3);
    // Out-of-range values are clamped: 7 gives 3 and -2 gives 0.
    visual.SetVisualStyle(-2);
    EXPECT_EQ(visual.VisualStyle(), 0);
}

TEST(MainVisual, StoppedShowsTheSkinBackgroundExceptTheOscilloscope) {
    TMainVisual visual(400, 170);
    TSineSource source;
    source.state = ka::ACTIVE_STOPPED;
    // In styles 0, 2 and 3 a stopped channel fills the whole box with the skin colour, checked at
    // the centre and the bottom-right corner. No fetch is made.
    for (int style : {0, 2, 3}) {
        visual.SetVisualStyle(style);
        const QImage box = PaintOnce(visual, source);
        EXPECT_EQ(box.pixel(200, 85), qRgb(0x40, 0x30, 0x20)) << style;
        EXPECT_EQ(box.pixel(399, 169), qRgb(0x40, 0x30, 0x20)) << style;
    }
    EXPECT_EQ(source.fetches, 0);
    // Style 1 still fetches once when stopped and draws its flat line around rows 84 and 85.
    visual.SetVisualStyle(1);
    const QImage box = PaintOnce(visual, source);
    EXPECT_EQ(source.fetches, 1);
    EXPECT_GT(Brightness(box, 200, 84) + Brightness(box, 200, 85), 0);
}

TEST(MainVisual, EachStyleDrawsItsRendererAtItsPlace) {
    TMainVisual visual(400, 170);
    TSineSource source;
    visual.SetVisualStyle(0);
    QImage box = PaintOnce(visual, source);
    // Ring around the centre, nothing in the corners.
    EXPECT_EQ(Brightness(box, 5, 5), 0);
    // Counts lit pixels down the centre column, where the ring crosses it above and below the
    // middle.
    int ring = 0;
    for (int y = 0; y < 170; ++y)
        ring += Brightness(box, 200, y) > 0;
    EXPECT_GT(ring, 1);

    visual.SetVisualStyle(2);
    box = PaintOnce(visual, source);
    // With a stride of 3, column i reads bin 3i. Bins 45 and 48 fall in columns 15 and 16; bins
    // 44, 46 and 47 fall between columns, and column 14 (bin 42) is empty.
    EXPECT_EQ(visual.Spectrum().BinStride, 3);
    EXPECT_EQ(visual.Spectrum().Bar(14), 0);
    EXPECT_EQ(visual.Spectrum().Bar(15), 100); // bin 45
    EXPECT_EQ(visual.Spectrum().Bar(16), 100); // bin 48
    EXPECT_EQ(visual.Spectrum().Bar(17), 0);
    // Column 15 sits at x = 30, and its bar is pure white down to the last row.
    EXPECT_EQ(Brightness(box, 30, 169), 3 * 255);

    // One call sets the draw style of the circle, the oscilloscope and the spectrum.
    visual.SetDrawStyle(2);
    EXPECT_EQ(visual.Circle().DrawStyle, 2);
    EXPECT_EQ(visual.Oscilloscope().DrawStyle, 2);
    EXPECT_EQ(visual.Spectrum().DrawStyle, 2);
}

TEST(MainVisual, PausingFreezesTheSpectrogram) {
    TMainVisual visual(400, 170);
    TSineSource source;
    visual.SetVisualStyle(3);
    // Ten frames while playing leave the write column at 10.
    for (int i = 0; i < 10; ++i)
        PaintOnce(visual, source);
    source.state = ka::ACTIVE_PAUSED;
    const QImage frozen = PaintOnce(visual, source);
    // The tone changes while paused, yet every frame must still equal the frozen one.
    source.freq = 5000;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(PaintOnce(visual, source), frozen);
    EXPECT_EQ(visual.Spectrogram().WriteColumn(), 10);
    source.state = ka::ACTIVE_PLAYING;
    // Once playing again, the new frame differs from the frozen one.
    EXPECT_NE(PaintOnce(visual, source), frozen);
}

TEST(MainVisual, ResizeFollowsTheBox) {
    TMainVisual visual(400, 170);
    // Resizing the visual resizes the renderer bitmaps and sets the oscilloscope's amplitude to
    // the new height.
    visual.Resize(200, 60);
    EXPECT_EQ(visual.Circle().Bitmap().size(), QSize(200, 60));
    EXPECT_EQ(visual.Spectrogram().Bitmap().size(), QSize(200, 60));
    EXPECT_EQ(visual.Oscilloscope().Amplitude, 60);
    // Created at a first height of 1, as the display is before it is laid out.
    TMainVisual early(1, 1);
    early.Resize(200, 60);
    EXPECT_EQ(early.Circle().Amplitude, 60);
}

TEST(VisAppearance, ModeButtonsAndColoursReachEveryRenderer) {
    struct Case {
        bool line, fill, dot;
        int style;
    };
    // StyleFromModes returns the style of the first button set, in the order line, fill, dot, and
    // returns 0 when none is set.
    const Case cases[] = {{true, false, false, 0}, {false, true, false, 1},
                          {false, false, true, 2}, {false, false, false, 0},
                          {true, true, true, 0},   {false, true, true, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(TVisAppearance::StyleFromModes(c.line, c.fill, c.dot), c.style);

    TMainVisual visual(100, 50);
    TDualOscilloscope dual(100, 50);
    TVisAppearance look;
    look.drawStyle = 1;
    // Apply hands drawStyle and the trace and peak colours to every renderer of the visual and to
    // the dual scope.
    look.Apply(&visual, &dual);
    EXPECT_EQ(visual.Spectrum().TraceColor, 0x8A827Fu);
    EXPECT_EQ(visual.Spectrum().PeakColor, 0x4CA2E9u);
    EXPECT_EQ(visual.Circle().TraceColor, 0xC87319u);
    EXPECT_EQ(visual.Oscilloscope().TraceColor, 0xF8AC57u);
    EXPECT_EQ(dual.TraceColor, 0xF8AC57u);
    for (int style : {visual.Spectrum().DrawStyle, visual.Circle().DrawStyle,
                      visual.Oscilloscope().DrawStyle, dual.DrawStyle})
        EXPECT_EQ(style, 1);

    // The background reaches the spectrogram's palette entry 0, where 0x0000FF reads back as red,
    // and the circle and dual scope's background fields.
    TVisAppearance::ApplyBackground(0x0000FF, &visual, &dual);
    EXPECT_EQ(visual.Spectrogram().Bitmap().color(0), qRgb(255, 0, 0));
    EXPECT_EQ(visual.Circle().BackgroundColor, 0x0000FFu);
    EXPECT_EQ(dual.BackgroundColor, 0x0000FFu);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
