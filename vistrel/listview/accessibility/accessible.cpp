// The control's accessible objects (accessible.h). Every answer that needs the object
// spoken for checks first that the manager is still connected: a disconnected one never
// reaches a freed object.

#include "listview/accessibility/accessible.h"

#include "framework/sysutils.h"
#include "listview/accessibility/accessible_host.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/input_host.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/model_host.h"
#include "listview/painting/item_view.h"

#include <algorithm>
#include <new>

using namespace fw;

namespace vistrel::listview {

namespace {

// The unit name that `checked` hands to fw::Assert with its message.
const char kUnit[] = "LqListviewAccessible";

// The child a VARIANT names; anything but a VT_I4 names none (-1).
LONG child_of(const VARIANT& child)
{
    // For a VT_I4 child the number is its lVal, and CHILDID_SELF (0) is the object itself. Any
    // other kind of VARIANT gives -1. That number fits no 1..n range, so the control manager's
    // name, role, state and location treat it as the header.
    return child.vt == VT_I4 ? child.lVal : -1;
}

// Runs fw::Assert on the kind check and returns the object unchanged either way, so a constructor
// can check its argument inside its initializer list.
TObject* checked(TObject* object, bool right_kind, const char* message)
{
    fw::Assert(right_kind, QString::fromLatin1(message), kUnit, 0);
    return object;
}

// Clears the text out-parameter before reporting DISP_E_MEMBERNOTFOUND, so callers never see an
// uninitialised BSTR.
HRESULT not_found(BSTR* text)
{
    if (text != nullptr)
        *text = nullptr;
    return DISP_E_MEMBERNOTFOUND;
}

// The same for a VARIANT out-parameter: VariantInit leaves it VT_EMPTY.
HRESULT not_found(VARIANT* value)
{
    if (value != nullptr)
        VariantInit(value);
    return DISP_E_MEMBERNOTFOUND;
}

// The same for an object out-parameter: it is set to nullptr.
HRESULT not_found(IDispatch** object)
{
    if (object != nullptr)
        *object = nullptr;
    return DISP_E_MEMBERNOTFOUND;
}

// Copies the text into a new BSTR of exactly text.size() UTF-16 units. A null `out` gives
// E_INVALIDARG and a failed allocation gives E_OUTOFMEMORY. Otherwise it returns `result`, which
// callers set to S_FALSE when naming a child number they do not know.
HRESULT text_answer(BSTR* out, const QString& text, HRESULT result = S_OK)
{
    if (out == nullptr)
        return E_INVALIDARG;
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()),
                             static_cast<UINT>(text.size()));
    return *out != nullptr ? result : E_OUTOFMEMORY;
}

// VariantInit comes first, so whatever the VARIANT held is not mixed into the VT_I4 answer.
HRESULT number_answer(VARIANT* out, LONG value)
{
    if (out == nullptr)
        return E_INVALIDARG;
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = value;
    return S_OK;
}

// The manager as an IDispatch (counted), or nullptr.
IDispatch* dispatch_of(const TInterfacePtr<IUnknown>& manager)
{
    // On success QueryInterface has added a reference, which the caller now owns. An empty
    // manager, or one without IDispatch, gives nullptr.
    IDispatch* dispatch = nullptr;
    if (manager &&
        manager->QueryInterface(IDispatch::IID, reinterpret_cast<void**>(&dispatch)) == S_OK)
        return dispatch;
    return nullptr;
}

// Hands out the object of a child: its manager as VT_DISPATCH, or, for a child without
// one, its number.
void object_answer(VARIANT* out, const TInterfacePtr<IUnknown>& manager, LONG child)
{
    // The VARIANT is reset first so that both outcomes start from VT_EMPTY.
    VariantInit(out);
    // The reference taken by dispatch_of passes into the VARIANT, and the client releases it.
    if (IDispatch* dispatch = dispatch_of(manager)) {
        out->vt = VT_DISPATCH;
        out->pdispVal = dispatch;
        return;
    }
    // Without a manager the child is reported by number. Callers pass the child's index plus one,
    // or CHILDID_SELF when no number applies.
    out->vt = VT_I4;
    out->lVal = child;
}

// ---- States --------------------------------------------------------------------------------

LONG item_state(TLqItem* item)
{
    // Every item reports itself as selectable and multi-selectable; the other bits below are added
    // to that base.
    LONG state = STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_SELECTABLE;
    TCustomLqListview* lv = item->OwnerListview();
    if (item->Selected())
        state |= STATE_SYSTEM_SELECTED;
    // Focus is read from the selection's focused item rather than from the item, so exactly one
    // item at most is focused.
    if (lv != nullptr && LqInputHost(lv)->Selection()->FocusedItem() == item)
        state |= STATE_SYSTEM_FOCUSED;
    // An item counts as invisible when it is hidden itself or when its group is collapsed.
    if (!item->Visible() || (item->OwnerGroup() != nullptr && !item->OwnerGroup()->Expanded()))
        state |= STATE_SYSTEM_INVISIBLE;
    // The item being dragged by the drag manager is the one reported as hot-tracked.
    if (lv != nullptr && LqInputHost(lv)->DragManager()->DragItem() == item)
        state |= STATE_SYSTEM_HOTTRACKED;
    return state;
}

LONG group_state(TLqGroup* group)
{
    // Exactly one of expanded or collapsed is always set.
    LONG state = group->Expanded() ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
    if (!group->Visible())
        state |= STATE_SYSTEM_INVISIBLE;
    return state;
}

LONG header_state(ILqAccessibleHeader* header)
{
    // A missing header has no state bits at all.
    if (header == nullptr)
        return 0;
    // A header of zero display height counts as invisible even when it is marked visible.
    return !header->Visible() || header->DisplayRect().Height() == 0 ? STATE_SYSTEM_INVISIBLE : 0;
}

LONG column_state(TLqColumn* column)
{
    // Columns are always read-only; they show as pressed only while Clicking() is true.
    LONG state = STATE_SYSTEM_READONLY;
    if (column->Clicking())
        state |= STATE_SYSTEM_PRESSED;
    if (!column->Visible())
        state |= STATE_SYSTEM_INVISIBLE;
    return state;
}

// ---- Rectangles ----------------------------------------------------------------------------

// Left, top, width and height of a rectangle in the control's client coordinates, on
// the screen.
HRESULT location_answer(TCustomLqListview* lv, const TRect& client, bool empty_fails, LONG* left,
                        LONG* top, LONG* width, LONG* height)
{
    // Groups, items and the control pass true, so an empty rectangle is reported as not found. The
    // header and columns pass false and report even an empty rectangle.
    if (empty_fails && client.IsEmpty())
        return DISP_E_MEMBERNOTFOUND;
    // Both corners are mapped to the screen, and width and height are their differences. For
    // example, client (10,20)-(110,60) with the client origin at screen (300,200) gives left 310,
    // top 220, width 100 and height 40.
    const TPoint top_left =
        LqInputHost(lv)->HostControl()->ClientToScreen(TPoint{client.Left, client.Top});
    const TPoint bottom_right =
        LqInputHost(lv)->HostControl()->ClientToScreen(TPoint{client.Right, client.Bottom});
    *left = top_left.X;
    *top = top_left.Y;
    *width = bottom_right.X - top_left.X;
    *height = bottom_right.Y - top_left.Y;
    return S_OK;
}

