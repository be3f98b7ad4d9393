// The members of groups that ask their views, grids and paint information: the view
// and grid of a group and their classes, expanding (when the paint information lets the
// group), the margins and the rectangles laid out from them, hit tests, the stored
// groups' detail count, the cell size and the layout of all groups. Defined with the
// views, which the model does not include; the rest of the groups is in
// model/groups.cpp.
#include "listview/model/groups.h"

#include "listview/layout/cell_sizes.h"
#include "listview/layout/grid_layout.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/items.h"
#include "listview/painting/group_view.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"

using namespace fw;

namespace vistrel::listview {

void TLqViewDeleter::operator()(TLqViewGroup* view) const
{
    delete view;
}

void TLqViewDeleter::operator()(TLqGridGroup* grid) const
{
    delete grid;
}

namespace {

int effective_size(const TLqGroup*, TLqMargin* margin)
{
    return margin != nullptr ? margin->RuntimeSize() : 0;
}

}

TLqPaintInfoGroup* TLqGroup::PaintInfo() const
{
    return static_cast<TLqPaintInfoGroup*>(PaintInfoBasic());
}

TLqPaintInfoBasic* TLqGroup::GetDefaultPaintInfo() const
{
    return LqPaintHost(OwnerListview()) != nullptr
               ? LqPaintHost(OwnerListview())->GetPaintInfoGroup()
               : nullptr;
}

void TLqGroup::SetExpanded(bool value)
{
    if (value == m_expanded || !PaintInfo()->Expandable())
        return;
    ILqModelHost* host = ModelHost();
    HostUpdateLock lock(host);
    notify_state_change();
    m_expanded = value;
    if (host == nullptr)
        return;
    if (value)
        host->DoGroupExpand(this);
    else
        host->DoGroupCollapse(this);
    host->Groups()->Rebuild(true);
}

TLqGridGroupClass TLqGroup::GetDefaultGridClass()
{
    return LqDefaultGridClass(ModelHost() != nullptr ? LqPaintHost(OwnerListview())->View()
                                                     : elsIcon);
}

TLqGridGroupClass TLqGroup::GridClass()
{
    TLqGridGroupClass grid = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoCustomGrid(this, LqPaintHost(OwnerListview())->View(), grid);
    return grid != nullptr ? grid : GetDefaultGridClass();
}

TLqGridGroup* TLqGroup::Grid()
{
    const TLqGridGroupClass wanted = GridClass();
    if (m_grid && m_grid->ClassType() != wanted)
        m_grid.reset();
    // The new grid's cell size is the control's object of the view itself, so there is
    // nothing to copy into it.
    if (!m_grid)
        m_grid.reset(LqCreateGrid(wanted, OwnerListview(), this).release());
    return m_grid.get();
}

TLqViewGroupClass TLqGroup::GetDefaultViewClass()
{
    return LqDefaultGroupViewClass();
}

TLqViewGroupClass TLqGroup::ViewClass()
{
    TLqViewGroupClass view = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupCustomView(this, LqPaintHost(OwnerListview())->View(), view);
    return view != nullptr ? view : GetDefaultViewClass();
}

TLqViewGroup* TLqGroup::View()
{
    const TLqViewGroupClass wanted = ViewClass();
    if (m_view && m_view->ClassType() != wanted)
        m_view.reset();
    if (!m_view) {
        m_view.reset(wanted->create(this).release());
        m_view->SetClassType(wanted);
    }
    return m_view.get();
}

void TLqGroup::Rebuild(TLqGroup* prev_group, int& next_visible_item_index)
{
    Grid()->Rebuild(prev_group, next_visible_item_index);
}

int TLqGroup::MarginTopSize() const
{
    return effective_size(this, PaintInfo()->MarginTop());
}

int TLqGroup::MarginBottomSize() const
{
    return effective_size(this, PaintInfo()->MarginBottom());
}

int TLqGroup::MarginLeftSize() const
{
    return effective_size(this, PaintInfo()->MarginLeft());
}

int TLqGroup::MarginRightSize() const
{
    return effective_size(this, PaintInfo()->MarginRight());
}

TRect TLqGroup::ClientRect() const
{
    TRect r = ViewRect();
    r.Left += MarginLeftSize();
    r.Top += MarginTopSize();
    r.Right -= MarginRightSize();
    r.Bottom -= MarginBottomSize();
    return r;
}

TRect TLqGroup::BoundsRectBkGnd() const
{
    TRect r = ClientRect();
    if (r.Bottom < r.Top)
        r.Bottom = r.Top;
    if (r.Right < r.Left)
        r.Right = r.Left;
    return r;
}

TRect TLqGroup::BoundsRectTopMargin() const
{
    if (!(PaintInfo()->MarginTop()->Visible() && OwnerListview() != nullptr &&
          LqPaintHost(OwnerListview())->ShowGroupMargins()))
        return TRect{};
    TRect r = ViewRect();
    r.Bottom = r.Top + MarginTopSize();
    r.Left += MarginLeftSize();
    r.Right -= MarginRightSize();
    return r;
}

TRect TLqGroup::BoundsRectBottomMargin() const
{
    if (!(PaintInfo()->MarginBottom()->Visible() && OwnerListview() != nullptr &&
          LqPaintHost(OwnerListview())->ShowGroupMargins()))
        return TRect{};
    TRect r = ViewRect();
    r.Top = r.Bottom - MarginBottomSize();
    r.Left += MarginLeftSize();
    r.Right -= MarginRightSize();
    return r;
}

TRect TLqGroup::BoundsRectLeftMargin() const
{
    if (!(PaintInfo()->MarginLeft()->Visible() && OwnerListview() != nullptr &&
          LqPaintHost(OwnerListview())->ShowGroupMargins()))
        return TRect{};
    TRect r = ViewRect();
    r.Right = r.Left + MarginLeftSize();
    return r;
}

TRect TLqGroup::BoundsRectRightMargin() const
{
    if (!(PaintInfo()->MarginRight()->Visible() && OwnerListview() != nullptr &&
          LqPaintHost(OwnerListview())->ShowGroupMargins()))
        return TRect{};
    TRect r = ViewRect();
    r.Left = r.Right - MarginRightSize();
    return r;
}

bool TLqGroup::HitTestAt(TPoint viewport_point, TLqGroupHitTestInfoSet& hit_info)
{
    hit_info = TLqGroupHitTestInfoSet{};
    const struct {
        TRect rect;
        TLqGroupHitTestInfo flag;
        TLqGroupMarginEdge edge;
    } margins[] = {
        {BoundsRectTopMargin(), egtOnHeader, egmeTop},
        {BoundsRectBottomMargin(), egtOnFooter, egmeBottom},
        {BoundsRectLeftMargin(), egtOnLeftMargin, egmeLeft},
        {BoundsRectRightMargin(), egtOnRightMargin, egmeRight},
    };
    for (const auto& margin : margins) {
        if (!LqContains(margin.rect, viewport_point))
            continue;
        hit_info.Include(margin.flag);
        TLqRectArrayObject rects;
        View()->GroupRectArray(this, margin.edge, margin.rect, rects);
        TRect icon = rects.IconRect;
        if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
            icon.Right += host->GetPaintInfoGroup()->CaptionIndent();
        const std::pair<const TRect*, TLqGroupHitTestInfo> parts[] = {
            {&icon, egtOnIcon},
            {&rects.TextRect, egtOnText},
            {&rects.LabelRect, egtOnLabel},
            {&rects.ExpandButtonRect, egtOnExpandButton},
            {&rects.BandRect, egtOnBand},
            {&rects.CheckRect, egtOnCheckbox},
        };
        for (const auto& [rect, flag] : parts)
            if (LqContains(*rect, viewport_point)) {
                hit_info.Include(flag);
                break;
            }
        break;
    }
    return !hit_info.Empty();
}

bool TLqGroup::EditAreaHitPt(TPoint viewport_point)
{
    return View()->EditAreaHitPt(this, viewport_point);
}

bool TLqGroup::SelectionHit(const TRect& rect, TLqSelectHitType type)
{
    return View()->SelectionHit(this, rect, type);
}

bool TLqGroup::SelectionHitPt(TPoint viewport_point, TLqSelectHitType type)
{
    return View()->SelectionHitPt(this, viewport_point, type);
}

int TLqBaseGroupStored::DetailCount() const
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    return host != nullptr ? host->GetPaintInfoGroup()->CaptionLines() : 0;
}

