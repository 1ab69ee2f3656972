// A player over the recording audio port and a plain list, with real files
// (empty; the port decides how they open) in a temporary folder.
#pragma once

#include "app/media_catalogue.h"
#include "engine/player.h"
#include "fake_audio_port.h"
#include "list_navigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

inline void EnsureQtApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    static bool built = (BuildCatalogue(), true);
    (void)built;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        EnsureQtApp();
        player.SetPlaylist(&list);
        QObject::connect(&player, &TPlayer::bandNotice,
                         [this](const QString& code) { band << code; });
    }

    // Runs the player's queued commands on its worker and takes their results.
    void Settle() {
        for (int i = 0; i < 10000 && player.Busy(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        QCoreApplication::processEvents();
    }

    // Creates the file and tells the port how it opens.
    QString MakeFile(const QString& name, FakeMedia media = {}) {
        const QString path = QDir(home.path()).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        port.files[path.toStdString()] = media;
        return path;
    }
    TPlaylistEntry& AddEntry(const QString& name, FakeMedia media = {}, int length = 10) {
        return list.Add(MakeFile(name, media), length);
    }

    QTemporaryDir home;
    FakeAudioPort port;
    ListNavigator list;
    TPlayer player{port};
    QStringList band;
};
