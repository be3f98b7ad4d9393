// The control's managers, each in a unit of its own, included here for the many users
// that reach them through the control: the header (header.h), the background
// (background.h), the check and hot-track managers (check_hot_track.h), the edit manager
// (in_place_editing.h), the drag rectangle and the header's column drag
// (drag_managers.h) and the item drag with its drop target and data object
// (ole_drag.h).
#ifndef VISTREL_LISTVIEW_CONTROL_MANAGERS_H
#define VISTREL_LISTVIEW_CONTROL_MANAGERS_H

#include "framework/controls.h"
#include "framework/graphics.h"
#include "listview/common/common_types.h"
#include "listview/control/header.h"
#include "listview/input/drag_managers.h"
#include "listview/input/hints.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/incremental_search.h"
#include "listview/input/ole_drag.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/persistent.h"
#include "listview/model/sorting.h"
#include "listview/painting/background.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/paint_info.h"

#include <memory>

namespace fw {
class TCustomImageList;
}

#endif
