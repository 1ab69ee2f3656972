/*
 * Builds the Browser tab by hand and routes addresses either into an embedded web view or out to
 * the desktop's browser. The view is made lazily by EnsureView, the first time a page is opened or
 * the tab is shown. Its callbacks then drive the address bar, the Backward/Forward buttons, the
 * progress gauge and the Go/Stop/Refresh mode of the address button. Addresses that were reached
 * are collected in m_visited, which feeds the address bar's completer. An event filter covers
 * three jobs: laying out the status bar, switching the button mode when the address bar loses
 * focus or gets a key, and resizing the window from the grip.
 */
#include "library/online/ui/browser_tab.h"

#include "app/debug_log.h"
#include "app/language.h"
#include "app/messages.h"
#include "library/online/favorite_urls.h"
#include "library/online/media_link.h"
#include "library/online/ui/web_view_loader.h"
#include "library/online/web_view.h"

#include <QCompleter>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedLayout>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Sent with every Navigate call made by OpenWebPage.
const QString UserAgent =
    QStringLiteral("Mozilla/5.0 (X11; Linux x86_64; rv:12.0) Gecko/20100101 Firefox/21.0");
// Remember keeps at most this many addresses, newest first; past the limit the oldest ones are
// dropped.
constexpr int MaxVisited = 200;

QString Text(const char* english) {
    return SectionText("MediaLib", english);
}

// The buttons take no focus on purpose. If the Go button took focus, pressing it would first move
// focus out of the address bar, and eventFilter would switch the mode to Refresh before the click
// arrived. The click would then refresh the page instead of opening the typed address.
QToolButton* ToolButton(const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}
} // namespace

// No web view is made here. The page stack starts with only the "no view" label, and
// Backward/Forward stay disabled until a view reports its command state.
TBrowserTab::TBrowserTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BrowserTab"));
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(2);
    m_back = ToolButton("btnBackward", this);
    m_back->setText(QStringLiteral("\u25C0"));
    m_back->setEnabled(false);
    m_forward = ToolButton("btnForward", this);
    m_forward->setText(QStringLiteral("\u25B6"));
    m_forward->setEnabled(false);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("AdressBar"));
    m_visited = new QStringListModel(this);
    m_completer = new QCompleter(m_visited, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_address->setCompleter(m_completer);
    // The filter watches focus-out and key presses on the address bar so the address button can
    // return to Refresh mode.
    m_address->installEventFilter(this);
    m_go = ToolButton("btnGo", this);
    m_favorites = ToolButton("btnFavorites", this);
    m_home = ToolButton("btnHome", this);
    m_home->setText(QStringLiteral("\u2302"));
    tools->addWidget(m_back);
    tools->addWidget(m_forward);
    tools->addWidget(m_address, 1);
    tools->addWidget(m_go);
    tools->addWidget(m_favorites);
    tools->addWidget(m_home);

    auto* body = new QWidget(this);
    // The label is the stack's first page. EnsureView adds the view and makes it current, so the
    // label is seen only when no view could be loaded.
    m_pages = new QStackedLayout(body);
    m_noView = new QLabel(body);
    m_noView->setObjectName(QStringLiteral("lblNoWebView"));
    m_noView->setAlignment(Qt::AlignCenter);
    m_noView->setWordWrap(true);
    m_pages->addWidget(m_noView);

    m_statusBar = new QWidget(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setFixedHeight(20);
    m_status = new QLabel(m_statusBar);
    m_status->setObjectName(QStringLiteral("StatusText"));
    m_status->setProperty("info", true); // what the page reports
    m_gauge = new QProgressBar(m_statusBar);
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setFormat(QStringLiteral("%p%"));
    m_grip = new QWidget(m_statusBar);
    m_grip->setObjectName(QStringLiteral("ResizeGrip"));
    m_grip->setCursor(Qt::SizeFDiagCursor);
    // The status bar has no layout manager, so its resize events trigger a manual relayout. Mouse
    // presses and drags on the grip resize the whole window.
    m_grip->installEventFilter(this);
    m_statusBar->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(tools);
    layout->addWidget(body, 1);
    layout->addWidget(m_statusBar);

    // This is the first default service. If that list is empty, value(0) yields an empty string,
    // and Home then does nothing.
    HomeAddress = favorites::DefaultOnlineServices().value(0);
    // This is the default outlet for addresses when there is no view; callers may replace or clear
    // it.
    OpenExternally = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    connect(m_address, &QLineEdit::returnPressed, this, [this] { OpenWebPage(m_address->text()); });
    // Typing puts the button back in Go mode, so the next click opens the typed text rather than
    // stopping or refreshing.
    connect(m_address, &QLineEdit::textEdited, this, [this] { SetMode(Go); });
    connect(m_go, &QToolButton::clicked, this, &TBrowserTab::AddressButtonClicked);
    connect(m_favorites, &QToolButton::clicked, this, &TBrowserTab::FavoritesClicked);
    connect(m_home, &QToolButton::clicked, this, &TBrowserTab::Home);
    // Both history buttons do nothing until a view exists.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_web)
            m_web->GoBack();
    });
    connect(m_forward, &QToolButton::clicked, this, [this] {
        if (m_web)
            m_web->GoForward();
    });
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TBrowserTab::Retranslate);
    Retranslate();
    SetMode(Go);
}

