// The wildcard matcher and the folder scan order of TFileFinder.
#include "app/wildcard.h"
#include "playlist/file_finder.h"
#include "playlist_test_env.h"

#include <QSet>

// Matching ignores case by default, as "*.MP3" against "song.mp3" and "exact" against "EXACT"
// show. "*.*" needs a dot somewhere, so "noext" fails but ".hidden" matches.
TEST(Wildcard, Table) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "a.mp3", true},   {"*.*", "noext", false},  {"*.*", ".hidden", true},
        {"*", "anything", true},  {"**", "x", true},        {"*.MP3", "song.mp3", true},
        {"a?c", "abc", true},     {"a?c", "ac", false},     {"a*c", "ac", true},
        {"a*b*c", "aXbYc", true}, {"a*b*c", "acb", false},  {"*ab", "abab", true},
        {"ab*ab", "ab", false},   {"ab*ab", "abab", true},  {"exact", "EXACT", true},
        {"*.mp?", "x.mp3", true}, {"*.mp?", "x.mp", false}, {"a**b", "aXXb", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.mask), QString::fromUtf8(c.name)), c.match)
            << c.mask << " / " << c.name;
    // Passing false turns case folding off, so the same pair no longer matches.
    EXPECT_FALSE(WildcardMatch(QStringLiteral("*.MP3"), QStringLiteral("a.mp3"), false));
}

namespace {
// Scans with mask "*.*" and returns each found path relative to root. It stops once `stopAfter`
// files are found; the default -1 never equals a count, so the whole tree is scanned. Every scan
// must call OnEnd exactly once and give each file's size and date.
QStringList Scan(const QString& root, bool subFolders, int stopAfter = -1) {
    TFileFinder f;
    f.Root = root;
    f.SubFolders = subFolders;
    f.Filename = QStringLiteral("*.*");
    f.FuzzySearch = true;
    QStringList found;
    int ends = 0;
    f.OnFileFound = [&](const QString& folder, const TFoundFile& file, bool& stop) {
        found << (folder + file.name).mid(root.size());
        if (int(found.size()) == stopAfter)
            stop = true;
        EXPECT_EQ(file.size, 1);
        EXPECT_NE(file.date, 0);
    };
    f.OnEnd = [&] { ++ends; };
    f.Search();
    EXPECT_EQ(ends, 1);
    return found;
}
} // namespace

TEST(FileFinder, FilesOfAFolderComeBeforeItsSubFolders) {
    TempTree t;
    for (const char* p : {"a.mp3", "b.ogg", "sub1/c.mp3", "sub1/deep/d.mp3", "sub2/e.wav", "noext",
                          "sub2/plain", ".hidden/h.mp3", ".dot.mp3"})
        t.write(QString::fromUtf8(p));
    const QStringList found = Scan(t.path(), true);
    // Seven names contain a dot, but only five are expected: "noext" and "sub2/plain" fail the
    // mask, and neither ".dot.mp3" nor anything under ".hidden" is reported.
    ASSERT_EQ(found.size(), 5) << found.join(u',').toStdString();
    // Files of the root first (in the file system's order), then each sub-folder whole.
    EXPECT_EQ(QSet<QString>(found.begin(), found.begin() + 2),
              (QSet<QString>{QStringLiteral("a.mp3"), QStringLiteral("b.ogg")}));
    const qsizetype s1 = found.indexOf(QStringLiteral("sub1/c.mp3"));
    const qsizetype deep = found.indexOf(QStringLiteral("sub1/deep/d.mp3"));
    const qsizetype s2 = found.indexOf(QStringLiteral("sub2/e.wav"));
    EXPECT_EQ(deep, s1 + 1); // sub1 is finished before sub2 starts
    // sub2 comes either before sub1 (index 2) or after both files of sub1 (index 4).
    EXPECT_TRUE(s2 == 2 || s2 == 4);
    EXPECT_EQ(Scan(t.path(), false).size(), 2);
}

TEST(FileFinder, StopEndsTheScanAtOnce) {
    TempTree t;
    for (int i = 0; i < 20; ++i)
        t.write(QStringLiteral("f%1.mp3").arg(i));
    t.write(QStringLiteral("sub/x.mp3"));
    EXPECT_EQ(Scan(t.path(), true, 3).size(), 3);

    TFileFinder f;
    f.Root = t.path();
    f.Filename = QStringLiteral("*.*");
    f.FuzzySearch = true;
    int seen = 0;
    // Here the callback never sets its stop flag; calling Stop from inside it must end the scan
    // after the second file.
    f.OnFileFound = [&](const QString&, const TFoundFile&, bool&) {
        if (++seen == 2)
            f.Stop(); // what the "&Stop" button does while the queue is pumped
    };
    f.Search();
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(f.Stopped());
}

TEST(FileFinder, ExactNamesAndLinkLoops) {
    TempTree t;
    t.write(QStringLiteral("Cover.JPG"));
    t.write(QStringLiteral("sub/cover.jpg"));
    QFile::link(t.path(), t.path(QStringLiteral("sub/loop")));
    TFileFinder f;
    f.Root = t.path();
    f.Filename = QStringLiteral("cover.jpg");
    int n = 0;
    f.OnFileFound = [&](const QString&, const TFoundFile&, bool&) { ++n; };
    f.Search();
    // Case is ignored here, so both Cover.JPG and sub/cover.jpg match. Following the link would
    // find them again.
    EXPECT_EQ(n, 2); // the link back to the root is not followed
    f.IgnoreCase = false;
    n = 0;
    f.Search();
    // With case respected, only sub/cover.jpg matches.
    EXPECT_EQ(n, 1);
}
