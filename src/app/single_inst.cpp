#include "app/single_inst.h"

#include "app/single_inst_payload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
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

std::optional<uint32_t> TSingleInst::Send(const TFrame& frame) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return std::nullopt;
    socket.write(EncodeFrame(frame));
    if (!socket.waitForBytesWritten(sendTimeoutMs))
        return std::nullopt;
    QByteArray answer;
    while (answer.size() < 4) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(sendTimeoutMs))
            return std::nullopt;
        answer += socket.read(4 - answer.size());
    }
    socket.disconnectFromServer();
    return DecodeAnswer(answer);
}

bool TSingleInst::SendParamsToPrevInstance(const QStringList& args) {
    return Send(TFrame{TFrameKind::CopyData, Signature(), EncodeParamList(args)}) == 1u;
}

bool TSingleInst::SendRestoreRequest() {
    return Send(TFrame{TFrameKind::RestoreRequest, 0, {}}) == 1u;
}

bool TSingleInst::SendRemoteCommand(const QString& text) {
    return Send(TFrame{TFrameKind::CopyData, 0, EncodeRemoteText(text)}) == 1u;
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
        auto finish = [socket](uint32_t result) {
            socket->write(EncodeAnswer(result));
            socket->flush();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader, finish] {
            switch (reader->Feed(socket->readAll())) {
            case TFrameReader::State::NeedMore:
                return;
            case TFrameReader::State::Malformed:
                socket->disconnect(this);
                finish(0);
                return;
            case TFrameReader::State::Complete:
                socket->disconnect(this);
                finish(Handle(reader->frame()));
                return;
            }
        });
        QTimer::singleShot(IdleClientMs, socket, [guard] {
            if (guard)
                guard->abort();
        });
    }
}

uint32_t TSingleInst::Handle(const TFrame& frame) {
    if (frame.kind == TFrameKind::RestoreRequest) {
        if (OnRestore)
            OnRestore();
        return 1;
    }
    return HandleCopyData(frame.dwData, frame.data);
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
