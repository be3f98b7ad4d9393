/*
 * Connects the platform's OLE drag and drop to the control. The drop target routes each drag,
 * chosen once in DragEnter by whether the data carries a header column, to the header's drag
 * manager or to the item drag manager. On each step it raises the control's event before letting
 * that manager adjust the effect, and the result goes back to the platform as the native effect.
 * The drop source and the data object manager only forward their questions to the control's
 * events. TLqOLEDragManager follows the pointer over items and group headers, keeping at most one
 * of a highlighted drop target and a visible insert mark. On a drop from this same control it can
 * move the selected items, and it also builds a default drag image from the selected items'
 * painting.
 */
#include "listview/input/ole_drag.h"

#include "listview/common/input_conversions.h"
#include "listview/input/input_host.h"
#include "listview/input/selection.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/model_host.h"
#include "listview/painting/item_view.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

namespace {

// The view rectangle repainted at once, in window coordinates.
void invalidate_view_rect(TCustomLqListview* listview, const TRect& view_rect)
{
    // Passing true as the second argument to RepaintClient paints the area at once instead of
    // waiting for a later paint message, so the mark shows, or its old place clears, while the
    // pointer is still moving.
    ILqInputHost* owner = LqInputHost(listview);
    const TRect r = owner->Scrollbars()->MapViewRectToWindowRect(view_rect, true);
    owner->RepaintClient(&r, true);
}

TRect offset_rect(TRect r, int dx, int dy)
{
    // Both edges move by the same amount on each axis, so the size is kept.
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
    return r;
}

}

// ---- TLqDataObjectManager ----------------------------------------------------------------------

void TLqDataObjectManager::DoGetCustomFormats(DWORD dwDirection, TFormatEtcArray& Formats)
{
    // Nothing is answered without a listview, so the data object keeps its own formats only.
    if (m_listview != nullptr)
        LqInputHost(m_listview)->DoOLEGetCustomFormats(static_cast<int>(dwDirection), Formats);
}

void TLqDataObjectManager::DoGetData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool& Handled)
{
    if (m_listview != nullptr)
        LqInputHost(m_listview)->DoOLEGetData(FormatEtcIn, Medium, Handled);
}

void TLqDataObjectManager::DoQueryGetData(const FORMATETC& FormatEtcIn, bool& FormatAvailable,
                                          bool& Handled)
{
    if (m_listview != nullptr)
        LqInputHost(m_listview)->DoOLEQueryData(FormatEtcIn, FormatAvailable, Handled);
}

// ---- TLqDropTargetManager ----------------------------------------------------------------------

HRESULT TLqDropTargetManager::QueryInterface(REFIID iid, void** object)
{
    // A null out-pointer is refused. Otherwise it is cleared first so a failed query leaves
    // nullptr, IDropTarget is answered here and every other interface goes to the base class.
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (AnswerInterface<IDropTarget>(this, iid, object))
        return S_OK;
    return TLqOwnedInterfacedPersistent::QueryInterface(iid, object);
}

TPoint TLqDropTargetManager::client_point(POINTL pt) const
{
    // The platform gives screen coordinates, while the managers and events work in the control's
    // client coordinates.
    return LqInputHost(Owner())->HostControl()->ScreenToClient(TPoint{pt.x, pt.y});
}

IDropTargetHelper* TLqDropTargetManager::helper()
{
    // Creation is tried only once. A failure stays cached as nullptr, so later calls return
    // nullptr without trying again, and every caller checks for it.
    if (!m_helper_tried) {
        m_helper_tried = true;
        void* answer = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_DragDropHelper, nullptr,
                                       CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                       IDropTargetHelper::IID, &answer)) &&
            answer != nullptr)
            m_drop_target_helper =
                TInterfacePtr<IDropTargetHelper>::Adopt(static_cast<IDropTargetHelper*>(answer));
    }
    return m_drop_target_helper.get();
}

