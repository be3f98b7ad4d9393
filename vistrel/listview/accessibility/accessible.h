// The list-view control's accessible objects: a tree of managers that mirrors the
// control for assistive technology (platform/accessibility.h). The control has a
// TLqAccessibleManager, each group a TLqGroupAccessibleManager, each item a
// TLqItemAccessibleManager, the header a TLqHeaderAccessibleManager and each column a
// TLqColumnAccessibleManager; each object holds one reference to its manager
// (Accessible). The tree is made at the control's first WM_GETOBJECT; objects made
// later make their own; an object that goes, and the control's window at WM_DESTROY,
// disconnect their managers, which then answer a client that still holds one without
// reaching the object.
//
// Child numbers (VT_I4): 0 is the object itself. The control's children are the groups
// (1 .. group count) and the header (every other number); a group's, its items; the
// header's, its columns. Objects are handed out as VT_DISPATCH, the selection's
// enumerator as VT_UNKNOWN. Locations are screen pixels; a hit test takes a screen point.
#ifndef VISTREL_LISTVIEW_ACCESSIBILITY_ACCESSIBLE_H
#define VISTREL_LISTVIEW_ACCESSIBILITY_ACCESSIBLE_H

#include "framework/classes.h"
#include "listview/model/accessible_link.h"
#include "platform/accessibility.h"

#include <functional>
#include <vector>

namespace vistrel::listview {

class ILqAccessibleHeader;
class TCustomLqListview;
class TLqColumn;
class TLqGroup;
class TLqItem;

// The control's manager, and the base of the others. Each constructor checks the kind of
// object it is made for and raises EAssertionFailed "<class>.Create not a <kind> type"
// for another.
class TLqAccessibleManager : public fw::TInterfacedObject,
                             public IAccessible,
                             public IEnumVARIANT,
                             public ILqAccessibleDisconnect {
public:
    explicit TLqAccessibleManager(fw::TObject* AnLqObject);
    // Disconnects.
    ~TLqAccessibleManager() override;

    // The object spoken for; nullptr once disconnected.
    fw::TObject* LqObject() const { return m_object; }
    int EnumIndex() const { return m_enum_index; }

    // IUnknown
    HRESULT QueryInterface(const fw::TGUID& iid, void** object) override;
    ULONG AddRef() override { return fw::TInterfacedObject::AddRef(); }
    ULONG Release() override { return fw::TInterfacedObject::Release(); }

    // IDispatch: none of its calls (E_NOTIMPL).
    HRESULT GetTypeInfoCount(UINT* count) final;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) final;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) final;
    HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                   VARIANT* result, EXCEPINFO* exception, UINT* argument_error) final;

    // IAccessible
    HRESULT get_accParent(IDispatch** parent) override;
    HRESULT get_accChildCount(LONG* count) override;
    HRESULT get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT get_accName(VARIANT child, BSTR* name) override;
    HRESULT get_accValue(VARIANT child, BSTR* value) override;
    HRESULT get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT get_accState(VARIANT child, VARIANT* state) override;
    HRESULT get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT get_accHelpTopic(BSTR* help_file, VARIANT child, LONG* topic) override;
    HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) final;
    HRESULT get_accFocus(VARIANT* child) override;
    HRESULT get_accSelection(VARIANT* children) override;
    HRESULT get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT accSelect(LONG flags, VARIANT child) override;
    HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT accHitTest(LONG left, LONG top, VARIANT* child) override;
    HRESULT accDoDefaultAction(VARIANT child) override;
    HRESULT put_accName(VARIANT child, BSTR name) override;
    HRESULT put_accValue(VARIANT child, BSTR value) override;

    // ILqAccessibleDisconnect
    void DisconnectFromObject() override;

    // IEnumVARIANT: the groups, then the header.
    HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumVARIANT** copy) override;

protected:
    // For the subclasses, which check their object themselves.
    struct Checked {};
    TLqAccessibleManager(fw::TObject* AnLqObject, Checked);

    // The number of children that Skip stops at.
    virtual int child_total() const;
    // Hands out the children's objects from the position on (group, header and column
    // lists): up to count, each advancing the position.
    HRESULT
    next_of_list(ULONG count, VARIANT* values, ULONG* fetched, int total,
                 const std::function<const fw::TInterfacePtr<fw::IUnknown>&(int)>& child_at);

    int m_enum_index = 0;

private:
    TCustomLqListview* listview() const;

    fw::TObject* m_object;
};

class TLqGroupAccessibleManager : public TLqAccessibleManager {
public:
    explicit TLqGroupAccessibleManager(fw::TObject* AnLqObject);

