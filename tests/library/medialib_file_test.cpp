// A damaged Medialib.kvl: what is sound is loaded, the user is told once,
// the file is kept aside as Medialib.kvl.bad and is not written over until
// the user changes the library.
#include "library/library.h"
#include "library/library_texts.h"
#include "library/medialib_file.h"
#include "library_test_env.h"

#include "app/safe_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUrl>

#include <cstddef>
#include <functional>

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "library_file_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

QByteArray Records(int count) {
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(FullEntry(i, QStringLiteral("/lib/%1.mp3").arg(i)));
    return KvlOf(entries);
}

QByteArray WithByte(QByteArray data, int record, size_t offset, char value) {
    data[5 + record * 580 + qsizetype(offset)] = value;
    return data;
}

struct DamageCase {
    const char* what;
    std::function<QByteArray()> bytes;
    int sound; // records expected to load
};

class DamagedLibrary : public ::testing::TestWithParam<DamageCase> {
protected:
    DamagedLibrary() { App(); }
    LibraryHome home;
};

TEST_P(DamagedLibrary, LoadsWhatIsSoundTellsOnceAndKeepsTheFile) {
    const QByteArray original = GetParam().bytes();
    home.write("Medialib.kvl", original);
    {
        TLibrary library(home.path());
        QSignalSpy told(&library, &TLibrary::damageReported);
        library.LoadStartupLibrary();
        EXPECT_EQ(library.Count(), GetParam().sound);
        ASSERT_EQ(told.count(), 1);
        EXPECT_TRUE(told[0][0].toString().contains("Medialib.kvl.bad"));
        EXPECT_EQ(home.read("Medialib.kvl.bad"), original);
        // Nothing the program does by itself writes over the damaged file.
        library.SaveMedialib();
        library.Shutdown();
        EXPECT_EQ(home.read("Medialib.kvl"), original);
    }
    // Once the user changes the library, it is written whole and sound.
    TLibrary library(home.path());
    library.LoadStartupLibrary();
    library.AddFilesCommand({home.write("new.mp3")});
    const QByteArray rewritten = home.read("Medialib.kvl");
    EXPECT_EQ(rewritten.size(), 5 + (GetParam().sound + 1) * 580);
    EXPECT_EQ(home.read("Medialib.kvl.bad"), original);
    TLibrary reread(home.path("reread/"));
    reread.LoadLibraryFile(home.path("Medialib.kvl"));
    EXPECT_EQ(reread.Count(), GetParam().sound + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLibrary,
    ::testing::Values(
        DamageCase{"truncated record", [] { return Records(3).left(5 + 2 * 580 + 100); }, 2},
        DamageCase{"wrong header", [] { return "\x04kvl9" + Records(2).mid(5); }, 0},
        DamageCase{"empty file", [] { return QByteArray(); }, 0},
        DamageCase{
            "artist length beyond its field",
            [] { return WithByte(Records(3), 1, offsetof(TPlaylistRecord, Artist), char(200)); },
            2},
        DamageCase{"extension length beyond its field",
                   [] { return WithByte(Records(3), 2, offsetof(TPlaylistRecord, Ext), 9); }, 2},
        DamageCase{"flag byte that is neither 0 nor 1",
                   [] { return WithByte(Records(2), 0, offsetof(TPlaylistRecord, TagsRead), 7); },
                   1}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
        QString name = QString::fromUtf8(info.param.what);
        name.replace(' ', '_');
        return name.toStdString();
    });

TEST(SoundLibraryFile, LoadsWithoutAWordAndLeavesNoCopy) {
    App();
    LibraryHome home;
    home.write("Medialib.kvl", Records(4));
    TLibrary library(home.path());
    QSignalSpy told(&library, &TLibrary::damageReported);
    library.LoadStartupLibrary();
    EXPECT_EQ(library.Count(), 4);
    EXPECT_EQ(told.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.path("Medialib.kvl.bad")));
}

