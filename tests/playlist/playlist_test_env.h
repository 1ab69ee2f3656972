// Shared set-up of the playlist tests: an application object, a private
// KESTRUNE_HOME and the media catalogue.
#pragma once

#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "support/test_folder.h"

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
class TempTree : public TTestFolder {
public:
    TempTree() { EnsureTestApplication(); }
};
