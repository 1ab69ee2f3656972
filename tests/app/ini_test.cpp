#include "app/ini_document.h"
#include "app/safe_file.h"
#include "app/safe_file_stream.h"
#include "app/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {
class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString name = dir.path() + "/config.ini";

    void WriteRaw(const QByteArray& bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadRaw() {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IniFileTest, MissingFileGivesDefaultsAndWriteCreatesIt) {
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadInteger("Playback", "Volume", 82), 82);
    EXPECT_EQ(ini.ReadString("Options", "LoadSkins", "x"), "x");
    EXPECT_FALSE(ini.SectionExists("Playback"));
    ASSERT_TRUE(ini.WriteInteger("Playback", "Volume", 40));
    EXPECT_EQ(ReadRaw(), "[Playback]\nVolume=40\n");
    EXPECT_EQ(TIniFile(name).ReadInteger("Playback", "Volume", 82), 40);
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCase) {
    TIniFile ini(name);
    ini.WriteInteger("EQ", "Bar1", 5);
    EXPECT_EQ(ini.ReadInteger("Eq", "bar1", 0), 5);
    ini.WriteInteger("eq", "BAR1", 7); // same key, replaced in place, spelling kept
    EXPECT_EQ(ReadRaw(), "[EQ]\nBar1=7\n");
    EXPECT_EQ(ini.ReadSections(), QStringList({"EQ"}));
}

TEST_F(IniFileTest, ValueConversions) {
    WriteRaw("[S]\nnum= 42 \nneg=-7\nword=abc\nhalf=12abc\nhex=$1F\nb2=2\nb0=0\n"
             "f=1.5\nfc=2,25\nquoted=\"a b\"\nempty=\n");
    TIniFile ini(name);
    const std::tuple<const char*, int> ints[] = {
        {"num", 42}, {"neg", -7}, {"word", 9}, {"half", 9}, {"hex", 9}, {"empty", 9}, {"none", 9}};
    for (auto [key, expected] : ints)
        EXPECT_EQ(ini.ReadInteger("S", key, 9), expected) << key;
    EXPECT_TRUE(ini.ReadBool("S", "b2", false));
    EXPECT_FALSE(ini.ReadBool("S", "b0", true));
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "fc", 0), 2.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "word", 3.5), 3.5);
    EXPECT_EQ(ini.ReadString("S", "quoted", ""), "a b");
    EXPECT_EQ(ini.ReadString("S", "empty", "d"), "");
    ini.WriteBool("S", "flag", true);
    EXPECT_EQ(ini.ReadString("S", "flag", ""), "1");
}

TEST_F(IniFileTest, UnknownLinesAndKeysSurviveAWrite) {
    const QByteArray before = "; comment\n[General]\nTop=10\nFuture Key=ä ö\n\n[Other]\nx=1\n";
    WriteRaw(before);
    TIniFile ini(name);
    ini.WriteInteger("General", "Left", 5);
    ini.WriteString("New", "k", "v");
    EXPECT_EQ(ReadRaw(), "; comment\n[General]\nTop=10\nFuture Key=ä ö\nLeft=5\n\n[Other]\nx=1\n"
                         "\n[New]\nk=v\n");
    EXPECT_TRUE(ini.DeleteKey("General", "top"));
    EXPECT_TRUE(ini.EraseSection("other"));
    EXPECT_EQ(ReadRaw(), "; comment\n[General]\nFuture Key=ä ö\nLeft=5\n\n[New]\nk=v\n");
    EXPECT_EQ(ini.ReadSection("general"), QStringList({"Future Key", "Left"}));
}

TEST_F(IniFileTest, ValuesCannotBreakTheLineStructure) {
    TIniFile ini(name);
    ini.WriteString("A", "k", "line1\n[Evil]\nx=1");
    EXPECT_FALSE(ini.SectionExists("Evil"));
    EXPECT_EQ(ini.ReadString("A", "k", ""), "line1 [Evil] x=1");
}

