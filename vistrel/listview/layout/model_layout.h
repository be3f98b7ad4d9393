// The layout's side of what the model's groups ask of it (ILqModelLayout,
// model/presentation.h): their grids, cell sizes and the control's scroll area. The
// control hands the object to the model when it is made.
#ifndef VISTREL_LISTVIEW_LAYOUT_MODEL_LAYOUT_H
#define VISTREL_LISTVIEW_LAYOUT_MODEL_LAYOUT_H

#include "listview/model/presentation.h"

namespace vistrel::listview {

class TLqModelLayout final : public ILqModelLayout {
public:
    void FreeGrid(TLqGridGroup* grid) override;
    TLqGridGroupClass DefaultGridClass(TLqListStyle style) override;
    TLqGridGroup* GroupGrid(TLqGroup* group, TLqGridGroupClass wanted,
                            TLqViewPtr<TLqGridGroup>& grid) override;
    void RebuildGrid(TLqGridGroup* grid, TLqGroup* prev_group,
                     int& next_visible_item_index) override;
    int CellWidth(TLqGridGroup* grid) override;
    int CellHeight(TLqGridGroup* grid) override;
    void SetCellWidth(TLqGridGroup* grid, int value) override;
    void SetCellHeight(TLqGridGroup* grid, int value) override;
    std::optional<TLqItem*> FirstItemInRectByCells(TLqGridGroup* grid, TLqListStyle style,
                                                   const fw::TRect& viewport_rect) override;
    TLqItem* AdjacentItem(TLqGridGroup* grid, TLqItem* item, TLqAdjacentCellDir direction) override;
    fw::TRect ViewRect(TCustomLqListview* listview) override;
    void SetViewRect(TCustomLqListview* listview, const fw::TRect& view_rect) override;
};

// The one object, which keeps no state.
TLqModelLayout* LqModelLayoutObject();

}

#endif
