/*
 * Tests the BSTR and VARIANT helpers, the LRESULT tokens that carry an object across WM_GETOBJECT,
 * and AccessibleObjectFromWindow. CountedObject stands in for any object a window hands out, and
 * each test reads its reference count after a step to see whether a call kept, passed on or
 * released a reference. The token tests show that LresultFromObject takes one reference,
 * ObjectFromLresult hands that same reference to whoever claims it, and a token can be claimed
 * only once. The window tests install a WM_GETOBJECT handler through the recorder and read the
 * client and the standard window object back through it.
 */
#include "platform/accessibility.h"
#include "platform/user_windows.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace accessibility_tests {
namespace {

using user_test::recorder;
using user_test::WindowTest;

// An object that counts its references and answers IDispatch (nothing of it is called):
// what a window hands its clients, as far as the handing over goes.
class CountedObject final : public IDispatch {
public:
    // The out pointer is cleared first, so a refused interface leaves null behind. On success the
    // added reference belongs to the caller, which is what the counts checked in the tests below
    // depend on.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        if (iid == IUnknown::IID)
            *object = static_cast<IUnknown*>(this);
        else if (iid == IDispatch::IID)
            *object = static_cast<IDispatch*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Returns the new count.
    ULONG AddRef() override { return ++references; }
    // Never deletes, because the object lives on the stack. The count can fall to zero and be read
    // afterwards.
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // Lives on the test's stack: only the count matters.
    std::atomic<ULONG> references{0};
};

// Takes the length from SysStringLen instead of stopping at the first zero, so embedded NULs take
// part in the comparison.
std::u16string text_of(BSTR text)
{
    return std::u16string(text, SysStringLen(text));
}

// The rows cover ordinary text, the empty string, a NUL inside the text, and a null source, which
// is expected to give length zero characters. Every row also checks the terminating zero one past
// the length.
TEST(Bstr, KeepsItsLengthAndEveryCharacter)
{
    struct Row {
        const char* name;
        const char16_t* text;
        UINT length;
        std::u16string expected;
    };
    const Row rows[] = {
        {"plain", u"LqHeader", 8, u"LqHeader"},
        {"empty", u"", 0, u""},
        {"a NUL inside", u"a\0b", 3, std::u16string(u"a\0b", 3)},
        {"no text: zeros", nullptr, 2, std::u16string(2, u'\0')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BSTR text = SysAllocStringLen(row.text, row.length);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(SysStringLen(text), row.length);
        EXPECT_EQ(text_of(text), row.expected);
        EXPECT_EQ(text[row.length], u'\0');
        SysFreeString(text);
    }
    const BSTR copy = SysAllocString(u"Caption");
    EXPECT_EQ(text_of(copy), u"Caption");
    SysFreeString(copy);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // A length of 0x7FFFFFFF characters is expected to be refused with null rather than allocated.
    EXPECT_EQ(SysAllocStringLen(u"", 0x7FFFFFFFu), nullptr);
}

// The variant is filled by hand and given the single reference from AddRef. Clearing must Release
// it, bringing the count back to zero, and must leave VT_EMPTY.
TEST(Variant, ClearingReleasesWhatItHolds)
{
    CountedObject object;
    VARIANT held;
    held.vt = VT_DISPATCH;
    held.pdispVal = &object;
    object.AddRef();
    EXPECT_EQ(VariantClear(&held), S_OK);
    EXPECT_EQ(held.vt, VT_EMPTY);
    EXPECT_EQ(object.references.load(), 0u);

    held.vt = VT_BSTR;
    held.bstrVal = SysAllocString(u"name");
    EXPECT_EQ(VariantClear(&held), S_OK);
    EXPECT_EQ(held.vt, VT_EMPTY);

    // An unknown type is expected to be rejected with DISP_E_BADVARTYPE and to leave the variant
    // untouched, including vt.
    held.vt = 12345;
    held.lVal = 7;
    EXPECT_EQ(VariantClear(&held), DISP_E_BADVARTYPE);
    EXPECT_EQ(held.vt, 12345);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

// The token itself holds one reference (count 1). A claim passes that reference on rather than
// adding another, so the count stays at 1 until the claimer releases it.
TEST(Tokens, HoldTheirObjectUntilClaimedOnce)
{
    CountedObject object;
    const LRESULT token = LresultFromObject(&IDispatch::IID, 0, static_cast<IDispatch*>(&object));
    ASSERT_GT(token, 0);
    EXPECT_EQ(object.references.load(), 1u);

    IDispatch* claimed = nullptr;
    EXPECT_EQ(ObjectFromLresult(token, IDispatch::IID, 0, reinterpret_cast<void**>(&claimed)),
              S_OK);
    EXPECT_EQ(claimed, &object);
    EXPECT_EQ(object.references.load(), 1u);
    claimed->Release();

    void* again = &object;
    // A second claim of the same token fails and nulls the out pointer. Zero and negative values
    // are no tokens at all.
    EXPECT_EQ(ObjectFromLresult(token, IDispatch::IID, 0, &again), E_INVALIDARG);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(ObjectFromLresult(0, IDispatch::IID, 0, &again), E_INVALIDARG);
    EXPECT_EQ(ObjectFromLresult(-5, IDispatch::IID, 0, &again), E_INVALIDARG);

    // A claim for an interface the object lacks uses the token up all the same.
    const LRESULT other = LresultFromObject(nullptr, 0, static_cast<IUnknown*>(&object));
    EXPECT_EQ(ObjectFromLresult(other, IEnumVARIANT::IID, 0, &again), E_NOINTERFACE);
    EXPECT_EQ(object.references.load(), 0u);

    // A null object, or an interface the object does not answer, makes LresultFromObject fail at
    // once. The count staying at zero shows that no reference is kept.
    EXPECT_EQ(LresultFromObject(&IDispatch::IID, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(LresultFromObject(&IAccessible::IID, 0, static_cast<IUnknown*>(&object)),
              E_NOINTERFACE);
    EXPECT_EQ(object.references.load(), 0u);
}

// The oldest token plus 63 newer ones are 64 unclaimed tokens, and first still holds its
// reference. The 65th token makes the platform give up the oldest, which releases first to zero
// and makes its token unclaimable. All 64 newer tokens remain claimable, and releasing each brings
// later back to zero.
TEST(Tokens, TheOldestUnclaimedTokenIsGivenUpWhen64NewerOnesWait)
{
    CountedObject first;
    CountedObject later;
    const LRESULT oldest = LresultFromObject(nullptr, 0, static_cast<IUnknown*>(&first));
    std::vector<LRESULT> newer;
    for (int i = 0; i < 63; ++i)
        newer.push_back(LresultFromObject(nullptr, 0, static_cast<IUnknown*>(&later)));
    EXPECT_EQ(first.references.load(), 1u);
    newer.push_back(LresultFromObject(nullptr, 0, static_cast<IUnknown*>(&later)));
    EXPECT_EQ(first.references.load(), 0u);
    void* object = nullptr;
    EXPECT_EQ(ObjectFromLresult(oldest, IUnknown::IID, 0, &object), E_INVALIDARG);
    for (const LRESULT token : newer) {
        ASSERT_EQ(ObjectFromLresult(token, IUnknown::IID, 0, &object), S_OK);
        static_cast<IUnknown*>(object)->Release();
    }
    EXPECT_EQ(later.references.load(), 0u);
}

class WindowObjects : public WindowTest {
protected:
    // The window answers WM_GETOBJECT for its client with the object.
    void serve(HWND window, IUnknown* object)
    {
        // The handler answers only OBJID_CLIENT, and returns 0 (not handled) for any other object
        // id. The object ids are negative LONG values carried in the LPARAM, so the comparison
        // truncates to LONG first. The WPARAM is passed through to LresultFromObject.
        recorder().handlers[{window, WM_GETOBJECT}] = [object](HWND, UINT, WPARAM wparam,
                                                               LPARAM lparam) {
            return static_cast<LONG>(lparam) == OBJID_CLIENT
                       ? LresultFromObject(&IDispatch::IID, wparam, object)
                       : 0;
        };
    }

    // Asks a property of CHILDID_SELF through the member pointer and expects success and a VT_I4
    // result. The value is returned even when those expectations fail, so a failure shows up as a
    // wrong number too.
    static LONG number(IAccessible* object, HRESULT (IAccessible::*call)(VARIANT, VARIANT*))
    {
        VARIANT self;
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VARIANT value;
        EXPECT_EQ((object->*call)(self, &value), S_OK);
        EXPECT_EQ(value.vt, VT_I4);
        return value.lVal;
    }
};

TEST_F(WindowObjects, AWindowsClientObjectIsWhatItAnswersWmGetObject)
{
    CountedObject client;
    const HWND window = make_window(WS_OVERLAPPEDWINDOW, RECT{10, 20, 210, 120});
    ASSERT_NE(window, nullptr);
    void* object = &client;
    // Nothing answers WM_GETOBJECT yet, so the call fails with E_FAIL and overwrites the out
    // pointer with null.
    EXPECT_EQ(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IDispatch::IID,
                                         &object),
              E_FAIL);
    EXPECT_EQ(object, nullptr);

    serve(window, static_cast<IDispatch*>(&client));
    ASSERT_EQ(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IDispatch::IID,
                                         &object),
              S_OK);
    // The client comes back as the very same object, holding just the one reference that went
    // through the token.
    EXPECT_EQ(object, static_cast<IDispatch*>(&client));
    EXPECT_EQ(client.references.load(), 1u);
    static_cast<IDispatch*>(object)->Release();

    // A null window and a null out pointer are both refused with E_INVALIDARG.
    EXPECT_EQ(AccessibleObjectFromWindow(nullptr, static_cast<DWORD>(OBJID_CLIENT), IDispatch::IID,
                                         &object),
              E_INVALIDARG);
    EXPECT_EQ(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IDispatch::IID,
                                         nullptr),
              E_INVALIDARG);
}

TEST_F(WindowObjects, AWindowsStandardObjectShowsTheWindowAndHoldsItsClient)
{
    CountedObject client;
    const HWND parent = make_window(WS_OVERLAPPEDWINDOW, RECT{10, 20, 210, 120});
    const HWND window = make_window(WS_CHILD, RECT{5, 6, 55, 36}, parent);
    ASSERT_NE(window, nullptr);
    serve(window, static_cast<IDispatch*>(&client));
    IAccessible* standard = nullptr;
    // OBJID_WINDOW asks for the standard object that the platform builds itself, not anything the
    // handler returns.
    ASSERT_EQ(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_WINDOW), IAccessible::IID,
                                         reinterpret_cast<void**>(&standard)),
              S_OK);
    EXPECT_EQ(number(standard, &IAccessible::get_accRole), ROLE_SYSTEM_WINDOW);
    // The object reports invisible until both the parent and the child are shown, and after that
    // no state bits at all.
    EXPECT_EQ(number(standard, &IAccessible::get_accState), STATE_SYSTEM_INVISIBLE);
    ShowWindow(parent, SW_SHOW);
    ShowWindow(window, SW_SHOW);
    EXPECT_EQ(number(standard, &IAccessible::get_accState), 0);

    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    EXPECT_EQ(standard->get_accName(self, &name), S_OK);
    // The name is expected to be u"test" for both the child and the parent windows.
    EXPECT_EQ(text_of(name), u"test");
    SysFreeString(name);

