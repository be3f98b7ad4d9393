// The drag gadget class: the pointer chosen by the freedom, the drag box and its limits,
// the outline and its built-in drawing, the drag window, the release and the
// notifications of the new place.

#include "osmark/drag_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/images.h"
#include "osmark/messages.h"
#include "osmark/pointers.h"
#include "osmark/raster_ports.h"
#include "osmark/testing.h"
#include "osmark/windows.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Boxes compare and print by their corners; declared beside the record, where the
// assertions look for them.
static bool operator==(const RectangleBox& a, const RectangleBox& b)
{
    // Comparing all four corners lets EXPECT_EQ take boxes directly, and lets g_fills be compared
    // element by element with a row's expected fills.
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

static std::ostream& operator<<(std::ostream& out, const RectangleBox& box)
{
    // Prints a box as {x0,y0,x1,y1}, so a failed box assertion shows the corners it got.
    return out << "{" << box.x0 << "," << box.y0 << "," << box.x1 << "," << box.y1 << "}";
}

namespace drag_gadget_tests {

namespace {

// Views the object pointer itself as its Gadget record; gadget() reads the gg_ fields through it.
Gadget* gadget_of(Object* object)
{
    return reinterpret_cast<Gadget*>(object);
}

// The instance data of the object's own class, which for objects from make() is the drag class's
// DragGadgetData, so tests read fields such as dgd_Freedom and dgd_DragWindow directly.
DragGadgetData& data_of(Object* object)
{
    return *static_cast<DragGadgetData*>(INST_DATA(OBJECT_CLASS(object), object));
}

// One call of the outline function: the boxes it was given (empty when NULL).
struct OutlineCall {
    bool has_old = false;
    RectangleBox old_box{};
    bool has_new = false;
    RectangleBox new_box{};
};
// DGA_DragFunc takes a plain function address with no user value, so the calls gather in this
// global; SetUp empties it for each test.
std::vector<OutlineCall> g_outlines;

// Copies the boxes rather than keeping the pointers, so each record holds what the gadget passed
// at that call; the limits are not recorded.
void record_outline(RastPort* /*rp*/, const RectangleBox* old_box, const RectangleBox* new_box,
                    const RectangleBox* /*limits*/)
{
    OutlineCall call;
    call.has_old = old_box != nullptr;
    call.has_new = new_box != nullptr;
    if (old_box != nullptr)
        call.old_box = *old_box;
    if (new_box != nullptr)
        call.new_box = *new_box;
    g_outlines.push_back(call);
}

// The boxes that a port was asked to fill.
std::vector<RectangleBox> g_fills;

// A port handler whose only operation records the rectangles it is asked to fill, so the built-in
// outline can be checked box by box without drawing.
RastPortOps filling_ops()
{
    RastPortOps ops{};
    ops.rpo_Size = sizeof(RastPortOps);
    // A lambda with no captures converts to the plain function pointer the table holds, which is
    // why it writes to the global g_fills.
    ops.rpo_FillRectangle = [](RastPort*, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour) {
        g_fills.push_back(RectangleBox{x0, y0, x1, y1});
    };
    return ops;
}
// Kept at namespace scope because the handler below stores its address for every port made from
// it.
const RastPortOps kFillingOps = filling_ops();
RastPortHandler g_filling_handler = {"filling", 0, nullptr, &kFillingOps};

// What the gadget's hook saw in one update: GA_Left and GA_Top, each 0 when the tag is absent, and
// the update's flags.
struct Notice {
    int32_t left;
    int32_t top;
    uintptr_t flags;
};

// A drag gadget in a hidden window of 200 x 100, driven through its methods with a
// context over the window and a port of the test's choice.
class Dragging : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorders are emptied so each test's counts start at zero; drain runs again after
        // the window closes in TearDown.
        window_test::drain();
        g_outlines.clear();
        g_fills.clear();
        // The pulled-right test shows this width as the right limit: a 30-wide gadget stops at
        // left 170, since 170 + 30 = 200.
        m_window = OpenWindow(WA_InnerWidth, 200, WA_InnerHeight, 100);
        ASSERT_NE(m_window, nullptr);
        // The context handed to every method describes this window and its port; a test may swap
        // gc_RPort for a port of its own.
        m_context.gc_Window = m_window;
        m_context.gc_RPort = m_window->win_RPort;
        m_context.gc_Width = m_window->win_ClientWidth;
        m_context.gc_Height = m_window->win_ClientHeight;
        // The hook is a captureless lambda, so it finds the fixture through h_Data and records
        // each update's place and flags into m_notices.
        m_hook.h_Entry = [](Hook* hook, void* /*object*/, void* message) -> uintptr_t {
            auto* self = reinterpret_cast<Dragging*>(hook->h_Data);
            const auto* update = static_cast<UpdateMsg*>(message);
            self->m_notices.push_back(
                Notice{static_cast<int32_t>(GetTagData(GA_Left, 0, update->um_AttrList)),
                       static_cast<int32_t>(GetTagData(GA_Top, 0, update->um_AttrList)),
                       update->um_Flags});
            return 0;
        };
        m_hook.h_Data = reinterpret_cast<uintptr_t>(this);
    }
    void TearDown() override
    {
        // Tests that dispose the object themselves reset m_object, so it is not disposed here a
        // second time.
        DisposeObject(m_object);
        CloseWindow_(m_window);
        window_test::drain();
    }
    Object* make(std::vector<TagItem> tags)
    {
        // Every gadget made here reports its updates to the fixture's hook.
        tags.push_back({GA_Hook, reinterpret_cast<uintptr_t>(&m_hook)});
        tags.push_back({TagEnd, 0});
        // A test may make several gadgets in turn, as the looping tests do; the previous one is
        // disposed first.
        DisposeObject(m_object);
        m_object = NewObjectA(nullptr, "draggclass", tags.data());
        return m_object;
    }
    // The gadget at (10, 20), 30 x 12, with the further tags.
    Object* make_placed(std::vector<TagItem> tags)
    {
        // The placement goes first, leaving the caller's tags after it; the gadget's box is then
        // {10, 20, 40, 32}, as 10 + 30 = 40 and 20 + 12 = 32.
        tags.insert(tags.begin(), {{GA_Left, 10}, {GA_Top, 20}, {GA_Width, 30}, {GA_Height, 12}});
        return make(tags);
    }
    // Likewise with the recording outline.
    Object* make_recorded(std::vector<TagItem> tags = {})
    {
        // Adds the recording outline, so g_outlines shows each box the gadget drew or took away.
        tags.push_back({DGA_DragFunc, reinterpret_cast<uintptr_t>(&record_outline)});
        return make_placed(tags);
    }
    Gadget& gadget() const { return *gadget_of(m_object); }
    uintptr_t send(uint32_t method, uint32_t message_class, uint32_t code, int32_t x, int32_t y)
    {
        IDCMPMsg input{};
        input.im_Class = message_class;
        input.im_Code = code;
        input.im_MouseX = x;
        input.im_MouseY = y;
        input.im_Window = m_window;
        // The same point goes in the event and in the message, so either one gives the pointer
        // position; the termination value lands in m_termination.
        gpInput message{method, &m_context, &input, &m_termination, x, y};
        return DoMethodA(m_object, reinterpret_cast<Msg*>(&message));
    }
    uintptr_t press(int32_t x, int32_t y)
    {
        // A left press starts the drag through GM_GOACTIVE; moves and the release come through
        // GM_HANDLEINPUT.
        return send(GM_GOACTIVE, IDCMP_MouseButton, MOUSECODE_LEFTDOWN, x, y);
    }
    uintptr_t move(int32_t x, int32_t y) { return send(GM_HANDLEINPUT, IDCMP_MouseMoved, 0, x, y); }
    uintptr_t release(int32_t x, int32_t y)
    {
        return send(GM_HANDLEINPUT, IDCMP_MouseButton, MOUSECODE_LEFTUP, x, y);
    }

    Window* m_window = nullptr;
    GadgetContext m_context{};
    Object* m_object = nullptr;
    Hook m_hook{};
    std::vector<Notice> m_notices;
    int32_t m_termination = -1;
};

}

