// Accessible objects between windows and their clients (platform/accessibility.h): BSTRs
// and variants, the tokens of LresultFromObject, and the standard window object.

#include "platform/accessibility.h"

#include "platform/user_messages.h"
#include "platform/user_windows.h"
#include "user/com_object.h"

#include <cstdlib>
#include <iterator>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

namespace {

using platform::user::ComObject;
using platform::user::ComRef;

// ---- BSTR: a 32-bit byte length, the characters, a NUL ---------------------------------------

constexpr size_t kLengthPrefix = sizeof(uint32_t);

// A BSTR points at its characters, and the block starts 4 bytes earlier at the byte-length prefix.
// This holds only for strings made by SysAllocStringLen here.
unsigned char* bstr_block(BSTR text)
{
    return reinterpret_cast<unsigned char*>(text) - kLengthPrefix;
}

// ---- Tokens -------------------------------------------------------------------------------------

// How many unclaimed tokens are kept: a client that asks WM_GETOBJECT and drops the
// answer leaves one behind, which must not hold its object for ever.
constexpr size_t kPendingTokens = 64;

// Pairs a number handed out by LresultFromObject with the reference it holds until
// ObjectFromLresult claims it or it is pushed out of the table.
struct Token {
    LRESULT value;
    IUnknown* object; // one reference
};

// The mutex guards both next and pending. next starts at 1, so every token is positive, which lets
// callers treat a result <= 0 as a failure. pending is ordered oldest first.
struct TokenTable {
    std::mutex mutex;
    LRESULT next = 1;
    std::deque<Token> pending;
};

// Kept for the life of the process: tokens may be asked for while static destructors run.
TokenTable& tokens()
{
    static auto* table = new TokenTable;
    return *table;
}

// ---- The standard window object -------------------------------------------------------------

LONG child_id(const VARIANT& child)
{
    // Only a VT_I4 variant carries an id. Any other type maps to -1, which matches neither
    // CHILDID_SELF nor 1, so the methods reject it.
    return child.vt == VT_I4 ? child.lVal : -1;
}

// Answers OBJID_WINDOW for one window: a single child (the client object, id 1), the role
// "window", and state, name and location read from the window. It keeps the HWND but does not own
// the window.
class StandardWindowObject final : public ComObject<IAccessible> {
public:
    explicit StandardWindowObject(HWND window) : m_window(window) {}

    // IAccessible derives from IDispatch, so the same object answers IDispatch. Every other id
    // goes to ComObject.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object != nullptr && iid == IDispatch::IID) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(iid, object);
    }

