// Shuffle, reverse and the ten sort keys: the comparisons, the job that runs
// them inside one batch on the GUI thread, the current entry kept current,
// and a job stopped before it ran.
#include "ordering_env.h"
#include "playlist/ordering/entry_order.h"
#include "playlist/ordering/shuffle_job.h"

#include <QSignalSpy>

#include <climits>

namespace {

// Builds two fresh entries from the field sets and compares them with the production comparison.
// The table checks exact values, so the comparison has to return exactly -1, 0 or 1, not just a
// negative or positive number.
int Compare(const EntryFields& a, const EntryFields& b, TSortKey key) {
    return CompareEntries(*MakeEntry(a), *MakeEntry(b), key);
}

// One table row: a label printed on failure, the key, two field sets and the expected result of
// comparing a with b.
struct CompareCase {
    const char* what;
    TSortKey key;
    // The fields fill in order: artist, title, file name, then length, size and date, as the rows
    // use them; omitted fields keep their defaults.
    EntryFields a, b;
    // Comparing b with a must give the negation, so a 0 row also has to stay 0 when swapped.
    int expected; // -1, 0 or 1
};

TEST(EntryOrder, ComparisonsOfEveryKey) {
    // Worked bytes: '_' is 0x5F and 'Z' is 0x5A, but once letters are folded down 'z' is 0x7A, so
    // "_x" comes first; the byte 0xC3 is above 'z' 0x7A, so that row sorts after "zed". The
    // INT_MIN/INT_MAX row fails if the comparison is a plain subtraction.
    const CompareCase cases[] = {
        {"artist ignores A-Z case", TSortKey::Artist, {"ABBA"}, {"abba"}, 0},
        {"artist alphabetical", TSortKey::Artist, {"abba"}, {"Beatles"}, -1},
        {"prefix first", TSortKey::Artist, {"Ab"}, {"abc"}, -1},
        {"letters folded down, so '_' precedes 'Z'", TSortKey::Artist, {"_x"}, {"Zed"}, -1},
        {"other bytes by value: UTF-8 after ASCII", TSortKey::Artist, {"\xc3\x89mile"}, {"zed"}, 1},
        {"empty first", TSortKey::Artist, {""}, {"a"}, -1},
        {"title", TSortKey::Title, {"", "b"}, {"", "A"}, 1},
        {"path is the whole name", TSortKey::Path, {"", "", "/b/a.mp3"}, {"", "", "/a/z.mp3"}, 1},
        {"name is after the last slash",
         TSortKey::Name,
         {"", "", "/b/a.mp3"},
         {"", "", "/a/z.mp3"},
         -1},
        {"name of an address", TSortKey::Name, {"", "", "http://h/B.mp3"}, {"", "", "/x/a.ogg"}, 1},
        {"extension", TSortKey::Extension, {"", "", "/z.flac"}, {"", "", "/a.mp3"}, -1},
        {"length", TSortKey::Length, {"", "", "", 0}, {"", "", "", 5}, -1},
        {"negative length first", TSortKey::Length, {"", "", "", -1}, {"", "", "", 0}, -1},
        {"length extremes do not overflow",
         TSortKey::Length,
         {"", "", "", INT_MIN},
         {"", "", "", INT_MAX},
         -1},
        {"size", TSortKey::Size, {"", "", "", 0, 9}, {"", "", "", 0, 9}, 0},
        {"date", TSortKey::Date, {"", "", "", 0, 1, 7}, {"", "", "", 0, 1, 3}, 1},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(Compare(c.a, c.b, c.key), c.expected) << c.what;
        EXPECT_EQ(Compare(c.b, c.a, c.key), -c.expected) << c.what << " (swapped)";
    }
}

// "Alpha", "ALPHA" and "alpha" compare equal, so a stable sort keeps their insertion order.
// "alpha2" was inserted before "alpha" but lands after it, because "alpha" is a prefix of
// "alpha2".
TEST(EntryOrder, SortIsStableAndPutsCaseVariantsTogether) {
    TEntryList entries;
    // The artist doubles as the title, so either field identifies the entry in the result.
    for (const char* artist : {"beta", "Alpha", "ALPHA", "alpha2", "alpha"})
        entries.push_back(MakeEntry({artist, artist}));
    SortEntries(entries, TSortKey::Artist);
    QStringList order;
    for (const auto& e : entries)
        order << e->Artist.get();
    EXPECT_EQ(order, QStringList({"Alpha", "ALPHA", "alpha", "alpha2", "beta"}));
}

class OrderingJob : public ::testing::Test {
protected:
    // The job runs through the Qt event loop, so a test application must exist first.
    void SetUp() override { EnsureTestApplication(); }

