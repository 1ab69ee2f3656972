// With the shipped German language, no English caption is left on the
// library's Browser tab, its online-service buttons or the options window's
// Radio page.
#include "app/settings.h"
#include "library/online/ui/browser_tab.h"
#include "library/online/ui/radio_page.h"
#include "library/ui/library_bands.h"
#include "online_app.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

#include <QSet>

namespace {
using namespace online_test;
// Every caption and hint of an object tree.
void Collect(const QObject* o, QSet<QString>& out) {
    auto put = [&](const QString& text) {
        if (!text.isEmpty())
            out.insert(text);
    };
    if (auto* w = qobject_cast<const QWidget*>(o))
        put(w->toolTip());
    if (auto* l = qobject_cast<const QLabel*>(o); l && !l->property("info").toBool())
        put(l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(o))
        put(b->text());
    for (const QObject* child : o->children())
        Collect(child, out);
}

bool SameInGerman(const QString& text) {
    static const QStringList same = {"Browser", "Radio", "Proxy :"};
    static const QRegularExpression letters("[A-Za-z]{2,}");
    return same.contains(text.trimmed()) || !letters.match(text).hasMatch() || text.contains("://");
}

class German : public OnlineApp {
protected:
    // The captions of the Browser tab, the band and the Radio page, and the Browser tab's title.
    QSet<QString> Captions() const {
        QSet<QString> texts;
        for (const QObject* p : {static_cast<const QObject*>(library->Browser()),
                                 static_cast<const QObject*>(library->bands()->OnlineServices()),
                                 static_cast<const QObject*>(app->RadioPage())})
            Collect(p, texts);
        texts.insert(library->Tabs()->tabText(1));
        return texts;
    }
};

TEST_F(German, NoEnglishCaptionIsLeftOnTheBrowserTabTheBandOrTheRadioPage) {
    qputenv("KESTRUNE_WEBVIEW", "off");
    Start();
    const QSet<QString> english = Captions();
    Close();
    // The language chosen in the options is in force when the windows are made.
    QDir().mkpath(home.filePath("Lang"));
    ASSERT_TRUE(QFile::copy(KESTRUNE_SOURCE_DIR "/resources/Lang/Deutsch.lng",
                            home.filePath("Lang/Deutsch.lng")));
    TIniFile(home.filePath("config.ini")).WriteInteger("Options", "Lang", 1);
    Start();
    ASSERT_EQ(dataModule->languages().value(dataModule->languageIndex()).name, "Deutsch");
    QStringList left;
    for (const QString& text : Captions())
        if (english.contains(text) && !SameInGerman(text))
            left << text;
    EXPECT_TRUE(left.isEmpty()) << left.join(" | ").toStdString();
    EXPECT_EQ(app->RadioPage()->connectButton()->text(), "Verbinden");
    EXPECT_EQ(library->bands()->OnlineServices()->HeaderButton()->text(), "Online-Dienste");
    qunsetenv("KESTRUNE_WEBVIEW");
}

} // namespace
