// The control's layout units in one include: cell sizes, grids, item and group views, the
// rectangle record and the scroll bars.
#ifndef VISTREL_LISTVIEW_PAINTING_LAYOUT_H
#define VISTREL_LISTVIEW_PAINTING_LAYOUT_H

#include "listview/layout/cell_sizes.h"
#include "listview/layout/grid_layout.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/events.h"
#include "listview/model/persistent.h"
#include "listview/painting/group_view.h"
#include "listview/painting/item_view.h"

#endif
