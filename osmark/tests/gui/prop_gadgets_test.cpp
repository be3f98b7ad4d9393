// The proportional gadget classes: the prop's list model and pot arithmetic, its knob
// geometry and input (paging, dragging with the remainder kept, timer repeats, the
// release snap and its notifications); the scroller's parts, layout and arrows; the
// slider's clamping model, its number field and its layout.

#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/composite_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/hooks.h"
#include "osmark/lists.h"
#include "osmark/messages.h"
#include "osmark/notify_classes.h"
#include "osmark/prop_gadgets.h"
#include "osmark/raster_ports.h"
#include "osmark/string_gadgets.h"
#include "osmark/tags.h"
#include "osmark/testing.h"
#include "osmark/windows.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace prop_gadget_tests {

namespace {

using window_test::OpenWindowGuard;

// A pot or body word at its largest. A body of kFull fills the container, as the fixed axis always
// shows, and a pot of kFull puts the knob at the far end.
constexpr uint32_t kFull = 0xFFFFFFFFu;
// The same full range as a double, so that expected pots and bodies are worked out in floating
// point and then truncated. For example, top 45 of a last top of 90 gives 45 * kRange / 90, which
// is kFull / 2.
constexpr double kRange = 4294967295.0;

// The deleter ObjectPtr uses, so each test's objects are disposed when they go out of scope, even
// after an ASSERT returns early. unique_ptr never calls it for a null pointer, so a failed
// NewObjectA needs no extra care.
struct Disposer {
    void operator()(Object* object) const { DisposeObject(object); }
};
using ObjectPtr = std::unique_ptr<Object, Disposer>;

// Reads an object as its Gadget record. The tests read and write the gadget fields (edges, ids,
// flags, gg_SpecialInfo) through the object pointer itself.
Gadget& gadget(Object* object)
{
    return *reinterpret_cast<Gadget*>(object);
}

// Precondition: the object is a prop, such as a propgclass object or a slider's knob, whose
// gg_SpecialInfo points at its PropSpecial. The tests read pots, bodies, borders and container
// sizes from it.
PropSpecial& special(Object* prop)
{
    return *static_cast<PropSpecial*>(gadget(prop).gg_SpecialInfo);
}

// Reads one attribute as a signed value, so negative levels and tops compare with plain ints. When
// GetAttr answers 0, the current test fails without stopping, the id is printed in hex, and 0 is
// returned.
intptr_t attribute(Object* object, uint32_t id)
{
    uintptr_t value = 0;
    EXPECT_NE(GetAttr(id, object, &value), 0) << std::hex << id;
    return static_cast<intptr_t>(value);
}

// What a gadget announced through its notify method.
struct Notice {
    // The GA_ID tag of the notice, or 0 when the notice has none.
    uint32_t id;
    // The PGA_Top tag of the notice, or 0 when the notice has none.
    intptr_t top;
    // um_Flags of the update. The tests expect 0 for a final notice and UPDATE_INTERIM for one
    // sent during a drag or a page.
    uintptr_t flags;
};

// Hook entry for a Prop. h_Data carries the address of the vector that the notices are appended
// to. A missing tag is read as 0 through GetTagData's default. The object argument is not used.
uintptr_t record_notice(Hook* hook, void* object, void* message)
{
    // h_Data holds a pointer as an integer, so it is turned back into the vector the Prop set up.
    auto& into = *reinterpret_cast<std::vector<Notice>*>(hook->h_Data);
    const auto* update = static_cast<UpdateMsg*>(message);
    into.push_back({static_cast<uint32_t>(GetTagData(GA_ID, 0, update->um_AttrList)),
                    static_cast<intptr_t>(GetTagData(PGA_Top, 0, update->um_AttrList)),
                    update->um_Flags});
    (void)object;
    return 0;
}

// Takes the tags by value and appends TagEnd, so callers list tags without a terminator and their
// own vector stays untouched. If NewObjectA fails, the returned ObjectPtr holds null, which the
// tests assert against.
ObjectPtr make(const char* name, std::vector<TagItem> tags)
{
    tags.push_back({TagEnd, 0});
    return ObjectPtr(NewObjectA(nullptr, name, tags.data()));
}

// Sends an OM_SET (or, with method, OM_UPDATE) built from the tags plus TagEnd, and returns the
// dispatcher's answer for the tests to compare. With a context, a prop redraws itself within the
// call, as the knob tests show.
uintptr_t set(Object* object, std::vector<TagItem> tags, GadgetContext* context = nullptr,
              uintptr_t method = OM_SET)
{
    tags.push_back({TagEnd, 0});
    SetMsg message{method, tags.data(), context};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// A knob box relative to the container. At the start y is 0, and at the end y + height equals
// CHeight.
struct Knob {
    int32_t x, y, width, height;
};

Knob knob_of(Object* prop)
{
    // Starts at -1 in every slot, so a box the testing call leaves unfilled shows up as -1s and
    // not as a plausible place at the origin.
    int32_t box[4] = {-1, -1, -1, -1};
    osmark_testing_prop_knob_box(prop, box);
    return Knob{box[0], box[1], box[2], box[3]};
}

// A prop whose notifications are recorded.
class Prop {
public:
    // Appends GA_Hook last, so this prop always reports through this object's hook. Notices sent
    // while the object was being built are then cleared, so each test sees only the notices that
    // its own steps cause.
    explicit Prop(std::vector<TagItem> tags)
    {
        m_hook.h_Entry = record_notice;
        m_hook.h_Data = reinterpret_cast<uintptr_t>(&m_notices);
        tags.push_back({GA_Hook, reinterpret_cast<uintptr_t>(&m_hook)});
        m_object = make("propgclass", std::move(tags));
        m_notices.clear();
    }
    Object* get() const { return m_object.get(); }
    std::vector<Notice>& notices() { return m_notices; }

private:
    // The hook and the vector are declared before m_object. They are therefore built before it and
    // destroyed after it, so the prop can still reach the hook while it is disposed.
    Hook m_hook{};
    std::vector<Notice> m_notices;
    ObjectPtr m_object;
};

// The pot of the axis the prop moves on: HorizPot when PROP_FREEHORIZ is set, otherwise VertPot.
uintptr_t free_pot(Object* prop)
{
    const PropSpecial& info = special(prop);
    return (info.Flags & PROP_FREEHORIZ) != 0 ? info.HorizPot : info.VertPot;
}

// A vertical prop at (10, 10), 16 x 120, of a hundred units with ten visible, then the
// tags given (a later tag wins).
std::vector<TagItem> hundred_by_ten(std::vector<TagItem> more)
{
    // With ten of a hundred visible, the last top is 90, and the container is the 120-pixel height
    // less the prop's own borders.
    std::vector<TagItem> tags{{GA_Left, 10},    {GA_Top, 10},     {GA_Width, 16},
                              {GA_Height, 120}, {PGA_Total, 100}, {PGA_Visible, 10}};
    // The extra tags come after the defaults, which is what lets a later PGA_Total or PGA_Top
    // override them.
    tags.insert(tags.end(), more.begin(), more.end());
    return tags;
}

// ---- The list model ----------------------------------------------------------------------

TEST(PropGadgetClass, DerivesBodyPotAndPageStepFromTheListPosition)
{
    // The expected body for one visible of the ten levels 0 to 9, and below it the expected body
    // for ten of a hundred, 9/99 of the full range truncated. Each row then gives the expected
    // step VPotRes.
    const uint32_t tenth_of_ten = kFull / 10;
    const auto hundred_body = static_cast<uint32_t>(9 * kRange / 99);
    struct Row {
        const char* what;
        intptr_t visible, total, top;
        uint32_t body, pot, step;
    };
    const Row rows[] = {
        {"nothing to scroll", 2, 0, 0, kFull, 0, 0},
        {"fewer than visible", 10, 5, 3, kFull, 0, 0},
        {"a slider of ten levels at its end", 1, 9, 9, tenth_of_ten, kFull,
         (kFull - tenth_of_ten) / 9},
        {"a slider of ten levels at its start", 1, 9, 0, tenth_of_ten, 0,
         (kFull - tenth_of_ten) / 9},
        {"a hundred, ten visible", 10, 100, 0, hundred_body, 0, (kFull - hundred_body) / 10},
        {"a hundred, ten visible, half way", 10, 100, 45, hundred_body, kFull / 2,
         (kFull - hundred_body) / 10},
    };
    // Each row makes a fresh prop with visible, total and top in that order. The top is read back
    // unchanged even where it lies out of range, as in the row where 5 are shown of 10 visible and
    // top 3 stays 3.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ObjectPtr prop = make("propgclass", {{PGA_Visible, static_cast<uintptr_t>(row.visible)},
                                             {PGA_Total, static_cast<uintptr_t>(row.total)},
                                             {PGA_Top, static_cast<uintptr_t>(row.top)}});
        ASSERT_NE(prop, nullptr);
        const PropSpecial& info = special(prop.get());
        EXPECT_EQ(info.VertBody, row.body);
        EXPECT_EQ(info.VertPot, row.pot);
        EXPECT_EQ(info.VPotRes, row.step);
        EXPECT_EQ(info.HorizBody, kFull) << "the fixed axis fills the container";
        EXPECT_EQ(attribute(prop.get(), PGA_Top), row.top);
    }
}

