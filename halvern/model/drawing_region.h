// The memory region of a drawing: where the DXF reader puts the items it makes (their
// payloads, vertices and texts), in large chunks instead of one pool block each.
//
// A region belongs to the drawing whose pool it was made for (dxf_Pool), as long as
// that pool lives: a second read into the same drawing appends to it. FreeDXFDrawing
// releases it with the pool; the thread that released it keeps the largest released
// region as its spare, emptied, and the next region it needs is that one. So reading
// a drawing again, after freeing it, touches pages that are already there instead of
// new ones, which the system must find and clear first (ten to a hundred times the cost
// of reusing a page). A spare is unmapped when the thread ends.
//
// Region memory is mapped from the system, not taken from Osmark's counted heap: items
// in it are freed with the region, never one by one (FreeVecPooled passes over a block
// outside its pool), and a released region held as a spare is no live allocation.
#ifndef HALVERN_MODEL_DRAWING_REGION_H
#define HALVERN_MODEL_DRAWING_REGION_H

#include <cstdint>

#include "osmark/memory.h"

namespace halvern {

class DrawingRegion;

// What a region has handed out, for the tests of its reuse.
struct DrawingRegionUse {
    uint64_t reserved = 0; // bytes of the chunks mapped for it
    uint64_t used = 0;     // bytes handed out since it came to its drawing
    uint64_t fresh = 0;    // of those, bytes that no earlier drawing had been handed
};

// The region of the drawing whose pool is pool: the one it has, else a new one with
// room for about expected_bytes (the spare of the thread when it has one). NULL when
// pool is NULL or memory runs out.
DrawingRegion* drawing_region_for(const Pool* pool, uint64_t expected_bytes) noexcept;

// A drawing that has no region yet gets one when a read of size file bytes begins:
// about the memory its items take, which it is sized for.
uint64_t expected_region_bytes(uint64_t file_bytes) noexcept;

// bytes from the region, 8-byte aligned and not cleared; the region grows by chunks
// of at least its size so far. NULL when memory runs out (the region stays as it was).
void* region_allocate(DrawingRegion& region, uint64_t bytes) noexcept;

// Releases the region of pool (nothing when it has none) before the pool is deleted.
void release_drawing_region(const Pool* pool) noexcept;

// The use of the region of pool; all 0 when it has none.
DrawingRegionUse drawing_region_use(const Pool* pool) noexcept;

}

#endif
