/*
 * Carries the model's layout requests over to the grid objects and to the control's scrollbar
 * manager. It makes, swaps and frees each group's grid, reads and writes cell sizes through the
 * grid's CellSize, and reads and writes the view rectangle through the layout host's scrollbars.
 */
#include "listview/layout/model_layout.h"

#include "listview/layout/cell_sizes.h"
#include "listview/layout/grid_layout.h"
#include "listview/layout/layout_host.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"

using namespace fw;

namespace vistrel::listview {

TLqModelLayout* LqModelLayoutObject()
{
    // A function-local static: made on the first call, the same object on every later one.
    static TLqModelLayout object;
    return &object;
}

void TLqModelLayout::FreeGrid(TLqGridGroup* grid)
{
    delete grid;
}

TLqGridGroupClass TLqModelLayout::DefaultGridClass(TLqListStyle style)
{
    return LqDefaultGridClass(style);
}

TLqGridGroup* TLqModelLayout::GroupGrid(TLqGroup* group, TLqGridGroupClass wanted,
                                        TLqViewPtr<TLqGridGroup>& grid)
{
    // A grid of another class is reset, so a view change gives the group a grid of the new class;
    // a grid already of the wanted class is kept as it is.
    if (grid && grid->ClassType() != wanted)
        grid.reset();
    // The new grid's cell size is the control's object of the view itself, so there is
    // nothing to copy into it.
    if (!grid)
        grid.reset(LqCreateGrid(wanted, group->OwnerListview(), group).release());
    return grid.get();
}

void TLqModelLayout::RebuildGrid(TLqGridGroup* grid, TLqGroup* prev_group,
                                 int& next_visible_item_index)
{
    grid->Rebuild(prev_group, next_visible_item_index);
}

int TLqModelLayout::CellWidth(TLqGridGroup* grid)
{
    return grid->CellSize()->Width();
}

int TLqModelLayout::CellHeight(TLqGridGroup* grid)
{
    return grid->CellSize()->Height();
}

void TLqModelLayout::SetCellWidth(TLqGridGroup* grid, int value)
{
    grid->CellSize()->SetWidth(value);
}

void TLqModelLayout::SetCellHeight(TLqGridGroup* grid, int value)
{
    grid->CellSize()->SetHeight(value);
}

std::optional<TLqItem*> TLqModelLayout::FirstItemInRectByCells(TLqGridGroup* grid,
                                                               TLqListStyle style,
                                                               const TRect& viewport_rect)
{
    // A grid laid out for another view style cannot answer for this one, so nullopt sends the
    // caller to walk the items.
    if (grid->ViewStyle() != style)
        return std::nullopt;
    return grid->FirstItemInRectByCells(viewport_rect);
}

TLqItem* TLqModelLayout::AdjacentItem(TLqGridGroup* grid, TLqItem* item,
                                      TLqAdjacentCellDir direction)
{
    return grid->AdjacentItem(item, direction);
}

TRect TLqModelLayout::ViewRect(TCustomLqListview* listview)
{
    return LqLayoutHost(listview)->Scrollbars()->ViewRect();
}

void TLqModelLayout::SetViewRect(TCustomLqListview* listview, const TRect& view_rect)
{
    // true: the client area is repainted even when the rectangle has not changed.
    LqLayoutHost(listview)->Scrollbars()->SetViewRect(view_rect, true);
}

}