// Groups and items keep view coordinates: the window shows them scrolled, below the
// header.
TRect client_of_view_rect(TCustomLqListview* lv, const TRect& view)
{
    // Each corner is mapped from view to window coordinates through the scroll bars, so the result
    // follows the current scroll position.
    const TPoint top_left =
        LqInputHost(lv)->Scrollbars()->MapViewToWindow(TPoint{view.Left, view.Top}, true);
    const TPoint bottom_right =
        LqInputHost(lv)->Scrollbars()->MapViewToWindow(TPoint{view.Right, view.Bottom}, true);
    return TRect{top_left.X, top_left.Y, bottom_right.X, bottom_right.Y};
}

// The header's own coordinates: moved by the horizontal scroll while the header scrolls
// with the view.
int header_shift(TCustomLqListview* lv)
{
    // The shift is the horizontal scroll offset, but only while the header scrolls horizontally;
    // otherwise it is 0.
    return LqInputHost(lv)->ScrollHeaderHorz() ? LqInputHost(lv)->Scrollbars()->OffsetX() : 0;
}

TRect client_of_column(TLqColumn* column)
{
    // Finds the column's header; it is used below only to check whether that header has any
    // height.
    ILqAccessibleHeader* header = LqAccessibleHeader(column->OwnerHeader());
    TCustomLqListview* lv = column->OwnerListview();
    // A column's view rect is moved back by the header shift. For example, a column at 200..300
    // with an offset of 50 becomes 150..250 in client coordinates.
    TRect rect = column->ViewRect();
    rect.Left -= header_shift(lv);
    rect.Right -= header_shift(lv);
    // When the header has zero height, the column's height collapses to zero as well, so its
    // reported location matches what is drawn.
    if (header != nullptr && header->DisplayRect().Height() == 0)
        rect.Bottom = rect.Top;
    return rect;
}

bool clear_location(LONG* left, LONG* top, LONG* width, LONG* height)
{
    // All four out-parameters are required. They are zeroed first, so every failure after this
    // point leaves zeros in them.
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
        return false;
    *left = *top = *width = *height = 0;
    return true;
}

// ---- Making and letting go -----------------------------------------------------------------

template <typename Manager>
TInterfacePtr<IUnknown> make_manager(TObject* object)
{
    // The new manager is handed out through its IAccessible side, so the IUnknown kept is the one
    // that interface derives from.
    const TInterfacePtr<Manager> made = NewInterfaced<Manager>(object);
    return TInterfacePtr<IUnknown>(static_cast<IAccessible*>(made.get()));
}

bool designing(TCustomLqListview* lv)
{
    // Managers are neither made nor answered while the control is in design mode.
    return LqInputHost(lv)->HostControl()->ComponentState().Contains(csDesigning);
}

// Builds the whole tree in a fixed order: the control's manager first, then each group with its
// items, then the header and each column. Setting the control's manager first also turns on
// LqAccessibleObjectMade for objects created afterwards.
void build_tree(TCustomLqListview* lv)
{
    LqAccessibleHost(lv)->SetAccessible(
        make_manager<TLqAccessibleManager>(LqInputHost(lv)->HostControl()));
    TLqGroups* groups = LqModelHost(lv)->Groups();
    for (int g = 0; g < groups->Count(); ++g) {
        TLqGroup* group = groups->Groups(g);
        group->SetAccessible(make_manager<TLqGroupAccessibleManager>(group));
        for (int i = 0; i < group->ItemCount(); ++i)
            group->Item(i)->SetAccessible(make_manager<TLqItemAccessibleManager>(group->Item(i)));
    }
    ILqAccessibleHeader* header = LqAccessibleHost(lv)->AccessibleHeader();
    header->SetAccessible(make_manager<TLqHeaderAccessibleManager>(header->HeaderObject()));
    TLqColumns* columns = header->Columns();
    for (int c = 0; c < columns->Count(); ++c)
        columns->Items(c)->SetAccessible(
            make_manager<TLqColumnAccessibleManager>(columns->Items(c)));
}

}

// ---- TLqAccessibleManager: the control -----------------------------------------------------

TLqAccessibleManager::TLqAccessibleManager(TObject* AnLqObject)
    : m_object(checked(AnLqObject, dynamic_cast<ILqAccessibleHost*>(AnLqObject) != nullptr,
                       "TLqAccessibleManager.Create not a TCustomLqListview type"))
{
}

// This constructor skips the kind check, for subclasses that have already checked their own type.
TLqAccessibleManager::TLqAccessibleManager(TObject* AnLqObject, Checked) : m_object(AnLqObject)
{
}

TLqAccessibleManager::~TLqAccessibleManager()
{
    // Disconnecting in the destructor leaves m_object null for the rest of the object's teardown.
    DisconnectFromObject();
}

TCustomLqListview* TLqAccessibleManager::listview() const
{
    // Gives nullptr when disconnected or when the object is not a control host. Every control
    // answer then takes its not-found path.
    auto* host = dynamic_cast<ILqAccessibleHost*>(m_object);
    return host != nullptr ? host->HostListview() : nullptr;
}

HRESULT TLqAccessibleManager::QueryInterface(const TGUID& iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    // Answers four interfaces from this object, and hands any other request to TInterfacedObject.
    if (AnswerInterface<IAccessible>(this, iid, object) ||
        AnswerInterface<IDispatch>(this, iid, object) ||
        AnswerInterface<IEnumVARIANT>(this, iid, object) ||
        AnswerInterface<ILqAccessibleDisconnect>(this, iid, object))
        return S_OK;
    return TInterfacedObject::QueryInterface(iid, object);
}

// There is no type information: the count is set to 0 and the call returns E_NOTIMPL.
HRESULT TLqAccessibleManager::GetTypeInfoCount(UINT* count)
{
    if (count != nullptr)
        *count = 0;
    return E_NOTIMPL;
}

// No type information is given; the out-parameter is cleared.
HRESULT TLqAccessibleManager::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info != nullptr)
        *info = nullptr;
    return E_NOTIMPL;
}

// Names cannot be mapped to dispatch IDs here.
HRESULT TLqAccessibleManager::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

// Clients reach the members through IAccessible directly; late-bound Invoke is not offered.
HRESULT TLqAccessibleManager::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*)
{
    return E_NOTIMPL;
}

void TLqAccessibleManager::DisconnectFromObject()
{
    // After this, every answer of this manager and its subclasses takes its not-connected branch.
    m_object = nullptr;
}