// ---- Creation and attributes --------------------------------------------------------------

TEST_F(Dragging, ThePointerFollowsTheFreedomUnlessTheCallerGaveOne)
{
    // Made without DGA_Freedom, the gadget is horizontal; while no pointer was given, each later
    // freedom swaps in its own pointer.
    ASSERT_NE(make({{GA_Width, 20}, {GA_Height, 10}}), nullptr);
    EXPECT_EQ(data_of(m_object).dgd_Freedom, DRAGFREE_HORIZ);
    EXPECT_EQ(gadget().gg_Pointer, ObtainPointer(-7));
    SetAttrs(m_object, nullptr, DGA_Freedom, DRAGFREE_BOTH);
    EXPECT_EQ(gadget().gg_Pointer, ObtainPointer(-14));
    SetAttrs(m_object, nullptr, DGA_Freedom, DRAGFREE_VERT);
    EXPECT_EQ(gadget().gg_Pointer, ObtainPointer(-5));
    // Values outside the choices change nothing.
    SetAttrs(m_object, nullptr, DGA_Freedom, 3, DGA_DragMode, 7);
    EXPECT_EQ(data_of(m_object).dgd_Freedom, DRAGFREE_VERT);
    EXPECT_EQ(data_of(m_object).dgd_DragMode, DRAGMODE_OUTLINE);

    Pointer* own = ObtainPointer(-3);
    // A pointer passed with GA_Pointer stays in place whatever freedom is set afterwards.
    ASSERT_NE(make({{GA_Pointer, reinterpret_cast<uintptr_t>(own)}}), nullptr);
    SetAttrs(m_object, nullptr, DGA_Freedom, DRAGFREE_BOTH);
    EXPECT_EQ(gadget().gg_Pointer, own);
}

