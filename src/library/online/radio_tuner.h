// TRadioTuner: the options window's internet-radio tuner. "Connect" stops what
// plays, opens the station on a worker thread of its own (the audio library's
// stream opener, the one the playlist's streams use), waits for the buffer,
// reads the station's name and bitrate, follows its titles, and hands the
// stream to the engine, which plays it as its current channel.
//
// Threads: Connect, Reset and the status signal live on the GUI thread. The
// worker and the library's metadata signal only post through a mailbox that
// closes with the tuner; each status carries the connection's serial, and a
// status of a connection that was reset (the engine stopped or played
// something else) is dropped. Only one worker runs at a time.
#pragma once

#include "audio/kaudio.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class TGuiMailbox;
class TPlayer;

class TRadioTuner : public QObject {
    Q_OBJECT
public:
    // The codes of the status display.
    enum Status {
        Connecting = 0,   // labels emptied
        Failed = 1,       // number: the library's error code
        Buffering = 2,    // number: percent
        StationName = 3,  // text
        Bitrate = 4,      // text: "bitrate: 128"
        Transfer = 5,     // text
        Details = 6,      // text
        StreamTitle = 7,  // text
        ServerStatus = 8, // text: the server's first header line
    };

    explicit TRadioTuner(TPlayer& player, QObject* parent = nullptr);
    ~TRadioTuner() override;

    // Starts a connection; false (nothing started) while one is being made.
    bool Connect(const QString& address);
    bool ConnectionRunning() const { return m_running->load(); }
    bool RadioPlaying() const { return m_radioPlaying; }
    // The engine stopped or moved on: labels back to idle, titles of the
    // old station dropped.
    void Reset();
    // Before the audio library is freed: a connection being made ends, its
    // stream is freed, nothing more is reported.
    void Shutdown();

    // Why a connection failed, for the message: refused, not found, not
    // audio, timed out (empty for other codes).
    static QString FailureReason(int errorCode);

Q_SIGNALS:
    void status(int code, const QString& text, int number);
    void reset(); // labels back to "Not playing"

private:
    // Any thread: the status reaches the tuner on its thread while the
    // mailbox is open (it closes before the tuner goes).
    static void Post(const std::weak_ptr<TGuiMailbox>& box, TRadioTuner* tuner, uint64_t serial,
                     int code, const QString& text, int number);
    void Deliver(uint64_t serial, int code, const QString& text, int number);
    bool Adopt(ka::Handle stream, uint64_t serial, uint64_t playerSerial);
    void JoinWorker();

    TPlayer& m_player;
    std::shared_ptr<TGuiMailbox> m_mailbox;
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    uint64_t m_serial = 0;
    bool m_radioPlaying = false;
    bool m_shutDown = false;
    std::thread m_worker;
};