TBrowserTab::~TBrowserTab() {
    m_web.reset(); // the page goes before the widgets around it
}

void TBrowserTab::Retranslate() {
    m_back->setToolTip(Text("Backward"));
    m_forward->setToolTip(Text("Forward"));
    m_favorites->setText(Text("Favorites"));
    m_favorites->setToolTip(Text("Add this address to the online services"));
    m_home->setToolTip(Text("Home"));
    m_address->setToolTip(Text("Address"));
    m_noView->setText(Text("The web view is not available in this installation: addresses open in "
                           "the desktop's web browser."));
    // Reapplies the current mode so the address button's tool tip is shown in the new language.
    SetMode(m_mode);
}

// Only one load is ever attempted. The flag is set before loading, so a failed load is logged once
// and the tab stays in desktop-browser mode for good.
void TBrowserTab::EnsureView() {
    if (m_viewTried)
        return;
    m_viewTried = true;
    TWebViewLoad load = LoadWebView(this);
    if (!load.view) {
        DebugLog(QStringLiteral("Browser: ") + load.problem);
        return;
    }
    m_web = std::move(load.view);
    IWebView* web = m_web.get();
    m_pages->addWidget(web->Widget());
    m_pages->setCurrentWidget(web->Widget());
    // These callbacks capture this. The destructor drops the view first, while the labels and
    // buttons they touch still exist.
    web->StatusTextChanged = [this](const QString& text) { m_status->setText(text); };
    web->ProgressChanged = [this](int p, int max) { Progress(p, max); };
    // Command 1 drives Forward and command 2 drives Backward; any other command is ignored.
    web->CommandStateChanged = [this](int command, bool enabled) {
        if (command == 1)
            m_forward->setEnabled(enabled);
        else if (command == 2)
            m_back->setEnabled(enabled);
    };
    web->NavigateComplete = [this](const QUrl& url) {
        m_address->setText(url.toString());
        // Empty and blank pages show in the address bar but are not added to the completion list.
        if (!url.isEmpty() && url.toString() != QLatin1String("about:blank"))
            Remember(url.toString());
    };
    web->DocumentComplete = [this](const QUrl& url) {
        m_address->setText(url.toString());
        // Only a visible tab hands focus to the page, so a page finishing in the background does
        // not take the focus.
        if (m_web && isVisible())
            m_web->FocusPage();
    };
    // Returns true only when the click was passed to OnMediaLink. That needs a handler and either
    // a URL or a MIME type that counts as media; otherwise it returns false.
    web->MediaLinkClicked = [this](const QUrl& url, const QString& mime) {
        if (!OnMediaLink || !(IsMediaLink(url) || IsMediaMimeType(mime)))
            return false;
        OnMediaLink(url);
        return true;
    };
}

void TBrowserTab::OpenWebPage(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return;
    QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid())
        return;
    EnsureView();
    if (m_web) {
        // Marks that a page was asked for, so TabShown no longer treats the view's still-empty
        // location as a blank view.
        m_navigated = true;
        m_web->Navigate(url, UserAgent);
        return;
    }
    // No view: the desktop's browser shows it.
    m_address->setText(url.toString());
    Remember(url.toString());
    // A blank page is remembered but never sent to the desktop.
    if (url.toString() == QLatin1String("about:blank"))
        return;
    // A cleared OpenExternally counts as a failure and shows the "could not open" text.
    const bool opened = OpenExternally && OpenExternally(url);
    m_status->setText((opened ? Text("Opened in the desktop's web browser:")
                              : Text("The desktop's web browser could not open:")) +
                      u' ' + url.toString());
}

void TBrowserTab::TabShown() {
    EnsureView();
    if (!m_web)
        return;
    // A page asked for but not there yet counts as shown (the view reports
    // its location only once the server answers).
    const QUrl location = m_web->Location();
    // Only before the first navigation does an empty or blank location lead to loading the address
    // bar's text, or the home page when the bar is empty or blank.
    if (!m_navigated &&
        (location.isEmpty() || location.toString() == QLatin1String("about:blank"))) {
        const QString text = m_address->text().trimmed();
        if (!text.isEmpty() && text != QLatin1String("about:blank"))
            OpenWebPage(text);
        else
            Home();
    }
}

void TBrowserTab::Home() {
    OpenWebPage(HomeAddress);
}

QString TBrowserTab::AddressText() const {
    return m_address->text();
}

