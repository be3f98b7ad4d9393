// The popup, popup-list and cycle gadget classes driven through their methods in a
// hidden window: where a popup goes, its hooks, the popup list's window, its keys and
// its choice, and the cycle's stepping and drop-down.

#include "osmark/cycle_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/hooks.h"
#include "osmark/list_gadgets.h"
#include "osmark/menus.h"
#include "osmark/messages.h"
#include "osmark/popup_gadgets.h"
#include "osmark/tags.h"
#include "osmark/windows.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace popup_gadget_tests {

namespace {

// Treats the object pointer as its gadget so that the tests can read gg_Flags and gg_Activation
// directly.
Gadget* gadget_of(Object* object)
{
    return reinterpret_cast<Gadget*>(object);
}

// Reads one attribute through GetAttr; it gives 0 if GetAttr leaves the value untouched.
uintptr_t attribute(Object* object, uint32_t tag)
{
    uintptr_t value = 0;
    GetAttr(tag, object, &value);
    return value;
}

// One notification that the fixture's hook kept; only notifications that carry LISTGA_Clicked or
// CYCLEGA_Active are recorded.
struct Notice {
    // Whether the notification carried LISTGA_Clicked; clicked_index is that tag's data, or -1
    // when the tag was absent.
    bool clicked;
    intptr_t clicked_index;
    // Whether the notification carried CYCLEGA_Active; active_index is that tag's data, or -1 when
    // the tag was absent.
    bool active;
    intptr_t active_index;
};

// Labels as tag data, ended by a 0 entry; the gadgets count the entries before it, so this gives
// three.
constexpr uintptr_t kAbc[] = {reinterpret_cast<uintptr_t>("Alpha"),
                              reinterpret_cast<uintptr_t>("Beta"),
                              reinterpret_cast<uintptr_t>("Gamma"), 0};
// Four labels ended by 0, so the tests can step down twice from entry 1 and reach the last entry,
// 3.
constexpr uintptr_t kFour[] = {
    reinterpret_cast<uintptr_t>("one"), reinterpret_cast<uintptr_t>("two"),
    reinterpret_cast<uintptr_t>("three"), reinterpret_cast<uintptr_t>("four"), 0};

// A gadget of the test's class in a hidden window of 400 x 300, driven through its
// methods with a context over the window; its notifications are recorded.
class PopupFixture : public ::testing::Test {
protected:
    // Drains first so that messages posted by an earlier test don't show up in this test's
    // pending_of checks.
    void SetUp() override
    {
        window_test::drain();
        m_window =
            OpenWindow(WA_InnerWidth, 400, WA_InnerHeight, 300, WA_IDCMP, IDCMP_GadgetReleased);
        ASSERT_NE(m_window, nullptr);
        // The context covers the whole client area of the window, so gadget methods that take it
        // place popups relative to this window.
        m_context.gc_Window = m_window;
        m_context.gc_RPort = m_window->win_RPort;
        m_context.gc_Width = m_window->win_ClientWidth;
        m_context.gc_Height = m_window->win_ClientHeight;
        // Every gadget made through make() gets this hook as GA_Hook, so each notification from
        // the gadget, and from a cycle gadget's labels' list, arrives here.
        m_hook.h_Entry = [](Hook* hook, void* /*object*/, void* message) -> uintptr_t {
            auto* self = reinterpret_cast<PopupFixture*>(hook->h_Data);
            const auto* tags = static_cast<UpdateMsg*>(message)->um_AttrList;
            const TagItem* clicked = FindTagItem(LISTGA_Clicked, tags);
            const TagItem* active = FindTagItem(CYCLEGA_Active, tags);
            // The hook goes to the labels' list too, which tells of its scrolling.
            if (clicked == nullptr && active == nullptr)
                return 0;
            self->m_notices.push_back(
                Notice{clicked != nullptr,
                       clicked != nullptr ? static_cast<intptr_t>(clicked->ti_Data) : -1,
                       active != nullptr,
                       active != nullptr ? static_cast<intptr_t>(active->ti_Data) : -1});
            return 0;
        };
        // The hook finds the fixture again through h_Data, since h_Entry is a captureless lambda.
        m_hook.h_Data = reinterpret_cast<uintptr_t>(this);
    }
    void TearDown() override
    {
        // Disposes whatever make() built last, then closes the window that owns any popup window,
        // then drains its messages.
        DisposeObject(m_object);
        CloseWindow_(m_window);
        window_test::drain();
    }
    // Builds a new gadget of the named class in place of the old one, so a test may call it once
    // for each of its cases.
    Object* make(const char* class_name, std::vector<TagItem> tags)
    {
        // The defaults go first, which puts the button at x 100 .. 200 and y 50 .. 70. A caller's
        // own GA_Width, as in the narrow-button test, then comes after the default.
        tags.insert(tags.begin(), {{GA_Left, 100}, {GA_Top, 50}, {GA_Width, 100}, {GA_Height, 20}});
        // The recording hook and the end tag are appended last, after the caller's tags.
        tags.push_back({GA_Hook, reinterpret_cast<uintptr_t>(&m_hook)});
        tags.push_back({TagEnd, 0});
        DisposeObject(m_object);
        m_object = NewObjectA(nullptr, class_name, tags.data());
        return m_object;
    }
    // Sends one input to the gadget as a gpInput. The default point (110, 60) lies inside the
    // button, and the result is the GMR_ code that the method returns.
    uintptr_t send(uint32_t method, uint32_t message_class, uint32_t code, int32_t x = 110,
                   int32_t y = 60, uint32_t qualifier = 0)
    {
        IDCMPMsg input{};
        input.im_Class = message_class;
        input.im_Code = code;
        input.im_Qualifier = qualifier;
        input.im_MouseX = x;
        input.im_MouseY = y;
        input.im_Window = m_window;
        // The method writes its termination value into m_termination, which tests read after a
        // verify.
        gpInput message{method, &m_context, &input, &m_termination, x, y};
        return DoMethodA(m_object, reinterpret_cast<Msg*>(&message));
    }
    // A left press at x 150, the middle of the button, which is on a cycle gadget's label rather
    // than its glyph.
    uintptr_t press(uint32_t method = GM_GOACTIVE, int32_t x = 150)
    {
        return send(method, IDCMP_MouseButton, MOUSECODE_LEFTDOWN, x);
    }
    uintptr_t key(uint32_t code) { return send(GM_HANDLEINPUT, IDCMP_KeyCode, code); }
    // Asks the gadget where its popup would go (PM_BOX) without opening anything.
    RectangleBox box()
    {
        RectangleBox result{};
        pmBox message{PM_BOX, &m_context, &result};
        DoMethodA(m_object, reinterpret_cast<Msg*>(&message));
        return result;
    }
    void open()
    {
        pmOpen message{PM_OPEN, &m_context};
        DoMethodA(m_object, reinterpret_cast<Msg*>(&message));
    }
    // Returns the close method's answer, which for a popup with a close hook is that hook's
    // answer.
    uintptr_t close(uintptr_t accept)
    {
        pmClose message{PM_CLOSE, &m_context, accept};
        return DoMethodA(m_object, reinterpret_cast<Msg*>(&message));
    }
    // Clears every mark, then marks one entry, so exactly one entry is marked afterwards.
    void mark(intptr_t entry)
    {
        lmMark off{LM_MARK, nullptr, LISTENTRY_ALL, LISTMARK_OFF, nullptr};
        DoMethodA(m_object, reinterpret_cast<Msg*>(&off));
        lmMark on{LM_MARK, nullptr, entry, LISTMARK_ON, nullptr};
        DoMethodA(m_object, reinterpret_cast<Msg*>(&on));
    }
    // The first marked entry, or -1 when LM_NEXTMARKED finds none.
    intptr_t marked()
    {
        intptr_t index = -1;
        lmNextMarked next{LM_NEXTMARKED, nullptr, &index};
        DoMethodA(m_object, reinterpret_cast<Msg*>(&next));
        return index;
    }
    // The popup window that the test window owns, or NULL.
    Window* popup_window()
    {
        // The callback overwrites found with each window it is handed, so the result is the last
        // window it was given.
        Window* found = nullptr;
        WalkWindows(
            m_window, 0,
            [](Window* window, void* data) {
                *static_cast<Window**>(data) = window;
                return 1;
            },
            &found);
        return found;
    }
    // A popup window that exists but is hidden, as after a close, counts as not shown.
    bool popup_shown()
    {
        Window* window = popup_window();
        return window != nullptr && (window->win_Flags & WFLG_VISIBLE) != 0;
    }
    // GFLG_SELECTED is the open state that these tests check on the button.
    bool is_selected() const { return (gadget_of(m_object)->gg_Flags & GFLG_SELECTED) != 0; }