TEST_F(Dragging, TheWindowModeDragsTheGadgetsOwnBox)
{
    // In window mode the drag box is the gadget's own box: the offsets 5 and 6 become 0 and the
    // drag width 99 becomes the gadget's 30.
    ASSERT_NE(make({{GA_Width, 30},
                    {GA_Height, 12},
                    {DGA_DragLeftOffset, 5},
                    {DGA_DragTopOffset, 6},
                    {DGA_DragWidth, 99},
                    {DGA_DragMode, DRAGMODE_WINDOW}}),
              nullptr);
    const DragGadgetData& data = data_of(m_object);
    EXPECT_EQ(data.dgd_LeftOffset, 0);
    EXPECT_EQ(data.dgd_TopOffset, 0);
    EXPECT_EQ(data.dgd_DragWidth, 30);
    EXPECT_EQ(data.dgd_DragHeight, 12);
}

TEST_F(Dragging, SettingThePlaceTellsItButAnUpdateDoesNot)
{
    ASSERT_NE(make_placed({}), nullptr);
    // Setting GA_Left moves the bounds too and sends one notice with the new left, the unchanged
    // top 20 and no flags.
    SetAttrs(m_object, nullptr, GA_Left, 40);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].left, 40);
    EXPECT_EQ(m_notices[0].top, 20);
    EXPECT_EQ(m_notices[0].flags, 0u);
    EXPECT_EQ(gadget().gg_BoundsLeft, 40);

    TagItem tags[] = {{GA_Left, 50}, {TagEnd, 0}};
    // An OM_UPDATE with no context and no flags moves the gadget and its bounds just as well, but
    // the hook is not called again.
    UpdateMsg update{OM_UPDATE, tags, nullptr, 0};
    DoMethodA(m_object, reinterpret_cast<Msg*>(&update));
    EXPECT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(gadget().gg_LeftEdge, 50);
    EXPECT_EQ(gadget().gg_BoundsLeft, 50);
}

// ---- Dragging ------------------------------------------------------------------------------------

