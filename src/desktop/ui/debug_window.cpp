/*
 * Builds a frameless, always-on-top window showing memory, CPU gauges and the program's debug log.
 * While shown, a 250 ms timer calls Refresh, which reads process_stats and the CPU meter; hiding
 * stops the timer. Log lines come through the debug-log sink set in the constructor. While the
 * window is hidden they pile up in m_hiddenLines, and showEvent moves them into the text view, so
 * logLines() joins both to give the full log.
 */
#include "desktop/ui/debug_window.h"

#include "app/debug_log.h"
#include "app/language.h"
#include "app/messages.h"
#include "app/ui/lang_labels.h"
#include "app/ui/title_bar.h"
#include "desktop/cpu_meter.h"
#include "desktop/process_stats.h"

#ifdef KESTRUNE_HAVE_AUDIO
#include "audio/kaudio.h"
#endif

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
double AudioLibraryCpu() {
#ifdef KESTRUNE_HAVE_AUDIO
    return double(ka::GetCPU());
#else
    return 0.0;
#endif
}

int Gauge(double v) {
    // Rounds to a whole percent for the bar: 37.6 gives 38, 150 gives 100, and NaN or infinity
    // gives 0.
    return std::isfinite(v) ? int(std::clamp(std::lround(v), 0L, 100L)) : 0;
}
} // namespace

TDebug::TDebug(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TDebug");
    Lang(this, "TDebug", "Caption", "Debug", TLangRole::Title);
    setMinimumSize(400, 320);
    resize(460, 420);

    auto* title = new TTitleBar(this, QString(), false);
    Lang(title->findChild<QLabel*>(QStringLiteral("TitleText")), "TDebug", "Caption", "Debug");
    // The close button is hidden and the added Hide button only hides, so the window and its log
    // outlive closing.
    title->closeButton()->hide();
    QPushButton* hide = title->AddButton("btnHide", QString(), QString());
    Lang(hide, "TDebug", "btnHide", "Hide");
    Lang(hide, "TDebug", "btnHide", "Hide", TLangRole::ToolTip);
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);

    auto* memory = Lang(new QGroupBox(this), "TDebug", "gbMemory", "Memory");
    auto* mem = new QFormLayout(memory);
    lblMemUsage = new QLabel("---", memory);
    lblMemBlocks = new QLabel("---", memory);
    lblAllocMem = new QLabel("---", memory);
    mem->addRow(Lang(new QLabel(this), "TDebug", "lblMemUsageCaption", "Memory usage: "),
                lblMemUsage);
    mem->addRow(Lang(new QLabel(this), "TDebug", "lblMemBlocksCaption", "Blocks size: "),
                lblMemBlocks);
    mem->addRow(Lang(new QLabel(this), "TDebug", "lblAllocMemCaption", "Allocated memory: "),
                lblAllocMem);

    auto* cpu = Lang(new QGroupBox(this), "TDebug", "gbCPU", "CPU");
    auto* cl = new QFormLayout(cpu);
    progressCPU = new QProgressBar(cpu);
    progressBassCPU = new QProgressBar(cpu);
    for (QProgressBar* p : {progressCPU, progressBassCPU}) {
        p->setRange(0, 100);
        p->setValue(0);
    }
    cl->addRow(Lang(new QLabel(this), "TDebug", "lblKestrune", "Kestrune:"), progressCPU);
    cl->addRow(Lang(new QLabel(this), "TDebug", "lblBass", "Bass dll:"), progressBassCPU);

    auto* output = Lang(new QGroupBox(this), "TDebug", "gbOutput", "Debug output");
    auto* ol = new QVBoxLayout(output);
    terminal = new QPlainTextEdit(output);
    terminal->setReadOnly(true);
    terminal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view keeps at most MaxLogLines blocks, the same cap as the hidden-line buffer.
    terminal->setMaximumBlockCount(MaxLogLines);
    auto* clear = Lang(new QPushButton(output), "TDebug", "btnClear", "Clear");
    connect(clear, &QPushButton::clicked, this, [this] {
        // Lines kept while hidden are cleared too, or they would reappear at the next show.
        terminal->clear();
        m_hiddenLines.clear();
    });
    ol->addWidget(terminal);
    ol->addWidget(clear, 0, Qt::AlignRight);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(memory);
    body->addWidget(cpu);
    body->addWidget(output, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addLayout(body);
    layout->addWidget(new QSizeGrip(this), 0, Qt::AlignRight | Qt::AlignBottom);

    RamOptimizationTimer = new QTimer(this);
    RamOptimizationTimer->setInterval(250);
    connect(RamOptimizationTimer, &QTimer::timeout, this, &TDebug::Refresh);
    // The process's own times are always readable here; without them the
    // gauge would simply stay at 0.
    if (ProcessCpuTime100ns())
        m_cpu = std::make_unique<TCpuMeter>(TCpuMeter::SystemSources());

    // Centred on the primary screen using the size set above; without a screen, the position is
    // left as it is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // Lines logged on another thread are handed to the GUI thread.
    SetDebugLogSink([this](const QString& line) {
        // A direct call on the GUI thread; from any other thread, a queued call, which Qt drops if
        // this window is gone by then.
        if (QThread::currentThread() == thread())
            AppendLogLine(line);
        else
            QMetaObject::invokeMethod(
                this, [this, line] { AppendLogLine(line); }, Qt::QueuedConnection);
    });
}

