/*
 * Keeps three XDG files in step with the association check boxes. The desktop entry lists every
 * wanted MIME type. The user's mimeapps.list puts that entry first under Default Applications and
 * Added Associations. A shared-mime-info package defines types for extensions the MIME database
 * does not know. Apply works out the wanted and unwanted types from the catalogue and edits the
 * parsed mimeapps.list. It then rewrites the package and the desktop entry, writes mimeapps.list
 * only when its text changed, and finally runs the cache tools if enabled. IsAssociated reads the
 * same files back.
 */
#include "options/file_associations.h"

#include "app/media_catalogue.h"
#include "app/safe_file.h"
#include "options/mime_apps_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace {
const QString kDesktopName = QStringLiteral("kestrune.desktop");
const QString kDefaults = QStringLiteral("Default Applications");
const QString kAdded = QStringLiteral("Added Associations");
constexpr qint64 kMaxListSize = 4 * 1024 * 1024;

QByteArray ReadSmall(const QString& name) {
    QFile f(name);
    // A file over the size cap, or one that cannot be opened, reads as empty, so callers see no
    // content rather than an error.
    if (f.size() > kMaxListSize || !f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool WriteWhole(const QString& name, const QByteArray& data) {
    // Parent folders are created first; any write failure is reported by the atomic write.
    QDir().mkpath(QFileInfo(name).absolutePath());
    return WriteFileAtomically(name, data);
}

// The type we give an extension the desktop has no type for.
QString OwnMimeType(const QString& ext) {
    QString e = ext;
    // Example: "mp+" gives "application/x-kestrune-mpplus", "kvl" gives
    // "application/x-kestrune-kvl".
    return QStringLiteral("application/x-kestrune-") + e.replace('+', QStringLiteral("plus"));
}

// Exec arguments are quoted by the desktop entry rules.
QString QuotedExec(const QString& program) {
    QString p = program;
    // Backslashes are escaped first, so the backslashes added for quote, backtick and dollar are
    // not doubled again; "a$b" becomes a\$b.
    p.replace('\\', QStringLiteral("\\\\"))
        .replace('"', QStringLiteral("\\\""))
        .replace('`', QStringLiteral("\\`"))
        .replace('$', QStringLiteral("\\$"));
    // Doubling keeps a literal percent from being read as a field code: "/opt/50%/k" becomes
    // "/opt/50%%/k".
    p.replace('%', QStringLiteral("%%"));
    return '"' + p + '"';
}

void RunIfPresent(const QString& tool, const QStringList& args) {
    // A missing tool is skipped silently; a found one runs detached and is not waited for.
    const QString path = QStandardPaths::findExecutable(tool);
    if (!path.isEmpty())
        QProcess::startDetached(path, args);
}
} // namespace

const QStringList& AssociableExtensions() {
    static const QStringList exts = {
        "kvl", "pls",  "m3u", "mp1", "mp2", "mp3",  "wav", "ogg", "xm",   "it",
        "mod", "mo3",  "s3m", "mtm", "umx", "mp+",  "mpp", "mpc", "aiff", "aif",
        "wma", "midi", "mid", "rmi", "kar", "flac", "cda", "ofr", "ofs",  "wv",
        "spx", "au",   "snd", "ape", "mac", "aac",  "m4a", "ac3", "tta",  "zip",
    };
    return exts;
}

QString AssociationBoxName(const QString& ext) {
    QString e = ext;
    e.replace('+', QStringLiteral("plus"));
    // Example: "mp3" gives "FileAssMp3"; "+" is spelt out first, so "mp+" gives "FileAssMpplus".
    return QStringLiteral("FileAss") + e.left(1).toUpper() + e.mid(1);
}

QString AssociationCaption(const QString& ext) {
    return '.' + ext.left(1).toUpper() + ext.mid(1);
}

QString AssociationMimeType(const QString& ext) {
    // Matched by extension only, through a dummy file name; the file need not exist.
    static QMimeDatabase db;
    const QMimeType t =
        db.mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    // An unknown extension, the default type or the plain-text fallback counts as no real type, so
    // our own type is used instead.
    if (!t.isValid() || t.isDefault() || t.name() == QLatin1String("text/plain"))
        return OwnMimeType(ext);
    return t.name();
}

TFileAssociations::TFileAssociations(QString dataHome, QString configHome, QString program)
    : m_dataHome(std::move(dataHome)), m_configHome(std::move(configHome)),
      m_program(std::move(program)) {}

TFileAssociations TFileAssociations::FromEnvironment(const QString& program) {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return TFileAssociations(data, config, program);
}

QString TFileAssociations::desktopFile() const {
    return m_dataHome + QStringLiteral("/applications/") + kDesktopName;
}

QString TFileAssociations::mimeAppsFile() const {
    return m_configHome + QStringLiteral("/mimeapps.list");
}

QStringList TFileAssociations::OurMimeTypes() const {
    // Only the first MimeType= line counts; mid(9) skips that key, and a missing desktop file
    // yields no types.
    for (const QString& line : QString::fromUtf8(ReadSmall(desktopFile())).split('\n'))
        if (line.startsWith(QLatin1String("MimeType=")))
            return line.mid(9).split(';', Qt::SkipEmptyParts);
    return {};
}

bool TFileAssociations::IsAssociated(const QString& ext) const {
    const QString mime = AssociationMimeType(ext);
    if (!OurMimeTypes().contains(mime))
        return false;
    const TMimeAppsList list = TMimeAppsList::Parse(ReadSmall(mimeAppsFile()));
    const QStringList defaults = list.Values(kDefaults, mime);
    // Being listed anywhere is not enough: our entry must be the first default for the type.
    return !defaults.isEmpty() && defaults.first() == kDesktopName;
}

bool TFileAssociations::WriteDesktopFile(const QStringList& mimeTypes, int iconIndex) const {
    // With no wanted types the desktop entry is removed instead of being written empty.
    if (mimeTypes.isEmpty()) {
        QFile::remove(desktopFile());
        return true;
    }
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Kestrune\n"
                                  "GenericName=Media Player\n"
                                  "Categories=AudioVideo;Audio;Player;\n"
                                  "Terminal=false\n");
    // %F lets the desktop pass several files in one start.
    text += QStringLiteral("Exec=") + QuotedExec(m_program) + QStringLiteral(" %F\n");
    text += QStringLiteral("Icon=kestrune\n");
    text += QStringLiteral("X-Kestrune-Icon=") + QString::number(iconIndex) + '\n';
    // Each type, the last included, is followed by ';'.
    text += QStringLiteral("MimeType=") + mimeTypes.join(';') + QStringLiteral(";\n");
    return WriteWhole(desktopFile(), text.toUtf8());
}

