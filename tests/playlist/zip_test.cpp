// Zip archives: members in catalogue order, extraction into Temp only.
#include "playlist/playlist.h"
#include "playlist/zip_archive.h"
#include "playlist_test_env.h"

#include <QDirIterator>
#include <QProcess>

#include <zip.h>

#include <cstring>

#include <sys/stat.h>

namespace {

struct Member {
    const char* name;
    QByteArray data;
    bool link = false;
};

// Writes a zip with libzip; links get unix symlink attributes.
void MakeZip(const QString& path, const std::vector<Member>& members) {
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const Member& m : members) {
        zip_source_t* src =
            zip_source_buffer(z, m.data.constData(), zip_uint64_t(m.data.size()), 0);
        const zip_int64_t i = zip_file_add(z, m.name, src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << m.name;
        if (m.link)
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                             (0120777u) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

QStringList FilesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

class ZipArchives : public ::testing::Test {
protected:
    TempTree tree;
    TPlaylist list{tree.path(QStringLiteral("home/"))};
};

} // namespace

TEST_F(ZipArchives, MembersBecomeEntriesGroupedByExtension) {
    const QString zip = tree.path(QStringLiteral("music.zip"));
    MakeZip(zip, {{"x/b.ogg", "oggdata"},
                  {"x/a.mp3", "mp3"},
                  {"readme.txt", "t"},
                  {"x/", ""},
                  {"list.m3u", "#EXTM3U"},
                  {"x/c.MP3", "m"}});
    list.AddFile(zip, 0, 0, false);
    ASSERT_EQ(list.Count(), 4);
    // m3u first, then audio in catalogue order (mp3 before ogg), archive order within one.
    EXPECT_EQ(list.EntryAt(0)->FileName.get(), zip + QStringLiteral("/list.m3u"));
    EXPECT_EQ(list.EntryAt(1)->FileName.get(), zip + QStringLiteral("/x/a.mp3"));
    EXPECT_EQ(list.EntryAt(2)->FileName.get(), zip + QStringLiteral("/x/c.MP3"));
    EXPECT_EQ(list.EntryAt(3)->FileName.get(), zip + QStringLiteral("/x/b.ogg"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.EntryAt(i)->InArchive, 1);
    EXPECT_EQ(list.EntryAt(3)->Size, 7); // uncompressed size
    EXPECT_NE(list.EntryAt(3)->Date, 0);
    EXPECT_EQ(list.EntryAt(1)->Ext.get(), QStringLiteral(".mp3"));
    EXPECT_TRUE(FilesUnder(list.TempFolder()).isEmpty()); // listing extracts nothing

    const QString copy = list.ExtractArchiveMember(*list.EntryAt(3));
    EXPECT_TRUE(copy.startsWith(list.TempFolder()) && copy.endsWith(QLatin1String("-b.ogg")))
        << copy.toStdString();
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("oggdata"));
}

TEST_F(ZipArchives, HostileMemberNamesStayInsideTemp) {
    const QString zip = tree.path(QStringLiteral("evil.zip"));
    MakeZip(zip, {{"../../escape.mp3", "a"},
                  {"/abs/olute.mp3", "b"},
                  {"x/../../up.mp3", "c"},
                  {"link.mp3", "/etc/passwd", true}});
    list.AddFile(zip, 0, 0, false);
    ASSERT_EQ(list.Count(), 3); // the link is not listed
    for (int i = 0; i < list.Count(); ++i) {
        const QString copy = list.ExtractArchiveMember(*list.EntryAt(i));
        ASSERT_FALSE(copy.isEmpty()) << i;
        EXPECT_TRUE(copy.startsWith(list.TempFolder()));
        EXPECT_FALSE(copy.mid(list.TempFolder().size()).contains(u'/'));
    }
    // A link member asked for by name is refused too.
    EXPECT_TRUE(
        ::ExtractArchiveMember(zip + QStringLiteral("/link.mp3"), list.TempFolder()).isEmpty());
    // Nothing was written anywhere but Temp.
    QStringList outside = FilesUnder(tree.path());
    outside.removeIf([&](const QString& p) { return p.startsWith(list.TempFolder()) || p == zip; });
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u' ').toStdString();
}

TEST_F(ZipArchives, PlantedLinkInTempIsReplacedNotFollowed) {
    const QString zip = tree.path(QStringLiteral("a.zip"));
    MakeZip(zip, {{"song.mp3", "new"}});
    const QString victim = tree.write(QStringLiteral("victim.txt"), "precious");
    QFile::remove(list.TempFolder() + QStringLiteral("song.mp3"));
    ASSERT_TRUE(ExtractZipMember(zip, QStringLiteral("song.mp3"),
                                 list.TempFolder() + QStringLiteral("song2.mp3")));
    QFile::link(victim, list.TempFolder() + QStringLiteral("song3.mp3"));
    ASSERT_TRUE(ExtractZipMember(zip, QStringLiteral("SONG.MP3"),
                                 list.TempFolder() + QStringLiteral("song3.mp3")));
    EXPECT_EQ(tree.read(QStringLiteral("victim.txt")), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(list.TempFolder() + QStringLiteral("song3.mp3")).isSymLink());
}

TEST_F(ZipArchives, BombIsListedWithoutExtracting) {
    // A member claiming 2 GB uncompressed: listing reads only the directory.
    const QString zip = tree.path(QStringLiteral("bomb.zip"));
    MakeZip(zip, {{"big.wav", QByteArray(1 << 20, '\0')}});
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Patch the uncompressed size in the central directory (offset 24 of "PK\1\2").
    const qsizetype cd = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(cd, 0);
    const uint32_t claimed = 0x7FFFFFF0u;
    std::memcpy(bytes.data() + cd + 24, &claimed, 4);
    f.seek(0);
    f.write(bytes);
    f.close();
    list.AddFile(zip, 0, 0, false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.EntryAt(0)->Size, int32_t(claimed));
    EXPECT_TRUE(FilesUnder(list.TempFolder()).isEmpty());
}

TEST_F(ZipArchives, DamagedArchivesAddWhatCanBeRead) {
    tree.write(QStringLiteral("junk.zip"), "PK\x03\x04 not really a zip");
    list.AddFile(tree.path(QStringLiteral("junk.zip")), 0, 0, false);
    list.AddFile(tree.path(QStringLiteral("missing.zip")), 0, 0, false);
    EXPECT_EQ(list.Count(), 0);
    // A zip inside a zip cannot be opened as a file: it adds nothing.
    const QString outer = tree.path(QStringLiteral("outer.zip"));
    MakeZip(outer, {{"inner.zip", "PK"}, {"a.mp3", "x"}});
    list.AddFile(outer, 0, 0, false);
    EXPECT_EQ(list.Count(), 1);
}

// Members of one name in different folders, and leftovers of an earlier run,
// never share a copy; Temp/ is emptied when a list starts and ends.
TEST_F(ZipArchives, EveryMemberGetsItsOwnCopy) {
    const QString zip = tree.path(QStringLiteral("cds.zip"));
    MakeZip(zip, {{"CD1/01.mp3", "first disc"}, {"CD2/01.mp3", "second disc"}});
    const QString leftover = tree.write(QStringLiteral("home/Temp/01.mp3"), "old run");
    list.AddFile(zip, 0, 0, false);
    ASSERT_EQ(list.Count(), 2);
    QStringList contents;
    for (int i = 0; i < 2; ++i) {
        const QString copy = list.ExtractArchiveMember(*list.EntryAt(i));
        ASSERT_TRUE(copy.endsWith(QLatin1String("01.mp3"))) << copy.toStdString();
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        contents << QString::fromUtf8(f.readAll());
    }
    EXPECT_EQ(contents, QStringList({"first disc", "second disc"}));

    // The same archive rebuilt with other contents is not served the old copy.
    MakeZip(zip, {{"CD1/01.mp3", "remastered, longer"}});
    QFile again(list.ExtractArchiveMember(*list.EntryAt(0)));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("remastered, longer"));

