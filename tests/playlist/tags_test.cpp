// The tag reader: real files made with ffmpeg, probed through the audio
// library off the GUI thread, results written on the GUI thread.
#include "audio/media_access.h"
#include "playlist/display_tag.h"
#include "playlist/playlist.h"
#include "playlist/tag_probe.h"
#include "playlist_test_env.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>

#include <zip.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

bool Ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

QString Sine(const TempTree& t, const QString& name, double seconds, const QStringList& meta = {}) {
    const QString out = t.path(name);
    QStringList args{
        "-f", "lavfi", "-i",
        QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
    args << meta << out;
    EXPECT_TRUE(Ffmpeg(args)) << name.toStdString();
    return out;
}

// A four-channel ProTracker module with one empty pattern and its own name.
QByteArray TinyModule(const char* title) {
    QByteArray m(1084 + 1024, '\0');
    std::memcpy(m.data(), title, std::strlen(title));
    m[950] = 1;   // song length
    m[951] = 127; // restart byte
    std::memcpy(m.data() + 1080, "M.K.", 4);
    return m;
}

class TagReader : public ::testing::Test {
protected:
    TempTree tree;
    TPlaylist list{tree.path(QStringLiteral("home/"))};

    void ReadAll() {
        list.RequestTagRead(0, list.Count() - 1, 0);
        ASSERT_TRUE(list.TagReader()->WaitIdle(60000));
        QCoreApplication::processEvents(); // the hand-over to this thread
    }
};

} // namespace

