// An item view for the list-view tests that click or hover over the parts of a cell: a
// check box in the cell's top-left corner, a one-line caption strip 20 pixels high along
// its bottom, and the icon in the rest of the cell right of the box and above the strip.
#ifndef VISTREL_TESTS_LISTVIEW_CHECK_STRIP_VIEW_H
#define VISTREL_TESTS_LISTVIEW_CHECK_STRIP_VIEW_H

#include "framework/types.h"
#include "listview/layout/rect_array.h"
#include "listview/model/items.h"
#include "listview/painting/item_view.h"

#include <QtCore/QString>

namespace vistrel::listview::test {

// IconGap is the number of pixel rows left free between the icon and the caption strip.
template <int IconGap>
class CheckStripView : public TLqViewItem {
public:
    using TLqViewItem::TLqViewItem;

    static TLqViewItemClass Info()
    {
        static const TLqViewItemClassInfo info{
            "CheckStripView", TLqViewItem::ClassInfo(),
            [](TLqGroup* group) -> TLqViewItem* { return new CheckStripView(group); }};
        return &info;
    }
    TLqViewItemClass ClassType() const override { return Info(); }

    void ItemRectArray(TLqItem* item, TLqColumn*, fw::TCanvas*, const QString&,
                       TLqRectArrayObject& rects) override
    {
        const fw::TRect cell = item->ViewRect();
        rects = TLqRectArrayObject{};
        rects.BoundsRect = cell;
        rects.CheckRect = fw::TRect{cell.Left + 2, cell.Top + 2, cell.Left + 16, cell.Top + 16};
        rects.IconRect =
            fw::TRect{cell.Left + 20, cell.Top, cell.Right, cell.Bottom - kStripHeight - IconGap};
        rects.LabelRect = fw::TRect{cell.Left, cell.Bottom - kStripHeight, cell.Right, cell.Bottom};
        rects.TextRect = rects.LabelRect;
        rects.FullTextRect = rects.LabelRect;
        rects.SelectionRect = cell;
        rects.FullFocusSelRect = rects.LabelRect;
        rects.ClickSelectBoundsRect = cell;
        rects.DragSelectBoundsRect = cell;
        rects.FocusChangeInvalidRect = cell;
    }
    int PaintTextLineCount(TLqItem*, TLqColumn*) override { return 1; }

private:
    static constexpr int kStripHeight = 20;
};

}

#endif
