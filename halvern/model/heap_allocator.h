// A standard-library allocator on Osmark's heap (AllocVec and FreeVec). A list that a
// read grows takes its blocks where the read's other memory comes from: a freed
// list's blocks are kept for the next read of the thread and large ones lie on huge
// pages, where the C library would hand out fresh pages, each faulted in on its first
// touch, for every read.
#ifndef HALVERN_MODEL_HEAP_ALLOCATOR_H
#define HALVERN_MODEL_HEAP_ALLOCATOR_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include "osmark/memory.h"

namespace halvern {

template <typename T>
struct HeapAllocator {
    using value_type = T;

    HeapAllocator() noexcept = default;
    template <typename U>
    HeapAllocator(const HeapAllocator<U>&) noexcept
    {
    }

    // Blocks carry an 8-byte header and start 8-aligned.
    static_assert(alignof(T) <= 8, "AllocVec blocks are 8-byte aligned");

    [[nodiscard]] T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<uint32_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void* block = AllocVec(static_cast<uint32_t>(count * sizeof(T)));
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { FreeVec(block); }

    template <typename U>
    bool operator==(const HeapAllocator<U>&) const noexcept
    {
        return true;
    }
};

}

#endif