// Damaged files: binary junk, an enormous line, no sections at all. Reads
// give the defaults; a write leaves a clean file with the good lines kept.
TEST_F(IniFileTest, DamagedFilesGiveDefaultsAndAreCleanedOnWrite) {
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk += char((i * 131 + 7) % 256);
    const QByteArray hugeLine(1024 * 1024, 'A');
    const QByteArray cases[] = {
        junk,
        "[Playback]\n" + hugeLine + "\n",
        "Volume=10\nMute=1\n",
        "[Playback]\nVolume=" + hugeLine + "\n",
        QByteArray("[Playback]\nVol\0ume=10\n", 22),
    };
    for (const QByteArray& content : cases) {
        WriteRaw(content);
        TIniFile ini(name);
        EXPECT_EQ(ini.ReadInteger("Playback", "Volume", 82), 82);
        EXPECT_FALSE(ini.ReadBool("Playback", "Mute", false));
        ASSERT_TRUE(ini.WriteInteger("Playback", "Volume", 50));
        const QByteArray after = ReadRaw();
        EXPECT_LT(after.size(), 200) << "junk must not be written back";
        for (char c : after)
            EXPECT_TRUE(c == '\n' || (unsigned char)c >= 0x20) << "control byte written";
        EXPECT_EQ(ini.ReadInteger("Playback", "Volume", 82), 50);
    }
}

// Settings saved by other editors: UTF-16 with a byte-order mark, UTF-8 with
// one, CR-only line ends. Every value is read, and the next write keeps them
// all and writes UTF-8 with LF line ends.
TEST_F(IniFileTest, OtherEncodingsAndLineEndsKeepEverySetting) {
    const QString text = QStringLiteral("[Playback]\r\nVolume=17\r\n[Main]\r\nTitle=Ä€\r\n");
    auto utf16 = [&](bool le) {
        QByteArray b = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            b += le ? lo : hi;
            b += le ? hi : lo;
        }
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf16le", utf16(true)},
        {"utf16be", utf16(false)},
        {"utf8 bom", "\xEF\xBB\xBF" + text.toUtf8()},
        {"cr only", QString(text).remove(u'\n').toUtf8()},
    };
    for (const Case& c : cases) {
        WriteRaw(c.bytes);
        TIniFile ini(name);
        EXPECT_EQ(ini.ReadInteger("Playback", "Volume", 82), 17) << c.name;
        EXPECT_EQ(ini.ReadString("Main", "Title", ""), QStringLiteral("Ä€")) << c.name;
        ASSERT_TRUE(ini.WriteInteger("Playback", "Mute", 1)) << c.name;
        EXPECT_EQ(QString::fromUtf8(ReadRaw()),
                  QStringLiteral("[Playback]\nVolume=17\nMute=1\n[Main]\nTitle=Ä€\n"))
            << c.name;
        EXPECT_FALSE(QFile::exists(name + ".bad")) << c.name << ": nothing was damaged";
    }
}

// Lines that cannot be read are dropped by the next write: the file as it
// was is kept aside first, numbered when a different copy is already there.
TEST_F(IniFileTest, DamagedFileIsKeptAsideBeforeItIsReplaced) {
    const QByteArray first("[Playback]\nVolume=10\nbin\x01"
                           "ary\n");
    const QByteArray second = QByteArray("[Playback]\n") + QByteArray(100000, 'x') + "\n";
    WriteRaw(first);
    ASSERT_TRUE(TIniFile(name).WriteInteger("Playback", "Volume", 11));
    ASSERT_TRUE(TIniFile(name).WriteInteger("Playback", "Volume", 12));
    WriteRaw(second);
    ASSERT_TRUE(TIniFile(name).WriteInteger("Playback", "Volume", 13));
    QFile a(name + ".bad"), b(name + ".1.bad");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), first);
    EXPECT_EQ(b.readAll(), second);
    EXPECT_EQ(ReadRaw(), "[Playback]\nVolume=13\n");
    EXPECT_FALSE(QFile::exists(name + ".2.bad"));
}

// Odd but readable settings: an unterminated section header, duplicate keys,
// numbers beyond any range, an empty file.
TEST_F(IniFileTest, OddSettingsGiveDefinedValues) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int volume;
    } cases[] = {
        {"unterminated section", "[Playback\nVolume=5\n", 82},
        {"duplicate keys", "[Playback]\nVolume=5\nVolume=6\n", 5},
        {"absurd number", "[Playback]\nVolume=99999999999999999999\n", 82},
        {"negative", "[Playback]\nVolume=-2147483648\n", -2147483647 - 1},
        {"empty", "", 82},
        {"only a bom", "\xEF\xBB\xBF", 82},
        {"utf16 bom, odd length", "\xFF\xFE[\0P\0", 82},
    };
    for (const Case& c : cases) {
        WriteRaw(c.bytes);
        EXPECT_EQ(TIniFile(name).ReadInteger("Playback", "Volume", 82), c.volume) << c.name;
    }
}

