// Texts held at their own length: records read and written byte for byte,
// texts set after a load, and the arena their pieces come from.
#include "playlist/playlist_entry.h"
#include "playlist/playlist_files.h"
#include "playlist/text_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {
struct Field {
    std::size_t offset;
    int capacity;
};
constexpr Field Artist{0, 80}, Title{81, 80}, Album{162, 80}, Genre{243, 40}, Year{284, 8},
    Track{293, 8}, FileName{302, 255}, Ext{558, 4};

// A record as the writer makes it: each text's length byte and bytes, zeros after.
QByteArray Record(std::initializer_list<std::pair<Field, QByteArray>> texts) {
    QByteArray r(580, '\0');
    for (const auto& [f, text] : texts) {
        r[qsizetype(f.offset)] = char(uint8_t(text.size()));
        std::memcpy(r.data() + f.offset + 1, text.constData(), size_t(text.size()));
    }
    const char numbers[] = "\x10\x00\x00\x00\xff\xff\xff\x7f\x21\x6b\x8c\x5a\x01\x01\x01";
    std::memcpy(r.data() + 564, numbers, 15);
    return r;
}

QByteArray Repeat(const char* utf8, int times) {
    return QByteArray(utf8).repeated(times);
}
} // namespace

TEST(EntryTexts, MaximalAndMultibyteRecordsRoundTripByteForByte) {
    const QByteArray records[] = {
        // Every field full to its capacity.
        Record({{Artist, QByteArray(80, 'a')},
                {Title, Repeat("\xc3\xa9", 40)},         // 40 × é
                {Album, Repeat("\xf0\x9d\x84\x9e", 20)}, // 20 × 𝄞
                {Genre, Repeat("\xd0\xb6", 20)},         // 20 × ж
                {Year, "20240101"},
                {Track, "12345678"},
                {FileName, "/" + Repeat("\xe2\x82\xac", 84) + "a"}, // 255 bytes, € × 84
                {Ext, ".mp3"}}),
        // Empty texts around full ones.
        Record({{Title, QByteArray(80, 't')}, {FileName, "/" + QByteArray(254, 'n')}}),
        Record({}),
        // A stored length ending inside a character is kept as stored.
        Record({{Artist, Repeat("\xc3\xa9", 39) + "\xc3"}, {FileName, "/x\xe2\x82"}}),
    };
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    QByteArray file = KvlHeader;
    for (const QByteArray& r : records) {
        file += r;
        auto e = std::make_unique<TPlaylistEntry>();
        ASSERT_TRUE(e->fromBytes(r.constData(), r.size()));
        EXPECT_EQ(e->toBytes(), r);
        // A copy, and texts assigned over other texts, write the same bytes.
        const TPlaylistEntry copy = *e;
        EXPECT_EQ(copy.toBytes(), r);
        TPlaylistEntry over;
        over.setFileName(QStringLiteral("/other/much/longer/name.flac"));
        over.Title.set(QStringLiteral("x"));
        over = *e;
        EXPECT_EQ(over.toBytes(), r);
        EXPECT_EQ(over, *e);
        // Reading a record into an entry that has texts replaces them all.
        over.Artist.set(QStringLiteral("stale artist"));
        ASSERT_TRUE(over.fromBytes(r.constData(), r.size()));
        EXPECT_EQ(over.toBytes(), r);
        entries.push_back(std::move(e));
    }
    EXPECT_EQ(BuildKvl(entries), file);
    const TPlaylistParse parsed = ParseKvl(file, QStringLiteral("/"));
    ASSERT_EQ(parsed.items.size(), std::size(records));
    for (size_t i = 0; i < parsed.items.size(); ++i)
        EXPECT_EQ(*parsed.items[i].entry, *entries[i]) << i;
}

