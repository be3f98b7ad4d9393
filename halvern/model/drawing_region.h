// The memory region of a read: where the DXF reader puts the items it makes (their
// payloads, vertices and texts), front to back in large chunks instead of one pool
// block each.
//
// The chunks are blocks of the drawing's own pool, so they go wherever the pool goes:
// FreeDXFDrawing, or a DeletePool of the caller's, frees them with every other item,
// and nothing of a drawing outlives its pool. The region is kept with the pool (in its
// owner's word, in a block of the pool) when a read ends: a second read into the same
// record goes on where the first stopped, in the room its chunks have left, and takes
// further chunks only when that room runs out. A small read's chunks are 512 KB at most;
// a read of 512 KB and more fills whole huge pages, so that its fresh memory costs one
// page fault per 2 MB. Either way a large drawing's items are neither copied nor spread
// over thousands of small puddles, and the chunks of a freed drawing are kept by the
// process heap for the thread's next read (platform/kernel.h).
//
// Every block handed out has a header of 8 bytes that no pool block in use has: a
// FreeVecPooled of an item made here (FreeItemBuffer with its free-items flag, say)
// finds a block that is not in use and leaves it alone, as it must, since the chunk
// stays whole until the pool goes.
#ifndef HALVERN_MODEL_DRAWING_REGION_H
#define HALVERN_MODEL_DRAWING_REGION_H

#include <cstdint>
#include <cstring>

#include "osmark/memory.h"

namespace halvern {

class DrawingRegion {
public:
    // Chunks come from pool (not NULL); a read expected to need fewer than a chunk's
    // bytes (expected_bytes) takes a smaller first chunk. A region that an earlier
    // read kept with the pool goes on where it stopped.
    DrawingRegion(Pool* pool, uint64_t expected_bytes) noexcept;
    // Keeps the region with the pool for the next read.
    ~DrawingRegion();
    DrawingRegion(const DrawingRegion&) = delete;
    DrawingRegion& operator=(const DrawingRegion&) = delete;

    // bytes of the region, 8-byte aligned and not cleared; NULL when memory runs out.
    void* allocate(uint64_t bytes) noexcept
    {
        const uint64_t size = kHeader + ((bytes + 7) & ~uint64_t{7});
        if (bytes > kLargestBlock || size > static_cast<uint64_t>(m_end - m_next)) [[unlikely]]
            return allocate_in_new_chunk(bytes);
        return hand_out(size);
    }

    // Bytes of the chunks taken from the pool so far.
    uint64_t reserved() const noexcept { return m_reserved; }

private:
    // The largest block handed out; an item is far smaller.
    static constexpr uint64_t kLargestBlock = uint64_t{1} << 30;
    static constexpr uint64_t kHeader = 8;

    void* hand_out(uint64_t size) noexcept
    {
        // Not the mark of a pool block in use: see above.
        std::memset(m_next, 0, kHeader);
        void* block = m_next + kHeader;
        m_next += size;
        return block;
    }
    [[gnu::noinline]] void* allocate_in_new_chunk(uint64_t bytes) noexcept;

    Pool* m_pool;
    uint64_t m_expected;
    uint64_t m_reserved = 0;
    char* m_next = nullptr;
    char* m_end = nullptr;
    // The pool block that kept the region since the last read, NULL when none did.
    void* m_kept = nullptr;
};

// The room a read of a file of file_bytes bytes starts its region with: about the
// memory its items take.
uint64_t expected_region_bytes(uint64_t file_bytes) noexcept;

// bytes, or more where a block of them is mapped on its own (1 MB and more): as much as
// fills the whole huge pages of its mapping, so that its first touches cost one page
// fault per 2 MB.
uint64_t whole_huge_pages(uint64_t bytes) noexcept;

}

#endif
