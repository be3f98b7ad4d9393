// The members of items, groups and columns that ask the layout and painting: through
// ILqModelLayout and ILqModelPainting (presentation.h), which the control hands over when
// it is made. An object without a control answers as the control's absence asks.
#include "listview/model/presentation.h"

#include "listview/model/column_header.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/model_host.h"

using namespace fw;

namespace vistrel::listview {

// Forwards to the painting layer with no check of its own, so the painting object must already
// have been handed over before any paint information is freed.
void LqFreePaintInfo(TLqPaintInfoBasic* info)
{
    LqModelPainting().FreePaintInfo(info);
}

// Each deleter overload returns the object to the layer it belongs to instead of deleting it here:
// views go to painting and grids go to layout.
void TLqViewDeleter::operator()(TLqViewItem* view) const
{
    LqModelPainting().FreeView(view);
}

void TLqViewDeleter::operator()(TLqViewGroup* view) const
{
    LqModelPainting().FreeView(view);
}

void TLqViewDeleter::operator()(TLqViewColumn* view) const
{
    LqModelPainting().FreeView(view);
}

void TLqViewDeleter::operator()(TLqGridGroup* grid) const
{
    LqModelLayout().FreeGrid(grid);
}

// ---- Items -------------------------------------------------------------------------------------

TLqPaintInfoItem* TLqItem::PaintInfo() const
{
    // Without basic paint information there is nothing to convert, so the result is nullptr.
    // Otherwise painting turns the basic information into the item's own kind.
    TLqPaintInfoBasic* info = PaintInfoBasic();
    return info != nullptr ? LqModelPainting().ItemPaintInfo(info) : nullptr;
}

TLqPaintInfoBasic* TLqItem::GetDefaultPaintInfo() const
{
    // With no owning control there is no default to read, so the result is nullptr.
    return OwnerListview() != nullptr ? LqModelPainting().DefaultItemPaintInfo(OwnerListview())
                                      : nullptr;
}

int TLqItem::ColumnPos() const
{
    // Gives -1 when the item has no control, so callers can tell an item that is not placed from
    // position 0.
    return OwnerListview() != nullptr ? LqModelPainting().ItemColumnPos(this) : -1;
}

int TLqItem::RowPos() const
{
    return OwnerListview() != nullptr ? LqModelPainting().ItemRowPos(this) : -1;
}

TLqViewItemClass TLqItem::GetDefaultViewClass()
{
    return LqModelPainting().DefaultItemViewClass(OwnerListview());
}

TLqViewItemClass TLqItem::ViewClass()
{
    // The host's custom-view event gets the first chance to choose a class. The control's default
    // is used only when the event leaves the class nullptr or there is no host.
    TLqViewItemClass view = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoItemCustomView(this, host->View(), view);
    if (view == nullptr)
        view = GetDefaultViewClass();
    return view;
}

TLqViewItem* TLqItem::View()
{
    // The class is worked out on every call. If the view style or the custom-view answer changes,
    // painting replaces m_view with a view of the new class; otherwise it keeps the current one.
    return LqModelPainting().ItemView(this, ViewClass(), m_view);
}

void TLqItem::ItemRectArray(TLqColumn* column, TCanvas* canvas, TLqRectArrayObject& rects)
{
    LqModelPainting().ItemRectArray(this, column, canvas, rects);
}

void TLqItem::Paint(TCanvas* canvas, const TRect& viewport_clip_rect, TLqColumn* column,
                    bool force_selection_rect_draw)
{
    LqModelPainting().PaintItem(this, canvas, viewport_clip_rect, column,
                                force_selection_rect_draw);
}

bool TLqItem::HitTestAt(TPoint viewport_point, TLqItemHitTestInfoSet& hit_info)
{
    // Resets hit_info before returning false so a caller never reads flags left over from an
    // earlier test.
    if (OwnerListview() == nullptr) {
        hit_info = TLqItemHitTestInfoSet{};
        return false;
    }
    // Only an item with a control reaches the painting layer's hit test.
    return LqModelPainting().ItemHitTestAt(this, viewport_point, hit_info);
}

void TLqItem::Invalidate(bool immediate_update)
{
    // Does nothing without a control, so nothing is invalidated on an item that is not shown.
    if (OwnerListview() != nullptr)
        LqModelPainting().InvalidateItem(this, immediate_update);
}

void TLqItem::MakeVisible(TLqMakeVisiblePos position)
{
    if (OwnerListview() != nullptr)
        LqModelPainting().MakeItemVisible(this, position);
}

// This accessor and the ones that follow forward with no check for a control. The painting layer
// answers for items that have none.
int TLqItem::Border() const
{
    return LqModelPainting().ItemBorder(this);
}

void TLqItem::SetBorder(int value)
{
    LqModelPainting().SetItemBorder(this, value);
}

int TLqItem::CaptionIndent() const
{
    return LqModelPainting().ItemCaptionIndent(this);
}

void TLqItem::SetCaptionIndent(int value)
{
    LqModelPainting().SetItemCaptionIndent(this, value);
}

TColor TLqItem::BorderColor() const
{
    return LqModelPainting().ItemBorderColor(this);
}

void TLqItem::SetBorderColor(TColor value)
{
    LqModelPainting().SetItemBorderColor(this, value);
}

bool TLqItem::AllowDrag(TPoint viewport_point)
{
    return LqModelPainting().ItemAllowDrag(this, viewport_point);
}

bool TLqItem::EditAreaHitPt(TPoint viewport_point)
{
    return LqModelPainting().ItemEditAreaHitPt(this, viewport_point);
}

bool TLqItem::SelectionHit(const TRect& rect, TLqSelectHitType type)
{
    return LqModelPainting().ItemSelectionHit(this, rect, type);
}

bool TLqItem::SelectionHitPt(TPoint viewport_point, TLqSelectHitType type)
{
    return LqModelPainting().ItemSelectionHitPt(this, viewport_point, type);
}

int TLqItemStored::DetailCount() const
{
    // The count belongs to the whole control, not to this item. Reading it gives 0 without a
    // control, and setting it changes it for every tile on the control.
    return OwnerListview() != nullptr ? LqModelPainting().TileDetailCount(OwnerListview()) : 0;
}

void TLqItemStored::SetDetailCount(int value)
{
    if (OwnerListview() != nullptr)
        LqModelPainting().SetTileDetailCount(OwnerListview(), value);
}

// ---- Groups ------------------------------------------------------------------------------------

TLqPaintInfoGroup* TLqGroup::PaintInfo() const
{
    TLqPaintInfoBasic* info = PaintInfoBasic();
    return info != nullptr ? LqModelPainting().GroupPaintInfo(info) : nullptr;
}

TLqPaintInfoBasic* TLqGroup::GetDefaultPaintInfo() const
{
    return OwnerListview() != nullptr ? LqModelPainting().DefaultGroupPaintInfo(OwnerListview())
                                      : nullptr;
}

// Returns early when the state is unchanged or painting reports that the group cannot expand, so
// no events fire and no rebuild runs.
void TLqGroup::SetExpanded(bool value)
{
    if (value == m_expanded || !LqModelPainting().GroupExpandable(this))
        return;
    ILqModelHost* host = ModelHost();
    // The update lock is taken before the state changes and lasts until the function returns,
    // which covers the events and the rebuild.
    HostUpdateLock lock(host);
    // The state-change notice is sent while m_expanded still holds the old value.
    notify_state_change();
    m_expanded = value;
    // Without a host the flag is still stored, but no expand or collapse event fires and no
    // rebuild runs.
    if (host == nullptr)
        return;
    if (value)
        host->DoGroupExpand(this);
    else
        host->DoGroupCollapse(this);
    // Passing true lets TLqGroups::Rebuild pass its updates-held test, so the new expanded state
    // is laid out right away.
    host->Groups()->Rebuild(true);
}

TLqGridGroupClass TLqGroup::GetDefaultGridClass()
{
    ILqModelHost* host = ModelHost();
    // Without a host, the grid default is taken for the icon style.
    return LqModelLayout().DefaultGridClass(host != nullptr ? host->View() : elsIcon);
}

TLqGridGroupClass TLqGroup::GridClass()
{
    TLqGridGroupClass grid = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoCustomGrid(this, host->View(), grid);
    // The host's custom-grid event may choose a class for the current view style; otherwise the
    // style's default is used.
    return grid != nullptr ? grid : GetDefaultGridClass();
}

TLqGridGroup* TLqGroup::Grid()
{
    return LqModelLayout().GroupGrid(this, GridClass(), m_grid);
}

TLqViewGroupClass TLqGroup::GetDefaultViewClass()
{
    return LqModelPainting().DefaultGroupViewClass();
}

TLqViewGroupClass TLqGroup::ViewClass()
{
    TLqViewGroupClass view = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupCustomView(this, host->View(), view);
    return view != nullptr ? view : GetDefaultViewClass();
}

TLqViewGroup* TLqGroup::View()
{
    return LqModelPainting().GroupView(this, ViewClass(), m_view);
}

void TLqGroup::Rebuild(TLqGroup* prev_group, int& next_visible_item_index)
{
    // Grid() may first swap the grid for one of a new class. next_visible_item_index carries the
    // running item count from one group to the next.
    LqModelLayout().RebuildGrid(Grid(), prev_group, next_visible_item_index);
}

void TLqGroup::Paint(TLqGroupMarginEdge edge, const TRect& obj_rect, TCanvas* canvas)
{
    LqModelPainting().PaintGroup(this, edge, obj_rect, canvas);
}

int TLqGroup::MarginTopSize() const
{
    return LqModelPainting().GroupMarginSize(this, egmeTop);
}

int TLqGroup::MarginBottomSize() const
{
    return LqModelPainting().GroupMarginSize(this, egmeBottom);
}

int TLqGroup::MarginLeftSize() const
{
    return LqModelPainting().GroupMarginSize(this, egmeLeft);
}

int TLqGroup::MarginRightSize() const
{
    return LqModelPainting().GroupMarginSize(this, egmeRight);
}

TRect TLqGroup::ClientRect() const
{
    // The group's view rectangle shrunk by its four margins. For example, a view of (0,0,200,100)
    // with top 20, bottom 10, left 5 and right 5 gives (5,20,195,90). Large margins can leave this
    // rectangle inverted.
    TRect r = ViewRect();
    r.Left += MarginLeftSize();
    r.Top += MarginTopSize();
    r.Right -= MarginRightSize();
    r.Bottom -= MarginBottomSize();
    return r;
}

TRect TLqGroup::BoundsRectBkGnd() const
{
    // Clamps an inverted client rectangle to an empty one. For example, a view 20 high with a top
    // margin of 15 and a bottom margin of 10 gives Top 15 and Bottom 10, so Bottom is set to 15.
    TRect r = ClientRect();
    if (r.Bottom < r.Top)
        r.Bottom = r.Top;
    if (r.Right < r.Left)
        r.Right = r.Left;
    return r;
}

TRect TLqGroup::BoundsRectTopMargin() const
{
    // Returns an empty rectangle when the margin is hidden. Otherwise the top strip runs between
    // the side margins. For example, a view of (0,0,200,100) with top 20 and sides 5 gives
    // (5,0,195,20).
    if (!LqModelPainting().GroupMarginShown(this, egmeTop))
        return TRect{};
    TRect r = ViewRect();
    r.Bottom = r.Top + MarginTopSize();
    r.Left += MarginLeftSize();
    r.Right -= MarginRightSize();
    return r;
}

TRect TLqGroup::BoundsRectBottomMargin() const
{
    if (!LqModelPainting().GroupMarginShown(this, egmeBottom))
        return TRect{};
    TRect r = ViewRect();
    // The bottom strip is measured up from the view's bottom edge and, like the top strip, leaves
    // out the side margins.
    r.Top = r.Bottom - MarginBottomSize();
    r.Left += MarginLeftSize();
    r.Right -= MarginRightSize();
    return r;
}

TRect TLqGroup::BoundsRectLeftMargin() const
{
    if (!LqModelPainting().GroupMarginShown(this, egmeLeft))
        return TRect{};
    // The side strips span the view's full height, so they also cover the corners that the top and
    // bottom strips leave out.
    TRect r = ViewRect();
    r.Right = r.Left + MarginLeftSize();
    return r;
}

TRect TLqGroup::BoundsRectRightMargin() const
{
    if (!LqModelPainting().GroupMarginShown(this, egmeRight))
        return TRect{};
    TRect r = ViewRect();
    r.Left = r.Right - MarginRightSize();
    return r;
}

bool TLqGroup::HitTestAt(TPoint viewport_point, TLqGroupHitTestInfoSet& hit_info)
{
    return LqModelPainting().GroupHitTestAt(this, viewport_point, hit_info);
}

bool TLqGroup::EditAreaHitPt(TPoint viewport_point)
{
    return LqModelPainting().GroupEditAreaHitPt(this, viewport_point);
}

bool TLqGroup::SelectionHit(const TRect& rect, TLqSelectHitType type)
{
    return LqModelPainting().GroupSelectionHit(this, rect, type);
}

bool TLqGroup::SelectionHitPt(TPoint viewport_point, TLqSelectHitType type)
{
    return LqModelPainting().GroupSelectionHitPt(this, viewport_point, type);
}

int TLqBaseGroupStored::DetailCount() const
{
    // The caption line count is shared by every group on the control, and it reads 0 without a
    // control.
    return OwnerListview() != nullptr ? LqModelPainting().GroupCaptionLines(OwnerListview()) : 0;
}

void TLqBaseGroupStored::SetDetailCount(int value)
{
    if (OwnerListview() != nullptr)
        LqModelPainting().SetGroupCaptionLines(OwnerListview(), value);
}

int TLqGroups::CellWidth() const
{
    // Reads the size from the first group's grid only and gives 0 with no groups. The setters
    // write the same value into every grid.
    return Count() > 0 ? LqModelLayout().CellWidth(Groups(0)->Grid()) : 0;
}

int TLqGroups::CellHeight() const
{
    return Count() > 0 ? LqModelLayout().CellHeight(Groups(0)->Grid()) : 0;
}

void TLqGroups::SetCellWidth(int value)
{
    // The lock is held for the whole loop, so the host gets one update for all the grids rather
    // than one per grid.
    HostUpdateLock lock(ModelHost());
    for (int i = 0; i < Count(); ++i)
        LqModelLayout().SetCellWidth(Groups(i)->Grid(), value);
}

void TLqGroups::SetCellHeight(int value)
{
    HostUpdateLock lock(ModelHost());
    for (int i = 0; i < Count(); ++i)
        LqModelLayout().SetCellHeight(Groups(i)->Grid(), value);
}

void TLqGroups::Rebuild(bool force)
{
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return;
    // A rebuild runs only when updates are not held (or it is forced), the control is not loading
    // and it has a window. Otherwise the layout is only marked stale, so a later rebuild can pick
    // it up.
    if (!((!host->UpdatesHeld() || force) && !host->IsLoading() && host->HasWindow())) {
        m_layout_current = false;
        return;
    }
    // The layout stays marked stale for the whole rebuild and becomes current only after every
    // group has been laid out.
    m_layout_current = false;
    m_rebuilding = true;
    // The guard's destructor clears m_rebuilding on every exit, including when an exception is
    // thrown.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_rebuilding};
    VisibleList().Clear();
    // Count() is an upper bound on how many groups can be visible.
    VisibleList().SetCapacity(Count());
    int next_visible_item_index = 0;
    // The header is rebuilt before the groups are laid out.
    host->RebuildHeader(force);
    TRect view{};
    int visible_index = 0;
    for (int i = 0; i < Count(); ++i) {
        TLqGroup* group = Groups(i);
        // Visible groups are numbered from 0, and hidden ones get -1. For example, visible,
        // hidden, visible gives 0, -1, 1.
        if (group->Visible()) {
            VisibleList().Add(group);
            group->SetVisibleIndex(visible_index++);
        } else {
            group->SetVisibleIndex(-1);
        }
        // Every group is rebuilt, hidden ones included. The previous group is the one before it in
        // the list, whether or not that group is visible.
        group->Rebuild(i > 0 ? Groups(i - 1) : nullptr, next_visible_item_index);
        view = LqUnion(view, group->ViewRect());
        // The scroll area is pinned to the origin. For example, groups covering (10,5,300,80) give
        // a view of (0,0,300,80).
        view.Left = 0;
        view.Top = 0;
        group->Items()->ReIndexItems(false);
    }
    m_layout_current = true;
    if (host->GroupSelections())
        host->RebuildSelectionGroups();
    // The finished union becomes the control's view rectangle only after all groups and selection
    // groups are rebuilt.
    LqModelLayout().SetViewRect(OwnerListview(), view);
}

// ---- Columns -----------------------------------------------------------------------------------

TLqPaintInfoColumn* TLqColumn::PaintInfo() const
{
    TLqPaintInfoBasic* info = PaintInfoBasic();
    return info != nullptr ? LqModelPainting().ColumnPaintInfo(info) : nullptr;
}

TLqPaintInfoBasic* TLqColumn::GetDefaultPaintInfo() const
{
    return OwnerListview() != nullptr ? LqModelPainting().DefaultColumnPaintInfo(OwnerListview())
                                      : nullptr;
}

TColor TLqColumn::Color() const
{
    // Gives clBtnFace when the column has no paint information, and the setter then does nothing.
    return PaintInfo() != nullptr ? LqModelPainting().ColumnColor(this) : clBtnFace;
}

void TLqColumn::SetColor(TColor value)
{
    if (PaintInfo() != nullptr)
        LqModelPainting().SetColumnColor(this, value);
}

void TLqColumn::SetWidth(int value)
{
    // Negative widths are clamped to 0. Setting the width it already has returns before the header
    // is touched.
    value = std::max(value, 0);
    if (value == m_width)
        return;
    m_width = value;
    ILqColumnHeader* header = header_band();
    // Without a header band, only the width is stored.
    if (header == nullptr)
        return;
    header->Rebuild(false);
    ILqModelHost* host = ModelHost();
    // In report view, the view's right edge follows the rebuilt header, so horizontal scrolling
    // covers the new total column width.
    if (host != nullptr && host->View() == elsReport) {
        TRect view = LqModelLayout().ViewRect(OwnerListview());
        view.Right = header->ViewRect().Right;
        LqModelLayout().SetViewRect(OwnerListview(), view);
    }
}

TLqViewColumnClass TLqColumn::GetDefaultViewClass()
{
    return LqModelPainting().DefaultColumnViewClass();
}

TLqViewColumnClass TLqColumn::ViewClass()
{
    TLqViewColumnClass view = nullptr;
    // Unlike items and groups, the column custom-view event is not given the view style.
    if (ILqModelHost* host = ModelHost())
        host->DoColumnCustomView(this, view);
    return view != nullptr ? view : GetDefaultViewClass();
}

TLqViewColumn* TLqColumn::View()
{
    return LqModelPainting().ColumnView(this, ViewClass(), m_view);
}

bool TLqColumn::HitTestAt(TPoint viewport_point, TLqColumnHitTestInfoSet& hit_info)
{
    return LqModelPainting().ColumnHitTestAt(this, viewport_point, hit_info);
}

bool TLqColumn::PaintMouseHovering() const
{
    ILqModelHost* host = ModelHost();
    const ILqColumnHeader* header = header_band();
    // The column is painted as hovered only when there is a host and a header, this is the
    // hot-tracked column, hot tracking is on and no drag is under way.
    return host != nullptr && header != nullptr && header->HotTrackedColumn() == this &&
           LqModelPainting().ColumnHotTrack(this) && !host->DragsUnderWay();
}

void TLqColumn::Paint(TCanvas* canvas, TLqHeaderType header_type)
{
    LqModelPainting().PaintColumn(this, canvas, header_type);
}

void TLqColumn::AutoSizeToFit()
{
    LqModelPainting().AutoSizeColumnToFit(this);
}

void TLqColumn::MakeVisible(TLqMakeVisiblePos position)
{
    // Does nothing without a control.
    if (OwnerListview() != nullptr)
        LqModelPainting().MakeColumnVisible(this, position);
}

bool TLqColumn::EditAreaHitPt(TPoint viewport_point)
{
    return LqModelPainting().ColumnEditAreaHitPt(this, viewport_point);
}

bool TLqColumn::SelectionHit(const TRect& rect, TLqSelectHitType type)
{
    return LqModelPainting().ColumnSelectionHit(this, rect, type);
}

bool TLqColumn::SelectionHitPt(TPoint viewport_point, TLqSelectHitType type)
{
    return LqModelPainting().ColumnSelectionHitPt(this, viewport_point, type);
}

int TLqColumnStored::DetailCount() const
{
    // Gives 1 when the column has no paint information, and the setter is then ignored.
    return PaintInfo() != nullptr ? LqModelPainting().ColumnCaptionLines(this) : 1;
}

void TLqColumnStored::SetDetailCount(int value)
{
    if (PaintInfo() != nullptr)
        LqModelPainting().SetColumnCaptionLines(this, value);
}

}
