/*
 * Exercises the window-side setup: loading built-in and user skins and filling their style sheet
 * placeholders, and looking up skin colours by name. It also covers the data module that reads
 * language and skin options at start, the startup step runner with its splash screen and log, and
 * helpers that place windows and menus. Each test writes into its own temporary folder, and one
 * QApplication serves the whole suite.
 */
#include "app/common_proc.h"
#include "app/debug_log.h"
#include "app/language.h"
#include "app/settings.h"
#include "app/skin_colours.h"
#include "app/ui/data_module.h"
#include "app/ui/skin.h"
#include "app/ui/splash_screen.h"
#include "app/ui/startup.h"
#include "app/window_placement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_application.h"

namespace {
// Makes the parent folders first; a failed ASSERT_TRUE ends only this helper, not the calling
// test.
void WriteFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class Windows : public ::testing::Test {
protected:
    // Widgets and the data module need an application object, which is created once for the suite.
    static void SetUpTestSuite() { EnsureQApplication(); }
    // The data module test switches to another language; clearing it keeps later tests on English.
    void TearDown() override { SetCurrentLanguage(nullptr); }
    QTemporaryDir home;
    // The trailing slash lets callers append names such as Skins/ directly.
    QString path() const { return home.path() + "/"; }
};

TEST_F(Windows, BuiltInSkinsLoadWithEveryPlaceholderFilled) {
    ASSERT_EQ(TSkin::BuiltInSkins(), QStringList({"Daylight", "Midnight"}));
    EXPECT_EQ(TSkin::DefaultSkinName(), "Midnight");
    for (const QString& name : TSkin::BuiltInSkins()) {
        const std::optional<TSkin> s = TSkin::Load(name, QString());
        ASSERT_TRUE(s) << name.toStdString();
        EXPECT_FALSE(s->styleSheet().isEmpty());
        // A remaining @ would mean a placeholder was left unfilled.
        EXPECT_FALSE(s->styleSheet().contains('@')) << name.toStdString();
        for (const char* role :
             {"Window",      "WindowText",  "Base",       "AlternateBase", "Text",
              "Button",      "ButtonHover", "ButtonText", "Highlight",     "HighlightedText",
              "Current",     "CurrentText", "Accent1",    "Accent2",       "Font",
              "Dim",         "Border",      "Title",      "Display",       "DisplayEdge",
              "DisplayText", "Groove"})
            EXPECT_TRUE(s->Colour(role).isValid()) << name.toStdString() << " " << role;
        // The skin's icon tint is what IconTint computes from its own font colour and accents.
        EXPECT_EQ(s->iconTint(), IconTint(s->fontColour(), s->accent1(), s->accent2()));
    }
    // The dark skin has a light font: its tint is white blended with accent 1.
    EXPECT_FALSE(IsDarkColor(TSkin::Load("Midnight", QString())->fontColour()));
    EXPECT_TRUE(IsDarkColor(TSkin::Load("Daylight", QString())->fontColour()));
}

TEST_F(Windows, UserSkinsAndNamesThatAreNoSkin) {
    WriteFile(path() + "Skins/Ember/skin.ini", "[Colors]\nAccent1=#ff0000\nText=#eeeeee\n");
    WriteFile(path() + "Skins/Ember/style.qss", "QWidget { color: @Accent1@; border: @Nope@; }");
    WriteFile(path() + "Skins/Midnight/skin.ini", "[Colors]\nAccent1=#00ff00\n");
    WriteFile(path() + "Skins/NotASkin/readme.txt", "x");
    const QString folder = path() + "Skins";
    // Built-in skins come first, then user folders that hold a skin.ini. A user folder with a
    // built-in name is not listed twice, and a folder with only other files is not a skin.
    EXPECT_EQ(TSkin::AvailableSkins(folder), QStringList({"Daylight", "Midnight", "Ember"}));
    const TSkin ember = *TSkin::Load("Ember", folder);
    // In this sheet the unknown @Nope@ came out as #eeeeee, the Text colour this skin sets.
    EXPECT_EQ(ember.styleSheet(), "QWidget { color: #ff0000; border: #eeeeee; }");
    // A user skin.ini with a built-in name overrides that skin's colours.
    EXPECT_EQ(TSkin::Load("Midnight", folder)->accent1(), QColor("#00ff00")); // user's wins
    // An empty name, a relative path with .., an absolute path, a hidden name, a folder without
    // skin.ini and a missing folder all load as no value.
    for (const char* bad : {"", "../Skins/Ember", "/etc", ".hidden", "NotASkin", "Missing"})
        EXPECT_FALSE(TSkin::Load(bad, folder).has_value()) << bad;
    // Junk instead of a skin file still gives a usable skin.
    const TSkin junk = TSkin::FromTexts("Junk", QByteArray("\x01\x02\xff[[[", 7), "@@@ @x");
    // Even undecodable ini bytes and a sheet of stray @ signs give a skin whose palette is valid.
    EXPECT_TRUE(junk.palette().color(QPalette::Window).isValid());
}

TEST_F(Windows, StyleSheetPlaceholdersAreFoundWhereTheyStand) {
    // Each sheet with its placeholders marked as [Name]; what is not a
    // placeholder stays as written.
    const struct {
        const char* sheet;
        const char* marked;
    } cases[] = {
        {"a @X1@ b @y@", "a [X1] b [y]"},
        {"@@Name@", "@[Name]"},
        {"@A@@B@", "[A][B]"},
        {"@@@ @x", "@@@ @x"},
        {"@a b@ @c", "@a b@ @c"},
        {"mail@host@ok@", "mail[host]ok@"},
        {"@\u00e9@ @_@ @-@", "@\u00e9@ @_@ @-@"},
        {"", ""},
    };
    // In these cases a name is one or more ASCII letters or digits between two @. An empty name, a
    // space, é, _ or - leaves the text as written, and the scan resumes right after a closing @,
    // as mail@host@ok@ shows.
    for (const auto& c : cases) {
        QString marked;
        bool ended = false;
        // The callback gets the literal text before each placeholder along with its name, then one
        // final call with a null name carrying the rest; ended checks that this final call comes
        // last.
        ForEachPlaceholder(QString::fromUtf8(c.sheet), [&](QStringView text, QStringView name) {
            EXPECT_FALSE(ended) << c.sheet;
            marked += text;
            if (name.isNull())
                ended = true;
            else
                marked += u'[' + name.toString() + u']';
        });
        EXPECT_TRUE(ended) << c.sheet;
        EXPECT_EQ(marked, QString::fromUtf8(c.marked)) << c.sheet;
    }
}

TEST_F(Windows, SkinColoursAreFoundByNameInAnyCase) {
    const TSkin skin = TSkin::FromTexts(
        "Case", "[Colors]\nAccent1=#ff0000\nDisplayText=#00ff00\nGroove=#0000ff\n", "");
    // The second argument of Colour is returned whenever the name is not one this skin sets.
    const QColor none(1, 2, 3);
    // A longer name asked before a shorter one, names that differ only in case, and
    // names that are a prefix or an extension of a known one.
    const std::pair<const char*, QColor> cases[] = {
        {"DisplayText", QColor("#00ff00")},
        {"accent1", QColor("#ff0000")},
        {"ACCENT1", QColor("#ff0000")},
        {"Groove", QColor("#0000ff")},
        {"Display", none},
        {"Accent", none},
        {"Accent12", none},
        {"", none},
        {"Grööve", none},
    };
    // Matching ignores case but needs the whole name. A prefix, a longer name or a non-ASCII
    // look-alike gets the fallback, and Display is not found even though DisplayText is set.
    for (const auto& [name, colour] : cases)
        EXPECT_EQ(skin.Colour(QString::fromUtf8(name), none), colour) << name;
    EXPECT_EQ(skin.accent1(), QColor("#ff0000"));
}

TEST_F(Windows, HueAndSaturationTurnTheSkin) {
    const TSkin plain = *TSkin::Load("Midnight", QString());
    const TSkin turned = *TSkin::Load("Midnight", QString(), 180, 0);
    const TSkin grey = *TSkin::Load("Midnight", QString(), 0, -100);
    EXPECT_NE(turned.accent1(), plain.accent1());
    // The turned skin's colours are the plain ones passed through ShiftColour, and its sheet is
    // rebuilt from them.
    EXPECT_EQ(turned.accent1(), ShiftColour(plain.accent1(), 180, 0));
    EXPECT_EQ(grey.accent1().hslSaturation(), 0);
    EXPECT_NE(turned.styleSheet(), plain.styleSheet());
    // Out-of-range shifts are clamped, so the hue stops at 360.
    EXPECT_EQ(TSkin::Load("Midnight", QString(), 999, -999)->hue(), 360);
}

TEST_F(Windows, DataModuleReadsOptionsWithFallbacks) {
    WriteFile(path() + "Lang/German.lng", "[Info]\nName=Deutsch\n[Messages]\nSPlay=Abspielen\n");
    TIniFile ini(path() + "config.ini");
    // Lang 1 picks the German file, since index 0 is the built-in English; Hue 400 and Saturation
    // -300 are clamped to 360 and -100.
    ini.WriteInteger("Options", "Lang", 1);
    ini.WriteString("Options", "LoadSkins", "Daylight");
    ini.WriteInteger("Options", "Hue", 400);
    ini.WriteInteger("Options", "Saturation", -300);
    TDataModule1 dm(path());
    dm.Create();
    EXPECT_EQ(dm.languageIndex(), 1);
    EXPECT_EQ(CurrentLanguage()->name(), "Deutsch");
    EXPECT_EQ(TSkin::Current().name(), "Daylight");
    EXPECT_EQ(TSkin::Current().hue(), 360);
    EXPECT_EQ(TSkin::Current().saturation(), -100);
    // Create also applies the skin's sheet to the application and makes the Skins folder.
    EXPECT_EQ(qApp->styleSheet(), TSkin::Current().styleSheet());
    EXPECT_TRUE(QDir(path() + "Skins").exists());

    // An index past the list falls back to English, meaning no current language, and an unknown
    // skin falls back to the default skin.
    ini.WriteInteger("Options", "Lang", 5); // beyond the installed languages
    ini.WriteString("Options", "LoadSkins", "NoSuchSkin");
    TDataModule1 again(path());
    again.Create();
    EXPECT_EQ(again.languageIndex(), 0);
    EXPECT_EQ(CurrentLanguage(), nullptr);
    EXPECT_EQ(TSkin::Current().name(), "Midnight");
}

TEST_F(Windows, DataModuleWithoutConfigUsesTheDefaults) {
    TDataModule1 dm(path());
    dm.Create();
    EXPECT_TRUE(QDir(path() + "Lang").exists());
    EXPECT_EQ(dm.languageIndex(), 0);
    EXPECT_EQ(TSkin::Current().name(), TSkin::DefaultSkinName());
    // Create makes the Lang folder but only reads options, so no config.ini appears.
    EXPECT_FALSE(QFile::exists(path() + "config.ini")); // reading writes nothing
}

TEST_F(Windows, StartupRunsStepsInOrderWithSplashAndLog) {
    QStringList log, created;
    SetDebugLogSink([&](const QString& line) { log << line; });
    TSplashScreen splash("1.0");
    QStringList seenOnSplash;
    TStartup s;
    // The action records what the splash shows while it runs: the step's English message and its
    // percent, both set before the action.
    s.Add({"SCreatePlayer", 10, "TMain & TMiniMain", [&] {
               created << "main";
               seenOnSplash << QString("%1 %2").arg(splash.stepText()).arg(splash.percent());
           }});
    s.Add({"SCreatePlaylist", 20, "TPlaylist", [&] { created << "playlist"; }});
    // A step with no form name and no action still updates the splash, which ends on its text and
    // percent; only two log lines result.
    s.Add({"SFinalizingLaunch", 90, QString(), {}});
    s.Run(&splash);
    SetDebugLogSink(nullptr);
    EXPECT_EQ(created, QStringList({"main", "playlist"}));
    EXPECT_EQ(seenOnSplash, QStringList({"Creating player and skin engine 10"}));
    EXPECT_EQ(splash.stepText(), "Finalizing launch");
    EXPECT_EQ(splash.percent(), 90);
    ASSERT_EQ(log.size(), 2);
    // The step took no measurable time, so its logged time starts with 0.0.
    EXPECT_TRUE(log[0].contains("]: TMain & TMiniMain loading time = 0.0")) << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(" sec"));
    // LoadingTimeText turns milliseconds into seconds with six decimals, so 1500 gives 1.500000.
    EXPECT_EQ(LoadingTimeText("Total", 1500), "Total loading time = 1.500000 sec");
}

