// Counted heap blocks and strings.

#include "osmark/memory.h"

#include "core/memory/memory_internal.h"
#include "core/runtime/make_error.h"
#include "osmark/errors.h"
#include "osmark/format.h"
#include "osmark/testing.h"
#include "platform/kernel.h"

#include <atomic>
#include <cstring>

namespace {

// Blocks live and blocks ever allocated; plain counters as the library defines them,
// atomic only so that threads never tear them.
std::atomic<uint32_t> g_live_blocks{0};
// Only AllocVec, CAllocVec, AllocStr and a NULL ReAllocVec raise both counters. FreeVec lowers
// only the live one, so the total never falls.
std::atomic<uint32_t> g_total_blocks{0};

// Allocation failure injection for tests: skip this many, then fail this many.
std::atomic<uint32_t> g_successes_before_failure{0};
std::atomic<uint32_t> g_failures_left{0};

// While failures are left, the skip count is spent first. For example, with 2 successes and 1
// failure, calls one and two allocate, call three returns NULL, and later calls allocate again.
bool injected_failure()
{
    if (g_failures_left.load(std::memory_order_relaxed) == 0)
        return false;
    if (g_successes_before_failure.load(std::memory_order_relaxed) != 0) {
        g_successes_before_failure.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    g_failures_left.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void count_new_block()
{
    g_live_blocks.fetch_add(1, std::memory_order_relaxed);
    g_total_blocks.fetch_add(1, std::memory_order_relaxed);
}

// Rounds up to a multiple of 4 without wrapping: 0 counts as 1.
size_t counted_block_size(uint64_t size)
{
    if (size == 0)
        size = 1;
    // Worked numbers: 5 gives (5+3)&~3 = 8, and 0 is first taken as 1, which gives 4.
    return static_cast<size_t>((size + 3) & ~uint64_t{3});
}

void* heap_alloc(size_t bytes, DWORD flags)
{
    // The injected failure comes before the heap call, so callers get the same NULL and the same
    // IoErrNoMemory path as on a real heap failure.
    if (injected_failure())
        return nullptr;
    return HeapAlloc(GetProcessHeap(), flags, bytes);
}

}

namespace osmark {

void* allocate_counted(uint64_t size, bool cleared)
{
    void* block = heap_alloc(counted_block_size(size), cleared ? HEAP_ZERO_MEMORY : 0);
    if (block == nullptr) {
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    // Only successful allocations are counted; a failed one leaves both counters as they were.
    count_new_block();
    return block;
}

}

extern "C" {

OSMARK_API void* AllocVec(uint32_t size) noexcept
{
    return osmark::allocate_counted(size, false);
}

OSMARK_API void* CAllocVec(uint32_t count, uint32_t size) noexcept
{
    // The product is formed in 64 bits, so a count and size that overflow 32 bits
    // ask the heap for the real amount and fail there instead of wrapping.
    return osmark::allocate_counted(uint64_t{count} * size, true);
}

OSMARK_API void* ReAllocVec(void* block, uint32_t size) noexcept
{
    if (block == nullptr) {
        // A NULL block acts as a fresh allocation, with 0 bytes becoming 1. Unlike AllocVec, the
        // size is not rounded to 4.
        void* fresh = heap_alloc(size == 0 ? 1 : size, 0);
        if (fresh == nullptr) {
            osmark::set_io_error(IoErrNoMemory);
            return nullptr;
        }
        count_new_block();
        return fresh;
    }
    // A moved block keeps the live count unchanged. When HeapReAlloc fails, the old block stays
    // allocated and still belongs to the caller.
    void* moved = injected_failure() ? nullptr : HeapReAlloc(GetProcessHeap(), 0, block, size);
    if (moved == nullptr) {
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    return moved;
}

OSMARK_API int32_t FreeVec(void* block) noexcept
{
    // NULL is accepted and leaves the live count untouched.
    if (block == nullptr)
        return 0;
    HeapFree(GetProcessHeap(), 0, block);
    g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
    return 0;
}

OSMARK_API int32_t AllocInfo(char* buffer) noexcept
{
    if (buffer == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    // The two counters are read one after the other, not as a pair.
    return SPrintf(buffer, "ALLOCATIONS: %ld, (TOTAL NUMBER %ld)", g_live_blocks.load(),
                   g_total_blocks.load());
}

OSMARK_API char* AllocStr(uint32_t length, const char* source) noexcept
{
    if (source == nullptr) {
        // With no source, the block holds length characters plus the terminator and starts empty,
        // ready for the caller to fill.
        char* empty = static_cast<char*>(osmark::allocate_counted(uint64_t{length} + 1, false));
        if (empty != nullptr)
            empty[0] = '\0';
        return empty;
    }
    const size_t source_length = std::strlen(source);
    // When a source is given, length is ignored and the copy is sized from the source.
    char* copy = static_cast<char*>(osmark::allocate_counted(uint64_t{source_length} + 1, false));
    if (copy != nullptr)
        std::memcpy(copy, source, source_length + 1);
    return copy;
}

OSMARK_API int32_t FreeStr(char* string) noexcept
{
    return FreeVec(string);
}

OSMARK_TESTING_API void osmark_testing_fail_allocations(uint32_t successes,
                                                        uint32_t failures) noexcept
{
    // Clearing the failures first makes injected_failure return at once while the skip count is
    // being replaced.
    g_failures_left.store(0, std::memory_order_relaxed);
    g_successes_before_failure.store(successes, std::memory_order_relaxed);
    g_failures_left.store(failures, std::memory_order_relaxed);
}

OSMARK_TESTING_API int32_t osmark_testing_allocation_fails(void) noexcept
{
    // This draws one step from the countdown exactly as a real allocation would, so it changes
    // what the next allocation does.
    return injected_failure() ? 1 : 0;
}

OSMARK_TESTING_API void osmark_testing_allocation_countdown(uint32_t* successes,
                                                            uint32_t* failures) noexcept
{
    if (successes != nullptr)
        *successes = g_successes_before_failure.load(std::memory_order_relaxed);
    if (failures != nullptr)
        *failures = g_failures_left.load(std::memory_order_relaxed);
}

OSMARK_TESTING_API void osmark_testing_allocation_counts(uint32_t* live, uint32_t* total) noexcept
{
    if (live != nullptr)
        *live = g_live_blocks.load();
    if (total != nullptr)
        *total = g_total_blocks.load();
}
}