// The position moves to the new axis: the body and pot become horizontal (45 of 90 gives kFull /
// 2), and the vertical axis drops to a full body, a zero pot and a zero step. The set answers 2.
TEST(PropGadgetClass, SwitchingTheAxisMovesThePositionAcross)
{
    ObjectPtr prop = make("propgclass", {{PGA_Total, 100}, {PGA_Visible, 10}, {PGA_Top, 45}});
    ASSERT_NE(prop, nullptr);
    const uint32_t body = special(prop.get()).VertBody;
    EXPECT_EQ(set(prop.get(), {{PGA_Freedom, PROP_FREEHORIZ}}), 2u);
    const PropSpecial& info = special(prop.get());
    EXPECT_EQ(info.HorizBody, body);
    EXPECT_EQ(info.HorizPot, kFull / 2);
    EXPECT_EQ(info.VertBody, kFull);
    EXPECT_EQ(info.VertPot, 0u);
    EXPECT_EQ(info.VPotRes, 0u);
    EXPECT_EQ(attribute(prop.get(), PGA_Freedom), intptr_t{PROP_FREEHORIZ});
    EXPECT_EQ(set(prop.get(), {{PGA_Freedom, 3}}), 0u) << "neither axis: ignored";
    EXPECT_EQ(attribute(prop.get(), PGA_Freedom), intptr_t{PROP_FREEHORIZ});
    // PGA_Freedom is taken only through OM_SET. The same tag through OM_UPDATE answers 0.
    EXPECT_EQ(set(prop.get(), {{PGA_Freedom, PROP_FREEVERT}}, nullptr, OM_UPDATE), 0u)
        << "not by update";
}

// A negative total, visible or top is rejected one by one. The set answers 0, the values stay as
// they were, and no notice goes out. The casts turn -1, -3 and -2 into full data words.
TEST(PropGadgetClass, NegativeCountsAndTopsChangeNothing)
{
    Prop prop({{PGA_Total, 50}, {PGA_Visible, 5}, {PGA_Top, 7}});
    ASSERT_NE(prop.get(), nullptr);
    EXPECT_EQ(set(prop.get(), {{PGA_Total, static_cast<uintptr_t>(-1)},
                               {PGA_Visible, static_cast<uintptr_t>(-3)},
                               {PGA_Top, static_cast<uintptr_t>(-2)}}),
              0u);
    EXPECT_EQ(attribute(prop.get(), PGA_Total), 50);
    EXPECT_EQ(attribute(prop.get(), PGA_Visible), 5);
    EXPECT_EQ(attribute(prop.get(), PGA_Top), 7);
    EXPECT_TRUE(prop.notices().empty());
}

// With ten of a hundred visible, the last top is 90. A top of 95 is kept and reported as 95, with
// the pot pinned at kFull. Once the total becomes 101, the top is pulled back to 101 - 10 = 91 and
// announced again.
TEST(PropGadgetClass, ATopPastTheEndStaysUntilTheTotalChanges)
{
    Prop prop({{PGA_Total, 100}, {PGA_Visible, 10}});
    ASSERT_NE(prop.get(), nullptr);
    EXPECT_EQ(set(prop.get(), {{PGA_Top, 95}}), 1u);
    EXPECT_EQ(attribute(prop.get(), PGA_Top), 95);
    EXPECT_EQ(special(prop.get()).VertPot, kFull);
    ASSERT_EQ(prop.notices().size(), 1u);
    EXPECT_EQ(prop.notices()[0].top, 95);
    EXPECT_EQ(prop.notices()[0].flags, 0u) << "final";
    prop.notices().clear();
    EXPECT_EQ(set(prop.get(), {{PGA_Total, 101}}), 1u);
    EXPECT_EQ(attribute(prop.get(), PGA_Top), 91) << "the last position";
    ASSERT_EQ(prop.notices().size(), 1u);
    EXPECT_EQ(prop.notices()[0].top, 91);
}

