// The data module of start-up: the "Lang" and "Skins" folders, the language
// and the skin chosen in [Options] of config.ini.
#pragma once

#include "app/language.h"

#include <QList>
#include <QString>

struct TSkinChoice {
    QString name;
    int hue = 0;        // 0..360
    int saturation = 0; // -100..100
};

class TDataModule1 {
public:
    explicit TDataModule1(QString applicationPath);

    // Creates the folders, scans the languages, reads [Options] Lang,
    // LoadSkins, Hue and Saturation, and switches language and skin.
    void Create();

    // [Options] as read, brought into range.
    static int ReadLanguageIndex(const QString& configFile, qsizetype languageCount);
    static TSkinChoice ReadSkinChoice(const QString& configFile);

    // Applies a skin (for the options window too); an unknown name falls back
    // to the default built-in skin. Returns the name in effect.
    QString ApplySkin(const TSkinChoice& choice);

    const QList<TLanguageInfo>& languages() const { return m_languages; }
    int languageIndex() const { return m_languageIndex; }
    // Switches the whole program to a language of the list at once; returns
    // the index in effect.
    int SwitchLanguage(int index);
    // Scans the language folders again, keeping the language in use selected.
    void RescanLanguages();
    // The user's "Lang" folder first, then the languages shipped with the program.
    QStringList languageFolders() const;
    QString langFolder() const { return m_appPath + "Lang"; }
    QString skinsFolder() const { return m_appPath + "Skins"; }

private:
    QString m_appPath;
    QList<TLanguageInfo> m_languages;
    int m_languageIndex = 0;
};
