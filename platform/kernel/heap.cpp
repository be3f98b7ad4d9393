// The process heap.
//
// Small blocks come from the C library's allocator. Large blocks are mapped on their own,
// as Win32 heaps hand large requests straight to the virtual-memory manager: the mapping
// starts on a 2 MB boundary, and one of 2 MB or more asks the kernel for huge pages.
// Medium blocks, from 16 KB, take whole pages of a few shared huge-page arenas
// (heap_medium.h) while these have room, and come from the C library after that.
//
// Where large blocks come from. A first touch of a fresh page costs a page fault, and
// on the machines this runs on (virtual ones above all) a fault costs as much as reading
// tens of kilobytes of a drawing. So:
// - A fresh mapping is filled in one call (MADV_POPULATE_WRITE) instead of a fault per
//   page; the pages come from the kernel zeroed, so a cleared block is not cleared again.
// - A thread keeps the large blocks it frees, up to kCacheBound bytes, and hands them
//   out again to its own later requests of about their size: a drawing read after a
//   drawing is freed (the viewer, the catalogue's workers) takes the memory of the one
//   before, touched already, instead of new pages. What passes the bound, the oldest
//   first, goes back to the system, and so does all of it when the thread ends or
//   calls platform_heap_release_thread_cache, or calls
//   platform_heap_release_idle_thread_cache (platform/heap_idle.h) after it kept or took
//   no block for a while (a viewer that waits for its user). Each thread's cache is its own, given back only
//   by its thread: no lock, no block shared.
// Under the address sanitizer a kept block is poisoned whole, so that a use of a freed
// drawing's memory is still reported, and it is no root for the leak checker. The test
// builds' allocation-failure countdown sits above this heap (in Osmark's AllocVec), so
// a kept block taken again still counts as an allocation that may fail.

#include "kernel/heap_medium.h"
#include "kernel/make_win32_error.h"
#include "platform/heap_idle.h"
#include "platform/kernel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <time.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_HEAP_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_HEAP_SANITIZED 1
#endif

#if defined(PLATFORM_HEAP_SANITIZED)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using platform::heap::kHugePage;
using platform::heap::map_on_huge_page_boundary;

// The one process heap; its handle only has to be a stable non-NULL value.
char g_process_heap_tag;

constexpr size_t kSmallPage = 4096;
// Requests of this size and more are mapped on their own. Smaller ones stay with the C
// library, whose arenas outlive the threads that used them (the catalogue's workers come
// and go with each listing).
constexpr size_t kMappedThreshold = size_t{1} << 20;
// A fresh mapping up to this size is filled at once; a larger one is mostly address
// room that its owner may never touch (a table grown for the worst case).
constexpr size_t kLargestPopulated = size_t{64} << 20;
// What a thread keeps of the large blocks it frees: more than the memory of a drawing
// of 15 MB, the largest that users open from day to day, in up to 64 blocks.
constexpr size_t kCacheBound = size_t{64} << 20;
constexpr size_t kCacheSlots = 64;

// In front of every mapped block; the block starts right behind it, so a mapped block's
// address is always kHugePage-aligned plus the header size.
struct alignas(64) MappedHeader {
    MappedHeader* previous;
    MappedHeader* next;
    size_t mapping_length;
    size_t usable;    // bytes the mapping holds for the block
    size_t requested; // bytes asked for, at most usable
    // Freed and kept by a thread for its next requests: to every call that takes a
    // block it is no block of the heap, so a second free is caught as it was before.
    bool kept;
};
constexpr size_t kHeaderSize = sizeof(MappedHeader);

// The live mapped blocks. A block is looked up here before it is treated as mapped, so
// that a block of the C allocator that happens to sit at such an address is never read
// as a header.
pthread_mutex_t g_mapped_lock = PTHREAD_MUTEX_INITIALIZER;
MappedHeader* g_mapped_blocks = nullptr;

bool may_be_mapped(const void* block)
{
    return reinterpret_cast<uintptr_t>(block) % kHugePage == kHeaderSize;
}

class MappedLock {
public:
    MappedLock() { pthread_mutex_lock(&g_mapped_lock); }
    ~MappedLock() { pthread_mutex_unlock(&g_mapped_lock); }
    MappedLock(const MappedLock&) = delete;
    MappedLock& operator=(const MappedLock&) = delete;
};

// The header of a mapped block, or NULL when block is none.
MappedHeader* find_mapped(void* block)
{
    if (!may_be_mapped(block))
        return nullptr;
    MappedLock lock;
    for (MappedHeader* header = g_mapped_blocks; header != nullptr; header = header->next) {
        if (header + 1 == block)
            return header->kept ? nullptr : header;
    }
    return nullptr;
}