// The rows show that the last top is total - visible when several are visible (10 of 20), but the
// total itself when one is visible (3 of 3). A step from beyond the end lands on the last top, and
// with INT32_MAX it must not overflow.
TEST(PropGadgetClass, StepsOneUnitAtATimeAndNeverPastEitherEnd)
{
    struct Row {
        const char* what;
        intptr_t visible, total, top;
        uint32_t tag;
        uintptr_t answer;
        intptr_t after;
    };
    const Row rows[] = {
        {"forward", 10, 20, 9, GA_Increment, 1, 10},
        {"forward at the last position", 10, 20, 10, GA_Increment, 0, 10},
        {"back", 10, 20, 4, GA_Decrement, 1, 3},
        {"back at 0", 10, 20, 0, GA_Decrement, 0, 0},
        {"a slider forward at its end", 1, 3, 3, GA_Increment, 0, 3},
        {"a slider forward", 1, 3, 1, GA_Increment, 1, 2},
        {"forward from past the end goes to the end", 10, 20, 15, GA_Increment, 1, 10},
        {"forward from the largest top, past the end", 10, INT32_MAX, INT32_MAX, GA_Increment, 1,
         INT32_MAX - 10},
        {"a slider forward at the largest top", 1, INT32_MAX, INT32_MAX, GA_Increment, 0,
         INT32_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Prop prop({{PGA_Visible, static_cast<uintptr_t>(row.visible)},
                   {PGA_Total, static_cast<uintptr_t>(row.total)},
                   {PGA_Top, static_cast<uintptr_t>(row.top)}});
        ASSERT_NE(prop.get(), nullptr);
        // The answer is both the set's return value and the number of notices, so 1 means the top
        // moved and one final notice went out, and 0 means neither happened.
        EXPECT_EQ(set(prop.get(), {{row.tag, 1}}), row.answer);
        EXPECT_EQ(attribute(prop.get(), PGA_Top), row.after);
        ASSERT_EQ(prop.notices().size(), row.answer);
        if (row.answer != 0) {
            EXPECT_EQ(prop.notices()[0].top, row.after);
            EXPECT_EQ(prop.notices()[0].flags, 0u);
        }
    }
}

// A body of 0 is stored as 0 but enters the step arithmetic as 1, so VPotRes is 1 and not a
// division by zero.
TEST(PropGadgetClass, ABodyOfZeroCountsAsOne)
{
    ObjectPtr prop = make("propgclass", {{PGA_VertBody, 0}});
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(special(prop.get()).VertBody, 0u);
    EXPECT_EQ(special(prop.get()).VPotRes, 1u) << "(0xFFFFFFFF - 0) / (0xFFFFFFFF - 1)";
}

// ---- In a window ------------------------------------------------------------------------

class PropInWindow : public ::testing::Test {
protected:
    // The context points at the test window and its RastPort with a 200 by 200 area. Render and
    // input messages therefore have somewhere to draw. A window that fails to open stops each test
    // here.
    void SetUp() override
    {
        ASSERT_NE(m_window.get(), nullptr);
        m_context.gc_Window = m_window.get();
        m_context.gc_RPort = m_window->win_RPort;
        m_context.gc_Width = 200;
        m_context.gc_Height = 200;
    }

    // Renders through GM_RENDER, with a full redraw unless told otherwise. The tests draw before
    // reading knob boxes, CWidth or CHeight, because the container sizes are checked only after a
    // draw.
    void draw(Object* object, uintptr_t mode = GREDRAW_REDRAW)
    {
        gpRender message{GM_RENDER, &m_context, m_context.gc_RPort, mode};
        DoMethodA(object, reinterpret_cast<Msg*>(&message));
    }

    // The coordinates go both into the event and into the gpInput message. The termination word is
    // m_termination, which a release with GA_RelVerify fills with the final top.
    uintptr_t input(Object* object, uint32_t message_class, uint32_t code, int32_t x, int32_t y,
                    uintptr_t method = GM_HANDLEINPUT)
    {
        IDCMPMsg event{};
        event.im_Class = message_class;
        event.im_Code = code;
        event.im_MouseX = x;
        event.im_MouseY = y;
        event.im_Window = m_window.get();
        gpInput message{method, &m_context, &event, &m_termination, x, y};
        return DoMethodA(object, reinterpret_cast<Msg*>(&message));
    }
    // A press is sent as GM_GOACTIVE, which starts the grab. Moves, ticks and the release then go
    // through GM_HANDLEINPUT.
    uintptr_t press(Object* object, int32_t x, int32_t y)
    {
        return input(object, IDCMP_MouseButton, MOUSECODE_LEFTDOWN, x, y, GM_GOACTIVE);
    }
    uintptr_t move(Object* object, int32_t x, int32_t y)
    {
        return input(object, IDCMP_MouseMoved, 0, x, y);
    }
    uintptr_t release(Object* object, int32_t x, int32_t y)
    {
        return input(object, IDCMP_MouseButton, MOUSECODE_LEFTUP, x, y);
    }

    // A borderless 200 by 200 window, so the gadget coordinates used below are window coordinates
    // with no frame to add.
    OpenWindowGuard m_window{OpenWindow(WA_Borderless, 1, WA_InnerWidth, 200, WA_InnerHeight, 200)};
    GadgetContext m_context{};
    // -1 marks a termination word that nothing has written, so a test can tell whether the release
    // wrote the top.
    int32_t m_termination = -1;
};

// A knob's width never falls below six pixels: a tenth of 40 pixels is four, yet the width is 6,
// and at the end x is 40 - 6 = 34. A tenth of 100 pixels is 9.99, which is truncated to a 9-wide
// knob at 100 - 9 = 91.
TEST_F(PropInWindow, ASmallKnobKeepsSixPixelsAndStaysInsideItsContainer)
{
    struct Row {
        const char* what;
        int32_t container;
        uint32_t body, pot;
        int32_t x, width;
    };
    const Row rows[] = {
        {"4 pixels, a tenth, at the end", 4, kFull / 10, kFull, 0, 6},
        {"40 pixels, a tenth, at the end", 40, kFull / 10, kFull, 34, 6},
        {"40 pixels, a tenth, at the start", 40, kFull / 10, 0, 0, 6},
        {"100 pixels, a tenth (9.99 pixels), at the end", 100, kFull / 10, kFull, 91, 9},
        {"40 pixels, a body of 0, half way", 40, 0, kFull / 2, 13, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without a frame the container is the gadget.
        ObjectPtr prop = make("propgclass", {{GA_Left, 10},
                                             {GA_Top, 10},
                                             {GA_Height, 12},
                                             {PGA_Freedom, PROP_FREEHORIZ},
                                             {PGA_Borderless, 1},
                                             {PGA_HorizBody, row.body},
                                             {PGA_HorizPot, row.pot}});
        ASSERT_NE(prop, nullptr);
        set(prop.get(), {{GA_Width, static_cast<uintptr_t>(row.container)}});
        draw(prop.get());
        ASSERT_EQ(special(prop.get()).CWidth, row.container);
        const Knob knob = knob_of(prop.get());
        EXPECT_EQ(knob.x, row.x);
        EXPECT_EQ(knob.width, row.width);
    }
}

TEST_F(PropInWindow, ATopSetAloneMovesTheKnobAtOnceAndAnswersZero)
{
    // Top 90 is the last position for ten of a hundred. With the context passed, the knob is
    // redrawn at the end at once, and the set answers 0.
    ObjectPtr prop = make("propgclass", hundred_by_ten({}));
    ASSERT_NE(prop, nullptr);
    draw(prop.get());
    EXPECT_EQ(knob_of(prop.get()).y, 0);
    EXPECT_EQ(set(prop.get(), {{PGA_Top, 90}}, &m_context), 0u);
    const Knob knob = knob_of(prop.get());
    EXPECT_EQ(knob.y + knob.height, special(prop.get()).CHeight) << "drawn at the end";
}

// A 2 x 2 fill of one colour; its bottom-left pixel, the transparent one, is green.
BitMap* fill_of(Colour colour)
{
    // The same colour fills three pixels. The green one stands for the transparent pixel, as the
    // comment above says.
    const Colour pixels[] = {colour, colour, 0x00FF00, colour};
    return AllocBitMap(2, 2, pixels);
}

TEST_F(PropInWindow, AMovedKnobLeavesTheContainerFillBehindIt)
{
    constexpr Colour kRed = 0x0000FF;
    constexpr Colour kBlue = 0xFF0000;
    BitMap* knob_fill = fill_of(kRed);
    BitMap* container_fill = fill_of(kBlue);
    ASSERT_NE(knob_fill, nullptr);
    ASSERT_NE(container_fill, nullptr);
    // Through the off-screen buffer, and straight into the window when it cannot be had.
    for (const bool buffered : {true, false}) {
        SCOPED_TRACE(buffered ? "buffered" : "without a buffer");
        // Called before each of the two drawings, the first draw and the top set, so that in the
        // unbuffered pass the testing allocation failure is armed for both of them.
        const auto without_buffer = [buffered] {
            if (!buffered)
                osmark_testing_fail_allocations(0, 1);
        };
        ObjectPtr prop = make(
            "propgclass",
            hundred_by_ten({{PGA_VertKnobFill, reinterpret_cast<uintptr_t>(knob_fill)},
                            {PGA_VertContainerFill, reinterpret_cast<uintptr_t>(container_fill)}}));
        ASSERT_NE(prop, nullptr);
        without_buffer();
        draw(prop.get());
        const PropSpecial& info = special(prop.get());
        // Whether a pixel of the colour lies across the container at the knob's middle.
        const auto row_shows = [&](const Knob& knob, Colour colour) {
            // 10 is the prop's GA_Left and GA_Top from hundred_by_ten. Adding the prop's border
            // and the knob's middle row gives a window row that crosses the knob. The scan covers
            // the container's full width on that row.
            const int32_t y = 10 + info.TopBorder + knob.y + knob.height / 2;
            for (int32_t x = 10 + info.LeftBorder; x < 10 + info.LeftBorder + info.CWidth; ++x) {
                if (GetRPPixel(m_window->win_OwnRPort, x, y) == colour)
                    return true;
            }
            return false;
        };
        const Knob before = knob_of(prop.get());
        EXPECT_TRUE(row_shows(before, kRed));
        EXPECT_FALSE(row_shows(before, kBlue));
        without_buffer();
        EXPECT_EQ(set(prop.get(), {{PGA_Top, 90}}, &m_context), 0u);
        osmark_testing_fail_allocations(0, 0);
        const Knob after = knob_of(prop.get());
        // The knob must have moved wholly past its old box, or the old row could still be covered
        // by the knob and the checks for the container fill would mean nothing.
        ASSERT_GT(after.y, before.y + before.height);
        EXPECT_TRUE(row_shows(after, kRed));
        EXPECT_TRUE(row_shows(before, kBlue)) << "the old place is container again";
        EXPECT_FALSE(row_shows(before, kRed));
    }
    FreeBitMap(knob_fill);
    FreeBitMap(container_fill);
}

// A grab and a release at the same point still send exactly one final notice with the unchanged
// top 45. The release answers GMR_NOREUSE, adds GMR_VERIFY with release verify, and then writes
// the top into the termination word.
TEST_F(PropInWindow, AReleaseWithoutMovingStillTellsTheTopAsFinal)
{
    struct Row {
        const char* what;
        uintptr_t verify;
        uintptr_t answer;
    };
    const Row rows[] = {
        {"with release verify", 1, GMR_NOREUSE | GMR_VERIFY},
        {"without", 0, GMR_NOREUSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Prop prop(hundred_by_ten({{GA_ID, 4}, {GA_RelVerify, row.verify}, {PGA_Top, 45}}));
        ASSERT_NE(prop.get(), nullptr);
        prop.notices().clear();
        draw(prop.get());
        const Knob knob = knob_of(prop.get());
        const int32_t y = 10 + special(prop.get()).TopBorder + knob.y + knob.height / 2;
        m_termination = -1;
        EXPECT_EQ(press(prop.get(), 15, y), GMR_MEACTIVE);
        EXPECT_NE(gadget(prop.get()).gg_Activation & GACT_ACTIVEGADGET, 0u);
        EXPECT_TRUE(prop.notices().empty()) << "a grab changes nothing";
        EXPECT_EQ(release(prop.get(), 15, y), row.answer);
        EXPECT_EQ(gadget(prop.get()).gg_Activation & GACT_ACTIVEGADGET, 0u);
        ASSERT_EQ(prop.notices().size(), 1u);
        EXPECT_EQ(prop.notices()[0].id, 4u);
        EXPECT_EQ(prop.notices()[0].top, 45);
        EXPECT_EQ(prop.notices()[0].flags, 0u);
        if (row.verify != 0) {
            EXPECT_EQ(m_termination, 45);
        }
    }
}

// x 15 lies inside the 16-wide prop at left 10. y 12 lies above a knob placed at top 45. A press
// there pages back by one VPotRes and sends an interim notice. Each tick repeats the page only
// while the pointer stays beside the knob inside the gadget.
TEST_F(PropInWindow, PressesAndTicksBesideTheKnobPageAndTheReleaseSnaps)
{
    Prop prop(hundred_by_ten({{PGA_Top, 45}}));
    ASSERT_NE(prop.get(), nullptr);
    draw(prop.get());
    const uint32_t step = special(prop.get()).VPotRes;
    const uintptr_t start = free_pot(prop.get());
    EXPECT_EQ(press(prop.get(), 15, 12), GMR_MEACTIVE) << "above the knob";
    EXPECT_EQ(free_pot(prop.get()), start - step);
    ASSERT_EQ(prop.notices().size(), 1u);
    EXPECT_EQ(prop.notices()[0].flags, uintptr_t{UPDATE_INTERIM});
    EXPECT_LT(prop.notices()[0].top, 45);
    // The held button repeats the page on each tick while the pointer is beside it.
    input(prop.get(), IDCMP_Tick, 0, 15, 12);
    EXPECT_EQ(free_pot(prop.get()), start - 2 * step);
    input(prop.get(), IDCMP_Tick, 0, 150, 12);
    EXPECT_EQ(free_pot(prop.get()), start - 2 * step) << "outside the gadget";
    const intptr_t top = attribute(prop.get(), PGA_Top);
    prop.notices().clear();
    EXPECT_EQ(release(prop.get(), 15, 12), GMR_NOREUSE);
    EXPECT_EQ(attribute(prop.get(), PGA_Top), top);
    // On release the pot is snapped to the whole top it stands for, top * kRange / 90, and one
    // final notice goes out.
    EXPECT_EQ(free_pot(prop.get()),
              static_cast<uintptr_t>(static_cast<uint32_t>(top * kRange / 90)))
        << "snapped to a whole unit";
    ASSERT_EQ(prop.notices().size(), 1u);
    EXPECT_EQ(prop.notices()[0].flags, 0u);
    // Paging forward stops at the end.
    press(prop.get(), 15, 128);
    for (int i = 0; i < 20; ++i)
        input(prop.get(), IDCMP_Tick, 0, 15, 128);
    EXPECT_EQ(free_pot(prop.get()), kFull);
    release(prop.get(), 15, 128);
    EXPECT_EQ(attribute(prop.get(), PGA_Top), 90);
}

TEST_F(PropInWindow, ADragKeepsWhatTheKnobCouldNotFollow)
{
    // A knob held to its least size moves less than the pointer at first: moved pixel by
    // pixel it must still end where one move of the whole distance puts it.
    intptr_t tops[2] = {};
    // Each pass fills its own slot, [0] for pixel by pixel and [1] for at once, so that the two
    // results can be compared after the loop.
    int32_t places[2] = {};
    for (const bool by_pixels : {true, false}) {
        SCOPED_TRACE(by_pixels ? "pixel by pixel" : "at once");
        Prop prop({{GA_Left, 10},
                   {GA_Top, 10},
                   {GA_Width, 16},
                   {GA_Height, 170},
                   {PGA_Total, 1000},
                   {PGA_Visible, 10}});
        ASSERT_NE(prop.get(), nullptr);
        draw(prop.get());
        // Three pixels into the container. At top 0 this lands on the knob, which is held at its
        // least size because only 10 of 1000 are visible.
        const int32_t y = 10 + special(prop.get()).TopBorder + 3;
        press(prop.get(), 15, y);
        if (by_pixels) {
            for (int32_t d = 1; d <= 60; ++d)
                move(prop.get(), 15, y + d);
        } else {
            move(prop.get(), 15, y + 60);
        }
        EXPECT_FALSE(prop.notices().empty());
        for (const Notice& notice : prop.notices())
            EXPECT_EQ(notice.flags, uintptr_t{UPDATE_INTERIM});
        places[by_pixels ? 0 : 1] = knob_of(prop.get()).y;
        release(prop.get(), 15, y + 60);
        tops[by_pixels ? 0 : 1] = attribute(prop.get(), PGA_Top);
    }
    EXPECT_GT(places[1], 50);
    EXPECT_EQ(places[0], places[1]);
    EXPECT_EQ(tops[0], tops[1]);
}

// The drag distance takes the knob from its place to the container's edge, plus beyond extra
// pixels. Zero beyond at the forward end checks that landing exactly on the end gives kFull, and
// the far rows check that the pot is clamped at 0 or kFull.
TEST_F(PropInWindow, ADragPastEitherEndHoldsTheKnobThere)
{
    struct Row {
        const char* what;
        bool forward;
        int32_t beyond; // pixels past the end the knob would reach
        uint32_t pot;
    };
    const Row rows[] = {
        {"far before the start", false, 1000, 0},
        {"just before the start", false, 1, 0},
        {"onto the end", true, 0, kFull},
        {"far past the end", true, 1000, kFull},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Prop prop(hundred_by_ten({{PGA_Top, 45}}));
        ASSERT_NE(prop.get(), nullptr);
        draw(prop.get());
        const Knob knob = knob_of(prop.get());
        const int32_t y = 10 + special(prop.get()).TopBorder + knob.y + 2;
        const int32_t distance =
            row.forward ? special(prop.get()).CHeight - (knob.y + knob.height) + row.beyond
                        : -(knob.y + row.beyond);
        press(prop.get(), 15, y);
        move(prop.get(), 15, y + distance);
        EXPECT_EQ(free_pot(prop.get()), row.pot);
        release(prop.get(), 15, y + distance);
    }
}

// The first prop's drag ends through GM_GOINACTIVE with no release. The second prop then gets a
// page press and a move while the button is held. Its pot must stay where the page put it, because
// a move after a page press must not turn into a drag.
TEST_F(PropInWindow, ADragCutOffWithoutItsReleaseDoesNotMoveTheNextProp)
{
    Prop first(hundred_by_ten({{PGA_Top, 45}}));
    Prop second(hundred_by_ten({{GA_Left, 40}, {PGA_Top, 45}}));
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    draw(first.get());
    draw(second.get());
    const Knob knob = knob_of(first.get());
    const int32_t y = 10 + special(first.get()).TopBorder + knob.y + 2;
    press(first.get(), 15, y);
    gpGoInactive inactive{GM_GOINACTIVE, &m_context, 1};
    DoMethodA(first.get(), reinterpret_cast<Msg*>(&inactive));
    // A page press on the second, then a move while the button is held.
    press(second.get(), 45, 12);
    const uintptr_t paged = free_pot(second.get());
    move(second.get(), 45, 100);
    EXPECT_EQ(free_pot(second.get()), paged);
    release(second.get(), 45, 100);
}

// With a total of 5 below the 10 visible, the knob fills the container. A press on it and a move
// leave the pot at 0 and send no notice.
TEST_F(PropInWindow, AKnobThatFillsItsContainerDoesNotDrag)
{
    Prop prop(hundred_by_ten({{PGA_Total, 5}}));
    ASSERT_NE(prop.get(), nullptr);
    draw(prop.get());
    press(prop.get(), 15, 40);
    move(prop.get(), 15, 80);
    EXPECT_EQ(free_pot(prop.get()), 0u);
    EXPECT_TRUE(prop.notices().empty());
    release(prop.get(), 15, 80);
}

// ---- scrollgclass -----------------------------------------------------------------------

struct Parts {
    // Null until parts_of finds the member, so the tests can assert each part was present.
    Object* forward = nullptr;
    Object* back = nullptr;
    Object* prop = nullptr;
};

// The scroller's members: the buttons by their ids, the prop as the third member.
Parts parts_of(Object* scroller)
{
    // An empty Parts comes back when GA_Members is not answered.
    Parts parts;
    uintptr_t members = 0;
    GetAttr(GA_Members, scroller, &members);
    if (members == 0)
        return parts;
    Node* cursor = reinterpret_cast<List*>(members)->lh_Head;
    while (Object* member = NextObject(&cursor)) {
        // The prop is picked out first, as the member that answers PGA_Freedom. It carries the
        // scroller's own id, which can equal a button's id 1, so testing the id first could
        // mistake the prop for the forward button.
        uintptr_t freedom = 0;
        if (GetAttr(PGA_Freedom, member, &freedom) != 0)
            parts.prop = member;
        else if (gadget(member).gg_GadgetID == 1)
            parts.forward = member;
        else if (gadget(member).gg_GadgetID == 2)
            parts.back = member;
    }
    return parts;
}

// At 30 wide, each button takes half, 15 by 24, and the prop is hidden. At 100 wide the buttons
// take 24 each and the prop gets 100 - 2 * 24 = 52.
TEST(ScrollerClass, ATooShortScrollerHidesItsPropAndKeepsHalfForEachButton)
{
    ObjectPtr scroller =
        make("scrollgclass", {{PGA_Freedom, PROP_FREEHORIZ}, {GA_Width, 30}, {GA_Height, 24}});
    ASSERT_NE(scroller, nullptr);
    const Parts parts = parts_of(scroller.get());
    ASSERT_NE(parts.forward, nullptr);
    ASSERT_NE(parts.back, nullptr);
    ASSERT_NE(parts.prop, nullptr);
    for (Object* button : {parts.forward, parts.back}) {
        EXPECT_EQ(gadget(button).gg_Width, 15);
        EXPECT_EQ(gadget(button).gg_Height, 24);
    }
    EXPECT_NE(gadget(parts.prop).gg_Flags & GFLG_HIDDEN, 0u);
    set(scroller.get(), {{GA_Width, 100}});
    EXPECT_EQ(gadget(parts.prop).gg_Flags & GFLG_HIDDEN, 0u) << "long enough again";
    EXPECT_EQ(gadget(parts.prop).gg_Width, 52);
}

// Offsets run along the axis. Placement 1 puts both arrows at the left of a horizontal scroller
// and at the bottom of a vertical one, and 2 does the reverse. Each layout leaves the prop 52 long
// out of 100, for example arrows at 0 and 24 with the prop at 48.
TEST(ScrollerClass, PlacesItsArrowsByThePlacementMirroredBetweenTheAxes)
{
    struct Row {
        const char* what;
        uintptr_t freedom;
        uintptr_t placement;
        int32_t back, forward, prop; // offsets along the axis
    };
    const Row rows[] = {
        {"horizontal, 1: both at the left", PROP_FREEHORIZ, 1, 0, 24, 48},
        {"horizontal, 2: both at the right", PROP_FREEHORIZ, 2, 52, 76, 0},
        {"horizontal, 0: one at each end", PROP_FREEHORIZ, 0, 0, 76, 24},
        {"vertical, 1: both at the bottom", PROP_FREEVERT, 1, 52, 76, 0},
        {"vertical, 2: both at the top", PROP_FREEVERT, 2, 0, 24, 48},
        {"vertical, 5: one at each end", PROP_FREEVERT, 5, 0, 76, 24},
    };
    constexpr int32_t left = 10;
    constexpr int32_t top = 5;
    for (const Row& row : rows) {
        const bool horizontal = row.freedom == PROP_FREEHORIZ;
        // At creation, and later on a scroller whose own id is that of a button.
        for (const bool later : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (later ? ", set later" : ", at creation"));
            // In the later case the scroller is made with the other placement, 2 for row 1 and 1
            // otherwise, and id 1, the forward button's id. The set then has to move the parts
            // itself, and the prop has to keep the scroller's id.
            ObjectPtr scroller =
                make("scrollgclass",
                     {{GA_Left, left},
                      {GA_Top, top},
                      {GA_ID, later ? 1u : 9u},
                      {PGA_Freedom, row.freedom},
                      {GA_Width, horizontal ? 100u : 24u},
                      {GA_Height, horizontal ? 24u : 100u},
                      {SCROLLA_Placement, later ? (row.placement == 1 ? 2u : 1u) : row.placement}});
            ASSERT_NE(scroller, nullptr);
            if (later)
                set(scroller.get(), {{SCROLLA_Placement, row.placement}});
            const Parts parts = parts_of(scroller.get());
            ASSERT_NE(parts.prop, nullptr);
            ASSERT_NE(parts.back, nullptr);
            ASSERT_NE(parts.forward, nullptr);
            auto offset = [&](Object* part) {
                return horizontal ? gadget(part).gg_LeftEdge - left : gadget(part).gg_TopEdge - top;
            };
            EXPECT_EQ(offset(parts.back), row.back);
            EXPECT_EQ(offset(parts.forward), row.forward);
            EXPECT_EQ(offset(parts.prop), row.prop);
            EXPECT_EQ(horizontal ? gadget(parts.prop).gg_Width : gadget(parts.prop).gg_Height, 52);
            EXPECT_EQ(gadget(parts.prop).gg_GadgetID, later ? 1u : 9u) << "the scroller's id";
        }
    }
}

// Runs the scroller tests in the same window, context and input helpers as the prop tests.
class ScrollerInWindow : public PropInWindow {};

// Ten of twenty visible from top 9. Forward reaches the last top 10 and then stays there, and back
// returns to 9. Each click goes to the scroller itself, after a hit test confirms that the point
// lies on it.
TEST_F(ScrollerInWindow, AnArrowStepsThePropOneUnit)
{
    ObjectPtr scroller = make("scrollgclass", {{GA_Left, 10},
                                               {GA_Top, 10},
                                               {PGA_Freedom, PROP_FREEHORIZ},
                                               {PGA_Total, 20},
                                               {PGA_Visible, 10},
                                               {PGA_Top, 9}});
    ASSERT_NE(scroller, nullptr);
    draw(scroller.get());
    const Parts parts = parts_of(scroller.get());
    ASSERT_NE(parts.forward, nullptr);
    struct Row {
        const char* what;
        Object* button;
        intptr_t top;
    };
    const Row rows[] = {
        {"forward", parts.forward, 10},
        {"forward at the end", parts.forward, 10},
        {"back", parts.back, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int32_t x = gadget(row.button).gg_LeftEdge + 5;
        const int32_t y = gadget(row.button).gg_TopEdge + 5;
        gpHitTest hit{GM_HITTEST, &m_context, x, y, 0};
        ASSERT_EQ(DoMethodA(scroller.get(), reinterpret_cast<Msg*>(&hit)), GMR_GADGETHIT);
        EXPECT_EQ(press(scroller.get(), x, y), GMR_MEACTIVE);
        release(scroller.get(), x, y);
        EXPECT_EQ(attribute(scroller.get(), PGA_Top), row.top);
    }
}

// With one visible, the last top is the total itself, so INT32_MAX is already the end. A forward
// click must leave it there and not wrap around.
TEST_F(ScrollerInWindow, TheForwardArrowAtTheLargestTopStaysThere)
{
    ObjectPtr scroller = make("scrollgclass", {{GA_Left, 10},
                                               {GA_Top, 10},
                                               {PGA_Freedom, PROP_FREEHORIZ},
                                               {PGA_Total, INT32_MAX},
                                               {PGA_Visible, 1},
                                               {PGA_Top, INT32_MAX}});
    ASSERT_NE(scroller, nullptr);
    draw(scroller.get());
    const Parts parts = parts_of(scroller.get());
    ASSERT_NE(parts.forward, nullptr);
    const int32_t x = gadget(parts.forward).gg_LeftEdge + 5;
    const int32_t y = gadget(parts.forward).gg_TopEdge + 5;
    gpHitTest hit{GM_HITTEST, &m_context, x, y, 0};
    ASSERT_EQ(DoMethodA(scroller.get(), reinterpret_cast<Msg*>(&hit)), GMR_GADGETHIT);
    EXPECT_EQ(press(scroller.get(), x, y), GMR_MEACTIVE);
    release(scroller.get(), x, y);
    EXPECT_EQ(attribute(scroller.get(), PGA_Top), INT32_MAX);
}

// ---- slidergclass -----------------------------------------------------------------------

// A target that keeps the levels and tops it is told.
struct Heard {
    // The SLIDERA_Level of the update, or 0 when the update has none.
    intptr_t level;
    // The PGA_Top of the update, or 0 when the update has none.
    intptr_t top;
    // Whether the update carried PGA_Total, which happens only when the range changed.
    bool has_total;
    uintptr_t flags;
    // -1 when no number field is watched.
    intptr_t shown; // the number field's value as the target hears the level
};

// The number field whose value the listener notes, or NULL.
Object* g_number_field = nullptr;

// The log every Listener writes to and every slider test reads. It is a function-local static, so
// it exists before first use, and each new Listener clears it.
std::vector<Heard>& heard()
{
    static std::vector<Heard> list;
    return list;
}

// Records only OM_UPDATE and answers 0; all other methods go on to the superclass. It reads the
// number field at the moment it hears the update, so the log shows whether the field was updated
// before the target was told.
uintptr_t dispatch_listener(Class* cl, Object* object, Msg* message)
{
    if (message->MethodID != OM_UPDATE)
        return DoSuperMethodA(cl, object, message);
    const auto* update = reinterpret_cast<UpdateMsg*>(message);
    uintptr_t shown = static_cast<uintptr_t>(-1);
    if (g_number_field != nullptr)
        GetAttr(STRINGA_LongVal, g_number_field, &shown);
    heard().push_back({static_cast<intptr_t>(GetTagData(SLIDERA_Level, 0, update->um_AttrList)),
                       static_cast<intptr_t>(GetTagData(PGA_Top, 0, update->um_AttrList)),
                       FindTagItem(PGA_Total, update->um_AttrList) != nullptr, update->um_Flags,
                       static_cast<intptr_t>(shown)});
    return 0;
}

class Listener {
public:
    Listener()
    {
        // A class with no name, built on rootclass and not published, whose object serves as an
        // ICNA_Target.
        m_class = MakeClass(nullptr, "rootclass", nullptr, 0);
        if (m_class != nullptr)
            m_class->cl_Dispatcher = dispatch_listener;
        m_object = NewObjectA(m_class, nullptr, nullptr);
        heard().clear();
    }
    // The object is disposed before its class is freed.
    ~Listener()
    {
        DisposeObject(m_object);
        FreeClass(m_class);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    // The target object as a tag data word for ICNA_Target.
    uintptr_t word() const { return reinterpret_cast<uintptr_t>(m_object); }

private:
    Class* m_class = nullptr;
    Object* m_object = nullptr;
};

// A signed value as a tag's data word.
uintptr_t word(int32_t value)
{
    // Widens through intptr_t so a negative level is sign-extended into the data word, the same
    // way the slider's attribute reads come back negative.
    return static_cast<uintptr_t>(static_cast<intptr_t>(value));
}

Object* knob_of_slider(Object* slider)
{
    return reinterpret_cast<Object*>(attribute(slider, SLIDERA_PropObject));
}

// A maximum below the minimum is raised to the minimum, so the range 10..10 holds one level, and
// the knob shows it with top 0 and total 0. A level of 20 is clamped to 10, which is no change, so
// the target hears nothing.
TEST(SliderClass, KeepsItsLevelInsideARangeThatNeverTurnsOver)
{
    Listener listener;
    ObjectPtr slider =
        make("slidergclass", {{SLIDERA_Min, 10}, {SLIDERA_Max, 5}, {ICNA_Target, listener.word()}});
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(attribute(slider.get(), SLIDERA_Max), 10);
    EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), 10);
    heard().clear();
    set(slider.get(), {{SLIDERA_Level, 20}});
    EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), 10);
    EXPECT_TRUE(heard().empty()) << "held to the maximum: nothing changed";
    set(slider.get(), {{SLIDERA_Level, 3}});
    EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), 10) << "held to the minimum";
    Object* knob = knob_of_slider(slider.get());
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(attribute(knob, PGA_Top), 0);
    EXPECT_EQ(attribute(knob, PGA_Total), 0) << "a single position";
}

