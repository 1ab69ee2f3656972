// The equalizer window, the preset dialog and the DSP plug-in page, offscreen.
#include "app/app_path.h"
#include "app/safe_file.h"
#include "app/settings.h"
#include "app/ui/skin.h"
#include "sound/eq_presets.h"
#include "sound/ladspa_probe.h"
#include "sound/sound_chain.h"
#include "sound/ui/dsp_plugins_page.h"
#include "sound/ui/eq_graph.h"
#include "sound/ui/eq_slider.h"
#include "sound/ui/eq_window.h"
#include "sound/ui/level_bar.h"
#include "sound/ui/preset_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/qt_application.h"

using namespace ks;

namespace {
// Each test gets a fresh temporary home named by KESTRUNE_HOME and a new sound chain; calling
// ResetApplicationPath after setting the variable lets the application's paths be computed again
// from it. The reset in TearDown keeps later tests off the deleted folder. The skin is loaded once
// per suite, and only when TSkin::Load finds it.
class EqWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQApplication();
        if (auto skin = TSkin::Load(TSkin::DefaultSkinName(), QString()))
            TSkin::SetCurrent(*skin);
    }
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toLocal8Bit());
        ResetApplicationPath();
    }
    void TearDown() override { ResetApplicationPath(); }

    QTemporaryDir home;
    QString config() const { return home.filePath("config.ini"); }
    TSoundChain chain;
    QStringList infos;

    std::unique_ptr<TEq> makeWindow() {
        // The hook is set before the window is built, so info texts sent during construction are
        // caught as well.
        chain.equalizer().onInfoText = [this](const QString& t) { infos << t; };
        return std::make_unique<TEq>(chain, config());
    }
};

// An unreadable or missing file gives an empty array, so comparisons before and after still work.
QByteArray FileBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST_F(EqWindow, CreationReadsKeysAndWritesBuiltInPresets) {
    TIniFile ini(config());
    ini.WriteInteger("EQ", "Bar1", -15);
    ini.WriteInteger("EQ", "Bar10", 7);
    ini.WriteInteger("EQ", "Reverb", 12);
    ini.WriteInteger("EQ", "Gain", -3);
    ini.WriteBool("EQGen", "AutoGain", false);
    auto eq = makeWindow();
    EXPECT_EQ(eq->size(), QSize(400, 170));
    EXPECT_TRUE(QFile::exists(home.filePath("eqpreset.ini")));
    EXPECT_EQ(eq->bandSlider(0)->value(), -15);
    // Slider values run opposite to gains: Bar1 = -15 puts slider 0 at -15 and band 0 at +15, and
    // Bar10 = 7 gives band 9 a gain of -7.
    EXPECT_EQ(chain.equalizer().bandGains()[0], 15);
    EXPECT_EQ(chain.equalizer().bandGains()[9], -7);
    EXPECT_EQ(eq->reverbSlider()->value(), 12);
    // The Gain key is the pre-amp position as stored.
    EXPECT_EQ(chain.equalizer().preampPosition(), -3);
    EXPECT_TRUE(eq->onOffButton()->isChecked());
    EXPECT_EQ(eq->onOffButton()->text(), "on");
    EXPECT_FALSE(eq->autoButton()->isChecked());
    // Nothing plays yet, so the level timer is idle.
    EXPECT_FALSE(eq->levelTimer()->isActive());

    eq->bandSlider(1)->setValue(4);
    eq->autoButton()->click();
    EXPECT_TRUE(chain.equalizer().autoGain());
    eq->onOffButton()->click();
    EXPECT_FALSE(chain.equalizer().enabled());
    EXPECT_EQ(eq->onOffButton()->text(), "off");
    // Closing writes the settings back; Bar2 is slider 1, since the keys count from 1.
    eq->close();
    EXPECT_EQ(ini.ReadInteger("EQ", "Bar2", 0), 4);
    EXPECT_TRUE(ini.ReadBool("EQGen", "AutoGain", false));
    EXPECT_FALSE(ini.ReadBool("EQGen", "OnOff", true));
    EXPECT_EQ(ini.ReadInteger("EQGen", "Width", 0), 400);
}

TEST_F(EqWindow, SlidersEvenlySpacedUnderTheCurveAtEverySize) {
    auto eq = makeWindow();
    for (QSize size : {QSize(400, 170), QSize(613, 260)}) {
        eq->resize(size);
        eq->show();
        QApplication::processEvents();
        const QRect curve = eq->curve()->geometry();
        // Each slider is centred in its tenth of the curve: with a 380-pixel curve the step is 38,
        // and slider 3 sits at left + 133, within one pixel.
        const double step = eq->curve()->width() / 10.0;
        for (int k = 0; k < 10; ++k) {
            const QRect s = eq->bandSlider(k)->geometry();
            EXPECT_NEAR(QRectF(s).center().x(), curve.left() + step * (k + 0.5), 1.0) << k;
            EXPECT_GT(s.top(), curve.bottom());
            EXPECT_GT(s.height(), 40);
        }
        // The reverb slider keeps an 8-pixel margin from the right edge at both sizes.
        EXPECT_LE(eq->reverbSlider()->geometry().right(), size.width() - 8);
    }
}

