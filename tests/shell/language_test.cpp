// With the shipped German language loaded, no English caption is left in any
// window: every caption of every window is read in English, the language is
// switched while the windows are open, and every caption is read again.
#include "app/app_path.h"
#include "app_fixture.h"
#include "library/ui/library_bands.h"
#include "library/ui/media_library_window.h"
#include "library/ui/name_dialog.h"
#include "options/ui/options_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>

#include <map>

namespace {
// (object, role) -> caption
using TCaptions = std::map<std::pair<const QObject*, int>, QString>;

// Walks the object tree depth first and stores every non-empty caption under the object's address
// and a role, so a caption read after the language switch lands on the same key as before. Role 0
// is a window title, 1 a tool tip, 2 the text or title of a label, button, group box, menu or
// action, 10 + i the i-th tab and 100 + n the n-th tree item.
void Collect(const QObject* o, TCaptions& out) {
    auto put = [&](int role, const QString& text) {
        // Empty texts are left out, so a caption that the switch empties is not in the second map
        // and cannot be reported as left.
        if (!text.isEmpty())
            out[{o, role}] = text;
    };
    // Only a window's own title is read; a child widget's windowTitle is never compared.
    if (auto* w = qobject_cast<const QWidget*>(o)) {
        if (w->isWindow())
            put(0, w->windowTitle());
        put(1, w->toolTip());
    }
    // Value fields (a file's data shown by the tag editor) are no captions.
    if (auto* l = qobject_cast<const QLabel*>(o); l && !l->property("info").toBool())
        put(2, l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(o))
        put(2, b->text());
    if (auto* g = qobject_cast<const QGroupBox*>(o))
        put(2, g->title());
    if (auto* m = qobject_cast<const QMenu*>(o))
        put(2, m->title());
    if (auto* a = qobject_cast<const QAction*>(o))
        put(2, a->text());
    if (auto* t = qobject_cast<const QTabWidget*>(o))
        for (int i = 0; i < t->count(); ++i)
            put(10 + i, t->tabText(i));
    if (auto* tree = qobject_cast<const QTreeWidget*>(o)) {
        int n = 0;
        // The iterator needs a non-const tree, hence the cast. n counts nested items too, in
        // iteration order, so the keys match only while the tree holds the same items in the same
        // order before and after the switch.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
            put(100 + n++, (*it)->text(0));
    }
    for (const QObject* child : o->children())
        Collect(child, out);
}

// Captions that read the same in German, or are no words at all.
bool SameInGerman(const QString& text) {
    // Compared after trimmed(), so blanks around these words do not matter.
    static const QStringList same = {
        "Kestrune",  "Kestrune Player", "Normal",  "Radio",     "Audio",     "Streams",
        "Equalizer", "Winamp",          "Sonique", "WMP",       "BassBox",   "ID3TagV1",
        "ID3TagV2",  "OGGVorbis",       "Dsp",     "Name :",    "Version :", "Format :",
        "Link :",    "Genre :",         "Album :", "Track # :", "Tempo",     "Mono",
        "Stereo",    "Start",           "Balance", "Pause",     "Auto",      "Proxy :",
        "VBR :",     "Samples :",       "CPU",     "Kestrune:", "Konami",    "Album",
        "Genre",     "Browser"};
    // Text without two ASCII letters in a row counts as no words: "10", "-" or "x:" all pass.
    static const QRegularExpression letters("[A-Za-z]{2,}");
    // Frequencies such as "60Hz", "1 kHz" or "16000 Hz" pass; text starting with a dot or holding
    // a URL passes too.
    static const QRegularExpression frequency("^\\d+ ?k?Hz$");
    return same.contains(text.trimmed()) || !letters.match(text).hasMatch() ||
           frequency.match(text).hasMatch() || text.startsWith('.') || text.contains("://") ||
           text.startsWith("http");
}

// Copies the shipped German file into the temporary home's Lang folder before the base SetUp, so
// it is in place when the application starts. Then creates the media library so its window can be
// looked up.
class GermanApplication : public Application {
protected:
    void SetUp() override {
        QDir().mkpath(home.filePath("Lang"));
        QFile::copy(KESTRUNE_SOURCE_DIR "/resources/Lang/Deutsch.lng",
                    home.filePath("Lang/Deutsch.lng"));
        Application::SetUp();
        app->CreateMediaLibrary();
    }
};
} // namespace