// From level 2 in -2..3, a step reaches 3, and the knob top is its distance from the minimum, 3 -
// (-2) = 5. A second step at the maximum is silent. Raising the maximum to 7 sends PGA_Total, and
// the knob's total becomes 7 - (-2) = 9.
TEST(SliderClass, StepsAndTellsItsTargetOnlyOfChanges)
{
    Listener listener;
    ObjectPtr slider = make("slidergclass", {{SLIDERA_Min, static_cast<uintptr_t>(-2)},
                                             {SLIDERA_Max, 3},
                                             {SLIDERA_Level, 2},
                                             {ICNA_Target, listener.word()}});
    ASSERT_NE(slider, nullptr);
    heard().clear();
    set(slider.get(), {{GA_Increment, 1}});
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].level, 3);
    EXPECT_EQ(heard()[0].top, 5);
    EXPECT_FALSE(heard()[0].has_total) << "the range did not change";
    heard().clear();
    set(slider.get(), {{GA_Increment, 1}});
    EXPECT_TRUE(heard().empty()) << "at the maximum";
    EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), 3);
    set(slider.get(), {{PGA_Top, 0}});
    EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), -2);
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].level, -2);
    heard().clear();
    set(slider.get(), {{SLIDERA_Max, 7}});
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_TRUE(heard()[0].has_total);
    EXPECT_EQ(attribute(knob_of_slider(slider.get()), PGA_Total), 9);
}