    tree.write(QStringLiteral("home/Temp/stale.mp3"), "x");
    { TPlaylist restarted(tree.path(QStringLiteral("home/"))); }
    EXPECT_TRUE(FilesUnder(list.TempFolder()).isEmpty());
    EXPECT_FALSE(QFile::exists(leftover));
}

// Bombs: a member that inflates past its declared size, and members larger
// than the configured limit, are never written out.
TEST_F(ZipArchives, ExtractionStopsAtTheDeclaredSizeAndTheLimit) {
    const QString zip = tree.path(QStringLiteral("bomb.zip"));
    MakeZip(zip, {{"big.wav", QByteArray(1 << 20, '\0')}, {"small.wav", QByteArray(4096, 'a')}});
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Claim 1000 bytes for "big.wav" in both the local and the central header.
    for (const char* sig : {"PK\x03\x04", "PK\x01\x02"}) {
        const qsizetype at = bytes.indexOf(QByteArray(sig, 4));
        ASSERT_GE(at, 0);
        const uint32_t claimed = 1000;
        std::memcpy(bytes.data() + at + (sig[2] == 3 ? 22 : 24), &claimed, 4);
    }
    f.seek(0);
    f.write(bytes);
    f.close();
    const QString temp = list.TempFolder();
    EXPECT_FALSE(ExtractZipMember(zip, QStringLiteral("big.wav"), temp + QStringLiteral("b.wav")));

    const int64_t saved = MaxExtractBytes();
    SetMaxExtractBytes(4095);
    EXPECT_FALSE(
        ExtractZipMember(zip, QStringLiteral("small.wav"), temp + QStringLiteral("s.wav")));
    SetMaxExtractBytes(4096);
    EXPECT_TRUE(ExtractZipMember(zip, QStringLiteral("small.wav"), temp + QStringLiteral("s.wav")));
    SetMaxExtractBytes(saved);
    EXPECT_EQ(FilesUnder(temp), QStringList{temp + QStringLiteral("s.wav")});
    for (const QString& p : FilesUnder(temp))
        EXPECT_LE(QFileInfo(p).size(), 4096);
}

