/*
 * Reads and writes favourite address lists kept as sections of an INI file in the application
 * folder. Load parses the whole file unless it is missing, larger than 16 MiB or cannot be opened.
 * ReadSection takes the url<N> keys with N from 1 to `total`, orders them by N and keeps the sound
 * addresses. WriteSection changes one section of the loaded document under a process-wide mutex,
 * skips the write when the serialized bytes equal the file, and keeps a damaged file aside before
 * the atomic replace. The rest normalise and test addresses.
 */
#include "library/online/favorite_urls.h"

#include "app/app_path.h"
#include "app/ini_document.h"
#include "app/safe_file.h"

#include <QFile>
#include <QUrl>

#include <map>
#include <mutex>

namespace favorites {

namespace {
// A favourites file is a few kilobytes; one far bigger is not read as one.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Serialises WriteSection's load-change-write, so two writers in this process do not lose each
// other's section.
std::mutex g_writeMutex;

bool IsSoundAddress(const QString& text) {
    if (text.isEmpty() || text.size() > MaxAddressLength)
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c == QChar(0x7f))
            return false;
    return true;
}

// The url index of a key "url<N>" (N ≥ 1), or 0.
qint64 UrlIndex(const QString& key) {
    if (key.size() < 4 || !key.startsWith(QLatin1String("url"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const qint64 n = key.mid(3).toLongLong(&ok);
    // The prefix ignores case, so "URL3" gives 3. The round-trip comparison refuses digits that
    // toLongLong accepts but that are not the plain number, such as "url01"; "url0" gives 0 as
    // well.
    return ok && n > 0 && key.mid(3) == QString::number(n) ? n : 0;
}

struct Loaded {
    bool exists = false;
    bool readable = true; // false: too big or cannot be opened
    QByteArray raw;
    TIniDocument doc;
};

Loaded Load(const QString& file) {
    Loaded l;
    QFile f(file);
    l.exists = f.exists();
    if (!l.exists)
        return l;
    // A file too big or unopenable counts as present but unreadable, with `raw` left empty.
    if (f.size() > MaxFileSize || !f.open(QIODevice::ReadOnly)) {
        l.readable = false;
        return l;
    }
    l.raw = f.readAll();
    l.doc = TIniDocument::Parse(l.raw);
    return l;
}
} // namespace

QString FileName() {
    return ApplicationPath() + QStringLiteral("ksfavoriteurls.ini");
}

QStringList DefaultOnlineServices() {
    return {QStringLiteral("https://www.radio-browser.info/"),
            QStringLiteral("https://somafm.com/")};
}

QStringList DefaultStations() {
    return {QStringLiteral("http://www.radioparadise.com/m3u/mp3-128.m3u"),
            QStringLiteral("https://somafm.com/groovesalad.pls")};
}

QStringList ReadSection(const QString& file, const QString& section) {
    const Loaded l = Load(file);
    if (!l.exists || !l.readable || !l.doc.HasSection(section))
        return {};
    bool ok = false;
    // A missing or non-numeric `total` fails the conversion, and the section reads as empty.
    const qint64 total =
        l.doc.Value(section, QStringLiteral("total")).value_or(QString()).trimmed().toLongLong(&ok);
    if (!ok || total <= 0)
        return {};
    // Only the keys present are visited, so a huge total costs nothing.
    std::map<qint64, QString> byIndex;
    for (const QString& key : l.doc.Keys(section)) {
        const qint64 n = UrlIndex(key);
        // Keys beyond `total` are skipped. When two keys give the same N (say "url2" and "URL2"),
        // the one visited first wins.
        if (n == 0 || n > total || byIndex.count(n))
            continue;
        byIndex[n] = l.doc.Value(section, key).value_or(QString()).trimmed();
    }
    QStringList urls;
    // std::map visits N in ascending order, so url10 follows url9 and gaps are simply skipped.
    for (const auto& [n, value] : byIndex)
        if (IsSoundAddress(value))
            urls << value;
    return urls;
}

bool WriteSection(const QString& file, const QString& section, const QStringList& urls,
                  bool totalFirst) {
    std::lock_guard lock(g_writeMutex);
    Loaded l = Load(file);
    // An unreadable file is replaced by an empty document, so its other sections are lost too;
    // that is why it counts as damaged.
    const bool damaged = l.exists && (!l.readable || l.doc.JunkLines() > 0);
    if (!l.readable)
        l.doc = TIniDocument{};
    const QString total = QString::number(urls.size());
    if (totalFirst)
        l.doc.SetValue(section, QStringLiteral("total"), total);
    // Shrinking from five addresses to three overwrites url1..url3 and sets total to 3; any url4
    // and url5 already in the file stay, but ReadSection no longer reads them.
    for (qsizetype i = 0; i < urls.size(); ++i)
        l.doc.SetValue(section, QStringLiteral("url%1").arg(i + 1), urls[i]);
    if (!totalFirst)
        l.doc.SetValue(section, QStringLiteral("total"), total);
    const QByteArray data = l.doc.Serialize();
    // An unchanged file is not rewritten, and the call still succeeds.
    if (l.exists && l.readable && data == l.raw)
        return true;
    // What could not be read is dropped by the rewrite: the old file goes aside first.
    if (damaged && KeepAside(file).isEmpty())
        return false;
    return WriteFileAtomically(file, data);
}

QString WithWebScheme(const QString& text) {
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return text;
    return QStringLiteral("http://") + text;
}

int IndexOfFavorite(const QStringList& list, const QString& text) {
    // Only `text` is normalised; list items are compared as stored, ignoring case.
    const QString wanted = WithWebScheme(text);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool IsAcceptableUrl(const QString& text) {
    // StrictMode makes malformed input invalid instead of corrected, and the host test refuses
    // addresses such as "http:/path".
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace favorites