HRESULT TLqDropTargetManager::DragEnter(IDataObject* DataObj, DWORD grfKeyState, POINTL pt,
                                        DWORD* pdwEffect)
{
    // A missing effect pointer or a missing host is refused as an invalid argument before anything
    // else runs.
    ILqInputHost* owner = LqInputHost(Owner());
    if (pdwEffect == nullptr || owner == nullptr)
        return E_INVALIDARG;
    POINT screen{pt.x, pt.y};
    // The helper gets the control's window, or nullptr when the control has none yet.
    if (IDropTargetHelper* h = helper())
        h->DragEnter(owner->HostControl()->HandleAllocated() ? owner->HostControl()->Handle()
                                                             : nullptr,
                     DataObj, &screen, *pdwEffect);
    // A drag that carries a column of a header goes to the header's manager, any other
    // to the item drag. Each takes only drags of its own kind while it is enabled.
    m_drag_manager = owner->DragManager();
    // Only whether the header format can be fetched matters, so a fetched medium is released at
    // once.
    if (DataObj != nullptr) {
        FORMATETC format = LqHeaderFormatEtc();
        STGMEDIUM medium;
        if (DataObj->GetData(&format, &medium) == S_OK) {
            ReleaseStgMedium(&medium);
            m_drag_manager = owner->HeaderDragManager();
        }
    }
    // A disabled manager is dropped, so this drag's DragOver and Drop answer DROPEFFECT_NONE and
    // DragLeave ends nothing. The call still returns S_OK, since refusing the drop is not an
    // error.
    if (!m_drag_manager->Enabled()) {
        m_drag_manager = nullptr;
        *pdwEffect = DROPEFFECT_NONE;
        return S_OK;
    }
    // The desired effect starts from the held keys. The control's event may change it, then the
    // manager's DragEnter may, and what is left is returned to the platform.
    const TLqCommonKeyStates keys = NativeToKeyStates(grfKeyState);
    const TLqCommonDropEffects available = NativeToDropEffects(*pdwEffect);
    TLqCommonDropEffect desired = KeyStatesToDropEffect(keys);
    const TPoint window_pt = client_point(pt);
    owner->DoOLEDragEnter(DataObj, keys, window_pt, available, desired);
    m_drag_manager->DragEnter(DataObj, owner->ControlCanvas(), window_pt, keys, desired);
    *pdwEffect = DropEffectToNative(desired);
    return S_OK;
}

HRESULT TLqDropTargetManager::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    ILqInputHost* owner = LqInputHost(Owner());
    if (pdwEffect == nullptr || owner == nullptr)
        return E_INVALIDARG;
    POINT screen{pt.x, pt.y};
    if (IDropTargetHelper* h = helper())
        h->DragOver(&screen, *pdwEffect);
    // With no manager picked in DragEnter, or one disabled since, the drag goes on with no effect.
    if (m_drag_manager == nullptr || !m_drag_manager->Enabled()) {
        *pdwEffect = DROPEFFECT_NONE;
        return S_OK;
    }
    const TLqCommonKeyStates keys = NativeToKeyStates(grfKeyState);
    const TLqCommonDropEffects available = NativeToDropEffects(*pdwEffect);
    TLqCommonDropEffect desired = KeyStatesToDropEffect(keys);
    const TPoint window_pt = client_point(pt);
    owner->DoOLEDragOver(keys, window_pt, available, desired);
    m_drag_manager->Drag(owner->ControlCanvas(), window_pt, keys, desired);
    *pdwEffect = DropEffectToNative(desired);
    return S_OK;
}

HRESULT TLqDropTargetManager::DragLeave()
{
    ILqInputHost* owner = LqInputHost(Owner());
    if (owner == nullptr)
        return S_OK;
    if (IDropTargetHelper* h = helper())
        h->DragLeave();
    owner->DoOLEDragLeave();
    // The manager is taken and cleared in one step, so a drag that leaves ends once, with a zero
    // point and no keys.
    if (TCustomLqDragManagerBase* manager = std::exchange(m_drag_manager, nullptr))
        manager->DragEnd(owner->ControlCanvas(), TPoint{0, 0}, TLqCommonKeyStates{});
    return S_OK;
}