// The large blocks a thread freed and keeps, oldest first. Plain data, so that it
// stays readable after the thread's destructors ran (closed is then set).
struct ThreadCache {
    MappedHeader* blocks[kCacheSlots];
    size_t count;
    size_t bytes;
    // When the thread last kept or took a block, in milliseconds of the monotonic clock.
    uint64_t last_use;
    bool closed;
};
constinit thread_local ThreadCache t_cache{};
constinit thread_local PlatformHeapStatistics t_statistics{};

// Milliseconds of the monotonic clock; the coarse one is enough to tell a thread that
// waits from one that reads, and costs no system call.
uint64_t now_milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// Under the address sanitizer the bytes of a mapping outside the block's requested size
// are poisoned, so that running past the end of a large block is reported as it is for
// small ones; its pointers are roots for the leak checker.
void mark_requested(MappedHeader* header, size_t requested)
{
    header->requested = requested;
#if defined(PLATFORM_HEAP_SANITIZED)
    char* block = reinterpret_cast<char*>(header + 1);
    ASAN_UNPOISON_MEMORY_REGION(block, header->usable);
    ASAN_POISON_MEMORY_REGION(block + requested, header->usable - requested);
#endif
}

void* map_block(size_t bytes)
{
    if (bytes > SIZE_MAX / 2)
        return nullptr;
    const size_t length = (bytes + kHeaderSize + kSmallPage - 1) & ~(kSmallPage - 1);
    void* mapping = map_on_huge_page_boundary(length);
    if (mapping == nullptr)
        return nullptr;
    // Only advice: where the kernel has no huge pages the mapping works with small ones,
    // and where it cannot fill a mapping at once (before Linux 5.14) pages come at their
    // first touch.
    if (length >= kHugePage)
        madvise(mapping, length, MADV_HUGEPAGE);
    if (length <= kLargestPopulated)
        madvise(mapping, length, MADV_POPULATE_WRITE);
    t_statistics.fresh_bytes += length;
#if defined(PLATFORM_HEAP_SANITIZED)
    __lsan_register_root_region(mapping, length);
#endif
    auto* header = static_cast<MappedHeader*>(mapping);
    header->previous = nullptr;
    header->mapping_length = length;
    header->usable = length - kHeaderSize;
    {
        MappedLock lock;
        header->next = g_mapped_blocks;
        if (g_mapped_blocks != nullptr)
            g_mapped_blocks->previous = header;
        g_mapped_blocks = header;
    }
    mark_requested(header, bytes);
    return header + 1;
}

// Takes a mapped block out of the list and gives its pages back.
void release_mapped(MappedHeader* header)
{
    {
        MappedLock lock;
        if (header->previous != nullptr)
            header->previous->next = header->next;
        else
            g_mapped_blocks = header->next;
        if (header->next != nullptr)
            header->next->previous = header->previous;
    }
    const size_t length = header->mapping_length;
#if defined(PLATFORM_HEAP_SANITIZED)
    // The addresses may be mapped again by anybody: leave no poison behind.
    ASAN_UNPOISON_MEMORY_REGION(header, length);
    __lsan_unregister_root_region(header, length);
#endif
    munmap(header, length);
}

// The kept block at index leaves the cache.
MappedHeader* take_from_cache(size_t index)
{
    ThreadCache& cache = t_cache;
    MappedHeader* header = cache.blocks[index];
    header->kept = false;
    for (size_t i = index + 1; i < cache.count; ++i)
        cache.blocks[i - 1] = cache.blocks[i];
    --cache.count;
    cache.bytes -= header->mapping_length;
    return header;
}

// A kept block for a request of bytes: the smallest that holds it without being more
// than twice its size (the rule by which a reallocated block stays where it is). NULL
// when none is kept.
void* reuse_block(size_t bytes, bool cleared)
{
    ThreadCache& cache = t_cache;
    size_t best = cache.count;
    for (size_t i = 0; i < cache.count; ++i) {
        const size_t usable = cache.blocks[i]->usable;
        if (usable >= bytes && bytes >= usable / 2 &&
            (best == cache.count || usable < cache.blocks[best]->usable))
            best = i;
    }
    if (best == cache.count)
        return nullptr;
    MappedHeader* header = take_from_cache(best);
    cache.last_use = now_milliseconds();
#if defined(PLATFORM_HEAP_SANITIZED)
    __lsan_register_root_region(header, header->mapping_length);
#endif
    mark_requested(header, bytes);
    t_statistics.reused_bytes += header->mapping_length;
    void* block = header + 1;
    // Memory the block held for its last owner.
    if (cleared)
        std::memset(block, 0, bytes);
    return block;
}

// Gives back the oldest kept blocks until the cache holds at most bound bytes.
void shrink_cache(size_t bound)
{
    ThreadCache& cache = t_cache;
    while (cache.count > 0 && cache.bytes > bound) {
        MappedHeader* header = take_from_cache(0);
#if defined(PLATFORM_HEAP_SANITIZED)
        // Kept blocks are no root: put it back as release_mapped expects it.
        __lsan_register_root_region(header, header->mapping_length);
#endif
        t_statistics.returned_bytes += header->mapping_length;
        release_mapped(header);
    }
}

