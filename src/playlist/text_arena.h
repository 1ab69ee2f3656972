// Where the texts of entries live: small pieces carved from 64 KiB chunks,
// so that loading a list of 100 000 entries takes a few mappings instead of
// hundreds of thousands of heap allocations, and its texts lie side by side in
// list order (a search or sort walks them in one sweep).
//
// Every piece holds one reference on its chunk; a chunk is free when its last
// piece is given back, and free chunks go back to the system in batches
// (freeing a long list frees its chunks). Giving back takes no lock but for the
// last piece of a chunk; taking holds a mutex. Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

class TTextArena {
public:
    // The largest piece handed out.
    static constexpr std::size_t LargestPiece = 1024;

    TTextArena() = default;
    // Every piece must have been given back.
    ~TTextArena();
    TTextArena(const TTextArena&) = delete;
    TTextArena& operator=(const TTextArena&) = delete;

    // One piece of `bytes` (1..LargestPiece) bytes, never moved.
    char* Take(std::size_t bytes);
    // `count` pieces of the given sizes side by side, under one lock (the texts of one entry).
    void TakeRun(const std::size_t* sizes, int count, char** out);
    // Gives back a piece of any arena (by any address inside it).
    static void Give(char* piece) noexcept;
    // Gives back pieces; neighbours in one chunk cost one count between them.
    static void GiveAll(char* const* pieces, int count) noexcept;

    std::size_t MappedBytes() const { return m_mapped.load(std::memory_order_relaxed); }
    // Chunks holding pieces, or being carved.
    std::size_t ChunksInUse() const { return m_inUse.load(std::memory_order_relaxed); }

private:
    char* MapRun();
    void NextChunk();
    char* Carve(std::size_t bytes);
    void FreeChunk(char* chunk) noexcept;
    void KeepFree(char* chunk) noexcept;    // the mutex is held
    static bool Drop(char* chunk) noexcept; // true when that was the last reference
    static void Release(char* chunk) noexcept;

    std::mutex m_mutex;
    char* m_current = nullptr; // holds one reference of its own while current
    std::size_t m_used = 0;
    std::vector<char*> m_spare; // mapped, never touched (not resident)
    std::vector<char*> m_free;  // emptied, kept for reuse (see FreeBatch)
    std::size_t m_runChunks = 1;
    std::atomic<std::size_t> m_mapped{0};
    std::atomic<std::size_t> m_inUse{0};
};

// The texts of all entries. Sanitizer builds take each piece from the heap,
// so that a use of a freed or overrun text is still caught.
namespace TextArena {
char* Take(std::size_t bytes);
void TakeRun(const std::size_t* sizes, int count, char** out);
// Gives back a piece (the address Take or TakeRun gave).
void Give(char* piece) noexcept;
void GiveAll(char* const* pieces, int count) noexcept;
} // namespace TextArena
