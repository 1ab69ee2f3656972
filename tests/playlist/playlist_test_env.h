// Shared set-up of the playlist tests: an application object, a private
// KESTRUNE_HOME and the media catalogue.
#pragma once

#include "app/app_path.h"
#include "app/media_catalogue.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline void EnsureTestApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "playlist_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir home;
    qputenv("KESTRUNE_HOME", home.path().toUtf8());
    ResetApplicationPath();
    BuildCatalogue();
}

// A temporary folder with helpers to make files in it.
class TempTree {
public:
    TempTree() { EnsureTestApplication(); }
    QString path(const QString& rel = {}) const { return m_dir.path() + u'/' + rel; }
    QString write(const QString& rel, const QByteArray& bytes = "x") const {
        const QString p = path(rel);
        QDir().mkpath(p.left(p.lastIndexOf(u'/')));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    QByteArray read(const QString& rel) const {
        QFile f(path(rel));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
};
