// The process heap's medium blocks (see heap_medium.h): whole 4 KB pages of arenas of
// one huge page each.
//
// An arena's first page holds its record (which pages are in use, where each block
// starts, how many bytes it was asked for); blocks start on a page boundary behind it.
// Every arena and record is reached under one lock: medium requests are few (a read
// makes a handful), so threads do not wait on each other for them.
// Under the address sanitizer the pages of no live block are poisoned, so that a use of
// a freed block or a run past a block's end is reported, and each live block is a root
// for the leak checker.

#include "kernel/heap_medium.h"

#include <cstdint>
#include <cstring>

#include <pthread.h>
#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_MEDIUM_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_MEDIUM_SANITIZED 1
#endif

#if defined(PLATFORM_MEDIUM_SANITIZED)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::heap {

namespace {

constexpr size_t kArenaBytes = kHugePage;
constexpr size_t kPageBytes = 4096;
constexpr size_t kPages = kArenaBytes / kPageBytes;
constexpr size_t kWords = kPages / 64;

// In the first page of its arena.
struct ArenaRecord {
    uint64_t used[kWords];
    // Pages that held a block since the arena was mapped: no longer as the kernel gave
    // them, cleared.
    uint64_t touched[kWords];
    // At the first page of a live block, its pages and the bytes asked for; 0 elsewhere.
    uint16_t run[kPages];
    uint32_t requested[kPages];
    size_t used_pages;
};
static_assert(sizeof(ArenaRecord) <= kPageBytes);

pthread_mutex_t g_medium_lock = PTHREAD_MUTEX_INITIALIZER;
// The arenas' starts; NULL where a slot holds none.
char* g_arenas[kMediumArenas];

class MediumLock {
public:
    MediumLock() { pthread_mutex_lock(&g_medium_lock); }
    ~MediumLock() { pthread_mutex_unlock(&g_medium_lock); }
    MediumLock(const MediumLock&) = delete;
    MediumLock& operator=(const MediumLock&) = delete;
};

ArenaRecord& record_of(char* arena)
{
    return *reinterpret_cast<ArenaRecord*>(arena);
}

bool has_bit(const uint64_t* bits, size_t page)
{
    return (bits[page / 64] >> (page % 64)) & 1u;
}

void set_bits(uint64_t* bits, size_t first, size_t count, bool on)
{
    for (size_t page = first; page < first + count; ++page) {
        const uint64_t bit = uint64_t{1} << (page % 64);
        bits[page / 64] = on ? bits[page / 64] | bit : bits[page / 64] & ~bit;
    }
}

size_t pages_for(size_t bytes)
{
    return (bytes + kPageBytes - 1) / kPageBytes;
}

// The first page of count free pages in a row behind the record, 0 when there are none.
size_t find_run(const ArenaRecord& record, size_t count)
{
    size_t start = 1;
    for (size_t page = 1; page < kPages; ++page) {
        if (has_bit(record.used, page)) {
            start = page + 1;
            continue;
        }
        if (page + 1 - start == count)
            return start;
    }
    return 0;
}

}

void* map_on_huge_page_boundary(size_t length) noexcept
{
    // Map a huge page more than needed and give back what lies outside the aligned part.
    const size_t reserve = length + kHugePage;
    void* raw = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t tail = aligned + length;
    const uintptr_t end = start + reserve;
    if (end > tail)
        munmap(reinterpret_cast<void*>(tail), end - tail);
    return reinterpret_cast<void*>(aligned);
}

namespace {

// A new arena on a huge-page boundary, its record laid out; NULL when it cannot be
// mapped.
char* map_arena()
{
    auto* arena = static_cast<char*>(map_on_huge_page_boundary(kArenaBytes));
    if (arena == nullptr)
        return nullptr;
    // Only advice: without huge pages the arena works with small ones. It is not filled
    // at once: its first touch brings the whole huge page.
    madvise(arena, kArenaBytes, MADV_HUGEPAGE);
    // The record starts zeroed, as the kernel gives every page.
#if defined(PLATFORM_MEDIUM_SANITIZED)
    ASAN_POISON_MEMORY_REGION(arena + kPageBytes, kArenaBytes - kPageBytes);
#endif
    return arena;
}

void unmap_arena(char* arena)
{
#if defined(PLATFORM_MEDIUM_SANITIZED)
    // The addresses may be mapped again by anybody: leave no poison behind.
    ASAN_UNPOISON_MEMORY_REGION(arena, kArenaBytes);
#endif
    munmap(arena, kArenaBytes);
}

// The arena holding block and its page there, when block is the start of a live medium
// block; NULL otherwise. Call under the lock.
char* find_block(const void* block, size_t& page)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t arena = address & ~uintptr_t{kArenaBytes - 1};
    for (char* candidate : g_arenas) {
        if (reinterpret_cast<uintptr_t>(candidate) != arena || candidate == nullptr)
            continue;
        page = (address - arena) / kPageBytes;
        if (page == 0 || record_of(candidate).run[page] == 0)
            return nullptr;
        return candidate;
    }
    return nullptr;
}

