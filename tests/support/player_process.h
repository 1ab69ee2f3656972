// Starts the real player program for a test: its own data folder, the
// offscreen platform, SDL's disk driver writing into that folder.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
};
