// Raster ports through a recording handler: the origin, the setters' suppression of
// repeated values, the lock, the attribute tags, the fallbacks and the handler list.

#include "osmark/fonts.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace raster_ports_tests {

namespace {

// Log shared by every handler callback below; each Port clears it on construction, so a test sees
// only the calls made after its port exists.
std::vector<std::string> g_calls;

void record(const std::string& call)
{
    g_calls.push_back(call);
}

std::string xy(const char* name, int32_t x, int32_t y)
{
    return std::string(name) + "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// Value-initialising the table leaves every entry not set here null; each entry that is set
// records its call, so tests compare g_calls against the exact order of handler calls.
RastPortOps recording_ops()
{
    RastPortOps ops{};
    ops.rpo_Size = sizeof(RastPortOps);
    ops.rpo_PenChanged = [](RastPort*) { record("pen"); };
    ops.rpo_BrushChanged = [](RastPort*) { record("brush"); };
    ops.rpo_ModeChanged = [](RastPort*) { record("mode"); };
    ops.rpo_ClipChanged = [](RastPort*) { record("clip"); };
    ops.rpo_Move = [](RastPort*, int32_t x, int32_t y) { record(xy("move", x, y)); };
    ops.rpo_Draw = [](RastPort*, int32_t x, int32_t y) { record(xy("draw", x, y)); };
    // Reading answers x+y, so a test can see which coordinates reached the handler without any
    // bitmap behind the port.
    ops.rpo_ReadPixel = [](RastPort*, int32_t x, int32_t y, Colour* result) {
        *result = static_cast<Colour>(x + y);
    };
    ops.rpo_FillRectangle = [](RastPort*, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour) {
        record(xy("fill", x0, y0) + xy("", x1, y1));
    };
    // Only the fill flag and the two radii are recorded, which is all the rounded-rectangle test
    // checks.
    ops.rpo_RoundRectangle = [](RastPort*, int32_t fill, int32_t, int32_t, int32_t, int32_t,
                                int32_t rx, int32_t ry) {
        record(xy(fill != 0 ? "area-round" : "round", rx, ry));
    };
    // Exactly `length` characters are recorded, so the string shows how the port resolved a
    // negative or short length.
    ops.rpo_Text = [](RastPort*, const char* text, int32_t length) {
        record("text " + std::string(text, length));
    };
    return ops;
}

const RastPortOps kOps = recording_ops();
// No hook here, unlike the refusing handler further down, whose hook makes AllocRastPort answer
// nullptr.
RastPortHandler g_handler = {"recording", 0, nullptr, &kOps};

// Copying is deleted because each copy would free the same port in its destructor.
struct Port {
    // The member initialiser runs before the constructor body, so anything the allocation sends to
    // the handler is cleared from the log.
    RastPort* rp = AllocRastPort(&g_handler, nullptr, 0);
    Port() { g_calls.clear(); }
    ~Port() { FreeRastPort(rp); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
};

}

TEST(RastPort, NewPortDefaults)
{
    Port port;
    ASSERT_NE(port.rp, nullptr);
    EXPECT_EQ(GetAPen(port.rp), 0u);
    EXPECT_EQ(GetBPen(port.rp), 0x80000005u);
    EXPECT_EQ(GetDrMd(port.rp), -2);
    EXPECT_EQ(GetPenWidth(port.rp), 1);
    EXPECT_EQ(GetDrPt(port.rp), 0xFFFFFFFFu);
    EXPECT_EQ(port.rp->rp_BltCode, 0xCC0020u);
    int32_t x = -1;
    int32_t y = -1;
    GetRastPortOrigin(port.rp, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // A null port answers zero and ColourNone rather than failing.
    EXPECT_EQ(GetDrMd(nullptr), 0);
    EXPECT_EQ(GetAPen(nullptr), ColourNone);
}

TEST(RastPort, OriginReachesTheHandlerAndPenPositionComesBackWithout)
{
    Port port;
    SetRastPortOrigin(port.rp, 10, 20);
    Move(port.rp, 5, 5);
    int32_t pen[2] = {};
    ASSERT_EQ(GetPenPos(port.rp, pen), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"move(15,25)"}));
    EXPECT_EQ(pen[0], 5);
    EXPECT_EQ(pen[1], 5);
    // The handler's reading gets the origin too: (1+10)+(2+20) = 33.
    EXPECT_EQ(GetRPPixel(port.rp, 1, 2), 33u);
}

TEST(RastPort, FarCoordinatesStayFarThroughTheOrigin)
{
    // The origin added to a far coordinate, and the extents of far boxes, are held to the
    // 32-bit range instead of wrapping round to the other side.
    Port port;
    SetRastPortOrigin(port.rp, 10, -20);
    // Moved by the origin this would pass the 32-bit ends; it is held at INT_MAX and INT_MIN, and
    // the pen then reads back as those held values less the origin.
    Move(port.rp, INT_MAX - 5, INT_MIN + 5);
    int32_t pen[2] = {};
    GetPenPos(port.rp, pen);
    EXPECT_EQ(pen[0], INT_MAX - 10) << "the pen is where the far point was held";
    EXPECT_EQ(pen[1], INT_MIN + 20);
    // INT_MIN+10 = -2147483638 and INT_MAX-20 = 2147483627, both in range, so these pass through
    // unheld.
    Draw(port.rp, INT_MIN, INT_MAX);
    const RectangleBox everything{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    // RectFill leaves the pen where it is; only DrawRect ends by moving back to it, as the
    // trailing move in the expected list shows.
    RectFill(port.rp, &everything, 0);
    DrawRect(port.rp, &everything);
    // The x radius stays INT_MAX because half the full-range width is held there; the y radius is
    // cut to half the height of 10, giving 5.
    DrawRectRound(port.rp, INT_MIN, 0, INT_MAX, 10, INT_MAX, INT_MAX);
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "move(2147483647,-2147483648)", "draw(-2147483638,2147483627)",
                           "fill(-2147483638,-2147483648)(2147483647,2147483627)",
                           // The outline falls back on lines; its far corners are one in.
                           "move(-2147483638,-2147483648)", "draw(-2147483638,2147483626)",
                           "draw(2147483646,2147483626)", "draw(2147483646,-2147483648)",
                           "draw(-2147483638,-2147483648)", "move(-2147483638,2147483627)",
                           "round(2147483647,5)"}));
}

