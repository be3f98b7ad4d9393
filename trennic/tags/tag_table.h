// The process-wide table of tag names (trennic/tag_names.h): an Osmark Array of
// QXTagNameRec pointers, each entry one AllocVec block with its name behind it. No
// lock: one thread at a time.
#ifndef TRENNIC_TAGS_TAG_TABLE_H
#define TRENNIC_TAGS_TAG_TABLE_H

#include <cstdint>
#include <string_view>

#include "trennic/tag_names.h"

namespace trennic {

// At library load: registers the table's freeing on the library's exit list, then
// creates the table. Nothing fails the load: without memory there is no table, or a
// table without some of its names.
void attach_tag_names() noexcept;

// Creates the table with the built-in names, when there is none.
void create_tag_table() noexcept;

// Frees the table with every entry; look-ups fail until it is created again.
void free_tag_table() noexcept;

// The id of the first entry called exactly name; 0 when there is none.
uint32_t tag_id_of(std::string_view name) noexcept;

// The number of entries, and the entry at index (NULL beyond them): 0 and NULL
// without a table.
uint32_t tag_name_count() noexcept;
const QXTagNameRec* tag_name_at(uint32_t index) noexcept;

// Appends an entry with a copy of name; nothing when there is no table or memory fails.
void AddTagName(std::string_view name, uint32_t id, int32_t map) noexcept;

}

#endif