    RECT frame{};
    GetWindowRect(window, &frame);
    LONG left = 0;
    LONG top = 0;
    LONG width = 0;
    LONG height = 0;
    // The position must match GetWindowRect. The size comes from RECT{5, 6, 55, 36}: 55 - 5 = 50
    // wide and 36 - 6 = 30 high.
    EXPECT_EQ(standard->accLocation(&left, &top, &width, &height, self), S_OK);
    EXPECT_EQ(left, frame.left);
    EXPECT_EQ(top, frame.top);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 30);

    LONG children = 0;
    EXPECT_EQ(standard->get_accChildCount(&children), S_OK);
    // The single child is the client object, fetched from the window's WM_GETOBJECT answer. Once
    // held is released the count is zero, so no reference is left behind in the standard object.
    EXPECT_EQ(children, 1);
    VARIANT first;
    first.vt = VT_I4;
    first.lVal = 1;
    IDispatch* held = nullptr;
    EXPECT_EQ(standard->get_accChild(first, &held), S_OK);
    EXPECT_EQ(held, static_cast<IDispatch*>(&client));
    held->Release();
    EXPECT_EQ(client.references.load(), 0u);

    IDispatch* above = nullptr;
    EXPECT_EQ(standard->get_accParent(&above), S_OK);
    ASSERT_NE(above, nullptr);
    IAccessible* parent_object = nullptr;
    ASSERT_EQ(above->QueryInterface(IAccessible::IID, reinterpret_cast<void**>(&parent_object)),
              S_OK);
    EXPECT_EQ(parent_object->get_accName(self, &name), S_OK);
    EXPECT_EQ(text_of(name), u"test");
    SysFreeString(name);
    IDispatch* top_parent = nullptr;
    // The parent is a top-level window, so its own parent is reported as none, with S_FALSE and a
    // null pointer.
    EXPECT_EQ(parent_object->get_accParent(&top_parent), S_FALSE);
    EXPECT_EQ(top_parent, nullptr);
    parent_object->Release();
    above->Release();
    standard->Release();
}

}
}
