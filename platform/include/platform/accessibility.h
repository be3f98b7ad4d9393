/*
 * Accessible objects, for C++ callers: IDispatch, IAccessible and IEnumVARIANT with the
 * VARIANT and BSTR records they trade in, the role and state numbers, and the calls that
 * hand objects between a window and its clients.
 *
 * Provided here: SysAllocString, SysAllocStringLen, SysFreeString, SysStringLen,
 * VariantInit, VariantClear, ObjectFromLresult and AccessibleObjectFromWindow;
 * LresultFromObject and NotifyWinEvent are declared in platform/drag_and_accessibility.h.
 *
 * How a window hands out its object. A window asked WM_GETOBJECT for OBJID_CLIENT
 * answers LresultFromObject(IID, wparam, object): a token (a positive number) that holds
 * one reference to the object's interface until ObjectFromLresult claims it, once. A
 * token that is never claimed is given up when 64 newer ones wait (its reference is
 * released then). Clients are in this process: no object is marshalled to another.
 *
 * Who serves them. With a Qt application, platform/qt serves the object of every window
 * that answers WM_GETOBJECT to Qt's accessibility (and through Qt to AT-SPI on X11): its
 * children (IEnumVARIANT), roles, states, names, locations, hit tests and focus, and
 * NotifyWinEvent's focus, selection, name and state events. Not served: IDispatch's
 * calls, win-event hooks, and renaming an object from another program.
 */
#ifndef PLATFORM_ACCESSIBILITY_H
#define PLATFORM_ACCESSIBILITY_H

#ifndef __cplusplus
#error "platform/accessibility.h is for C++ callers only"
#endif

#include "platform/api.h"
#include "platform/com.h"
#include "platform/drag_and_accessibility.h"
#include "platform/locale_info.h"
#include "platform/win_types.h"

#include <cstdint>

/* ---- Strings and variants ------------------------------------------------------------------ */

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
/* A length-counted UTF-16 string: the characters, with the byte length kept just before
 * them and a NUL after. NULL is the empty string. */
typedef OLECHAR* BSTR;

/* A copy of the NUL-terminated text (NULL for NULL or when memory runs out). */
extern "C" {
PLATFORM_MUST_CHECK PLATFORM_API BSTR SysAllocString(const OLECHAR* text) noexcept;
/* A copy of length characters (NUL characters included); text NULL leaves them 0. */
PLATFORM_MUST_CHECK PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length) noexcept;
/* Nothing for NULL. */
PLATFORM_API void SysFreeString(BSTR text) noexcept;
/* The characters, without the NUL; 0 for NULL. */
PLATFORM_API UINT SysStringLen(BSTR text) noexcept;
}

typedef unsigned short VARTYPE;
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_UNKNOWN = 13
};

class IDispatch;

/* One value of a kind: vt says which member holds it. An interface held in a variant
 * counts one reference; a BSTR is owned by the variant. */
struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    WORD wReserved1 = 0;
    WORD wReserved2 = 0;
    WORD wReserved3 = 0;
    union {
        LONG lVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        uint64_t llPad;
    };

    VARIANT() : llPad(0) {}
};
typedef VARIANT VARIANTARG;

extern "C" {
/* VT_EMPTY; what the variant held is not freed. */
PLATFORM_API void VariantInit(VARIANT* variant) noexcept;
/* Frees what the variant holds (releases an interface, frees a BSTR) and makes it
 * VT_EMPTY. S_OK; E_INVALIDARG for NULL; DISP_E_BADVARTYPE for a kind not listed above
 * (the variant is left as it was). */
PLATFORM_API HRESULT VariantClear(VARIANT* variant) noexcept;
}

/* ---- Results ------------------------------------------------------------------------------- */

constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);

/* ---- IDispatch ----------------------------------------------------------------------------- */

typedef LONG DISPID;
class ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;

/* Late-bound calls; accessible objects here implement none of them (E_NOTIMPL). */
class IDispatch : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{00020400-0000-0000-C000-000000000046}");
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                           DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                           UINT* argument_error) = 0;
};

/* ---- IEnumVARIANT -------------------------------------------------------------------------- */

class IEnumVARIANT : public virtual IUnknown {
public:
    static constexpr GUID IID = GUID::Parse("{00020404-0000-0000-C000-000000000046}");
    /* Up to count values into values[0 .. count - 1] and their number into *fetched. */
    virtual HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;
};

/* ---- IAccessible --------------------------------------------------------------------------- */

/* A child is named by a VT_I4 in a VARIANT: CHILDID_SELF (0) is the object itself.
 * Objects are handed out as VT_DISPATCH; a child without an object of its own as VT_I4.
 * Locations are screen pixels. */