TEST(SliderClass, ShowsAndKeepsEveryLevelWhole)
{
    // Levels of every length up to the longest 32-bit one, with its sign.
    const int32_t levels[] = {0,          -1,          123456789, -123456789,
                              1234567890, -1234567890, INT32_MAX, INT32_MIN};
    // Each level is set at creation, then set to the opposite end of the full 32-bit range, and
    // then set back. The text and LongVal of the number field, and the level the target hears,
    // must stay exact at every length and sign.
    for (const int32_t level : levels) {
        SCOPED_TRACE(level);
        Listener listener;
        ObjectPtr slider = make("slidergclass", {{SLIDERA_NumberWidth, 80},
                                                 {SLIDERA_Min, word(INT32_MIN)},
                                                 {SLIDERA_Max, word(INT32_MAX)},
                                                 {SLIDERA_Level, word(level)},
                                                 {ICNA_Target, listener.word()}});
        ASSERT_NE(slider, nullptr);
        auto* number = reinterpret_cast<Object*>(attribute(slider.get(), SLIDERA_NumberObject));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), level) << "kept at creation";
        EXPECT_STREQ(reinterpret_cast<const char*>(attribute(number, STRINGA_TextVal)),
                     std::to_string(level).c_str());
        // Set later, from the other end of the range.
        const int32_t other = level < 0 ? INT32_MAX : INT32_MIN;
        set(slider.get(), {{SLIDERA_Level, word(other)}});
        set(slider.get(), {{SLIDERA_Level, word(level)}});
        EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), level) << "kept when set";
        EXPECT_EQ(attribute(number, STRINGA_LongVal), level);
        ASSERT_FALSE(heard().empty());
        EXPECT_EQ(heard().back().level, level) << "told whole";
    }
}

