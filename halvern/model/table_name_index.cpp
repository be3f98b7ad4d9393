// A hash index over the names of a layer or line-type table (see table_name_index.h).

#include "model/table_name_index.h"

#include <new>
#include <utility>

namespace halvern {

namespace {

constexpr size_t kFirstSlots = 64;

}

void TableNameIndex::add(const char* name, int32_t index) noexcept
{
    if (index < 0 || ((m_count + 1) * 2 > m_slots.size() && !grow()))
        return;
    const uint32_t hash = hash_of(name);
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    while (m_slots[slot].index >= 0) {
        // A name already noted at this index (added again after a miss) stays once.
        if (m_slots[slot].index == index)
            return;
        slot = (slot + 1) & mask;
    }
    m_slots[slot] = Slot{hash, index};
    ++m_count;
}

bool TableNameIndex::grow() noexcept
{
    try {
        std::vector<Slot> slots(m_slots.empty() ? kFirstSlots : m_slots.size() * 2);
        const size_t mask = slots.size() - 1;
        for (const Slot& old : m_slots) {
            if (old.index < 0)
                continue;
            size_t slot = old.hash & mask;
            while (slots[slot].index >= 0)
                slot = (slot + 1) & mask;
            slots[slot] = old;
        }
        m_slots = std::move(slots);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}