// Medium blocks start on a page boundary: a block of any other address is none, told
// without the lock.
bool may_be_medium(const void* block)
{
    return block != nullptr && reinterpret_cast<uintptr_t>(block) % kPageBytes == 0;
}

void mark_block(void* block, size_t bytes)
{
#if defined(PLATFORM_MEDIUM_SANITIZED)
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    __lsan_register_root_region(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

void unmark_block(void* block, size_t bytes, size_t pages)
{
#if defined(PLATFORM_MEDIUM_SANITIZED)
    __lsan_unregister_root_region(block, bytes);
    ASAN_POISON_MEMORY_REGION(block, pages * kPageBytes);
#else
    (void)block;
    (void)bytes;
    (void)pages;
#endif
}

// Takes pages for bytes in one of the arenas, making one where there is a free slot;
// whether the pages held a block before goes to was_touched. NULL when no room.
void* take_pages(size_t bytes, bool& was_touched, unsigned long long& fresh_bytes)
{
    const size_t count = pages_for(bytes);
    char* arena = nullptr;
    size_t start = 0;
    for (char* candidate : g_arenas) {
        if (candidate != nullptr && (start = find_run(record_of(candidate), count)) != 0) {
            arena = candidate;
            break;
        }
    }
    if (arena == nullptr) {
        for (char*& slot : g_arenas) {
            if (slot != nullptr)
                continue;
            slot = map_arena();
            if (slot == nullptr)
                return nullptr;
            fresh_bytes += kArenaBytes;
            arena = slot;
            start = 1;
            break;
        }
        if (arena == nullptr)
            return nullptr;
    }
    ArenaRecord& record = record_of(arena);
    was_touched = false;
    for (size_t page = start; page < start + count && !was_touched; ++page)
        was_touched = has_bit(record.touched, page);
    set_bits(record.used, start, count, true);
    set_bits(record.touched, start, count, true);
    record.run[start] = static_cast<uint16_t>(count);
    record.requested[start] = static_cast<uint32_t>(bytes);
    record.used_pages += count;
    void* block = arena + start * kPageBytes;
    mark_block(block, bytes);
    return block;
}

// Calls act(arena, page) under the lock when block is the start of a live medium block,
// and answers what act answers; false without a call when block is none.
template <typename Act>
bool with_live_block(const void* block, Act&& act)
{
    if (!may_be_medium(block))
        return false;
    MediumLock lock;
    size_t page = 0;
    char* arena = find_block(block, page);
    return arena != nullptr && act(arena, page);
}

// Whether an arena other than skip is empty.
bool has_other_empty_arena(const char* skip)
{
    for (char* arena : g_arenas) {
        if (arena != nullptr && arena != skip && record_of(arena).used_pages == 0)
            return true;
    }
    return false;
}

}

void* medium_allocate(size_t bytes, bool cleared, unsigned long long& fresh_bytes) noexcept
{
    if (bytes < kMediumFrom || bytes > kArenaBytes - kPageBytes)
        return nullptr;
    bool was_touched = false;
    void* block = nullptr;
    {
        MediumLock lock;
        block = take_pages(bytes, was_touched, fresh_bytes);
    }
    // Fresh pages come from the kernel zeroed.
    if (block != nullptr && cleared && was_touched)
        std::memset(block, 0, bytes);
    return block;
}

size_t medium_size(const void* block) noexcept
{
    size_t requested = 0;
    with_live_block(block, [&](char* arena, size_t page) {
        requested = record_of(arena).requested[page];
        return true;
    });
    return requested;
}

bool medium_resize(void* block, size_t bytes) noexcept
{
    return with_live_block(block, [&](char* arena, size_t page) {
        ArenaRecord& record = record_of(arena);
        const size_t pages = record.run[page];
        if (bytes > pages * kPageBytes || 2 * pages_for(bytes) < pages)
            return false;
        unmark_block(block, record.requested[page], pages);
        mark_block(block, bytes);
        record.requested[page] = static_cast<uint32_t>(bytes);
        return true;
    });
}

bool medium_free(void* block) noexcept
{
    char* emptied = nullptr;
    const bool freed = with_live_block(block, [&](char* arena, size_t page) {
        ArenaRecord& record = record_of(arena);
        const size_t pages = record.run[page];
        unmark_block(block, record.requested[page], pages);
        set_bits(record.used, page, pages, false);
        record.run[page] = 0;
        record.requested[page] = 0;
        record.used_pages -= pages;
        // One empty arena stays for the next read; a second goes back.
        if (record.used_pages == 0 && has_other_empty_arena(arena)) {
            for (char*& slot : g_arenas) {
                if (slot == arena)
                    slot = nullptr;
            }
            emptied = arena;
        }
        return true;
    });
    // Outside the lock: no other thread waits for the kernel's unmapping.
    if (emptied != nullptr)
        unmap_arena(emptied);
    return freed;
}

}
