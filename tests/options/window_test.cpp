// The options window over the real engine and audio library: saved settings
// applied at creation, every control heard by the engine at once, keys
// written at close and read back, language and skin switched live.
#include "app/app_path.h"
#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/ui/data_module.h"
#include "app/ui/skin.h"
#include "audio_ext/media_writers.h"
#include "engine/audio_port.h"
#include "engine/channel_opener.h"
#include "engine/player.h"
#include "options/ui/about_page.h"
#include "options/ui/appearance_page.h"
#include "options/ui/audio_pages.h"
#include "options/ui/misc_page.h"
#include "options/ui/options_window.h"
#include "support/qt_application.h"
#include "vis/vis_appearance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// Creates the file's folder first, since the tests write into subfolders of the temporary home,
// such as Plugins and Lang, that do not exist until then.
void WriteText(const QString& name, const QByteArray& text) {
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

// Each test gets its own temporary home, config file and initialised engine; Create() builds the
// window over them and may be called again after options.reset() to read back what the previous
// window wrote.
class OptionsWindow : public ::testing::Test {
protected:
    // The application object and the media catalogue are built once for the whole suite; each test
    // then only changes the home folder and the engine.
    static void SetUpTestSuite() {
        EnsureQApplication();
        BuildCatalogue();
    }
    void SetUp() override {
        // The home variable points the application at this test's temporary folder, and the path
        // is reset after it so that ApplicationPath() in Create() names this folder.
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        ResetApplicationPath();
        // Whatever the engine sends to SDL's disk audio driver goes to a file inside the temporary
        // home.
        qputenv("SDL_DISKAUDIOFILE", home.filePath("out.raw").toUtf8());
        // The engine must be initialised before Create(), because creating the window applies the
        // saved settings to the player straight away.
        ASSERT_EQ(player.InitEngine(), TPlayer::InitResult::Ok);
    }
    void TearDown() override {
        // The window goes first, while the player it points to still exists; the language is
        // cleared so that a language chosen in one test does not carry into the next.
        options.reset();
        player.Shutdown();
        port.Free();
        SetCurrentLanguage(nullptr);
    }
    QString Config() const { return home.filePath("config.ini"); }
    // The data module is built before the window because the context hands the window a pointer to
    // it.
    void Create() {
        dataModule = std::make_unique<TDataModule1>(ApplicationPath());
        dataModule->Create();
        TOptionsContext ctx;
        ctx.configFile = Config();
        ctx.applicationPath = ApplicationPath();
        ctx.player = &player;
        ctx.dataModule = dataModule.get();
        // A callback rather than a value, so the window asks the player for the channel each time
        // it needs it.
        ctx.currentChannel = [this] { return player.CurrentChannel(); };
        // Records the last appearance and how often it was sent, which the tests check after
        // creation, after the fill button and after skin changes.
        ctx.applyAppearance = [this](const TVisAppearance& a) {
            appearance = a;
            ++appearanceCalls;
        };
        options = std::make_unique<TOptions>(ctx);
    }

    // Declared first, so the temporary folder is removed last, after the window, player and port
    // that may still use files in it.
    QTemporaryDir home;
    TKaAudioPort port;
    TPlayer player{port};
    std::unique_ptr<TDataModule1> dataModule;
    std::unique_ptr<TOptions> options;
    TVisAppearance appearance;
    int appearanceCalls = 0;
};
} // namespace

TEST_F(OptionsWindow, CreationAppliesTheSavedSettingsToTheEngine) {
    WriteText(Config(), "[Options]\nComboFrequency=9\nSurroundMode=1\nPlaybMode=0\nRampingMode=2\n"
                        "FadingTime=1500\nBufferLenght=800\nIsDirectConnection=0\n"
                        "ProxyName=user:pw@proxy.test:3128\nTabIndex=3\nSpectrumBarsColor=255\n"
                        "VisualizationDotMode=1\nVisualizationLineMode=0\n"
                        "[Playback]\nSelectedOutput=1\n");
    Create();
    EXPECT_EQ(player.Settings().moduleSurround, ka::MUSIC_SURROUND);
    EXPECT_EQ(player.Settings().modulePlayback, 0u);
    EXPECT_EQ(player.Settings().moduleRamping, ka::MUSIC_RAMPS);
    EXPECT_EQ(player.Settings().fadeTime, 1500);
    EXPECT_EQ(ka::GetConfig(ka::CONFIG_BUFFER), 800u);
    EXPECT_EQ(ka::GetConfigPtr(ka::CONFIG_NET_PROXY), "user:pw@proxy.test:3128");
    // ComboFrequency=9 selects the row that reads "48000 Hz".
    EXPECT_EQ(options->streamsPage()->rate->currentText(), "48000 Hz");
    // TabIndex=3 comes back as the Visualizer page.
    EXPECT_EQ(options->currentPage(), TOptionsPage::Visualizer);
    EXPECT_EQ(appearance.spectrumBars, 255u);
    // Dot mode on with line mode off gives draw style 2; the fill button in a later test gives 1.
    EXPECT_EQ(appearance.drawStyle, 2);
    // 1500 ms of fading time is shown in seconds with two decimals.
    EXPECT_EQ(options->streamsPage()->findChild<QLabel*>("lblFadeTime")->text(),
              "Fade Time : 1.50 s");
    EXPECT_FALSE(options->isVisible()); // created hidden
}

