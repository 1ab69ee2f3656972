#include "app/single_inst.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The socket's address; false when the name does not fit.
bool SocketAddress(const QString& name, sockaddr_un& address) {
    const QByteArray path = QFile::encodeName(name);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

void SetTimeouts(int fd, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// A connected socket to the running instance, -1 when nobody listens. A
// plain socket: the local-socket classes would load Qt's network library
// (and Kerberos, libproxy...) into every start for this one exchange.
int ConnectTo(const QString& name, int connectMs) {
    sockaddr_un address;
    if (!SocketAddress(name, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    SetTimeouts(fd, connectMs); // a full backlog: connect waits this long
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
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

// One connected sender on the running instance's side: the bytes it sends
// until a frame is whole, then one answer and the socket is closed.
class TSingleInst::TClient : public QObject {
public:
    TClient(int fd, QObject* parent)
        : QObject(parent), m_fd(fd), m_notifier(fd, QSocketNotifier::Read) {
        // A client that sends nothing useful is dropped.
        QTimer::singleShot(IdleClientMs, this, [this] { Finish(); });
    }
    ~TClient() override {
        m_notifier.setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QSocketNotifier& Notifier() { return m_notifier; }
    TFrameReader& Reader() { return m_reader; }
    int Fd() const { return m_fd; }
    // Closes the socket (the sender sees the end) and goes.
    void Finish() {
        m_notifier.setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        deleteLater();
    }

private:
    int m_fd;
    QSocketNotifier m_notifier;
    TFrameReader m_reader;
};

TSingleInst::TSingleInst(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

TSingleInst::~TSingleInst() {
    if (m_listenFd < 0)
        return;
    delete m_listener;
    ::close(m_listenFd);
    ::unlink(QFile::encodeName(m_serverName).constData());
}

bool TSingleInst::FindPrevInstance() {
    const int fd = ConnectTo(m_serverName, 1000);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

TSingleInst::TSent TSingleInst::Send(const TFrame& frame) {
    TSent sent;
    const int fd = ConnectTo(m_serverName, 1000);
    if (fd < 0)
        return sent; // nobody listens
    sent.status = TSendStatus::NoAnswer;
    SetTimeouts(fd, sendTimeoutMs);
    QByteArray answer;
    if (SendAll(fd, EncodeFrame(frame))) {
        char buffer[4];
        while (answer.size() < 4) {
            const ssize_t n = ::recv(fd, buffer, size_t(4 - answer.size()), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // timed out, or the peer went away
            answer.append(buffer, n);
        }
    }
    ::close(fd);
    if (answer.size() < 4)
        return sent;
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
    if (m_listenFd >= 0)
        return true;
    sockaddr_un address;
    if (!SocketAddress(m_serverName, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The lock is ours, so a socket file left by a crashed instance is stale.
    ::unlink(address.sun_path);
    // Only this user may connect: the file is made without access for others.
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 64) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_listener = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listener, &QSocketNotifier::activated, this, &TSingleInst::Accept);
    return true;
}

bool TSingleInst::IsListening() const {
    return m_listenFd >= 0;
}

void TSingleInst::Accept() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: none left (or a passing error: the next wake tries again)
        }
        auto* client = new TClient(fd, this);
        connect(&client->Notifier(), &QSocketNotifier::activated, client,
                [this, client] { Read(client); });
    }
}

void TSingleInst::Read(TClient* client) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(client->Fd(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the rest comes later
        if (n <= 0) {
            client->Finish(); // gone before its frame was whole
            return;
        }
        const TFrameReader::State state = client->Reader().Feed(QByteArray(buffer, n));
        if (state == TFrameReader::State::NeedMore)
            continue;
        // Answer and let the sender go first; act on the payload after.
        const bool complete = state == TFrameReader::State::Complete;
        const TFrame frame = complete ? client->Reader().frame() : TFrame{};
        const uint32_t answer = complete ? Answer(frame) : 0;
        SendAll(client->Fd(), EncodeAnswer(answer));
        client->Finish();
        if (answer == 1) {
            m_pending.push_back(frame);
            if (m_delivering)
                QMetaObject::invokeMethod(this, &TSingleInst::DeliverPending, Qt::QueuedConnection);
        }
        return;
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
