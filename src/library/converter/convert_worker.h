// The converter's batch on its own thread: each source opened by the
// engine's opener in converter mode, read in 20 000-byte chunks into its
// encoder as fast as decoder and encoder go. Progress and results reach the
// GUI thread as queued signals; cancel() may be called from any thread and
// takes effect within one chunk.
#pragma once

#include "library/converter/converter_settings.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <cstdint>

struct TConvertJob {
    quint64 serial = 0;
    QStringList sources;
    QString destFolder;
    TConverterSettings settings;
    // The engine's flags for modules and MIDI, as the player uses them.
    uint32_t moduleFlags = 0;
    int outputFrequency = 44100;
};
Q_DECLARE_METATYPE(TConvertJob)

class TConvertWorker : public QObject {
    Q_OBJECT
public:
    void cancel() { m_cancel.store(true); }

public Q_SLOTS:
    void run(const TConvertJob& job);

Q_SIGNALS:
    // Before a source is opened: its index and the output path chosen for it.
    void fileStarted(quint64 serial, int index, const QString& source, const QString& output);
    void progress(quint64 serial, int file, int total); // percent
    void logLine(const QString& text);
    void finished(quint64 serial, const QStringList& failed, bool canceled);

private:
    std::atomic<bool> m_cancel{false};
};
