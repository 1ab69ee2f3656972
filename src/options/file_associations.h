// File associations on the XDG desktop: the program's "kestrune.desktop" in
// $XDG_DATA_HOME/applications lists the checked types in MimeType, and
// $XDG_CONFIG_HOME/mimeapps.list names it first as the default of each
// (before whatever was there, which stays). Unregistering removes exactly
// our name from our types and touches nothing else. Types without a MIME
// type of their own (".kvl") get one from a small shared-mime-info package.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The 40 extensions that have a check box, in the page's column order.
const QStringList& AssociableExtensions();
// "FileAssMp3", "FileAssMpplus" for "mp+".
QString AssociationBoxName(const QString& ext);
// ".Mp3", ".Mp+".
QString AssociationCaption(const QString& ext);
// The MIME type a file of the extension has on this desktop.
QString AssociationMimeType(const QString& ext);

class TFileAssociations {
public:
    // dataHome / configHome: $XDG_DATA_HOME and $XDG_CONFIG_HOME (or their
    // defaults); program: the executable to open the files with.
    TFileAssociations(QString dataHome, QString configHome, QString program);
    static TFileAssociations FromEnvironment(const QString& program);

    QString desktopFile() const;
    QString mimeAppsFile() const;

    // Our desktop file lists the extension's type and mimeapps.list names us
    // first for it.
    bool IsAssociated(const QString& ext) const;
    // For each extension of the catalogue that has a check box: register it
    // when checked, else unregister it (when it is ours). Returns whether
    // every file could be written. Then asks the desktop to refresh its
    // caches (update-desktop-database, update-mime-database) where installed.
    bool Apply(const QMap<QString, bool>& checked, int iconIndex);
    // Whether Apply runs the desktop's cache tools (tests leave them off).
    void SetRefreshCaches(bool on) { m_refreshCaches = on; }

private:
    QStringList OurMimeTypes() const;
    bool WriteDesktopFile(const QStringList& mimeTypes, int iconIndex) const;
    bool WriteMimePackage(const QStringList& exts) const;

    QString m_dataHome;
    QString m_configHome;
    QString m_program;
    bool m_refreshCaches = true;
};