TEST_F(GermanApplication, NoEnglishCaptionIsLeftInAnyWindow) {
    ASSERT_TRUE(
        dataModule->languageFolders().contains(QDir(ResourcePath() + "Lang").absolutePath()));
    // Left at -1 when not found; the check below then fails, as it also does if the German entry
    // is index 0.
    int german = -1;
    for (int i = 0; i < dataModule->languages().size(); ++i)
        if (dataModule->languages()[i].name == "Deutsch")
            german = i;
    ASSERT_GT(german, 0);

    // Every window open, the options window on each of its pages.
    TOptions* options = app->Options();
    options->show();
    PlaylistAction("Add Url")->trigger();
    // Focuses the first entry so the tag action has an entry to open.
    playlist->list()->SetFocusedIndex(0);
    PlaylistAction("File IDTags")->trigger();
    debug.show();
    app->MediaLibrary()->show();
    // Made on demand: the name dialog, a removable drive's frame, a CD drive's band.
    app->MediaLibrary()->NameDialog()->ShowFor("Rename Internal Playlist", "mine");
    app->MediaLibrary()->bands()->AddDeviceFrame(home.path());
    app->MediaLibrary()->bands()->AddCDDriveBand("/dev/sr9");
    const struct {
        const char* name;
    } windows[] = {{"TKestrune"}, {"Playlist"}, {"MediaLibrary"}, {"TEq"},    {"Visualizer"},
                   {"TOptions"},  {"EditTags"}, {"AddUrl"},       {"TDebug"}, {"NameDialog"}};
    std::map<QString, TCaptions> english;
    for (const auto& w : windows) {
        QWidget* window = TopLevel(w.name);
        ASSERT_NE(window, nullptr) << w.name;
        Collect(window, english[w.name]);
    }

    dataModule->SwitchLanguage(german);
    QTest::qWait(50);
    for (const auto& w : windows) {
        TCaptions now;
        Collect(TopLevel(w.name), now);
        QStringList left;
        // Only a key present both times with unchanged text counts; a caption that changed or
        // disappeared is not reported.
        for (const auto& [where, text] : english[w.name]) {
            auto it = now.find(where);
            if (it != now.end() && it->second == text && !SameInGerman(text))
                left << text;
        }
        left.removeDuplicates();
        EXPECT_TRUE(left.isEmpty()) << w.name << ": " << left.join(" | ").toStdString();
    }
}

TEST_F(GermanApplication, PlaylistButtonsShowTheirWholeGermanCaptionsAtTheNarrowestWidth) {
    int german = -1;
    for (int i = 0; i < dataModule->languages().size(); ++i)
        if (dataModule->languages()[i].name == "Deutsch")
            german = i;
    ASSERT_GT(german, 0);
    playlist->show();
    playlist->resize(playlist->minimumWidth(), 200);
    dataModule->SwitchLanguage(german);
    QTest::qWait(50);
    ASSERT_EQ(playlist->findChild<QPushButton*>("btnMisc")->text(), "Verschiedenes");
    const QStringList names = {"btnAdd", "btnRemove", "btnSelect", "btnMisc", "btnList"};
    for (const QString& name : names) {
        auto* b = playlist->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        // The caption, its 2-pixel padding each side and the frame fit the button.
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 6, b->width())
            << b->text().toStdString() << " in " << b->width() << " pixels";
    }
    const auto* counter = playlist->findChild<QLabel*>("lblCounter");
    EXPECT_LE(QFontMetrics(counter->font()).horizontalAdvance(counter->text()), counter->width())
        << counter->text().toStdString();
}
