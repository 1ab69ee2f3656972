// The media library's "Browser" tab: a tool bar (Backward, Forward, the
// address bar with its Go/Stop/Refresh button, Favorites, Home), the web view
// and a status bar (status text, progress gauge, resize grip).
//
// The web view comes from a module loaded the first time the tab is shown
// (web_view_loader.h). Without it the tab keeps its address bar and opens
// each address in the desktop's browser, and says so.
#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class IWebView;
class QCompleter;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedLayout;
class QStringListModel;
class QToolButton;

class TBrowserTab : public QWidget {
    Q_OBJECT
public:
    // The address button's modes.
    enum Mode { Go = 1, Stop = 2, Refresh = 3 };
    static constexpr int GripWidth = 20;

    explicit TBrowserTab(QWidget* parent = nullptr);
    ~TBrowserTab() override;

    void OpenWebPage(const QString& address);
    // The tab became the current one: the view is made (first time) and a
    // blank view opens the address bar's text, or the home page.
    void TabShown();
    void Home();

    QString AddressText() const;
    void SetAddressText(const QString& text);
    int AddressMode() const { return m_mode; }
    QStringList Visited() const;
    bool ViewTried() const { return m_viewTried; }
    IWebView* WebView() const { return m_web.get(); }
    QString HomeAddress;

    QLineEdit* addressBar() const { return m_address; }
    QToolButton* addressButton() const { return m_go; }
    QToolButton* backwardButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    QToolButton* favoritesButton() const { return m_favorites; }
    QToolButton* homeButton() const { return m_home; }
    QLabel* statusText() const { return m_status; }
    QProgressBar* gauge() const { return m_gauge; }
    QWidget* grip() const { return m_grip; }

    // The Favorites button's address (with "http://" added when it had no scheme).
    std::function<void(const QString& address)> OnAddFavorite;
    // A link to an audio stream or a playlist: the player adds and plays it.
    std::function<void(const QUrl& url)> OnMediaLink;
    std::function<void(const QString& text)> ShowMessage;
    // Where an address goes without a web view.
    std::function<bool(const QUrl& url)> OpenExternally;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void EnsureView();
    void SetMode(int mode);
    void AddressButtonClicked();
    void FavoritesClicked();
    void Progress(int progress, int maximum);
    void Remember(const QString& address);
    void Retranslate();
    void LayoutStatusBar();

    std::unique_ptr<IWebView> m_web;
    bool m_viewTried = false;
    bool m_navigated = false;
    int m_mode = Go;
    QToolButton* m_back;
    QToolButton* m_forward;
    QLineEdit* m_address;
    QToolButton* m_go;
    QToolButton* m_favorites;
    QToolButton* m_home;
    QStackedLayout* m_pages;
    QLabel* m_noView;
    QWidget* m_statusBar;
    QLabel* m_status;
    QProgressBar* m_gauge;
    QWidget* m_grip;
    QStringListModel* m_visited;
    QCompleter* m_completer;
    QPoint m_gripStart;
    QSize m_sizeAtGrip;
};