TEST_F(Windows, EnsureFormOnScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget w;
    w.resize(200, 100);
    // A window past the right edge moves to left + width - 200 so that its right side meets the
    // screen's.
    const std::tuple<QPoint, QPoint> cases[] = {
        {QPoint(-50, 10), QPoint(screen.left(), 10)},
        {QPoint(screen.right() - 20, 10), QPoint(screen.left() + screen.width() - 200, 10)},
        {QPoint(30, -500), QPoint(30, screen.top())},
        {QPoint(30, 40), QPoint(30, 40)},
    };
    for (const auto& [from, to] : cases) {
        w.move(from);
        EnsureFormOnScreen(&w);
        EXPECT_EQ(w.pos(), to) << from.x() << "," << from.y();
    }
    // A window wider than the screen is narrowed to the screen's width.
    w.resize(screen.width() + 500, 100);
    w.move(0, 0);
    EnsureFormOnScreen(&w);
    EXPECT_EQ(w.width(), screen.width());
}

TEST_F(Windows, PlacementHelpers) {
    QWidget parent;
    parent.resize(300, 200);
    QWidget grip(&parent), label(&parent);
    grip.resize(10, 10);
    label.resize(50, 10);
    // PlaceAtBottomRight leaves the margin on both axes: 300 - 10 - 2 = 288 and 200 - 10 - 2 =
    // 188.
    PlaceAtBottomRight(&grip, 2);
    EXPECT_EQ(grip.pos(), QPoint(288, 188));
    PlaceLeftOf(&label, &grip, 4);
    // The expected 236 is the parent's 300 less the label's 50, the grip's 10 and the gap of 4.
    EXPECT_EQ(label.x(), 300 - 50 - 10 - 4);
    QMenu menu;
    // An empty menu measures 0; one visible action makes it positive, and a maximum height caps
    // the result at 77.
    EXPECT_EQ(PopupMenuHeight(&menu), 0);
    menu.addAction("a");
    menu.addAction("b")->setVisible(false);
    EXPECT_GT(PopupMenuHeight(&menu), 0);
    menu.setMaximumHeight(77);
    EXPECT_EQ(PopupMenuHeight(&menu), 77);
}
} // namespace

