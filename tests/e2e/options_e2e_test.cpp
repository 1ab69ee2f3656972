// The real program on an X server (Xvfb), driven with synthetic pointer
// clicks: the Options button shows and hides the options window, the tempo
// button widens the main window, the repeat button's state is saved, and
// the options window's keys are written at the orderly close.
#include "support/player_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

namespace {
class OptionsOnX : public TPlayerProcessTest {
protected:
    void SetUp() override {
        xdotool = QStandardPaths::findExecutable("xdotool");
        if (xdotool.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server and xdotool";
        extraEnv.insert("QT_QPA_PLATFORM", "xcb");
    }
    QString Xdo(const QStringList& args) const { return RunTool(xdotool, args); }
    // Visible windows with exactly this title.
    QStringList Windows(const QString& title) const {
        return Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"})
            .split('\n', Qt::SkipEmptyParts);
    }
    QRect Geometry(const QString& window) const {
        const QString out = Xdo({"getwindowgeometry", "--shell", window});
        auto value = [&](const char* key) {
            const auto m = QRegularExpression(QString("%1=(-?\\d+)").arg(key)).match(out);
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }
    void ClickAt(const QString& window, int x, int y) const {
        Xdo({"mousemove", "--window", window, QString::number(x), QString::number(y)});
        Xdo({"click", "1"});
    }
    QString xdotool;
};
} // namespace

TEST_F(OptionsOnX, TheOptionsButtonAndTheMainWindowButtonsWork) {
    QProcess player;
    Start(player, {});
    QByteArray err;
    ASSERT_TRUE(WaitForStartUp(player, err)) << err.constData();
    QStringList mains;
    ASSERT_TRUE(WaitUntil([&] { return !(mains = Windows("Kestrune")).isEmpty(); }));
    const QString main = mains.first();
    ASSERT_TRUE(WaitUntil([&] { return Geometry(main).width() > 0; }));
    EXPECT_TRUE(Windows("Options").isEmpty()); // created hidden

    // The Options button sits at the left of the title panel.
    ClickAt(main, 14, 12);
    EXPECT_TRUE(WaitUntil([&] { return !Windows("Options").isEmpty(); }));
    ClickAt(main, 14, 12);
    EXPECT_TRUE(WaitUntil([&] { return Windows("Options").isEmpty(); }));

    // Tempo (right end of the bottom row) opens the side panel: the window widens.
    const QRect before = Geometry(main);
    ClickAt(main, before.width() - 19, before.height() - 16);
    EXPECT_TRUE(WaitUntil([&] { return Geometry(main).width() > before.width(); }));
    // Repeat (left end of the bottom row).
    ClickAt(main, 19, before.height() - 16);
    QThread::msleep(300);

    ASSERT_TRUE(CloseOrderly(player));
    const QSettings ini(home.path() + "/config.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("Playback/TempoVisible").toInt(), 1);
    EXPECT_EQ(ini.value("Playback/Repeat").toInt(), 1);
    EXPECT_TRUE(ini.contains("Options/TabIndex"));
    EXPECT_TRUE(ini.contains("Options/FadingTime"));
}
