// Painting's side of the items' members that ask their views and paint information
// (ILqModelPainting): the view of an item and its class, its place in its group's grid,
// its rectangles, painting, hit tests, repainting and scrolling into view, the paint
// information's border and indent, and the stored items' tile detail count.
#include "listview/painting/model_painting.h"

#include "framework/controls.h"
#include "listview/layout/grid_layout.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/item_view.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"

using namespace fw;

namespace vistrel::listview {

// A function-local static: one shared painting object, created on the first call.
TLqModelPainting* LqModelPaintingObject()
{
    static TLqModelPainting object;
    return &object;
}

void TLqModelPainting::FreeView(TLqViewItem* view)
{
    delete view;
}

TLqPaintInfoItem* TLqModelPainting::ItemPaintInfo(TLqPaintInfoBasic* info)
{
    // An unchecked downcast, so the caller must pass an item paint info.
    return static_cast<TLqPaintInfoItem*>(info);
}

TLqPaintInfoBasic* TLqModelPainting::DefaultItemPaintInfo(TCustomLqListview* listview)
{
    ILqPaintHost* host = LqPaintHost(listview);
    // Null when the listview has no paint host.
    return host != nullptr ? host->GetPaintInfoItem() : nullptr;
}

namespace {

// The item's cell in its group's grid, from its visible index: vertical views fill rows
// of ColumnCount cells, the others columns of RowCount. {-1, -1} for a hidden item or one
// without a group or a control.
std::pair<int, int> grid_place(const TLqItem* item)
{
    TLqGroup* group = item->OwnerGroup();
    ILqPaintHost* host = LqPaintHost(item->OwnerListview());
    if (!item->Visible() || group == nullptr || host == nullptr)
        return {-1, -1};
    TLqGridGroup* grid = group->Grid();
    const int index = item->VisibleIndexInGroup();
    // Vertical views fill rows. For example, with ColumnCount 4, index 9 gives column 1, row 2.
    // Other views fill columns: with RowCount 3, index 7 gives column 2, row 1. A zero count gives
    // {-1, -1} rather than dividing by zero.
    if (host->IsVertView())
        return grid->ColumnCount() > 0
                   ? std::pair{index % grid->ColumnCount(), index / grid->ColumnCount()}
                   : std::pair{-1, -1};
    return grid->RowCount() > 0 ? std::pair{index / grid->RowCount(), index % grid->RowCount()}
                                : std::pair{-1, -1};
}

}

int TLqModelPainting::ItemColumnPos(const TLqItem* item)
{
    // Each accessor computes the whole place again and keeps one half of it.
    return grid_place(item).first;
}

int TLqModelPainting::ItemRowPos(const TLqItem* item)
{
    return grid_place(item).second;
}

TLqViewItemClass TLqModelPainting::DefaultItemViewClass(TCustomLqListview* listview)
{
    // Without a listview the base item view class is used; otherwise the class depends on the
    // host's view style.
    if (listview == nullptr)
        return TLqViewItem::ClassInfo();
    return LqDefaultItemViewClass(LqPaintHost(listview)->View());
}

TLqViewItem* TLqModelPainting::ItemView(TLqItem* item, TLqViewItemClass wanted,
                                        TLqViewPtr<TLqViewItem>& view)
{
    // A class with no maker falls back to the base item view.
    if (wanted->Create == nullptr)
        wanted = TLqViewItem::ClassInfo();
    // An existing view of a different class is dropped and rebuilt; one of the wanted class is
    // kept as is.
    if (view && view->ClassType() != wanted)
        view.reset();
    // The new view is made for the item's owner group.
    if (!view)
        view.reset(wanted->Create(item->OwnerGroup()));
    return view.get();
}

void TLqModelPainting::ItemRectArray(TLqItem* item, TLqColumn* column, TCanvas* canvas,
                                     TLqRectArrayObject& rects)
{
    // Rectangles are cleared before the view fills them, so any it leaves alone stay empty.
    rects = TLqRectArrayObject{};
    item->View()->ItemRectArray(item, column, canvas, QString(), rects);
}

void TLqModelPainting::PaintItem(TLqItem* item, TCanvas* canvas, const TRect& viewport_clip_rect,
                                 TLqColumn* column, bool force_selection_rect_draw)
{
    item->View()->Paint(item, column, canvas, viewport_clip_rect, force_selection_rect_draw);
}

bool TLqModelPainting::ItemHitTestAt(TLqItem* item, TPoint viewport_point,
                                     TLqItemHitTestInfoSet& hit_info)
{
    hit_info = TLqItemHitTestInfoSet{};
    ILqPaintHost* host = LqPaintHost(item->OwnerListview());
    if (host == nullptr)
        return false;
    TLqRectArrayObject rects;
    item->ItemRectArray(host->HeaderFirstVisibleColumn(), host->ScratchCanvas(), rects);
    TRect icon = rects.IconRect;
    const int indent = host->GetPaintInfoItem()->CaptionIndent();
    // The icon rectangle is stretched by the caption indent toward the caption: down in vertical
    // views, right otherwise. A click in that gap then counts as on the icon.
    if (host->IsVertView())
        icon.Bottom += indent;
    else
        icon.Right += indent;
    const std::pair<const TRect*, TLqItemHitTestInfo> tests[] = {
        {&icon, ehtOnIcon},
        {&rects.CheckRect, ehtOnCheck},
        {&rects.FullFocusSelRect, ehtOnText},
        {&rects.LabelRect, ehtOnLabel},
        {&rects.ClickSelectBoundsRect, ehtOnClickSelectBounds},
        {&rects.DragSelectBoundsRect, ehtOnDragSelectBounds},
        {&rects.StateRect, ehtStateIcon},
    };
    // Each rectangle is tested on its own, so one point can set several flags; the result is true
    // when any flag is set.
    for (const auto& [rect, flag] : tests)
        if (LqContains(*rect, viewport_point))
            hit_info.Include(flag);
    return !hit_info.Empty();
}

void TLqModelPainting::InvalidateItem(TLqItem* item, bool immediate_update)
{
    ILqModelHost* host = item->ModelHost();
    // Nothing happens without a window, or when the item lies outside the client area mapped into
    // view coordinates.
    if (host == nullptr || !host->HasWindow())
        return;
    ILqPaintHost* paint = LqPaintHost(item->OwnerListview());
    const TRect client =
        paint->Scrollbars()->MapWindowRectToViewRect(paint->HostControl()->ClientRect());
    if (!LqIntersects(client, item->ViewRect()))
        return;
    TLqRectArrayObject rects;
    item->ItemRectArray(nullptr, paint->ScratchCanvas(), rects);
    // The union covers both the item and the area its focus change repaints, mapped back to window
    // coordinates for the invalidation.
    const TRect area = paint->Scrollbars()->MapViewRectToWindowRect(
        LqUnion(rects.FocusChangeInvalidRect, item->ViewRect()));
    host->InvalidateWindowRect(&area, immediate_update);
}

void TLqModelPainting::MakeItemVisible(TLqItem* item, TLqMakeVisiblePos position)
{
    ILqPaintHost* host = LqPaintHost(item->OwnerListview());
    if (!item->Visible() || host == nullptr)
        return;
    TLqRectArrayObject rects;
    item->ItemRectArray(host->HeaderFirstVisibleColumn(), host->ScratchCanvas(), rects);
    const TRect r = rects.BoundsRect;
    TRect v = host->ClientInViewportCoords();
    // An item already fully inside the client area causes no scrolling.
    if (r.Left >= v.Left && r.Top >= v.Top && r.Right <= v.Right && r.Bottom <= v.Bottom)
        return;
    TLqScrollbarManager* bars = host->Scrollbars();
    const int header = host->HeaderHeightInView();
    switch (position) {
    case emvTop:
        bars->SetOffsetY(r.Top);
        bars->SetOffsetX(r.Left);
        break;
    case emvMiddle:
        // The item's centre goes to the client area's centre.
        bars->SetOffsetY(r.Top - (host->HostControl()->ClientHeight() - r.Height()) / 2);
        bars->SetOffsetX(r.Left - (host->HostControl()->ClientWidth() - r.Width()) / 2);
        break;
    case emvBottom:
        // The header's height is added because the header covers part of the client area.
        bars->SetOffsetY(r.Bottom - host->HostControl()->ClientHeight() + header);
        bars->SetOffsetX(r.Right - host->HostControl()->ClientWidth());
        break;
    case emvAuto:
        if (r.Bottom > v.Bottom)
            bars->SetOffsetY(r.Bottom - host->HostControl()->ClientHeight() + header);
        else if (r.Top < v.Top)
            bars->SetOffsetY(r.Top);
        // The client rectangle is read again, since the vertical offset may just have changed it.
        v = host->ClientInViewportCoords();
        if (r.Right > v.Right)
            bars->SetOffsetX(r.Left);
        else if (r.Left < v.Left)
            bars->SetOffsetX(r.Left);
        break;
    }
}

int TLqModelPainting::ItemBorder(const TLqItem* item)
{
    return item->PaintInfo()->Border();
}

void TLqModelPainting::SetItemBorder(TLqItem* item, int value)
{
    // Negative values are clamped to 0; an unchanged value neither stores nor repaints.
    value = std::max(value, 0);
    if (value == item->Border())
        return;
    item->PaintInfo()->SetBorder(value);
    // Repaints without an immediate update.
    item->Invalidate(false);
}

int TLqModelPainting::ItemCaptionIndent(const TLqItem* item)
{
    return item->PaintInfo()->CaptionIndent();
}

void TLqModelPainting::SetItemCaptionIndent(TLqItem* item, int value)
{
    // Clamped and compared the same way as the border.
    value = std::max(value, 0);
    if (value == item->CaptionIndent())
        return;
    item->PaintInfo()->SetCaptionIndent(value);
    item->Invalidate(false);
}

TColor TLqModelPainting::ItemBorderColor(const TLqItem* item)
{
    return item->PaintInfo()->BorderColor();
}

void TLqModelPainting::SetItemBorderColor(TLqItem* item, TColor value)
{
    // No clamp here; only an unchanged colour is skipped.
    if (value == item->BorderColor())
        return;
    item->PaintInfo()->SetBorderColor(value);
    item->Invalidate(false);
}

bool TLqModelPainting::ItemAllowDrag(TLqItem* item, TPoint viewport_point)
{
    return item->View()->AllowDrag(item, viewport_point);
}

bool TLqModelPainting::ItemEditAreaHitPt(TLqItem* item, TPoint viewport_point)
{
    return item->View()->EditAreaHitPt(item, viewport_point);
}

bool TLqModelPainting::ItemSelectionHit(TLqItem* item, const TRect& rect, TLqSelectHitType type)
{
    return item->View()->SelectionHit(item, rect, type);
}

bool TLqModelPainting::ItemSelectionHitPt(TLqItem* item, TPoint viewport_point,
                                          TLqSelectHitType type)
{
    return item->View()->SelectionHitPt(item, viewport_point, type);
}

int TLqModelPainting::TileDetailCount(TCustomLqListview* listview)
{
    ILqPaintHost* host = LqPaintHost(listview);
    // Reports 0 when the listview has no paint host.
    return host != nullptr ? host->GetPaintInfoItem()->TileDetailCount() : 0;
}

void TLqModelPainting::SetTileDetailCount(TCustomLqListview* listview, int value)
{
    // Does nothing when there is no paint host.
    if (ILqPaintHost* host = LqPaintHost(listview))
        host->GetPaintInfoItem()->SetTileDetailCount(value);
}

}