// A write that the disk refuses half-way leaves the old library whole and
// nothing beside it.
TEST(SoundLibraryFile, AFailedWriteKeepsTheOldFile) {
    App();
    LibraryHome home;
    const QByteArray old = Records(2);
    home.write("Medialib.kvl", old);
    std::vector<std::unique_ptr<TPlaylistEntry>> more;
    for (int i = 0; i < 40; ++i)
        more.push_back(FullEntry(i, QStringLiteral("/lib/%1.mp3").arg(i)));
    SetFileWriteFault([](const QString& path) { return path.endsWith("Medialib.kvl"); });
    EXPECT_FALSE(WriteMedialibFile(home.path("Medialib.kvl"), more));
    SetFileWriteFault({});
    QFile f(home.path("Medialib.kvl"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(home.path()).entryList({"Medialib.kvl*"}, QDir::Files),
              QStringList({"Medialib.kvl"}));
    EXPECT_TRUE(WriteMedialibFile(home.path("Medialib.kvl"), more));
    EXPECT_EQ(QFileInfo(home.path("Medialib.kvl")).size(), 5 + 40 * 580);
}

TEST(SoundLibraryFile, EveryByteOfARecordSurvivesReading) {
    // Text bytes past the length are of no meaning, but a record read and
    // written again is still the same 580 bytes.
    const QByteArray data = Records(3);
    const TMedialibRead read = ReadMedialib(data, "/");
    ASSERT_FALSE(read.Damaged());
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(KvlOf(read.entries), data);
}

// A name longer than the record's 255-byte field (CJK folders reach it fast)
// is kept whole: found on disk, shown, and read back after a restart from the
// names file beside Medialib.kvl, the records staying 580 bytes.
TEST(SoundLibraryFile, LongNamesAreKeptWholeAcrossARestart) {
    App();
    LibraryHome home;
    QString folder;
    for (int i = 0; i < 12; ++i)
        folder += QStringLiteral("音楽フォルダ名前%1/").arg(i); // 3-byte characters
    const QString longName = home.write(folder + QStringLiteral("曲 - タイトル.mp3"), "data");
    ASSERT_GT(longName.toUtf8().size(), 255);
    const QString shortName = home.write("short.mp3");
    {
        TLibrary library(home.path());
        library.AddFilesCommand({longName, shortName, longName});
        ASSERT_EQ(library.Count(), 3);
        const TPlaylistEntry& e = *library.EntryAt(0);
        EXPECT_EQ(e.fileName(), longName);
        EXPECT_EQ(e.Size, 4); // the file was found by its whole name
        EXPECT_EQ(LibraryColumnText(e, ColFilePath, 0), longName);
        EXPECT_EQ(LibraryColumnText(e, ColFileName, 0), QStringLiteral("曲 - タイトル"));
        ASSERT_TRUE(library.Shutdown());
    }
    EXPECT_EQ(home.read("Medialib.kvl").size(), 5 + 3 * 580);
    TLibrary again(home.path());
    again.LoadStartupLibrary();
    ASSERT_EQ(again.Count(), 3);
    EXPECT_EQ(again.EntryAt(0)->fileName(), longName);
    EXPECT_EQ(again.EntryAt(1)->fileName(), shortName);
    EXPECT_EQ(again.EntryAt(2)->fileName(), longName);
    EXPECT_FALSE(again.HoldingDamagedFile());

    // Without long names the names file goes away.
    again.RemoveLibraryEntries(true);
    EXPECT_FALSE(QFileInfo::exists(home.path("Medialib.kvl.longnames")));
}

// Long names are keyed by position in the file: a damaged record left out
// before a long one shifts nothing, and a name that does not continue its
// record's cut start (an older names file) is not taken.
TEST(SoundLibraryFile, LongNamesFollowFilePositionsPastDamagedRecords) {
    const QString longName = QStringLiteral("/") + QString(120, QChar(0x97f3)) + ".mp3";
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    entries.push_back(FullEntry(0, QStringLiteral("/lib/0.mp3")));
    entries.push_back(FullEntry(1, longName));
    entries.push_back(FullEntry(2, longName));
    const QByteArray data = WithByte(KvlOf(entries), 0, offsetof(TPlaylistRecord, Ext), 9);
    const QByteArray names =
        KvlLongNamesHeader + "1\t" + QUrl::toPercentEncoding(longName, "/") + "\n2\t" +
        QUrl::toPercentEncoding(QStringLiteral("/other") + longName, "/") + "\n";
    const TMedialibRead read = ReadMedialib(data, "/", names);
    EXPECT_EQ(read.badRecords, 1);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0]->fileName(), longName);
    EXPECT_LT(read.entries[1]->fileName().toUtf8().size(), 256);
}

} // namespace
