// The add-address dialog: the "http://" rule, the two messages, what is
// added, and very long input.
#include "ordering_env.h"
#include "playlist/ordering/add_url_rules.h"
#include "playlist/ordering/ui/add_url_dialog.h"
#include "playlist/ordering/ui/playlist_ordering.h"
#include "playlist/ui/playlist_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

// Expands to LeakSanitizer's default suppressions for this binary, ignoring leaks reported inside
// the Qt GUI and font libraries.
KESTRUNE_QT_FONT_LEAK_SUPPRESSIONS

namespace {

class AddUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        dialog.AddAddress = [this](const QString& a) { added << a; };
        dialog.ShowMessage = [this](const QString& m) { messages << m; };
        dialog.ShowDialog();
    }
    // Reopens the dialog when an earlier add closed it, then sets the text and runs the same
    // handler a click would.
    void Type(const QString& text) {
        if (!dialog.isVisible())
            dialog.ShowDialog();
        dialog.edit()->setText(text);
        dialog.AddUrlClick();
    }

    TAddUrl dialog;
    QStringList added, messages;
};

TEST_F(AddUrlTest, RulesTable) {
    struct Case {
        QString typed;
        QString added;   // empty: nothing added
        QString message; // empty: no message
    } cases[] = {
        {"", "", "You must enter a url."},
        {"http://", "", "You must enter a url."},
        {"https://", "", "You must enter a url."},
        {"radio.example.com:8000/live", "http://radio.example.com:8000/live", ""},
        {"HTTP://Example.com/a.mp3", "HTTP://Example.com/a.mp3", ""},
        {"https://example.com/list.pls", "https://example.com/list.pls", ""},
        {"HTTP://", "", "Invalid Url: HTTP://"},
        {"http://exa mple.com/", "", "Invalid Url: http://exa mple.com/"},
    };
    for (const Case& c : cases) {
        // Clearing both lists makes each case see only its own adds and messages.
        added.clear();
        messages.clear();
        Type(c.typed);
        EXPECT_EQ(added, c.added.isEmpty() ? QStringList() : QStringList{c.added})
            << c.typed.toStdString();
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.typed.toStdString();
        // A message keeps the dialog open with the text to correct; an add closes it.
        EXPECT_EQ(dialog.isVisible(), !c.message.isEmpty()) << c.typed.toStdString();
        // After an add, the field is left empty.
        if (c.message.isEmpty())
            EXPECT_TRUE(dialog.edit()->text().isEmpty());
        else
            EXPECT_EQ(dialog.edit()->text(), c.typed);
    }
}

// The first show fills in the scheme; showing again while the dialog is visible keeps the
// half-typed text.
TEST_F(AddUrlTest, ShowingStartsWithTheSchemeAndLeavesAVisibleDialogAlone) {
    EXPECT_EQ(dialog.edit()->text(), "http://");
    dialog.edit()->setText("http://half");
    dialog.ShowDialog();
    EXPECT_EQ(dialog.edit()->text(), "http://half");
}

TEST_F(AddUrlTest, TenThousandCharacterAddressesAreHandled) {
    // This is 19 + 10000 characters, accepted whole by the dialog itself.
    const QString longPath = "http://example.com/" + QString(10000, u'a');
    Type(longPath);
    EXPECT_EQ(added, QStringList{longPath});
    const QString garbage(10000, u'%');
    Type(garbage);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Invalid Url: http://%%%"));
}

TEST(AddUrlInWindow, AddsToThePlaylistWithItsNameRulesAndCutsLongAddresses) {
    EnsureTestApplication();
    QTemporaryDir home;
    TPlaylistWindow window(home.path() + u'/', home.path() + "/config.ini");
    // The ordering is parented to the window, which owns and frees it. Creating it is what sets
    // the window's OnAddUrl.
    auto* ordering = new TPlaylistOrdering(&window);
    ASSERT_TRUE(window.OnAddUrl);
    window.OnAddUrl();
    TAddUrl* dialog = ordering->AddUrlDialog();
    ASSERT_TRUE(dialog->isVisible());
    dialog->ShowMessage = [](const QString&) {};
    dialog->edit()->setText("radio.example.com/Alpha-Song.mp3");
    dialog->AddUrlClick();
    // This address is 10019 characters long, but the playlist stores only its first 255.
    const QString longAddress = "http://example.com/" + QString(10000, u'b');
    window.OnAddUrl();
    dialog->edit()->setText(longAddress);
    dialog->AddUrlClick();

    TPlaylist* list = window.list();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->EntryAt(0)->FileName.get(), "http://radio.example.com/Alpha-Song.mp3");
    EXPECT_EQ(list->EntryAt(0)->Ext.get(), ".mp3");
    EXPECT_EQ(list->EntryAt(0)->Length, 0);
    EXPECT_EQ(list->EntryAt(1)->FileName.get(), longAddress.left(255));
    // Closing the window frees the dialog.
    window.close();
    // After the window closes, no address dialog remains among its children.
    EXPECT_EQ(window.findChild<TAddUrl*>(), nullptr);
}

} // namespace

namespace {
// The visible, modeless notice box under parent showing text, if any.
QMessageBox* NoticeShowing(QWidget* parent, const QString& text) {
    for (auto* box : parent->findChildren<QMessageBox*>())
        if (box->isVisible() && box->text().startsWith(text))
            return box;
    return nullptr;
}
} // namespace

// The address dialog's and the playlist window's messages leave the caller
// running (no nested event loop that a hand-over or a close would wait on).
TEST(AddUrlInWindow, MessagesAreModeless) {
    EnsureTestApplication();
    QTemporaryDir home;
    TPlaylistWindow window(home.path() + u'/', home.path() + "/config.ini");
    auto* ordering = new TPlaylistOrdering(&window);
    window.OnAddUrl();
    TAddUrl* dialog = ordering->AddUrlDialog();
    dialog->edit()->setText("http://%%%");
    dialog->AddUrlClick(); // returns without a click on the box
    QMessageBox* invalid = NoticeShowing(dialog, "Invalid Url");
    ASSERT_NE(invalid, nullptr);
    EXPECT_FALSE(invalid->isModal());
    // No modal widget is active, so nothing is blocking in a nested loop.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Emitting the list's error signal directly makes the window show its notice.
    Q_EMIT window.list()->errorMessage("Damaged playlist");
    QMessageBox* damaged = NoticeShowing(&window, "Damaged playlist");
    ASSERT_NE(damaged, nullptr);
    EXPECT_FALSE(damaged->isModal());
    damaged->button(QMessageBox::Ok)->click(); // dismissed: the box goes away
    // Delivering posted deferred deletions first means a box removed by a deferred delete is no
    // longer found among the children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NoticeShowing(&window, "Damaged playlist"), nullptr);
}