TEST_F(OptionsWindow, EveryAudioControlReachesTheEngineAtOnce) {
    Create();
    TStreamsPage* s = options->streamsPage();
    // One buffer control sets both the engine buffer and the network prebuffer to the same value,
    // shown as 3000 ms = 3.00 s.
    s->buffer->setValue(3000);
    EXPECT_EQ(ka::GetConfig(ka::CONFIG_BUFFER), 3000u);
    EXPECT_EQ(ka::GetConfig(ka::CONFIG_NET_PREBUF), 3000u);
    EXPECT_EQ(s->findChild<QLabel*>("lblBuffer")->text(), "Buffer : 3.00 s");
    s->fade->setValue(2500);
    EXPECT_EQ(player.Settings().fadeTime, 2500);

    // Module flags reach the next module opened, not the one playing.
    const std::string mod = home.filePath("tune.mod").toStdString();
    kt::WriteFile(mod, kt::MakeMod("tune", "sample"));
    // Surround 2 maps to MUSIC_SURROUND2, playback mode 1 to MUSIC_PT1MOD, and ramping 0 to no
    // ramp flag, as the checks after opening show.
    options->modulesPage()->surround->setValue(2);
    options->modulesPage()->playbackMode->setValue(1);
    options->modulesPage()->ramping->setValue(0);
    EXPECT_EQ(options->modulesPage()->findChild<QLabel*>("lblSurround")->text(), "Surround : 2");
    const ka::Handle h = player.OpenChannel(QString::fromStdString(mod), TChannelOpener::Playable);
    ASSERT_NE(h, 0u);
    // The flags the opener handed to the module loader.
    const uint32_t flags = player.Opener().ModuleFlags(0);
    EXPECT_TRUE(flags & ka::MUSIC_SURROUND2);
    EXPECT_TRUE(flags & ka::MUSIC_PT1MOD);
    EXPECT_FALSE(flags & (ka::MUSIC_RAMP | ka::MUSIC_RAMPS | ka::MUSIC_SURROUND));
    ka::MusicFree(h);

    // Proxy: the text while "Direct connection" is off, none while on.
    s->proxy->setText("me@proxy.test:8080");
    // One click leaves the box unchecked, so direct connection starts on in a fresh home.
    QTest::mouseClick(s->directConnection, Qt::LeftButton);
    EXPECT_FALSE(s->directConnection->isChecked());
    EXPECT_EQ(ka::GetConfigPtr(ka::CONFIG_NET_PROXY), "me@proxy.test:8080");
    // Text that is not a valid proxy is refused when editing finishes, and the engine is left with
    // no proxy.
    s->proxy->setText("bad proxy text");
    Q_EMIT s->proxy->editingFinished();
    EXPECT_EQ(ka::GetConfigPtr(ka::CONFIG_NET_PROXY), ""); // refused, direct
    s->directConnection->setChecked(true);
    EXPECT_EQ(ka::GetConfigPtr(ka::CONFIG_NET_PROXY), "");

    // Output device and rate: for the next start. The devices are listed
    // once the window is shown.
    options->show();
    // Row 0 of the rate list is 192000 Hz, the first row.
    s->rate->setCurrentIndex(0);
    Q_EMIT s->rate->activated(0);
    EXPECT_EQ(player.Settings().outputFrequency, 192000);
    ASSERT_GT(s->output->count(), 0);
    // The device number stored is the row plus one: with three rows, row 2 gives device 3.
    Q_EMIT s->output->activated(s->output->count() - 1);
    EXPECT_EQ(player.Settings().outputDevice, s->output->count());
}

