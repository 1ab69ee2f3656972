/*
 * Converts file names to and from clipboard or drag data, and asks the desktop to show a file.
 * FileListMimeData packs names three ways: as URLs, as a copied-files list and as plain text.
 * CopyFilesToClipboard hands that object to the clipboard, which takes it over. FileNamesOf
 * prefers a URL list and falls back to plain-text lines. ShowInFolder calls the file manager over
 * the session bus without waiting, and opens the folder itself when that is not possible.
 */
#include "playlist/ui/file_commands.h"

#include "app/media_catalogue.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {
QUrl UrlOf(const QString& name) {
    if (name.contains(QStringLiteral("://")))
        return QUrl(name);
    return QUrl::fromLocalFile(name);
}
} // namespace

QMimeData* FileListMimeData(const QStringList& names) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    // The copied-files form is the word "copy" followed by one encoded URL per line.
    QByteArray copied = "copy";
    for (const QString& name : names) {
        const QUrl url = UrlOf(name);
        urls << url;
        copied += '\n' + url.toEncoded();
    }
    mime->setUrls(urls);
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    // The plain-text form keeps the names exactly as given, addresses included.
    mime->setText(names.join(u'\n'));
    return mime;
}

void CopyFilesToClipboard(const QStringList& names) {
    if (names.isEmpty())
        return;
    QApplication::clipboard()->setMimeData(FileListMimeData(names));
}

QStringList FileNamesOf(const QMimeData* mime) {
    QStringList names;
    if (!mime)
        return names;
    // When the data carries URLs, the text is never read. Any URL that is neither a local file nor
    // accepted by IsStreamUrl is dropped.
    if (mime->hasUrls()) {
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile())
                names << url.toLocalFile();
            else if (IsStreamUrl(url.toString()))
                names << url.toString();
        }
        return names;
    }
    // Each line is trimmed first, so a trailing carriage return from CRLF text does not spoil the
    // existence test.
    for (const QString& raw : mime->text().split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (QFileInfo::exists(line) || IsStreamUrl(line))
            names << line;
    }
    return names;
}

QStringList PastedFileNames() {
    return FileNamesOf(QApplication::clipboard()->mimeData());
}

bool ShowInFolder(const QString& fileName) {
    const QFileInfo info(fileName);
    // Empty names, addresses and files that no longer exist return false before any bus traffic.
    if (fileName.isEmpty() || fileName.contains(QStringLiteral("://")) || !info.exists())
        return false;
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // With no session bus the folder is opened directly, and that still counts as success.
        QDesktopServices::openUrl(folder);
        return true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs and a startup id, which is sent here as an empty string.
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Asynchronous: a slow or absent file manager never holds up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
    // The watcher hangs off the application object and deletes itself when the reply or the 5000
    // ms timeout arrives; an error opens the folder instead. The true returned below only means a
    // request went out.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp,
                     [folder](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             QDesktopServices::openUrl(folder);
                         w->deleteLater();
                     });
    return true;
}