TEST(SliderClass, MapsItsRangeOntoTheKnobSoThatEveryPartIsReachable)
{
    // A range wider than the knob counts (2^31 - 1) is scaled onto its largest count: a
    // level shows at the top its distance rounds down to, a top places the level its
    // distance rounds up to. A range that fits maps one to one.
    struct Row {
        const char* what;
        int32_t minimum, maximum;
        int32_t total;              // the knob's count
        int32_t middle;             // a level in the middle
        int32_t top_of_middle;      // the knob's top for it
        int32_t level_of_half;      // the level of the knob's top total / 2
        int32_t level_before_end;   // the level of the knob's top total - 1
        int32_t top_before_maximum; // the knob's top for the level maximum - 1
    };
    // In the four thousand million row, level 0 lies 2000000000 from the minimum. Scaled by
    // 2147483647/4000000000 that gives 1073741823.5, rounded down to top 1073741823. That top
    // scales back to 1999999999.07, which rounds up to 2000000000, so level 0 again.
    const Row rows[] = {
        {"a range that fits", 0, 100, 100, 50, 50, 50, 99, 99},
        {"four thousand million", -2000000000, 2000000000, INT32_MAX, 0, 1073741823, 0, 1999999999,
         INT32_MAX - 1},
        {"the whole 32 bits", INT32_MIN, INT32_MAX, INT32_MAX, 0, 1073741823, -1, INT32_MAX - 2,
         INT32_MAX - 1},
        {"the two largest levels", INT32_MAX - 1, INT32_MAX, 1, INT32_MAX - 1, 0, INT32_MAX - 1,
         INT32_MAX - 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Listener listener;
        ObjectPtr slider = make("slidergclass", {{SLIDERA_Min, word(row.minimum)},
                                                 {SLIDERA_Max, word(row.maximum)},
                                                 {SLIDERA_Level, word(row.middle)},
                                                 {ICNA_Target, listener.word()}});
        ASSERT_NE(slider, nullptr);
        Object* knob = knob_of_slider(slider.get());
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(attribute(knob, PGA_Total), row.total);
        EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), row.middle)
            << "the knob repeating its top does not move the level";
        EXPECT_EQ(attribute(knob, PGA_Top), row.top_of_middle);
        ASSERT_FALSE(heard().empty());
        EXPECT_EQ(heard().back().top, row.top_of_middle);

        // The knob placed as the user would: the level it gives, and the knob stays put.
        const std::pair<int32_t, int32_t> tops[] = {{0, row.minimum},
                                                    {row.total / 2, row.level_of_half},
                                                    {row.total - 1, row.level_before_end},
                                                    {row.total, row.maximum}};
        // Each knob top is set directly on the knob. The slider must take the level the mapping
        // gives, and must not push back a different top for the knob.
        for (const auto& [top, level] : tops) {
            SCOPED_TRACE(testing::Message() << "knob top " << top);
            set(knob, {{PGA_Top, word(top)}});
            EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), level);
            EXPECT_EQ(attribute(knob, PGA_Top), top);
        }

        // The level set: where the knob shows it. Only the maximum is at the end.
        const std::pair<int32_t, int32_t> levels[] = {{row.minimum, 0},
                                                      {row.middle, row.top_of_middle},
                                                      {row.maximum - 1, row.top_before_maximum},
                                                      {row.maximum, row.total}};
        for (const auto& [level, top] : levels) {
            SCOPED_TRACE(testing::Message() << "level " << level);
            set(slider.get(), {{SLIDERA_Level, word(level)}});
            EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), level);
            EXPECT_EQ(attribute(knob, PGA_Top), top);
            // Because levels round down to tops, only the maximum itself puts the pot at kFull.
            // Maximum - 1 stops short of it even where it shares the knob's top count with another
            // level.
            EXPECT_EQ(free_pot(knob) == kFull, level == row.maximum) << "the knob at its end";
        }

        // A step moves the level by one, whether or not the knob can show it.
        set(slider.get(), {{SLIDERA_Level, word(row.middle)}});
        set(slider.get(), {{GA_Increment, 1}});
        EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), row.middle + 1);
    }
}