TEST_F(Windows, ASkinWithABrokenSheetKeepsItsColoursAndSaysSo) {
    QStringList log;
    SetDebugLogSink([&](const QString& line) { log << line; });
    const struct {
        const char* name;
        QByteArray qss;
        const char* logged;
    } rows[] = {
        {"NoSheet", QByteArray(), "style.qss cannot be read"},
        {"OddSheet", "QWidget { color: @NoSuchColour@; background: @Window@; }", "NoSuchColour"},
    };
    for (const auto& r : rows) {
        const QString folder = path() + "Skins/" + r.name;
        WriteFile(folder + "/skin.ini", "[Colors]\nWindow=#102030\nText=#fafafa\n");
        // An empty sheet in a row means no style.qss is written at all.
        if (!r.qss.isEmpty())
            WriteFile(folder + "/style.qss", r.qss);
        log.clear();
        const std::optional<TSkin> s = TSkin::Load(r.name, path() + "Skins");
        ASSERT_TRUE(s.has_value()) << r.name;
        // Neither row may leave an empty sheet or an unfilled placeholder, and the colours from
        // skin.ini stay as written.
        EXPECT_FALSE(s->styleSheet().trimmed().isEmpty()) << r.name;
        EXPECT_FALSE(s->styleSheet().contains('@')) << r.name;
        EXPECT_EQ(s->Colour("Window"), QColor("#102030")) << r.name;
        // The log names the cause: the unreadable file, or the unknown placeholder by its name.
        EXPECT_TRUE(log.join('\n').contains(r.logged)) << r.name << log.join('\n').toStdString();
    }
    SetDebugLogSink(nullptr);
}
