// The memory region of a read (see drawing_region.h): chunks of the drawing's pool,
// handed out front to back.

#include "model/drawing_region.h"

#include <algorithm>

#include "osmark/pool_owner.h"

namespace halvern {

namespace {

// A small read's chunks are whole 64 KB blocks of at most 512 KB.
constexpr uint64_t kChunkGranule = uint64_t{64} << 10;
constexpr uint64_t kLargestHeapChunk = uint64_t{512} << 10;
// A first touch of a fresh 4 KB page is dear on these machines (dearer still on virtual
// ones, where the host pays for it again), and a drawing read first in a process, or
// larger than any before it, takes fresh memory. From this much on, chunks fill whole
// huge pages of their own mapping (the process heap maps large blocks on huge-page
// boundaries), so that a drawing's items cost one page fault per 2 MB instead of one
// per 4 KB. Later reads on the thread take the same blocks again from the heap's cache.
constexpr uint64_t kMappedFrom = uint64_t{512} << 10;
constexpr uint64_t kHugePage = uint64_t{2} << 20;
constexpr uint64_t kLargestMappedChunk = uint64_t{32} << 20;
// What of a mapping a chunk leaves to the pool's puddle record and the heap's header,
// so that the mapping is a whole number of huge pages.
constexpr uint64_t kMappingSlack = 4096;
// The process heap maps blocks of this size and more on their own.
constexpr uint64_t kHeapMapsFrom = uint64_t{1} << 20;

// Where a region stopped, kept in a block of its pool between reads.
struct KeptRegion {
    char* next;
    char* end;
    uint64_t reserved;
};

uint64_t round_up(uint64_t value, uint64_t step)
{
    return (value + step - 1) / step * step;
}

// The size of a chunk for a read that holds reserved bytes so far (expected before its
// first chunk), which must hold a block of size bytes.
uint64_t chunk_size(uint64_t wanted, uint64_t size)
{
    if (wanted < kMappedFrom) {
        return std::max(
            std::min(round_up(std::max(wanted, kChunkGranule), kChunkGranule), kLargestHeapChunk),
            round_up(size, kChunkGranule));
    }
    const uint64_t pages = std::min(round_up(wanted, kHugePage), kLargestMappedChunk);
    return std::max(pages, round_up(size + kMappingSlack, kHugePage)) - kMappingSlack;
}

}

DrawingRegion::DrawingRegion(Pool* pool, uint64_t expected_bytes) noexcept
    : m_pool(pool), m_expected(expected_bytes)
{
    void** word = PoolOwnerWord(m_pool);
    if (word == nullptr || *word == nullptr)
        return;
    // Taken for this read alone: a region made while this one lives (none is, as the
    // reader goes) starts afresh instead of handing out the same room twice.
    const auto* kept = static_cast<const KeptRegion*>(*word);
    m_next = kept->next;
    m_end = kept->end;
    m_reserved = kept->reserved;
    m_kept = *word;
    *word = nullptr;
}

DrawingRegion::~DrawingRegion()
{
    if (m_next == nullptr)
        return;
    void** word = PoolOwnerWord(m_pool);
    if (word == nullptr)
        return;
    // Without a block for it the region is not kept: the next read takes new chunks.
    auto* kept = static_cast<KeptRegion*>(
        m_kept != nullptr ? m_kept : AllocVecPooled(m_pool, sizeof(KeptRegion)));
    if (kept == nullptr)
        return;
    *kept = KeptRegion{m_next, m_end, m_reserved};
    *word = kept;
}

void* DrawingRegion::allocate_in_new_chunk(uint64_t bytes) noexcept
{
    if (bytes > kLargestBlock)
        return nullptr;
    const uint64_t size = kHeader + ((bytes + 7) & ~uint64_t{7});
    // The first chunk holds what the file's length promises, each later one what the
    // read holds so far (the region grows geometrically), within the bounds above; a
    // block larger than that (a polyline of many thousand vertices) has a chunk of its
    // own size.
    const uint64_t wanted = m_reserved == 0 ? m_expected : m_reserved;
    const uint64_t chunk = chunk_size(wanted, size);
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

uint64_t whole_huge_pages(uint64_t bytes) noexcept
{
    if (bytes < kHeapMapsFrom || bytes > UINT64_MAX / 2)
        return bytes;
    return round_up(bytes + kMappingSlack, kHugePage) - kMappingSlack;
}

}
