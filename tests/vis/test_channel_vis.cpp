// The renderers fed by a real channel of the audio library playing a 1 kHz sine
// on the silent output device (which consumes samples in real time).
#include "audio/kaudio.h"
#include "vis/block_source.h"
#include "vis/dual_osc_vis.h"
#include "vis/main_visual.h"
#include "vis_signals.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sample rate shared by the sox fixture and by ka::Init, so that FrequencyBin(1000, kRate) names
// the same bin the channel's spectrum reports for the tone.
constexpr int kRate = 44100;

// sox writes the fixture: a 1 kHz sine at half scale, optionally with a
// silent right channel.
bool MakeSine(const QString& path, bool silentRight) {
    // The sox arguments take no input file (-n) and write 16-bit stereo at kRate: 20 seconds of a
    // 1000 Hz sine scaled by vol 0.5. Twenty seconds is longer than any test here plays.
    QStringList args = {"-n",  "-r",   QString::number(kRate),
                        "-c",  "2",    "-b",
                        "16",  path,   "synth",
                        "20",  "sine", "1000",
                        "vol", "0.5"};
    // With remix 1 0, the first output channel takes input channel 1 and the second takes 0, which
    // sox reads as silence.
    if (silentRight)
        args << "remix"
             << "1"
             << "0";
    QProcess sox;
    sox.start("sox", args);
    // Returns false if sox cannot start, runs past 30 seconds or exits with a non-zero code.
    return sox.waitForFinished(30000) && sox.exitCode() == 0;
}

class ChannelVisTest : public ::testing::Test {
protected:
    // The audio library is set up once for the whole suite at the fixture's rate, and the error
    // code is printed if that fails.
    static void SetUpTestSuite() { ASSERT_TRUE(ka::Init(0, kRate)) << ka::ErrorGetCode(); }
    static void TearDownTestSuite() { ka::Free(); }

    // Writes the fixture, opens it as a stream and starts it, then keeps the handle for TearDown.
    // Every check is an EXPECT, so a failed step is recorded and the test still runs on.
    ka::Handle Play(bool silentRight) {
        const QString path = m_dir.filePath(silentRight ? "left.wav" : "both.wav");
        EXPECT_TRUE(MakeSine(path, silentRight));
        const ka::Handle h = ka::StreamCreateFile(path.toStdString(), 0, 0, 0);
        EXPECT_NE(h, 0u) << ka::ErrorGetCode();
        EXPECT_TRUE(ka::ChannelPlay(h, true));
        // The silent device uses up samples in real time, so the sleep gives the channel time to
        // hold data before the first fetch.
        QThread::msleep(400); // let the output fill
        m_handles.push_back(h);
        return h;
    }

    // Frees each stream this test opened, before TearDownTestSuite calls ka::Free.
    void TearDown() override {
        for (ka::Handle h : m_handles)
            ka::StreamFree(h);
    }

    // Draws one frame into a black 400x170 box with skin colour 0 and returns the box for
    // inspection.
    QImage Paint(TMainVisual& visual, TBlockSource& source) {
        QImage box(400, 170, QImage::Format_RGB32);
        box.fill(0);
        QPainter p(&box);
        visual.Paint(p, source, 0);
        return box;
    }

    // Each test gets its own fixture instance, so the temporary folder and the handle list start
    // empty for every test.
    QTemporaryDir m_dir;
    std::vector<ka::Handle> m_handles;
};

} // namespace

// Style 2 is the spectrum. Its 400 bars are read back through Spectrum() after a single frame.
TEST_F(ChannelVisTest, SpectrumPeaksInTheColumnOfOneKilohertz) {
    const ka::Handle h = Play(false);
    TChannelBlockSource source([h] { return h; });
    TMainVisual visual(400, 170);
    visual.SetVisualStyle(2);
    Paint(visual, source);
    std::vector<int> bars;
    for (int i = 0; i < 400; ++i)
        bars.push_back(visual.Spectrum().Bar(i));
    // Index of the tallest bar, which is the column the tone falls in.
    const int peak = int(std::max_element(bars.begin(), bars.end()) - bars.begin());
    // 1 kHz is bin 46.4 of 1024; every third bin is a column at 400 pixels.
    EXPECT_NEAR(peak, FrequencyBin(1000, kRate) / 3, 1.0);
    // The peak must stand clear of the floor, and five columns further on the bar must be under a
    // quarter of it, because a pure tone fills only a few bins.
    EXPECT_GT(bars[size_t(peak)], 20);
    EXPECT_LT(bars[size_t(peak) + 5], bars[size_t(peak)] / 4);
}

