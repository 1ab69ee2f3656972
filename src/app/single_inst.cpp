#include "app/single_inst.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A client that sends nothing useful is dropped after this long.
constexpr int IdleClientMs = 10000;

// Per user: $XDG_RUNTIME_DIR, else a private folder of ours in /tmp (one
// that someone else made is not used).
QString RuntimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir())
        return xdg;
    const QString dir =
        QDir::tempPath() + QStringLiteral("/kestrune-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(dir);
    ::mkdir(native.constData(), 0700);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) == 0)
        return dir;
    const QString fallback = QDir::homePath() + QStringLiteral("/.cache/kestrune");
    QDir().mkpath(fallback);
    return fallback;
}

QString FolderKey(const QString& applicationPath) {
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(applicationPath).toUtf8(),
                                                     QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(16));
}
} // namespace

QString SingleInstanceServerName(const QString& applicationPath) {
    return RuntimeFolder() + QStringLiteral("/kestrune-") + FolderKey(applicationPath) +
           QStringLiteral(".sock");
}

QString SingleInstanceLockName(const QString& applicationPath) {
    return RuntimeFolder() + QStringLiteral("/kestrune-") + FolderKey(applicationPath) +
           QStringLiteral(".lock");
}

TSingleInst::TSingleInst(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

TSingleInst::~TSingleInst() = default;

bool TSingleInst::FindPrevInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    const bool found = socket.waitForConnected(1000);
    socket.abort();
    return found;
}

TSingleInst::TSent TSingleInst::Send(const TFrame& frame) {
    TSent sent;
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return sent; // nobody listens
    sent.status = TSendStatus::NoAnswer;
    socket.write(EncodeFrame(frame));
    if (!socket.waitForBytesWritten(sendTimeoutMs))
        return sent;
    QByteArray answer;
    while (answer.size() < 4) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(sendTimeoutMs))
            return sent;
        answer += socket.read(4 - answer.size());
    }
    socket.disconnectFromServer();
    const std::optional<uint32_t> value = DecodeAnswer(answer);
    sent.answer = value.value_or(0);
    sent.status = sent.answer == 1 ? TSendStatus::Delivered : TSendStatus::Refused;
    return sent;
}

bool TSingleInst::SendParamsToPrevInstance(const QStringList& args) {
    return Send(TFrame{TFrameKind::CopyData, Signature(), EncodeParamList(args)}).answer == 1u;
}

bool TSingleInst::SendRestoreRequest() {
    return Send(TFrame{TFrameKind::RestoreRequest, 0, {}}).answer == 1u;
}

bool TSingleInst::SendRemoteCommand(const QString& text) {
    return SendRemoteCommandStatus(text) == TSendStatus::Delivered;
}

TSingleInst::TSendStatus TSingleInst::SendRemoteCommandStatus(const QString& text) {
    return Send(TFrame{TFrameKind::CopyData, 0, EncodeRemoteText(text)}).status;
}

bool TSingleInst::CanStartApp(const QStringList& args) {
    if (!FindPrevInstance())
        return true;
    const bool handedOff = args.isEmpty() || SendParamsToPrevInstance(args);
    if (!handedOff)
        return true;
    SendRestoreRequest();
    return false;
}

bool TSingleInst::HandOffToRunningInstance(const QStringList& args, int waitMs) {
    QElapsedTimer waited;
    waited.start();
    const TFrame params{TFrameKind::CopyData, Signature(), EncodeParamList(args)};
    for (;;) {
        // The lock holder may not listen yet: it takes the lock first.
        const TSent sent = args.isEmpty() ? TSent{TSendStatus::Delivered, 1} : Send(params);
        if (sent.status == TSendStatus::Delivered) {
            SendRestoreRequest();
            return true;
        }
        if (sent.status != TSendStatus::NotRunning || waited.elapsed() > waitMs)
            return false;
        QThread::msleep(50);
    }
}

bool TSingleInst::Listen() {
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file left by a crashed instance is stale.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInst::Accept);
    return true;
}

bool TSingleInst::IsListening() const {
    return m_server && m_server->isListening();
}

void TSingleInst::Accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto reader = std::make_shared<TFrameReader>();
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
            const TFrameReader::State state = reader->Feed(socket->readAll());
            if (state == TFrameReader::State::NeedMore)
                return;
            // Answer and let the sender go first; act on the payload after.
            socket->disconnect(this);
            const bool complete = state == TFrameReader::State::Complete;
            const uint32_t answer = complete ? Answer(reader->frame()) : 0;
            socket->write(EncodeAnswer(answer));
            socket->flush();
            socket->disconnectFromServer();
            if (answer == 1) {
                m_pending.push_back(reader->frame());
                if (m_delivering)
                    QMetaObject::invokeMethod(this, &TSingleInst::DeliverPending,
                                              Qt::QueuedConnection);
            }
        });
        QTimer::singleShot(IdleClientMs, socket, [guard] {
            if (guard)
                guard->abort();
        });
    }
}

uint32_t TSingleInst::Answer(const TFrame& frame) const {
    if (frame.kind == TFrameKind::RestoreRequest)
        return 1;
    if (frame.dwData != 0 && frame.dwData == Signature())
        return DecodeParamList(frame.data) ? 1 : 0;
    if (frame.dwData == 0)
        return DecodeRemoteText(frame.data) ? 1 : 0;
    return 0;
}

void TSingleInst::Deliver(const TFrame& frame) {
    if (frame.kind == TFrameKind::RestoreRequest) {
        if (OnRestore)
            OnRestore();
        return;
    }
    HandleCopyData(frame.dwData, frame.data);
}

void TSingleInst::StartDelivering() {
    m_delivering = true;
    DeliverPending();
}

void TSingleInst::DeliverPending() {
    // A handler may run a nested loop (a folder scan keeps the windows alive)
    // in which more frames arrive: they join the queue and this loop takes
    // them in order once the handler returns.
    if (m_inDelivery)
        return;
    m_inDelivery = true;
    while (!m_pending.empty()) {
        const TFrame frame = m_pending.front();
        m_pending.erase(m_pending.begin());
        Deliver(frame);
    }
    m_inDelivery = false;
}

uint32_t TSingleInst::HandleCopyData(uint32_t dwData, const QByteArray& data) {
    if (dwData != 0 && dwData == Signature()) {
        const std::optional<QStringList> args = DecodeParamList(data);
        if (!args)
            return 0;
        for (const QString& a : *args)
            if (OnProcessParam)
                OnProcessParam(a);
        return 1;
    }
    if (dwData == 0) {
        const std::optional<QString> text = DecodeRemoteText(data);
        if (!text)
            return 0;
        if (OnRemoteCommand)
            OnRemoteCommand(*text);
        return 1;
    }
    return 0;
}

TInstanceLock::TInstanceLock(const QString& lockName)
    : m_lock(std::make_unique<QLockFile>(lockName)) {
    m_lock->setStaleLockTime(0); // held for the whole life of the process
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::TryLock() {
    return m_lock->tryLock(0);
}