TEST_F(Dragging, AGadgetPulledPastTheRightEdgeStopsWithItsRightSideOnIt)
{
    ASSERT_NE(make_recorded(), nullptr);
    // Grabbed at x 15, the pointer is 5 from the gadget's left; the press draws the first outline
    // with the gadget's own box as the old box.
    EXPECT_EQ(press(15, 25), GMR_MEACTIVE);
    ASSERT_EQ(g_outlines.size(), 1u);
    EXPECT_EQ(g_outlines[0].old_box, (RectangleBox{10, 20, 40, 32}));
    // At x 500 the box would start at 495; the right limit of 200 holds it at 200 - 30 = 170,
    // drawn once and told once as an interim notice.
    EXPECT_EQ(move(500, 25), GMR_MEACTIVE);
    ASSERT_EQ(g_outlines.size(), 2u);
    EXPECT_EQ(g_outlines[1].new_box, (RectangleBox{170, 20, 200, 32}));
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].left, 170);
    EXPECT_EQ(m_notices[0].flags, UPDATE_INTERIM);
    // Further past the edge: the box stays, nothing is drawn or told.
    move(600, 25);
    EXPECT_EQ(g_outlines.size(), 2u);
    EXPECT_EQ(m_notices.size(), 1u);

    // The release removes the outline, moves the gadget and its bounds to the last box, and sends
    // the final notice without the interim flag.
    EXPECT_EQ(release(600, 25), GMR_NOREUSE);
    ASSERT_EQ(g_outlines.size(), 3u);
    EXPECT_FALSE(g_outlines[2].has_old) << "the outline is taken away";
    EXPECT_EQ(gadget().gg_LeftEdge, 170);
    EXPECT_EQ(gadget().gg_TopEdge, 20) << "horizontal only";
    EXPECT_EQ(gadget().gg_BoundsLeft, 170);
    ASSERT_EQ(m_notices.size(), 2u);
    EXPECT_EQ(m_notices[1].left, 170);
    EXPECT_EQ(m_notices[1].flags, 0u);
}

TEST_F(Dragging, ABoxInTheCornerStaysAndOneAtASideSlidesAlongIt)
{
    // Without GA_Left or GA_Top the gadget starts in the top-left corner, free both ways.
    ASSERT_NE(make({{GA_Width, 30},
                    {GA_Height, 12},
                    {DGA_Freedom, DRAGFREE_BOTH},
                    {DGA_DragFunc, reinterpret_cast<uintptr_t>(&record_outline)}}),
              nullptr);
    press(5, 5);
    // Pulled by (-4, -3), the box would leave the corner on both sides; both are clamped back to
    // 0, the box is unchanged, so nothing is redrawn or told.
    move(1, 2);
    EXPECT_EQ(g_outlines.size(), 1u) << "only the first outline";
    EXPECT_TRUE(m_notices.empty());
    release(1, 2);

    // Setting the top sends its own notice, so the recorders are emptied after it.
    SetAttrs(m_object, nullptr, GA_Top, 40);
    m_notices.clear();
    g_outlines.clear();
    press(5, 45);
    // From (5, 45) to (1, 30) the pull is (-4, -15): x is clamped to 0 while y goes from 40 to 25,
    // giving {0, 25, 30, 37}.
    move(1, 30);
    ASSERT_EQ(g_outlines.size(), 2u);
    EXPECT_EQ(g_outlines[1].new_box, (RectangleBox{0, 25, 30, 37}));
    release(1, 30);
    EXPECT_EQ(gadget().gg_TopEdge, 25);
    EXPECT_EQ(gadget().gg_LeftEdge, 0);
}

TEST_F(Dragging, AReleaseWherePressedMovesNothingButStillAnswers)
{
    // Each pass makes a new gadget, with and without GA_RelVerify; the move away makes interim
    // notices, and the move back to the press point restores the start.
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verified" : "plain");
        ASSERT_NE(make_recorded({{GA_RelVerify, verify ? 1u : 0u}}), nullptr);
        m_notices.clear();
        press(15, 25);
        move(60, 25);
        move(15, 25);
        const size_t interim = m_notices.size();
        // With nothing moved, the release still ends the drag, adding GMR_VERIFY only for the
        // verified gadget, and sends no final notice.
        EXPECT_EQ(release(15, 25), verify ? GMR_NOREUSE | GMR_VERIFY : GMR_NOREUSE);
        EXPECT_EQ(m_notices.size(), interim) << "no final notice";
        EXPECT_EQ(gadget().gg_LeftEdge, 10);
        EXPECT_EQ(gadget().gg_Flags & GFLG_SELECTED, 0u);
    }
}

