/*
 * Tests the general helpers: size and duration formatting, integer clamping and parsing, colour
 * darkness, text search, unique names, version text from shared-object names, debug switches, CD
 * drive lookup, and the application path with its temporary folder. The fixture sets the C locale
 * before each test, so decimal separators are predictable unless a test picks another locale.
 */
#include "app/app_path.h"
#include "app/command_line.h"
#include "app/common_proc.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class CommonProc : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    // Restoring the system locale keeps the French and German defaults set inside tests from
    // reaching later tests.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(CommonProc, FormatFileSize) {
    // Sizes of zero or less give "0Ko" and sizes below 1024 are plain bytes. Ko and Mo get one
    // decimal, while Go and To get two: 1536/1024 = 1.5 gives "1.5Ko", and 1.5 GiB gives "1.50Go".
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0Ko"},
        {-5, "0Ko"},
        {1, "1 bytes"},
        {512, "512 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0Ko"},
        {1536, "1.5Ko"},
        {1048576, "1.0Mo"},
        {1073741824LL * 3 / 2, "1.50Go"},
        {1099511627776LL * 2, "2.00To"},
    };
    for (auto [bytes, text] : cases)
        EXPECT_EQ(FormatFileSize(bytes), text) << bytes;
    EXPECT_EQ(FormatFileSize(1536.0), "1.5Ko");
    // NaN falls into the same "0Ko" case as sizes of zero or less.
    EXPECT_EQ(FormatFileSize(std::numeric_limits<double>::quiet_NaN()), "0Ko");
    QLocale::setDefault(QLocale(QLocale::French));
    EXPECT_EQ(FormatFileSize(int64_t(1536)), "1,5Ko"); // the current separator
}

TEST_F(CommonProc, FormatMilliseconds) {
    QLocale::setDefault(QLocale(QLocale::German)); // always "." here
    // Below 1000 the result is whole milliseconds; from 1000 it is seconds with two decimals, so
    // 61234 gives "61.23 s".
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 ms"}, {999, "999 ms"}, {1000, "1.00 s"}, {1500, "1.50 s"}, {61234, "61.23 s"}};
    for (auto [ms, text] : cases)
        EXPECT_EQ(FormatMilliseconds(ms), text) << ms;
}

TEST_F(CommonProc, Numbers) {
    int v = 150;
    ClampInt(0, v, 100);
    EXPECT_EQ(v, 100);
    v = -4;
    ClampInt(0, v, 3);
    EXPECT_EQ(v, 0);
    v = 9;
    // An out-of-range value is set to the given default (1), not clamped to the bound (3).
    ResetIfOutOfRange(0, v, 3, 1);
    EXPECT_EQ(v, 1);
    v = 2;
    ResetIfOutOfRange(0, v, 3, 1);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(CompareInts(1, 1), 0);
    EXPECT_EQ(CompareInts(1, 2), -1);
    EXPECT_EQ(CompareInts(3, 2), 1);
    // Only plain decimal with an optional minus sign parses. Hex forms, trailing junk and the
    // empty string all give -1.
    const std::pair<const char*, int> parses[] = {{"42", 42}, {"-3", -3}, {"$2A", -1}, {"0x2A", -1},
                                                  {"a", -1},  {"", -1},   {"4$", -1}};
    for (auto [text, n] : parses)
        EXPECT_EQ(ParseIntOrMinusOne(text), n) << text;
    EXPECT_TRUE(IsDarkColor(QColor(0, 0, 0)));
    EXPECT_FALSE(IsDarkColor(QColor(255, 255, 255)));
    EXPECT_TRUE(IsDarkColor(QColor(0, 0, 255)));  // blue weighs little
    EXPECT_FALSE(IsDarkColor(QColor(0, 255, 0))); // green weighs much
}

