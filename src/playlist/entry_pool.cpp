#include "playlist/entry_pool.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t SmallBlockSlots = 64;    // a short list stays small
constexpr std::size_t LargestGrowth = 8192;    // slots added at most when growing one by one
constexpr std::size_t PopulateFrom = HugePage; // blocks this big get their pages at once
constexpr std::size_t SlotAlign = 8;           // what the records need (their numbers, a pointer)

struct FreeSlot {
    FreeSlot* next;
};

struct Block {
    char* base = nullptr;
    std::size_t bytes = 0; // mapped
    std::size_t slots = 0;
    std::size_t carved = 0; // slots handed out at least once (the rest were never touched)
    std::size_t live = 0;
    FreeSlot* free = nullptr;
};
} // namespace

struct TEntryPool::Impl {
    mutable std::mutex mutex;
    std::map<std::uintptr_t, Block> blocks; // by base address
    std::size_t liveSlots = 0;
    std::size_t totalSlots = 0;
    Block* current = nullptr; // where the next slot comes from

    Block* AddBlock(std::size_t slotSize, std::size_t slots) {
        const std::size_t page = 4096;
        std::size_t bytes = (slots * slotSize + page - 1) / page * page;
        const bool large = bytes >= PopulateFrom;
        if (large)
            bytes = (bytes + HugePage - 1) / HugePage * HugePage;
        void* p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        if (large) {
#ifdef MADV_HUGEPAGE
            ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
            // The pages are about to be filled: fault them in with one call.
            ::madvise(p, bytes, MADV_POPULATE_WRITE);
#endif
        }
        Block b;
        b.base = static_cast<char*>(p);
        b.bytes = bytes;
        b.slots = bytes / slotSize;
        auto [it, added] = blocks.emplace(reinterpret_cast<std::uintptr_t>(p), b);
        totalSlots += b.slots;
        return &it->second;
    }

    Block* BlockOf(void* slot) {
        auto it = blocks.upper_bound(reinterpret_cast<std::uintptr_t>(slot));
        if (it == blocks.begin())
            return nullptr;
        --it;
        Block& b = it->second;
        const auto* p = static_cast<const char*>(slot);
        return p >= b.base && p < b.base + b.bytes ? &b : nullptr;
    }

    static bool HasRoom(const Block* b) {
        return b && (b->free || b->carved < b->slots);
    }

    Block* BlockWithRoom() {
        if (HasRoom(current))
            return current;
        for (auto& [base, b] : blocks)
            if (HasRoom(&b))
                return &b;
        return nullptr;
    }
};

TEntryPool::TEntryPool(std::size_t slotSize)
    : m_slotSize((std::max(slotSize, sizeof(FreeSlot)) + SlotAlign - 1) / SlotAlign * SlotAlign),
      m_impl(new Impl) {}

TEntryPool::~TEntryPool() {
    // Entries still alive at exit (held by static objects) keep their block.
    if (m_impl->liveSlots == 0)
        for (auto& [base, b] : m_impl->blocks)
            ::munmap(b.base, b.bytes);
    delete m_impl;
}

void* TEntryPool::Take() {
    std::lock_guard lock(m_impl->mutex);
    Block* b = m_impl->BlockWithRoom();
    if (!b) {
        const std::size_t grow = std::clamp(m_impl->totalSlots, SmallBlockSlots, LargestGrowth);
        b = m_impl->AddBlock(m_slotSize, grow);
        if (!b)
            throw std::bad_alloc();
    }
    m_impl->current = b;
    void* slot;
    if (b->free) {
        slot = b->free;
        b->free = b->free->next;
    } else {
        slot = b->base + b->carved++ * m_slotSize;
    }
    ++b->live;
    ++m_impl->liveSlots;
    return slot;
}

void TEntryPool::Give(void* slot) {
    if (!slot)
        return;
    std::lock_guard lock(m_impl->mutex);
    Block* b = m_impl->BlockOf(slot);
    if (!b)
        return; // not ours: never happens
    auto* f = static_cast<FreeSlot*>(slot);
    f->next = b->free;
    b->free = f;
    --b->live;
    --m_impl->liveSlots;
    if (b->live == 0 && (m_impl->blocks.size() > 1 || b->bytes >= PopulateFrom)) {
        // An empty block goes back to the system (a cleared long list).
        if (m_impl->current == b)
            m_impl->current = nullptr;
        m_impl->totalSlots -= b->slots;
        ::munmap(b->base, b->bytes);
        m_impl->blocks.erase(reinterpret_cast<std::uintptr_t>(b->base));
    }
}

void TEntryPool::Reserve(std::size_t count) {
    std::lock_guard lock(m_impl->mutex);
    std::size_t room = 0;
    for (const auto& [base, b] : m_impl->blocks)
        room += b.slots - b.live;
    if (room >= count)
        return;
    if (Block* b = m_impl->AddBlock(m_slotSize, count - room))
        m_impl->current = b;
}

std::size_t TEntryPool::Blocks() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->blocks.size();
}

std::size_t TEntryPool::LiveSlots() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->liveSlots;
}