TEST_F(Dragging, AGadgetWiderThanItsLimitsIsNotDragged)
{
    // The limits from 0 to 20 are narrower than the gadget's 30, so the press is taken but no
    // outline is drawn, nothing is told and the gadget stays at 10.
    ASSERT_NE(make({{GA_Left, 10},
                    {GA_Width, 30},
                    {GA_Height, 12},
                    {DGA_DragLeftEdge, 0},
                    {DGA_DragRightEdge, 20},
                    {DGA_DragFunc, reinterpret_cast<uintptr_t>(&record_outline)}}),
              nullptr);
    EXPECT_EQ(press(15, 5), GMR_MEACTIVE);
    move(80, 5);
    EXPECT_EQ(release(80, 5), GMR_NOREUSE);
    EXPECT_TRUE(g_outlines.empty());
    EXPECT_TRUE(m_notices.empty());
    EXPECT_EQ(gadget().gg_LeftEdge, 10);
}

TEST_F(Dragging, TheBuiltInOutlineTogglesOnlyTheStripsInWhichTheBoxesDiffer)
{
    // The port records fills instead of drawing, and the context draws through it, so the built-in
    // outline's work shows in g_fills.
    RastPort* port = AllocRastPort(&g_filling_handler, nullptr, 0);
    ASSERT_NE(port, nullptr);
    m_context.gc_RPort = port;
    struct Row {
        const char* what;
        uint32_t freedom;
        int32_t x, y;
        std::vector<RectangleBox> fills;
    };
    // The gadget stands at (10, 20), 30 x 12, grabbed at (15, 25).
    const Row rows[] = {
        {"right, overlapping", DRAGFREE_HORIZ, 20, 25, {{10, 20, 15, 32}, {40, 20, 45, 32}}},
        {"left, apart", DRAGFREE_HORIZ, 100, 25, {{10, 20, 40, 32}, {95, 20, 125, 32}}},
        {"down", DRAGFREE_VERT, 15, 30, {{10, 20, 40, 25}, {10, 32, 40, 37}}},
        {"diagonal", DRAGFREE_BOTH, 20, 30, {{10, 20, 40, 32}, {15, 25, 45, 37}}},
    };
    // Only the differing parts are filled: moved right by 5 with overlap, the strips x 10 to 15
    // and 40 to 45 over the full height; moved 85 apart, both whole boxes; moved down 5, the
    // strips y 20 to 25 and 32 to 37; moved both ways, both whole boxes.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(make_placed({{DGA_Freedom, row.freedom}}), nullptr);
        press(15, 25);
        ASSERT_EQ(g_fills.size(), 1u);
        // The press fills the whole starting box once; the release fills once more to take the
        // last outline away.
        EXPECT_EQ(g_fills[0], (RectangleBox{10, 20, 40, 32}));
        g_fills.clear();
        move(row.x, row.y);
        EXPECT_EQ(g_fills, row.fills);
        g_fills.clear();
        release(row.x, row.y);
        ASSERT_EQ(g_fills.size(), 1u) << "the outline taken away";
        g_fills.clear();
    }
    // The gadget goes before the port its context points at.
    DisposeObject(m_object);
    m_object = nullptr;
    FreeRastPort(port);
}

TEST_F(Dragging, GoingInactiveMidDragEndsIt)
{
    ASSERT_NE(make_recorded(), nullptr);
    press(15, 25);
    move(40, 25);
    // Going inactive after a move of 25 takes the outline away with the last box {35, 20, 65, 32},
    // clears the dragging flag and leaves the gadget where it was.
    gpGoInactive inactive{GM_GOINACTIVE, &m_context, 1};
    DoMethodA(m_object, reinterpret_cast<Msg*>(&inactive));
    ASSERT_EQ(g_outlines.size(), 3u);
    EXPECT_FALSE(g_outlines[2].has_old);
    EXPECT_EQ(g_outlines[2].new_box, (RectangleBox{35, 20, 65, 32}));
    EXPECT_EQ(data_of(m_object).dgd_Dragging, 0u);
    EXPECT_EQ(gadget().gg_LeftEdge, 10) << "an ended drag moves nothing";
}

