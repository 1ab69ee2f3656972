/*
 * Maps playlist names to .kvl files in one folder and checks the names used for them. The
 * constructor makes the folder end in '/' and creates it, so PathFor can simply append the name
 * and extension. NameProblem is the one validity check, and Rename runs it before it touches the
 * disk.
 */
#include "library/saved_playlists.h"

#include "app/messages.h"
#include "app/wildcard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr int MaxNameBytes = 250; // a file name holds 255 bytes, ".kvl" included
const QString Forbidden = QStringLiteral("\\/:*?\"<>|");
} // namespace

TSavedPlaylists::TSavedPlaylists(QString folder) : m_folder(std::move(folder)) {
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
    QDir().mkpath(m_folder);
}

QStringList TSavedPlaylists::Files() const {
    QStringList out;
    const QDir dir(m_folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name))
        if (WildcardMatch(QStringLiteral("*.kvl"), f.fileName()))
            out << f.absoluteFilePath();
    return out;
}

QString TSavedPlaylists::PathFor(const QString& name) const {
    return m_folder + name + QStringLiteral(".kvl");
}

QString TSavedPlaylists::NameOf(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

QString TSavedPlaylists::NameProblem(const QString& name) {
    if (name.isEmpty())
        return Msg("SEnterName");
    // Characters no file name can hold here or on other systems the folder
    // may be copied to; control characters; names the file system reserves.
    const bool badChar = std::any_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127 || Forbidden.contains(c);
    });
    // "." and ".." would name the folder itself or its parent, and a name made only of spaces
    // trims to empty.
    if (badChar || name == u"." || name == u".." || name.trimmed().isEmpty())
        return MsgF("SInvalidPlaylistName", Forbidden);
    // Counted in UTF-8 bytes: 125 two-byte characters already reach 250, so a name of 126 such
    // characters is refused.
    if (name.toUtf8().size() > MaxNameBytes)
        return Msg("SPlaylistNameTooLong");
    return {};
}

bool TSavedPlaylists::Delete(const QString& path) const {
    // A path that is already gone counts as deleted, so deleting twice still returns true.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool TSavedPlaylists::Rename(const QString& path, const QString& newName, QString* newPath,
                             QString* problem) const {
    const QString why = NameProblem(newName);
    if (!why.isEmpty()) {
        if (problem)
            *problem = why;
        return false;
    }
    const QString target = PathFor(newName);
    // Renaming to the current name succeeds without any file operation, which also keeps the
    // existence check below from refusing it.
    if (target == path) {
        if (newPath)
            *newPath = path;
        return true;
    }
    if (QFileInfo::exists(target)) {
        if (problem)
            *problem = MsgF("SPlaylistExists", newName);
        return false;
    }
    if (!QFile::rename(path, target)) {
        if (problem)
            *problem = Msg("sErrorSavingMediaLib");
        return false;
    }
    if (newPath)
        *newPath = target;
    return true;
}