HRESULT TLqDropTargetManager::Drop(IDataObject* DataObj, DWORD grfKeyState, POINTL pt,
                                   DWORD* pdwEffect)
{
    ILqInputHost* owner = LqInputHost(Owner());
    if (pdwEffect == nullptr || owner == nullptr)
        return E_INVALIDARG;
    POINT screen{pt.x, pt.y};
    if (IDropTargetHelper* h = helper())
        h->Drop(DataObj, &screen, *pdwEffect);
    // Taking the manager here clears it before the drop runs, so a DragLeave that follows finds
    // none and ends nothing a second time.
    TCustomLqDragManagerBase* manager = std::exchange(m_drag_manager, nullptr);
    if (manager == nullptr || !manager->Enabled()) {
        *pdwEffect = DROPEFFECT_NONE;
        return S_OK;
    }
    const TLqCommonKeyStates keys = NativeToKeyStates(grfKeyState);
    const TLqCommonDropEffects available = NativeToDropEffects(*pdwEffect);
    TLqCommonDropEffect desired = KeyStatesToDropEffect(keys);
    const TPoint window_pt = client_point(pt);
    bool handled = false;
    owner->DoOLEDragDrop(DataObj, keys, window_pt, available, desired, handled);
    // When the control's handler took the drop, the manager only ends the drag (clearing the
    // highlight and mark); otherwise it performs the drop with the effect the handler left.
    if (handled)
        manager->DragEnd(owner->ControlCanvas(), window_pt, keys);
    else
        manager->DragDrop(window_pt, keys, desired);
    *pdwEffect = DropEffectToNative(desired);
    return S_OK;
}

// ---- TLqDropSourceManager ----------------------------------------------------------------------

HRESULT TLqDropSourceManager::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (AnswerInterface<IDropSource>(this, iid, object))
        return S_OK;
    return TLqOwnedInterfacedPersistent::QueryInterface(iid, object);
}

HRESULT TLqDropSourceManager::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState)
{
    const TLqCommonKeyStates keys = NativeToKeyStates(grfKeyState);
    // The release of the button is checked first: a button let go while Escape is down still
    // drops. With the button held, Escape quits, and otherwise the drag continues; the control's
    // event may overrule the result.
    TLqOLEQueryDragResult result = !keys.Contains(cksButton) ? eqdrDrop
                                   : fEscapePressed          ? eqdrQuit
                                                             : eqdrContinue;
    if (ILqInputHost* owner = LqInputHost(Owner()))
        owner->DoOLEQueryContineDrag(fEscapePressed != FALSE, keys, result);
    switch (result) {
    case eqdrQuit:
        return DRAGDROP_S_CANCEL;
    case eqdrDrop:
        return DRAGDROP_S_DROP;
    default:
        return S_OK;
    }
}

HRESULT TLqDropSourceManager::GiveFeedback(DWORD dwEffect)
{
    // The platform's cursors are used unless the handler clears use_default_cursors.
    bool use_default_cursors = true;
    if (ILqInputHost* owner = LqInputHost(Owner()))
        owner->DoOLEGiveFeedback(NativeToDropEffects(dwEffect), use_default_cursors);
    return use_default_cursors ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK;
}

// ---- TLqOLEDragManager -------------------------------------------------------------------------

TLqOLEDragManager::TLqOLEDragManager(TCustomLqListview* owner)
    : TLqHeaderDragManager(owner, nullptr), m_insert_mark(std::make_unique<TLqInsertMark>())
{
}

TLqOLEDragManager::~TLqOLEDragManager()
{
    // The window's drop-target registration is withdrawn before the insert mark is freed.
    SetRegistered(false);
    m_insert_mark.reset();
}

void TLqOLEDragManager::SetDragType(TLqDragType value)
{
    // Switching to edtVCL withdraws the drop-target registration before the base class takes the
    // new type.
    if (value == edtVCL)
        SetRegistered(false);
    TLqHeaderDragManager::SetDragType(value);
}

