/*
 * Works out the writable folder where the program keeps its files and the read-only folder of its
 * shipped resources. ApplicationPath caches its choice in a mutex-guarded string until
 * ResetApplicationPath clears it, and ConfigFileName builds on it. Both choices start from the
 * executable's folder, which comes from the application object when one exists and from /proc
 * otherwise.
 */
#include "app/app_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>
#include <unistd.h>

namespace {
std::mutex g_mutex;
QString g_path;

// cleanPath drops a trailing slash except on the root, so the result ends in exactly one.
QString WithSlash(QString p) {
    p = QDir::cleanPath(p);
    if (!p.endsWith('/'))
        p += '/';
    return p;
}

QString ExecutableFolder() {
    // Without an application object, /proc tells where the program lives.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
}

bool IsWritableFolder(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() &&
           ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

QString ChooseApplicationPath() {
    const QString home = qEnvironmentVariable("KESTRUNE_HOME");
    if (!home.isEmpty())
        return WithSlash(QDir(home).absolutePath());
    const QString exeDir = ExecutableFolder();
    // Portable mode: the executable's folder is used only when the process may write there,
    // checked with access(W_OK).
    if (IsWritableFolder(exeDir))
        return WithSlash(exeDir);
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return WithSlash(data + QStringLiteral("/kestrune"));
}
} // namespace

QString ApplicationPath() {
    std::lock_guard lock(g_mutex);
    if (g_path.isEmpty()) {
        g_path = ChooseApplicationPath();
        // The folder is created on first use under the lock, before any caller gets the path.
        QDir().mkpath(g_path);
    }
    return g_path;
}

void ResetApplicationPath() {
    std::lock_guard lock(g_mutex);
    g_path.clear();
}

QString ResourcePath() {
    // Next to the executable (build tree), else the install prefix's share folder.
    const QString exeDir = ExecutableFolder();
    const QStringList candidates = {
        exeDir + QStringLiteral("/resources/"),
        exeDir + QStringLiteral("/../share/kestrune/"),
    };
    for (const QString& c : candidates)
        if (QFileInfo(c).isDir())
            return WithSlash(c);
    // When neither folder exists, the one next to the executable is returned anyway.
    return WithSlash(candidates.front());
}

QString ConfigFileName() {
    return ApplicationPath() + QStringLiteral("config.ini");
}
