// Starts the real player program for a test: its own data folder, the
// offscreen platform, SDL's disk driver writing into that folder. Beside it
// the helpers the end-to-end tests share: waiting for a condition, running a
// desktop tool, the orderly close, the loudest sample that reached the output.
#pragma once

#include "support/audio_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

inline bool WaitUntil(const std::function<bool()>& condition, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

// The tool's standard output, trimmed; a tool that hangs is killed after 20 s.
inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QString Playerctl(const QStringList& args) {
    return RunTool("playerctl", QStringList{"-p", "kestrune"} + args);
}

inline void Xdotool(const QStringList& args) {
    RunTool("xdotool", args);
}

inline QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The orderly close (SIGTERM), which writes the settings; false when the
// program had not ended after `ms`.
inline bool CloseOrderly(QProcess& p, int ms = 30000) {
    ::kill(pid_t(p.processId()), SIGTERM);
    return p.waitForFinished(ms);
}

class TPlayerProcessTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString audioOutput = home.path() + "/sdlaudio.raw";
    QProcessEnvironment extraEnv;

    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTRUNE_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "disk");
        env.insert("SDL_DISKAUDIOFILE", audioOutput);
        env.insert(extraEnv);
        return env;
    }
    void Start(QProcess& p, const QStringList& args, const QString& workingFolder = QString()) {
        p.setProcessEnvironment(Env());
        p.setWorkingDirectory(workingFolder.isEmpty() ? home.path() : workingFolder);
        p.start(KESTRUNE_BINARY, args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Waits until the running instance has finished starting up.
    static bool WaitForStartUp(QProcess& p, QByteArray& err) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            p.waitForReadyRead(200);
            err += p.readAllStandardError();
            if (err.contains("Kestrune: Total loading time = "))
                return true;
            if (p.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }
    // A second start with control switches (handed to the running player); its exit code.
    int Control(const QStringList& args) {
        QProcess c;
        Start(c, args);
        c.waitForFinished(30000);
        return c.exitCode();
    }
    // The loudest sample SDL's disk driver has written from byte `from` on (-1: no output).
    int OutputPeak(qint64 from = 0) const { return OutputPeakOf(audioOutput, from); }
};

// One player for the whole test, closed in order at its end; `log` holds
// what it wrote on standard error.
class TPlayerSessionTest : public TPlayerProcessTest {
protected:
    QProcess player;
    QByteArray log;

    void TearDown() override { Stop(); }
    void Launch(const QStringList& args) {
        log.clear();
        Start(player, args);
        ASSERT_TRUE(WaitForStartUp(player, log)) << log.toStdString();
    }
    void Stop() {
        if (player.state() == QProcess::NotRunning)
            return;
        CloseOrderly(player);
        log += player.readAllStandardError();
    }
};
