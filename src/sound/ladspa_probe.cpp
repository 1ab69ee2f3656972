#include "sound/ladspa_probe.h"

#include "app/debug_log.h"
#include "sound/ladspa_inspect.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ks {

namespace {

constexpr int kProbeTimeoutMs = 10000; // room for a slow start on a busy machine

// Reads the child's output until it closes the pipe or the time is up;
// returns its exit status (-1 when it was killed, crashed or timed out).
int CollectChild(pid_t pid, int readFd, std::string* output) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeTimeoutMs);
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{readFd, POLLIN, 0};
        const int r = poll(&pfd, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            timedOut = r == 0;
            break;
        }
        const ssize_t n = read(readFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Descriptions are small; a flood of output is no well-behaved plug-in.
        if (output->size() < (1u << 20))
            output->append(buffer, static_cast<size_t>(n));
    }
    close(readFd);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The helper's environment: ours, plus glibc's checking allocator where the
// build has no sanitizer of its own, so a module that damages the heap in its
// trial run dies there instead of passing as usable.
std::vector<std::string> HelperEnvironment() {
    std::vector<std::string> env;
    bool asanOptions = false;
    for (char** e = environ; e && *e; ++e) {
        std::string v = *e;
        // The helper runs foreign code and ends at once: a leak check at its
        // exit finds only the plug-in's leaks and costs the probe its time.
        if (v.rfind("ASAN_OPTIONS=", 0) == 0) {
            v += ":detect_leaks=0";
            asanOptions = true;
        }
        if (v.rfind("LD_PRELOAD=", 0) != 0 && v.rfind("MALLOC_CHECK_=", 0) != 0)
            env.push_back(v);
    }
    if (!asanOptions)
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
#ifndef __SANITIZE_ADDRESS__
    env.push_back("LD_PRELOAD=libc_malloc_debug.so.0");
    env.push_back("MALLOC_CHECK_=3");
#endif
    return env;
}

int RunHelper(const QString& program, const QString& path, std::string* output) {
    std::vector<std::string> env = HelperEnvironment();
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A dying module's complaints are no business of the player's terminal.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray prog = program.toLocal8Bit();
    const QByteArray arg = path.toLocal8Bit();
    char* argv[] = {const_cast<char*>(prog.constData()), const_cast<char*>(arg.constData()),
                    nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, prog.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    return CollectChild(pid, fds[0], output);
}

} // namespace

QString LadspaProbeProgram() {
    const QString beside =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2) +
        QStringLiteral("/kestrune-ladspa-probe");
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef KESTRUNE_LADSPA_PROBE_PATH
    const QString built = QStringLiteral(KESTRUNE_LADSPA_PROBE_PATH);
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return {};
}

namespace {
// Results per file: a library is tried once until it changes on disk.
struct CacheKey {
    QString path;
    qint64 size;
    qint64 mtimeMs;
    bool operator==(const CacheKey&) const = default;
};
size_t qHash(const CacheKey& k, size_t seed = 0) {
    return ::qHash(k.path, seed) ^ ::qHash(k.size) ^ ::qHash(k.mtimeMs);
}
std::mutex g_cacheMutex;
QHash<CacheKey, std::optional<TDspPluginInfo>> g_cache;

std::optional<TDspPluginInfo> RunProbe(const QString& path) {
    std::string output;
    const QString helper = LadspaProbeProgram();
    if (helper.isEmpty()) {
        // Never load an untried library into the player itself; the helper is
        // installed beside the program.
        DebugLog(QStringLiteral("DSP plug-in not checked (the helper kestrune-ladspa-probe is "
                                "missing), so it is not loaded: %1")
                     .arg(path));
        return std::nullopt;
    }
    if (RunHelper(helper, path, &output) != 0)
        return std::nullopt;
    TDspPluginInfo info;
    info.path = path;
    info.version = LibraryVersionText(path);
    std::istringstream lines(output);
    std::string line;
    bool ok = false;
    while (std::getline(lines, line)) {
        TLadspaModuleText m;
        if (line == "OK") {
            ok = true;
        } else if (ParseProbeLine(line, &m)) {
            info.modules.push_back({QString::fromStdString(m.label), QString::fromStdString(m.name),
                                    QString::fromStdString(m.maker), m.audioIns, m.audioOuts,
                                    m.usable});
        }
    }
    if (!ok || info.modules.isEmpty())
        return std::nullopt;
    info.name = info.modules.front().name;
    info.maker = info.modules.front().maker;
    return info;
}
} // namespace

std::optional<TDspPluginInfo> ProbeDspPlugin(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile())
        return std::nullopt;
    const CacheKey key{file.absoluteFilePath(), file.size(),
                       file.lastModified().toMSecsSinceEpoch()};
    {
        std::lock_guard lock(g_cacheMutex);
        const auto found = g_cache.constFind(key);
        if (found != g_cache.cend())
            return *found;
    }
    std::optional<TDspPluginInfo> info = RunProbe(path);
    if (!LadspaProbeProgram().isEmpty()) { // a missing helper is not the file's fault
        std::lock_guard lock(g_cacheMutex);
        g_cache.insert(key, info);
    }
    return info;
}

std::optional<std::optional<TDspPluginInfo>> CachedDspPlugin(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile())
        return std::optional<TDspPluginInfo>();
    const CacheKey key{file.absoluteFilePath(), file.size(),
                       file.lastModified().toMSecsSinceEpoch()};
    std::lock_guard lock(g_cacheMutex);
    const auto found = g_cache.constFind(key);
    if (found == g_cache.cend())
        return std::nullopt;
    return *found;
}

void ProbeDspPluginLater(const QString& path, QObject* context,
                         std::function<void(const std::optional<TDspPluginInfo>&)> done) {
    // The pool lives to the end of the program and waits for a probe still
    // running then; the answer goes through the application object and is
    // checked against the asking object on the GUI thread only.
    static QThreadPool pool;
    pool.setMaxThreadCount(2);
    QPointer<QObject> guard(context);
    pool.start([path, guard, done = std::move(done)] {
        const std::optional<TDspPluginInfo> info = ProbeDspPlugin(path);
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [guard, done, info] {
                    if (guard)
                        done(info);
                },
                Qt::QueuedConnection);
    });
}

} // namespace ks
