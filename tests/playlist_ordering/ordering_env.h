// Shared set-up of the ordering tests: an application object, a private
// KESTRUNE_HOME, and lists of entries made from a few fields.
#pragma once

#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "playlist/playlist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline QTemporaryDir& TestHome() {
    static QTemporaryDir home;
    return home;
}

inline void EnsureTestApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "ordering_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    qputenv("KESTRUNE_HOME", TestHome().path().toUtf8());
    ResetApplicationPath();
    BuildCatalogue();
}

inline void Pump(int ms = 0) {
    QElapsedTimer t;
    t.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (t.elapsed() < ms);
}

struct EntryFields {
    const char* artist = "";
    const char* title = "";
    const char* fileName = "";
    int32_t length = 0;
    int32_t size = 1;
    int32_t date = 1;
};

inline std::unique_ptr<TPlaylistEntry> MakeEntry(const EntryFields& f) {
    auto e = TPlaylistEntry::FromFileName(QString::fromUtf8(f.fileName));
    e->Artist.set(QString::fromUtf8(f.artist));
    e->Title.set(QString::fromUtf8(f.title));
    e->Length = f.length;
    e->Size = f.size;
    e->Date = f.date;
    return e;
}

// A list of `n` entries whose title is their original position ("0", "1", ...).
inline std::unique_ptr<TPlaylist> NumberedList(int n) {
    auto list = std::make_unique<TPlaylist>(TestHome().path() + u'/');
    for (int i = 0; i < n; ++i) {
        const QByteArray name = "/m/" + QByteArray::number(i) + ".mp3";
        list->AddEntry(MakeEntry({"A", QByteArray::number(i).constData(), name.constData()}));
    }
    return list;
}

inline QStringList Titles(const TPlaylist& list) {
    QStringList out;
    for (const auto& e : list.AllEntries())
        out << e->Title.get();
    return out;
}

// Qt's font engine keeps its glyph caches (FreeType, HarfBuzz) past the end
// of the process; they are not ours to free.
#define KESTRUNE_QT_FONT_LEAK_SUPPRESSIONS                                                         \
    extern "C" const char* __lsan_default_suppressions() {                                         \
        return "leak:libQt6Gui.so\nleak:libfreetype.so\nleak:libharfbuzz.so\n"                     \
               "leak:libfontconfig.so\n";                                                          \
    }
