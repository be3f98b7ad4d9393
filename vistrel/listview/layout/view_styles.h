// What each view style is made of, in one table: the class of its cell size, the layout
// and grid class of its groups, and the answers its item view gives alike with the other
// styles (image size, insert-mark direction, overlapping focus, what a full-cell
// selection does). A style's cell size is the control's CellSizes()->ForView(style). The
// class of a style's item views is painting's (LqDefaultItemViewClass, item_view.h).
#ifndef VISTREL_LISTVIEW_LAYOUT_VIEW_STYLES_H
#define VISTREL_LISTVIEW_LAYOUT_VIEW_STYLES_H

#include "listview/layout/grid_layout.h"
#include "listview/layout/rect_array.h"
#include "listview/model/events.h"

#include <memory>

namespace vistrel::listview {

class TLqCellSize;

struct LqViewStyleRow {
    TLqListStyle style;
    // A new cell size of the style's class (TLqCellSizes makes one of each).
    std::unique_ptr<TLqCellSize> (*make_cell_size)(TCustomLqListview* owner);
    TLqGridLayout layout;
    TLqGridGroupClass grid;
    // The image list size the item view draws from.
    TLqImageSize image_size;
    TLqInsertMarkerDir drop_marker;
    // The focused item is painted last, over its neighbours (its caption may reach
    // beyond its cell).
    bool overlapped_focus;
    // With the selection's FullCellPaint the selection and focus rectangles are shrunk
    // by 2 on every side.
    bool shrinks_full_cell;
    // Thumbnails and tiles show an item's extra-large images, else its large ones.
    bool extra_large_images;
};

// The row of a view style; nullptr outside the styles.
const LqViewStyleRow* LqViewStyleOf(TLqListStyle style);

}

#endif