// ---- The drag window ------------------------------------------------------------------------------

TEST_F(Dragging, TheDragWindowCarriesThePictureUntilTheRelease)
{
    // A 30 x 12 frame image serves as the gadget's picture for the drag window to carry.
    Object* frame = NewObject(nullptr, "frameiclass", IA_Width, 30, IA_Height, 12);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(make_placed({{GA_Image, reinterpret_cast<uintptr_t>(frame)},
                           {DGA_DragMode, DRAGMODE_WINDOW}}),
              nullptr);
    press(15, 25);
    // The press opens a drag window owned by the gadget's window, without border, locked and
    // shown.
    Window* drag = data_of(m_object).dgd_DragWindow;
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->win_Owner, m_window);
    EXPECT_NE(drag->win_Flags & WFLG_BORDERLESS, 0u);
    EXPECT_NE(drag->win_Flags & WFLG_LOCKED, 0u);
    EXPECT_NE(drag->win_Flags & WFLG_VISIBLE, 0u);
    // The drag window stands at the screen point of the gadget's client corner (10, 20).
    POINT origin{10, 20};
    ClientToScreen(m_window->win_Handle, &origin);
    EXPECT_EQ(drag->win_Left, origin.x);
    EXPECT_EQ(drag->win_Top, origin.y);
    EXPECT_EQ(gadget().gg_GadgetRender, nullptr) << "the window shows it meanwhile";

    // A move of 30 moves the drag window by 30; the release hands the picture back, hides the
    // window and leaves the gadget at 10 + 30 = 40.
    move(45, 25);
    EXPECT_EQ(drag->win_Left, origin.x + 30);
    release(45, 25);
    EXPECT_EQ(gadget().gg_GadgetRender, frame);
    EXPECT_NE(gadget().gg_Flags & GFLG_GADGIMAGE, 0u);
    EXPECT_EQ(drag->win_Flags & WFLG_VISIBLE, 0u);
    EXPECT_EQ(gadget().gg_LeftEdge, 40);

    // The next drag in the same window uses the same drag window.
    press(45, 25);
    // The release hides the window but keeps it in dgd_DragWindow, so the next press finds the
    // same one.
    EXPECT_EQ(data_of(m_object).dgd_DragWindow, drag);
    gpGoInactive inactive{GM_GOINACTIVE, &m_context, 1};
    DoMethodA(m_object, reinterpret_cast<Msg*>(&inactive));
    EXPECT_EQ(gadget().gg_GadgetRender, frame) << "going inactive gives the picture back";
    EXPECT_EQ(drag->win_Flags & WFLG_VISIBLE, 0u);
    DisposeObject(m_object);
    m_object = nullptr;
    DisposeObject(frame);
}

TEST_F(Dragging, WithoutItsDragWindowTheDragGoesOnUnseen)
{
    Object* frame = NewObject(nullptr, "frameiclass", IA_Width, 30, IA_Height, 12);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(make_placed({{GA_Image, reinterpret_cast<uintptr_t>(frame)},
                           {DGA_DragMode, DRAGMODE_WINDOW}}),
              nullptr);
    // The press runs while allocations are set to fail, so the drag window cannot be made; the
    // second call comes before the move and release.
    osmark_testing_fail_allocations(0, 1000);
    press(15, 25);
    osmark_testing_fail_allocations(0, 0);
    // Without a drag window the gadget keeps its picture, and the drag still follows the pointer,
    // so the release moves it by 30 to 40.
    EXPECT_EQ(data_of(m_object).dgd_DragWindow, nullptr);
    EXPECT_EQ(gadget().gg_GadgetRender, frame) << "the gadget keeps its picture";
    move(45, 25);
    EXPECT_EQ(release(45, 25), GMR_NOREUSE);
    EXPECT_EQ(gadget().gg_GadgetRender, frame);
    EXPECT_EQ(gadget().gg_LeftEdge, 40) << "the release still moves it";
    DisposeObject(m_object);
    m_object = nullptr;
    DisposeObject(frame);
}

}
