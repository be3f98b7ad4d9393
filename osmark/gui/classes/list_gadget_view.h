// What the two sources of the list's gadget side share: the geometry of header, entry
// area and scrollers, and the pens in use.
#ifndef OSMARK_GUI_CLASSES_LIST_GADGET_VIEW_H
#define OSMARK_GUI_CLASSES_LIST_GADGET_VIEW_H

#include "gui/classes/list_gadget_internal.h"

#include <cstdint>

namespace osmark::list {

// Window coordinates of the gadget's parts. The entry area runs from inner_left to
// inner_right across and from entry_top to entry_bottom down, right and bottom exclusive
// where drawn, inclusive where hit.
struct ListGeometry {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t inner_left;
    int32_t inner_right;
    int32_t entry_top;
    int32_t entry_bottom;
    int32_t header_top;
    int32_t header_left;
    int32_t header_right;
    int32_t pitch; // row height + row gap, at least 1
};

// Where a display column's box ends: its right edge, the gap after it and the column
// gap; positions saturate at the ends of 32 bits, so the sum is taken in 64.
int32_t column_end(const ListData& data, int32_t index);
// The x a cell's gap ends at, likewise.
int32_t gap_end(const ListCell& cell);

ListGeometry list_geometry(Object* object, const ListData& data);
// Whether the scrollers lie inside the border frame (asked for, or the base look 10).
bool scrollers_inset(const ListData& data);
// The pens the list draws with: its own, or the library's fixed table for look 10.
const Colour* pens_in_use(const ListData& data);

}

#endif
