#include "playlist/text_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool OnHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool OnHeap = true;
#else
constexpr bool OnHeap = false;
#endif
#else
constexpr bool OnHeap = false;
#endif

constexpr std::size_t Chunk = std::size_t(64) << 10;
constexpr std::size_t LargestRun = 32; // chunks mapped at once at most (2 MiB)
// Empty chunks are kept for reuse and given back to the system in batches:
// each unmapping stops every thread of the process to flush its address
// cache, and freeing a long list empties hundreds of chunks. At most
// FreeBatch - 1 wait; KeptFree stay after a batch (or when nothing else is in use).
constexpr std::size_t FreeBatch = 32;
constexpr std::size_t KeptFree = 4;

// At the start of each chunk: chunks are aligned to their size, so a piece
// finds its chunk by masking its address.
struct ChunkHead {
    std::atomic<uint32_t> refs;
    TTextArena* arena;
};
constexpr std::size_t HeadBytes = 16;
static_assert(sizeof(ChunkHead) <= HeadBytes);
static_assert(TTextArena::LargestPiece * 8 <= Chunk - HeadBytes);

char* ChunkOf(char* piece) {
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(piece) & ~(Chunk - 1));
}
} // namespace

TTextArena::~TTextArena() {
    if (m_current)
        Release(m_current);
    for (char* chunk : m_spare)
        ::munmap(chunk, Chunk);
    for (char* chunk : m_free)
        ::munmap(chunk, Chunk);
}

void TTextArena::FreeChunk(char* chunk) noexcept {
    std::lock_guard lock(m_mutex);
    KeepFree(chunk);
}

void TTextArena::KeepFree(char* chunk) noexcept {
    m_inUse.fetch_sub(1, std::memory_order_relaxed);
    m_free.push_back(chunk);
    const bool allFree = m_inUse.load(std::memory_order_relaxed) <= 1; // the current one
    if (m_free.size() < FreeBatch && !(allFree && m_free.size() > KeptFree))
        return;
    // The lowest addresses go (neighbours from one run make one call); the
    // rest stay for the next chunks carved.
    std::sort(m_free.begin(), m_free.end());
    const std::size_t gone = m_free.size() - KeptFree;
    for (std::size_t i = 0; i < gone;) {
        std::size_t j = i + 1;
        while (j < gone && m_free[j] == m_free[j - 1] + Chunk)
            ++j;
        ::munmap(m_free[i], (j - i) * Chunk);
        i = j;
    }
    m_free.erase(m_free.begin(), m_free.begin() + std::ptrdiff_t(gone));
    m_mapped.fetch_sub(gone * Chunk, std::memory_order_relaxed);
}

bool TTextArena::Drop(char* chunk) noexcept {
    return reinterpret_cast<ChunkHead*>(chunk)->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void TTextArena::Release(char* chunk) noexcept {
    if (Drop(chunk))
        reinterpret_cast<ChunkHead*>(chunk)->arena->FreeChunk(chunk);
}

char* TTextArena::MapRun() {
    const std::size_t n = m_runChunks;
    m_runChunks = std::min(m_runChunks * 2, LargestRun);
    const std::size_t bytes = n * Chunk;
    void* p =
        ::mmap(nullptr, bytes + Chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // Keep the aligned part only.
    auto* raw = static_cast<char*>(p);
    char* first = ChunkOf(raw + Chunk - 1);
    if (first > raw)
        ::munmap(raw, std::size_t(first - raw));
    if (char* end = first + bytes; end < raw + bytes + Chunk)
        ::munmap(end, std::size_t(raw + bytes + Chunk - end));
    m_mapped.fetch_add(bytes, std::memory_order_relaxed);
    for (std::size_t i = n; i-- > 1;)
        m_spare.push_back(first + i * Chunk);
    return first;
}

void TTextArena::NextChunk() {
    char* chunk;
    if (!m_free.empty()) {
        chunk = m_free.back(); // its pages are still there
        m_free.pop_back();
    } else {
        if (m_spare.empty()) {
            chunk = MapRun();
        } else {
            chunk = m_spare.back();
            m_spare.pop_back();
        }
#ifdef MADV_POPULATE_WRITE
        // The chunk is about to be filled: its pages in one call instead of a
        // fault each (faults are dear, in a virtual machine above all).
        ::madvise(chunk, Chunk, MADV_POPULATE_WRITE);
#endif
    }
    new (chunk) ChunkHead{{1}, this};
    m_inUse.fetch_add(1, std::memory_order_relaxed);
    if (m_current && Drop(m_current))
        KeepFree(m_current); // the lock is held already
    m_current = chunk;
    m_used = HeadBytes;
}

char* TTextArena::Carve(std::size_t bytes) {
    if (!m_current || m_used + bytes > Chunk)
        NextChunk();
    char* piece = m_current + m_used;
    m_used += bytes;
    // The arena's own reference keeps the count above 0 meanwhile.
    reinterpret_cast<ChunkHead*>(m_current)->refs.fetch_add(1, std::memory_order_relaxed);
    return piece;
}

char* TTextArena::Take(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    return Carve(bytes);
}

void TTextArena::TakeRun(const std::size_t* sizes, int count, char** out) {
    std::size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += sizes[i];
    std::lock_guard lock(m_mutex);
    if (!m_current || m_used + total > Chunk)
        NextChunk();
    for (int i = 0; i < count; ++i)
        out[i] = Carve(sizes[i]);
}

void TTextArena::Give(char* piece) noexcept {
    if (piece)
        Release(ChunkOf(piece));
}

void TTextArena::GiveAll(char* const* pieces, int count) noexcept {
    for (int i = 0; i < count;) {
        char* chunk = ChunkOf(pieces[i]);
        uint32_t same = 1;
        while (i + int(same) < count && ChunkOf(pieces[i + int(same)]) == chunk)
            ++same;
        auto* head = reinterpret_cast<ChunkHead*>(chunk);
        if (head->refs.fetch_sub(same, std::memory_order_acq_rel) == same)
            head->arena->FreeChunk(chunk);
        i += int(same);
    }
}

namespace {
TTextArena& Texts() {
    // Never destroyed: texts of entries held by static objects outlive main.
    static TTextArena* arena = new TTextArena;
    return *arena;
}

char* HeapPiece(std::size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    return static_cast<char*>(p);
}
} // namespace

namespace TextArena {

char* Take(std::size_t bytes) {
    return OnHeap ? HeapPiece(bytes) : Texts().Take(bytes);
}

void TakeRun(const std::size_t* sizes, int count, char** out) {
    if (!OnHeap)
        return Texts().TakeRun(sizes, count, out);
    for (int i = 0; i < count; ++i)
        out[i] = HeapPiece(sizes[i]);
}

void Give(char* piece) noexcept {
    if (OnHeap)
        std::free(piece);
    else
        TTextArena::Give(piece);
}

void GiveAll(char* const* pieces, int count) noexcept {
    if (!OnHeap)
        return TTextArena::GiveAll(pieces, count);
    for (int i = 0; i < count; ++i)
        std::free(pieces[i]);
}

} // namespace TextArena
