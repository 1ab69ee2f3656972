// TCdBurner: writes a data disc (ISO 9660 with Joliet and Rock Ridge) of a
// list of files through libisofs and libburn.
//
// A recorder is a libburn drive address: a CD writer's device node, or
// "stdio:<path>", a pseudo-drive that writes the disc into an image file.
// The burn runs on a thread of its own and reports through queued signals;
// Cancel stops it and the drive is released, so it stays usable.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class TCdBurner : public QObject {
    Q_OBJECT
public:
    explicit TCdBurner(QObject* parent = nullptr);
    ~TCdBurner() override; // cancels and waits for a running burn

    // The machine's CD writers (libburn's drive scan, slow: call off the GUI thread).
    static QStringList ScanRecorders();

    void SetActiveRecorder(const QString& address) { m_recorder = address; }
    const QString& ActiveRecorder() const { return m_recorder; }
    // An image written by a stdio: drive stands for a CD-R: no more than this fits.
    void SetImageCapacity(int64_t bytes) { m_imageCapacity = bytes; }
    // Write speed in kB/s, 0 = as fast as the drive goes (stdio: drives honour it too).
    void SetSpeed(int kbPerSecond) { m_speed = kbPerSecond; }

    // Checks the files and starts the burn; false with the reason in plain words.
    bool Start(const QStringList& files, QString* error);
    void Cancel();
    bool Burning() const { return m_burning.load(); }
    void Wait(); // until the burn thread has ended

Q_SIGNALS:
    void progress(const QString& file, int percent);
    // ok false: `message` tells why; cancelled burns end with ok false and an empty message.
    void finished(bool ok, const QString& message);

private:
    void Run(QStringList files);
    void Post(bool ok, const QString& message);

    QString m_recorder;
    int64_t m_imageCapacity = int64_t(359849) * 2048; // an 80-minute CD-R
    int m_speed = 0;
    std::atomic<bool> m_burning{false};
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};
