/*
 * Finds, loads and checks the optional web view module, then asks it for one view. LoadWebView
 * tries each gate in turn (the off switch, the file chosen by ModulePath, the load, the ABI check,
 * the factory), and any gate that fails leaves view null and problem set.
 */
#include "library/online/ui/web_view_loader.h"

#include "library/online/web_view.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace {
QString ModulePath() {
    const QString fromEnv = qEnvironmentVariable("KESTRUNE_WEBVIEW_MODULE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kestrune_webview.so");
}
} // namespace

TWebViewLoad LoadWebView(QWidget* parent) {
    TWebViewLoad result;
    if (qEnvironmentVariable("KESTRUNE_WEBVIEW") == QLatin1String("off")) {
        result.problem = QStringLiteral("the web view is switched off (KESTRUNE_WEBVIEW=off)");
        return result;
    }
    const QString path = ModulePath();
    if (!QFileInfo::exists(path)) {
        result.problem = QStringLiteral("no web view module at ") + path;
        return result;
    }
    // Loaded once and kept: a browser engine cannot be unloaded safely.
    static QLibrary library;
    if (!library.isLoaded()) {
        library.setFileName(path);
        if (!library.load()) {
            result.problem = library.errorString();
            return result;
        }
    }
    const auto abi = reinterpret_cast<TWebViewAbiFn>(library.resolve(WebViewAbiSymbol));
    const auto create = reinterpret_cast<TCreateWebViewFn>(library.resolve(CreateWebViewSymbol));
    // Both entry points must resolve and the module must report KestruneWebViewAbi (1); otherwise
    // no view is created.
    if (!abi || !create || abi() != KestruneWebViewAbi) {
        result.problem =
            QStringLiteral("the web view module at %1 does not match this program").arg(path);
        return result;
    }
    result.view.reset(create(parent));
    if (!result.view)
        result.problem = QStringLiteral("the web view module made no view");
    return result;
}
