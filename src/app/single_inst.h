// One running instance per user and data folder. A later start hands its
// arguments to the running one over a Unix-domain socket and ends; the running one
// passes each argument to OnProcessParam, each remote command to
// OnRemoteCommand, and raises its window on the restore request.
//
// The running instance listens as soon as it holds the lock, before its
// windows and playlist exist: what arrives meanwhile is answered and kept
// until StartDelivering(). A sender is always answered first and its socket
// let go before the payload is acted on, so no socket lives across a long
// folder scan or a box, and a sender that goes away early harms nothing.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/single_inst_payload.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;
class QSocketNotifier;

// The socket and lock names for a data folder (per user: in the runtime folder).
QString SingleInstanceServerName(const QString& applicationPath);
QString SingleInstanceLockName(const QString& applicationPath);

class TSingleInst : public QObject {
    Q_OBJECT
public:
    explicit TSingleInst(QString serverName, QObject* parent = nullptr);
    ~TSingleInst() override;

    virtual QString WindowClassName() const { return QString(); }
    virtual uint32_t Signature() const { return 0; }
    // Whether a running instance answers.
    virtual bool FindPrevInstance();
    // Sends the parameter list; true when the running instance answered 1.
    virtual bool SendParamsToPrevInstance(const QStringList& args);

    bool SendRestoreRequest();
    bool SendRemoteCommand(const QString& text);
    enum class TSendStatus { Delivered, NotRunning, NoAnswer, Refused };
    // Like SendRemoteCommand, telling a busy instance from a missing one.
    TSendStatus SendRemoteCommandStatus(const QString& text);
    // Decides whether this process goes on starting (see the class comment).
    bool CanStartApp(const QStringList& args);
    // For a start that found the lock taken: hands the arguments (if any) to
    // the running instance and raises it, waiting up to waitMs for it to
    // listen (it may be starting up). false when it never answered 1.
    bool HandOffToRunningInstance(const QStringList& args, int waitMs);

    // The running instance starts receiving. Call once the lock is held.
    bool Listen();
    bool IsListening() const;
    // Payloads received so far, and from now on, reach the handlers.
    void StartDelivering();
    // Handles one copy-data payload at once: 1 when handled, 0 otherwise.
    uint32_t HandleCopyData(uint32_t dwData, const QByteArray& data);

    std::function<void(const QString&)> OnProcessParam;
    std::function<void(const QString&)> OnRemoteCommand;
    std::function<void()> OnRestore;

    // How long a sender waits for the running instance's answer.
    int sendTimeoutMs = 30000;

private:
    struct TSent {
        TSendStatus status = TSendStatus::NotRunning;
        uint32_t answer = 0;
    };
    class TClient;
    TSent Send(const TFrame& frame);
    void Accept();
    void Read(TClient* client);
    // The answer a frame gets: 1 when it is one the handlers take.
    uint32_t Answer(const TFrame& frame) const;
    void Deliver(const TFrame& frame);
    void DeliverPending();

    QString m_serverName;
    int m_listenFd = -1;
    QSocketNotifier* m_listener = nullptr;
    bool m_delivering = false;
    bool m_inDelivery = false;
    std::vector<TFrame> m_pending;
};

class TMySingleInst : public TSingleInst {
public:
    using TSingleInst::TSingleInst;
    QString WindowClassName() const override { return QStringLiteral("TKestrune"); }
    uint32_t Signature() const override { return 0x4B535431; } // "KST1"
};

// The mutex of the running instance: held from start to end of the process.
class TInstanceLock {
public:
    explicit TInstanceLock(const QString& lockName);
    ~TInstanceLock();
    bool TryLock();

private:
    std::unique_ptr<QLockFile> m_lock;
};
