// The saved internal playlists: one kvl file per playlist in the folder
// "Playlists", named after the playlist.
#pragma once

#include <QString>
#include <QStringList>

class TSavedPlaylists {
public:
    // `folder` with trailing "/"; created when missing.
    explicit TSavedPlaylists(QString folder);

    const QString& Folder() const { return m_folder; }
    QStringList Files() const; // full paths of the *.kvl files, sorted by name
    QString PathFor(const QString& name) const;
    static QString NameOf(const QString& path); // the file title

    // Why a name cannot be used, as the message to show; empty when it can.
    static QString NameProblem(const QString& name);

    bool Delete(const QString& path) const;
    // Renames the file; on failure `problem` says why and nothing changed.
    bool Rename(const QString& path, const QString& newName, QString* newPath,
                QString* problem) const;

private:
    QString m_folder;
};
