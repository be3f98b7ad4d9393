// A profile's entity store, for the kernel's own code.
#ifndef OSMARK_GEOMETRY_PROFILE_STORE_H
#define OSMARK_GEOMETRY_PROFILE_STORE_H

#include "osmark/geometry_types.h"
#include "osmark/paged_array.h"

#include <cstddef>
#include <cstdint>

namespace osmark::geometry {

// PagedArrayGet of a non-null array, inline for the loops that visit every record: the
// slot of a record whose page exists is worked out here, everything else (a page to
// allocate, the index no record can have) goes through PagedArrayGet as before.
inline void* paged_record(PagedArray* array, uint32_t index) noexcept
{
    const uint32_t page = index / array->pa_RecordsPerPage;
    if (index == UINT32_MAX || page >= array->pa_PageTableSize || array->pa_Pages[page] == nullptr)
        return PagedArrayGet(array, index);
    const uint64_t offset = uint64_t{index % array->pa_RecordsPerPage} * array->pa_RecordSize;
    return static_cast<std::byte*>(array->pa_Pages[page]) + offset;
}

// 0 for a profile without an entity store.
inline uint32_t entity_count(const Profile& profile) noexcept
{
    return profile.entities != nullptr ? profile.entities->pa_Count : 0;
}

// The entity in place; NULL for an index not below the count.
inline ProfileEntityRec* entity_at(const Profile& profile, uint32_t index) noexcept
{
    if (index >= entity_count(profile))
        return nullptr;
    return static_cast<ProfileEntityRec*>(paged_record(profile.entities, index));
}

// Appends a copy and clears the cache; false when the store cannot take it.
[[nodiscard]] bool append_entity(Profile& profile, const ProfileEntityRec& entity) noexcept;
// Removes every entity and clears the cache; the store keeps its pages.
void clear_entities(Profile& profile) noexcept;

}

#endif
