// ksfavoriteurls.ini: what a sound or damaged file yields, and how a section
// is written back (the other section, keys beyond `total` and unreadable
// lines are handled as the owners expect).
#include "library/online/favorite_urls.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
using namespace favorites;

// Returns an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The name becomes the test's suffix through the instantiation's name function.
struct ReadCase {
    const char* name;
    QByteArray file;
    QStringList expected;
};

class FavoritesRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FavoritesRead, LoadsWhatIsSound) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ksfavoriteurls.ini");
    WriteAll(path, GetParam().file);
    EXPECT_EQ(ReadSection(path, "Favorites"), GetParam().expected);
}

// A value of one mebibyte, too long to be read as an address.
const QByteArray Huge(1024 * 1024, 'x');

// The cases show that the keys url1 up to total are read in number order, whatever their order in
// the file. A total far beyond the keys present, even one too big for an int, yields only the keys
// that exist. A missing, negative or non-numeric total yields nothing. Empty values and the
// megabyte value are dropped, and binary bytes yield nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, FavoritesRead,
    ::testing::Values(
        ReadCase{"Sound",
                 "[Favorites]\ntotal=2\nurl1=http://a/x.pls\nurl2=http://b/y.m3u\n",
                 {"http://a/x.pls", "http://b/y.m3u"}},
        ReadCase{"TotalDecidesKeysBeyondStay",
                 "[Favorites]\ntotal=1\nurl1=http://a\nurl2=http://b\n",
                 {"http://a"}},
        ReadCase{"HugeTotal",
                 "[Favorites]\ntotal=2147483647\nurl1=http://a\nurl2=http://b\n",
                 {"http://a", "http://b"}},
        ReadCase{
            "TotalBeyondInt", "[Favorites]\ntotal=99999999999999\nurl7=http://g\n", {"http://g"}},
        ReadCase{"MissingKeysAreSkipped",
                 "[Favorites]\ntotal=4\nurl1=http://a\nurl3=http://c\n",
                 {"http://a", "http://c"}},
        ReadCase{"MegabyteValue",
                 "[Favorites]\ntotal=3\nurl1=http://" + Huge + "\nurl2=http://b\nurl3=\n",
                 {"http://b"}},
        ReadCase{"KeysOutOfOrder",
                 "[Favorites]\nurl2=http://b\ntotal=2\nurl1=http://a\n",
                 {"http://a", "http://b"}},
        ReadCase{"NoTotal", "[Favorites]\nurl1=http://a\n", {}},
        ReadCase{"NegativeTotal", "[Favorites]\ntotal=-3\nurl1=http://a\n", {}},
        ReadCase{"WordTotal", "[Favorites]\ntotal=many\nurl1=http://a\n", {}},
        ReadCase{"OtherSectionOnly", "[OnlineServices]\ntotal=1\nurl1=http://a\n", {}},
        ReadCase{"Binary", QByteArray("\x00\xff\x10[Favorites\x00total=1", 20), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last argument decides where total is written: true puts it before the urls (Favorites),
// false after them (OnlineServices).
TEST(FavoritesWrite, EachSectionInItsOrderLeavingTheOtherAndKeysBeyondTotal) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ksfavoriteurls.ini");
    ASSERT_TRUE(WriteSection(path, "Favorites", {"http://a", "http://b", "http://c"}, true));
    ASSERT_TRUE(WriteSection(path, "OnlineServices", {"https://w"}, false));
    // Rewriting Favorites with one entry sets total=1 and url1 but leaves url2 and url3 in the
    // file; reading returns only url1.
    ASSERT_TRUE(WriteSection(path, "Favorites", {"http://z"}, true));
    EXPECT_EQ(ReadSection(path, "Favorites"), QStringList{"http://z"});
    EXPECT_EQ(ReadSection(path, "OnlineServices"), QStringList{"https://w"});
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(
        text.contains("[Favorites]\ntotal=1\nurl1=http://z\nurl2=http://b\nurl3=http://c\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("[OnlineServices]\nurl1=https://w\ntotal=1\n")) << text.constData();
    // Nothing left beside it but the file itself.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ksfavoriteurls.ini"});
}

// A file with an unreadable value is copied byte for byte to path + ".bad" before the section is
// rewritten. The new file is small, so the megabyte line is not carried over.
TEST(FavoritesWrite, AnUnreadableFileIsKeptAsideBeforeItIsReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ksfavoriteurls.ini");
    const QByteArray damaged = "[Favorites]\ntotal=2\nurl1=http://" + Huge + "\nurl2=http://b\n";
    WriteAll(path, damaged);
    ASSERT_TRUE(WriteSection(path, "Favorites", {"http://b", "http://new"}, true));
    EXPECT_EQ(ReadSection(path, "Favorites"), (QStringList{"http://b", "http://new"}));
    EXPECT_EQ(ReadAll(path + ".bad"), damaged);
    EXPECT_LT(QFileInfo(path).size(), 1000);
}

// A scheme is added only when missing, and an existing one is kept as written. A match ignores
// case but not the scheme, so http does not match an https entry.
TEST(FavoritesLookup, SchemeIsAddedAndMatchesIgnoreCase) {
    const QStringList list = {"http://radio.example/a.pls", "https://Secure.example/b.m3u"};
    EXPECT_EQ(WithWebScheme("radio.example/a.pls"), "http://radio.example/a.pls");
    EXPECT_EQ(WithWebScheme("HTTPS://x"), "HTTPS://x");
    EXPECT_EQ(IndexOfFavorite(list, "radio.example/a.pls"), 0);
    EXPECT_EQ(IndexOfFavorite(list, "https://secure.example/B.m3u"), 1);
    EXPECT_EQ(IndexOfFavorite(list, "http://secure.example/b.m3u"), -1);
    EXPECT_TRUE(IsAcceptableUrl("http://radio.example:8000/live"));
    // An address needs a host without spaces, and only web schemes pass (ftp is refused).
    EXPECT_FALSE(IsAcceptableUrl("http://"));
    EXPECT_FALSE(IsAcceptableUrl("http://bad host/x"));
    EXPECT_FALSE(IsAcceptableUrl("ftp://radio.example/x"));
}

// The built-in stations are one .m3u and one .pls, in that order, and every built-in address
// passes IsAcceptableUrl.
TEST(FavoritesDefaults, OnePlaylistOfEachKindAndTwoWebPages) {
    const QStringList stations = DefaultStations();
    ASSERT_EQ(stations.size(), 2);
    EXPECT_TRUE(stations[0].endsWith(".m3u"));
    EXPECT_TRUE(stations[1].endsWith(".pls"));
    for (const QString& a : stations + DefaultOnlineServices())
        EXPECT_TRUE(IsAcceptableUrl(a)) << a.toStdString();
}

} // namespace