    Window* m_window = nullptr;
    GadgetContext m_context{};
    Object* m_object = nullptr;
    // A sentinel that no method result matches, so a test can tell when a method wrote a
    // termination value.
    int32_t m_termination = -99;
    Hook m_hook{};
    std::vector<Notice> m_notices;
};

// ---- popupgclass ----------------------------------------------------------------------------

using PopupBoxes = PopupFixture;

// Expected boxes follow from the 100 x 20 button. For "below, centred" with width 150, x0 = 100 +
// (100 - 150) / 2 = 75 and y0 = 70, the button's bottom. In the odd case, y0 = 50 + (20 - 25) / 2
// = 48, because the division truncates -2.5 to -2.
TEST_F(PopupBoxes, PlaceBitsAndFixedCornersPutTheBoxAroundTheButton)
{
    // The button spans x 100 .. 200 and y 50 .. 70.
    struct Case {
        const char* name;
        uint32_t place;
        int32_t width;
        int32_t height;
        int32_t fixed_left;
        int32_t fixed_top;
        RectangleBox expected;
    };
    // A width or height of 0 takes the button's own size: "above, ending with the button" spans y
    // 30 .. 50 and x 50 .. 200. A non-zero fixed left or top puts the box's corner at (7, 9).
    const Case cases[] = {
        {"above, ending with the button", 0x4 | 0x80, 150, 0, 0, 0, {50, 30, 200, 50}},
        {"below, centred", 0, 150, 40, 0, 0, {75, 70, 225, 110}},
        {"below, starting with the button", 0x20, 150, 40, 0, 0, {100, 70, 250, 110}},
        {"left, starting with the button", 0x1 | 0x20, 60, 40, 0, 0, {40, 50, 100, 90}},
        {"right, ending with the button", 0x2 | 0x80, 60, 40, 0, 0, {200, 30, 260, 70}},
        {"right, centred, odd difference", 0x2, 60, 25, 0, 0, {200, 48, 260, 73}},
        {"the gadget's own size", 0, 0, 0, 0, 0, {100, 70, 200, 90}},
        {"fixed corner", 0x4, 150, 40, 7, 9, {7, 9, 157, 49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(make("popupgclass", {{POPUPA_Place, c.place},
                                       {POPUPA_Width, static_cast<uintptr_t>(c.width)},
                                       {POPUPA_Height, static_cast<uintptr_t>(c.height)},
                                       {POPUPA_Left, static_cast<uintptr_t>(c.fixed_left)},
                                       {POPUPA_Top, static_cast<uintptr_t>(c.fixed_top)}}),
                  nullptr);
        const RectangleBox b = box();
        EXPECT_EQ(b.x0, c.expected.x0);
        EXPECT_EQ(b.y0, c.expected.y0);
        EXPECT_EQ(b.x1, c.expected.x1);
        EXPECT_EQ(b.y1, c.expected.y1);
        // The place bits read back exactly as they were given.
        EXPECT_EQ(attribute(m_object, POPUPA_Place), c.place);
    }
}

// Counts the hook calls; the answers are what each hook returns. An open answer of 0 leaves the
// popup closed, and a non-zero close answer keeps it open.
struct HookLog {
    int opens = 0;
    int closes = 0;
    uintptr_t open_answer = 1;
    uintptr_t close_answer = 0;
};

uintptr_t log_open(Hook* hook, void* /*object*/, void* /*message*/)
{
    auto* log = reinterpret_cast<HookLog*>(hook->h_Data);
    ++log->opens;
    return log->open_answer;
}

uintptr_t log_close(Hook* hook, void* /*object*/, void* /*message*/)
{
    auto* log = reinterpret_cast<HookLog*>(hook->h_Data);
    ++log->closes;
    return log->close_answer;
}

using PopupHooks = PopupFixture;

// The press stays active even when the open hook refuses; only GFLG_SELECTED shows whether the
// popup opened.
TEST_F(PopupHooks, TheOpenHookDecidesAndAPressOnTheOpenButtonClosesIt)
{
    HookLog log;
    Hook open_hook{{nullptr, nullptr}, &log_open, nullptr, reinterpret_cast<uintptr_t>(&log)};
    Hook close_hook{{nullptr, nullptr}, &log_close, nullptr, reinterpret_cast<uintptr_t>(&log)};
    ASSERT_NE(make("popupgclass", {{POPUPA_OpenHook, reinterpret_cast<uintptr_t>(&open_hook)},
                                   {POPUPA_CloseHook, reinterpret_cast<uintptr_t>(&close_hook)}}),
              nullptr);

    log.open_answer = 0;
    EXPECT_EQ(press(), GMR_MEACTIVE);
    EXPECT_EQ(log.opens, 1);
    EXPECT_FALSE(is_selected());

    log.open_answer = 1;
    EXPECT_EQ(press(), GMR_MEACTIVE);
    EXPECT_EQ(log.opens, 2);
    EXPECT_TRUE(is_selected());
    // With the toggle, which is on by default here, an open button stays enabled so that a second
    // press can reach it.
    EXPECT_EQ(gadget_of(m_object)->gg_Flags & GFLG_DISABLED, 0u);

    // A refusing close hook keeps it open; the toggle then closes it on a press.
    log.close_answer = 7;
    // The close hook's answer comes back from PM_CLOSE unchanged, and a non-zero answer leaves the
    // popup selected.
    EXPECT_EQ(close(0), 7u);
    EXPECT_TRUE(is_selected());
    log.close_answer = 0;
    // The press on the open button runs the close hook a second time (closes becomes 2) without
    // calling the open hook again, and the gadget also stops being the active gadget.
    EXPECT_EQ(press(GM_HANDLEINPUT), GMR_MEACTIVE);
    EXPECT_EQ(log.opens, 2);
    EXPECT_EQ(log.closes, 2);
    EXPECT_FALSE(is_selected());
    EXPECT_EQ(gadget_of(m_object)->gg_Activation & GACT_ACTIVEGADGET, 0u);
}

// With POPUPA_Toggle set to 0, an open popup disables its button, and only deactivation clears
// both the disabled and the selected flags.
TEST_F(PopupHooks, WithoutTheToggleTheButtonIsDisabledWhileOpen)
{
    HookLog log;
    Hook open_hook{{nullptr, nullptr}, &log_open, nullptr, reinterpret_cast<uintptr_t>(&log)};
    ASSERT_NE(make("popupgclass", {{POPUPA_OpenHook, reinterpret_cast<uintptr_t>(&open_hook)},
                                   {POPUPA_Toggle, 0}}),
              nullptr);
    open();
    EXPECT_NE(gadget_of(m_object)->gg_Flags & GFLG_DISABLED, 0u);
    open();
    EXPECT_TRUE(is_selected()) << "a second open does not close without the toggle";
    GadgetGoInactive(m_window, gadget_of(m_object), 0);
    EXPECT_EQ(gadget_of(m_object)->gg_Flags & (GFLG_DISABLED | GFLG_SELECTED), 0u);
}

// Without an open hook or a popup menu the press is still taken, but nothing becomes selected.
TEST_F(PopupHooks, WithoutAHookOrAMenuNothingOpens)
{
    ASSERT_NE(make("popupgclass", {}), nullptr);
    EXPECT_EQ(press(), GMR_MEACTIVE);
    EXPECT_FALSE(is_selected());
    IDCMPMsg input{};
    // A press with no context at all ends at once with GMR_NOREUSE.
    gpInput no_context{GM_GOACTIVE, nullptr, &input, &m_termination, 110, 60};
    EXPECT_EQ(DoMethodA(m_object, reinterpret_cast<Msg*>(&no_context)), GMR_NOREUSE);
}

// With only GA_PopupMenu, the menu's start point is the popup box's corner. The right-and-start
// placement puts it at the button's top right corner, (200, 50).
TEST_F(PopupHooks, WithoutAnOpenHookThePopupMenuShowsAtThePopupBox)
{
    const MenuEntry entries[] = {{MENUENTRY_ITEM, "Cut", 0, 0, 40, 0, 0},
                                 {MENUENTRY_END, nullptr, 0, 0, 0, 0, 0}};
    Menu* menu = CreateMenusA(MENUKIND_POPUP, entries, nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(make("popupgclass", {{GA_PopupMenu, reinterpret_cast<uintptr_t>(menu)},
                                   {POPUPA_Place, POPUPPLACE_RIGHT | POPUPPLACE_START}}),
              nullptr);
    EXPECT_EQ(press(), GMR_MEACTIVE);
    EXPECT_TRUE(is_selected());
    POINT start{};
    PopupMenuStartPoint(&start);
    EXPECT_EQ(start.x, 200);
    EXPECT_EQ(start.y, 50);
    // The closed menu closes the popup.
    EXPECT_EQ(GadgetPopupClosed(m_window, gadget_of(m_object), 0), 0u);
    EXPECT_FALSE(is_selected());
    // The gadget is disposed before the menu it was given is freed, and m_object is cleared so
    // that TearDown does not dispose it again.
    DisposeObject(m_object);
    m_object = nullptr;
    FreeMenu(menu);
}

// ---- popuplistgclass ------------------------------------------------------------------------

using PopupList = PopupFixture;

// Three labels still ask for five rows, the least these tests see. POPUPA_Width stays 0, the
// button's own width, because that is already at least 75.
TEST_F(PopupList, AFirstOpeningOfThreeEntriesAsksForFiveRowsAndShowsThree)
{
    ASSERT_NE(make("popuplistgclass", {{LISTGA_Labels, reinterpret_cast<uintptr_t>(kAbc)}}),
              nullptr);
    EXPECT_EQ(attribute(m_object, LISTGA_Entries), 3u);
    open();
    EXPECT_EQ(attribute(m_object, POPUPA_Height), 5u);
    EXPECT_EQ(attribute(m_object, POPUPA_Width), 0u) << "the gadget is wider than 75";
    Window* window = popup_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(popup_shown());
    // The popup window never takes activation from its owner and moves with it, so keyboard input
    // still goes to the test window and through GM_HANDLEINPUT.
    EXPECT_NE(window->win_Flags & WFLG_NOACTIVATE, 0u);
    EXPECT_NE(window->win_Flags & WFLG_FOLLOWOWNER, 0u);
    EXPECT_EQ(window->win_Flags & WFLG_ACTIVE, 0u);
    EXPECT_EQ(attribute(m_object, LISTGA_Visible), 3u);
    const auto row = static_cast<int32_t>(attribute(m_object, LISTGA_RowHeight));
    const auto inner_top = static_cast<int32_t>(attribute(m_object, LISTGA_InnerTop));
    // The client height holds the three visible rows but stays below four rows plus the frame
    // above and below, so the five rows asked for are not all shown.
    EXPECT_GE(window->win_ClientHeight, 3 * row);
    EXPECT_LT(window->win_ClientHeight, 4 * row + 2 * inner_top);
    // Without the vertical scroller the rows take the width between the frame's sides.
    EXPECT_EQ(attribute(m_object, LISTGA_InnerWidth) + 2 * attribute(m_object, LISTGA_InnerLeft),
              static_cast<uintptr_t>(window->win_ClientWidth));
    EXPECT_EQ(window->win_ClientWidth, 100);

    // Under the button in screen coordinates.
    POINT corner{100, 70};
    // (100, 70) is the button's bottom left corner in the test window, and it is translated to
    // screen coordinates to match win_Left and win_Top.
    TranslateWindowPoints(m_window, nullptr, &corner, 1);
    EXPECT_EQ(window->win_Left, corner.x);
    EXPECT_EQ(window->win_Top, corner.y);

    // Kept between openings, hidden when closed.
    EXPECT_EQ(close(0), 0u);
    EXPECT_FALSE(popup_shown());
    open();
    EXPECT_EQ(popup_window(), window);
}

// A 40-pixel button makes the list ask for 75 pixels, and the window's client area follows that
// width.
TEST_F(PopupList, ANarrowButtonOpensAtLeast75PixelsWide)
{
    ASSERT_NE(make("popuplistgclass",
                   {{LISTGA_Labels, reinterpret_cast<uintptr_t>(kAbc)}, {GA_Width, 40}}),
              nullptr);
    open();
    EXPECT_EQ(attribute(m_object, POPUPA_Width), 75u);
    ASSERT_NE(popup_window(), nullptr);
    EXPECT_EQ(popup_window()->win_ClientWidth, 75);
}

// The second press closes the popup with GMR_NOREUSE but chooses nothing, even with entry 1
// marked. No hook notice and no GadgetReleased message follow.
TEST_F(PopupList, ASecondPressWithTheToggleClosesWithoutAChoice)
{
    ASSERT_NE(make("popuplistgclass",
                   {{LISTGA_Labels, reinterpret_cast<uintptr_t>(kAbc)}, {GA_RelVerify, 1}}),
              nullptr);
    EXPECT_EQ(press(), GMR_MEACTIVE);
    ASSERT_TRUE(popup_shown());
    mark(1);
    EXPECT_EQ(press(GM_HANDLEINPUT), GMR_NOREUSE);
    EXPECT_FALSE(popup_shown());
    EXPECT_FALSE(is_selected());
    EXPECT_TRUE(m_notices.empty());
    EXPECT_TRUE(window_test::pending_of(m_window).empty());
}

// Choosing entry 1 both notifies the hook with LISTGA_Clicked 1 and, because of GA_RelVerify,
// posts one GadgetReleased whose code is the index and whose address is the gadget.
TEST_F(PopupList, ReturnChoosesTheMarkedEntryAndEscapeRestoresTheChosenOne)
{
    ASSERT_NE(make("popuplistgclass",
                   {{LISTGA_Labels, reinterpret_cast<uintptr_t>(kFour)}, {GA_RelVerify, 1}}),
              nullptr);
    open();
    mark(1);
    EXPECT_EQ(key(0x0D), GMR_NOREUSE);
    EXPECT_FALSE(popup_shown());
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_TRUE(m_notices[0].clicked);
    EXPECT_EQ(m_notices[0].clicked_index, 1);
    const std::vector<IDCMPMsg> posted = window_test::pending_of(m_window);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].im_Class, IDCMP_GadgetReleased);
    EXPECT_EQ(posted[0].im_Code, 1u);
    EXPECT_EQ(posted[0].im_Address, reinterpret_cast<uintptr_t>(m_object));
    // Drains the posted release so the later check for no pending messages only sees what the
    // Escape case posts.
    window_test::drain();

    // The reopened list starts with the chosen entry 1 marked, so two steps down reach 3. The
    // escape then puts the mark back on 1 and neither notifies nor posts.
    open();
    EXPECT_EQ(key(0x28), GMR_MEACTIVE);
    EXPECT_EQ(key(0x28), GMR_MEACTIVE);
    EXPECT_EQ(marked(), 3);
    EXPECT_EQ(send(GM_HANDLEINPUT, IDCMP_Character, 0x1B), GMR_NOREUSE);
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(marked(), 1);
    EXPECT_EQ(m_notices.size(), 1u);
    EXPECT_TRUE(window_test::pending_of(m_window).empty());
}

// Each step first sets the mark it starts from, so the steps don't depend on each other. Every
// step keeps the popup open and returns GMR_MEACTIVE.
TEST_F(PopupList, ArrowsAndTheWheelStepTheMarkAndStopAtTheEnds)
{
    ASSERT_NE(make("popuplistgclass", {{LISTGA_Labels, reinterpret_cast<uintptr_t>(kAbc)}}),
              nullptr);
    open();
    // The wheel's delta sits in the top 16 bits of the code; towards the user moves the mark down
    // and away moves it up.
    const uint32_t wheel_down = 0xFF880000u | MOUSECODE_WHEEL; // delta -120
    const uint32_t wheel_up = 0x00780000u | MOUSECODE_WHEEL;   // delta 120
    struct Step {
        const char* name;
        uint32_t message_class;
        uint32_t code;
        intptr_t marked_before;
        intptr_t marked_after;
    };
    const Step steps[] = {
        {"down from none marks the first", IDCMP_KeyCode, 0x28, -1, 0},
        {"down", IDCMP_KeyCode, 0x28, 0, 1},
        {"down at the last stays", IDCMP_KeyCode, 0x28, 2, 2},
        {"up", IDCMP_KeyCode, 0x26, 2, 1},
        {"up at the first stays", IDCMP_KeyCode, 0x26, 0, 0},
        {"wheel towards the user", IDCMP_MouseButton, wheel_down, 1, 2},
        {"wheel away", IDCMP_MouseButton, wheel_up, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.marked_before < 0) {
            lmMark off{LM_MARK, nullptr, LISTENTRY_ALL, LISTMARK_OFF, nullptr};
            DoMethodA(m_object, reinterpret_cast<Msg*>(&off));
        } else {
            mark(s.marked_before);
        }
        EXPECT_EQ(send(GM_HANDLEINPUT, s.message_class, s.code), GMR_MEACTIVE);
        EXPECT_EQ(marked(), s.marked_after);
        EXPECT_TRUE(popup_shown());
    }
}

// An accepting close with no marked entry only hides the window: no hook notice and no posted
// message.
TEST_F(PopupList, AnAcceptingCloseWithNothingMarkedNotifiesAndPostsNothing)
{
    ASSERT_NE(make("popuplistgclass",
                   {{LISTGA_Labels, reinterpret_cast<uintptr_t>(kAbc)}, {GA_RelVerify, 1}}),
              nullptr);
    open();
    EXPECT_EQ(close(1), 0u);
    EXPECT_FALSE(popup_shown());
    EXPECT_TRUE(m_notices.empty());
    EXPECT_TRUE(window_test::pending_of(m_window).empty());
}

// The popup window's own message function handles clicks in the list. A release picks an entry
// only after an attribute notice with LISTGA_Clicked has come first.
TEST_F(PopupList, AClickNoticedByThePopupWindowChoosesOnTheRelease)
{
    ASSERT_NE(make("popuplistgclass", {{LISTGA_Labels, reinterpret_cast<uintptr_t>(kAbc)}}),
              nullptr);
    open();
    Window* window = popup_window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->win_MessageFunc, nullptr);
    IDCMPMsg release{};
    release.im_Class = IDCMP_MouseButton;
    release.im_Code = MOUSECODE_LEFTUP;
    release.im_Window = window;
    window->win_MessageFunc(window, &release);
    EXPECT_TRUE(popup_shown()) << "a release without a click chooses nothing";

    mark(2);
    // The notice carries its tag list in im_Address, just as the list would send it.
    const TagItem clicked[] = {{LISTGA_Clicked, 2}, {TagEnd, 0}};
    IDCMPMsg notice{};
    notice.im_Class = IDCMP_AttrNotify;
    notice.im_Address = reinterpret_cast<uintptr_t>(clicked);
    notice.im_Window = window;
    window->win_MessageFunc(window, &notice);
    window->win_MessageFunc(window, &release);
    EXPECT_FALSE(popup_shown());
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].clicked_index, 2);
}