TEST_F(CommonProc, Texts) {
    EXPECT_EQ(TextAfter("=", "a=b=c"), "b=c");
    EXPECT_EQ(TextAfter("x", "abc"), "");
    EXPECT_EQ(CountOccurrences("aa", "aaaa"), 2);
    // Matches do not overlap, so "aaa" holds "aa" only once.
    EXPECT_EQ(CountOccurrences("aa", "aaa"), 1);
    EXPECT_EQ(CountOccurrences("z", "abc"), 0);
    EXPECT_EQ(CountOccurrences("", "abc"), 0);
    const QString a = MakeUniqueName("pl"), b = MakeUniqueName("pl");
    EXPECT_NE(a, b);
    // A name is the prefix, an underscore and 32 uppercase hex digits.
    EXPECT_TRUE(QRegularExpression("^pl_[0-9A-F]{32}$").match(a).hasMatch()) << a.toStdString();
}

TEST_F(CommonProc, FileVersionFromTheSharedObjectName) {
    QTemporaryDir dir;
    for (const char* name : {"libdsp.so.1.2.3", "plain.so", "libodd.so.x"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Through the link, the version still comes from the target's numeric suffix. No suffix, a
    // non-numeric suffix or a missing file gives "0.0.0".
    QFile::link(dir.path() + "/libdsp.so.1.2.3", dir.path() + "/libdsp.so");
    EXPECT_EQ(GetFileVersionText(dir.path() + "/libdsp.so.1.2.3"), "1.2.3");
    EXPECT_EQ(GetFileVersionText(dir.path() + "/libdsp.so"), "1.2.3");
    EXPECT_EQ(GetFileVersionText(dir.path() + "/plain.so"), "0.0.0");
    EXPECT_EQ(GetFileVersionText(dir.path() + "/libodd.so.x"), "0.0.0");
    EXPECT_EQ(GetFileVersionText(dir.path() + "/missing.so"), "0.0.0");
}

TEST_F(CommonProc, DebugSwitch) {
    // "hm" matches in any case after exactly one "-" or "/". CommandLineItems drops the first
    // argument and debug switches.
    const std::pair<const char*, bool> cases[] = {{"-hm", true}, {"/HM", true},   {"-Hm", true},
                                                  {"hm", false}, {"--hm", false}, {"-hmx", false}};
    for (auto [arg, expected] : cases)
        EXPECT_EQ(IsDebugSwitch(arg), expected) << arg;
    EXPECT_EQ(CommandLineItems({"kestrune", "a.mp3", "/hm", "b.ogg"}),
              QStringList({"a.mp3", "b.ogg"}));
}

TEST_F(CommonProc, CDDrives) {
    // An unknown path gives -1. Indices out of range on either side give an empty device.
    EXPECT_EQ(CDDriveIndex("/definitely/not/a/cd/"), -1);
    EXPECT_EQ(CDDeviceOf(-1), "");
    EXPECT_EQ(CDDeviceOf(1000), "");
}

TEST_F(CommonProc, ApplicationPathAndTempFolder) {
    QTemporaryDir home;
    // ResetApplicationPath follows the variable so ApplicationPath uses it, and runs again at the
    // end so later tests do not see this temporary folder.
    qputenv("KESTRUNE_HOME", home.path().toUtf8());
    ResetApplicationPath();
    EXPECT_EQ(ApplicationPath(), home.path() + "/");
    EXPECT_EQ(ConfigFileName(), home.path() + "/config.ini");
    QDir(home.path()).mkpath("Temp/sub");
    for (const char* f : {"Temp/a.mp3", "Temp/b", "Temp/sub/keep"}) {
        QFile file(home.path() + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Even a read-only file is removed. Only files directly in Temp go, and sub-folders are kept.
    QFile::setPermissions(home.path() + "/Temp/b", QFileDevice::ReadOwner);
    ClearTempFolder();
    EXPECT_EQ(QDir(home.path() + "/Temp").entryList(QDir::Files), QStringList());
    EXPECT_TRUE(QFile::exists(home.path() + "/Temp/sub/keep"));
    ResetApplicationPath();
}
} // namespace