void TLqBaseGroupStored::SetDetailCount(int value)
{
    if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
        host->GetPaintInfoGroup()->SetCaptionLines(value);
}

int TLqGroups::CellWidth() const
{
    return Count() > 0 ? Groups(0)->Grid()->CellSize()->Width() : 0;
}

int TLqGroups::CellHeight() const
{
    return Count() > 0 ? Groups(0)->Grid()->CellSize()->Height() : 0;
}

void TLqGroups::SetCellWidth(int value)
{
    HostUpdateLock lock(ModelHost());
    for (int i = 0; i < Count(); ++i)
        Groups(i)->Grid()->CellSize()->SetWidth(value);
}

void TLqGroups::SetCellHeight(int value)
{
    HostUpdateLock lock(ModelHost());
    for (int i = 0; i < Count(); ++i)
        Groups(i)->Grid()->CellSize()->SetHeight(value);
}

void TLqGroups::Rebuild(bool force)
{
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return;
    if (!((!host->UpdatesHeld() || force) && !host->IsLoading() && host->HasWindow())) {
        m_layout_current = false;
        return;
    }
    m_layout_current = false;
    m_rebuilding = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_rebuilding};
    VisibleList().Clear();
    VisibleList().SetCapacity(Count());
    int next_visible_item_index = 0;
    host->RebuildHeader(force);
    TRect view{};
    int visible_index = 0;
    for (int i = 0; i < Count(); ++i) {
        TLqGroup* group = Groups(i);
        if (group->Visible()) {
            VisibleList().Add(group);
            group->SetVisibleIndex(visible_index++);
        } else {
            group->SetVisibleIndex(-1);
        }
        group->Rebuild(i > 0 ? Groups(i - 1) : nullptr, next_visible_item_index);
        view = LqUnion(view, group->ViewRect());
        view.Left = 0;
        view.Top = 0;
        group->Items()->ReIndexItems(false);
    }
    m_layout_current = true;
    if (host->GroupSelections())
        host->RebuildSelectionGroups();
    LqPaintHost(OwnerListview())->Scrollbars()->SetViewRect(view, true);
}

}