void TBrowserTab::SetAddressText(const QString& text) {
    m_address->setText(text);
}

QStringList TBrowserTab::Visited() const {
    return m_visited->stringList();
}

// A duplicate is not moved to the front. With [b, a], Remember("a") leaves [b, a], while
// Remember("c") gives [c, b, a]. With 200 entries, a new one pushes out the last.
void TBrowserTab::Remember(const QString& address) {
    QStringList list = m_visited->stringList();
    if (list.contains(address))
        return;
    list.prepend(address);
    while (list.size() > MaxVisited)
        list.removeLast();
    m_visited->setStringList(list);
}

// Any mode other than Stop or Refresh is shown as Go.
void TBrowserTab::SetMode(int mode) {
    m_mode = mode;
    switch (mode) {
    case Stop:
        m_go->setText(QStringLiteral("\u2715"));
        m_go->setToolTip(Text("Stop"));
        break;
    case Refresh:
        m_go->setText(QStringLiteral("\u21BB"));
        m_go->setToolTip(Text("Refresh"));
        break;
    default:
        m_go->setText(QStringLiteral("\u2192"));
        m_go->setToolTip(Text("Go"));
        break;
    }
}

// In Refresh mode without a view, the click reopens the address bar's text, which sends it to the
// desktop's browser again.
void TBrowserTab::AddressButtonClicked() {
    switch (m_mode) {
    case Stop:
        if (m_web)
            m_web->Stop();
        break;
    case Refresh:
        if (m_web)
            m_web->Refresh();
        else
            OpenWebPage(m_address->text());
        break;
    default:
        OpenWebPage(m_address->text());
        break;
    }
}

void TBrowserTab::FavoritesClicked() {
    QString text = m_address->text().trimmed();
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        text = QStringLiteral("http://") + text;
        m_address->setText(text);
    }
    if (text.compare(QLatin1String("http://"), Qt::CaseInsensitive) != 0 &&
        text.compare(QLatin1String("https://"), Qt::CaseInsensitive) != 0) {
        if (OnAddFavorite)
            OnAddFavorite(text);
    } else if (ShowMessage) {
        ShowMessage(Msg("SEnterUrl"));
    }
}

// A negative value resets the gauge. Equal values mean loading finished, so the mode becomes
// Refresh; for example p=0 and max=0 also means finished. A value below the maximum shows progress
// and sets Stop mode.
void TBrowserTab::Progress(int p, int max) {
    if (p < 0) {
        m_gauge->setRange(0, 100);
        m_gauge->setValue(0);
    } else if (p == max) {
        SetMode(Refresh);
    } else if (p < max) {
        m_gauge->setRange(0, std::max(max, 1));
        m_gauge->setValue(p);
        SetMode(Stop);
    } else {
        // When the view reports more than its maximum, the range becomes ten times the value, so
        // the gauge shows 10%. For example, p=50 and max=30 give a range of 0..500 with value 50.
        // The mode is left unchanged.
        m_gauge->setRange(0, 10 * p);
        m_gauge->setValue(p);
    }
}

bool TBrowserTab::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_statusBar && e->type() == QEvent::Resize) {
        LayoutStatusBar();
    } else if (watched == m_address) {
        // Key presses switch the mode only while the text is unmodified. After the user edits,
        // textEdited has already set Go, and later keys leave it alone.
        if (e->type() == QEvent::FocusOut)
            SetMode(Refresh);
        else if (e->type() == QEvent::KeyPress && !m_address->isModified())
            SetMode(Refresh);
    } else if (watched == m_grip &&
               (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove)) {
        QWidget* w = window();
        auto* me = static_cast<QMouseEvent*>(e);
        // A press records the start point and window size, and each drag adds the mouse's offset
        // to that size. For example, starting at (100,100) with 800x600 and moving to (130,90)
        // gives 830x590. Both events are consumed.
        if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            m_gripStart = me->globalPosition().toPoint();
            m_sizeAtGrip = w->size();
            return true;
        }
        if (e->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton)) {
            const QPoint delta = me->globalPosition().toPoint() - m_gripStart;
            w->resize(m_sizeAtGrip.width() + delta.x(), m_sizeAtGrip.height() + delta.y());
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TBrowserTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutStatusBar();
}

// The status text gets all but the last 170 px, the gauge 150 px after it, and the grip the last
// GripWidth px. For a width of 600 this gives text 430 wide from x=2, gauge at x=432 and grip at
// x=580. Below 170 px, the text width drops to 0 and the gauge starts at x=2.
void TBrowserTab::LayoutStatusBar() {
    const int w = m_statusBar->width();
    const int h = m_statusBar->height();
    m_status->setGeometry(2, 0, std::max(0, w - 170), h);
    m_gauge->setGeometry(std::max(0, w - 170) + 2, 2, 150, h - 4);
    m_grip->setGeometry(w - GripWidth, 0, GripWidth, h);
}
