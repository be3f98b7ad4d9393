// The table of tag names and its look-ups.

#include "tags/tag_table.h"

#include <cstring>

#include "library/library_state.h"
#include "osmark/array.h"
#include "osmark/exit_list.h"
#include "osmark/memory.h"
#include "tags/builtin_tag_names.h"
#include "trennic/tag_names.h"

namespace trennic {

namespace {

// Constant-initialised: the library's entry builds the table before any dynamic
// initialiser of this library could run.
Array* g_table = nullptr;

const QXTagNameRec* entry_at(uint32_t index)
{
    // No bounds check: every caller keeps index below ar_Count and has a table. Items are kept as
    // uintptr_t and turned back into entries here.
    return reinterpret_cast<const QXTagNameRec*>(g_table->ar_Items[index]);
}

// The first entry with the id, or NULL.
const QXTagNameRec* find_id(uint32_t id)
{
    if (g_table == nullptr)
        return nullptr;
    // A linear scan from the oldest entry, so the built-in names, added first, win over later
    // entries with the same id.
    for (uint32_t i = 0; i < g_table->ar_Count; ++i) {
        if (entry_at(i)->tn_ID == id)
            return entry_at(i);
    }
    return nullptr;
}

void free_table_at_exit()
{
    free_tag_table();
}

}

void attach_tag_names() noexcept
{
    AddExitProc(&library_exit_list(), free_table_at_exit);
    create_tag_table();
}

void create_tag_table() noexcept
{
    if (g_table != nullptr)
        return;
    g_table = ArrayCreate();
    for (const BuiltinTagName& tag : kBuiltinTagNames)
        AddTagName(tag.name, tag.id, tag.map);
}

void free_tag_table() noexcept
{
    if (g_table == nullptr)
        return;
    // Each entry is one block with its name inside it, so one FreeVec per item frees all of it.
    for (uint32_t i = 0; i < g_table->ar_Count; ++i)
        FreeVec(reinterpret_cast<void*>(g_table->ar_Items[i]));
    ArrayDelete(g_table);
    // Reset so that create_tag_table() can build the table anew and the look-ups return their
    // empty results meanwhile.
    g_table = nullptr;
}

uint32_t tag_name_count() noexcept
{
    return g_table != nullptr ? g_table->ar_Count : 0;
}

const QXTagNameRec* tag_name_at(uint32_t index) noexcept
{
    return index < tag_name_count() ? entry_at(index) : nullptr;
}

uint32_t tag_id_of(std::string_view name) noexcept
{
    if (g_table == nullptr)
        return 0;
    for (uint32_t i = 0; i < g_table->ar_Count; ++i) {
        const QXTagNameRec* entry = entry_at(i);
        // Exact and case-sensitive: the stored name is measured up to its NUL, so a name holding
        // an embedded NUL matches nothing.
        if (name == entry->tn_Name)
            return entry->tn_ID;
    }
    // An entry whose id is 0 gives the same result as a miss.
    return 0;
}

void AddTagName(std::string_view name, uint32_t id, int32_t map) noexcept
{
    if (g_table == nullptr)
        return;
    // Room for the record, the name and its NUL: for "ABC", 3 + 1 bytes follow the record.
    auto* entry = static_cast<QXTagNameRec*>(
        AllocVec(static_cast<uint32_t>(sizeof(QXTagNameRec) + name.size() + 1)));
    if (entry == nullptr)
        return;
    entry->tn_ID = id;
    entry->tn_Map = map;
    // The name sits in the same block, right behind the record.
    entry->tn_Name = reinterpret_cast<char*>(entry + 1);
    name.copy(entry->tn_Name, name.size());
    entry->tn_Name[name.size()] = '\0';
    // When ArrayAdd fails, the entry is freed and the table is left as it was.
    if (ArrayAdd(g_table, reinterpret_cast<uintptr_t>(entry)) < 0)
        FreeVec(entry);
}

}

extern "C" {

TRENNIC_API const char* QX_TagNameFromID(uint32_t id) noexcept
{
    const QXTagNameRec* entry = trennic::find_id(id);
    return entry != nullptr ? entry->tn_Name : nullptr;
}

TRENNIC_API uint32_t QX_IDFromTagName(const char* name) noexcept
{
    // The name is measured with strlen on its way into a string_view.
    return name != nullptr ? trennic::tag_id_of(name) : 0;
}

TRENNIC_API uint8_t QX_MapNameFromID(uint32_t id) noexcept
{
    const QXTagNameRec* entry = trennic::find_id(id);
    // tn_Map is cut to its low eight bits.
    return static_cast<uint8_t>(entry != nullptr ? entry->tn_Map : QXTagMapNone);
}
}
