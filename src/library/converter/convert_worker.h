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
    quint64 serial = 1; // batches count from 1; cancel(0) cancels none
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
    // Cancels the batch with this serial and every earlier one, also one
    // that is still queued.
    void cancel(quint64 serial) { m_canceledUpTo.store(serial); }

public Q_SLOTS:
    void run(const TConvertJob& job);

Q_SIGNALS:
    // Before a source is opened: its index and the output path chosen for it.
    void fileStarted(quint64 serial, int index, const QString& source, const QString& output);
    void progress(quint64 serial, int file, int total); // percent
    void logLine(const QString& text);
    void finished(quint64 serial, const QStringList& failed, bool canceled);

private:
    std::atomic<quint64> m_canceledUpTo{0};
};