    // No type information is offered. Out pointers are still cleared so callers never read
    // uninitialised values.
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count != nullptr)
            *count = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info != nullptr)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // The parent is the standard window object of the window above this one. With no live window
    // above, the answer is S_FALSE and a null parent.
    HRESULT get_accParent(IDispatch** parent) override
    {
        if (parent == nullptr)
            return E_INVALIDARG;
        *parent = nullptr;
        const HWND above = GetAncestor(m_window, GA_PARENT);
        if (above == nullptr || !IsWindow(above))
            return S_FALSE;
        return AccessibleObjectFromWindow(above, OBJID_WINDOW, IDispatch::IID,
                                          reinterpret_cast<void**>(parent));
    }
    HRESULT get_accChildCount(LONG* count) override
    {
        if (count == nullptr)
            return E_INVALIDARG;
        *count = 1;
        return S_OK;
    }
    // Only child 1 exists. It is fetched as the window's OBJID_CLIENT object through WM_GETOBJECT,
    // and any failure there becomes S_FALSE with a null object.
    HRESULT get_accChild(VARIANT child, IDispatch** object) override
    {
        if (object == nullptr)
            return E_INVALIDARG;
        *object = nullptr;
        if (child_id(child) != 1)
            return E_INVALIDARG;
        const HRESULT result =
            AccessibleObjectFromWindow(m_window, static_cast<DWORD>(OBJID_CLIENT), IDispatch::IID,
                                       reinterpret_cast<void**>(object));
        return SUCCEEDED(result) ? S_OK : S_FALSE;
    }
    // GetWindowTextW copies at most 511 characters plus a NUL into this buffer. A window with no
    // text gets an empty BSTR, not null, and S_OK.
    HRESULT get_accName(VARIANT child, BSTR* name) override
    {
        if (name == nullptr)
            return E_INVALIDARG;
        *name = nullptr;
        if (child_id(child) != CHILDID_SELF)
            return E_INVALIDARG;
        WCHAR text[512];
        const int length = GetWindowTextW(m_window, text, static_cast<int>(std::size(text)));
        *name = SysAllocStringLen(text, static_cast<UINT>(length > 0 ? length : 0));
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_accValue(VARIANT, BSTR* value) override { return clear(value); }
    HRESULT get_accDescription(VARIANT, BSTR* description) override { return clear(description); }
    HRESULT get_accRole(VARIANT child, VARIANT* role) override
    {
        return number(child, role, ROLE_SYSTEM_WINDOW);
    }
    // A hidden window is INVISIBLE and a disabled one UNAVAILABLE, and both can be set. A visible,
    // enabled window reports 0.
    HRESULT get_accState(VARIANT child, VARIANT* state) override
    {
        LONG bits = 0;
        if (!IsWindowVisible(m_window))
            bits |= STATE_SYSTEM_INVISIBLE;
        if (!IsWindowEnabled(m_window))
            bits |= STATE_SYSTEM_UNAVAILABLE;
        return number(child, state, bits);
    }
    HRESULT get_accHelp(VARIANT, BSTR* help) override { return clear(help); }
    HRESULT get_accHelpTopic(BSTR* help_file, VARIANT, LONG* topic) override
    {
        if (topic != nullptr)
            *topic = 0;
        return clear(help_file);
    }
    HRESULT get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override { return clear(shortcut); }
    HRESULT get_accFocus(VARIANT* child) override { return clear(child); }
    HRESULT get_accSelection(VARIANT* children) override { return clear(children); }
    HRESULT get_accDefaultAction(VARIANT, BSTR* action) override { return clear(action); }
    HRESULT accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    // The outputs are zeroed first, so every error path leaves zeros. Example: a window rectangle
    // of {10, 20, 110, 70} gives left 10, top 20, width 100, height 50.
    HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
            return E_INVALIDARG;
        *left = *top = *width = *height = 0;
        if (child_id(child) != CHILDID_SELF)
            return E_INVALIDARG;
        RECT frame{};
        if (!GetWindowRect(m_window, &frame))
            return E_FAIL;
        *left = frame.left;
        *top = frame.top;
        *width = frame.right - frame.left;
        *height = frame.bottom - frame.top;
        return S_OK;
    }
    HRESULT accNavigate(LONG, VARIANT, VARIANT* end) override
    {
        if (end != nullptr)
            VariantInit(end);
        return E_NOTIMPL;
    }
    HRESULT accHitTest(LONG, LONG, VARIANT* child) override { return clear(child); }
    HRESULT accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // The helpers empty the out parameter and report that the member does not exist, the usual
    // answer for an unsupported property.
    static HRESULT clear(BSTR* text)
    {
        if (text != nullptr)
            *text = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    static HRESULT clear(VARIANT* value)
    {
        if (value != nullptr)
            VariantInit(value);
        return DISP_E_MEMBERNOTFOUND;
    }
    // The result is emptied before the child is checked, so an invalid child leaves VT_EMPTY
    // rather than a stale value.
    static HRESULT number(const VARIANT& child, VARIANT* result, LONG value)
    {
        if (result == nullptr)
            return E_INVALIDARG;
        VariantInit(result);
        if (child_id(child) != CHILDID_SELF)
            return E_INVALIDARG;
        result->vt = VT_I4;
        result->lVal = value;
        return S_OK;
    }

    HWND m_window;
};

}

