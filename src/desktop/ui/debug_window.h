// The debug window: memory, CPU gauges and the log of DebugLog lines.
// Created hidden at start-up; the log fills whether it is shown or not (the
// lines logged while it is hidden reach its text view when it is shown).
#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class TCpuMeter;

class TDebug : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLogLines = 1000;

    explicit TDebug(QWidget* parent = nullptr);
    ~TDebug() override;

    void AppendLogLine(const QString& text);
    void ToggleVisible();
    QStringList logLines() const;
    // One refresh of the figures (the timer's work; public for checking).
    void Refresh();
    bool refreshRunning() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void ScrollToEnd();
    void ShowHiddenLines();

    QLabel* lblMemUsage;
    QLabel* lblMemBlocks;
    QLabel* lblAllocMem;
    QProgressBar* progressCPU;
    QProgressBar* progressBassCPU;
    QPlainTextEdit* terminal;
    QTimer* RamOptimizationTimer;
    std::unique_ptr<TCpuMeter> m_cpu;
    bool m_scrolledOnce = false;
    QStringList m_hiddenLines; // logged while hidden, oldest first
};
