// The control's properties and its views: the image lists, hints, margins and the view
// style, and the geometry that the view style decides (vertical and thumbnail views, the
// header in the view, the top item, captions fitted to their cells).
#include "listview/control/listview.h"

#include "framework/forms.h"
#include "listview/accessibility/task_panel.h"
#include "listview/control/header.h"
#include "listview/control/scoped_locks.h"
#include "listview/input/hints.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/cell_sizes.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/stream_io.h"
#include "listview/painting/alpha_blender.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/group_view.h"
#include "listview/painting/item_view.h"
#include "listview/painting/paint_info.h"
#include "platform/clipboard.h"
#include "platform/com.h"
#include "platform/drag_and_accessibility.h"
#include "platform/user_input.h"

#include <mutex>
#include <typeinfo>

using namespace fw;

namespace vistrel::listview {

// The hint type lives in the hint manager rather than on the control; both the getter and the
// setter below pass straight through to it.
TLqHintType TCustomLqListview::HintType() const
{
    return m_hint_info->HintType();
}

void TCustomLqListview::SetHintType(TLqHintType value)
{
    m_hint_info->SetHintType(value);
}

// One setter serves every image-list field, because the field is passed by reference. An unchanged
// list repaints nothing. A new list invalidates the whole client area without forcing an immediate
// update.
void TCustomLqListview::set_images(TCustomImageList*& field, TCustomImageList* list)
{
    if (field == list)
        return;
    field = list;
    SafeInvalidateRect(nullptr, false);
}

TLqColumn* TCustomLqListview::HostFocusedColumn() const
{
    return Selection()->FocusedColumn();
}

ILqAccessibleHeader* TCustomLqListview::AccessibleHeader() const
{
    return Header();
}

TLqColumns* TCustomLqListview::HeaderColumns() const
{
    return Header()->Columns();
}

TRect TCustomLqListview::HeaderViewRect() const
{
    return Header()->ViewRect();
}

int TCustomLqListview::HeaderViewWidth() const
{
    return Header()->ViewWidth();
}

TLqItem* TCustomLqListview::FocusedItem() const
{
    return Selection()->FocusedItem();
}

void TCustomLqListview::SetFocusedItem(TLqItem* item)
{
    Selection()->SetFocusedItem(item);
}

int TCustomLqListview::SelectedCount() const
{
    return Selection()->Count();
}

bool TCustomLqListview::ResizeGroupOnFocus() const
{
    return Selection()->ResizeGroupOnFocus();
}

const TLqSelectionAppearance* TCustomLqListview::SelectionAppearance() const
{
    return Selection();
}

bool TCustomLqListview::GroupSelections() const
{
    return Selection()->GroupSelections();
}

void TCustomLqListview::LoadItemCaptionFont(TLqItem* item, TCanvas* canvas)
{
    item->View()->LoadTextFont(item, 0, canvas, true);
}

// The group's top margin is laid out into a rect array, starting from the margin's own bounding
// rectangle. The group's view supplies the icon rectangle, whose right edge becomes icon_right.
// The group's paint info supplies caption_indent.
void TCustomLqListview::PlaceGroupCaption(TLqGroup* group, int& icon_right, int& caption_indent)
{
    TLqRectArrayObject rects;
    group->View()->GroupRectArray(group, egmeTop, group->BoundsRectTopMargin(), rects);
    icon_right = rects.IconRect.Right;
    caption_indent = group->PaintInfo()->CaptionIndent();
}

TFont* TCustomLqListview::HeaderFont() const
{
    return Header()->Font();
}

TCustomImageList* TCustomLqListview::HeaderImages() const
{
    return Header()->Images();
}

bool TCustomLqListview::ItemDragUnderway() const
{
    // Either condition alone counts as a drag under way: the manager reports dragging, or it still
    // holds a drag item.
    return DragManager()->Dragging() || DragManager()->DragItem() != nullptr;
}

TLqItem* TCustomLqListview::DragItem() const
{
    return DragManager()->DragItem();
}

bool TCustomLqListview::EditRunsOn(const TLqItem* item) const
{
    // With no edit manager, no item counts as being edited. Otherwise the item must be the one
    // under edit while editing runs.
    const TLqEditManager* edit = EditManager();
    return edit != nullptr && edit->Editing() && edit->EditItem() == item;
}

TLqColumn* TCustomLqListview::EditColumn() const
{
    return EditManager()->EditColumn();
}

TLqColumn* TCustomLqListview::HeaderFirstVisibleColumn() const
{
    return Header()->FirstVisibleColumn();
}

int TCustomLqListview::HeaderPositionCount() const
{
    // These three header queries allow for a header that does not exist yet, and answer 0 or null
    // in that case.
    return Header() != nullptr ? Header()->Positions()->Count() : 0;
}

TLqColumn* TCustomLqListview::HeaderColumnAtPosition(int position) const
{
    return Header() != nullptr ? Header()->ColumnByPosition(position) : nullptr;
}

TLqHeaderDragManager* TCustomLqListview::HeaderDragManager() const
{
    return Header() != nullptr ? Header()->DragManager() : nullptr;
}

void TCustomLqListview::ScrollToOrigin()
{
    // The offsets are reset only once both a window and a scroll-bar manager exist.
    if (HandleAllocated() && Scrollbars() != nullptr) {
        Scrollbars()->SetOffsetX(0);
        Scrollbars()->SetOffsetY(0);
    }
}

void TCustomLqListview::InvalidateViewRect(const TRect& view_rect, bool immediate_update)
{
    // While updates are held, nothing is invalidated here; the last end of the update lock brings
    // the window up to date.
    if (UpdateCount() > 0)
        return;
    // The view rectangle is mapped to window coordinates and clipped to the client area, so a
    // rectangle scrolled wholly out of sight invalidates nothing.
    TRect r = Scrollbars()->MapViewRectToWindowRect(view_rect);
    r = LqIntersect(r, ClientRect());
    if (!r.IsEmpty())
        SafeInvalidateRect(&r, immediate_update);
}

void TCustomLqListview::NotifyObjectStateChange()
{
    // Accessibility clients are told of a state change only once the window exists.
    if (HandleAllocated())
        NotifyWinEvent(EVENT_OBJECT_STATECHANGE, Handle(), OBJID_CLIENT, CHILDID_SELF);
}

void TCustomLqListview::HostForgetObject(TLqCollectionItem* object)
{
    // The hot-track and check managers may each still point at the object. Each one that exists
    // drops its reference here.
    if (TLqHotTrackManager* hot_track = HotTrack())
        hot_track->ForgetObject(object);
    // A press on the object's check box may still wait for its release.
    if (TLqCheckManager* checks = CheckManager())
        checks->ForgetObject(object);
}

// Without a handler the control's own dispatchers answer with the default comparison, and
// the sorters compare by it directly; a class derived from the control may answer
// otherwise in its dispatchers, so it is always asked.
bool TCustomLqListview::compares_by_default() const
{
    // typeid of *this gives the dynamic type, so a class derived from either one fails both tests.
    // Such a class is asked even with no handler set.
    return typeid(*this) == typeid(TLqListview) || typeid(*this) == typeid(TCustomLqListview);
}

bool TCustomLqListview::AsksGroupCompare() const
{
    // Example: a plain TLqListview with no OnGroupCompare answers false, so the sorters compare
    // directly. Setting the handler, or deriving a class, makes it answer true.
    return !compares_by_default() || OnGroupCompare;
}

bool TCustomLqListview::AsksItemCompare() const
{
    return !compares_by_default() || OnItemCompare;
}

void TCustomLqListview::SetShowGroupMargins(bool value)
{
    if (value == m_show_group_margins)
        return;
    m_show_group_margins = value;
    // Group margins change the layout, so the full update runs; the image and inactive settings
    // below only repaint.
    DoUpdate();
}

void TCustomLqListview::SetShowImages(bool value)
{
    if (value == m_show_images)
        return;
    m_show_images = value;
    Invalidate();
}

void TCustomLqListview::SetShowInactive(bool value)
{
    if (value == m_show_inactive)
        return;
    m_show_inactive = value;
    // The repaint is forced at once, unlike the deferred repaint in set_images.
    SafeInvalidateRect(nullptr, true);
}

void TCustomLqListview::SetView(TLqListStyle value)
{
    if (value == m_view)
        return;
    // The new style is stored first, because both the rebuild and IsVertView read m_view.
    m_view = value;
    m_groups->Rebuild(true);
    // The wheel follows the main scroll direction: list and film strip scroll horizontally, every
    // other style vertically.
    m_wheel_mouse_default_scroll = IsVertView() ? edwsVert : edwsHorz;
    DoViewChange();
}

bool TCustomLqListview::IsThumbnailView() const
{
    return m_view == elsThumbnail || m_view == elsFilmStrip;
}

bool TCustomLqListview::IsVertView() const
{
    return m_view != elsList && m_view != elsFilmStrip;
}

bool TCustomLqListview::ScrollHeaderHorz() const
{
    // The header scrolls horizontally with the view unless it is shown in all views while the
    // style is list. In that case the header stays put.
    return !(m_header->ShowInAllViews() && m_view == elsList);
}

bool TCustomLqListview::HeaderInView() const
{
    // Report and grid styles always show the header; any other style shows it only when
    // ShowInAllViews is set.
    return m_view == elsReport || m_view == elsGrid || m_header->ShowInAllViews();
}

int TCustomLqListview::HeaderHeightInView() const
{
    return m_header->RuntimeHeight();
}

bool TCustomLqListview::IsGrouped() const
{
    // Grouping is read from whether the group top margin is visible, not from a flag of its own.
    return m_paint_info_group->MarginTop()->Visible();
}

TRect TCustomLqListview::ClientInViewportCoords() const
{
    TRect client = ClientRect();
    // The area under the header, in view coordinates. Example: client 0,0,300,200 with a header of
    // height 20 gives the window rect 0,20,300,200 before it is mapped through the scroll offsets.
    client.Top += HeaderHeightInView();
    return m_scrollbars->MapWindowRectToViewRect(client);
}

TLqItem* TCustomLqListview::TopItem() const
{
    // The whole client rectangle is mapped here, header area included, and the first item in it is
    // returned.
    return m_groups->FirstItemInRect(m_scrollbars->MapWindowRectToViewRect(ClientRect()));
}

void TCustomLqListview::AutoFitAllCellCaptions(bool visible_only)
{
    // In report style each column sizes itself to fit, and visible_only skips hidden columns. The
    // update lock holds repainting until all columns are done, and releases even if one of them
    // raises.
    if (m_view == elsReport) {
        UpdateLock lock(this);
        TLqColumns* columns = m_header->Columns();
        for (int i = 0; i < columns->Count(); ++i)
            if (!visible_only || columns->Items(i)->Visible())
                columns->Items(i)->AutoSizeToFit();
        return;
    }
    // Small icon, list and grid keep cell sizes per style and fit captions through them; any other
    // style is left as it is.
    if (m_view != elsSmallIcon && m_view != elsList && m_view != elsGrid)
        return;
    UpdateLock lock(this);
    m_cell_sizes->ForView(m_view)->SetAutoSizeCaption(true);
}

}
