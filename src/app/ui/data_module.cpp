#include "app/ui/data_module.h"

#include "app/settings.h"
#include "app/ui/skin.h"

#include <QDir>

TDataModule1::TDataModule1(QString applicationPath) : m_appPath(std::move(applicationPath)) {}

int TDataModule1::ReadLanguageIndex(const QString& configFile, qsizetype languageCount) {
    const int index = TIniFile(configFile).ReadInteger("Options", "Lang", 0);
    return LanguageIndexInRange(index, languageCount);
}

TSkinChoice TDataModule1::ReadSkinChoice(const QString& configFile) {
    const TIniFile ini(configFile);
    TSkinChoice c;
    c.name = ini.ReadString("Options", "LoadSkins", TSkin::DefaultSkinName());
    c.hue = std::clamp(ini.ReadInteger("Options", "Hue", 0), 0, 360);
    c.saturation = std::clamp(ini.ReadInteger("Options", "Saturation", 0), -100, 100);
    return c;
}

void TDataModule1::Create() {
    QDir().mkpath(langFolder());
    QDir().mkpath(skinsFolder());
    m_languages = ScanLanguages(langFolder());
    const QString config = m_appPath + "config.ini";
    m_languageIndex = SwitchLanguage(m_languages, ReadLanguageIndex(config, m_languages.size()));
    ApplySkin(ReadSkinChoice(config));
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
