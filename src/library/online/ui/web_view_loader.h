// Loads the web view module the first time the Browser tab needs it. The
// module is looked for in $KESTRUNE_WEBVIEW_MODULE, then next to the program;
// KESTRUNE_WEBVIEW=off skips it (the tab then opens addresses in the
// desktop's browser).
#pragma once

#include <QString>

#include <memory>

class IWebView;
class QWidget;

struct TWebViewLoad {
    std::unique_ptr<IWebView> view; // null when there is no module
    QString problem;                // why not, for the debug log
};

TWebViewLoad LoadWebView(QWidget* parent);
