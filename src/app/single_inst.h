// One running instance per user and data folder. A later start hands its
// arguments to the running one over a local socket and ends; the running one
// passes each argument to OnProcessParam, each remote command to
// OnRemoteCommand, and raises its window on the restore request.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
struct TFrame;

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
    // Decides whether this process goes on starting (see the class comment).
    bool CanStartApp(const QStringList& args);

    // The running instance starts receiving. Call once the lock is held.
    bool Listen();
    bool IsListening() const;
    // Handles one copy-data payload: 1 when handled, 0 otherwise.
    uint32_t HandleCopyData(uint32_t dwData, const QByteArray& data);

    std::function<void(const QString&)> OnProcessParam;
    std::function<void(const QString&)> OnRemoteCommand;
    std::function<void()> OnRestore;

    // How long a sender waits for the running instance's answer.
    int sendTimeoutMs = 30000;

private:
    std::optional<uint32_t> Send(const TFrame& frame);
    void Accept();
    uint32_t Handle(const TFrame& frame);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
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
