/*
 * Tests the debug window, the CPU meter and the process figures. The log tests send lines through
 * DebugLog into the sink a TDebug installs. They check that it keeps only the newest 1000 lines,
 * goes on logging while hidden, fills its view when shown, and takes lines from worker threads via
 * the event loop. The refresh tests check that the timer runs only while the window is shown, and
 * that the labels depend on whether AllocatorStats has figures. TCpuMeter gets fake clocks, so its
 * percentage can be checked exactly.
 */
#include "app/debug_log.h"
#include "desktop/cpu_meter.h"
#include "desktop/process_stats.h"
#include "desktop/ui/debug_window.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include <thread>

#include <gtest/gtest.h>

#include <vector>

#include "support/qt_application.h"

namespace {
class DebugWindow : public ::testing::Test {
protected:
    // Widgets need a QApplication, made once for the suite.
    static void SetUpTestSuite() { EnsureQApplication(); }
};

TEST_F(DebugWindow, LogKeepsTheNewestThousandLinesEvenWhileHidden) {
    TDebug debug;
    // A new TDebug starts hidden; constructing it is what routes DebugLog into it.
    ASSERT_FALSE(debug.isVisible());
    for (int i = 1; i <= 1001; ++i)
        DebugLog(QString("line %1").arg(i)); // through the sink the window installed
    const QStringList lines = debug.logLines();
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_TRUE(lines.front().endsWith("]: line 2")) << lines.front().toStdString();
    EXPECT_TRUE(lines.back().endsWith("]: line 1001"));
    EXPECT_TRUE(lines.back().startsWith("["));
    // The Clear button is found by its text and clicked; the stored lines must then be empty.
    for (QPushButton* b : debug.findChildren<QPushButton*>())
        if (b->text() == "Clear")
            b->click();
    EXPECT_TRUE(debug.logLines().isEmpty());
}

// Lines logged while the window is hidden reach its view, in order, when it
// is shown; hidden again, it keeps logging and shows those lines next time.
TEST_F(DebugWindow, LinesLoggedWhileHiddenReachTheViewWhenShown) {
    TDebug debug;
    auto* view = debug.findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    // Strips each view line up to and including "]: ", leaving the logged text.
    auto viewLines = [view] {
        QStringList out;
        for (const QString& line : view->toPlainText().split('\n', Qt::SkipEmptyParts))
            out << line.section("]: ", 1);
        return out;
    };
    DebugLog("first");
    DebugLog("second");
    debug.show();
    EXPECT_EQ(viewLines(), QStringList({"first", "second"}));
    DebugLog("third");
    debug.hide();
    DebugLog("fourth");
    // Hiding stops only the view; the window keeps storing the lines.
    ASSERT_EQ(debug.logLines().size(), 4);
    EXPECT_TRUE(debug.logLines().back().endsWith("]: fourth"));
    debug.show();
    EXPECT_EQ(viewLines(), QStringList({"first", "second", "third", "fourth"}));
}

TEST_F(DebugWindow, LinesFromAnotherThreadArriveOnTheGuiThread) {
    TDebug debug;
    std::thread worker([] { DebugLog("from a worker"); });
    worker.join();
    // A line from the worker arrives as a queued event, so it is stored only after processEvents.
    QCoreApplication::processEvents();
    ASSERT_EQ(debug.logLines().size(), 1);
    EXPECT_TRUE(debug.logLines().front().endsWith("]: from a worker"));
}

TEST_F(DebugWindow, RefreshRunsOnlyWhileShownAndFillsTheFigures) {
    auto debug = std::make_unique<TDebug>();
    // The refresh timer runs only while the window is shown.
    EXPECT_FALSE(debug->refreshRunning());
    debug->show();
    EXPECT_TRUE(debug->refreshRunning());
    // Refresh is called directly so the labels are filled without waiting for the timer.
    debug->Refresh();
    QStringList texts;
    for (QLabel* l : debug->findChildren<QLabel*>())
        texts << l->text();
    const bool allocatorFigures = AllocatorStats().has_value();
    // The "Invalid Heap" label shows exactly when AllocatorStats has no value; the != acts as
    // exclusive-or.
    EXPECT_TRUE(texts.contains("(**Invalid Heap** - code unknown)") != allocatorFigures);
    // With allocator figures at least two "N.NN Mb" labels are expected, without them at least
    // one.
    EXPECT_TRUE(texts.filter(QRegularExpression("^\\d+\\.\\d\\d Mb$")).size() >=
                (allocatorFigures ? 2 : 1))
        << texts.join(" | ").toStdString();
    const auto bars = debug->findChildren<QProgressBar*>();
    ASSERT_EQ(bars.size(), 2);
    for (QProgressBar* b : bars)
        EXPECT_TRUE(b->format().endsWith("%"));
    debug->hide();
    EXPECT_FALSE(debug->refreshRunning());
    debug.reset();
    // Logging after the window is destroyed must not reach it.
    DebugLog("after the window is gone"); // no sink left behind
}

TEST(CpuMeter, FormulaOverFakeClocks) {
    int64_t tick = 1000;
    int64_t cpu = 0;
    struct Case {
        int processors;
        int64_t dtMs;
        int64_t dcpu100ns;
        double expected;
    };
    // Time is in ms and CPU in 100 ns units, so 10,000,000 is 1 s of CPU. The figures fit cpu/wall
    // * 200 / processors: 1 s over 1 s on 2 processors gives 100, on 1 gives 200, and 0.5 s over
    // 0.5 s on 4 gives 50.
    const Case cases[] = {
        {2, 1000, 10'000'000, 100.0}, // one busy processor of two reads 100
        {2, 1000, 5'000'000, 50.0},   {4, 500, 5'000'000, 50.0}, // one busy processor of four
        {1, 1000, 10'000'000, 200.0},                            // one processor: doubled
        {2, 100, 99'000'000, 200.0},                             // under 250 ms: the last value
    };
    for (const Case& c : cases) {
        // Each case gets a new meter over the shared fake clocks, captured by reference; its first
        // Value measures from the clocks at construction.
        TCpuMeter m(
            {[&] { return tick; }, [&] { return std::optional<int64_t>(cpu); }, c.processors});
        if (c.dtMs < 250) {
            // A first reading of 200 is set up: 2 s of CPU over 1 s on 2 processors. The 100 ms
            // step that follows must then return that same 200.
            tick += 1000, cpu += 20'000'000;
            ASSERT_DOUBLE_EQ(*m.Value(), 200.0);
        }
        tick += c.dtMs;
        cpu += c.dcpu100ns;
        EXPECT_DOUBLE_EQ(*m.Value(), c.expected) << c.processors << " " << c.dtMs;
    }
    // A CPU clock that yields nothing makes Value empty.
    TCpuMeter broken({[&] { return tick += 1000; }, [] { return std::optional<int64_t>(); }, 2});
    EXPECT_FALSE(broken.Value().has_value());
}

TEST(ProcessStats, ReadFromTheSystem) {
    EXPECT_GT(WorkingSetBytes().value_or(0), 0u);
    EXPECT_TRUE(ProcessCpuTime100ns().has_value());
    EXPECT_GE(ProcessorCount(), 1);
    // Absent under a sanitizer's allocator; real figures otherwise.
    if (const auto stats = AllocatorStats()) {
        EXPECT_GT(stats->liveBytes, 0u);
        // "Blocks size" follows what is allocated, not the free chunks.
        const std::vector<char> held(32 << 20, 'x');
        const auto after = AllocatorStats();
        ASSERT_TRUE(after.has_value());
        // blocks must grow by at least the held size less 1 MiB of slack.
        EXPECT_GE(after->blocks, stats->blocks + held.size() - (1 << 20));
    }
}
} // namespace