// Style 1 is the oscilloscope. The brightest row of each pixel column gives the trace, and its
// rising crossings give the period.
TEST_F(ChannelVisTest, OscilloscopeDrawsTheSinePeriod) {
    const ka::Handle h = Play(false);
    TChannelBlockSource source([h] { return h; });
    TMainVisual visual(400, 170);
    visual.SetVisualStyle(1);
    const QImage box = Paint(visual, source);
    std::vector<int> rows;
    // The first and last columns are skipped, as in the renderer tests.
    for (int x = 1; x < 399; ++x)
        rows.push_back(BrightestRow(box, x, 0, 170));
    const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
    // Midway between the highest and lowest trace rows, the level a rising crossing must pass.
    const double mid = (*lo + *hi) / 2.0;
    std::vector<int> rising;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i - 1] < mid && rows[i] >= mid)
            rising.push_back(int(i));
    // At least eight crossings are needed before the average spacing between them can be trusted.
    ASSERT_GE(rising.size(), 8u);
    const double period = double(rising.back() - rising.front()) / double(rising.size() - 1);
    // 44.1 frames per period, read every second frame, then spread over 400 pixels per 256 points,
    // gives about 34.45 pixels. The real channel allows 0.8 pixels of error.
    EXPECT_NEAR(period, 44.1 / 2 * 400 / 256, 0.8);
}

// The fixture's right channel is silent. The block is fetched straight from the channel and drawn
// by the dual scope without TMainVisual.
TEST_F(ChannelVisTest, DualOscilloscopeShowsTheSilentChannelFlat) {
    const ka::Handle h = Play(true);
    TChannelBlockSource source([h] { return h; });
    TDualOscilloscope dual(400, 170);
    // A quarter of the height, so each channel's half can swing by about that much around its own
    // zero line.
    dual.Amplitude = 170 / 4;
    TWaveformBlock block;
    source.FetchWaveform(block);
    dual.Draw(nullptr, block);
    const QImage& img = dual.Bitmap();
    int upperMin = 170, upperMax = 0;
    for (int x = 1; x < 300; ++x) {
        EXPECT_EQ(BrightestRow(img, x, 90, 170), 127) << x; // the flat trace's glow row
        // The upper half, rows 0 to 83, holds the left channel, which must move by more than ten
        // rows over the columns.
        const int row = BrightestRow(img, x, 0, 84);
        upperMin = std::min(upperMin, row);
        upperMax = std::max(upperMax, row);
    }
    EXPECT_GT(upperMax - upperMin, 10);
}

// Style 3 is the spectrogram. Five frames move its write column before the channel is paused.
TEST_F(ChannelVisTest, PausingFreezesTheSpectrogram) {
    const ka::Handle h = Play(false);
    TChannelBlockSource source([h] { return h; });
    TMainVisual visual(400, 170);
    visual.SetVisualStyle(3);
    for (int i = 0; i < 5; ++i)
        Paint(visual, source);
    ASSERT_TRUE(ka::ChannelPause(h));
    ASSERT_EQ(ka::ChannelIsActive(h), uint32_t(ka::ACTIVE_PAUSED));
    // The first frame after the pause is the reference, along with the column it left.
    const QImage frozen = Paint(visual, source);
    const int column = visual.Spectrogram().WriteColumn();
    // A running channel would have made new samples during this wait, so an unchanged frame shows
    // the pause is obeyed.
    QThread::msleep(100);
    EXPECT_EQ(Paint(visual, source), frozen);
    EXPECT_EQ(visual.Spectrogram().WriteColumn(), column);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    Paint(visual, source);
    // After resuming, one frame writes exactly one new column.
    EXPECT_EQ(visual.Spectrogram().WriteColumn(), column + 1);
}

// QGuiApplication must exist before QPainter draws text or uses fonts.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