// Tens of thousands of members: listed, nothing extracted.
TEST_F(ZipArchives, ManyMembersAreListedWithoutExtracting) {
    const QString zip = tree.path(QStringLiteral("many.zip"));
    std::vector<Member> members;
    std::vector<std::string> names;
    names.reserve(20000);
    for (int i = 0; i < 20000; ++i)
        names.push_back("d/" + std::to_string(i) + ".mp3");
    for (const std::string& n : names)
        members.push_back({n.c_str(), QByteArray()});
    MakeZip(zip, members);
    list.AddFile(zip, 0, 0, false);
    EXPECT_EQ(list.Count(), 20000);
    EXPECT_TRUE(FilesUnder(list.TempFolder()).isEmpty());
}

// For tags and length, a large stored member is copied as its first and last
// blocks only: the copy has the member's size but takes little disk.
TEST_F(ZipArchives, HeadAndTailCopyOfAStoredMember) {
    QByteArray big(4 << 20, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7 + i / 4096) & 0xFF);
    const QString zip = tree.path(QStringLiteral("stored.zip"));
    {
        int err = 0;
        zip_t* z = zip_open(zip.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        const zip_int64_t i = zip_file_add(
            z, "big.mp3", zip_source_buffer(z, big.constData(), zip_uint64_t(big.size()), 0), 0);
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
        zip_file_add(z, "packed.mp3", zip_source_buffer(z, big.constData(), 1 << 20, 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    const QString copy = list.TempFolder() + QStringLiteral("ht.mp3");
    ASSERT_TRUE(ExtractZipMemberHeadTail(zip, QStringLiteral("big.mp3"), copy, 1000, 3000));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), big.size());
    EXPECT_EQ(bytes.left(1000), big.left(1000));
    EXPECT_EQ(bytes.right(3000), big.right(3000));
    EXPECT_EQ(bytes.mid(1000, 4096), QByteArray(4096, '\0'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    EXPECT_LT(int64_t(st.st_blocks) * 512, 1 << 20) << "the middle must be a hole";

    // Compressed or too small: the caller extracts the whole member instead.
    EXPECT_FALSE(ExtractZipMemberHeadTail(zip, QStringLiteral("packed.mp3"), copy, 1000, 3000));
    EXPECT_FALSE(ExtractZipMemberHeadTail(zip, QStringLiteral("big.mp3"), copy, 4 << 20, 1));
}