TEST(RastPort, SettersCallTheHandlerOnlyForAChange)
{
    Port port;
    // Each value here equals the new-port default checked above, so none of these setters reaches
    // the handler.
    SetAPen(port.rp, 0);
    SetBPen(port.rp, 0x80000005u);
    SetDrMd(port.rp, -2);
    SetPenWidth(port.rp, 1);
    const APenData same{0, 1, 0};
    SetAPenData(port.rp, &same);
    EXPECT_TRUE(g_calls.empty());
    const APenData wider{0x123456, 3, 1};
    // Several fields change at once, yet a single "pen" call is recorded.
    SetAPenData(port.rp, &wider);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"pen"}));
    // The area pattern always reaches the handler; the line pattern never.
    g_calls.clear();
    SetAfPt(port.rp, nullptr);
    SetAfPt(port.rp, nullptr);
    SetDrPt(port.rp, 0xF0F0F0F0u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"brush", "brush"}));
    // Each of the three values differs from what the port holds, so three calls follow in the
    // order pen, brush, mode.
    SetABDrMd(port.rp, 1, 2, -1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"brush", "brush", "pen", "brush", "mode"}));
}

TEST(RastPort, LockStopsDrawingButNotReading)
{
    Port port;
    Move(port.rp, 1, 1);
    g_calls.clear();
    SetRPLock(port.rp, 1);
    Draw(port.rp, 7, 7);
    // While locked this Move is dropped as well as the Draw: the pen still reads 1 afterwards.
    Move(port.rp, 3, 3);
    EXPECT_TRUE(g_calls.empty());
    int32_t pen[2] = {};
    GetPenPos(port.rp, pen);
    EXPECT_EQ(pen[0], 1);
    // Reading is not blocked by the lock: 2+3 with a zero origin gives 5.
    EXPECT_EQ(GetRPPixel(port.rp, 2, 3), 5u);
}