    // Runs one command to its end, checking that the list is Busy meanwhile.
    void Run(TPlaylist& list, TShuffle::Mode mode, int key = 0, uint32_t seed = 1) {
        // The spy exists before Start, so a refresh sent at any point by the job is counted;
        // exactly one is expected per job.
        QSignalSpy refresh(&list, &TPlaylist::searchRefreshRequested);
        // Start returns null when it refuses to run, hence the hard assertion.
        TShuffle* job = TShuffle::Start(list, mode, key);
        ASSERT_NE(job, nullptr);
        // Seed is written after Start. That it still takes effect relies on the work running later
        // from the event loop, which is also why the list is already Busy here.
        job->Seed = seed;
        EXPECT_TRUE(list.Busy());
        QSignalSpy done(job, &TShuffle::finished);
        // The wait spins the event loop for up to 2000 ms; that is where the job runs and emits
        // finished.
        ASSERT_TRUE(done.wait(2000));
        EXPECT_FALSE(list.Busy());
        EXPECT_EQ(refresh.count(), 1);
    }
};

TEST_F(OrderingJob, ReverseSwapsAroundTheMiddle) {
    // An even length (2, 4) and an odd one (5, whose middle entry stays put) both have to reverse
    // correctly.
    for (int n : {2, 4, 5}) {
        auto list = NumberedList(n);
        Run(*list, TShuffle::Mode::Reverse);
        QStringList expected;
        for (int i = n - 1; i >= 0; --i)
            expected << QString::number(i);
        EXPECT_EQ(Titles(*list), expected) << n;
    }
}

TEST_F(OrderingJob, CurrentEntryStaysCurrentFocusedAndTheSelectionIsCleared) {
    struct Case {
        TShuffle::Mode mode;
        int key;
    };
    for (const Case c : {Case{TShuffle::Mode::Reverse, 0}, Case{TShuffle::Mode::Shuffle, 0},
                         Case{TShuffle::Mode::Sort, 2}, Case{TShuffle::Mode::Sort, 8}}) {
        auto list = NumberedList(10);
        for (int i = 0; i < 10; ++i)
            list->EntryAt(i)->Length = 100 - i; // the length sort reverses the list
        list->SetCurrentIndex(0);
        const TPlaylistEntry* current = list->CurrentEntry();
        list->SetSelected(3, true);
        Run(*list, c.mode, c.key, 12345);
        // The check compares pointers: the same entry object must still be current wherever it
        // moved.
        EXPECT_EQ(list->CurrentEntry(), current);
        EXPECT_EQ(list->FocusedIndex(), list->CurrentIndex());
        EXPECT_EQ(list->SelectedCount(), 0);
        // Only Reverse and the length sort fix where entry 0 ends up; the Shuffle and key 2 cases
        // check only that it stays current.
        if (c.mode == TShuffle::Mode::Reverse || c.key == 8) {
            EXPECT_EQ(list->CurrentIndex(), 9);
        }
    }
}

TEST_F(OrderingJob, SortsByEachKeyAscending) {
    auto list = std::make_unique<TPlaylist>(TestHome().path() + u'/');
    list->AddEntry(MakeEntry({"Carol", "x", "/b/one.mp3", 30}));
    list->AddEntry(MakeEntry({"adam", "y", "/a/two.ogg", 0}));
    list->AddEntry(MakeEntry({"Bob", "z", "/c/three.wav", 10}));
    // Each Run starts from the order the previous one left. Key 1 gives adam, Bob, Carol ignoring
    // case, which is y, z, x.
    Run(*list, TShuffle::Mode::Sort, 1);
    EXPECT_EQ(Titles(*list), QStringList({"y", "z", "x"}));
    Run(*list, TShuffle::Mode::Sort, 6); // by name: one, three, two
    EXPECT_EQ(Titles(*list), QStringList({"x", "z", "y"}));
    Run(*list, TShuffle::Mode::Sort, 8); // unknown length (0) first
    EXPECT_EQ(Titles(*list), QStringList({"y", "z", "x"}));
    // Key 5 yields y, x, z, the same order as the directories /a, /b, /c.
    Run(*list, TShuffle::Mode::Sort, 5);
    EXPECT_EQ(Titles(*list), QStringList({"y", "x", "z"}));
}

TEST_F(OrderingJob, ShuffleIsAPermutationAndKeepsNoCurrentEntryUnset) {
    auto list = NumberedList(50);
    // There is no current entry at the start, and the shuffle must not create one.
    ASSERT_EQ(list->CurrentIndex(), -1);
    Run(*list, TShuffle::Mode::Shuffle, 0, 7);
    EXPECT_EQ(list->CurrentIndex(), -1);
    QStringList titles = Titles(*list);
    EXPECT_NE(titles, Titles(*NumberedList(50)));
    // Sorting both title lists before comparing them proves that no entry was lost or duplicated.
    std::sort(titles.begin(), titles.end());
    QStringList expected = Titles(*NumberedList(50));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titles, expected);
}

// Each refusal returns null and leaves the list not Busy. Keys 0 and 11 lie outside the accepted
// range, and a list already inside a batch refuses a new job.
TEST_F(OrderingJob, NothingStartsOnAShortOrBusyListOrWithABadKey) {
    auto one = NumberedList(1);
    EXPECT_EQ(TShuffle::Start(*one, TShuffle::Mode::Reverse), nullptr);
    EXPECT_FALSE(one->Busy());
    auto list = NumberedList(3);
    EXPECT_EQ(TShuffle::Start(*list, TShuffle::Mode::Sort, 11), nullptr);
    EXPECT_EQ(TShuffle::Start(*list, TShuffle::Mode::Sort, 0), nullptr);
    list->BeginBatch();
    EXPECT_EQ(TShuffle::Start(*list, TShuffle::Mode::Shuffle), nullptr);
    list->EndBatch(false);
    EXPECT_FALSE(list->Busy());
}

TEST_F(OrderingJob, AJobStoppedBeforeItRunsLeavesTheOrderAndTheListBusy) {
    auto list = NumberedList(6);
    list->SetCurrentIndex(2);
    TShuffle* job = TShuffle::Start(*list, TShuffle::Mode::Reverse);
    ASSERT_NE(job, nullptr);
    // A QPointer turns null when the object is destroyed, so the test can see the self-deletion
    // without touching a dangling pointer.
    QPointer<TShuffle> watch(job);
    job->StopJob();
    // StopJob runs before any event is processed, so the reordering never happens, and the current
    // index stays 2.
    Pump(50);
    EXPECT_TRUE(watch.isNull()); // it ended and freed itself
    EXPECT_EQ(Titles(*list), Titles(*NumberedList(6)));
    EXPECT_EQ(list->CurrentIndex(), 2);
    EXPECT_TRUE(list->Busy()); // the closing window keeps the list busy
}

} // namespace
