// A hash index over the names of a layer or line-type table or of the block list, for a
// reader that looks a name up for every item it makes.
//
// The index maps a name to the table index where it was found or added; it holds no
// name of its own. A hit is checked against the table's entry with the table's own
// exact comparison, so the index only ever answers what the table's linear search
// would (names are unique in a table and entries never move), and a name it does not
// hold is simply looked up in the table. The hash folds ASCII case, so that names
// which differ only in case fall into one chain whichever comparison a table uses.
#ifndef HALVERN_MODEL_TABLE_NAME_INDEX_H
#define HALVERN_MODEL_TABLE_NAME_INDEX_H

#include <cstdint>
#include <cstring>
#include <vector>

namespace halvern {

class TableNameIndex {
public:
    // The index of the entry called name among the first count entries, when the index
    // holds it; -1 otherwise. Entry is a table record with an ld_Name, or a block
    // identifier (bi_Name).
    template <typename Entry>
    int32_t find(Entry* const* entries, int32_t count, const char* name) const noexcept
    {
        if (m_slots.empty() || entries == nullptr)
            return -1;
        const uint32_t hash = hash_of(name);
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Slot& candidate = m_slots[slot];
            if (candidate.index < 0)
                return -1;
            if (candidate.hash != hash || candidate.index >= count)
                continue;
            const Entry* entry = entries[candidate.index];
            if (entry != nullptr && name_of(*entry) != nullptr &&
                std::strcmp(name_of(*entry), name) == 0)
                return candidate.index;
        }
    }

    // Notes that name is at index. Without memory for it the index only stays smaller.
    void add(const char* name, int32_t index) noexcept;

    // The index of name: from this index when it holds it, else from look_up (the
    // table's own search, which adds a missing name), whose answer is then noted.
    template <typename Entry, typename LookUp>
    int32_t find_or_look_up(Entry* const* entries, int32_t count, const char* name,
                            LookUp look_up) noexcept
    {
        const int32_t indexed = find(entries, count, name);
        if (indexed >= 0)
            return indexed;
        const int32_t index = look_up();
        add(name, index);
        return index;
    }

    // ASCII case folded, FNV-1a.
    static uint32_t hash_of(const char* name) noexcept
    {
        uint32_t hash = 2166136261u;
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
            const unsigned char folded =
                *c >= 'a' && *c <= 'z' ? static_cast<unsigned char>(*c - 32) : *c;
            hash = (hash ^ folded) * 16777619u;
        }
        return hash;
    }

private:
    struct Slot {
        uint32_t hash = 0;
        int32_t index = -1; // -1: empty
    };

    [[nodiscard]] bool grow() noexcept;

    template <typename Entry>
    static const char* name_of(const Entry& entry) noexcept
    {
        if constexpr (requires { entry.bi_Name; })
            return entry.bi_Name;
        else
            return entry.ld_Name;
    }

    std::vector<Slot> m_slots; // a power of two long, at most half full
    size_t m_count = 0;
};

}

#endif
