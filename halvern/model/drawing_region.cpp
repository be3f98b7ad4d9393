// The memory region of a read (see drawing_region.h): chunks of the drawing's pool,
// handed out front to back.

#include "model/drawing_region.h"

#include <algorithm>

namespace halvern {

namespace {

// Chunks are whole 64 KB blocks of at most 512 KB. The C library's heap keeps blocks
// of that size for the next read to take again; a block of 1 MB and more the process
// heap maps anew each time, and the first touch of its fresh pages made a small
// drawing's read several times slower.
constexpr uint64_t kChunkGranule = uint64_t{64} << 10;
constexpr uint64_t kLargestChunk = uint64_t{512} << 10;

uint64_t round_up(uint64_t value, uint64_t step)
{
    return (value + step - 1) / step * step;
}

}

void* DrawingRegion::allocate_in_new_chunk(uint64_t bytes) noexcept
{
    if (bytes > kLargestBlock)
        return nullptr;
    const uint64_t size = kHeader + ((bytes + 7) & ~uint64_t{7});
    // The first chunk holds what the file's length promises, each later one what the
    // read holds so far, up to the largest the heap keeps; a block larger than that
    // (a polyline of many thousand vertices) has a chunk of its own size.
    const uint64_t wanted = std::max(m_reserved, m_reserved == 0 ? m_expected : 0);
    const uint64_t chunk =
        std::max(std::min(round_up(std::max(wanted, kChunkGranule), kChunkGranule), kLargestChunk),
                 round_up(size, kChunkGranule));
    // Above the pool's threshold a block is a puddle of its own, freed with the pool.
    char* base = static_cast<char*>(AllocVecPooled(m_pool, static_cast<uint32_t>(chunk)));
    if (base == nullptr) {
        // A pool that cannot hold a chunk (one of fixed size, or memory short of a
        // whole chunk) may still hold the block itself, as it held every item before.
        return AllocVecPooled(m_pool, static_cast<uint32_t>(bytes));
    }
    m_reserved += chunk;
    m_next = base;
    m_end = base + chunk;
    return hand_out(size);
}

uint64_t expected_region_bytes(uint64_t file_bytes) noexcept
{
    // Items take about as many bytes as the file's binary form and fewer than its ASCII
    // form; an estimate that falls short only costs a further chunk.
    return file_bytes;
}

}
