// The library's Browser tab in the whole application: with the web view
// module it loads loopback pages, follows a link, goes back and forward, adds
// the page to the online services and hands a clicked station playlist to the
// player; without it, addresses go to the desktop's browser. Maximising for
// the browser ends when the Library tab comes back.
#include "library/online/ui/browser_tab.h"
#include "library/online/ui/online_services_btn.h"
#include "library/online/web_view.h"
#include "library/ui/library_bands.h"
#include "loopback_web.h"
#include "online_app.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

namespace {
using namespace online_test;

// A page that is one big link, so a click anywhere follows it.
QByteArray LinkPage(const QString& title, const QString& href) {
    // The title is used both as the page title and as the link text. The link is a block with no
    // body margin that fills the viewport, so a click at the centre of the view lands on it. Title
    // and href are put in as given, without escaping.
    return QStringLiteral("<html><head><title>%1</title></head><body style='margin:0'>"
                          "<a href='%2' style='display:block;width:100%;height:100vh'>%1</a>"
                          "</body></html>")
        .arg(title, href)
        .toUtf8();
}

class Browser : public OnlineApp {
protected:
    TBrowserTab* Tab() const { return library->Browser(); }
    QString Address() const { return Tab()->addressBar()->text(); }
    // The widget that takes the page's input events.
    QWidget* PageInput() const {
        // The view's focus proxy, when it has one, is the widget that receives the page's mouse
        // input; otherwise the view itself does.
        QWidget* view = Tab()->WebView()->Widget();
        return view->focusProxy() ? view->focusProxy() : view;
    }
    // Moves the pointer to the centre and clicks there, which on a LinkPage is always on the link.
    void ClickPage() {
        QWidget* input = PageInput();
        QTest::mouseMove(input, input->rect().center());
        QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
    }
    // The loopback server lives as long as the test, so its pages and station stay reachable until
    // the fixture is torn down.
    TLoopbackWeb web;
};

TEST_F(Browser, LoadsFollowsGoesBackAndHandsAStationToThePlayer) {
#ifndef KESTRUNE_WEBVIEW_MODULE
    GTEST_SKIP() << "built without the web view module";
#else
    // Puts the build's module value into the environment under the same name before Start.
    qputenv("KESTRUNE_WEBVIEW_MODULE", KESTRUNE_WEBVIEW_MODULE);
    web.Station("/live", {"Browser Station", Mp3Tone(home.filePath("s.mp3"), 880, 30)});
    // A one-entry .pls playlist whose only file is the /live station.
    web.Page("/station.pls", "audio/x-scpls",
             "[playlist]\nNumberOfEntries=1\nFile1=" + web.Url("/live").toUtf8() + "\n");
    // Clicking page one goes to page two, and clicking page two goes to the playlist.
    web.Page("/one.html", "text/html", LinkPage("One", "/two.html"));
    web.Page("/two.html", "text/html", LinkPage("Two", "/station.pls"));
    Start();
    library->resize(900, 600);
    library->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(library));

    // Opening a web page also makes the Browser tab the current tab.
    library->OpenWebPage(web.Url("/one.html"));
    EXPECT_EQ(library->Tabs()->currentWidget(), Tab());
    ASSERT_NE(Tab()->WebView(), nullptr) << "the web view module did not load";
    // The wait needs both the address and the Refresh mode.
    ASSERT_TRUE(WaitFor([&] {
        return Address() == web.Url("/one.html") && Tab()->AddressMode() == TBrowserTab::Refresh;
    })) << Address().toStdString();
    // A first page in a fresh history leaves both back and forward disabled.
    EXPECT_FALSE(Tab()->backwardButton()->isEnabled());
    EXPECT_FALSE(Tab()->forwardButton()->isEnabled());
    EXPECT_TRUE(library->MaximizeButton()->isVisible());

    // A click on the page's link.
    ASSERT_TRUE(WaitFor([&] {
        // Clicks are retried every 300 ms in case the page does not yet take input. Once the
        // address has changed no more clicks are made, because a click on page two would follow
        // its link to the playlist.
        if (Address() == web.Url("/two.html"))
            return true;
        ClickPage();
        QTest::qWait(300);
        return Address() == web.Url("/two.html");
    })) << Address().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Tab()->backwardButton()->isEnabled(); }));
    // The page left behind is recorded as visited.
    EXPECT_TRUE(Tab()->Visited().contains(web.Url("/one.html")));

    QTest::mouseClick(Tab()->backwardButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Address() == web.Url("/one.html"); }))
        << Address().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Tab()->forwardButton()->isEnabled(); }));
    QTest::mouseClick(Tab()->forwardButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] {
        return Address() == web.Url("/two.html") && Tab()->AddressMode() == TBrowserTab::Refresh;
    }));

    // "Favorites" adds the page to the band.
    QTest::mouseClick(Tab()->favoritesButton(), Qt::LeftButton);
    // The newly added service is the last band button and holds the current page's address; the
    // band is expanded to show it.
    const auto buttons = library->bands()->OnlineServiceButtons();
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_EQ(buttons.last()->Address(), web.Url("/two.html"));
    EXPECT_TRUE(library->bands()->OnlineServices()->IsExpanded());

    // The station playlist's link goes to the player, not to the page.
    TPlaylist* list = app->PlaylistWindow()->list();
    // Again the click is repeated until the playlist gains an entry, and then it stops.
    ASSERT_TRUE(WaitFor([&] {
        if (list->Count() > 0)
            return true;
        ClickPage();
        QTest::qWait(300);
        return list->Count() > 0;
    }));
    // The entry is the playlist's address, not the /live stream it lists.
    EXPECT_EQ(list->EntryAt(0)->fileName(), web.Url("/station.pls"));
    ASSERT_TRUE(WaitFor([&] { return player->IsPlaying() && web.Requests("/live") > 0; }));
    EXPECT_EQ(player->CurrentEntry(), list->EntryAt(0));
    // The page stays on page two, so the link did not navigate the view.
    EXPECT_EQ(Address(), web.Url("/two.html"));
    // Stops playback so the stream does not outlast the test.
    player->StopMedia();