void TLqOLEDragManager::ForgetObject(TLqCollectionItem* object)
{
    // Every reference the drag holds to the object is cleared. An insert mark aimed at it is reset
    // completely, with no target, no position and no visibility.
    if (object == nullptr)
        return;
    if (m_drop_target == object)
        m_drop_target = nullptr;
    if (m_drag_item == object)
        m_drag_item = nullptr;
    if (m_insert_mark->Target() == object) {
        m_insert_mark->SetTarget(nullptr);
        m_insert_mark->SetPosition(eipNone);
        m_insert_mark->SetVisible(false);
    }
}

bool TLqOLEDragManager::InitializeDrag(TLqItem* HitItem, TPoint WindowPoint,
                                       TLqCommonKeyStates KeyState)
{
    if (!Enabled())
        return false;
    // A drag needs a button that is both held and listed in MouseButton: a left press starts
    // nothing when only cmbRight is allowed.
    const bool pressed = (KeyState.Contains(cksLButton) && MouseButton().Contains(cmbLeft)) ||
                         (KeyState.Contains(cksMButton) && MouseButton().Contains(cmbMiddle)) ||
                         (KeyState.Contains(cksRButton) && MouseButton().Contains(cmbRight));
    // No item, or no allowed button, forgets any earlier drag item.
    if (HitItem == nullptr || !pressed) {
        m_drag_item = nullptr;
        return false;
    }
    m_drag_item = HitItem;
    // The drag may begin only where a click would select the item, tested at the point in view
    // coordinates.
    return HitItem->SelectionHitPt(LqInputHost(OwnerListview())->ViewPoint(WindowPoint),
                                   eshtClickSelect);
}

void TLqOLEDragManager::clear_highlight()
{
    // The target is cleared before it is repainted, so a repaint that runs finds no drop target.
    TLqCollectionItem* target = std::exchange(m_drop_target, nullptr);
    if (target == nullptr)
        return;
    target->SetHilighted(false);
    target->Invalidate(true);
}

void TLqOLEDragManager::hide_insert_mark()
{
    TLqInsertMark* mark = m_insert_mark.get();
    // Only a mark that was visible with a non-empty rectangle is repainted away; its rectangle is
    // emptied in every case.
    const bool was_visible = mark->Visible();
    mark->SetVisible(false);
    if (was_visible && !mark->DisplayRect().IsEmpty())
        invalidate_view_rect(OwnerListview(), mark->DisplayRect());
    mark->SetDisplayRect(TRect{});
}

void TLqOLEDragManager::DoDragEnter(IDataObject*, TCanvas*, TPoint, TLqCommonKeyStates,
                                    TLqCommonDropEffect&)
{
    // Set while a drag is over the control, and cleared again by DoDragEnd.
    m_drag_target = true;
}

void TLqOLEDragManager::DoDragEnd(TCanvas*, TPoint, TLqCommonKeyStates)
{
    clear_highlight();
    hide_insert_mark();
    m_drag_target = false;
}

void TLqOLEDragManager::DoDragDrop(TPoint WindowPoint, TLqCommonKeyStates KeyState,
                                   TLqCommonDropEffect&)
{
    // A drop does the same cleanup as an ended drag and also forgets the dragged item.
    DoDragEnd(nullptr, WindowPoint, KeyState);
    m_drag_item = nullptr;
}

