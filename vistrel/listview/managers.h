// The control's managers, each in a unit of its own, included here for the many users
// that reach them through the control: the header (header.h), the background
// (background.h), the check and hot-track managers (check_hot_track.h), the edit manager
// (in_place_editing.h), the drag rectangle and the header's column drag
// (drag_managers.h) and the item drag with its drop target and data object
// (ole_drag.h).
#ifndef VISTREL_LISTVIEW_MANAGERS_H
#define VISTREL_LISTVIEW_MANAGERS_H

#include "framework/controls.h"
#include "framework/graphics.h"
#include "listview/background.h"
#include "listview/check_hot_track.h"
#include "listview/columns.h"
#include "listview/drag_managers.h"
#include "listview/header.h"
#include "listview/common/common_types.h"
#include "listview/hints.h"
#include "listview/in_place_editing.h"
#include "listview/incremental_search.h"
#include "listview/ole_drag.h"
#include "listview/paint_info.h"
#include "listview/persistent.h"
#include "listview/rect_array.h"
#include "listview/scrollbars.h"
#include "listview/sorting.h"

#include <memory>

namespace fw {
class TCustomImageList;
}

#endif
