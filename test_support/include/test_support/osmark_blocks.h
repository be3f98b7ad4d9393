// Osmark's heap in tests: the blocks alive, and allocations that fail for a scope.
// Programs that use it link Osmark (or its twin).
#ifndef TEST_SUPPORT_OSMARK_BLOCKS_H
#define TEST_SUPPORT_OSMARK_BLOCKS_H

#include <cstdint>

#include "osmark/testing.h"

namespace test_support {

// The live blocks of Osmark's heap.
inline uint32_t live_blocks()
{
    uint32_t live = 0;
    osmark_testing_allocation_counts(&live, nullptr);
    return live;
}

// Allocations fail for the life of the scope: after `successes` that work, the next
// `failures`.
struct FailingAllocations {
    FailingAllocations(uint32_t successes, uint32_t failures)
    {
        osmark_testing_fail_allocations(successes, failures);
    }
    ~FailingAllocations() { osmark_testing_fail_allocations(0, 0); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}

#endif