// Whatever a field held before (a loaded text of its own length, nothing, a
// grown piece), it reads back what a fixed field of the same capacity holds.
// Views taken along the way stay readable (pieces live as long as the field):
// the sanitizer build catches a piece freed or written past its end.
TEST(EntryTexts, SetsReadBackAsAFixedFieldDoes) {
    std::mt19937 random(7);
    const QByteArray alphabet[] = {"a", "Z", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e"};
    auto text = [&](int maxChars) {
        QByteArray t;
        const int n = std::uniform_int_distribution<int>(0, maxChars)(random);
        for (int i = 0; i < n; ++i)
            t +=
                alphabet[std::uniform_int_distribution<size_t>(0, std::size(alphabet) - 1)(random)];
        return t;
    };
    std::vector<QByteArrayView> views;
    for (int round = 0; round < 40; ++round) {
        TPlaylistEntry e;
        ShortText<80> fixedTitle;
        ShortText<255> fixedName;
        if (round % 2) {
            fixedTitle.setUtf8(text(30));
            fixedName.setUtf8("/" + text(60));
            const QByteArray r = Record({{Title, fixedTitle.raw()}, {FileName, fixedName.raw()}});
            ASSERT_TRUE(e.fromBytes(r.constData(), r.size()));
        }
        for (int step = 0; step < 30; ++step) {
            const QByteArray t = text(step % 3 == 0 ? 90 : 25), n = text(step % 5 == 0 ? 300 : 40);
            e.Title.setUtf8(t);
            fixedTitle.setUtf8(t);
            e.FileName.setUtf8(n);
            fixedName.setUtf8(n);
            ASSERT_EQ(e.Title.view(), fixedTitle.view()) << round << ' ' << step;
            ASSERT_EQ(e.FileName.raw(), fixedName.raw()) << round << ' ' << step;
            ASSERT_EQ(e.Title.get(), fixedTitle.get());
            views.push_back(e.Title.view());
        }
        volatile std::size_t read = 0;
        for (QByteArrayView v : views)
            read = read + size_t(std::count(v.begin(), v.end(), 'a'));
        views.clear();
    }
}

TEST(EntryTexts, SetTextsAreCutLikeAFixedField) {
    struct Case {
        QString text;
        int bytes; // what the 80-byte title keeps
    } cases[] = {{QString(100, u'a'), 80},
                 {QString(79, u'x') + QStringLiteral("é"), 79},
                 {QString::fromUtf8("𝄞").repeated(25), 80},
                 {QStringLiteral("line\nbreak"), 10}};
    for (const Case& c : cases) {
        TPlaylistEntry e;
        e.Title.set(QStringLiteral("short"));
        e.Title.set(c.text);
        ShortText<80> fixed;
        fixed.set(c.text);
        EXPECT_EQ(e.Title.size(), c.bytes) << c.text.toStdString();
        EXPECT_EQ(e.Title.view(), fixed.view()) << c.text.toStdString();
        EXPECT_FALSE(e.Title.get().contains(u'\n'));
    }
}

// Pieces are distinct and stay intact whatever order they come back in; a
// chunk goes back to the system with its last piece.
TEST(TextArenaTest, PiecesStayIntactAndChunksGoBackWithTheirLastPiece) {
    TTextArena arena;
    std::vector<std::pair<char*, std::size_t>> pieces;
    std::mt19937 random(11);
    for (int i = 0; i < 40000; ++i) {
        if (i % 3 == 0) {
            const std::size_t sizes[5] = {3, 40, 1, 200, 17};
            char* run[5];
            arena.TakeRun(sizes, 5, run);
            for (int k = 0; k < 5; ++k) {
                if (k > 0) {
                    EXPECT_EQ(run[k], run[k - 1] + sizes[k - 1]); // side by side
                }
                pieces.push_back({run[k], sizes[k]});
            }
        } else {
            const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 266)(random);
            pieces.push_back({arena.Take(n), n});
        }
    }
    for (std::size_t i = 0; i < pieces.size(); ++i)
        std::memset(pieces[i].first, int(i % 251), pieces[i].second);
    const std::size_t chunks = arena.ChunksInUse();
    EXPECT_GT(chunks, 100u);
    EXPECT_LE(arena.MappedBytes(), (chunks + 32) * (64u << 10));
    std::shuffle(pieces.begin(), pieces.end(), random);
    // Give back the first half (random pieces), check the rest is untouched.
    const std::size_t half = pieces.size() / 2;
    // One at a time by any address inside, or a few at once (an entry's texts).
    for (std::size_t i = 0; i < half;) {
        if (i % 2) {
            TTextArena::Give(pieces[i].first + pieces[i].second / 2);
            ++i;
            continue;
        }
        char* some[5];
        int n = 0;
        for (; n < 5 && i < half; ++n, ++i)
            some[n] = pieces[i].first;
        std::sort(some, some + n); // neighbours in one chunk are counted together
        TTextArena::GiveAll(some, n);
    }
    pieces.erase(pieces.begin(), pieces.begin() + qsizetype(half));
    std::sort(pieces.begin(), pieces.end());
    for (std::size_t i = 1; i < pieces.size(); ++i)
        ASSERT_LE(pieces[i - 1].first + pieces[i - 1].second, pieces[i].first); // no overlap
    for (const auto& [p, n] : pieces)
        ASSERT_EQ(std::count(p, p + n, *p), qsizetype(n));
    for (const auto& [p, n] : pieces)
        TTextArena::Give(p);
    EXPECT_EQ(arena.ChunksInUse(), 1u);                // the one being carved
    EXPECT_LT(arena.MappedBytes(), 40u * (64u << 10)); // a few kept for reuse, unused spares
}

TEST(TextArenaTest, ThreadsTakeAndGiveAtOnce) {
    TTextArena arena;
    auto work = [&arena](int seed) {
        std::mt19937 random(seed);
        std::vector<std::pair<char*, std::size_t>> held;
        for (int i = 0; i < 20000; ++i) {
            const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 100)(random);
            char* p = arena.Take(n);
            std::memset(p, seed, n);
            held.push_back({p, n});
            if (held.size() > 500 || random() % 4 == 0) {
                const std::size_t k = random() % held.size();
                auto [q, m] = held[k];
                ASSERT_EQ(std::count(q, q + m, char(seed)), qsizetype(m));
                TTextArena::Give(q);
                held[k] = held.back();
                held.pop_back();
            }
        }
        for (const auto& [q, m] : held)
            TTextArena::Give(q);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back(work, t);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(arena.ChunksInUse(), 1u);
}