TEST_F(TagReader, FieldsFallbacksAndLengths) {
    const QString tagged =
        Sine(tree, QStringLiteral("tagged.mp3"), 2.0,
             {"-metadata", "artist=Art", "-metadata", "title=Tit", "-metadata", "album=Alb",
              "-metadata", "genre=Gen", "-metadata", "date=1999", "-metadata", "track=3"});
    const QString hyphen = Sine(tree, QStringLiteral("Some Band - Some Song.wav"), 1.5);
    const QString plain = Sine(tree, QStringLiteral("NoHyphen.wav"), 0.5);
    const QString module =
        tree.write(QStringLiteral("Mod Artist - Mod Title.mod"), TinyModule("ModName"));
    // Known length from a playlist file: the total moves by the difference only.
    list.AddEntry({}, {}, {}, {}, {}, {}, tagged, QStringLiteral(".mp3"), 100, 0, 0, false, false,
                  false);
    list.AddFile(hyphen, 0, 0, false);
    list.AddFile(plain, 0, 0, false);
    list.AddFile(module, 0, 0, false);
    list.AddFile(tree.path(QStringLiteral("missing.mp3")), 0, 0, false);
    EXPECT_EQ(list.TotalSeconds(), 100);
    ReadAll();

    const TPlaylistEntry& a = *list.EntryAt(0);
    EXPECT_EQ(a.TagsRead, 1);
    EXPECT_EQ(a.Artist.get(), QStringLiteral("Art"));
    EXPECT_EQ(a.Title.get(), QStringLiteral("Tit"));
    EXPECT_EQ(a.Album.get(), QStringLiteral("Alb"));
    EXPECT_EQ(a.Genre.get(), QStringLiteral("Gen"));
    EXPECT_EQ(a.Year.get(), QStringLiteral("1999"));
    EXPECT_EQ(a.Track.get(), QStringLiteral("3"));
    EXPECT_EQ(a.Length, 2);

    const TPlaylistEntry& b = *list.EntryAt(1);
    EXPECT_EQ(b.Artist.get(), QStringLiteral("Some Band "));
    EXPECT_EQ(b.Title.get(), QStringLiteral(" Some Song"));
    EXPECT_EQ(b.Length, 2); // 1.5 s: halves go to the even number

    const TPlaylistEntry& c = *list.EntryAt(2);
    EXPECT_EQ(c.Artist.get(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(c.Title.get(), QStringLiteral("NoHyphen"));
    EXPECT_EQ(c.Length, 0); // 0.5 s

    const TPlaylistEntry& m = *list.EntryAt(3);
    EXPECT_EQ(m.TagsRead, 1);
    EXPECT_EQ(m.Title.get(), QStringLiteral("ModName")); // the module's own name wins

    EXPECT_EQ(list.EntryAt(4)->TagsRead, 0); // missing: tried again later
    int sum = 0;
    for (int i = 0; i < list.Count(); ++i)
        sum += std::max(0, list.EntryAt(i)->Length);
    EXPECT_EQ(list.TotalSeconds(), sum);
}

TEST_F(TagReader, ArchiveMembersAreReadFromATemporaryCopy) {
    const QString song = Sine(tree, QStringLiteral("Zipped - Song.wav"), 1.0);
    const QString zipPath = tree.path(QStringLiteral("a.zip"));
    {
        int err = 0;
        zip_t* z = zip_open(zipPath.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        zip_file_add(z, "in/Zipped - Song.wav", zip_source_file(z, song.toUtf8().constData(), 0, 0),
                     0);
        ASSERT_EQ(zip_close(z), 0);
    }
    list.AddFile(zipPath, 0, 0, false);
    ASSERT_EQ(list.Count(), 1);
    ReadAll();
    EXPECT_EQ(list.EntryAt(0)->TagsRead, 1);
    EXPECT_EQ(list.EntryAt(0)->Length, 1);
    EXPECT_EQ(list.EntryAt(0)->Title.get(), QStringLiteral(" Song"));
    EXPECT_TRUE(QDir(list.TempFolder()).entryList(QDir::Files).isEmpty());

    // A member that cannot be copied (its archive went away) says nothing
    // about the entry: it stays unread, with no length, to be tried again.
    list.AddFile(zipPath, 0, 0, false);
    ASSERT_EQ(list.Count(), 2);
    ASSERT_TRUE(QFile::remove(zipPath));
    list.RequestTagRead(1, 1, 0);
    ASSERT_TRUE(list.TagReader()->WaitIdle(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(list.EntryAt(1)->TagsRead, 0);
    EXPECT_LE(list.EntryAt(1)->Length, 0);
}

// A large member stored without compression is read from its first and last
// blocks; its length still comes out right.
TEST_F(TagReader, LargeStoredMemberIsReadFromItsEnds) {
    const QString song = Sine(tree, QStringLiteral("Long - Stored.wav"), 30.0);
    const QString zipPath = tree.path(QStringLiteral("stored.zip"));
    {
        int err = 0;
        zip_t* z = zip_open(zipPath.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        const zip_int64_t i = zip_file_add(z, "Long - Stored.wav",
                                           zip_source_file(z, song.toUtf8().constData(), 0, 0), 0);
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    list.AddFile(zipPath, 0, 0, false);
    ASSERT_EQ(list.Count(), 1);
    ReadAll();
    EXPECT_EQ(list.EntryAt(0)->TagsRead, 1);
    EXPECT_EQ(list.EntryAt(0)->Length, 30);
    EXPECT_EQ(list.EntryAt(0)->Artist.get(), QStringLiteral("Long "));
}

namespace {
std::atomic<std::thread::id> g_asker;
std::atomic<int> g_accesses{0}, g_askerAccesses{0};
void NoteAccess(ka::MediaAccess) {
    ++g_accesses;
    if (std::this_thread::get_id() == g_asker.load())
        ++g_askerAccesses;
}
} // namespace

TEST_F(TagReader, ReadNowAndLayoutChanges) {
    const QString one = Sine(tree, QStringLiteral("One - A.wav"), 1.0);
    list.AddFile(one, 0, 0, false);
    // Asked for on this thread, read on the reader's: no media access here.
    g_asker = std::this_thread::get_id();
    ka::SetMediaAccessObserver(NoteAccess);
    int announced = 0;
    QObject::connect(list.TagReader(), &TDisplayTag::entryRead,
                     [&](TPlaylistEntry* e) { announced += e == list.EntryAt(0); });
    list.ReadNow(list.EntryAt(0));
    EXPECT_EQ(list.EntryAt(0)->TagsRead, 0); // not waited for
    ASSERT_TRUE(list.TagReader()->WaitIdle(60000));
    ka::SetMediaAccessObserver(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.EntryAt(0)->TagsRead, 1);
    EXPECT_EQ(list.TotalSeconds(), 1);
    EXPECT_EQ(announced, 1);
    EXPECT_GT(g_accesses.load(), 0);
    EXPECT_EQ(g_askerAccesses.load(), 0);
    list.ReadNow(nullptr);

    // A result for a row that was removed meanwhile is dropped.
    list.AddFile(one, 0, 0, false);
    list.RequestTagRead(1, 1, 0);
    list.SelectNone();
    list.SetSelected(1, true);
    list.RemoveSelected();
    ASSERT_TRUE(list.TagReader()->WaitIdle(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.TotalSeconds(), 1);
}

// A result is matched to its entry by serial, not by address: an entry
// created where a removed one lived must not receive the old file's tags.
TEST_F(TagReader, AResultIsNotGivenToANewEntryAtTheOldAddress) {
    const QString one = Sine(tree, QStringLiteral("One - A.wav"), 1.0);
    const QString gone = tree.path(QStringLiteral("Not Yet - Here.mp3"));
    list.AddFile(one, 0, 0, false);
    list.RequestTagRead(0, 0, 0);
    ASSERT_TRUE(list.TagReader()->WaitIdle(60000)); // the result waits for this thread

    // The old entry is destroyed and a new one made in its very storage, as
    // the allocator may do for the next entry added.
    TPlaylistEntry* storage = list.MutableEntries()[0].release();
    storage->~TPlaylistEntry();
    ::new (static_cast<void*>(storage)) TPlaylistEntry();
    storage->setFileName(gone);
    list.MutableEntries()[0].reset(storage);
    list.EntriesReordered();

    QCoreApplication::processEvents();
    const TPlaylistEntry& e = *list.EntryAt(0);
    EXPECT_EQ(e.TagsRead, 0);
    EXPECT_EQ(e.Length, 0);
    EXPECT_EQ(list.TotalSeconds(), 0);
}

TEST(AddressTags, StreamTitleAndHeaderLines) {
    EnsureTestApplication();
    TTagRequest r;
    r.fileName = QStringLiteral("http://radio.example/live/stream.mp3");
    TTagResult t =
        AddressTags(r, QStringLiteral("StreamTitle='Band - Tune';StreamUrl='';"),
                    {QStringLiteral("icy-name:Radio X"), QStringLiteral("icy-genre:Jazz"),
                     QStringLiteral("icy-url:http://x")});
    EXPECT_EQ(t.title, QStringLiteral("Band - Tune"));
    EXPECT_EQ(t.artist, QStringLiteral("Radio X"));
    EXPECT_EQ(t.genre, QStringLiteral("Jazz"));
    t = AddressTags(r, {}, {QStringLiteral("icy-url:http://x")});
    EXPECT_EQ(t.title, QStringLiteral("http://x"));
    EXPECT_EQ(t.artist, QStringLiteral("Unknown Artist"));
    t = AddressTags(r, {}, {});
    EXPECT_EQ(t.title, QStringLiteral("stream"));
    TPlaylistEntry e;
    ApplyTagResult(e, t);
    EXPECT_EQ(e.TagsRead, 1);
    EXPECT_EQ(RoundSeconds(2.5), 2);
    EXPECT_EQ(RoundSeconds(3.5), 4);
    EXPECT_EQ(RoundSeconds(-1), 0);
}

TEST_F(TagReader, ScrollingAwayEndsAPass) {
    const QString song = Sine(tree, QStringLiteral("S - T.wav"), 1.0);
    for (int i = 0; i < 30; ++i)
        list.AddFile(song, 0, 0, false);
    list.RequestTagRead(0, 29, 0);
    list.TagReader()->SetTopRow(25); // the user scrolled: the pass ends after the file at hand
    ASSERT_TRUE(list.TagReader()->WaitIdle(60000));
    QCoreApplication::processEvents();
    int read = 0;
    for (int i = 0; i < list.Count(); ++i)
        read += list.EntryAt(i)->TagsRead;
    EXPECT_LE(read, 3);
    // A batch suspends the reader: no pass starts until it ends.
    list.BeginBatch();
    list.RequestTagRead(0, 29, 0);
    list.EndBatch(false);
    ASSERT_TRUE(list.TagReader()->WaitIdle(60000));
    QCoreApplication::processEvents();
    int after = 0;
    for (int i = 0; i < list.Count(); ++i)
        after += list.EntryAt(i)->TagsRead;
    EXPECT_EQ(after, read);
}
