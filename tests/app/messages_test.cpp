/*
 * Checks the message table and language switching. Built-in English defaults are looked up by
 * name, and a language file found under a Lang folder can replace messages and per-window texts.
 * The sources are also scanned so that every message name they use has a default. The fixture puts
 * the current language back after each test.
 */
#include "app/language.h"
#include "app/messages.h"
#include "app/messages_table.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace {
// Makes the parent folders first, so nested paths such as Lang/fr work; a failed ASSERT_TRUE ends
// only this helper, not the calling test.
void WriteFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class Messages : public ::testing::Test {
protected:
    // Clearing the current language sends Msg back to the built-in English for the next test.
    void TearDown() override { SetCurrentLanguage(nullptr); }
};

TEST_F(Messages, TableIsSortedAndHoldsTheQuotedDefaults) {
    const auto table = MessageDefaults();
    ASSERT_GT(table.size(), 100u);
    // A strictly increasing strcmp order also rules out duplicate names.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0) << table[i].name;
    EXPECT_EQ(Msg("SFileNotFound"), "File not found: %s");
    EXPECT_EQ(Msg("SCreatePlayer"), "Creating player and skin engine");
    EXPECT_EQ(Msg("SCantCloseWhileBurning"), "Can't close Kestrune while burning a CD");
    EXPECT_EQ(Msg("SNoSuchMessage"), "SNoSuchMessage");
    EXPECT_EQ(MsgF("SFileNotFound", "/a b.mp3"), "File not found: /a b.mp3");
    EXPECT_EQ(MsgF("SPlay", "x"), "Play"); // no %s: unchanged
}

TEST_F(Messages, LanguageFileReplacesMessagesAndWindowTexts) {
    QTemporaryDir dir;
    WriteFile(dir.path() + "/Lang/fr/French.lng",
              "[Info]\nName=Français\n[Messages]\nSFileNotFound=Fichier introuvable : %s\n"
              "SMidiDisabled=ligne1\\nligne2\n[TDebug]\nbtnClear=Effacer\n");
    // The explicit length of 12 keeps the embedded zero byte and what follows it, giving bytes
    // that make no valid language file.
    WriteFile(dir.path() + "/Lang/Broken.lng", QByteArray("\x00\x01\xff garbage", 12));
    const QList<TLanguageInfo> langs = ScanLanguages(dir.path() + "/Lang");
    // Entry 0 is the built-in English with no file; the .lng files follow, including ones in
    // subfolders.
    ASSERT_EQ(langs.size(), 3);
    EXPECT_EQ(langs[0].name, "English");
    EXPECT_TRUE(langs[0].fileName.isEmpty());
    EXPECT_EQ(langs[1].name, "Broken"); // sorted by path: Broken.lng < fr/
    EXPECT_EQ(langs[2].name, "Français");

    int changes = 0;
    // The lambda refers to a local of this test, so the connection to the shared instance is
    // removed before the test ends.
    auto c = QObject::connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged,
                              [&] { ++changes; });
    // SwitchLanguage returns the index it put in effect and emits one change for it.
    EXPECT_EQ(SwitchLanguage(langs, 2), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(MsgF("SFileNotFound", "x"), "Fichier introuvable : x");
    EXPECT_EQ(Msg("SMidiDisabled"), "ligne1\nligne2");
    EXPECT_EQ(Msg("SPlay"), "Play"); // missing in the file: English
    // The section name matches in any case, and a key the file lacks yields the given fallback.
    EXPECT_EQ(LangText("tdebug", "btnClear", "Clear"), "Effacer");
    EXPECT_EQ(LangText("TDebug", "btnHide", "Hide"), "Hide");

    // A broken file still loads as a language that replaces nothing.
    EXPECT_EQ(SwitchLanguage(langs, 1), 1);
    EXPECT_EQ(Msg("SFileNotFound"), "File not found: %s");
    QObject::disconnect(c);
}

TEST_F(Messages, LanguageIndexOutOfRangeFallsBackToTheFirst) {
    const QList<TLanguageInfo> langs = ScanLanguages("/no/such/folder");
    ASSERT_EQ(langs.size(), 1);
    for (int index : {-1, 1, 7, 1000})
        EXPECT_EQ(SwitchLanguage(langs, index), 0) << index;
    // LanguageIndexInRange(i, count) keeps an index below count and maps anything else to 0.
    EXPECT_EQ(LanguageIndexInRange(2, 3), 2);
    EXPECT_EQ(LanguageIndexInRange(3, 3), 0);
    // A listed file that vanished leaves English in place.
    EXPECT_EQ(SwitchLanguage({{"English", ""}, {"Gone", "/no/such.lng"}}, 1), 0);
}
// A name used in code but missing from the table would show as the bare name.
TEST_F(Messages, EveryNameUsedInTheSourcesHasAnEnglishDefault) {
    const QRegularExpression use(QStringLiteral("\\bMsgF?\\(\\s*\"(S[A-Za-z0-9]+)\""));
    QStringList missing;
    int uses = 0;
    QDirIterator it(QStringLiteral(KESTRUNE_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = use.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            ++uses;
            if (!MessageDefault(name.toLatin1().constData()))
                missing << QFileInfo(f.fileName()).fileName() + ": " + name;
        }
    }
    // Requiring a few matches guards against a pattern or source path that finds nothing and so
    // passes the empty check.
    EXPECT_GT(uses, 5);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}
} // namespace
