// Renders the main window playing a generated track, in each built-in skin,
// to PNG files (for looking at the finished window; not a test).
// Usage: engine_screenshot OUTPUT_FOLDER
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "app/ui/skin.h"
#include "engine/audio_port.h"
#include "engine/player.h"
#include "engine/ui/main_window.h"
#include "list_navigator.h"
#include "media_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("KESTRUNE_HOME", home.path().toUtf8());
    qputenv("SDL_AUDIODRIVER", "disk");
    // Set before the application and any audio port exist, so output goes to a file in the
    // temporary home rather than to a sound device.
    qputenv("SDL_DISKAUDIOFILE", home.filePath("out.raw").toUtf8());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    BuildCatalogue();
    const QString song = home.filePath("Northern Lights - Aurora Drive.wav");
    // 200 seconds, matching the entry length below, so the track is still playing when each skin
    // is captured.
    MakeSine(song, 200, 2, 440);

    // Each skin gets a fresh port, window and list; if a skin fails to load, the one set before
    // stays current.
    for (const QString& skinName : TSkin::BuiltInSkins()) {
        if (auto skin = TSkin::Load(skinName, QString()))
            TSkin::SetCurrent(*skin);
        TKaAudioPort port;
        TMain w(port, false);
        ListNavigator list;
        TPlaylistEntry& e = list.Add(song, 200);
        e.Artist.set("Northern Lights");
        e.Title.set("Aurora Drive");
        w.Player().SetPlaylist(&list);
        w.show();
        w.Player().PlayMedia();
        // The tempo panel is shown only in the default skin's capture.
        w.Player().SetTempoPanelVisible(skinName == TSkin::DefaultSkinName());
        QElapsedTimer t;
        t.start();
        // Pumps events for 1.5 s so playback starts and the window draws its playing state before
        // grab().
        while (t.elapsed() < 1500) {
            app.processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        w.grab().save(QDir(out).filePath("main_" + skinName + ".png"));
        w.close();
        port.Free();
    }
    return 0;
}