// The knob starts at level 0 at the left of its container. It is moved one pixel at a time across
// 120 pixels of the 0..9 range, and the number field is watched through g_number_field while this
// happens.
TEST_F(PropInWindow, ASliderKnobDraggedAcrossShowsAndTellsEachLevel)
{
    Listener listener;
    ObjectPtr slider = make("slidergclass", {{GA_Left, 10},
                                             {GA_Top, 10},
                                             {GA_Width, 150},
                                             {GA_Height, 16},
                                             {SLIDERA_NumberWidth, 30},
                                             {SLIDERA_Min, 0},
                                             {SLIDERA_Max, 9},
                                             {PGA_Freedom, PROP_FREEHORIZ},
                                             {ICNA_Target, listener.word()}});
    ASSERT_NE(slider, nullptr);
    draw(slider.get());
    Object* knob = knob_of_slider(slider.get());
    ASSERT_NE(knob, nullptr);
    g_number_field = reinterpret_cast<Object*>(attribute(slider.get(), SLIDERA_NumberObject));
    ASSERT_NE(g_number_field, nullptr);
    heard().clear();
    const int32_t y = gadget(knob).gg_TopEdge + 8;
    const int32_t x = gadget(knob).gg_LeftEdge + special(knob).LeftBorder + 2;
    press(knob, x, y);
    for (int32_t d = 1; d <= 120; ++d)
        move(knob, x + d, y);
    release(knob, x + 120, y);
    g_number_field = nullptr;
    std::vector<intptr_t> levels;
    for (const Heard& told : heard()) {
        // Only interim notices come from the moves. The final notice from the release is skipped
        // so that each level is counted once.
        if (told.flags != UPDATE_INTERIM)
            continue;
        levels.push_back(told.level);
        EXPECT_EQ(told.shown, told.level) << "the number field follows each step";
    }
    // Each level 1 to 9 is heard once and in order, with no level skipped or repeated.
    EXPECT_EQ(levels, (std::vector<intptr_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(attribute(slider.get(), SLIDERA_Level), 9);
}

// Without digits and without a width, the number field is hidden. In every row the knob ends at
// the right edge and is as wide as the slider less the number field's width.
TEST(SliderClass, HidesANumberFieldWithoutWidth)
{
    struct Row {
        const char* what;
        std::vector<TagItem> tags;
        bool hidden;
    };
    const Row rows[] = {
        {"no digits, no width", {}, true},
        {"three digits", {{SLIDERA_NumberDigits, 3}}, false},
        {"a width", {{SLIDERA_NumberWidth, 24}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<TagItem> tags{{GA_Width, 120}, {GA_Height, 20}};
        tags.insert(tags.end(), row.tags.begin(), row.tags.end());
        ObjectPtr slider = make("slidergclass", tags);
        ASSERT_NE(slider, nullptr);
        auto* number = reinterpret_cast<Object*>(attribute(slider.get(), SLIDERA_NumberObject));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ((gadget(number).gg_Flags & GFLG_HIDDEN) != 0, row.hidden);
        const Gadget& knob = gadget(knob_of_slider(slider.get()));
        EXPECT_EQ(knob.gg_LeftEdge + knob.gg_Width, 120) << "the knob reaches the right end";
        EXPECT_EQ(knob.gg_Width, 120 - gadget(number).gg_Width);
    }
}

// The slider is 100 by 40 at (10, 5), with a number field 20 wide. To the left, the field sits at
// 10 and the knob starts at 30, 80 wide. Above, the field is centred at 10 + (100 - 20) / 2 = 50
// and is 14 high, and the knob starts 14 lower, 40 - 14 = 26 high.
TEST(SliderClass, LaysItsPartsOutByTheNumberPlace)
{
    struct Box {
        int32_t x, y, width, height;
    };
    struct Row {
        const char* what;
        uintptr_t place;
        Box knob, number;
    };
    // A number field 20 wide; without a font to measure it is 14 high above or below.
    const Row rows[] = {
        {"left", 0, {30, 5, 80, 40}, {10, 5, 20, 40}},
        {"right", 1, {10, 5, 80, 40}, {90, 5, 20, 40}},
        {"above", 2, {10, 19, 100, 26}, {50, 5, 20, 14}},
        {"below", 3, {10, 5, 100, 26}, {50, 31, 20, 14}},
        {"no place of its own: unchanged", 7, {10, 19, 100, 26}, {50, 5, 20, 14}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ObjectPtr slider = make("slidergclass", {{GA_Left, 10},
                                                 {GA_Top, 5},
                                                 {GA_Width, 100},
                                                 {GA_Height, 40},
                                                 {SLIDERA_NumberWidth, 20},
                                                 {SLIDERA_NumberPlace, 2}});
        ASSERT_NE(slider, nullptr);
        set(slider.get(), {{SLIDERA_NumberPlace, row.place}, {GA_Width, 100}});
        auto* number = reinterpret_cast<Object*>(attribute(slider.get(), SLIDERA_NumberObject));
        ASSERT_NE(number, nullptr);
        const std::pair<const Gadget*, Box> parts[] = {
            {&gadget(knob_of_slider(slider.get())), row.knob}, {&gadget(number), row.number}};
        for (const auto& [part, box] : parts) {
            EXPECT_EQ(part->gg_LeftEdge, box.x);
            EXPECT_EQ(part->gg_TopEdge, box.y);
            EXPECT_EQ(part->gg_Width, box.width);
            EXPECT_EQ(part->gg_Height, box.height);
            EXPECT_EQ(part->gg_Flags & GFLG_HIDDEN, 0u);
        }
    }
}

}

}
