/*
 * Tests the shared start-up of the list-view common units and several of their helpers: a scope
 * object that sets up and tears down process-wide globals, the same start through a unit registry,
 * counted library loading, a theme manager with no themes opened, method-pointer and interface
 * helpers, and callback stubs. The unit globals are shared by the whole process, so the first test
 * expects them to be null before its scope opens and null again after it closes.
 */
#include "listview/common/check_bound_manager.h"
#include "listview/common/common_units.h"
#include "listview/common/counted_libraries.h"
#include "listview/common/memory_stream_helper.h"
#include "listview/common/object_helpers.h"
#include "listview/common/pidl_manager.h"
#include "listview/common/theme_manager.h"

#include "framework/controls.h"
#include "framework/graphics.h"
#include "framework/sysutils.h"
#include "platform/clipboard.h"
#include "platform/module_loading.h"
#include "platform/user_paint.h"

#include <gtest/gtest.h>

#include <set>

namespace units_tests {

using namespace vistrel::listview;

TEST(CommonUnits, StartAndStopOnceWhateverTheNesting)
{
    // No unit may be started yet; a test that left the globals set would fail here.
    EXPECT_EQ(GlobalMemoryStreamHelper, nullptr);
    {
        TLqCommonUnitsScope outer;
        ASSERT_NE(GlobalMemoryStreamHelper, nullptr);
        ASSERT_NE(GlobalCheckBoundManager, nullptr);
        ASSERT_NE(GlyphFont, nullptr);
        EXPECT_EQ(GlyphFont->Name(), QStringLiteral("marlett"));
        // A set drops duplicates, so a size of 4 shows that each unit holds its own PIDL manager,
        // and a null count of 0 shows that none is missing.
        const std::set<TLqCommonPIDLManager*> managers{
            LQCommonUtilities::GlobalPIDLManager, LQDataObject::GlobalPIDLManager,
            LQCommonObjects::GlobalPIDLManager, LQThreadManager::GlobalPIDLManager};
        EXPECT_EQ(managers.size(), 4u);
        EXPECT_EQ(managers.count(nullptr), 0u);
        EXPECT_EQ(LQResources::Texts.size(), 28u);
        EXPECT_EQ(LQCommonUtilities::Texts.size(), 6u);
        EXPECT_EQ(LQShellTypes::NetworkProviderNames.front(), std::string("WNNC_NET_MSNET"));
        EXPECT_EQ(LQShellTypes::NetworkProviderNames.back(), std::string("WNNC_NET_QUINCY"));
        // Registering a name that is already registered returns the same format number, so this
        // checks that the unit registered this exact name.
        EXPECT_EQ(LQDataObject::CF_SHELLIDLIST, RegisterClipboardFormatA("Shell IDList Array"));
        // Ten distinct values show that no two formats collide; the set is sorted, so begin() is
        // the smallest, and registered formats lie at 0xC000 or above.
        const std::set<uint16_t> formats{
            LQDataObject::CF_SHELLIDLIST,         LQDataObject::CF_LOGICALPERFORMEDDROPEFFECT,
            LQDataObject::CF_PREFERREDDROPEFFECT, LQDataObject::CF_PERFORMEDDROPEFFECT,
            LQDataObject::CF_PASTESUCCEEDED,      LQDataObject::CF_INSHELLDRAGLOOP,
            LQDataObject::CF_SHELLIDLISTOFFSET,   LQDataObject::CF_FILECONTENTS,
            LQDataObject::CF_FILEGROUPDESCRIPTOR, LQDataObject::CF_FILEGROUPDESCRIPTORW};
        EXPECT_EQ(formats.size(), 10u);
        EXPECT_GE(*formats.begin(), 0xC000u);

        // One bound is recorded before the nested scope, so a count still at 1 afterwards shows
        // the nested start neither replaced nor cleared the manager.
        GlobalCheckBoundManager->CheckBound(8);
        {
            TLqCommonUnitsScope inner;
            EXPECT_EQ(GlobalCheckBoundManager->Count(), 1) << "a second start sets nothing up";
        }
        ASSERT_NE(GlobalCheckBoundManager, nullptr) << "nor does its stop tear anything down";
        EXPECT_EQ(GlobalCheckBoundManager->Count(), 1);
    }
    // Only the outermost scope ends the units: the globals are null again and the texts are
    // emptied.
    EXPECT_EQ(GlobalMemoryStreamHelper, nullptr);
    EXPECT_EQ(GlobalCheckBoundManager, nullptr);
    EXPECT_EQ(GlyphFont, nullptr);
    EXPECT_EQ(LQThreadManager::GlobalPIDLManager, nullptr);
    EXPECT_TRUE(LQResources::Texts.empty());
}

TEST(CommonUnits, RegisterWithTheProgramsUnits)
{
    // The same start and stop through a registry: InitializeAll sets up the globals and
    // FinalizeAll clears them.
    fw::UnitRegistry registry;
    RegisterCommonUnits(registry);
    registry.InitializeAll();
    EXPECT_NE(GlobalMemoryStreamHelper, nullptr);
    registry.FinalizeAll();
    EXPECT_EQ(GlobalMemoryStreamHelper, nullptr);
}

// The plain LoadLibraryA holds one module reference that the counted list does not own, so the
// list's unload has to leave it in place.
TEST(CountedLibraries, LoadOnceAndFreeTheirOwnReferencesOnly)
{
    // A reference of someone else's, which the list must leave alone.
    const HMODULE outside = LoadLibraryA("platform_test_module.dll");
    ASSERT_NE(outside, nullptr);
    const HMODULE first = LoadLibraryCounted("platform_test_module.dll");
    ASSERT_NE(first, nullptr);
    // The name differs only in case, yet the call returns the same module and the list keeps one
    // entry with ReferenceCount 2.
    EXPECT_EQ(LoadLibraryCounted("PLATFORM_TEST_MODULE.DLL"), first);
    ASSERT_EQ(LoadedLibraries().size(), 1u);
    EXPECT_EQ(LoadedLibraries()[0].ReferenceCount, 2);
    EXPECT_EQ(LoadLibraryCounted("no_such_module.dll"), nullptr);
    EXPECT_EQ(LoadedLibraries().size(), 1u) << "a failure is not recorded";
    EXPECT_EQ(first, outside);
    // Releases only the list's own references; the outside one remains, so the first FreeLibrary
    // succeeds and the second fails because the module has already gone.
    UnloadAllLibraries();
    EXPECT_TRUE(LoadedLibraries().empty());
    EXPECT_TRUE(FreeLibrary(outside)) << "the outside reference is still there";
    EXPECT_FALSE(FreeLibrary(outside)) << "and it was the last";
}

// ThemesLoad runs once before the control has a window and twice after it. No theme is opened
// either time, but the window's frame is invalidated.
TEST(ThemeManager, OpensNothingAndRedrawsTheOwnersFrame)
{
    fw::TCustomControl control(nullptr);
    control.SetBounds(0, 0, 50, 40);
    TLqCommonThemeManager themes(&control);
    themes.ThemesLoad();
    EXPECT_FALSE(control.HandleAllocated()) << "no window, nothing to do";
    // Reading Handle creates the window; ValidateRect then clears any pending paint, so an update
    // region found afterwards can only come from ThemesLoad.
    const HWND window = control.Handle();
    ValidateRect(window, nullptr);
    themes.ThemesLoad();
    themes.ThemesLoad();
    EXPECT_FALSE(themes.Loaded());
    EXPECT_EQ(themes.ButtonTheme(), nullptr);
    EXPECT_EQ(themes.ExplorerBarTheme(), nullptr);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << "the window is to be drawn again";
    themes.ThemesFree();
    EXPECT_FALSE(themes.Loaded());
}

namespace {

// Two methods with the same signature on one class, so a method reference can differ by object
// alone or by method alone.
class Answering : public fw::TInterfacedObject {
public:
    void handler(int) {}
    void other(int) {}
};

}

TEST(ObjectHelpers, MethodsInterfacesAndThePlatform)
{
    Answering a;
    Answering b;
    EXPECT_TRUE(SameMethodPointer(TMethodRef::Of(&a, &Answering::handler),
                                  TMethodRef::Of(&a, &Answering::handler)));
    EXPECT_FALSE(SameMethodPointer(TMethodRef::Of(&a, &Answering::handler),
                                   TMethodRef::Of(&b, &Answering::handler)));
    EXPECT_FALSE(SameMethodPointer(TMethodRef::Of(&a, &Answering::handler),
                                   TMethodRef::Of(&a, &Answering::other)));

    auto object = fw::NewInterfaced<Answering>();
    void* answer = nullptr;
    EXPECT_TRUE(QueryObjectInterface(object.get(), fw::IUnknown::IID, answer));
    ASSERT_NE(answer, nullptr);
    static_cast<fw::IUnknown*>(answer)->Release();
    // The query fails for an unsupported interface, for a null object and for an object that is
    // not interfaced.
    EXPECT_FALSE(QueryObjectInterface(object.get(), IShellFolder::IID, answer));
    EXPECT_FALSE(QueryObjectInterface(nullptr, fw::IUnknown::IID, answer));
    fw::TList plain;
    EXPECT_FALSE(QueryObjectInterface(&plain, fw::IUnknown::IID, answer));
    EXPECT_TRUE(ObjectSupports(object.get(), fw::IUnknown::IID));
    EXPECT_FALSE(ObjectSupports(object.get(), IShellFolder::IID));
    EXPECT_EQ(object->RefCount(), 1) << "what was asked for is given back";

    EXPECT_TRUE(IsUnicodePlatform());
    EXPECT_TRUE(IsWindows2000OrLater());
    EXPECT_FALSE(IsWindowsNT4());
}

TEST(CallbackStubs, ReachTheObjectsMethod)
{
    struct Counter {
        int total = 0;
        int add(int amount)
        {
            total += amount;
            return total;
        }
    } counter;
    // The stub calls add on counter, so the totals add up (2, then 2 + 3 = 5); FreeCallbackStub
    // leaves the std::function empty.
    std::function<int(int)> stub = CreateCallbackStub(&counter, &Counter::add);
    EXPECT_EQ(stub(2), 2);
    EXPECT_EQ(stub(3), 5);
    FreeCallbackStub(stub);
    EXPECT_FALSE(stub);
}

}