// The open hook receives the list object rather than the button, and its 0 answer keeps the popup
// hidden and the button unselected. Changing the answer to 1 lets the next open show it.
TEST_F(PopupList, TheCallersHooksGetTheListAndItsOpenHookCanRefuse)
{
    struct Seen {
        void* object = nullptr;
        uintptr_t answer = 0;
    } seen;
    Hook open_hook{{nullptr, nullptr},
                   [](Hook* hook, void* object, void*) -> uintptr_t {
                       auto* s = reinterpret_cast<Seen*>(hook->h_Data);
                       s->object = object;
                       return s->answer;
                   },
                   nullptr,
                   reinterpret_cast<uintptr_t>(&seen)};
    ASSERT_NE(make("popuplistgclass", {{LISTGA_Labels, reinterpret_cast<uintptr_t>(kAbc)},
                                       {POPUPA_OpenHook, reinterpret_cast<uintptr_t>(&open_hook)}}),
              nullptr);
    open();
    EXPECT_NE(seen.object, nullptr);
    EXPECT_NE(seen.object, m_object) << "the caller's hook gets the list, not the button";
    EXPECT_FALSE(popup_shown());
    EXPECT_FALSE(is_selected());
    seen.answer = 1;
    open();
    EXPECT_TRUE(popup_shown());
}

