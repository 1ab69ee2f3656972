// The library's web view on Qt WebEngine, built as a module of its own and
// loaded on first use (see web_view.h). Pop-up windows never open; a link to
// an audio stream or a playlist is offered to the program before the page
// follows or downloads it.
#include "library/online/web_view.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

namespace {

void AddChromiumFlag(QByteArray& flags, const char* flag) {
    if (!flags.contains(flag))
        flags += QByteArray(flags.isEmpty() ? "" : " ") + flag;
}

// Before the first view: the engine reads these once.
void PrepareEngineOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Chromium's sandbox refuses to run as root.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        AddChromiumFlag(flags, "--no-sandbox");
    }
    // Without a display there is no GPU to share: software drawing.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
        qEnvironmentVariableIsSet("KESTRUNE_WEBVIEW_SOFTWARE")) {
        AddChromiumFlag(flags, "--disable-gpu");
        AddChromiumFlag(flags, "--disable-gpu-compositing");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

class TWebEngineView;

class TMediaAwarePage : public QWebEnginePage {
public:
    TMediaAwarePage(QWebEngineProfile* profile, TWebEngineView* owner, QObject* parent)
        : QWebEnginePage(profile, parent), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Pop-ups never open.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    TWebEngineView* m_owner;
};

class TWebEngineView final : public IWebView {
public:
    explicit TWebEngineView(QWidget* parent) {
        PrepareEngineOnce();
        m_view = new QWebEngineView(parent);
        m_view->setObjectName(QStringLiteral("WebBrowser"));
        // Off the record: nothing of the pages is kept on disk.
        m_profile = new QWebEngineProfile(m_view);
        m_page = new TMediaAwarePage(m_profile, this, m_view);
        m_view->setPage(m_page);
        QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view, [this] {
            if (ProgressChanged)
                ProgressChanged(0, 100);
        });
        QObject::connect(m_page, &QWebEnginePage::loadProgress, m_view, [this](int p) {
            if (ProgressChanged)
                ProgressChanged(p, 100);
        });
        QObject::connect(m_page, &QWebEnginePage::urlChanged, m_view, [this](const QUrl& url) {
            if (NavigateComplete)
                NavigateComplete(url);
            ReportHistory();
        });
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [this](bool) {
            if (ProgressChanged)
                ProgressChanged(100, 100);
            if (DocumentComplete)
                DocumentComplete(m_page->url());
            ReportHistory();
        });
        QObject::connect(m_page, &QWebEnginePage::linkHovered, m_view, [this](const QString& link) {
            if (StatusTextChanged)
                StatusTextChanged(link);
        });
        QObject::connect(m_profile, &QWebEngineProfile::downloadRequested, m_view,
                         [this](QWebEngineDownloadRequest* download) {
                             // Nothing is saved by the view; media go to the player.
                             const QUrl url = download->url();
                             download->cancel();
                             if (MediaLinkClicked)
                                 MediaLinkClicked(url, download->mimeType());
                         });
    }
    ~TWebEngineView() override {
        // The page goes before its profile (a child of the view).
        delete m_page;
        m_page = nullptr;
        delete m_view;
    }

    QWidget* Widget() override { return m_view; }
    void Navigate(const QUrl& url, const QString& userAgent) override {
        if (!userAgent.isEmpty())
            m_profile->setHttpUserAgent(userAgent);
        m_view->load(url);
    }
    void GoBack() override { m_view->back(); }
    void GoForward() override { m_view->forward(); }
    void Stop() override { m_view->stop(); }
    void Refresh() override { m_view->reload(); }
    QUrl Location() const override { return m_page ? m_page->url() : QUrl(); }
    void FocusPage() override { m_view->setFocus(Qt::OtherFocusReason); }

    bool OfferLink(const QUrl& url) { return MediaLinkClicked && MediaLinkClicked(url, QString()); }

private:
    void ReportHistory() {
        if (!CommandStateChanged || !m_page)
            return;
        CommandStateChanged(1, m_page->history()->canGoForward());
        CommandStateChanged(2, m_page->history()->canGoBack());
    }

    QPointer<QWebEngineView> m_view;
    QWebEngineProfile* m_profile;
    QPointer<TMediaAwarePage> m_page;
};

bool TMediaAwarePage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                              bool isMainFrame) {
    if (type == NavigationTypeLinkClicked && m_owner->OfferLink(url))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

} // namespace

extern "C" Q_DECL_EXPORT int kestrune_web_view_abi() {
    return KestruneWebViewAbi;
}

extern "C" Q_DECL_EXPORT IWebView* kestrune_create_web_view(QWidget* parent) {
    return new TWebEngineView(parent);
}
