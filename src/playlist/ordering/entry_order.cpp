/*
 * Reorders a playlist's owning pointers in place: a seeded Fisher-Yates shuffle, an end-to-end
 * reverse, and a stable sort on one of ten keys. The shuffle and reverse poll the stop flag after
 * each swap. The sort copies each key once into a flat buffer, sorts small index records over it,
 * then moves the pointers into a new vector in that order.
 */
#include "playlist/ordering/entry_order.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace {
inline unsigned char FoldAZ(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

int Sign(int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

template <class Text> const char* Bytes(const Text& t) {
    return t.view().data();
}
template <class Text> int Length(const Text& t) {
    return int(t.view().size());
}

// One text per entry, found once before sorting so the comparisons stay cheap.
struct TKeyText {
    const char* bytes;
    int length;
};

// Path compares the whole file name. Name skips up to the last separator, so "x/b.mp3" and
// "y/a.mp3" order as "a.mp3" before "b.mp3". Unknown keys give an empty text.
TKeyText KeyText(const TPlaylistEntry& e, TSortKey key) {
    switch (key) {
    case TSortKey::Artist:
        return {Bytes(e.Artist), Length(e.Artist)};
    case TSortKey::Title:
        return {Bytes(e.Title), Length(e.Title)};
    case TSortKey::Album:
        return {Bytes(e.Album), Length(e.Album)};
    case TSortKey::Genre:
        return {Bytes(e.Genre), Length(e.Genre)};
    case TSortKey::Path:
        return {Bytes(e.FileName), Length(e.FileName)};
    case TSortKey::Name: {
        const int offset = FileNameOffset(Bytes(e.FileName), Length(e.FileName));
        return {Bytes(e.FileName) + offset, Length(e.FileName) - offset};
    }
    case TSortKey::Extension:
        return {Bytes(e.Ext), Length(e.Ext)};
    default:
        return {nullptr, 0};
    }
}

// Where the key text starts (the name's file part lies near its start too).
const char* KeyStart(const TPlaylistEntry& e, TSortKey key) {
    return key == TSortKey::Name ? Bytes(e.FileName) : KeyText(e, key).bytes;
}

// Any key other than Length or Size reads Date; both callers reach it only for number keys.
int32_t KeyNumber(const TPlaylistEntry& e, TSortKey key) {
    switch (key) {
    case TSortKey::Length:
        return e.Length;
    case TSortKey::Size:
        return e.Size;
    default:
        return e.Date;
    }
}

bool IsNumberKey(TSortKey key) {
    return int(key) >= int(TSortKey::Length);
}
} // namespace

bool IsValidSortKey(int key) {
    return key >= 1 && key <= 10;
}

// Example: "abc" against "ABD" gives 'c' minus 'd', which is -1; "ab" against "abc" gives the
// length difference, also -1.
int CompareTextNoCase(const char* a, int aLength, const char* b, int bLength) {
    const int n = std::min(aLength, bLength);
    for (int i = 0; i < n; ++i) {
        const int ca = FoldAZ(static_cast<unsigned char>(a[i]));
        const int cb = FoldAZ(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return aLength - bLength;
}

// Example: "a/b\c.mp3" (length 9) gives 4, the start of "c.mp3"; a path with no separator gives 0.
int FileNameOffset(const char* path, int length) {
    for (int i = length - 1; i >= 0; --i)
        if (path[i] == '/' || path[i] == '\\')
            return i + 1;
    return 0;
}

int CompareEntries(const TPlaylistEntry& a, const TPlaylistEntry& b, TSortKey key) {
    if (IsNumberKey(key))
        return Sign(int64_t(KeyNumber(a, key)) - KeyNumber(b, key));
    const TKeyText ta = KeyText(a, key), tb = KeyText(b, key);
    return Sign(CompareTextNoCase(ta.bytes, ta.length, tb.bytes, tb.length));
}

void ShuffleEntries(TEntryList& entries, uint32_t seed, const std::atomic<bool>& stop) {
    std::mt19937 random(seed);
    // Position i swaps with a random position in 0..i, so each entry is equally likely to land at
    // each position, and the same seed gives the same order.
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        std::uniform_int_distribution<int> pick(0, i);
        std::swap(entries[size_t(i)], entries[size_t(pick(random))]);
        if (stop.load(std::memory_order_relaxed))
            return;
    }
}

void ReverseEntries(TEntryList& entries, const std::atomic<bool>& stop) {
    const int count = int(entries.size());
    // Swaps pairs from both ends toward the middle: 5 entries swap (0,4) and (1,3) and leave 2 in
    // place; 0 or 1 entries swap nothing.
    for (int i = 0; i < count - 1 - i; ++i) {
        std::swap(entries[size_t(i)], entries[size_t(count - 1 - i)]);
        if (stop.load(std::memory_order_relaxed))
            return;
    }
}

void SortEntries(TEntryList& entries, TSortKey key) {
    struct Item {
        size_t offset; // of the folded key text in `folded`
        int length;
        int32_t number;
        size_t from;
    };
    // The key texts, A-Z folded once, side by side: comparing them is then a
    // plain memcmp over contiguous memory instead of a folding walk through
    // scattered records (same order as CompareTextNoCase).
    std::string folded;
    std::vector<Item> items;
    items.reserve(entries.size());
    const bool numbers = IsNumberKey(key);
    // Entries of a shuffled list, and their texts, lie anywhere in memory: both
    // are fetched ahead of their turn (the entry two steps before its text).
    constexpr size_t Ahead = 8;
    const size_t count = entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 * Ahead < count)
            __builtin_prefetch(entries[i + 2 * Ahead].get());
        if (!numbers && i + Ahead < count)
            __builtin_prefetch(KeyStart(*entries[i + Ahead], key));
        const TPlaylistEntry& e = *entries[i];
        Item item{folded.size(), 0, numbers ? KeyNumber(e, key) : 0, i};
        if (!numbers) {
            const TKeyText text = KeyText(e, key);
            item.length = text.length;
            for (int k = 0; k < text.length; ++k)
                folded.push_back(char(FoldAZ(static_cast<unsigned char>(text.bytes[k]))));
        }
        items.push_back(item);
    }
    if (numbers) {
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.number < b.number; });
    } else {
        // Items store offsets rather than pointers because folded may reallocate as it grows; base
        // is taken only after the loop has finished.
        const char* base = folded.data();
        std::stable_sort(items.begin(), items.end(), [base](const Item& a, const Item& b) {
            const int n = std::min(a.length, b.length);
            const int c = std::memcmp(base + a.offset, base + b.offset, size_t(n));
            // memcmp compares bytes as unsigned, matching CompareTextNoCase: the first differing
            // byte decides, then the shorter text comes first.
            return c != 0 ? c < 0 : a.length < b.length;
        });
    }
    TEntryList sorted;
    sorted.reserve(entries.size());
    // Each pointer is moved out once, by its original position, leaving entries full of nulls
    // until the swap replaces it.
    for (const Item& item : items)
        sorted.push_back(std::move(entries[item.from]));
    entries.swap(sorted);
}