void TLqOLEDragManager::DoDrag(TCanvas*, TPoint WindowPoint, TLqCommonKeyStates,
                               TLqCommonDropEffect& Effect)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    // Nothing drops on the header band.
    if (const int header_height = owner->HeaderHeightInView();
        header_height > 0 && WindowPoint.Y < header_height) {
        Effect = cdeNone;
        return;
    }
    const TPoint P = owner->ViewPoint(WindowPoint);
    TLqInsertMark* mark = m_insert_mark.get();
    TLqItem* item = ModelHost()->Groups()->ItemByPoint(P);
    if (item != nullptr) {
        // Over an item, it becomes the highlighted drop target only where a click would select it
        // and no insert mark is showing. Moving to another item first clears the old one's
        // highlight.
        if (!item->SelectionHitPt(P, eshtClickSelect) || mark->Visible()) {
            clear_highlight();
        } else {
            if (m_drop_target != item)
                clear_highlight();
            m_drop_target = item;
            if (m_hilight_drop_target)
                item->SetHilighted(true);
            item->Invalidate(true);
            mark->SetTarget(item);
        }
    } else {
        // Off the items, the highlight always goes. Over a group's header the group becomes the
        // target with position eipHeader, and a mark still showing against an item is hidden
        // first.
        clear_highlight();
        TLqGroupHitTestInfoSet group_hit;
        TLqGroup* group = owner->GroupHitTest(P, group_hit);
        if (group != nullptr && group_hit.Contains(egtOnHeader)) {
            m_drop_target = group;
            if (dynamic_cast<TLqItem*>(mark->Target()) != nullptr)
                hide_insert_mark();
            mark->SetPosition(eipHeader);
            mark->SetTarget(group);
        }
    }
    // The insert mark is placed only over an item and only while the mark is enabled.
    if (!mark->Enabled() || item == nullptr)
        return;

    mark->SetTarget(item);
    mark->SetDropMarkerDir(item->View()->DropMarkerDir());
    const TRect bounds = item->ViewRect();
    // The width of the edge zone is a quarter of the item's width for a vertical marker and 2
    // otherwise, and the control's event may change it. For an item 80 wide, range is 20: a point
    // within 20 of the left edge gives eipBefore, within 20 of the right edge gives eipAfter, and
    // anywhere between leaves r empty and keeps the earlier position.
    int range = mark->DropMarkerDir() == dmdVert ? bounds.Width() / 4 : 2;
    owner->DoInsertMarkPosition(mark, range);
    // The bar is three times the mark's width: a width of 2 gives a 6-pixel band. CenterMark
    // shifts the bar by half of that (3) so that it straddles the item's edge.
    const int thick = 3 * mark->Width();
    TRect r{};
    if (mark->DropMarkerDir() == dmdVert) {
        if (P.X >= bounds.Left && P.X < bounds.Left + range) {
            r = TRect{bounds.Left, bounds.Top, bounds.Left + thick, bounds.Bottom};
            if (mark->CenterMark())
                r = offset_rect(r, -thick / 2, 0);
            mark->SetPosition(eipBefore);
        } else if (P.X >= bounds.Right - range && P.X < bounds.Right) {
            r = TRect{bounds.Right - thick, bounds.Top, bounds.Right, bounds.Bottom};
            if (mark->CenterMark())
                r = offset_rect(r, thick / 2, 0);
            mark->SetPosition(eipAfter);
        }
    } else {
        if (P.Y >= bounds.Top && P.Y < bounds.Top + range) {
            r = TRect{bounds.Left, bounds.Top, bounds.Right, bounds.Top + thick};
            if (mark->CenterMark())
                r = offset_rect(r, 0, -thick / 2);
            mark->SetPosition(eipBefore);
        } else if (P.Y >= bounds.Bottom - range && P.Y < bounds.Bottom) {
            r = TRect{bounds.Left, bounds.Bottom - thick, bounds.Right, bounds.Bottom};
            if (mark->CenterMark())
                r = offset_rect(r, 0, thick / 2);
            mark->SetPosition(eipAfter);
        }
    }
    // The mark is hidden while its rectangle changes, and its old place is repainted only if it
    // moved. An empty rectangle leaves it hidden with any highlight kept.
    mark->SetVisible(false);
    const TRect old = mark->DisplayRect();
    if (!old.IsEmpty() && !(old == r))
        invalidate_view_rect(OwnerListview(), old);
    mark->SetDisplayRect(r);
    if (r.IsEmpty())
        return;
    mark->SetVisible(true);
    invalidate_view_rect(OwnerListview(), r);
    // Showing the mark removes the highlight, so the two never show together.
    clear_highlight();
}