extern "C" {

// Counts up to the NUL. A null pointer yields a null BSTR, not an empty one.
PLATFORM_API BSTR SysAllocString(const OLECHAR* text) noexcept
{
    if (text == nullptr)
        return nullptr;
    UINT length = 0;
    while (text[length] != 0)
        ++length;
    return SysAllocStringLen(text, length);
}

PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length) noexcept
{
    // The byte length must fit its 32-bit prefix.
    if (length > (UINT32_MAX - kLengthPrefix) / sizeof(OLECHAR) - 1)
        return nullptr;
    const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
    // One allocation holds the 4-byte prefix, the characters and a terminating NUL, which the
    // prefix does not count.
    auto* block = static_cast<unsigned char*>(std::malloc(kLengthPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    const auto byte_length = static_cast<uint32_t>(bytes);
    std::memcpy(block, &byte_length, kLengthPrefix);
    auto* characters = reinterpret_cast<OLECHAR*>(block + kLengthPrefix);
    // A null source gives a string of the requested length filled with zero characters.
    if (text != nullptr)
        std::memcpy(characters, text, bytes);
    else
        std::memset(characters, 0, bytes);
    characters[length] = 0;
    // The caller gets the address just past the prefix, which bstr_block undoes when the string is
    // freed.
    return characters;
}

PLATFORM_API void SysFreeString(BSTR text) noexcept
{
    if (text != nullptr)
        std::free(bstr_block(text));
}

PLATFORM_API UINT SysStringLen(BSTR text) noexcept
{
    if (text == nullptr)
        return 0;
    uint32_t byte_length = 0;
    std::memcpy(&byte_length, bstr_block(text), kLengthPrefix);
    // The prefix counts bytes, so a prefix of 10 means 5 characters. The terminator is never
    // included.
    return byte_length / sizeof(OLECHAR);
}

PLATFORM_API void VariantInit(VARIANT* variant) noexcept
{
    if (variant == nullptr)
        return;
    variant->vt = VT_EMPTY;
    variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
    variant->llPad = 0;
}

// Only the empty, null, I4, BSTR, dispatch and unknown types are handled. Any other type returns
// DISP_E_BADVARTYPE and leaves the variant untouched. On success the variant ends up VT_EMPTY, so
// a second clear does nothing.
PLATFORM_API HRESULT VariantClear(VARIANT* variant) noexcept
{
    if (variant == nullptr)
        return E_INVALIDARG;
    switch (variant->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
        break;
    case VT_BSTR:
        SysFreeString(variant->bstrVal);
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (variant->punkVal != nullptr)
            variant->vt == VT_DISPATCH ? variant->pdispVal->Release() : variant->punkVal->Release();
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    VariantInit(variant);
    return S_OK;
}

// Takes its own reference through QueryInterface for the requested interface, or IUnknown when
// none is given, and returns a positive token. The caller keeps its reference. Failures come back
// as HRESULTs, which are negative as LRESULTs.
PLATFORM_API LRESULT LresultFromObject(const GUID* interface_id, WPARAM /*wparam*/,
                                       void* object) noexcept
{
    if (object == nullptr)
        return E_INVALIDARG;
    auto* unknown = static_cast<IUnknown*>(object);
    IUnknown* held = nullptr;
    const HRESULT asked = unknown->QueryInterface(
        interface_id != nullptr ? *interface_id : IUnknown::IID, reinterpret_cast<void**>(&held));
    // A successful QueryInterface that still yields null is treated as having no interface.
    if (FAILED(asked) || held == nullptr)
        return E_NOINTERFACE;
    IUnknown* given_up = nullptr;
    LRESULT value = 0;
    try {
        TokenTable& table = tokens();
        const std::lock_guard lock(table.mutex);
        value = table.next++;
        table.pending.push_back(Token{value, held});
        // Unclaimed tokens are capped. With 64 pending and none claimed, the 65th token pushes out
        // token 1, whose reference is released; claiming token 1 afterwards fails with
        // E_INVALIDARG.
        if (table.pending.size() > kPendingTokens) {
            given_up = table.pending.front().object;
            table.pending.pop_front();
        }
    } catch (const std::bad_alloc&) {
        // push_back failed, so the reference taken above has no owner and is dropped here.
        held->Release();
        return E_OUTOFMEMORY;
    }
    // Outside the lock: the last release of an object may run code of its own.
    if (given_up != nullptr)
        given_up->Release();
    return value;
}

// Each token can be claimed once. Claiming removes it from the table, so repeating the same value
// fails with E_INVALIDARG.
PLATFORM_API HRESULT ObjectFromLresult(LRESULT result, REFIID iid, WPARAM /*wparam*/,
                                       void** object) noexcept
{
    if (object == nullptr)
        return E_INVALIDARG;
    *object = nullptr;
    if (result <= 0)
        return E_INVALIDARG;
    IUnknown* held = nullptr;
    {
        TokenTable& table = tokens();
        const std::lock_guard lock(table.mutex);
        for (auto it = table.pending.begin(); it != table.pending.end(); ++it) {
            if (it->value == result) {
                held = it->object;
                table.pending.erase(it);
                break;
            }
        }
    }
    if (held == nullptr)
        return E_INVALIDARG;
    // The caller may ask for a different interface than the one stored. QueryInterface adds the
    // caller's reference, and the table's reference is then released outside the lock.
    const HRESULT answer = held->QueryInterface(iid, object);
    held->Release();
    return answer;
}

// OBJID_WINDOW is served in-process by a new standard object. Any other id is asked of the window
// through WM_GETOBJECT, whose handler must answer with a token from LresultFromObject.
PLATFORM_API HRESULT AccessibleObjectFromWindow(HWND window, DWORD object_id, REFIID iid,
                                                void** object) noexcept
{
    if (object == nullptr)
        return E_INVALIDARG;
    *object = nullptr;
    if (!IsWindow(window))
        return E_INVALIDARG;
    if (object_id == static_cast<DWORD>(OBJID_WINDOW)) {
        auto* standard = new (std::nothrow) StandardWindowObject(window);
        if (standard == nullptr)
            return E_OUTOFMEMORY;
        const ComRef<IAccessible> held = ComRef<IAccessible>::adopt(standard);
        return held->QueryInterface(iid, object);
    }
    // The cast through LONG sign-extends the id, so negative ids such as OBJID_CLIENT stay
    // negative in a 64-bit LPARAM.
    const LRESULT answer =
        SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(static_cast<LONG>(object_id)));
    // Zero means the window gave no object, and a negative value is an HRESULT failure.
    if (answer <= 0)
        return E_FAIL;
    return ObjectFromLresult(answer, iid, 0, object);
}
}
