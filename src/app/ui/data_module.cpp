/*
 * Holds the program folder and, at start-up, turns the [Options] section of config.ini into the
 * language and skin in use. Create makes the "Lang" and "Skins" folders, scans the language
 * folders and switches to the stored language index. It then applies the stored skin choice. Later
 * calls use the stored list and index: SwitchLanguage changes the language, RescanLanguages
 * rebuilds the list, and ApplySkin changes the skin.
 */
#include "app/ui/data_module.h"

#include "app/app_path.h"
#include "app/settings.h"
#include "app/ui/lang_labels.h"
#include "app/ui/skin.h"

#include <QDir>

TDataModule1::TDataModule1(QString applicationPath) : m_appPath(std::move(applicationPath)) {}

int TDataModule1::ReadLanguageIndex(const QString& configFile, qsizetype languageCount) {
    // A missing key reads as 0, the first language; the helper brings any value into the list's
    // range.
    const int index = TIniFile(configFile).ReadInteger("Options", "Lang", 0);
    return LanguageIndexInRange(index, languageCount);
}

TSkinChoice TDataModule1::ReadSkinChoice(const QString& configFile) {
    const TIniFile ini(configFile);
    TSkinChoice c;
    c.name = ini.ReadString("Options", "LoadSkins", TSkin::DefaultSkinName());
    // Out-of-range values are clamped rather than rejected: Hue 400 becomes 360, Saturation -150
    // becomes -100.
    c.hue = std::clamp(ini.ReadInteger("Options", "Hue", 0), 0, 360);
    c.saturation = std::clamp(ini.ReadInteger("Options", "Saturation", 0), -100, 100);
    return c;
}

void TDataModule1::Create() {
    // Every caption that follows the language is set again when it changes.
    static const bool relabelling = [] {
        // The static initialiser makes this connection once per process, however many times Create
        // runs.
        QObject::connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged,
                         &TLanguageEvents::Instance(), &RelabelAllWindows);
        return true;
    }();
    (void)relabelling;
    QDir().mkpath(langFolder());
    QDir().mkpath(skinsFolder());
    m_languages = ScanLanguages(languageFolders());
    const QString config = m_appPath + "config.ini";
    // The stored index is checked against the freshly scanned list, so a language file removed
    // since it was saved cannot be selected.
    m_languageIndex = ::SwitchLanguage(m_languages, ReadLanguageIndex(config, m_languages.size()));
    ApplySkin(ReadSkinChoice(config));
}

QStringList TDataModule1::languageFolders() const {
    QStringList folders{langFolder()};
    const QString shipped = QDir(ResourcePath() + "Lang").absolutePath();
    if (shipped != QDir(langFolder()).absolutePath())
        folders << shipped;
    return folders;
}

int TDataModule1::SwitchLanguage(int index) {
    m_languageIndex = ::SwitchLanguage(m_languages, index);
    return m_languageIndex;
}

void TDataModule1::RescanLanguages() {
    // value() gives an empty entry when the index is outside the list, so nothing can match below.
    const QString current = m_languages.value(m_languageIndex).fileName;
    m_languages = ScanLanguages(languageFolders());
    // Falls back to the first language when the one in use is gone; if the name appears twice, the
    // later entry wins.
    m_languageIndex = 0;
    for (int i = 0; i < m_languages.size(); ++i)
        if (m_languages[i].fileName == current)
            m_languageIndex = i;
}

QString TDataModule1::ApplySkin(const TSkinChoice& choice) {
    std::optional<TSkin> skin =
        TSkin::Load(choice.name, skinsFolder(), choice.hue, choice.saturation);
    if (!skin)
        skin = TSkin::Load(TSkin::DefaultSkinName(), QString(), choice.hue, choice.saturation);
    if (!skin)
        return QString();
    TSkin::SetCurrent(*skin);
    return skin->name();
}