bool TLqOLEDragManager::drag_from_this_control() const
{
    // Only a data object made by a data object manager of this very control counts as a drag from
    // this control.
    const auto link = Supports<ILqDataObject>(DataObject());
    if (!link)
        return false;
    const auto* manager = dynamic_cast<TLqDataObjectManager*>(link->GetObject());
    return manager != nullptr && manager->Listview() == OwnerListview();
}

void TLqOLEDragManager::move_selected_items()
{
    ILqModelHost* owner = ModelHost();
    TLqInsertMark* mark = m_insert_mark.get();
    TLqSelectionManager* selection = LqInputHost(OwnerListview())->Selection();
    // The selection is copied before ClearAll empties it, and this copy fixes the order in which
    // the items move.
    const std::vector<TLqItem*> moved = selection->SelectedToArray();
    std::vector<TLqItems*> touched;
    // Removes the item from its own list and records that list once, so that it can be reindexed
    // later.
    auto take_out = [&touched](TLqItem* item) {
        TLqItems* from = item->OwnerItems();
        from->EditList().Delete(from->List().IndexOf(item));
        if (std::find(touched.begin(), touched.end(), from) == touched.end())
            touched.push_back(from);
    };
    // Updates are held so the control is not redrawn for each removal and insertion, one by one.
    owner->HoldUpdates();
    selection->ClearAll();
    // On a group target the items are appended to the end of the group's items, in selection
    // order.
    if (auto* group = dynamic_cast<TLqGroup*>(mark->Target())) {
        TLqItems* to = group->Items();
        for (TLqItem* item : moved) {
            take_out(item);
            to->EditList().Add(item);
            item->SetCollection(to);
        }
        touched.push_back(to);
    } else if (auto* target = dynamic_cast<TLqItem*>(mark->Target())) {
        // After an insertion behind the target the inserted item becomes the target, so
        // the moved items keep their order.
        const bool after = mark->Position() == eipAfter;
        // The target itself is skipped. Its index is read again after each removal, since a
        // removal may shift it. Moving A and B after T in [T, X] gives [T, A, X] with A as the new
        // target, then [T, A, B, X]. Moving them before T gives [A, B, T], as each goes right
        // before T.
        for (TLqItem* item : moved) {
            if (item == target)
                continue;
            take_out(item);
            TLqItems* to = target->OwnerItems();
            const int at = to->List().IndexOf(target);
            to->EditList().Insert(after ? at + 1 : at, item);
            item->SetCollection(to);
            if (std::find(touched.begin(), touched.end(), to) == touched.end())
                touched.push_back(to);
            if (after)
                target = item;
        }
    }
    // Each list that lost or gained items is reindexed. The structure change is raised once,
    // through the first group's items, whenever any group exists.
    for (TLqItems* items : touched)
        items->ReIndexItems(true);
    if (owner->Groups()->Count() > 0)
        owner->Groups()->Groups(0)->Items()->DoStructureChange();
    owner->ReleaseUpdates(true);
    // Reselecting is a second held update, so it is drawn once more after the move.
    if (!mark->ReSelectAfterMove())
        return;
    owner->HoldUpdates();
    for (TLqItem* item : moved)
        item->SetSelected(true);
    owner->ReleaseUpdates(true);
}

void TLqOLEDragManager::DragDrop(TPoint WindowPoint, TLqCommonKeyStates KeyState,
                                 TLqCommonDropEffect& Effects)
{
    TLqInsertMark* mark = m_insert_mark.get();
    // Only the control's own items move: a drop from elsewhere brings none of them.
    if (mark->AutoMove() && mark->Target() != nullptr && mark->Position() != eipNone &&
        drag_from_this_control())
        move_selected_items();
    TLqHeaderDragManager::DragDrop(WindowPoint, KeyState, Effects);
}

void TLqOLEDragManager::DoGetDragImage(TBitmap* Image, TPoint DragStartPt, TPoint&, TColor&,
                                       bool& Handled)
{
    // Only the image, start point and Handled reach the event; the hot spot and transparent colour
    // keep the values they came with.
    LqInputHost(OwnerListview())->DoGetDragImage(Image, DragStartPt, Handled);
}

