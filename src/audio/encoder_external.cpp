// External encoders (lame, oggenc, flac): started with an argument vector,
// never through a shell, so names and tags reach the program verbatim; the
// sound goes to its standard input, its own output goes nowhere.
#include "audio/encoder.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ka {

namespace {

// A program that stops reading would otherwise kill us with SIGPIPE on the
// next write; the write fails with EPIPE instead.
void IgnoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

class ExternalEncoder : public Encoder {
public:
    ExternalEncoder(pid_t pid, int fd, const EncodeFormat& f) : pid_(pid), fd_(fd), format_(f) {}
    ~ExternalEncoder() override { finish(); }

    bool write(const float* samples, uint32_t frames) override {
        if (fd_ < 0 || failed_)
            return false;
        PackSamples(samples, size_t(frames) * size_t(format_.channels), format_.bits, bytes_);
        if (!WriteAll(fd_, bytes_.data(), bytes_.size())) {
            failed_ = true; // the program has gone
            return false;
        }
        return true;
    }

    bool writeRaw(const std::vector<uint8_t>& b) { return WriteAll(fd_, b.data(), b.size()); }

    void finish() override {
        if (fd_ >= 0) {
            ::close(fd_); // end of input: the program completes its file and exits
            fd_ = -1;
        }
        if (pid_ > 0 && !exited_.load()) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }

    bool active() const override {
        if (fd_ < 0 || failed_)
            return false;
        if (exited_.load())
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0)
            return true;     // still running
        exited_.store(true); // reaped here: finish() must not wait on the number again
        return false;
    }

private:
    pid_t pid_;
    std::atomic<int> fd_;
    EncodeFormat format_;
    std::atomic<bool> failed_{false};
    mutable std::atomic<bool> exited_{false};
    std::vector<uint8_t> bytes_;
};

} // namespace

bool ProgramOnPath(const std::string& program) {
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        const std::string full = dir + "/" + program;
        struct stat st {};
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(full.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::unique_ptr<Encoder> StartExternal(const std::vector<std::string>& argv, const EncodeFormat& f,
                                       bool withHeader) {
    if (argv.empty() || !ProgramOnPath(argv[0]))
        return nullptr;
    IgnoreSigpipe();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return nullptr;
    }
    auto enc = std::make_unique<ExternalEncoder>(pid, fds[1], f);
    // The length is not known ahead: the largest size means "read to the end".
    if (withHeader && !enc->writeRaw(WavHeader(f, 0xFFFFFFFFu)))
        return nullptr;
    return enc;
}

} // namespace ka