TEST(RastPort, PolylineAndRectangleFallBackOnMoveAndDraw)
{
    Port port;
    SetRastPortOrigin(port.rp, 1, 1);
    Move(port.rp, 0, 0);
    g_calls.clear();
    const int32_t points[] = {0, 0, 4, 0, 4, 3};
    // Three points give a move and two draws with no closing line back to the start; the final
    // move returns to the pen at (0,0)+origin.
    DrawPoly(port.rp, 3, points);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"move(1,1)", "draw(5,1)", "draw(5,4)", "move(1,1)"}));
    g_calls.clear();
    const RectangleBox box{0, 0, 3, 2};
    // Corners are one in from x1 and y1: (3-1)+1 = 3 and (2-1)+1 = 2; the walk goes down the left
    // edge, along the bottom, up the right edge, back along the top, then returns the pen.
    DrawRect(port.rp, &box);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"move(1,1)", "draw(1,2)", "draw(3,2)", "draw(3,1)",
                                                 "draw(1,1)", "move(1,1)"}));
}

TEST(RastPort, RoundRadiiAreCutOnlyForTheOutline)
{
    Port port;
    DrawRectRound(port.rp, 0, 0, 10, 40, 8, 8);
    AreaRectRound(port.rp, 0, 0, 10, 40, 8, 8);
    // The outline's x radius is cut to half the width of 10; the filled call keeps both radii as
    // given.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"round(5,8)", "area-round(8,8)"}));
}

TEST(RastPort, TextLengthsAndClearingLessTheOrigin)
{
    Port port;
    // A negative length stops at the embedded NUL; a length of 0 draws nothing at all.
    Text(port.rp, "abc\0def", -1);
    Text(port.rp, "xyz", 0);
    Text(port.rp, "xyz", 2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"text abc", "text xy"}));
    // The back-fill fills the box it is given in port coordinates, so clearing to the end
    // of the line hands it the pen position without the origin. The line is as tall as the
    // port's font (a new port takes the system font, whose size depends on the machine).
    ASSERT_NE(port.rp->rp_Font, nullptr);
    const int32_t line = port.rp->rp_Font->tf_YSize;
    // Height is set to 30+line so the second fill below has exactly 5 rows under the first line.
    port.rp->rp_Width = 50;
    port.rp->rp_Height = 30 + line;
    SetRastPortOrigin(port.rp, 10, 20);
    Move(port.rp, 5, 5);
    g_calls.clear();
    ClearScreen(port.rp);
    const auto fill = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return "fill(" + std::to_string(x0) + "," + std::to_string(y0) + ")(" + std::to_string(x1) +
               "," + std::to_string(y1) + ")";
    };
    // Guarantees that end()-2 below stays within the vector.
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(
        std::vector<std::string>(g_calls.end() - 2, g_calls.end()),
        (std::vector<std::string>{fill(15, 25, 50, 25 + line), fill(0, 25 + line, 50, 30 + line)}));
}

TEST(RastPort, BackFillHookCoding)
{
    Port port;
    // The call answers the value installed before it, so each call reads back the one made just
    // before.
    EXPECT_EQ(InstallRastPortHook(port.rp, 1), 0u);
    EXPECT_EQ(InstallRastPortHook(port.rp, 0), 1u);
    Hook hook{};
    EXPECT_EQ(InstallRastPortHook(port.rp, reinterpret_cast<uintptr_t>(&hook)), 0u);
    EXPECT_EQ(InstallRastPortHook(port.rp, 0), reinterpret_cast<uintptr_t>(&hook));
}

