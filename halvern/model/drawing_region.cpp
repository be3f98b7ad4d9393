// The memory region of a drawing (see drawing_region.h): chunks mapped from the system,
// handed out front to back, kept with the drawing's pool and reused by the thread that
// released them.

#include "model/drawing_region.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace halvern {

namespace {

// Chunks are whole 64 KB blocks; from 2 MB on they ask for huge pages, so that a large
// drawing's region costs one page fault per 2 MB instead of one per 4 KB.
constexpr uint64_t kChunkGranule = uint64_t{64} << 10;
constexpr uint64_t kHugePage = uint64_t{2} << 20;
// A region larger than this is unmapped when it is released rather than kept as a
// spare: a thread does not hold on to more memory than a large drawing needs.
constexpr uint64_t kLargestSpare = uint64_t{256} << 20;
// The largest region a drawing may grow to; past it memory counts as run out.
constexpr uint64_t kLargestRegion = uint64_t{1} << 40;

uint64_t round_up(uint64_t value, uint64_t step)
{
    return (value + step - 1) / step * step;
}

struct Chunk {
    char* base = nullptr;
    uint64_t size = 0;
    // Bytes from the base that any drawing has been handed: the pages below are there.
    uint64_t touched = 0;
};

}

class DrawingRegion {
public:
    DrawingRegion() noexcept = default;
    DrawingRegion(const DrawingRegion&) = delete;
    DrawingRegion& operator=(const DrawingRegion&) = delete;
    ~DrawingRegion()
    {
        for (const Chunk& chunk : m_chunks)
            munmap(chunk.base, chunk.size);
    }

    void* allocate(uint64_t bytes) noexcept
    {
        const uint64_t size = round_up(std::max<uint64_t>(bytes, 1), 8);
        while (m_current < m_chunks.size()) {
            Chunk& chunk = m_chunks[m_current];
            if (size <= chunk.size - m_offset) {
                char* block = chunk.base + m_offset;
                m_offset += size;
                m_use.used += size;
                if (m_offset > chunk.touched) {
                    m_use.fresh += m_offset - chunk.touched;
                    chunk.touched = m_offset;
                }
                return block;
            }
            // The rest of this chunk is too small: the next one (a spare's) may do.
            ++m_current;
            m_offset = 0;
        }
        if (!add_chunk(std::max(size, m_use.reserved)))
            return nullptr;
        return allocate(bytes);
    }

    // Gives every byte back for a new drawing; the chunks stay mapped.
    void empty() noexcept
    {
        m_current = 0;
        m_offset = 0;
        m_use.used = 0;
        m_use.fresh = 0;
    }

    // Makes sure a new drawing finds at least bytes in the region before it grows.
    bool reserve(uint64_t bytes) noexcept
    {
        return m_use.reserved >= bytes || add_chunk(bytes - m_use.reserved);
    }

    const DrawingRegionUse& use() const noexcept { return m_use; }

private:
    bool add_chunk(uint64_t wanted) noexcept
    {
        const uint64_t size = round_up(std::max(wanted, kChunkGranule), kChunkGranule);
        if (size > kLargestRegion || m_use.reserved + size > kLargestRegion)
            return false;
        void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED)
            return false;
        if (size >= kHugePage)
            madvise(base, size, MADV_HUGEPAGE);
        try {
            m_chunks.push_back(Chunk{static_cast<char*>(base), size, 0});
        } catch (const std::bad_alloc&) {
            munmap(base, size);
            return false;
        }
        m_use.reserved += size;
        return true;
    }

    std::vector<Chunk> m_chunks;
    size_t m_current = 0;
    uint64_t m_offset = 0;
    DrawingRegionUse m_use;
};

namespace {

struct RegionOfPool {
    const Pool* pool;
    std::unique_ptr<DrawingRegion> region;
};

// The regions of the drawings, by pool; few drawings live at once.
std::mutex g_regions_lock;
std::vector<RegionOfPool> g_regions;

// The region this thread released last (the largest kept), ready for its next drawing.
thread_local std::unique_ptr<DrawingRegion> t_spare;

DrawingRegion* find_region(const Pool* pool)
{
    for (const RegionOfPool& entry : g_regions) {
        if (entry.pool == pool)
            return entry.region.get();
    }
    return nullptr;
}

std::unique_ptr<DrawingRegion> take_region(const Pool* pool)
{
    std::lock_guard<std::mutex> lock(g_regions_lock);
    for (auto entry = g_regions.begin(); entry != g_regions.end(); ++entry) {
        if (entry->pool != pool)
            continue;
        std::unique_ptr<DrawingRegion> region = std::move(entry->region);
        g_regions.erase(entry);
        return region;
    }
    return nullptr;
}

}

uint64_t expected_region_bytes(uint64_t file_bytes) noexcept
{
    // Items take about as many bytes as the file's binary form and fewer than its ASCII
    // form; an estimate that falls short only costs a further chunk.
    return std::min(file_bytes, kLargestRegion);
}

DrawingRegion* drawing_region_for(const Pool* pool, uint64_t expected_bytes) noexcept
{
    if (pool == nullptr)
        return nullptr;
    try {
        {
            std::lock_guard<std::mutex> lock(g_regions_lock);
            if (DrawingRegion* region = find_region(pool))
                return region;
        }
        std::unique_ptr<DrawingRegion> region = std::move(t_spare);
        if (region == nullptr)
            region = std::make_unique<DrawingRegion>();
        region->empty();
        // A region that cannot be had in one piece still grows chunk by chunk.
        region->reserve(std::min(expected_bytes, kLargestRegion));
        DrawingRegion* made = region.get();
        std::lock_guard<std::mutex> lock(g_regions_lock);
        g_regions.push_back(RegionOfPool{pool, std::move(region)});
        return made;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* region_allocate(DrawingRegion& region, uint64_t bytes) noexcept
{
    return region.allocate(bytes);
}

void release_drawing_region(const Pool* pool) noexcept
{
    if (pool == nullptr)
        return;
    std::unique_ptr<DrawingRegion> region = take_region(pool);
    if (region == nullptr || region->use().reserved > kLargestSpare)
        return;
    if (t_spare == nullptr || t_spare->use().reserved < region->use().reserved)
        t_spare = std::move(region);
}

DrawingRegionUse drawing_region_use(const Pool* pool) noexcept
{
    std::lock_guard<std::mutex> lock(g_regions_lock);
    const DrawingRegion* region = find_region(pool);
    return region != nullptr ? region->use() : DrawingRegionUse{};
}

}