TEST_F(IniFileTest, UnreadableFileIsNotOverwritten) {
    WriteRaw("[Playback]\nVolume=10\n");
    QFile::setPermissions(name, QFileDevice::WriteOwner);
    if (QFile(name).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    TIniFile ini(name);
    EXPECT_FALSE(ini.WriteInteger("Playback", "Volume", 50));
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(ReadRaw(), "[Playback]\nVolume=10\n");
}

TEST_F(IniFileTest, WritesReplaceTheFileWholeAndOnlyWhenSomethingChanged) {
    auto inode = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(name).constData(), &st);
        return st.st_ino;
    };
    TIniFile ini(name);
    ASSERT_TRUE(ini.WriteInteger("Playback", "Volume", 40));
    const auto first = inode();
    ASSERT_TRUE(ini.WriteInteger("playback", "volume", 40));
    EXPECT_EQ(inode(), first) << "an unchanged value must not rewrite the file";
    ASSERT_TRUE(ini.WriteInteger("Playback", "Volume", 41));
    EXPECT_NE(inode(), first) << "a change goes to a new file renamed over the old";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"config.ini"}));
}

// The close: every window writes its section inside one batch. The file must
// end up byte for byte as the single writes would leave it, written once.
TEST_F(IniFileTest, BatchWritesTheSameBytesOnce) {
    const auto writeAll = [](TIniFile& ini) {
        ini.WriteBool("MiniGeneral", "MiniMode", false);
        ini.WriteBool("EQGen", "Visible", true);
        ini.WriteInteger("general", "top", 120);
        ini.WriteString("Playlist", "Format", "1");
        ini.WriteInteger("Playback", "Volume", 55);
        ini.DeleteKey("Playback", "Balance");
        ini.EraseSection("Old");
        ini.WriteInteger("Playback", "Volume", 56);
        ini.WriteFloat("VisGen", "Ratio", 1.5);
    };
    const QByteArray starts[] = {
        {}, // no file yet
        "[General]\r\nTop=5\r\nUnknown=keep\r\n[Old]\r\nx=1\r\n",
        "\xEF\xBB\xBF[playback]\nBalance=3\nVolume=82\n",
        "\x1b junk line\n[General]\nTop=120\n", // junk: kept aside before the rewrite
    };
    for (const QByteArray& start : starts) {
        SCOPED_TRACE(start.toStdString());
        QFile::remove(name);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        if (!start.isEmpty())
            WriteRaw(start);
        TIniFile single(name);
        writeAll(single);
        const QByteArray expected = ReadRaw();
        const QStringList expectedFiles = QDir(dir.path()).entryList(QDir::Files);

        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        if (!start.isEmpty())
            WriteRaw(start);
        int writes = 0;
        SetFileWriteFault([&](const QString& path) {
            writes += path == name;
            return false;
        });
        {
            TIniBatch batch(name);
            TIniFile ini(name);
            writeAll(ini);
            EXPECT_EQ(ini.ReadInteger("PLAYBACK", "volume", 0), 56) << "reads see the batch";
            EXPECT_EQ(ReadRaw(), start) << "nothing reaches the file before the batch ends";
            EXPECT_EQ(writes, 0);
        }
        SetFileWriteFault({});
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(ReadRaw(), expected);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), expectedFiles);
    }
}

