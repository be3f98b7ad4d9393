// Tag lists and the tag pool.

#include "osmark/tags.h"

#include "core/runtime/startup_steps.h"
#include "osmark/exit_list.h"
#include "osmark/library.h"
#include "osmark/memory.h"

namespace {

// Every tag list made by AllocateTagItems and CloneTagItems is a block of this pool;
// it lives from start-up to unload.
Pool* g_tag_pool = nullptr;

void delete_tag_pool()
{
    // Clearing the pointer makes later AllocateTagItems calls return null and FreeTagItems calls
    // do nothing.
    DeletePool(g_tag_pool);
    g_tag_pool = nullptr;
}

// Walks read-only lists with the same cursor logic as NextTagItem.
const TagItem* next_data_item(const TagItem** cursor)
{
    return NextTagItem(const_cast<TagItem**>(cursor));
}

bool tag_in_array(Tag tag, const Tag* array)
{
    if (array == nullptr)
        return false;
    for (; *array != 0; ++array) {
        if (*array == tag)
            return true;
    }
    return false;
}

}

namespace osmark {

void InitialiseTagPool()
{
    // The exit procedure is registered before the pool is created. If creation fails, the pointer
    // stays null and tag allocation simply fails.
    AddExitProc(&LibraryExitList, delete_tag_pool);
    g_tag_pool = CreatePool(4000, 4000);
}

}