    HRESULT get_accParent(IDispatch** parent) override;
    HRESULT get_accChildCount(LONG* count) override;
    HRESULT get_accName(VARIANT child, BSTR* name) override;
    HRESULT get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT get_accState(VARIANT child, VARIANT* state) override;
    HRESULT get_accFocus(VARIANT* child) override;
    HRESULT get_accSelection(VARIANT* children) override;
    HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT accHitTest(LONG left, LONG top, VARIANT* child) override;
    // The group's items.
    HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override;

protected:
    int child_total() const override;

private:
    TLqGroup* group() const;
};

class TLqItemAccessibleManager : public TLqAccessibleManager {
public:
    explicit TLqItemAccessibleManager(fw::TObject* AnLqObject);

    HRESULT get_accParent(IDispatch** parent) override;
    HRESULT get_accChildCount(LONG* count) override;
    HRESULT get_accName(VARIANT child, BSTR* name) override;
    HRESULT get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT get_accState(VARIANT child, VARIANT* state) override;
    HRESULT get_accFocus(VARIANT* child) override;
    HRESULT get_accSelection(VARIANT* children) override;
    HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT accHitTest(LONG left, LONG top, VARIANT* child) override;
    // The item's caption, only with the control's in-place editing enabled (else S_FALSE).
    HRESULT put_accName(VARIANT child, BSTR name) override;
    // An item has no children.
    HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumVARIANT** copy) override;

private:
    TLqItem* item() const;
};

class TLqHeaderAccessibleManager : public TLqAccessibleManager {
public:
    explicit TLqHeaderAccessibleManager(fw::TObject* AnLqObject);

    HRESULT get_accParent(IDispatch** parent) override;
    HRESULT get_accChildCount(LONG* count) override;
    HRESULT get_accName(VARIANT child, BSTR* name) override;
    HRESULT get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT get_accState(VARIANT child, VARIANT* state) override;
    HRESULT get_accFocus(VARIANT* child) override;
    HRESULT get_accSelection(VARIANT* children) override;
    HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT accHitTest(LONG left, LONG top, VARIANT* child) override;
    // The columns.
    HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override;

protected:
    TLqHeaderAccessibleManager(fw::TObject* AnLqObject, Checked);
    int child_total() const override;

private:
    ILqAccessibleHeader* header() const;
};

class TLqColumnAccessibleManager : public TLqHeaderAccessibleManager {
public:
    explicit TLqColumnAccessibleManager(fw::TObject* AnLqObject);

    HRESULT get_accParent(IDispatch** parent) override;
    HRESULT get_accChildCount(LONG* count) override;
    HRESULT get_accName(VARIANT child, BSTR* name) override;
    HRESULT get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT get_accState(VARIANT child, VARIANT* state) override;
    HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT accHitTest(LONG left, LONG top, VARIANT* child) override;
    // A column has no children.
    HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumVARIANT** copy) override;

private:
    TLqColumn* column() const;
};

// The selected items' objects as they were when it was made, in the selection
// manager's order. It holds counted references to the items' managers, not the items:
// an item that goes meanwhile is handed out as its disconnected manager.
class TLqAccessibleEnumVariantArray : public fw::TInterfacedObject, public IEnumVARIANT {
public:
    explicit TLqAccessibleEnumVariantArray(std::vector<fw::TInterfacePtr<fw::IUnknown>> selection);

    HRESULT QueryInterface(const fw::TGUID& iid, void** object) override;
    ULONG AddRef() override { return fw::TInterfacedObject::AddRef(); }
    ULONG Release() override { return fw::TInterfacedObject::Release(); }

    HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    // A new enumerator of the same snapshot at position 0; E_OUTOFMEMORY.
    HRESULT Clone(IEnumVARIANT** copy) override;

private:
    ULONG m_enum_count = 0;
    std::vector<fw::TInterfacePtr<fw::IUnknown>> m_selection;
};

// The control's handling of WM_GETOBJECT after the default one: the tree is made when
// the control has none (and is not being designed); for OBJID_CLIENT the result is the
// token of the control's IAccessible (0 without one).
void LqAccessibleGetObject(TCustomLqListview* listview, fw::TMessage& message);
// WM_DESTROY: every manager of the tree is disconnected and its reference let go (each
// group's items, the group, the header's columns, the header, last the control's).
void LqAccessibleRelease(TCustomLqListview* listview);
// A new group, item or column makes its manager when the control has its tree (the
// control's ILqModelHost::AccessibleObjectMade calls these).
void LqAccessibleObjectMade(TLqGroup* group);
void LqAccessibleObjectMade(TLqItem* item);
void LqAccessibleObjectMade(TLqColumn* column);

}

#endif
