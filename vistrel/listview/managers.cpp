/*
 * Decides whether a mouse press starts a drag. The drag-rectangle manager checks only its enabled
 * flag and its chosen buttons. The item drag manager also needs an item under the cursor and a
 * press on that item's click-select area.
 */
#include "listview/managers.h"

#include "listview/columns.h"
#include "listview/groups.h"
#include "listview/items.h"
#include "listview/listview.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

namespace {

// Whether a pressed button of the key states is one of the buttons.
bool pressed_one_of(TLqCommonKeyStates keys, TLqCommonMouseButtons buttons)
{
    return (keys.Contains(cksLButton) && buttons.Contains(cmbLeft)) ||
           (keys.Contains(cksMButton) && buttons.Contains(cmbMiddle)) ||
           (keys.Contains(cksRButton) && buttons.Contains(cmbRight));
}

}

bool TLqDragRectManager::InitializeDrag(TPoint, TLqCommonKeyStates keys)
{
    // The press point plays no part. For example, with only the right button chosen, a left press
    // never starts a drag rectangle.
    return m_enabled && pressed_one_of(keys, m_mouse_button);
}

bool TLqOLEDragManager::InitializeDrag(TLqItem* hit_item, TPoint window_point,
                                       TLqCommonKeyStates keys)
{
    if (!Enabled())
        return false;
    if (hit_item == nullptr || !pressed_one_of(keys, MouseButton())) {
        m_drag_item = nullptr;
        return false;
    }
    // The hit item stays recorded as the drag item even when the press misses its click-select
    // area and false is returned.
    m_drag_item = hit_item;
    TCustomLqListview* owner = OwnerListview();
    const TPoint view_point = owner->ViewPoint(window_point);
    return hit_item->SelectionHitPt(view_point, eshtClickSelect);
}

}
