/*
 * Loads translated texts from .lng INI files, lists the available languages, and gives the current
 * one to any thread. The current language is a shared pointer guarded by a mutex.
 * SetCurrentLanguage swaps it, clears the record of reported gaps and emits languageChanged.
 * LangText and SectionText fall back to the caller's English and log each missing section/key once
 * per language.
 */
#include "app/language.h"

#include "app/debug_log.h"
#include "app/ini_document.h"
#include "app/wildcard.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace {
// Language files are small; a bigger file is not one.
constexpr qint64 MaxLanguageFileSize = 4 * 1024 * 1024;

std::mutex g_languageMutex;
std::shared_ptr<const TLanguageTexts> g_current;
QSet<QString> g_reportedMissing; // "section/key" already logged for the current language

// Only backslash-n (a newline) and a doubled backslash are escapes; any other backslash, a final
// one included, is copied as it is.
QString Unescape(const QString& v) {
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            if (v[i + 1] == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (v[i + 1] == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += v[i];
    }
    return out;
}

bool IsMessageName(const QString& key) {
    // A message name is 'S' followed by a capital letter, as in "SBytes"; "Sx" and "S" are not.
    return key.size() > 1 && key[0] == 'S' && key[1].isUpper();
}
} // namespace

TLanguageTexts TLanguageTexts::FromIniText(const QByteArray& data) {
    TLanguageTexts t;
    const TIniDocument doc = TIniDocument::Parse(data);
    t.m_name = doc.Value(QStringLiteral("Info"), QStringLiteral("Name")).value_or(QString());
    for (const QString& section : doc.Sections()) {
        // Sections are stored in lower case so that Text finds them in any case, while key lookups
        // in Text are exact.
        auto& map = t.m_sections[section.toLower()];
        for (const QString& key : doc.Keys(section)) {
            const QString value = Unescape(doc.Value(section, key).value_or(QString()));
            map.insert(key, value);
            // Messages are gathered from every section; when several sections hold the same name,
            // the first in file order wins.
            if (IsMessageName(key) && !t.m_messages.contains(key))
                t.m_messages.insert(key, value);
        }
    }
    return t;
}

std::optional<TLanguageTexts> TLanguageTexts::Load(const QString& fileName) {
    QFile f(fileName);
    // A file over 4 MiB is rejected before it is read.
    if (f.size() > MaxLanguageFileSize || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    TLanguageTexts t = FromIniText(f.readAll());
    // Without an [Info] Name, the file name minus its last extension names the language.
    if (t.m_name.isEmpty())
        t.m_name = QFileInfo(fileName).completeBaseName();
    return t;
}

const QString* TLanguageTexts::Message(const QString& name) const {
    auto it = m_messages.constFind(name);
    return it == m_messages.cend() ? nullptr : &*it;
}

const QString* TLanguageTexts::Text(const QString& section, const QString& key) const {
    auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.cend())
        return nullptr;
    auto it = s->constFind(key);
    return it == s->cend() ? nullptr : &*it;
}

QList<TLanguageInfo> ScanLanguages(const QStringList& folders) {
    // English is built in and always entry 0, with no file name; SwitchLanguage treats index 0 as
    // no translation.
    QList<TLanguageInfo> list{{QStringLiteral("English"), QString()}};
    for (const QString& folder : folders) {
        // Compared by address, so only the first folder in the list counts as not later.
        const bool later = &folder != &folders.front();
        QStringList files;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString f = it.next(); WildcardMatch(QStringLiteral("*.lng"), it.fileName()))
                files << f;
        std::sort(files.begin(), files.end());
        for (const QString& f : files) {
            QString name = QFileInfo(f).completeBaseName();
            // A file that fails to load is still listed, under its file name.
            if (auto t = TLanguageTexts::Load(f))
                name = t->name();
            const bool known = std::any_of(list.begin(), list.end(), [&](const TLanguageInfo& l) {
                return l.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            // The first folder lists every file, even when its name was already seen. Later
            // folders add only names not yet listed, ignoring case, so a later English.lng is
            // skipped.
            if (!later || !known)
                list.append({name, f});
        }
    }
    return list;
}

QList<TLanguageInfo> ScanLanguages(const QString& folder) {
    return ScanLanguages(QStringList{folder});
}

int LanguageIndexInRange(int index, qsizetype count) {
    // Any index outside 0..count-1 falls back to 0, English.
    return (index < 0 || index >= count) ? 0 : index;
}

void SetCurrentLanguage(std::shared_ptr<const TLanguageTexts> texts) {
    {
        std::lock_guard lock(g_languageMutex);
        g_current = std::move(texts);
        g_reportedMissing.clear();
    }
    // Emitted after the lock is released, so slots can call CurrentLanguage without blocking on
    // the mutex.
    Q_EMIT TLanguageEvents::Instance().languageChanged();
}

std::shared_ptr<const TLanguageTexts> CurrentLanguage() {
    std::lock_guard lock(g_languageMutex);
    return g_current;
}

int SwitchLanguage(const QList<TLanguageInfo>& languages, int index) {
    index = LanguageIndexInRange(index, languages.size());
    std::shared_ptr<const TLanguageTexts> texts;
    // A file that fails to load falls back to English, and the returned index tells the caller
    // which language is in use.
    if (index > 0) {
        if (auto t = TLanguageTexts::Load(languages[index].fileName))
            texts = std::make_shared<const TLanguageTexts>(std::move(*t));
        else
            index = 0;
    }
    SetCurrentLanguage(std::move(texts));
    return index;
}

void ReportMissingText(const QString& section, const QString& key, const QString& english) {
    QString language;
    {
        std::lock_guard lock(g_languageMutex);
        // With English current nothing is logged, since the default text is then the right one.
        if (!g_current)
            return;
        const QString id = section + '/' + key;
        if (g_reportedMissing.contains(id))
            return;
        g_reportedMissing.insert(id);
        language = g_current->name();
    }
    DebugLog(QStringLiteral("Language %1: no text for [%2] %3, English used: %4")
                 .arg(language, section, key, english));
}

QString LangText(const QString& section, const QString& key, const QString& def) {
    if (auto lang = CurrentLanguage()) {
        // The section name may differ in case, but the key must match exactly.
        if (const QString* t = lang->Text(section, key))
            return *t;
        ReportMissingText(section, key, def);
    }
    return def;
}

TLanguageEvents& TLanguageEvents::Instance() {
    static TLanguageEvents events;
    return events;
}

QString CaptionKey(const QString& english) {
    QString key;
    // Keeps only ASCII letters and digits: "Open file..." gives "Openfile".
    for (QChar c : english)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            key += c;
    return key;
}

QString SectionText(const char* section, const char* english) {
    const QString text = QString::fromUtf8(english);
    // The English text names its own key, so changing a caption also changes the key looked up in
    // language files.
    return LangText(QString::fromLatin1(section), CaptionKey(text), text);
}