void TLqOLEDragManager::DoOLEDragStart(IDataObject* ADataObject,
                                       TLqCommonDropEffects& AvailableEffects, bool& AllowDrag)
{
    LqInputHost(OwnerListview())->DoOLEDragStart(ADataObject, AvailableEffects, AllowDrag);
}

void TLqOLEDragManager::DoOLEDragEnd(IDataObject* ADataObject, TLqOLEDragResult DragResult,
                                     TLqCommonDropEffects ResultEffect,
                                     TLqCommonKeyStates KeyStates)
{
    LqInputHost(OwnerListview())->DoOLEDragEnd(ADataObject, DragResult, ResultEffect, KeyStates);
}

bool TLqOLEDragManager::ScrollDown(TPoint WindowPoint)
{
    // True within AutoScrollMargin of the bottom: with a client height of 300 and a margin of 20,
    // any Y above 280 scrolls down.
    return WindowPoint.Y > client_height() - AutoScrollMargin();
}

bool TLqOLEDragManager::ScrollUp(TPoint WindowPoint)
{
    // The top zone is measured below the header, so the header band does not count toward the
    // margin.
    return WindowPoint.Y - header_height() < AutoScrollMargin();
}

void TLqOLEDragManager::StartFrameworkDrag()
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    // The focused item is what a framework drag carries.
    m_drag_item = owner->Selection()->FocusedItem();
    // The pointer has moved past the threshold already: the drag starts at once.
    if (DragMode() == dmAutomatic)
        owner->HostControl()->BeginDrag(true);
}

void TLqOLEDragManager::DragImageSize(int& Width, int& Height)
{
    // The size comes from the DragImageWidth and DragImageHeight settings.
    Width = DragImageWidth();
    Height = DragImageHeight();
}

void TLqOLEDragManager::DefaultDragImage(TBitmap* Image, TPoint DragStartPt, TPoint& HotSpot,
                                         TColor& TransparentColor, bool& Handled)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    if (Image == nullptr || owner == nullptr)
        return;
    // The background, filled with the control's colour, is reported as the transparent colour.
    TransparentColor = owner->HostControl()->Color();
    const int width = Image->Width();
    const int height = Image->Height();
    // The image is centred on the start point. With a 100-by-60 image and a start at (20, 10), r
    // is (-30, -20, 70, 40) and the hot spot is (50 - 30, 30 - 20) = (20, 10). Clipping to a
    // client area at (0, 0) copies from (0, 0), so the start point lands on the hot spot.
    TRect r{DragStartPt.X - width / 2, DragStartPt.Y - height / 2, DragStartPt.X + width / 2,
            DragStartPt.Y + height / 2};
    HotSpot = TPoint{width / 2 - std::max(0, -r.Left), height / 2 - std::max(0, -r.Top)};
    const TRect client = owner->HostControl()->ClientRect();
    r = TRect{std::max(r.Left, client.Left), std::max(r.Top, client.Top),
              std::min(r.Right, client.Right), std::min(r.Bottom, client.Bottom)};
    TBitmap whole;
    whole.SetPixelFormat(pf32bit);
    // Each side is at least 1 pixel, so an empty client area still gives a bitmap to paint into.
    whole.SetSize(std::max(client.Width(), 1), std::max(client.Height(), 1));
    whole.Canvas()->Brush()->SetColor(owner->HostControl()->Color());
    whole.Canvas()->FillRect(TRect{0, 0, whole.Width(), whole.Height()});
    owner->PaintSelectedItemsTo(whole.Canvas(), client);
    // A full image-sized block is copied from the clipped corner, taking in the painted selected
    // items and the filled background around them.
    BitBlt(Image->Canvas()->Handle(), 0, 0, width, height, whole.Canvas()->Handle(), r.Left, r.Top,
           SRCCOPY);
    Handled = true;
}

}