TEST_F(OptionsWindow, KeysAreWrittenAtCloseAndReadBack) {
    // Hue holds text that is not a number, to show that a key the window does not rewrite keeps
    // its value.
    WriteText(Config(), "[Options]\nHue=oops\n");
    WriteText(home.filePath("Plugins/MyFont.SF2"), QByteArray());
    Create();
    ASSERT_GE(options->streamsPage()->soundFont->count(), 1);
    // A file named MyFont.SF2 in Plugins is listed in lower case.
    EXPECT_EQ(options->streamsPage()->soundFont->itemText(0), "myfont.sf2"); // lower case
    options->ShowModulesPage();
    options->modulesPage()->ramping->setValue(0);
    options->streamsPage()->fade->setValue(700);
    // The fill button selects draw style 1, written below as bar mode on and line mode off.
    QTest::mouseClick(options->appearancePage()->fill, Qt::LeftButton);
    EXPECT_EQ(appearance.drawStyle, 1);
    options->close();

    TIniFile ini(Config());
    EXPECT_EQ(ini.ReadInteger("Options", "TabIndex", -1), 0); // Modules is a side page of Audio
    EXPECT_EQ(ini.ReadInteger("Options", "RampingMode", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Options", "FadingTime", -1), 700);
    EXPECT_TRUE(ini.ReadBool("Options", "VisualizationBarMode", false));
    EXPECT_FALSE(ini.ReadBool("Options", "VisualizationLineMode", true));
    EXPECT_EQ(ini.ReadString("Options", "Hue", ""), "oops"); // untouched: not rewritten

    // The second window reads the file the first one wrote at close.
    options.reset();
    Create();
    EXPECT_EQ(player.Settings().fadeTime, 700);
    EXPECT_EQ(options->modulesPage()->ramping->value(), 0);
    EXPECT_EQ(options->appearancePage()->drawStyle(), 1);
}

TEST_F(OptionsWindow, SkinAndLanguageChangeEveryWindowAtOnce) {
    WriteText(home.filePath("Lang/Deutsch.lng"),
              "[Info]\nName=Deutsch\n[Messages]\nSPlaybackMode=Wiedergabemodus\nSNormal=Normal\n"
              "[Options]\nCaption=Optionen\npageAbout=Über\n");
    Create();
    TMiscPage* misc = options->miscPage();
    const int row = misc->language->findText("Deutsch");
    // The added language is not the first row of the list.
    ASSERT_GT(row, 0);
    misc->language->setCurrentIndex(row);
    Q_EMIT misc->language->activated(row);
    EXPECT_EQ(options->windowTitle(), "Optionen");
    EXPECT_EQ(options->modulesPage()->findChild<QLabel*>("lblPlaybackMode")->text(),
              "Wiedergabemodus : FT2");
    // Item 8 is the About page in the page order checked in the next test.
    EXPECT_EQ(options->pageList()->topLevelItem(8)->text(0), "Über");

    int skinChanges = 0;
    // Counts the skinChanged signals that the hue and saturation changes cause.
    auto c = QObject::connect(&TSkinEvents::Instance(), &TSkinEvents::skinChanged,
                              [&] { ++skinChanges; });
    options->appearancePage()->hue->setValue(72);
    EXPECT_EQ(TSkin::Current().hue(), 72);
    // A saturation of 5 is moved to 0 by the control itself.
    options->appearancePage()->saturation->setValue(5); // snaps to 0
    EXPECT_EQ(options->appearancePage()->saturation->value(), 0);
    options->appearancePage()->saturation->setValue(-40);
    EXPECT_EQ(TSkin::Current().saturation(), -40);
    EXPECT_GE(skinChanges, 2);
    // Each skin change sends the appearance to the renderers again, so the count grows with the
    // skin changes.
    EXPECT_GE(appearanceCalls, 2); // the renderers got the skin's background again
    QObject::disconnect(c);
    options->close();
    TIniFile ini(Config());
    // The language is saved as its row in the list, not as its name.
    EXPECT_EQ(ini.ReadInteger("Options", "Lang", -1), row);
    EXPECT_EQ(ini.ReadInteger("Options", "Hue", -1), 72);
}

TEST_F(OptionsWindow, PagesInOrderAndHostedPagesTakeTheirPlace) {
    Create();
    QTreeWidget* list = options->pageList();
    QStringList captions;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        captions << list->topLevelItem(i)->text(0);
    EXPECT_EQ(captions,
              QStringList({"Audio", "Dsp plugins", "Appearance", "Visualizer", "Extensions",
                           "Miscellaneous", "Music ripper", "Radio", "About"}));
    EXPECT_EQ(list->topLevelItem(0)->child(0)->text(0), "Streams");
    EXPECT_EQ(list->topLevelItem(0)->child(1)->text(0), "Modules");

    // Created without a parent; hostPage places it among the pages.
    auto* ripper = new QLabel("ripper");
    options->hostPage("MusicRipper", ripper);
    options->ShowPage(TOptionsPage::MusicRipper);
    EXPECT_TRUE(ripper->isVisibleTo(options.get()));
    EXPECT_EQ(options->currentPage(), TOptionsPage::MusicRipper);

    // Showing runs the About display; hiding stops it.
    options->ShowPage(TOptionsPage::About);
    options->show();
    EXPECT_TRUE(options->aboutPage()->running());
    // Waits up to 200 × 20 ms = 4 s for the About display to draw its first caption frame.
    for (int i = 0; i < 200 && options->aboutPage()->display()->captionFrames() == 0; ++i)
        QTest::qWait(20);
    EXPECT_GT(options->aboutPage()->display()->captionFrames(), 0); // nothing plays
    options->hide();
    EXPECT_FALSE(options->aboutPage()->running());
}

// A saved page that another part of the program provides comes back as that
// page once it is hosted, and its index is written back unchanged.
TEST_F(OptionsWindow, ASavedHostedPageIsShownAndKept) {
    // The window is destroyed at the end of each pass, so the next Create() reads the config
    // freshly written for that page.
    for (const TOptionsPage page : {TOptionsPage::MusicRipper, TOptionsPage::Radio}) {
        SCOPED_TRACE(int(page));
        WriteText(Config(), "[Options]\nTabIndex=" + QByteArray::number(int(page)) + "\n");
        Create();
        auto* hosted = new QLabel("hosted", options->pageParent());
        options->hostPage(page == TOptionsPage::Radio ? "Radio" : "MusicRipper", hosted);
        // The saved index comes back once the page is hosted, before the window is ever shown.
        EXPECT_EQ(options->currentPage(), page);
        options->show();
        EXPECT_TRUE(hosted->isVisible());
        EXPECT_EQ(options->currentPage(), page);
        options->close();
        EXPECT_EQ(TIniFile(Config()).ReadInteger("Options", "TabIndex", -1), int(page));
        options.reset();
    }
}

// Until it is first shown the window builds no pages, yet what it writes at
// the close is what a window with its pages built would have written: the
// rows it clamps, the colours and the snapped saturation included.
TEST_F(OptionsWindow, AnUnbuiltWindowWritesWhatABuiltOneWould) {
    // The first config keeps every row inside its list; the second has rows past the lists' ends,
    // a large colour value and saturation 5, which a built page would clamp or snap.
    const QByteArray configs[] = {
        "[Options]\nTabIndex=2\nComboFrequency=3\nMidiFont=0\nBufferLenght=900\nFadingTime=300\n"
        "DspSelection=0\nDspModuleSelection=0\nHue=10\nSaturation=0\nVisType=0\nPlgSelect=0\n"
        "ModSelect=0\nMagnet=0\nKonami=1\nKonamiToggle=1\nLang=0\n",
        "[Options]\nTabIndex=7\nMidiFont=7\nDspSelection=5\nDspModuleSelection=3\nVisType=9\n"
        "PlgSelect=4\nModSelect=2\nSpectrumBarsColor=305419896\nSaturation=5\nKonami=0\n"
        "KonamiToggle=1\nVisualizationDotMode=1\nVisualizationBarMode=1\n",
    };
    // One sound font, so the font list is not empty and MidiFont=7 points past its end.
    WriteText(home.filePath("Plugins/MyFont.SF2"), QByteArray());
    for (const QByteArray& config : configs) {
        SCOPED_TRACE(config.constData());
        // Indexed by the bool: written[0] is the unbuilt window's file, written[1] the built
        // one's.
        QByteArray written[2];
        for (const bool build : {false, true}) {
            WriteText(Config(), config);
            Create();
            // Asking for the streams page makes the window build its pages.
            if (build)
                options->streamsPage();
            EXPECT_EQ(options->pagesBuilt(), build);
            options->close();
            options.reset();
            QFile f(Config());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            written[build] = f.readAll();
        }
        // Both windows must leave the same bytes in the config file.
        EXPECT_EQ(written[0], written[1]);
    }
}