extern "C" {

OSMARK_API TagItem* AllocateTagItems(uint32_t count) noexcept
{
    // One extra item leaves room for the end marker; for example, count 3 reserves 4 items. Larger
    // sizes are refused before narrowing to 32 bits.
    const uint64_t bytes = (uint64_t{count} + 1) * sizeof(TagItem);
    if (g_tag_pool == nullptr || bytes > 0xFFFFFFF0u)
        return nullptr;
    return static_cast<TagItem*>(AllocVecPooled(g_tag_pool, static_cast<uint32_t>(bytes)));
}

OSMARK_API void FreeTagItems(TagItem* list) noexcept
{
    if (list == nullptr || g_tag_pool == nullptr)
        return;
    FreeVecPooled(g_tag_pool, list);
}

OSMARK_API TagItem* NextTagItem(TagItem** cursor) noexcept
{
    // A null list or cursor simply yields no items.
    if (cursor == nullptr || *cursor == nullptr)
        return nullptr;
    for (;;) {
        TagItem* item = *cursor;
        switch (item->ti_Tag) {
        // The cursor stays on the end item, so every later call also returns null.
        case TagEnd:
            return nullptr;
        case TagIgnore:
            *cursor = item + 1;
            break;
        case TagMore:
            *cursor = reinterpret_cast<TagItem*>(item->ti_Data);
            if (*cursor == nullptr)
                return nullptr;
            break;
        case TagSkip:
            // A skip of 0 would never move; treat it as skipping itself.
            *cursor = item + (item->ti_Data != 0 ? item->ti_Data : 1);
            break;
        default:
            *cursor = item + 1;
            return item;
        }
    }
}

OSMARK_API TagItem* FindTagItem(Tag tag, const TagItem* list) noexcept
{
    const TagItem* cursor = list;
    // Finds the first match in walk order, following TagMore links. Ignored and skipped items are
    // never matched.
    while (const TagItem* item = next_data_item(&cursor)) {
        if (item->ti_Tag == tag)
            return const_cast<TagItem*>(item);
    }
    return nullptr;
}

OSMARK_API uintptr_t GetTagData(Tag tag, uintptr_t default_value, const TagItem* list) noexcept
{
    const TagItem* item = FindTagItem(tag, list);
    // A tag present with data 0 returns 0, not the default.
    return item != nullptr ? item->ti_Data : default_value;
}

OSMARK_API int32_t TagInArray(Tag tag, const Tag* array) noexcept
{
    return tag_in_array(tag, array) ? 1 : 0;
}

OSMARK_API uint32_t PackBoolTags(uint32_t initial_flags, const TagItem* list,
                                 const TagItem* map) noexcept
{
    uint32_t flags = initial_flags;
    const TagItem* cursor = list;
    // Every map entry with the item's tag applies: nonzero data sets its bits and zero clears
    // them, and later items override earlier ones. For example, flags 0x1 with map {A: 0x4} and
    // list {A: 1} gives 0x5.
    while (const TagItem* item = next_data_item(&cursor)) {
        const TagItem* map_cursor = map;
        while (const TagItem* entry = next_data_item(&map_cursor)) {
            if (entry->ti_Tag != item->ti_Tag)
                continue;
            const uint32_t bits = static_cast<uint32_t>(entry->ti_Data);
            if (item->ti_Data == 0)
                flags &= ~bits;
            else
                flags |= bits;
        }
    }
    return flags;
}

OSMARK_API uint32_t FilterTagItems(TagItem* list, const Tag* array, uint32_t logic) noexcept
{
    uint32_t kept = 0;
    TagItem* cursor = list;
    while (TagItem* item = NextTagItem(&cursor)) {
        const bool listed = tag_in_array(item->ti_Tag, array);
        // Logic 0 keeps the listed tags, 1 keeps the unlisted ones, and any other value keeps
        // everything. Dropped items are turned into TagIgnore in place, and the result counts the
        // kept items.
        const bool keep = logic == 0 ? listed : logic == 1 ? !listed : true;
        if (keep)
            ++kept;
        else
            item->ti_Tag = TagIgnore;
    }
    return kept;
}

OSMARK_API void FilterTagChanges(TagItem* change_list, TagItem* reference_list,
                                 uint32_t apply) noexcept
{
    TagItem* reference_cursor = reference_list;
    while (TagItem* reference = NextTagItem(&reference_cursor)) {
        TagItem* change_cursor = change_list;
        while (TagItem* change = NextTagItem(&change_cursor)) {
            // Each change to a tag present in the reference list is compared with the reference
            // value. Changes whose data already equals the reference value are ignored.
            if (change->ti_Tag != reference->ti_Tag)
                continue;
            if (change->ti_Data == reference->ti_Data) {
                change->ti_Tag = TagIgnore; // it would change nothing
            } else if (apply != 0) {
                // With apply set the reference takes on the change.
                reference->ti_Data = change->ti_Data;
            }
        }
    }
}

OSMARK_API void MapTags(TagItem* list, const TagItem* map, uint32_t keep) noexcept
{
    TagItem* cursor = list;
    while (TagItem* item = NextTagItem(&cursor)) {
        // The map's data gives the new tag. Unmapped items stay as they are only when keep is
        // nonzero.
        const TagItem* entry = FindTagItem(item->ti_Tag, map);
        if (entry != nullptr)
            item->ti_Tag = static_cast<Tag>(entry->ti_Data);
        else if (keep == 0)
            item->ti_Tag = TagIgnore;
    }
}

OSMARK_API TagItem* CloneTagItems(const TagItem* list) noexcept
{
    uint32_t count = 0;
    const TagItem* cursor = list;
    // Counts only the items the walk returns, flattening TagMore chains.
    while (next_data_item(&cursor) != nullptr)
        ++count;
    // This plus the extra item added by AllocateTagItems reserves count + 2 items, while the
    // refresh fills count items and the end marker.
    TagItem* clone = AllocateTagItems(count + 1);
    if (clone == nullptr)
        return nullptr;
    RefreshTagItemClones(clone, list);
    return clone;
}

OSMARK_API void RefreshTagItemClones(TagItem* clone, const TagItem* source) noexcept
{
    if (clone == nullptr)
        return;
    // The clone must have room for every item the walk over source returns, plus the end marker.
    // The copy is flat, without TagMore links.
    TagItem* out = clone;
    const TagItem* cursor = source;
    while (const TagItem* item = next_data_item(&cursor))
        *out++ = *item;
    out->ti_Tag = TagEnd;
    out->ti_Data = 0;
}
}