TEST_F(EqWindow, KeysAndMouseSnapping) {
    auto eq = makeWindow();
    TEqSlider* band = eq->bandSlider(1);
    // Right raises the band, which lowers the slider value by one, and the info text shows the
    // raised gain.
    QTest::keyClick(band, Qt::Key_Right);
    EXPECT_EQ(band->value(), -1); // raises the band
    EXPECT_EQ(infos.last(), "60Hz 1 db");
    QTest::keyClick(band, Qt::Key_Left);
    QTest::keyClick(band, Qt::Key_Left);
    EXPECT_EQ(band->value(), 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // A mouse move over a value in -1..1 snaps it to 0 and reports the new value.
    QApplication::sendEvent(band, &move);
    EXPECT_EQ(band->value(), 0);
    EXPECT_EQ(infos.last(), "60Hz 0 db");

    band->setValue(-2);
    QApplication::sendEvent(band, &move);
    EXPECT_EQ(band->value(), -2); // only -1..1 snap

    TEqSlider* reverb = eq->reverbSlider();
    QTest::keyClick(reverb, Qt::Key_Right);
    // On the reverb slider, Right and Up both add one.
    QTest::keyClick(reverb, Qt::Key_Up);
    EXPECT_EQ(reverb->value(), 2);
    QTest::keyClick(reverb, Qt::Key_Down);
    EXPECT_EQ(reverb->value(), 1);
    EXPECT_EQ(infos.last(), "Reverb 6%");

    TEqSlider* preamp = eq->preampSlider();
    QTest::keyClick(preamp, Qt::Key_Right);
    QApplication::sendEvent(preamp, &move);
    EXPECT_EQ(preamp->value(), 0);
    EXPECT_EQ(infos.last(), "Gain 0 db");
}

TEST_F(EqWindow, LevelMetersWithoutChannelStayStill) {
    auto eq = makeWindow();
    eq->show();
    eq->setLevelTimerActive(true);
    EXPECT_TRUE(eq->levelTimer()->isActive());
    // With no channel attached, a tick leaves the meter at zero.
    eq->levelTick();
    EXPECT_EQ(eq->levelLeft()->level(), 0);
    eq->setLevelTimerActive(false);
    eq->resetMeters();
    EXPECT_EQ(eq->levelRight()->level(), 0);
}

// The meters tick only while playing into a window that is shown and not
// minimised, and pick up again when it comes back.
TEST_F(EqWindow, LevelMetersTickOnlyInAShownWindow) {
    auto eq = makeWindow();
    // The timer runs only while both conditions hold: the playing flag is set, and the window is
    // shown and not minimised. Showing the window again after a stop does not restart it.
    eq->setLevelTimerActive(true); // playing, window not shown yet
    EXPECT_FALSE(eq->levelTimer()->isActive());
    eq->show();
    EXPECT_TRUE(eq->levelTimer()->isActive());
    eq->hide();
    EXPECT_FALSE(eq->levelTimer()->isActive());
    eq->show();
    EXPECT_TRUE(eq->levelTimer()->isActive());
    eq->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(eq->levelTimer()->isActive());
    eq->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(eq->levelTimer()->isActive());
    eq->setLevelTimerActive(false); // paused or stopped
    EXPECT_FALSE(eq->levelTimer()->isActive());
    eq->hide();
    eq->show();
    EXPECT_FALSE(eq->levelTimer()->isActive());
}

// A meter repaints when its level fills another row and only then: after
// each step the shown picture has the filled rows of the level it was given.
TEST_F(EqWindow, LevelBarRepaintsWhenAFilledRowChanges) {
    // Counts paint events and returns false so the bar still paints.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    };
    QWidget window;
    TLevelBar bar(&window);
    // 64 rows over 0..32768 make 512 levels a row; the filled row count is level * 64 / 32768,
    // truncated.
    bar.setGeometry(0, 0, 6, 64); // 512 levels a row
    window.show();
    // The groove colour is taken from the top row while the bar is empty, as the reference for an
    // unfilled row.
    const QRgb groove = bar.grab().toImage().pixel(2, 0); // empty
    PaintCounter counter;
    bar.installEventFilter(&counter);
    const struct {
        int level;
        bool repaints;
    } steps[] = {
        {512, true},                  // the first row
        {1000, false},                // still one row
        {1023, false},  {1024, true}, // two rows
        {32768, true},                // full
        {32000, true},                // one row less
        {31800, false}, {0, true},
    };
    // Worked: 1023 gives 1 row and 1024 gives 2, so only the second repaints; 32000 gives 62 and
    // 31800 still 62, so the last of these does not repaint.
    for (const auto& step : steps) {
        const int before = counter.paints;
        bar.setLevel(step.level);
        QApplication::processEvents();
        EXPECT_EQ(counter.paints > before, step.repaints) << "level " << step.level;
        const QImage shown = bar.grab().toImage();
        int filled = 0;
        // Counts rows from the bottom up until the first pixel in the groove colour.
        for (int y = shown.height() - 1; y >= 0 && shown.pixel(2, y) != groove; --y)
            ++filled;
        EXPECT_EQ(filled, step.level * 64 / 32768) << "level " << step.level;
    }
}
TEST_F(EqWindow, PresetDialogLoadsSavesDeletes) {
    auto eq = makeWindow();
    eq->preampSlider()->setValue(-6);
    eq->showPresets();
    TFormPreset* dlg = eq->presetDialog();
    ASSERT_NE(dlg, nullptr);
    // Twelve built-in presets are listed, and the name field starts with "no name".
    ASSERT_EQ(dlg->presetList()->count(), 12);
    EXPECT_EQ(dlg->presetName()->text(), "no name");

    // Nothing selected: Load and Delete do nothing.
    dlg->LoadSelected();
    dlg->DeleteSelected();
    EXPECT_EQ(dlg->presetList()->count(), 12);

    // Row 6 is the built-in "Rock" preset; loading it sets the bands and the reverb but keeps the
    // pre-amp.
    dlg->presetList()->setCurrentRow(6);
    dlg->LoadSelected();
    EXPECT_EQ(dlg->presetName()->text(), "Rock");
    EXPECT_EQ(eq->bandSlider(0)->value(), -8);
    EXPECT_EQ(eq->bandSlider(9)->value(), -11);
    EXPECT_EQ(eq->reverbSlider()->value(), 4);
    EXPECT_EQ(chain.equalizer().bandGains()[9], 11);
    EXPECT_EQ(eq->preampSlider()->value(), -6); // not part of a preset

    QStringList messages;
    dlg->showMessage = [&](const QString& m) { messages << m; };
    const QByteArray before = FileBytes(home.filePath("eqpreset.ini"));
    // A name with brackets and an empty name are both refused with one message each, and the
    // preset file is not touched.
    dlg->presetName()->setText("[bad]");
    EXPECT_FALSE(dlg->SaveCurrent());
    dlg->presetName()->setText("");
    EXPECT_FALSE(dlg->SaveCurrent());
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(FileBytes(home.filePath("eqpreset.ini")), before);

    eq->bandSlider(2)->setValue(9);
    dlg->presetName()->setText("Evening");
    // The new preset is appended as the 13th entry, index 12 in the file.
    EXPECT_TRUE(dlg->SaveCurrent());
    ASSERT_EQ(dlg->presetList()->count(), 13);
    EXPECT_EQ(TEqPresetFile(home.filePath("eqpreset.ini")).load(12)->bars[2], 9);

    dlg->presetList()->setCurrentRow(0);
    dlg->DeleteSelected();
    EXPECT_EQ(dlg->presetList()->count(), 12);
    EXPECT_EQ(dlg->presetList()->item(0)->text(), "Classical");

    // A full disk: the save and the delete fail with a message naming the
    // file, and the file and the list stay as they were.
    const QByteArray saved = FileBytes(home.filePath("eqpreset.ini"));
    // Every write to a path ending in eqpreset.ini now fails. The empty function at the reset
    // restores normal writes, so later steps and tests are not affected.
    SetFileWriteFault([](const QString& p) { return p.endsWith(QLatin1String("eqpreset.ini")); });
    dlg->presetName()->setText("Night");
    EXPECT_FALSE(dlg->SaveCurrent());
    dlg->presetList()->setCurrentRow(0);
    dlg->DeleteSelected();
    SetFileWriteFault({});
    EXPECT_EQ(FileBytes(home.filePath("eqpreset.ini")), saved);
    EXPECT_EQ(dlg->presetList()->count(), 12);
    // Two more messages arrive, one for the save and one for the delete; the first of them names
    // the file.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_TRUE(messages[2].contains(home.filePath("eqpreset.ini"))) << messages[2].toStdString();
}

TEST_F(EqWindow, DspPageListsChoosesAndStops) {
    const QString plugins = home.filePath("Plugins");
    QDir().mkpath(plugins + "/sub");
    // Row 0 is the no-plugin entry, so an empty folder still lists one row.
    TDspPluginsPage empty(chain, nullptr, plugins);
    EXPECT_EQ(empty.pluginList()->count(), 1);
    EXPECT_EQ(empty.countLabel()->text(), "Available DSP Plugins : 0");
    EXPECT_EQ(empty.nameLabel()->text(), "No Plugin");
    EXPECT_EQ(empty.versionLabel()->text(), "0.0.0");

    if (!QFile::exists("/usr/lib/ladspa/amp_1181.so"))
        GTEST_SKIP() << "swh-plugins not installed";
    // The library is linked into a subfolder, so the scan also reaches subfolders.
    ASSERT_TRUE(QFile::link("/usr/lib/ladspa/amp_1181.so", plugins + "/sub/amp_1181.so"));
    TDspPluginsPage page(chain, nullptr, plugins);
    ASSERT_EQ(page.pluginList()->count(), 2);
    EXPECT_EQ(page.pluginList()->item(1)->text(), "amp_1181.so");
    EXPECT_EQ(page.countLabel()->text(), "Available DSP Plugins : 1");

    // A library not tried yet: the choice returns at once and shows that it
    // checks; the helper's answer loads it.
    page.pluginList()->setCurrentRow(1);
    // Choosing an unchecked library starts a check and returns at once. The chain runs no plugin
    // until the answer arrives, which may take up to a minute here.
    page.ChoosePlugin();
    EXPECT_TRUE(page.checking());
    EXPECT_FALSE(page.checkProgress()->isHidden());
    EXPECT_FALSE(chain.dsp().isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chain.dsp().isRunning(); }, 60000));
    EXPECT_TRUE(page.checkProgress()->isHidden());
    EXPECT_EQ(page.nameLabel()->text(), "Simple amplifier");
    EXPECT_EQ(page.moduleList()->count(), 1);
    const int port = chain.dsp().controls().at(0).port;
    chain.dsp().setControlValue(port, -6);
    page.ChoosePlugin(); // the same row again: not reloaded, the setting stays
    EXPECT_FLOAT_EQ(chain.dsp().controlValue(port), -6);

    page.pluginList()->setCurrentRow(0);
    page.ChoosePlugin();
    EXPECT_FALSE(chain.dsp().isRunning());
    EXPECT_EQ(page.nameLabel()->text(), "No Plugin");
    EXPECT_EQ(page.moduleList()->item(0)->text(), "None");

    page.RestoreSelection(1, 0);
    EXPECT_TRUE(chain.dsp().isRunning()); // tried before: loaded at once

    // Another row chosen while a library is checked: the late answer loads nothing.
    ASSERT_TRUE(QFile::copy("/usr/lib/ladspa/amp_1181.so", plugins + "/late.so"));
    // A copy under a new name is not in the check cache yet, so choosing it starts a fresh check.
    TDspPluginsPage second(chain, nullptr, plugins);
    const auto late = second.pluginList()->findItems("late.so", Qt::MatchExactly);
    ASSERT_EQ(late.size(), 1);
    second.pluginList()->setCurrentItem(late.front());
    second.ChoosePlugin();
    ASSERT_TRUE(second.checking());
    EXPECT_FALSE(chain.dsp().isRunning()); // the old one stopped at the choice
    second.pluginList()->setCurrentRow(0);
    second.ChoosePlugin();
    EXPECT_FALSE(second.checking());
    // Waits until the check has finished and its answer is cached, then gives queued events 50 ms,
    // so the late answer has had its chance to start the plugin.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ks::CachedDspPlugin(plugins + "/late.so").has_value(); }, 60000));
    QTest::qWait(50);
    EXPECT_FALSE(chain.dsp().isRunning());
}

TEST_F(EqWindow, Screenshot) {
    auto eq = makeWindow();
    const int bars[10] = {-9, -10, -6, -3, 0, 0, 5, 7, 7, 0};
    for (int i = 0; i < 10; ++i)
        eq->bandSlider(i)->setValue(bars[i]);
    eq->preampSlider()->setValue(-4);
    eq->reverbSlider()->setValue(6);
    eq->levelLeft()->setLevel(21000);
    eq->levelRight()->setLevel(17000);
    eq->resize(400, 170);
    eq->show();
    QApplication::processEvents();
    const QImage shot = eq->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(400, 170));
    // Saved to KESTRUNE_SCREENSHOT_DIR, or to the current folder when that variable is unset.
    const QString out = qEnvironmentVariable("KESTRUNE_SCREENSHOT_DIR", QDir::currentPath());
    EXPECT_TRUE(shot.save(out + "/eq_window.png"));
}
