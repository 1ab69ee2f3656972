// The embedded web view behind the library's "Browser" tab. The view lives in
// a module of its own (kestrune_webview.so, built on Qt WebEngine) that is
// loaded the first time the tab is shown, so the program starts without
// loading a browser engine. The interface is plain C++ (no Qt meta-objects
// cross the module boundary); events are callbacks made on the GUI thread.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

class IWebView {
public:
    virtual ~IWebView() = default;

    virtual QWidget* Widget() = 0;
    // Navigates with the given User-Agent header.
    virtual void Navigate(const QUrl& url, const QString& userAgent) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Stop() = 0;
    virtual void Refresh() = 0;
    virtual QUrl Location() const = 0;
    virtual void FocusPage() = 0;

    // Events. CommandStateChanged: command 1 = forward, 2 = back.
    std::function<void(const QString& text)> StatusTextChanged;
    std::function<void(int progress, int maximum)> ProgressChanged;
    std::function<void(int command, bool enabled)> CommandStateChanged;
    std::function<void(const QUrl& url)> NavigateComplete;
    std::function<void(const QUrl& url)> DocumentComplete;
    // A link clicked in the page, or a download it starts (with the type the
    // server announced): answers true when the program takes it (an audio
    // stream or a playlist goes to the player) and the view leaves it.
    std::function<bool(const QUrl& url, const QString& mimeType)> MediaLinkClicked;
};

// The module's entry points (extern "C", found with QLibrary::resolve).
// kestrune_web_view_abi() must answer KestruneWebViewAbi.
inline constexpr int KestruneWebViewAbi = 1;
using TWebViewAbiFn = int (*)();
using TCreateWebViewFn = IWebView* (*)(QWidget* parent);
inline constexpr const char* WebViewAbiSymbol = "kestrune_web_view_abi";
inline constexpr const char* CreateWebViewSymbol = "kestrune_create_web_view";
