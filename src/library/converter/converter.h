// The converter's state and commands for the "Music ripper" page: the source
// list, the destination, the settings, "Convert"/"Cancel" and the two gauges.
// The batch itself runs on a worker thread (TConvertWorker); this object
// lives on the GUI thread and only receives its queued progress.
#pragma once

#include "library/converter/convert_worker.h"
#include "library/converter/converter_settings.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>

class TConverter : public QObject {
    Q_OBJECT
public:
    explicit TConverter(QObject* parent = nullptr);
    ~TConverter() override;

    // Wired by the application; unset hooks do nothing.
    std::function<void(const QString&)> MessageBox;
    std::function<void(const QString&)> ShowBalloon; // tray balloon, 10 s
    std::function<void(const QString&)> DebugLog;
    std::function<bool()> PlayingCdTrack; // the current entry is a ".cda" and plays
    std::function<void()> StopMedia;
    std::function<uint32_t()> ModuleFlags; // the engine's module flag words, or-ed
    std::function<int()> OutputFrequency;

    TConverterSettings Settings;

    // Replaces the source list (files and CD tracks); the destination dialog
    // then starts in the first source's folder.
    void SetSources(const QStringList& names);
    const QStringList& Sources() const { return m_sources; }
    QString DialogFolder() const { return m_dialogFolder; }
    void SetDestination(const QString& folder);
    const QString& Destination() const { return m_destination; }

    // "Convert" while idle, "Cancel" while converting.
    void ConvertClicked();
    void Cancel();

    bool Converting() const { return m_converting; }
    bool Canceled() const { return m_canceled; }
    bool RippingCd() const { return m_rippingCd; }
    int FileProgress() const { return m_file; }
    int TotalProgress() const { return m_total; }
    QString FileGaugeText() const;
    QString TotalGaugeText() const;
    QString ButtonText() const; // "Convert" or "Cancel"
    const QString& CurrentSource() const { return m_currentSource; }
    const QString& CurrentOutput() const { return m_currentOutput; }
    // The program the chosen format needs when it is not on PATH, else empty.
    QString MissingEncoder() const;

Q_SIGNALS:
    void stateChanged(); // converting, sources, destination, texts
    void progressChanged();
    void batchFinished(const QStringList& failed, bool canceled);

private:
    void StartBatch();
    void OnFileStarted(quint64 serial, int index, const QString& source, const QString& output);
    void OnProgress(quint64 serial, int file, int total);
    void OnFinished(quint64 serial, const QStringList& failed, bool canceled);

    QStringList m_sources;
    QString m_dialogFolder;
    QString m_destination;
    QString m_currentSource;
    QString m_currentOutput;
    bool m_converting = false;
    bool m_canceled = false;
    bool m_rippingCd = false;
    int m_file = 0;
    int m_total = 0;
    quint64 m_serial = 0;
    QThread m_thread;
    TConvertWorker* m_worker = nullptr;
};