bool TFileAssociations::WriteMimePackage(const QStringList& exts) const {
    const QString file = m_dataHome + QStringLiteral("/mime/packages/kestrune.xml");
    // Nothing to define: an existing package is removed, and the database is rebuilt only when a
    // file was removed.
    if (exts.isEmpty()) {
        if (!QFile::exists(file))
            return true;
        QFile::remove(file);
        if (m_refreshCaches)
            RunIfPresent(QStringLiteral("update-mime-database"),
                         {m_dataHome + QStringLiteral("/mime")});
        return true;
    }
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info "
                       "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const QString& e : exts)
        xml += QStringLiteral("  <mime-type type=\"%1\">\n    <comment>%2 file</comment>\n"
                              "    <glob pattern=\"*.%3\"/>\n  </mime-type>\n")
                   .arg(OwnMimeType(e), AssociationCaption(e).mid(1), e);
    xml += QStringLiteral("</mime-info>\n");
    const bool ok = WriteWhole(file, xml.toUtf8());
    if (m_refreshCaches)
        RunIfPresent(QStringLiteral("update-mime-database"),
                     {m_dataHome + QStringLiteral("/mime")});
    return ok;
}

bool TFileAssociations::Apply(const QMap<QString, bool>& checked, int iconIndex) {
    // A type shared by several extensions (".mid", ".midi") stays ours while
    // any of them is checked.
    QStringList wanted;
    QStringList ownTypeExts;
    QSet<QString> unwanted;
    // Only catalogue extensions with a check box take part; an extension missing from the map
    // counts as unchecked.
    for (const QString& ext : VextAll()) {
        if (!AssociableExtensions().contains(ext))
            continue;
        const QString mime = AssociationMimeType(ext);
        if (checked.value(ext, false)) {
            if (!wanted.contains(mime))
                wanted << mime;
            // Only extensions whose type is our own go into the package.
            if (mime == OwnMimeType(ext))
                ownTypeExts << ext;
        } else {
            unwanted.insert(mime);
        }
    }
    TMimeAppsList list = TMimeAppsList::Parse(ReadSmall(mimeAppsFile()));
    // Snapshot of the text, so mimeapps.list is rewritten only when an edit changed it.
    const QByteArray oldText = list.Text();
    for (const QString& mime : wanted) {
        list.AddFirst(kDefaults, mime, kDesktopName);
        list.AddFirst(kAdded, mime, kDesktopName);
    }
    for (const QString& mime : unwanted) {
        // Example: ".mid" checked and ".midi" unchecked share one type, which is then in both sets
        // and is kept.
        if (wanted.contains(mime))
            continue;
        list.Remove(kDefaults, mime, kDesktopName);
        list.Remove(kAdded, mime, kDesktopName);
    }
    bool ok = WriteMimePackage(ownTypeExts);
    // The write comes before "&& ok", so every file is attempted even after an earlier failure.
    ok = WriteDesktopFile(wanted, iconIndex) && ok;
    if (list.Text() != oldText)
        ok = WriteWhole(mimeAppsFile(), list.Text()) && ok;
    // The desktop database is refreshed even when a write failed.
    if (m_refreshCaches)
        RunIfPresent(QStringLiteral("update-desktop-database"),
                     {m_dataHome + QStringLiteral("/applications")});
    return ok;
}
