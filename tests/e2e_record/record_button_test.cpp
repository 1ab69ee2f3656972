// The record button in the real application (main window, engine, recorder
// and their dialogs as the program wires them): a track plays, the button
// opens "Save Recorded" in the Recordings folder, the answers given in the
// real dialogs start a recording that the button and the close stop.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "audio/support.h"
#include "audio_record/tone_check.h"
#include "desktop/ui/debug_window.h"
#include "engine/player.h"
#include "engine/recorder.h"
#include "engine/ui/glyph_button.h"
#include "engine/ui/main_window.h"
#include "shell/kestrune_app.h"
#include "support/qt_application.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Each test gets its own home folder, SDL disk-audio input and output files in scratch space, and
// a playlist holding one 20-second sine song, with the main window shown.
class RecordButton : public ::testing::Test {
protected:
    // The environment is set before the application object is built, so the program takes its home
    // and SDL's disk files from the scratch folders.
    void SetUp() override {
        EnsureQApplication();
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        ResetApplicationPath();
        BuildCatalogue();
        // The recording is later expected to hold a 1000 Hz tone while the song is 440 Hz, so what
        // gets recorded comes from this disk input, not from the playback.
        ASSERT_TRUE(krt::WriteSineRaw(dir.path("in.raw"), 4, 0.5));
        qputenv("SDL_DISKAUDIOFILEIN", QByteArray::fromStdString(dir.path("in.raw")));
        qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(dir.path("out.raw")));
        ASSERT_TRUE(kt::MakeSineWav(dir.path("song.wav"), 20, 44100, 2, 440, 0.3));
        debug = std::make_unique<TDebug>();
        app = std::make_unique<TKestruneApp>(*debug, false);
        app->CreateMain();
        app->CreatePlaylist({QString::fromStdString(dir.path("song.wav"))});
        main = static_cast<TMain*>(app->MainWidget());
        main->show();
        button = main->findChild<TGlyphButton*>("btnRecord");
        ASSERT_NE(button, nullptr);
    }
    // A test that closes the window itself nulls main, so the window is closed only once; the
    // application goes before the scratch folders it writes into.
    void TearDown() override {
        if (main)
            main->close();
        app.reset();
    }
    // Answers modal dialogs by object name as they come up.
    void Answer(const QString& dialogName, std::function<void(QWidget*)> answer) {
        QTimer::singleShot(10, [this, dialogName, answer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != dialogName) { // not up yet: look again
                Answer(dialogName, answer);
                return;
            }
            answer(modal);
        });
    }
    void SaveAs(const QString& path, const char* filter) {
        // Title, folder and filters are copied into fields before accepting, because the test can
        // only check them after the click has returned.
        Answer("RecordSaveDialog", [this, path, filter](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            seenTitle = d->windowTitle();
            seenFolder = d->directory().absolutePath();
            seenFilters = d->nameFilters();
            d->selectNameFilter(filter);
            d->selectFile(path);
            static_cast<QDialog*>(d)->accept(); // QFileDialog::accept is protected
        });
    }

    QTemporaryDir home;
    kt::Scratch dir;
    std::unique_ptr<TDebug> debug;
    std::unique_ptr<TKestruneApp> app;
    TMain* main = nullptr;
    TGlyphButton* button = nullptr;
    QString seenTitle, seenFolder;
    QStringList seenFilters;
};

TEST_F(RecordButton, RecordsThroughTheDialogsAndStopsByTheButtonAndAtClose) {
    EXPECT_FALSE(button->isEnabled()) << "enabled before any track started";
    app->Player()->PlayMedia(); // opens on the player's worker; the button follows
    // PlayMedia returns before the track is open, so this polls every 20 ms for up to 10 seconds
    // for the button to follow.
    for (int waited = 0; !button->isEnabled() && waited < 10000; waited += 20)
        QTest::qWait(20);
    ASSERT_TRUE(button->isEnabled());

    // RIFF through the save dialog, stopped by the button.
    const QString riff = home.path() + "/Recordings/rec001.wav";
    SaveAs(riff, "RIFF(*.wav)");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(seenTitle, "Save Recorded");
    EXPECT_EQ(seenFolder, QDir(home.path() + "/Recordings").absolutePath());
    EXPECT_EQ(seenFilters, QStringList({"PCM(*.wav)", "RIFF(*.wav)", "MP3(*.mp3)", "OGG(*.ogg)"}));
    ASSERT_TRUE(app->Recorder()->IsRecording());
    EXPECT_EQ(button->glyph(), TGlyphButton::StopRec);
    EXPECT_EQ(app->Player()->MarqueeText(), "Recording...");
    // About 1.2 seconds of input is recorded before each stop; the A-law check at the end expects
    // more than 0.8 s of it.
    QTest::qWait(1200);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(app->Recorder()->IsRecording());
    EXPECT_EQ(button->glyph(), TGlyphButton::Record);
    EXPECT_EQ(app->Player()->MarqueeText(), "Stopped Recording");
    EXPECT_EQ(krt::Probe(riff.toStdString(), "stream=codec_name,sample_rate,channels"),
              "pcm_s16le\n44100\n2");
    EXPECT_NEAR(krt::Analyse(krt::DecodeMono(riff.toStdString())).hz, 1000, 5);

    // PCM with the codec dialog's A-law, ended by closing the program.
    const QString pcm = home.path() + "/Recordings/alaw.wav";
    // Choosing PCM brings up the codec dialog after the save dialog; both answers are armed before
    // the one click, and the second keeps polling while the save dialog is still the active modal.
    SaveAs(pcm, "PCM(*.wav)");
    Answer("CodecDialog", [](QWidget* w) {
        auto* list = w->findChild<QListWidget*>("lstCodecs");
        ASSERT_NE(list, nullptr);
        const auto items = list->findItems("CCITT A-Law", Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        list->setCurrentItem(items[0]);
        static_cast<QDialog*>(w)->accept();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(app->Recorder()->IsRecording());
    QTest::qWait(1200);
    // Nulling main keeps TearDown from closing the window again; the close alone must end the
    // recording.
    main->close();
    main = nullptr;
    EXPECT_FALSE(app->Recorder()->IsRecording());
    EXPECT_EQ(krt::Probe(pcm.toStdString(), "stream=codec_name"), "pcm_alaw");
    EXPECT_GT(krt::Analyse(krt::DecodeMono(pcm.toStdString())).seconds, 0.8);
}

} // namespace
