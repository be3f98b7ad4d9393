// The process heap's medium blocks (16 KB up to the size from which blocks are mapped on
// their own): pages of a few arenas of one huge page each, shared by every thread.
//
// Why: a first touch of a fresh 4 KB page costs a page fault, and on a virtual machine
// another one in the host; a read's medium blocks (its file buffer, the item pointer
// arrays, the pool's puddles) took tens of such pages from the C library in a fresh
// process. An arena is 2 MB on a huge-page boundary, so its first touch costs one fault
// for all of them, and a freed block's pages serve the next block, of any thread.
//
// At most kMediumArenas arenas are made; a request that finds no room, or whose arena
// cannot be mapped, answers NULL and the heap takes the block from the C library as
// before. An arena whose last block is freed is given back to the system unless it is
// the only empty one, which stays for the next read.
#ifndef PLATFORM_KERNEL_HEAP_MEDIUM_H
#define PLATFORM_KERNEL_HEAP_MEDIUM_H

#include <cstddef>

namespace platform::heap {

constexpr size_t kHugePage = size_t{2} << 20;

// Fresh length bytes (a whole number of pages) mapped on a huge-page boundary, so that
// the kernel may back them with huge pages; NULL when they cannot be mapped.
void* map_on_huge_page_boundary(size_t length) noexcept;

// Requests of this size and more, below the heap's mapped blocks, are medium.
constexpr size_t kMediumFrom = size_t{16} << 10;
constexpr size_t kMediumArenas = 4;

// A block of bytes (kMediumFrom or more, and less than an arena), cleared when asked;
// NULL when no arena holds it and none can be made. fresh_bytes grows by the bytes of a
// new arena's mapping.
void* medium_allocate(size_t bytes, bool cleared, unsigned long long& fresh_bytes) noexcept;

// The bytes asked for the live medium block at block; 0 when block is none (a block of
// the C library, a mapped block, or one already freed).
size_t medium_size(const void* block) noexcept;

// Whether block, a live medium block, now holds bytes where it is: true when its pages
// hold them and it would not take fewer than half of them for that size.
bool medium_resize(void* block, size_t bytes) noexcept;

// Frees a live medium block; false (and nothing done) when block is none.
bool medium_free(void* block) noexcept;

}

#endif