// The control's parent is the standard accessible object of its window. Without a window handle it
// answers S_FALSE, so asking never causes a handle to be made.
HRESULT TLqAccessibleManager::get_accParent(IDispatch** parent)
{
    if (parent == nullptr)
        return E_INVALIDARG;
    *parent = nullptr;
    TCustomLqListview* lv = listview();
    if (lv == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    if (!LqInputHost(lv)->HostControl()->HandleAllocated())
        return S_FALSE;
    return AccessibleObjectFromWindow(LqInputHost(lv)->HostControl()->Handle(),
                                      static_cast<DWORD>(OBJID_WINDOW), IDispatch::IID,
                                      reinterpret_cast<void**>(parent));
}

// A disconnected manager reports no children.
HRESULT TLqAccessibleManager::get_accChildCount(LONG* count)
{
    if (count == nullptr)
        return E_INVALIDARG;
    *count = m_object != nullptr ? child_total() : 0;
    return S_OK;
}

// The children are the groups plus one header. For example, with 3 groups the count is 4 and the
// header is child 4.
int TLqAccessibleManager::child_total() const
{
    TCustomLqListview* lv = listview();
    return lv != nullptr ? LqModelHost(lv)->Groups()->Count() + 1 : 0;
}

// Children are not handed out here; Next, accHitTest, get_accFocus and get_accSelection give them.
HRESULT TLqAccessibleManager::get_accChild(VARIANT, IDispatch** object)
{
    return not_found(object);
}

HRESULT TLqAccessibleManager::get_accName(VARIANT child, BSTR* name)
{
    TCustomLqListview* lv = listview();
    if (lv == nullptr)
        return not_found(name);
    const LONG id = child_of(child);
    // The control itself has an empty name.
    if (id == CHILDID_SELF)
        return text_answer(name, QString());
    // Child numbers 1..n stand for groups, with n as the group count; number k is group k-1.
    if (id >= 1 && id <= LqModelHost(lv)->Groups()->Count())
        return text_answer(name, LqModelHost(lv)->Groups()->Groups(id - 1)->Caption());
    // Every other number, including n+1 and the -1 of a non-integer child, is named as the header.
    return text_answer(name, QStringLiteral("LqHeader"));
}

HRESULT TLqAccessibleManager::get_accValue(VARIANT, BSTR* value)
{
    return not_found(value);
}

HRESULT TLqAccessibleManager::get_accDescription(VARIANT, BSTR* description)
{
    return not_found(description);
}

// The control itself is a list, children 1..n are groupings, and every other number is a row
// header.
HRESULT TLqAccessibleManager::get_accRole(VARIANT child, VARIANT* role)
{
    // Without the control every other number names the header.
    TCustomLqListview* lv = listview();
    const int groups = lv != nullptr ? LqModelHost(lv)->Groups()->Count() : 0;
    const LONG id = child_of(child);
    if (id == CHILDID_SELF)
        return number_answer(role, ROLE_SYSTEM_LIST);
    return number_answer(role,
                         id >= 1 && id <= groups ? ROLE_SYSTEM_GROUPING : ROLE_SYSTEM_ROWHEADER);
}

// The control itself reports no state bits; groups and the header take theirs from the state
// helpers above.
HRESULT TLqAccessibleManager::get_accState(VARIANT child, VARIANT* state)
{
    TCustomLqListview* lv = listview();
    if (lv == nullptr)
        return not_found(state);
    const LONG id = child_of(child);
    if (id == CHILDID_SELF)
        return number_answer(state, 0);
    if (id >= 1 && id <= LqModelHost(lv)->Groups()->Count())
        return number_answer(state, group_state(LqModelHost(lv)->Groups()->Groups(id - 1)));
    return number_answer(state, header_state(LqAccessibleHost(lv)->AccessibleHeader()));
}

HRESULT TLqAccessibleManager::get_accHelp(VARIANT, BSTR* help)
{
    return not_found(help);
}

// The help topic is zeroed as well as the help file.
HRESULT TLqAccessibleManager::get_accHelpTopic(BSTR* help_file, VARIANT, LONG* topic)
{
    if (topic != nullptr)
        *topic = 0;
    return not_found(help_file);
}

HRESULT TLqAccessibleManager::get_accKeyboardShortcut(VARIANT, BSTR* shortcut)
{
    return not_found(shortcut);
}

namespace {

// The control's focus and selection, which its groups and items answer too.
HRESULT focus_answer(TCustomLqListview* lv, VARIANT* child)
{
    // VariantInit runs first, so the control-not-found path leaves VT_EMPTY.
    if (child == nullptr)
        return E_INVALIDARG;
    VariantInit(child);
    if (lv == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    TLqItem* focused = LqInputHost(lv)->Selection()->FocusedItem();
    // With no focused item, the focus is reported as the object asked, by the number CHILDID_SELF.
    if (focused == nullptr)
        return number_answer(child, CHILDID_SELF);
    // The focused item's manager is handed out. An item without one is reported as CHILDID_SELF.
    object_answer(child, focused->Accessible(), CHILDID_SELF);
    return S_OK;
}

HRESULT selection_answer(TCustomLqListview* lv, VARIANT* children)
{
    if (children == nullptr)
        return E_INVALIDARG;
    VariantInit(children);
    if (lv == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    if (LqInputHost(lv)->Selection()->Count() == 0)
        return S_OK;
    try {
        std::vector<TInterfacePtr<IUnknown>> selection;
        // The enumerator gets a snapshot: later changes to the selection do not reach it.
        for (TLqItem* item : LqInputHost(lv)->Selection()->SelectedToArray()) {
            if (item->Accessible())
                selection.push_back(item->Accessible());
        }
        const TInterfacePtr<TLqAccessibleEnumVariantArray> enumerator =
            NewInterfaced<TLqAccessibleEnumVariantArray>(std::move(selection));
        children->vt = VT_UNKNOWN;
        children->punkVal = static_cast<IEnumVARIANT*>(enumerator.get());
        // AddRef gives the VARIANT a reference of its own, apart from the one `enumerator` holds.
        children->punkVal->AddRef();
        return S_OK;
    } catch (const std::bad_alloc&) {
        // A failed allocation of the list or the enumerator is reported rather than thrown through
        // the COM boundary.
        return E_OUTOFMEMORY;
    }
}

}

// The control shares its focus answer with its groups and items.
HRESULT TLqAccessibleManager::get_accFocus(VARIANT* child)
{
    return focus_answer(listview(), child);
}

// The selection answer is shared in the same way.
HRESULT TLqAccessibleManager::get_accSelection(VARIANT* children)
{
    return selection_answer(listview(), children);
}

HRESULT TLqAccessibleManager::get_accDefaultAction(VARIANT, BSTR* action)
{
    return not_found(action);
}

// Selecting through accessibility is not supported.
HRESULT TLqAccessibleManager::accSelect(LONG, VARIANT)
{
    return DISP_E_MEMBERNOTFOUND;
}

// The control itself uses its client rectangle, which is already in client coordinates. Groups are
// mapped from view coordinates. Any other number uses the header's display rectangle. An empty
// result is reported as not found.
HRESULT TLqAccessibleManager::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child)
{
    if (!clear_location(left, top, width, height))
        return E_INVALIDARG;
    TCustomLqListview* lv = listview();
    if (lv == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    const LONG id = child_of(child);
    TRect rect;
    if (id == CHILDID_SELF)
        rect = LqInputHost(lv)->HostControl()->ClientRect();
    else if (id >= 1 && id <= LqModelHost(lv)->Groups()->Count())
        rect = client_of_view_rect(lv, LqModelHost(lv)->Groups()->Groups(id - 1)->ViewRect());
    else
        rect = LqAccessibleHost(lv)->AccessibleHeader()->DisplayRect();
    return location_answer(lv, rect, true, left, top, width, height);
}

// Navigation is not offered; `end` is left VT_EMPTY.
HRESULT TLqAccessibleManager::accNavigate(LONG, VARIANT, VARIANT* end)
{
    if (end != nullptr)
        VariantInit(end);
    return E_NOTIMPL;
}

// Hit tests run in order: the header first, then an item whose selection hit test accepts a
// click-select at the point, then a group. Anything else is the control itself.
HRESULT TLqAccessibleManager::accHitTest(LONG left, LONG top, VARIANT* child)
{
    if (child == nullptr)
        return E_INVALIDARG;
    TCustomLqListview* lv = listview();
    // A disconnected control still answers S_OK, with CHILDID_SELF.
    if (lv == nullptr)
        return number_answer(child, CHILDID_SELF);
    const TPoint client = LqInputHost(lv)->HostControl()->ScreenToClient(TPoint{left, top});
    if (LqAccessibleHost(lv)->AccessibleHeader() != nullptr &&
        LqAccessibleHost(lv)->IsHeaderMouseMsg(client, true)) {
        // The header is answered with its manager, or else with the number n+1, matching its child
        // number elsewhere.
        object_answer(child, LqAccessibleHost(lv)->AccessibleHeader()->Accessible(),
                      LqModelHost(lv)->Groups()->Count() + 1);
        return S_OK;
    }
    // Items and groups are looked up in view coordinates, so the client point is mapped through
    // the scroll bars first.
    const TPoint view = LqInputHost(lv)->Scrollbars()->MapWindowToView(client, true);
    TLqItem* item = LqModelHost(lv)->Groups()->ItemByPoint(view);
    if (item != nullptr && item->View()->SelectionHitPt(item, view, eshtClickSelect)) {
        object_answer(child, item->Accessible(), CHILDID_SELF);
        return S_OK;
    }
    if (TLqGroup* group = LqModelHost(lv)->Groups()->GroupByPoint(view)) {
        // A group is answered by its number Index()+1 when it has no manager.
        object_answer(child, group->Accessible(), group->Index() + 1);
        return S_OK;
    }
    return number_answer(child, CHILDID_SELF);
}

// There is no default action to perform.
HRESULT TLqAccessibleManager::accDoDefaultAction(VARIANT)
{
    return DISP_E_MEMBERNOTFOUND;
}

// The control's name cannot be set.
HRESULT TLqAccessibleManager::put_accName(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

// The control's value cannot be set.
HRESULT TLqAccessibleManager::put_accValue(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

// Enumerates the groups first and the header last, with m_enum_index running from 0 to n+1. For
// example, with 2 groups, Next(5) gives group 1, group 2 and header 3, sets fetched to 3 and
// returns S_OK. The next call fetches nothing and returns S_FALSE.
HRESULT TLqAccessibleManager::Next(ULONG count, VARIANT* values, ULONG* fetched)
{
    if (count > 0 && values == nullptr)
        return E_INVALIDARG;
    // Only the first VARIANT is reset up front. Each VARIANT that is filled is reset by
    // object_answer.
    if (count > 0)
        VariantInit(&values[0]);
    if (fetched != nullptr)
        *fetched = 0;
    TCustomLqListview* lv = listview();
    if (lv == nullptr)
        return S_FALSE;
    const int groups = LqModelHost(lv)->Groups()->Count();
    ULONG done = 0;
    while (done < count && m_enum_index < groups) {
        object_answer(&values[done], LqModelHost(lv)->Groups()->Groups(m_enum_index)->Accessible(),
                      m_enum_index + 1);
        ++done;
        ++m_enum_index;
    }
    // The header is given only once, when the index stands exactly at the group count. Moving past
    // it makes every later call fetch nothing.
    if (done < count && m_enum_index == groups) {
        object_answer(&values[done], LqAccessibleHost(lv)->AccessibleHeader()->Accessible(),
                      groups + 1);
        ++done;
        ++m_enum_index;
    }
    if (fetched != nullptr)
        *fetched = done;
    return done > 0 ? S_OK : S_FALSE;
}

// The shared enumeration for groups (their items) and the header (its columns). It hands out
// child_at(index) with child numbers index+1. It answers S_FALSE when disconnected, when count is
// zero or when the list is used up, and S_OK as soon as anything is fetched.
HRESULT TLqAccessibleManager::next_of_list(
    ULONG count, VARIANT* values, ULONG* fetched, int total,
    const std::function<const TInterfacePtr<IUnknown>&(int)>& child_at)
{
    if (count > 0 && values == nullptr)
        return E_INVALIDARG;
    if (count > 0)
        VariantInit(&values[0]);
    if (fetched != nullptr)
        *fetched = 0;
    if (m_object == nullptr || count == 0 || m_enum_index >= total)
        return S_FALSE;
    ULONG done = 0;
    while (done < count && m_enum_index < total) {
        object_answer(&values[done], child_at(m_enum_index), m_enum_index + 1);
        ++done;
        ++m_enum_index;
    }
    if (fetched != nullptr)
        *fetched = done;
    return S_OK;
}

// The sum is taken in 64 bits and clamped to the child total, so a huge count cannot overflow. For
// example, index 2, count 0xFFFFFFFF and total 4 give 4.
HRESULT TLqAccessibleManager::Skip(ULONG count)
{
    if (m_object == nullptr)
        return S_FALSE;
    const int total = child_total();
    m_enum_index = static_cast<int>(std::min<int64_t>(int64_t{m_enum_index} + count, total));
    return S_OK;
}

// Starts the enumeration again from the first child.
HRESULT TLqAccessibleManager::Reset()
{
    m_enum_index = 0;
    return S_OK;
}

// Cloning is not offered; the out-parameter is cleared.
HRESULT TLqAccessibleManager::Clone(IEnumVARIANT** copy)
{
    if (copy != nullptr)
        *copy = nullptr;
    return E_NOTIMPL;
}

// ---- TLqGroupAccessibleManager ---------------------------------------------------------------

TLqGroupAccessibleManager::TLqGroupAccessibleManager(TObject* AnLqObject)
    : TLqAccessibleManager(checked(AnLqObject, dynamic_cast<TLqGroup*>(AnLqObject) != nullptr,
                                   "TLqGroupAccessibleManager.Create not a TLqGroup type"),
                           Checked{})
{
}

// Every group method starts from this. When it gives nullptr, the method answers not-found, empty
// or zero.
TLqGroup* TLqGroupAccessibleManager::group() const
{
    return dynamic_cast<TLqGroup*>(LqObject());
}

// A group's children are its items, so item k is child k+1.
int TLqGroupAccessibleManager::child_total() const
{
    TLqGroup* g = group();
    return g != nullptr ? g->ItemCount() : 0;
}

// A group's parent is the control's manager as IDispatch. It answers S_FALSE when there is no
// control or the control has no manager.
HRESULT TLqGroupAccessibleManager::get_accParent(IDispatch** parent)
{
    if (parent == nullptr)
        return E_INVALIDARG;
    *parent = nullptr;
    TLqGroup* g = group();
    if (g == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    TCustomLqListview* lv = g->OwnerListview();
    *parent = lv != nullptr ? dispatch_of(LqAccessibleHost(lv)->Accessible()) : nullptr;
    return *parent != nullptr ? S_OK : S_FALSE;
}

HRESULT TLqGroupAccessibleManager::get_accChildCount(LONG* count)
{
    if (count == nullptr)
        return E_INVALIDARG;
    *count = child_total();
    return S_OK;
}

// The group itself gives its caption, items 1..n give theirs, and other numbers give an empty name
// with S_FALSE.
HRESULT TLqGroupAccessibleManager::get_accName(VARIANT child, BSTR* name)
{
    TLqGroup* g = group();
    if (g == nullptr)
        return not_found(name);
    const LONG id = child_of(child);
    if (id == CHILDID_SELF)
        return text_answer(name, g->Caption());
    if (id >= 1 && id <= g->ItemCount())
        return text_answer(name, g->Item(id - 1)->Caption());
    return text_answer(name, QString(), S_FALSE);
}

// The role comes from the child number alone: the group itself is a grouping and every other
// number is a list item. It does not check whether the manager is connected.
HRESULT TLqGroupAccessibleManager::get_accRole(VARIANT child, VARIANT* role)
{
    return number_answer(role, child_of(child) == CHILDID_SELF ? ROLE_SYSTEM_GROUPING
                                                               : ROLE_SYSTEM_LISTITEM);
}

// The group's own state and each item's state come from the shared helpers; unknown numbers are
// reported as not found.
HRESULT TLqGroupAccessibleManager::get_accState(VARIANT child, VARIANT* state)
{
    TLqGroup* g = group();
    if (g == nullptr)
        return not_found(state);
    const LONG id = child_of(child);
    if (id == CHILDID_SELF)
        return number_answer(state, group_state(g));
    if (id >= 1 && id <= g->ItemCount())
        return number_answer(state, item_state(g->Item(id - 1)));
    return not_found(state);
}

// A disconnected group answers S_OK with VT_EMPTY, unlike the control's DISP_E_MEMBERNOTFOUND. A
// null `child` still reaches focus_answer, which returns E_INVALIDARG.
HRESULT TLqGroupAccessibleManager::get_accFocus(VARIANT* child)
{
    TLqGroup* g = group();
    if (child != nullptr && g == nullptr) {
        VariantInit(child);
        return S_OK;
    }
    return focus_answer(g != nullptr ? g->OwnerListview() : nullptr, child);
}

// The selection follows the same rule as the focus above.
HRESULT TLqGroupAccessibleManager::get_accSelection(VARIANT* children)
{
    TLqGroup* g = group();
    if (children != nullptr && g == nullptr) {
        VariantInit(children);
        return S_OK;
    }
    return selection_answer(g != nullptr ? g->OwnerListview() : nullptr, children);
}

// Both the group and its items are kept in view coordinates and are mapped to client coordinates,
// then to the screen. Unknown numbers are not found.
HRESULT TLqGroupAccessibleManager::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                               VARIANT child)
{
    if (!clear_location(left, top, width, height))
        return E_INVALIDARG;
    TLqGroup* g = group();
    if (g == nullptr || g->OwnerListview() == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    TCustomLqListview* lv = g->OwnerListview();
    const LONG id = child_of(child);
    TRect view;
    if (id == CHILDID_SELF)
        view = g->ViewRect();
    else if (id >= 1 && id <= g->ItemCount())
        view = g->Item(id - 1)->ViewRect();
    else
        return DISP_E_MEMBERNOTFOUND;
    return location_answer(lv, client_of_view_rect(lv, view), true, left, top, width, height);
}

// Hit tests are resolved by the control's manager. A group answers only for itself.
HRESULT TLqGroupAccessibleManager::accHitTest(LONG, LONG, VARIANT* child)
{
    return number_answer(child, CHILDID_SELF);
}

// The lambda holds the group pointer. When the group is gone child_total() is 0, so next_of_list
// never calls the lambda.
HRESULT TLqGroupAccessibleManager::Next(ULONG count, VARIANT* values, ULONG* fetched)
{
    TLqGroup* g = group();
    return next_of_list(
        count, values, fetched, child_total(),
        [g](int index) -> const TInterfacePtr<IUnknown>& { return g->Item(index)->Accessible(); });
}

// ---- TLqItemAccessibleManager ----------------------------------------------------------------

TLqItemAccessibleManager::TLqItemAccessibleManager(TObject* AnLqObject)
    : TLqAccessibleManager(checked(AnLqObject, dynamic_cast<TLqItem*>(AnLqObject) != nullptr,
                                   "TLqItemAccessibleManager.Create not a TLqItem type"),
                           Checked{})
{
}

// Every item method starts from this and gives a not-found or empty answer when it is nullptr.
TLqItem* TLqItemAccessibleManager::item() const
{
    return dynamic_cast<TLqItem*>(LqObject());
}

// An item's parent is its group's manager as IDispatch. It answers S_FALSE when the item has no
// group or the group has no manager.
HRESULT TLqItemAccessibleManager::get_accParent(IDispatch** parent)
{
    if (parent == nullptr)
        return E_INVALIDARG;
    *parent = nullptr;
    TLqItem* it = item();
    if (it == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    *parent = it->OwnerGroup() != nullptr ? dispatch_of(it->OwnerGroup()->Accessible()) : nullptr;
    return *parent != nullptr ? S_OK : S_FALSE;
}

// Items have no children.
HRESULT TLqItemAccessibleManager::get_accChildCount(LONG* count)
{
    if (count == nullptr)
        return E_INVALIDARG;
    *count = 0;
    return S_OK;
}

// Only the item itself has a name; any other number gives an empty name with S_FALSE.
HRESULT TLqItemAccessibleManager::get_accName(VARIANT child, BSTR* name)
{
    TLqItem* it = item();
    if (it == nullptr)
        return not_found(name);
    if (child_of(child) == CHILDID_SELF)
        return text_answer(name, it->Caption());
    return text_answer(name, QString(), S_FALSE);
}

// Any number other than the item itself gives VT_EMPTY with S_FALSE.
HRESULT TLqItemAccessibleManager::get_accRole(VARIANT child, VARIANT* role)
{
    if (item() == nullptr)
        return not_found(role);
    if (child_of(child) == CHILDID_SELF)
        return number_answer(role, ROLE_SYSTEM_LISTITEM);
    if (role != nullptr)
        VariantInit(role);
    return S_FALSE;
}

// Only the item's own state is answered.
HRESULT TLqItemAccessibleManager::get_accState(VARIANT child, VARIANT* state)
{
    TLqItem* it = item();
    if (it == nullptr || child_of(child) != CHILDID_SELF)
        return not_found(state);
    return number_answer(state, item_state(it));
}

// The focus follows the group's rules: S_OK with VT_EMPTY when disconnected, otherwise the
// control's answer.
HRESULT TLqItemAccessibleManager::get_accFocus(VARIANT* child)
{
    TLqItem* it = item();
    if (child != nullptr && it == nullptr) {
        VariantInit(child);
        return S_OK;
    }
    return focus_answer(it != nullptr ? it->OwnerListview() : nullptr, child);
}

// The selection follows the same rules as the focus above.
HRESULT TLqItemAccessibleManager::get_accSelection(VARIANT* children)
{
    TLqItem* it = item();
    if (children != nullptr && it == nullptr) {
        VariantInit(children);
        return S_OK;
    }
    return selection_answer(it != nullptr ? it->OwnerListview() : nullptr, children);
}

// Only the item itself has a location, mapped from its view rectangle.
HRESULT TLqItemAccessibleManager::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                              VARIANT child)
{
    if (!clear_location(left, top, width, height))
        return E_INVALIDARG;
    TLqItem* it = item();
    if (it == nullptr || it->OwnerListview() == nullptr || child_of(child) != CHILDID_SELF)
        return DISP_E_MEMBERNOTFOUND;
    TCustomLqListview* lv = it->OwnerListview();
    return location_answer(lv, client_of_view_rect(lv, it->ViewRect()), true, left, top, width,
                           height);
}

// An item answers hit tests only for itself.
HRESULT TLqItemAccessibleManager::accHitTest(LONG, LONG, VARIANT* child)
{
    return number_answer(child, CHILDID_SELF);
}

// Renaming works only for the item itself, while it belongs to a control whose in-place editing is
// enabled; otherwise it answers S_FALSE. A null BSTR has length 0 by SysStringLen, so it sets an
// empty caption.
HRESULT TLqItemAccessibleManager::put_accName(VARIANT child, BSTR name)
{
    TLqItem* it = item();
    if (it == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    TCustomLqListview* lv = it->OwnerListview();
    if (child_of(child) != CHILDID_SELF || lv == nullptr ||
        !LqInputHost(lv)->EditManager()->Enabled())
        return S_FALSE;
    it->SetCaption(QString::fromUtf16(name, static_cast<qsizetype>(SysStringLen(name))));
    return S_OK;
}

// Items have nothing to enumerate: fetched is 0 and the answer is S_FALSE.
HRESULT TLqItemAccessibleManager::Next(ULONG count, VARIANT* values, ULONG* fetched)
{
    if (count > 0 && values != nullptr)
        VariantInit(&values[0]);
    if (fetched != nullptr)
        *fetched = 0;
    return S_FALSE;
}

// There is nothing to skip.
HRESULT TLqItemAccessibleManager::Skip(ULONG)
{
    return S_FALSE;
}

HRESULT TLqItemAccessibleManager::Reset()
{
    // There is nothing to reset.
    return S_FALSE;
}

// Cloning is not offered; the out-parameter is cleared.
HRESULT TLqItemAccessibleManager::Clone(IEnumVARIANT** copy)
{
    if (copy != nullptr)
        *copy = nullptr;
    return S_FALSE;
}

// ---- TLqHeaderAccessibleManager --------------------------------------------------------------

TLqHeaderAccessibleManager::TLqHeaderAccessibleManager(TObject* AnLqObject)
    : TLqAccessibleManager(checked(AnLqObject,
                                   dynamic_cast<ILqAccessibleHeader*>(AnLqObject) != nullptr,
                                   "TLqHeaderAccessibleManager.Create not a TLqHeader type"),
                           Checked{})
{
}

// The unchecked path for the column manager, which has already checked for TLqColumn.
TLqHeaderAccessibleManager::TLqHeaderAccessibleManager(TObject* AnLqObject, Checked)
    : TLqAccessibleManager(AnLqObject, Checked{})
{
}

// Every header method starts from this cast of the connected object.
ILqAccessibleHeader* TLqHeaderAccessibleManager::header() const
{
    return dynamic_cast<ILqAccessibleHeader*>(LqObject());
}

// The header's children are its columns, so column k is child k+1.
int TLqHeaderAccessibleManager::child_total() const
{
    ILqAccessibleHeader* h = header();
    return h != nullptr ? h->Columns()->Count() : 0;
}

// The header's parent is its control's manager as IDispatch. It answers S_FALSE when there is no
// header or control.
HRESULT TLqHeaderAccessibleManager::get_accParent(IDispatch** parent)
{
    if (parent == nullptr)
        return E_INVALIDARG;
    *parent = nullptr;
    ILqAccessibleHeader* h = header();
    if (h == nullptr || h->HeaderListview() == nullptr)
        return S_FALSE;
    *parent = dispatch_of(LqAccessibleHost(h->HeaderListview())->Accessible());
    return *parent != nullptr ? S_OK : S_FALSE;
}

HRESULT TLqHeaderAccessibleManager::get_accChildCount(LONG* count)
{
    if (count == nullptr)
        return E_INVALIDARG;
    *count = child_total();
    return S_OK;
}

// The header's own name is the fixed "LqHeader", the same text the control gives for it. Columns
// give their captions.
HRESULT TLqHeaderAccessibleManager::get_accName(VARIANT child, BSTR* name)
{
    ILqAccessibleHeader* h = header();
    if (h == nullptr)
        return not_found(name);
    const LONG id = child_of(child);
    if (id == CHILDID_SELF)
        return text_answer(name, QStringLiteral("LqHeader"));
    if (id >= 1 && id <= h->Columns()->Count())
        return text_answer(name, h->Columns()->Items(id - 1)->Caption());
    return text_answer(name, QString(), S_FALSE);
}

// The header itself is a row header and every other number is a column.
HRESULT TLqHeaderAccessibleManager::get_accRole(VARIANT child, VARIANT* role)
{
    if (header() == nullptr)
        return not_found(role);
    return number_answer(role, child_of(child) == CHILDID_SELF ? ROLE_SYSTEM_ROWHEADER
                                                               : ROLE_SYSTEM_COLUMN);
}

// The header's own state and each column's state come from the shared helpers; unknown numbers are
// reported as not found.
HRESULT TLqHeaderAccessibleManager::get_accState(VARIANT child, VARIANT* state)
{
    ILqAccessibleHeader* h = header();
    if (h == nullptr)
        return not_found(state);
    const LONG id = child_of(child);
    if (id == CHILDID_SELF)
        return number_answer(state, header_state(h));
    if (id >= 1 && id <= h->Columns()->Count())
        return number_answer(state, column_state(h->Columns()->Items(id - 1)));
    return not_found(state);
}

// The header never has focus: it answers VT_NULL with DISP_E_MEMBERNOTFOUND.
HRESULT TLqHeaderAccessibleManager::get_accFocus(VARIANT* child)
{
    if (child != nullptr) {
        VariantInit(child);
        child->vt = VT_NULL;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// The header never has a selection either, so it gives the same answer as the focus.
HRESULT TLqHeaderAccessibleManager::get_accSelection(VARIANT* children)
{
    return get_accFocus(children);
}

// DisplayRect is already in client coordinates. An empty rectangle is still reported, so a
// zero-height header gives a zero height.
HRESULT TLqHeaderAccessibleManager::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                                VARIANT child)
{
    if (!clear_location(left, top, width, height))
        return E_INVALIDARG;
    ILqAccessibleHeader* h = header();
    if (h == nullptr || h->HeaderListview() == nullptr || child_of(child) != CHILDID_SELF)
        return DISP_E_MEMBERNOTFOUND;
    return location_answer(h->HeaderListview(), h->DisplayRect(), false, left, top, width, height);
}

HRESULT TLqHeaderAccessibleManager::accHitTest(LONG left, LONG top, VARIANT* child)
{
    if (child == nullptr)
        return E_INVALIDARG;
    VariantInit(child);
    ILqAccessibleHeader* h = header();
    // With no header or control, the answer is S_FALSE with VT_EMPTY.
    if (h == nullptr || h->HeaderListview() == nullptr)
        return S_FALSE;
    // A hidden header reports every point as itself.
    if (!h->Visible())
        return number_answer(child, CHILDID_SELF);
    TCustomLqListview* lv = h->HeaderListview();
    // The point in the header's own coordinates, as its mouse handling takes it.
    TPoint point = LqInputHost(lv)->HostControl()->ScreenToClient(TPoint{left, top});
    // The shift is added back here, the reverse of client_of_column. For example, client x 150
    // with offset 50 becomes 200, inside a column at 200..300.
    point.X += header_shift(lv);
    TLqColumn* column = h->Columns()->ColumnByPoint(point);
    // The column is kept only when the point lies inside its own view rectangle; otherwise the
    // header answers for itself.
    if (column == nullptr || !LqContains(column->ViewRect(), point))
        return number_answer(child, CHILDID_SELF);
    object_answer(child, column->Accessible(), column->Index() + 1);
    return S_OK;
}

// Columns are enumerated through the shared list; their child numbers are column index plus one.
HRESULT TLqHeaderAccessibleManager::Next(ULONG count, VARIANT* values, ULONG* fetched)
{
    ILqAccessibleHeader* h = header();
    return next_of_list(count, values, fetched, child_total(),
                        [h](int index) -> const TInterfacePtr<IUnknown>& {
                            return h->Columns()->Items(index)->Accessible();
                        });
}

// ---- TLqColumnAccessibleManager --------------------------------------------------------------

TLqColumnAccessibleManager::TLqColumnAccessibleManager(TObject* AnLqObject)
    : TLqHeaderAccessibleManager(checked(AnLqObject,
                                         dynamic_cast<TLqColumn*>(AnLqObject) != nullptr,
                                         "TLqColumnAccessibleManager.Create not a TLqColumn type"),
                                 Checked{})
{
}

// Every column method starts from this cast of the connected object.
TLqColumn* TLqColumnAccessibleManager::column() const
{
    return dynamic_cast<TLqColumn*>(LqObject());
}

// A column's parent is its header's manager as IDispatch, or S_FALSE when there is none.
HRESULT TLqColumnAccessibleManager::get_accParent(IDispatch** parent)
{
    if (parent == nullptr)
        return E_INVALIDARG;
    *parent = nullptr;
    TLqColumn* c = column();
    if (c == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    ILqAccessibleHeader* header = LqAccessibleHeader(c->OwnerHeader());
    *parent = header != nullptr ? dispatch_of(header->Accessible()) : nullptr;
    return *parent != nullptr ? S_OK : S_FALSE;
}

// Columns have no children.
HRESULT TLqColumnAccessibleManager::get_accChildCount(LONG* count)
{
    if (count == nullptr)
        return E_INVALIDARG;
    *count = 0;
    return S_OK;
}

// Only the column itself has a name, its caption.
HRESULT TLqColumnAccessibleManager::get_accName(VARIANT child, BSTR* name)
{
    TLqColumn* c = column();
    if (c == nullptr || child_of(child) != CHILDID_SELF)
        return not_found(name);
    return text_answer(name, c->Caption());
}

// Any number other than the column itself gives VT_EMPTY with S_FALSE.
HRESULT TLqColumnAccessibleManager::get_accRole(VARIANT child, VARIANT* role)
{
    if (column() == nullptr)
        return not_found(role);
    if (child_of(child) == CHILDID_SELF)
        return number_answer(role, ROLE_SYSTEM_COLUMN);
    if (role != nullptr)
        VariantInit(role);
    return S_FALSE;
}

// Only the column's own state is answered.
HRESULT TLqColumnAccessibleManager::get_accState(VARIANT child, VARIANT* state)
{
    TLqColumn* c = column();
    if (c == nullptr || child_of(child) != CHILDID_SELF)
        return not_found(state);
    return number_answer(state, column_state(c));
}

// The location comes from client_of_column, which applies the header scroll and the zero-height
// rule. An empty result is still reported.
HRESULT TLqColumnAccessibleManager::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                                VARIANT child)
{
    if (!clear_location(left, top, width, height))
        return E_INVALIDARG;
    TLqColumn* c = column();
    if (c == nullptr || c->OwnerListview() == nullptr || child_of(child) != CHILDID_SELF)
        return DISP_E_MEMBERNOTFOUND;
    return location_answer(c->OwnerListview(), client_of_column(c), false, left, top, width,
                           height);
}

// Answers S_OK with the column itself while its header is visible. A missing or hidden header
// gives S_FALSE with VT_EMPTY.
HRESULT TLqColumnAccessibleManager::accHitTest(LONG, LONG, VARIANT* child)
{
    if (child == nullptr)
        return E_INVALIDARG;
    VariantInit(child);
    TLqColumn* c = column();
    if (c == nullptr || c->OwnerHeader() == nullptr ||
        !LqAccessibleHeader(c->OwnerHeader())->Visible())
        return S_FALSE;
    return number_answer(child, CHILDID_SELF);
}

// Columns have nothing to enumerate: fetched is 0 and the answer is S_FALSE.
HRESULT TLqColumnAccessibleManager::Next(ULONG count, VARIANT* values, ULONG* fetched)
{
    if (count > 0 && values != nullptr)
        VariantInit(&values[0]);
    if (fetched != nullptr)
        *fetched = 0;
    return S_FALSE;
}

// There is nothing to skip.
HRESULT TLqColumnAccessibleManager::Skip(ULONG)
{
    return S_FALSE;
}

HRESULT TLqColumnAccessibleManager::Reset()
{
    // There is nothing to reset.
    return S_FALSE;
}

// Cloning is not offered; the out-parameter is cleared.
HRESULT TLqColumnAccessibleManager::Clone(IEnumVARIANT** copy)
{
    if (copy != nullptr)
        *copy = nullptr;
    return S_FALSE;
}

// ---- TLqAccessibleEnumVariantArray -----------------------------------------------------------

TLqAccessibleEnumVariantArray::TLqAccessibleEnumVariantArray(
    std::vector<TInterfacePtr<IUnknown>> selection)
    : m_selection(std::move(selection))
{
}

// The selection enumerator offers only IEnumVARIANT besides the base interfaces.
HRESULT TLqAccessibleEnumVariantArray::QueryInterface(const TGUID& iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (AnswerInterface<IEnumVARIANT>(this, iid, object))
        return S_OK;
    return TInterfacedObject::QueryInterface(iid, object);
}

// Walks the snapshot taken when the enumerator was made, answering each entry's manager with
// CHILDID_SELF as its number. It answers S_FALSE whenever it fetches fewer than asked. For
// example, with 3 entries, Next(2) gives 2 with S_OK, then Next(2) gives 1 with S_FALSE.
HRESULT TLqAccessibleEnumVariantArray::Next(ULONG count, VARIANT* values, ULONG* fetched)
{
    if (count > 0 && values == nullptr)
        return E_INVALIDARG;
    ULONG done = 0;
    while (done < count && m_enum_count < m_selection.size()) {
        object_answer(&values[done], m_selection[m_enum_count], CHILDID_SELF);
        ++done;
        ++m_enum_count;
    }
    if (fetched != nullptr)
        *fetched = done;
    return done == count ? S_OK : S_FALSE;
}

// The position is clamped to the size, with the sum taken in 64 bits so it cannot overflow.
HRESULT TLqAccessibleEnumVariantArray::Skip(ULONG count)
{
    m_enum_count =
        static_cast<ULONG>(std::min<uint64_t>(uint64_t{m_enum_count} + count, m_selection.size()));
    return S_OK;
}

HRESULT TLqAccessibleEnumVariantArray::Reset()
{
    m_enum_count = 0;
    return S_OK;
}

// The copy is built from the same list through the constructor; the current position is not passed
// on.
HRESULT TLqAccessibleEnumVariantArray::Clone(IEnumVARIANT** copy)
{
    if (copy == nullptr)
        return E_INVALIDARG;
    *copy = nullptr;
    try {
        const TInterfacePtr<TLqAccessibleEnumVariantArray> made =
            NewInterfaced<TLqAccessibleEnumVariantArray>(m_selection);
        *copy = made.get();
        (*copy)->AddRef();
        // AddRef gives the caller its own reference to the new enumerator.
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// ---- The control's side ----------------------------------------------------------------------

void LqAccessibleGetObject(TCustomLqListview* listview, TMessage& message)
{
    // The manager tree is built on the first request outside design mode, whatever object id is
    // asked for.
    if (!LqAccessibleHost(listview)->Accessible() && !designing(listview))
        build_tree(listview);
    // Only OBJID_CLIENT is answered; other ids leave message.Result untouched. Object ids are
    // negative 32-bit values, hence the cast.
    if (static_cast<LONG>(message.LParam) != OBJID_CLIENT)
        return;
    // The control's manager is marshalled through LresultFromObject. A control without one, as in
    // design mode, answers 0.
    message.Result = LqAccessibleHost(listview)->Accessible()
                         ? LresultFromObject(&IAccessible::IID, message.WParam,
                                             LqAccessibleHost(listview)->Accessible().get())
                         : 0;
}

namespace {

// Disconnects before the object drops its reference, so a client still holding the manager only
// ever gets not-connected answers.
template <typename Object>
void let_go(Object* object)
{
    LqAccessibleDisconnect(object->Accessible());
    object->SetAccessible(nullptr);
}

}

// Does nothing if the tree was never built. Otherwise items go before their group, then columns
// before their header, and the control's own manager goes last.
void LqAccessibleRelease(TCustomLqListview* listview)
{
    if (!LqAccessibleHost(listview)->Accessible())
        return;
    TLqGroups* groups = LqModelHost(listview)->Groups();
    for (int g = 0; g < groups->Count(); ++g) {
        TLqGroup* group = groups->Groups(g);
        for (int i = 0; i < group->ItemCount(); ++i)
            let_go(group->Item(i));
        let_go(group);
    }
    // The header and its columns stay while the control lives: theirs must let go too.
    TLqColumns* columns = LqAccessibleHost(listview)->AccessibleHeader()->Columns();
    for (int c = 0; c < columns->Count(); ++c)
        let_go(columns->Items(c));
    let_go(LqAccessibleHost(listview)->AccessibleHeader());
    let_go(LqAccessibleHost(listview));
}

// A group made after the tree was built gets its manager at once, which keeps the tree complete.
// Before the tree exists, or in design mode, nothing is made.
void LqAccessibleObjectMade(TLqGroup* group)
{
    TCustomLqListview* lv = group->OwnerListview();
    if (lv != nullptr && LqAccessibleHost(lv)->Accessible() && !designing(lv))
        group->SetAccessible(make_manager<TLqGroupAccessibleManager>(group));
}

// New items follow the same rule as new groups.
void LqAccessibleObjectMade(TLqItem* item)
{
    TCustomLqListview* lv = item->OwnerListview();
    if (lv != nullptr && LqAccessibleHost(lv)->Accessible() && !designing(lv))
        item->SetAccessible(make_manager<TLqItemAccessibleManager>(item));
}

// New columns follow the same rule as new groups.
void LqAccessibleObjectMade(TLqColumn* column)
{
    TCustomLqListview* lv = column->OwnerListview();
    if (lv != nullptr && LqAccessibleHost(lv)->Accessible() && !designing(lv))
        column->SetAccessible(make_manager<TLqColumnAccessibleManager>(column));
}

}