TEST(RastPort, AttributeTagsSetAndAnswer)
{
    Port port;
    const int32_t origin[2] = {3, 4};
    const TagItem set[] = {
        {RPTAG_APen, 0x0000FF}, {RPTAG_Origin, reinterpret_cast<uintptr_t>(origin)},
        {RPTAG_Size, 0},        {RPTAG_PenWidth, 0x10002},
        {RPTAG_ClipArea, 0},    {0x80000077u, 1},
        {RPTAG_Lock, 5},        {TagEnd, 0}};
    // Seven tags precede TagEnd, but only 4 are counted, the unknown tag among those left out.
    EXPECT_EQ(SetRPAttrsA(port.rp, set), 4);
    EXPECT_EQ(GetPenWidth(port.rp), 2);
    // The lock reads back as 1 though 5 was given.
    EXPECT_EQ(GetRPLock(port.rp), 1);
    int32_t where[2] = {};
    TagItem get[] = {{RPTAG_APen, 1},
                     {RPTAG_Font, 0},
                     {RPTAG_Origin, reinterpret_cast<uintptr_t>(where)},
                     {RPTAG_DrMd, 1},
                     {TagEnd, 0}};
    // The origin is written through the pointer in ti_Data rather than into ti_Data itself.
    EXPECT_EQ(GetRPAttrsA(port.rp, get), 3);
    EXPECT_EQ(get[0].ti_Data, 0x0000FFu);
    EXPECT_EQ(where[1], 4);
    EXPECT_EQ(static_cast<int32_t>(get[3].ti_Data), -2);
}

TEST(RastPort, HandlerThatRefusesIsAskedAgain)
{
    // Static, because the hook's lambda captures nothing (it must convert to a plain function
    // pointer) yet must count into `asked`.
    static int asked = 0;
    static Hook hook{{nullptr, nullptr},
                     [](Hook*, void*, void* message) -> uintptr_t {
                         if (reinterpret_cast<uintptr_t>(message) == RPHM_FirstPort)
                             ++asked;
                         return 1;
                     },
                     nullptr,
                     0};
    static RastPortHandler refusing = {"refusing", 0, &hook, &kOps};
    EXPECT_EQ(AllocRastPort(&refusing, nullptr, 0), nullptr);
    EXPECT_EQ(AllocRastPort(&refusing, nullptr, 0), nullptr);
    // A refusal is not remembered: the hook is asked again on the second allocation.
    EXPECT_EQ(asked, 2);
}

TEST(RastPort, WalkVisitsThePortsOfAHandler)
{
    Port first;
    Port second;
    std::vector<RastPort*> seen;
    WalkRastPorts(
        &g_handler,
        [](RastPort* rp, uintptr_t value) {
            reinterpret_cast<std::vector<RastPort*>*>(value)->push_back(rp);
        },
        reinterpret_cast<uintptr_t>(&seen));
    // The walk goes newest first.
    EXPECT_EQ(seen, (std::vector<RastPort*>{second.rp, first.rp}));
}

// The walk's function is the caller's: it may free ports of the walk other than the one it
// is given (closing a window frees its port), and make new ones.
TEST(RastPort, WalkSkipsPortsThatItsFunctionFrees)
{
    struct Walk {
        RastPort* ports[3];
        std::vector<RastPort*> seen;
    };
    Walk walk{};
    for (RastPort*& rp : walk.ports)
        rp = AllocRastPort(&g_handler, nullptr, 0);
    // Newest first: the second port follows the third, whose visit frees it and makes one.
    WalkRastPorts(
        &g_handler,
        [](RastPort* rp, uintptr_t value) {
            // The walk passes its state through the uintptr_t, since the function cannot capture.
            auto* state = reinterpret_cast<Walk*>(value);
            state->seen.push_back(rp);
            if (rp == state->ports[2]) {
                FreeRastPort(state->ports[1]);
                // The replacement port is not visited, but it is stored so the loop at the end
                // frees it.
                state->ports[1] = AllocRastPort(&g_handler, nullptr, 0);
            }
        },
        reinterpret_cast<uintptr_t>(&walk));
    // The freed second port is skipped and the walk goes on to the first.
    EXPECT_EQ(walk.seen, (std::vector<RastPort*>{walk.ports[2], walk.ports[0]}));
    for (RastPort* rp : walk.ports)
        FreeRastPort(rp);
}

TEST(RastPort, DefaultPortIsAHiddenWindowsPort)
{
    RastPort* rp = __GetRastPort();
    ASSERT_NE(rp, nullptr);
    // Every call answers the same port.
    EXPECT_EQ(__GetRastPort(), rp);
    EXPECT_NE(GetRPHandle(rp), nullptr);
    int32_t width = 0;
    int32_t height = 0;
    GetRastPortSize(rp, &width, &height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
}

}
