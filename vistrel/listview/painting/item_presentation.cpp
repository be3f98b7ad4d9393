// The members of items that ask their views and paint information: the view of an item
// and its class, its place in its group's grid, its rectangles, painting, hit tests,
// repainting and scrolling into view, the paint information's border and indent, and
// the stored items' tile detail count. Defined with the views, which the model does not
// include; the rest of the items is in model/items.cpp.
#include "listview/model/items.h"

#include "listview/layout/grid_layout.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "framework/controls.h"
#include "listview/painting/item_view.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"

using namespace fw;

namespace vistrel::listview {

void TLqViewDeleter::operator()(TLqViewItem* view) const
{
    delete view;
}

TLqPaintInfoItem* TLqItem::PaintInfo() const
{
    return static_cast<TLqPaintInfoItem*>(PaintInfoBasic());
}

TLqPaintInfoBasic* TLqItem::GetDefaultPaintInfo() const
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    return host != nullptr ? host->GetPaintInfoItem() : nullptr;
}

int TLqItem::ColumnPos() const
{
    TLqGroup* group = OwnerGroup();
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (!Visible() || group == nullptr || host == nullptr)
        return -1;
    TLqGridGroup* grid = group->Grid();
    // Vertical views fill rows of ColumnCount cells, the others columns of RowCount.
    if (host->IsVertView())
        return grid->ColumnCount() > 0 ? m_visible_index_in_group % grid->ColumnCount() : -1;
    return grid->RowCount() > 0 ? m_visible_index_in_group / grid->RowCount() : -1;
}

int TLqItem::RowPos() const
{
    TLqGroup* group = OwnerGroup();
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (!Visible() || group == nullptr || host == nullptr)
        return -1;
    TLqGridGroup* grid = group->Grid();
    if (host->IsVertView())
        return grid->ColumnCount() > 0 ? m_visible_index_in_group / grid->ColumnCount() : -1;
    return grid->RowCount() > 0 ? m_visible_index_in_group % grid->RowCount() : -1;
}

TLqViewItemClass TLqItem::GetDefaultViewClass()
{
    if (OwnerListview() == nullptr)
        return TLqViewItem::ClassInfo();
    return LqDefaultItemViewClass(LqPaintHost(OwnerListview())->View());
}

TLqViewItemClass TLqItem::ViewClass()
{
    TLqViewItemClass view = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoItemCustomView(this, LqPaintHost(OwnerListview())->View(), view);
    if (view == nullptr)
        view = GetDefaultViewClass();
    return view;
}

TLqViewItem* TLqItem::View()
{
    TLqViewItemClass wanted = ViewClass();
    if (wanted->Create == nullptr)
        wanted = TLqViewItem::ClassInfo();
    if (m_view && m_view->ClassType() != wanted)
        m_view.reset();
    if (!m_view)
        m_view.reset(wanted->Create(OwnerGroup()));
    return m_view.get();
}

void TLqItem::ItemRectArray(TLqColumn* column, TCanvas* canvas, TLqRectArrayObject& rects)
{
    rects = TLqRectArrayObject{};
    View()->ItemRectArray(this, column, canvas, QString(), rects);
}

void TLqItem::Paint(TCanvas* canvas, const TRect& viewport_clip_rect, TLqColumn* column,
                    bool force_selection_rect_draw)
{
    View()->Paint(this, column, canvas, viewport_clip_rect, force_selection_rect_draw);
}

bool TLqItem::HitTestAt(TPoint viewport_point, TLqItemHitTestInfoSet& hit_info)
{
    hit_info = TLqItemHitTestInfoSet{};
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (host == nullptr)
        return false;
    TLqRectArrayObject rects;
    ItemRectArray(host->HeaderFirstVisibleColumn(), host->ScratchCanvas(), rects);
    TRect icon = rects.IconRect;
    const int indent = host->GetPaintInfoItem()->CaptionIndent();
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
    for (const auto& [rect, flag] : tests)
        if (LqContains(*rect, viewport_point))
            hit_info.Include(flag);
    return !hit_info.Empty();
}

void TLqItem::Invalidate(bool immediate_update)
{
    ILqModelHost* host = ModelHost();
    if (host == nullptr || !host->HasWindow())
        return;
    ILqPaintHost* paint = LqPaintHost(OwnerListview());
    const TRect client =
        paint->Scrollbars()->MapWindowRectToViewRect(paint->HostControl()->ClientRect());
    if (!LqIntersects(client, ViewRect()))
        return;
    TLqRectArrayObject rects;
    ItemRectArray(nullptr, paint->ScratchCanvas(), rects);
    const TRect area = paint->Scrollbars()->MapViewRectToWindowRect(
        LqUnion(rects.FocusChangeInvalidRect, ViewRect()));
    host->InvalidateWindowRect(&area, immediate_update);
}

void TLqItem::MakeVisible(TLqMakeVisiblePos position)
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (!Visible() || host == nullptr)
        return;
    TLqRectArrayObject rects;
    ItemRectArray(host->HeaderFirstVisibleColumn(), host->ScratchCanvas(), rects);
    const TRect r = rects.BoundsRect;
    TRect v = host->ClientInViewportCoords();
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
        bars->SetOffsetY(r.Bottom - host->HostControl()->ClientHeight() + header);
        bars->SetOffsetX(r.Right - host->HostControl()->ClientWidth());
        break;
    case emvAuto:
        if (r.Bottom > v.Bottom)
            bars->SetOffsetY(r.Bottom - host->HostControl()->ClientHeight() + header);
        else if (r.Top < v.Top)
            bars->SetOffsetY(r.Top);
        v = host->ClientInViewportCoords();
        if (r.Right > v.Right)
            bars->SetOffsetX(r.Left);
        else if (r.Left < v.Left)
            bars->SetOffsetX(r.Left);
        break;
    }
}

int TLqItem::Border() const
{
    return PaintInfo()->Border();
}

void TLqItem::SetBorder(int value)
{
    value = std::max(value, 0);
    if (value == Border())
        return;
    PaintInfo()->SetBorder(value);
    Invalidate(false);
}

int TLqItem::CaptionIndent() const
{
    return PaintInfo()->CaptionIndent();
}

void TLqItem::SetCaptionIndent(int value)
{
    value = std::max(value, 0);
    if (value == CaptionIndent())
        return;
    PaintInfo()->SetCaptionIndent(value);
    Invalidate(false);
}

TColor TLqItem::BorderColor() const
{
    return PaintInfo()->BorderColor();
}

void TLqItem::SetBorderColor(TColor value)
{
    if (value == BorderColor())
        return;
    PaintInfo()->SetBorderColor(value);
    Invalidate(false);
}

bool TLqItem::AllowDrag(TPoint viewport_point)
{
    return View()->AllowDrag(this, viewport_point);
}

bool TLqItem::EditAreaHitPt(TPoint viewport_point)
{
    return View()->EditAreaHitPt(this, viewport_point);
}

bool TLqItem::SelectionHit(const TRect& rect, TLqSelectHitType type)
{
    return View()->SelectionHit(this, rect, type);
}

bool TLqItem::SelectionHitPt(TPoint viewport_point, TLqSelectHitType type)
{
    return View()->SelectionHitPt(this, viewport_point, type);
}

int TLqItemStored::DetailCount() const
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    return host != nullptr ? host->GetPaintInfoItem()->TileDetailCount() : 0;
}

void TLqItemStored::SetDetailCount(int value)
{
    if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
        host->GetPaintInfoItem()->SetTileDetailCount(value);
}

}