#endif
}

TEST_F(Browser, WithoutTheWebViewAddressesOpenInTheDesktopsBrowser) {
    // With the web view turned off, the tab shows a notice instead of a page.
    qputenv("KESTRUNE_WEBVIEW", "off");
    Start();
    QList<QUrl> opened;
    // Replaces the external opener so each address is recorded, not handed to a real browser;
    // returning true reports success.
    Tab()->OpenExternally = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    library->show();
    library->Tabs()->setCurrentWidget(Tab());
    EXPECT_EQ(Tab()->WebView(), nullptr);
    EXPECT_TRUE(Tab()->findChild<QLabel*>("lblNoWebView")->isVisible());
    Tab()->addressBar()->setText("radio.example/list");
    QTest::keyClick(Tab()->addressBar(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl("http://radio.example/list"));
    EXPECT_EQ(Address(), "http://radio.example/list");
    EXPECT_TRUE(Tab()->statusText()->text().contains("desktop's web browser"));
    // A band button opens its address the same way.
    QTest::mouseClick(library->bands()->OnlineServiceButtons().first(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    // The first band button holds the first built-in online service.
    EXPECT_EQ(opened[1], QUrl(favorites::DefaultOnlineServices().first()));
    qunsetenv("KESTRUNE_WEBVIEW");
}

TEST_F(Browser, MaximisedForTheBrowserUntilTheLibraryTabComesBack) {
    qputenv("KESTRUNE_WEBVIEW", "off");
    Start();
    Tab()->OpenExternally = [](const QUrl&) { return true; };
    // Sets a known normal geometry so it can be compared after maximising ends.
    library->setGeometry(100, 120, 640, 300);
    library->show();
    const QRect normal = library->geometry();
    // The maximise button appears only while the Browser tab is current.
    EXPECT_FALSE(library->MaximizeButton()->isVisible());
    library->Tabs()->setCurrentWidget(Tab());
    ASSERT_TRUE(library->MaximizeButton()->isVisible());
    QTest::mouseClick(library->MaximizeButton(), Qt::LeftButton);
    EXPECT_TRUE(library->BrowserFullscreen());
    // Maximising fills the screen's available area, not the whole screen.
    EXPECT_EQ(library->geometry(), library->screen()->availableGeometry());
    // Index 0 is the Library tab; returning to it ends maximising and restores the normal bounds.
    library->Tabs()->setCurrentIndex(0);
    EXPECT_FALSE(library->BrowserFullscreen());
    EXPECT_EQ(library->geometry(), normal);
    EXPECT_FALSE(library->MaximizeButton()->isVisible());

    // The status bar's rightmost 20 pixels resize the window.
    library->Tabs()->setCurrentWidget(Tab());
    QWidget* grip = Tab()->grip();
    // The grip is GripWidth wide and sits against its parent's right edge.
    EXPECT_EQ(grip->width(), TBrowserTab::GripWidth);
    EXPECT_EQ(grip->geometry().right(), grip->parentWidget()->width() - 1);
    const QSize before = library->size();
    const QPoint at = grip->rect().center();
    // Events are sent to the grip directly so the move carries a held left button. The window
    // grows by the same 60 by 40 pixels the pointer moved.
    QMouseEvent press(QEvent::MouseButtonPress, at, grip->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &press);
    const QPoint to = at + QPoint(60, 40);
    QMouseEvent move(QEvent::MouseMove, to, grip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grip, &move);
    EXPECT_EQ(library->size(), before + QSize(60, 40));
    library->Tabs()->setCurrentIndex(0);
    library->resize(before);

    // Closing while maximised keeps the normal bounds and the state.
    library->Tabs()->setCurrentWidget(Tab());
    // Maximises again and then closes, so the settings are written while maximised.
    QTest::mouseClick(library->MaximizeButton(), Qt::LeftButton);
    Close();
    const QByteArray config = ReadAll(home.filePath("config.ini"));
    // Either form of a true value is accepted in the written config.
    EXPECT_TRUE(config.contains("Fullscreen=1") || config.contains("Fullscreen=true"))
        << config.constData();
    // The stored width is the normal 640, not the maximised width.
    EXPECT_TRUE(config.contains("Width=640")) << config.constData();
    // Tab index 1 is the Browser tab, saved as the current tab.
    EXPECT_TRUE(config.contains("TabIndex=1"));
    qunsetenv("KESTRUNE_WEBVIEW");
}

} // namespace
