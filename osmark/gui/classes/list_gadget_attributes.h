// Creation, set, update and get of list gadgets, and the column format.
#ifndef OSMARK_GUI_CLASSES_LIST_GADGET_ATTRIBUTES_H
#define OSMARK_GUI_CLASSES_LIST_GADGET_ATTRIBUTES_H

#include "gui/classes/list_gadget_internal.h"

namespace osmark::list {

// OM_NEW: the new object, or 0 (the half-made object disposed of).
uintptr_t create_list(Class* cl, Object* object, SetMsg* message);
// OM_SET and OM_UPDATE.
uintptr_t set_list(Class* cl, Object* object, UpdateMsg* message);
// OM_GET.
uintptr_t get_list(Class* cl, Object* object, GetAttrMsg* message);

// Reads a column format: false when the cells cannot be allocated (the list is then
// left without columns). The column positions are not recomputed.
[[nodiscard]] bool parse_format(Object* object, ListData& data, const char* format);
// Applies a column widths text ("100,0,30").
void apply_column_widths(ListData& data, const char* text);
// The column widths text: valid until the next call.
const char* column_widths_text(const ListData& data);

}

#endif