class IAccessible : public IDispatch {
public:
    static constexpr GUID IID = GUID::Parse("{618736E0-3C3D-11CF-810C-00AA00389B71}");
    virtual HRESULT get_accParent(IDispatch** parent) = 0;
    virtual HRESULT get_accChildCount(LONG* count) = 0;
    virtual HRESULT get_accChild(VARIANT child, IDispatch** object) = 0;
    virtual HRESULT get_accName(VARIANT child, BSTR* name) = 0;
    virtual HRESULT get_accValue(VARIANT child, BSTR* value) = 0;
    virtual HRESULT get_accDescription(VARIANT child, BSTR* description) = 0;
    virtual HRESULT get_accRole(VARIANT child, VARIANT* role) = 0;
    virtual HRESULT get_accState(VARIANT child, VARIANT* state) = 0;
    virtual HRESULT get_accHelp(VARIANT child, BSTR* help) = 0;
    virtual HRESULT get_accHelpTopic(BSTR* help_file, VARIANT child, LONG* topic) = 0;
    virtual HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) = 0;
    virtual HRESULT get_accFocus(VARIANT* child) = 0;
    virtual HRESULT get_accSelection(VARIANT* children) = 0;
    virtual HRESULT get_accDefaultAction(VARIANT child, BSTR* action) = 0;
    virtual HRESULT accSelect(LONG flags, VARIANT child) = 0;
    virtual HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                VARIANT child) = 0;
    virtual HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) = 0;
    virtual HRESULT accHitTest(LONG left, LONG top, VARIANT* child) = 0;
    virtual HRESULT accDoDefaultAction(VARIANT child) = 0;
    virtual HRESULT put_accName(VARIANT child, BSTR name) = 0;
    virtual HRESULT put_accValue(VARIANT child, BSTR value) = 0;
};

/* Roles (get_accRole). */
enum : LONG {
    ROLE_SYSTEM_WINDOW = 0x09,
    ROLE_SYSTEM_CLIENT = 0x0A,
    ROLE_SYSTEM_GROUPING = 0x14,
    ROLE_SYSTEM_COLUMNHEADER = 0x19,
    ROLE_SYSTEM_ROWHEADER = 0x1A,
    ROLE_SYSTEM_COLUMN = 0x1B,
    ROLE_SYSTEM_LIST = 0x21,
    ROLE_SYSTEM_LISTITEM = 0x22
};

/* States (get_accState), bits. */
enum : LONG {
    STATE_SYSTEM_UNAVAILABLE = 0x1,
    STATE_SYSTEM_SELECTED = 0x2,
    STATE_SYSTEM_FOCUSED = 0x4,
    STATE_SYSTEM_PRESSED = 0x8,
    STATE_SYSTEM_CHECKED = 0x10,
    STATE_SYSTEM_READONLY = 0x40,
    STATE_SYSTEM_HOTTRACKED = 0x80,
    STATE_SYSTEM_EXPANDED = 0x200,
    STATE_SYSTEM_COLLAPSED = 0x400,
    STATE_SYSTEM_INVISIBLE = 0x8000,
    STATE_SYSTEM_FOCUSABLE = 0x100000,
    STATE_SYSTEM_SELECTABLE = 0x200000,
    STATE_SYSTEM_MULTISELECTABLE = 0x1000000
};

/* ---- Handing objects over -------------------------------------------------------------------- */

extern "C" {
/* The interface iid of the object that the token of LresultFromObject holds, counted, in
 * *object; the token is used up (its own reference released). E_INVALIDARG for a token
 * that is not one (0, negative, claimed, given up) or a NULL object, E_NOINTERFACE
 * (with the token used up) when the object lacks the interface. */
PLATFORM_MUST_CHECK PLATFORM_API HRESULT ObjectFromLresult(LRESULT result, REFIID iid,
                                                           WPARAM wparam, void** object) noexcept;

/*
 * An object of the window, with its interface iid (counted) in *object:
 *  - OBJID_WINDOW: the window's standard object: role ROLE_SYSTEM_WINDOW, its text as its
 *    name, its frame as its location, STATE_SYSTEM_INVISIBLE while hidden and
 *    STATE_SYSTEM_UNAVAILABLE while disabled; one child, the window's own client object
 *    (when the window serves one); its parent the parent window's standard object.
 *  - any other identifier: what the window answers WM_GETOBJECT for it (E_FAIL when it
 *    answers no object).
 * E_INVALIDARG for a window that does not exist or a NULL object.
 */
PLATFORM_MUST_CHECK PLATFORM_API HRESULT AccessibleObjectFromWindow(HWND window, DWORD object_id,
                                                                    REFIID iid,
                                                                    void** object) noexcept;
}

#endif
