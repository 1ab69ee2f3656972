// Runs a helper program (sox, ffmpeg) to its end with a plain fork and exec.
// Not QProcess: Qt starts children with a vfork that shares the test's memory
// until the exec, and the child's steps there upset ThreadSanitizer's view of
// the whole test process (it then reports races between accesses a mutex
// orders).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

// The exit code (-1 when it could not run or did not exit); its standard
// output goes to *out when given, else with its errors to /dev/null.
inline int RunChild(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    std::vector<std::string> words{program.toStdString()};
    for (const QString& a : args)
        words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (out && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(out ? pipeFds[1] : quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (out) {
        close(pipeFds[1]);
        char buf[65536];
        for (;;) {
            const ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n > 0)
                out->append(buf, qsizetype(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        close(pipeFds[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
