// Language files: "*.lng" in ApplicationPath()/Lang, INI-like UTF-8 text.
// [Info] Name names the language; every other section belongs to one window
// (its keys are that window's control names) except that any key naming a
// message ("SFileNotFound") replaces that message wherever it appears.
// In values "\n" stands for a line break and "\\" for a backslash.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The texts of one language file.
class TLanguageTexts {
public:
    static TLanguageTexts FromIniText(const QByteArray& data);
    static std::optional<TLanguageTexts> Load(const QString& fileName);

    const QString& name() const { return m_name; }
    // Named message, or nullptr when the file does not replace it.
    const QString* Message(const QString& name) const;
    const QString* Text(const QString& section, const QString& key) const;

private:
    QString m_name;
    QHash<QString, QString> m_messages;
    QHash<QString, QHash<QString, QString>> m_sections; // lower-case section names
};

struct TLanguageInfo {
    QString name;
    QString fileName; // empty for the built-in English
};

// Index 0 is the built-in English; then every "*.lng" found below each
// folder (recursively), sorted by path within a folder. A language of a
// later folder whose name is already listed (the built-in English too) is
// skipped, so the user's own copy wins over the shipped one.
QList<TLanguageInfo> ScanLanguages(const QStringList& folders);
QList<TLanguageInfo> ScanLanguages(const QString& folder);
// An index outside 0..count-1 becomes 0.
int LanguageIndexInRange(int index, qsizetype count);

// Makes the language the current one (nullptr: built-in English) and tells
// the windows through TLanguageEvents.
void SetCurrentLanguage(std::shared_ptr<const TLanguageTexts> texts);
std::shared_ptr<const TLanguageTexts> CurrentLanguage();
// Logs once per language that the current language file lacks a text.
void ReportMissingText(const QString& section, const QString& key, const QString& english);
// Chooses by index among the scanned languages; a file that cannot be read
// leaves English in place. Returns the index in effect.
int SwitchLanguage(const QList<TLanguageInfo>& languages, int index);

// A window's own caption text: [section] key of the current language file,
// else the English default given by the window (the debug log says so once
// per text and language).
QString LangText(const QString& section, const QString& key, const QString& def);
// "Show/Hide Counter" -> "ShowHideCounter": the key of an English caption.
QString CaptionKey(const QString& english);
// A window section's text keyed by its English default (CaptionKey).
QString SectionText(const char* section, const char* english);

// Language changes, for windows that rebuild their texts.
class TLanguageEvents : public QObject {
    Q_OBJECT
public:
    static TLanguageEvents& Instance();
Q_SIGNALS:
    void languageChanged();
};
