// Where TPlaylistEntry records live: slots of one size carved from large
// blocks, instead of one heap allocation per entry. A list of 100 000 entries
// loaded at start-up takes one block (one system call, its pages made ready in
// one go, in huge pages where the system offers them) instead of 100 000
// allocations and as many page faults; freeing the list returns the block to
// the system. Thread-safe. Sanitizer builds use the ordinary heap, so that a
// use of a freed entry is still caught.
#pragma once

#include <cstddef>

class TEntryPool {
public:
    explicit TEntryPool(std::size_t slotSize);
    ~TEntryPool();
    TEntryPool(const TEntryPool&) = delete;
    TEntryPool& operator=(const TEntryPool&) = delete;

    void* Take();
    void Give(void* slot);
    // Makes room for `count` more slots in one block (a list about to be loaded).
    void Reserve(std::size_t count);

    std::size_t SlotSize() const { return m_slotSize; }
    std::size_t Blocks() const;
    std::size_t LiveSlots() const;

private:
    struct Impl;
    std::size_t m_slotSize;
    Impl* m_impl;
};