TDebug::~TDebug() {
    // Removes the sink so that no later log line reaches a destroyed window.
    SetDebugLogSink(nullptr);
}

void TDebug::AppendLogLine(const QString& text) {
    // Unseen, a line is only kept: laid out, each would hold its glyphs.
    if (!isVisible()) {
        m_hiddenLines << text;
        // Over the cap, the oldest kept line goes first.
        if (m_hiddenLines.size() > MaxLogLines)
            m_hiddenLines.removeFirst();
        return;
    }
    // The block limit drops the oldest line once the log is full.
    terminal->appendPlainText(text);
    ScrollToEnd();
}

void TDebug::ShowHiddenLines() {
    if (m_hiddenLines.isEmpty())
        return;
    // All kept lines are joined into one append; the block limit still trims the view to
    // MaxLogLines.
    terminal->appendPlainText(m_hiddenLines.join(QLatin1Char('\n')));
    m_hiddenLines.clear();
}

void TDebug::ScrollToEnd() {
    QTextCursor c = terminal->textCursor();
    c.movePosition(QTextCursor::End);
    terminal->setTextCursor(c);
    terminal->ensureCursorVisible();
}

QStringList TDebug::logLines() const {
    QStringList lines;
    // An empty document still has one block, so it is skipped to avoid a blank first line.
    if (!terminal->document()->isEmpty())
        for (QTextBlock b = terminal->document()->begin(); b.isValid(); b = b.next())
            lines << b.text();
    lines << m_hiddenLines;
    // Hidden lines come after the view's lines, and the list keeps only the newest MaxLogLines.
    if (lines.size() > MaxLogLines)
        lines.remove(0, lines.size() - MaxLogLines);
    return lines;
}

void TDebug::ToggleVisible() {
    setVisible(!isVisible());
}

bool TDebug::refreshRunning() const {
    return RamOptimizationTimer->isActive();
}

void TDebug::Refresh() {
    const std::optional<uint64_t> ws = WorkingSetBytes();
    if (!ws) {
        // If /proc cannot be read, refreshing stops until the window is shown again.
        RamOptimizationTimer->stop();
        return;
    }
    lblMemUsage->setText(QString::asprintf("%.2f Mb", double(*ws) / 1048576.0));
    // Once the allocator has given no figures, the label keeps the message and later refreshes
    // skip the allocator.
    if (lblMemBlocks->text() != Msg("SInvalidMemory")) {
        if (const std::optional<TAllocatorStats> a = AllocatorStats()) {
            lblMemBlocks->setText(QString::number(a->blocks));
            lblAllocMem->setText(QString::asprintf("%.2f Mb", double(a->liveBytes) / 1048576.0));
        } else {
            lblMemBlocks->setText(Msg("SInvalidMemory"));
            lblAllocMem->setText("---");
        }
    }
    // No meter, or no reading yet, shows as 0; the text shows two decimals, so 3.14159 appears as
    // "3.14%".
    const double process = m_cpu ? m_cpu->Value().value_or(0.0) : 0.0;
    const double library = AudioLibraryCpu();
    progressCPU->setValue(Gauge(process));
    progressCPU->setFormat(QString::asprintf("%.2f%%", process));
    progressBassCPU->setValue(Gauge(library));
    progressBassCPU->setFormat(QString::asprintf("%.2f%%", library));
    // The first refresh after each show scrolls to the newest line; hideEvent resets the flag.
    if (!m_scrolledOnce) {
        ScrollToEnd();
        m_scrolledOnce = true;
    }
}

void TDebug::showEvent(QShowEvent* e) {
    // Kept lines are added before the window appears and the timer starts.
    ShowHiddenLines();
    QWidget::showEvent(e);
    RamOptimizationTimer->start();
}

void TDebug::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    RamOptimizationTimer->stop();
    m_scrolledOnce = false;
}