TEST_F(IniFileTest, BatchLeavesTheOldFileWhenItsWriteFailsOrNothingChanged) {
    WriteRaw("[Playback]\nVolume=10\n");
    {
        TIniBatch outer(name);
        {
            TIniBatch inner(name);
            TIniFile(name).WriteInteger("Playback", "Volume", 20);
        }
        EXPECT_EQ(ReadRaw(), "[Playback]\nVolume=10\n") << "an inner batch does not write";
        SetFileWriteFault([&](const QString& path) { return path == name; }); // disk full
    }
    SetFileWriteFault({});
    EXPECT_EQ(ReadRaw(), "[Playback]\nVolume=10\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"config.ini"}));

    // Reads alone never create a missing file.
    const QString other = dir.path() + "/other.ini";
    {
        TIniBatch batch(other);
        EXPECT_EQ(TIniFile(other).ReadInteger("A", "b", 7), 7);
    }
    EXPECT_FALSE(QFile::exists(other));
}

// A full disk: the write fails, the old file stays whole and no temporary
// file is left beside it.
TEST_F(IniFileTest, FullDiskKeepsTheOldFile) {
    WriteRaw("[Playback]\nVolume=10\n");
    QStringList told; // the user is told of the failed write, and only of it
    SetSettingsWriteFailedHandler([&](const QString& file) { told << file; });
    SetFileWriteFault([](const QString& p) { return p.endsWith(QLatin1String("config.ini")); });
    TIniFile ini(name);
    EXPECT_FALSE(ini.WriteInteger("Playback", "Volume", 50));
    SetFileWriteFault({});
    EXPECT_EQ(ReadRaw(), "[Playback]\nVolume=10\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"config.ini"}));
    EXPECT_EQ(told, QStringList({name}));
    EXPECT_TRUE(ini.WriteInteger("Playback", "Volume", 60));
    SetSettingsWriteFailedHandler({});
    EXPECT_EQ(told.size(), 1);
}

// A disk that takes only part of the new file (a file size limit here cuts
// the write short as a full disk does): the write fails, the user is told,
// the old file stays whole and nothing is left beside it; likewise for a
// file written piece by piece.
TEST_F(IniFileTest, AWriteCutShortByTheDiskKeepsTheOldFile) {
    const QByteArray old = "[Playback]\nVolume=10\n";
    WriteRaw(old);
    QStringList told;
    SetSettingsWriteFailedHandler([&](const QString& file) { told << file; });
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = TIniFile(name).WriteString("Playback", "Long", QString(200, 'x'));
    const QString streamedName = dir.path() + "/streamed.kvl";
    const bool streamed = WriteFileAtomically(streamedName, [](const TByteSink& sink) {
        const QByteArray piece(50, 'y');
        for (int i = 0; i < 4; ++i)
            if (!sink(piece.constData(), piece.size()))
                return false;
        return true;
    });
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::signal(SIGXFSZ, oldSignal);
    SetSettingsWriteFailedHandler({});
    EXPECT_FALSE(written);
    EXPECT_FALSE(streamed);
    EXPECT_EQ(ReadRaw(), old);
    EXPECT_EQ(told, QStringList({name}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"config.ini"}));
}

TEST_F(IniFileTest, WriteIntoMissingFolderFailsQuietly) {
    TIniFile ini(dir.path() + "/no/such/folder/config.ini");
    EXPECT_FALSE(ini.WriteInteger("A", "b", 1));
    EXPECT_EQ(ini.ReadInteger("A", "b", 3), 3);
}

// Lines that are not UTF-8 are read as Latin-1 and written back as UTF-8, so a
// rewritten file never starts with bytes that read as a UTF-16 mark (found by
// the fuzzer: the rewrite then read as UTF-16 and lost every value).
TEST(IniDocument, NonUtf8LinesAreReadAsLatin1AndWrittenAsUtf8) {
    TIniDocument doc = TIniDocument::Parse("\x1b junk\n\xFF\xFEx\n[A]\nk=\xC4\n");
    EXPECT_EQ(doc.Value("A", "k"), QStringLiteral("Ä"));
    doc.SetValue("Playback", "Volume", "82");
    const QByteArray written = doc.Serialize();
    EXPECT_EQ(written, QByteArray("\xC3\xBF\xC3\xBEx\n[A]\nk=\xC3\x84\n\n[Playback]\nVolume=82\n"));
    const TIniDocument again = TIniDocument::Parse(written);
    EXPECT_EQ(again.Value("playback", "volume"), "82");
    EXPECT_EQ(again.Value("A", "k"), QStringLiteral("Ä"));
    EXPECT_EQ(again.JunkLines(), 0);
}

TEST(IniDocument, CrLfAndBomAndDuplicateSections) {
    const TIniDocument doc =
        TIniDocument::Parse("\xEF\xBB\xBF[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n[ B ]\nz = q \n");
    EXPECT_EQ(doc.Value("A", "k"), "1"); // the first section of a name wins
    EXPECT_EQ(doc.Value("b", "Z"), "q");
    EXPECT_FALSE(doc.Value("A", "j").has_value());
    EXPECT_EQ(doc.Sections(), QStringList({"A", "a", "B"}));
}
} // namespace