// Empties the cache when the thread ends, and lets no block in after that.
struct CacheCloser {
    bool armed = false;
    ~CacheCloser()
    {
        shrink_cache(0);
        t_cache.closed = true;
    }
};
thread_local CacheCloser t_cache_closer;

// A freed mapped block: kept by the thread for its next requests, or given back.
void free_mapped(MappedHeader* header)
{
    ThreadCache& cache = t_cache;
    const size_t length = header->mapping_length;
    if (cache.closed || length > kCacheBound) {
        t_statistics.returned_bytes += length;
        release_mapped(header);
        return;
    }
    // The first block kept by this thread makes sure the thread's end gives it back.
    t_cache_closer.armed = true;
    if (cache.count == kCacheSlots)
        shrink_cache(cache.bytes - cache.blocks[0]->mapping_length);
    shrink_cache(kCacheBound - length);
#if defined(PLATFORM_HEAP_SANITIZED)
    // A use of the block while it is kept is a use after free; what it held keeps no
    // other block from being reported as leaked.
    header->requested = 0;
    ASAN_POISON_MEMORY_REGION(header + 1, header->usable);
    __lsan_unregister_root_region(header, length);
#endif
    header->kept = true;
    cache.blocks[cache.count++] = header;
    cache.bytes += length;
    cache.last_use = now_milliseconds();
}

void* allocate(size_t bytes, bool cleared)
{
    // A zero-byte request still gets a unique block, as on Win32.
    const size_t request = bytes == 0 ? 1 : bytes;
    if (request >= kMappedThreshold) {
        if (void* block = reuse_block(request, cleared))
            return block;
        // Fresh mappings are zeroed by the kernel.
        return map_block(request);
    }
    if (request >= platform::heap::kMediumFrom) {
        if (void* block =
                platform::heap::medium_allocate(request, cleared, t_statistics.fresh_bytes))
            return block;
    }
    return cleared ? std::calloc(1, request) : std::malloc(request);
}

}

extern "C" {

PLATFORM_API HANDLE GetProcessHeap(void) noexcept
{
    return &g_process_heap_tag;
}

PLATFORM_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) noexcept
{
    if (heap == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* block = allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (block == nullptr)
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

PLATFORM_API LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) noexcept
{
    if (heap == nullptr || block == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & HEAP_ZERO_MEMORY) {
        // The platform heap does not know the old size, so growth cannot be cleared.
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t request = bytes == 0 ? 1 : bytes;
    MappedHeader* mapped = find_mapped(block);
    // A mapped block that still fits, and is not mostly empty afterwards, stays.
    if (mapped != nullptr && request <= mapped->usable && request >= mapped->usable / 2) {
        mark_requested(mapped, request);
        return block;
    }
    const size_t medium = mapped == nullptr ? platform::heap::medium_size(block) : 0;
    if (medium != 0 && platform::heap::medium_resize(block, request))
        return block;
    if (mapped == nullptr && medium == 0 && request < kMappedThreshold) {
        void* moved = std::realloc(block, request);
        if (moved == nullptr)
            platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return moved;
    }
    // Between kinds of block, or to a mapping of another size: move the contents.
    void* moved = allocate(request, false);
    if (moved == nullptr) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const size_t old_size = mapped != nullptr ? mapped->requested
                            : medium != 0     ? medium
                                              : malloc_usable_size(block);
    std::memcpy(moved, block, old_size < request ? old_size : request);
    if (mapped != nullptr)
        free_mapped(mapped);
    else if (medium != 0)
        (void)platform::heap::medium_free(block); // a live medium block: always freed
    else
        std::free(block);
    return moved;
}

PLATFORM_API BOOL HeapFree(HANDLE heap, DWORD /*flags*/, LPVOID block) noexcept
{
    if (heap == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (MappedHeader* header = find_mapped(block))
        free_mapped(header);
    else if (!platform::heap::medium_free(block))
        std::free(block);
    return TRUE;
}

PLATFORM_API void
platform_heap_thread_statistics(PlatformHeapStatistics* statistics) PLATFORM_NOEXCEPT
{
    if (statistics == nullptr)
        return;
    *statistics = t_statistics;
    statistics->kept_bytes = t_cache.bytes;
}

PLATFORM_API SIZE_T platform_heap_release_thread_cache(void) PLATFORM_NOEXCEPT
{
    const size_t kept = t_cache.bytes;
    shrink_cache(0);
    return kept;
}

PLATFORM_API SIZE_T platform_heap_release_idle_thread_cache(DWORD idle_milliseconds)
    PLATFORM_NOEXCEPT
{
    const ThreadCache& cache = t_cache;
    if (cache.count == 0 || now_milliseconds() - cache.last_use < idle_milliseconds)
        return 0;
    return platform_heap_release_thread_cache();
}
}