// ---- cyclegclass ----------------------------------------------------------------------------

using Cycle = PopupFixture;

// A click on the glyph, which never opens the drop-down: press and release there.
constexpr int32_t kOnGlyph = 103;

// The cases run in order on one gadget, each starting from the previous label: 2 wraps forward to
// 0, a shifted release from 0 wraps to 2, and so on.
TEST_F(Cycle, AClickStepsWithWrapAndShiftStepsBack)
{
    ASSERT_NE(make("cyclegclass", {{CYCLEGA_Labels, reinterpret_cast<uintptr_t>(kAbc)},
                                   {CYCLEGA_Active, 2},
                                   {GA_RelVerify, 1}}),
              nullptr);
    m_notices.clear();
    struct Case {
        const char* name;
        uint32_t qualifier;
        uintptr_t expected;
    };
    const Case cases[] = {
        {"forward from the last wraps to 0", 0, 0},
        {"shift from 0 wraps to the last", QUALIFIER_SHIFT, 2},
        {"shift steps back", 0x1, 1},
        {"forward", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_notices.clear();
        EXPECT_EQ(press(GM_GOACTIVE, kOnGlyph), GMR_MEACTIVE);
        EXPECT_TRUE(is_selected());
        EXPECT_FALSE(popup_shown());
        // A release on the gadget steps the label, ends the gadget with a verify, and writes the
        // new index as the termination value.
        EXPECT_EQ(
            send(GM_HANDLEINPUT, IDCMP_MouseButton, MOUSECODE_LEFTUP, kOnGlyph, 60, c.qualifier),
            GMR_NOREUSE | GMR_VERIFY);
        EXPECT_EQ(attribute(m_object, CYCLEGA_Active), c.expected);
        EXPECT_EQ(m_termination, static_cast<int32_t>(c.expected));
        ASSERT_EQ(m_notices.size(), 1u);
        // Each step notifies exactly once, with the new active index.
        EXPECT_EQ(m_notices[0].active_index, static_cast<intptr_t>(c.expected));
        EXPECT_FALSE(is_selected());
    }
    // A release away from the gadget does not step.
    press(GM_GOACTIVE, kOnGlyph);
    // After the cases the active label is 2. A release at (10, 10), outside the gadget, ends
    // without a verify and leaves it at 2.
    EXPECT_EQ(send(GM_HANDLEINPUT, IDCMP_MouseButton, MOUSECODE_LEFTUP, 10, 10), GMR_NOREUSE);
    EXPECT_EQ(attribute(m_object, CYCLEGA_Active), 2u);
}

// Active 5 is kept because six labels make it valid, and a request for 3 rows still gives a
// POPUPA_Height of 5.
TEST_F(Cycle, TheActiveLabelStaysInsideTheLabelsAndRowsAreAtLeastFive)
{
    constexpr uintptr_t kSix[] = {reinterpret_cast<uintptr_t>("a"),
                                  reinterpret_cast<uintptr_t>("b"),
                                  reinterpret_cast<uintptr_t>("c"),
                                  reinterpret_cast<uintptr_t>("d"),
                                  reinterpret_cast<uintptr_t>("e"),
                                  reinterpret_cast<uintptr_t>("f"),
                                  0};
    constexpr uintptr_t kTwo[] = {reinterpret_cast<uintptr_t>("x"),
                                  reinterpret_cast<uintptr_t>("y"), 0};
    ASSERT_NE(make("cyclegclass", {{CYCLEGA_Labels, reinterpret_cast<uintptr_t>(kSix)},
                                   {CYCLEGA_Active, 5},
                                   {CYCLEGA_Rows, 3}}),
              nullptr);
    EXPECT_EQ(attribute(m_object, CYCLEGA_Active), 5u);
    EXPECT_EQ(attribute(m_object, POPUPA_Height), 5u);
    // Fewer labels pull the active index down to the last label, 1; with no labels at all it
    // becomes 0.
    SetAttrs(m_object, nullptr, CYCLEGA_Labels, kTwo);
    EXPECT_EQ(attribute(m_object, CYCLEGA_Active), 1u);
    EXPECT_EQ(attribute(m_object, LISTGA_Entries), 2u);
    // A row count above five is kept as given.
    SetAttrs(m_object, nullptr, CYCLEGA_Rows, 12);
    EXPECT_EQ(attribute(m_object, POPUPA_Height), 12u);
    SetAttrs(m_object, nullptr, CYCLEGA_Labels, 0);
    EXPECT_EQ(attribute(m_object, CYCLEGA_Active), 0u);
}

// Each case makes a fresh gadget. In the plain look only a press on the label opens the drop-down,
// while looks 10 and 20 open it even at the left end.
TEST_F(Cycle, WhereAPressOpensTheDropDownDependsOnTheLook)
{
    // The gadget spans x 100 .. 200; its glyph takes the left end in the plain looks.
    struct Case {
        const char* name;
        uintptr_t look;
        int32_t x;
        bool opens;
    };
    const Case cases[] = {
        {"plain look, on the glyph", 0, kOnGlyph, false},
        {"plain look, on the label", 0, 150, true},
        {"look 10, at the left end", 10, kOnGlyph, true},
        {"look 20, at the left end", 20, kOnGlyph, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(make("cyclegclass",
                       {{CYCLEGA_Labels, reinterpret_cast<uintptr_t>(kAbc)}, {GA_Look, c.look}}),
                  nullptr);
        EXPECT_EQ(press(GM_GOACTIVE, c.x), GMR_MEACTIVE);
        EXPECT_EQ(popup_shown(), c.opens);
        // The button is selected exactly when the press did not open the drop-down, because that
        // selection is what arms the step on release.
        EXPECT_EQ(is_selected(), !c.opens) << "a press that does not open arms the step";
        // Deactivating with an argument of 1 also hides an open drop-down.
        GadgetGoInactive(m_window, gadget_of(m_object), 1);
        EXPECT_FALSE(popup_shown());
    }
}

// With no labels, a press on the label or on the glyph ends at once with GMR_NOREUSE and opens
// nothing.
TEST_F(Cycle, WithoutLabelsAPressEndsAtOnce)
{
    ASSERT_NE(make("cyclegclass", {}), nullptr);
    EXPECT_EQ(press(GM_GOACTIVE, 150), GMR_NOREUSE);
    EXPECT_EQ(press(GM_GOACTIVE, kOnGlyph), GMR_NOREUSE);
    EXPECT_FALSE(popup_shown());
}

// The drop-down's geometry matches the popup list's: as wide as the gadget and just under it.
// Picking the label that is already active changes nothing and notifies nothing.
TEST_F(Cycle, APickInTheDropDownEndsTheGadgetAtTheNextInput)
{
    struct Case {
        const char* name;
        intptr_t picked;
        std::vector<intptr_t> notified;
    };
    const Case cases[] = {
        {"another label", 2, {2}},
        {"the active label", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(make("cyclegclass", {{CYCLEGA_Labels, reinterpret_cast<uintptr_t>(kAbc)},
                                       {GA_RelVerify, 1},
                                       {CYCLEGA_Active, 0}}),
                  nullptr);
        EXPECT_EQ(press(GM_GOACTIVE, 150), GMR_MEACTIVE);
        Window* window = popup_window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(popup_shown());
        EXPECT_EQ(window->win_ClientWidth, 100) << "as wide as the gadget";
        POINT under{100, 70};
        TranslateWindowPoints(m_window, nullptr, &under, 1);
        EXPECT_EQ(window->win_Left, under.x);
        EXPECT_EQ(window->win_Top, under.y);
        EXPECT_EQ(marked(), 0) << "the active label is marked";
        // The release of the opening press, still on the label, keeps the gadget active and does
        // not step.
        EXPECT_EQ(send(GM_HANDLEINPUT, IDCMP_MouseButton, MOUSECODE_LEFTUP, 150), GMR_MEACTIVE);

        // The user clicks a label in the popup window.
        m_notices.clear();
        mark(c.picked);
        const TagItem clicked[] = {{LISTGA_Clicked, static_cast<uintptr_t>(c.picked)}, {TagEnd, 0}};
        IDCMPMsg notice{};
        notice.im_Class = IDCMP_AttrNotify;
        notice.im_Address = reinterpret_cast<uintptr_t>(clicked);
        // The click reaches the drop-down's message function the same way it does in the popup
        // list test: the notice first, then the release.
        window->win_MessageFunc(window, &notice);
        IDCMPMsg release{};
        release.im_Class = IDCMP_MouseButton;
        release.im_Code = MOUSECODE_LEFTUP;
        window->win_MessageFunc(window, &release);

        EXPECT_FALSE(popup_shown());
        EXPECT_EQ(attribute(m_object, CYCLEGA_Active), static_cast<uintptr_t>(c.picked));
        // The labels' list tells of the click through the same hook; the gadget of a new
        // label only.
        std::vector<intptr_t> actives;
        for (const Notice& n : m_notices)
            if (n.active)
                actives.push_back(n.active_index);
        EXPECT_EQ(actives, c.notified);
        EXPECT_TRUE(window_test::pending_of(m_window).empty())
            << "the list's release is the gadget's own";

        // After the pick the gadget stays active; the next input of any kind ends it with a verify
        // and writes the picked index as the termination value.
        m_termination = -1;
        EXPECT_EQ(send(GM_HANDLEINPUT, IDCMP_MouseMoved, 0, 150), GMR_NOREUSE | GMR_VERIFY);
        EXPECT_EQ(m_termination, c.picked);
        EXPECT_FALSE(is_selected());
    }
}

// Moving the mark down with a key and then escaping leaves CYCLEGA_Active at 1, sends no notice,
// and leaves the gadget unselected.
TEST_F(Cycle, EscapeInTheDropDownClosesItWithoutAChange)
{
    ASSERT_NE(make("cyclegclass",
                   {{CYCLEGA_Labels, reinterpret_cast<uintptr_t>(kAbc)}, {CYCLEGA_Active, 1}}),
              nullptr);
    EXPECT_EQ(press(GM_GOACTIVE, 150), GMR_MEACTIVE);
    ASSERT_TRUE(popup_shown());
    key(0x28);
    m_notices.clear();
    // The escape arrives as IDCMP_Character rather than IDCMP_KeyCode.
    EXPECT_EQ(send(GM_HANDLEINPUT, IDCMP_Character, 0x1B), GMR_NOREUSE);
    EXPECT_FALSE(popup_shown());
    EXPECT_FALSE(is_selected());
    EXPECT_EQ(attribute(m_object, CYCLEGA_Active), 1u);
    EXPECT_TRUE(m_notices.empty());
}

}

}
