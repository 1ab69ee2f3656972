// The whole application as the process entry builds it (main window,
// playlist, media library, equalizer, visualizer, options) over a temporary
// home, with SDL's disk output, for the online services, the browser tab and
// the radio tuner.
#pragma once

#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "app/ui/data_module.h"
#include "desktop/ui/debug_window.h"
#include "engine/player.h"
#include "library/online/favorite_urls.h"
#include "library/ui/media_library_window.h"
#include "playlist/playlist.h"
#include "playlist/ui/playlist_window.h"
#include "shell/kestrune_app.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace online_test {

inline void EnsureApplication() {
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        new QApplication(argc, argv);
    }
}

// Waits generously (a slow, shared machine): the condition decides, not the clock.
inline bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    for (int waited = 0; waited < ms && !done(); waited += 10)
        QTest::qWait(10);
    return done();
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An MP3 tone made by ffmpeg.
inline QByteArray Mp3Tone(const QString& path, int hz, int seconds) {
    const int rc = QProcess::execute(
        "ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                   QStringLiteral("sine=frequency=%1:duration=%2").arg(hz).arg(seconds), "-af",
                   "volume=4", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", path});
    return rc == 0 ? ReadAll(path) : QByteArray();
}

// The left channel of SDL's disk output (16-bit stereo), from a byte offset.
inline std::vector<float> LeftChannel(const QString& path, qint64 fromByte = 0) {
    const QByteArray bytes = ReadAll(path).mid(fromByte & ~qint64(3));
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    std::vector<float> left(size_t(bytes.size() / 4));
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = float(s[2 * i]) / 32768.f;
    return left;
}

// Amplitude (0..1) of one frequency in a block.
inline double ToneLevel(const std::vector<float>& x, size_t from, size_t n, double hz,
                        int rate = 44100) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        const double phase = 2 * M_PI * hz * double(i) / rate;
        re += x[from + i] * std::cos(phase);
        im += x[from + i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(n);
}

class OnlineApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureApplication();
        BuildCatalogue();
    }
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        qputenv("SDL_DISKAUDIOFILE", Output().toUtf8());
        ResetApplicationPath();
    }
    // Starts the program's windows in their start-up order.
    void Start() {
        dataModule = std::make_unique<TDataModule1>(ApplicationPath());
        dataModule->Create();
        app = std::make_unique<TKestruneApp>(debug, false);
        app->CreateMain();
        ASSERT_FALSE(app->EngineFailed());
        app->CreatePlaylist({});
        app->CreateMediaLibrary();
        app->CreateEqualizer();
        app->CreateVisualizer();
        app->CreateOptions(*dataModule);
        app->ShowNormalMode();
        player = app->Player();
        library = app->MediaLibrary();
        ASSERT_TRUE(player && library);
    }
    // The orderly close, as the main window's close runs it.
    void Close() {
        if (app && app->MainWidget())
            app->MainWidget()->close();
        app.reset();
        dataModule.reset();
    }
    void TearDown() override { Close(); }

    QString Output() const { return home.filePath("out.raw"); }
    QString FavoritesFile() const { return home.filePath("ksfavoriteurls.ini"); }
    // The non-modal notice the given window shows, if any.
    static QString Notice(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->objectName() == QLatin1String(name) && box->isVisible())
                return box->text();
        return {};
    }
    static void CloseNotices() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->close();
    }

    QTemporaryDir home;
    TDebug debug;
    std::unique_ptr<TDataModule1> dataModule;
    std::unique_ptr<TKestruneApp> app;
    TPlayer* player = nullptr;
    TMediaLibrary* library = nullptr;
};

} // namespace online_test
