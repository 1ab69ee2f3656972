/*
 * Turns SIGTERM and SIGINT into the terminationRequested Qt signal. The handler writes the signal
 * number as one byte into a socket pair, the notifier on the read end wakes the event loop, and
 * Drain reads one byte per wake-up and emits it. The descriptors are process-wide, so a second
 * watcher made while one lives stays inactive.
 */
#include "app/unix_signal_watcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// One watcher per process: the handler may only touch this descriptor.
int g_pipe[2] = {-1, -1};

void OnSignal(int number) {
    const unsigned char b = static_cast<unsigned char>(number);
    const int saved = errno;
    // Only write() and errno are touched here, since a signal handler may only call
    // async-signal-safe functions; errno is restored so the interrupted code never sees a changed
    // value.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}
} // namespace

TUnixSignalWatcher::TUnixSignalWatcher(QObject* parent) : QObject(parent) {
    // A second watcher, or a failed socketpair, leaves m_notifier null, and the destructor then
    // does nothing.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TUnixSignalWatcher::Drain);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

TUnixSignalWatcher::~TUnixSignalWatcher() {
    if (!m_notifier)
        return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TUnixSignalWatcher::Drain() {
    unsigned char b = 0;
    if (::read(g_pipe[0], &b, 1) == 1)
        Q_EMIT terminationRequested(int(b));
}
