// Gadget lists, the drawing of gadgets into their window, the refresh bracket and
// rendering into a bitmap, the proportional arithmetic and the gadget help timing.

#include "osmark/bitmaps.h"
#include "osmark/errors.h"
#include "osmark/gadgets.h"
#include "osmark/image_drawing.h"
#include "osmark/messages.h"
#include "osmark/pointers.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace gadgets_tests {

namespace {

using window_test::OpenWindowGuard;

// Colours compared against pixels read back. White is also what white_window fills the client area
// with, so any pixel that differs from white was drawn by the code under test.
constexpr Colour kBlack = 0;
constexpr Colour kWhite = 0xFFFFFF;

// Returns a zeroed gadget of boolean type at the given box, with no renders, flags or links. Tests
// add renders and flags afterwards, and the proportional and string tests reuse it by overwriting
// gg_GadgetType.
Gadget boolean_gadget(int32_t left, int32_t top, int32_t width, int32_t height)
{
    Gadget gadget{};
    gadget.gg_LeftEdge = left;
    gadget.gg_TopEdge = top;
    gadget.gg_Width = width;
    gadget.gg_Height = height;
    gadget.gg_GadgetType = GTYP_BOOLGADGET;
    return gadget;
}

// The window's gadgets in list order.
std::vector<Gadget*> list_of(const Window* window)
{
    // Follows gg_NextGadget from win_FirstGadget up to the first null. The result therefore shows
    // both the order and the number of gadgets the window holds, and tests compare it with a
    // vector of expected addresses.
    std::vector<Gadget*> found;
    for (Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
         gadget = gadget->gg_NextGadget)
        found.push_back(gadget);
    return found;
}

// A borderless hidden window whose client area is white.
Window* white_window(int32_t width, int32_t height)
{
    // Opens the window without borders and with back-fill 1. Only if the open succeeded is the
    // whole client area then painted white by hand, so pixel counts start from a known colour.
    // Callers check for null.
    Window* window =
        OpenWindow(WA_Borderless, 1, WA_InnerWidth, width, WA_InnerHeight, height, WA_BackFill, 1);
    if (window != nullptr) {
        const RectangleBox all{0, 0, width, height};
        RectFill(window->win_OwnRPort, &all, kWhite);
    }
    return window;
}

// ---- Lists ----------------------------------------------------------------------------

class GadgetList : public ::testing::Test {
protected:
    // Gives each test eight unlinked custom gadgets, each 10 by 10 at the origin. Each gadget's
    // gg_GadgetID equals its array index, so recorded calls can be traced back to a gadget.
    void SetUp() override
    {
        // The recorded gadget calls outlive a test. Without clearing them, counts such as
        // calls_of(GM_LAYOUT) would include calls from earlier tests.
        window_test::gadget_calls().clear();
        for (size_t i = 0; i < m_gadgets.size(); ++i) {
            m_gadgets[i] = window_test::custom_gadget(0, 0, 10, 10);
            m_gadgets[i].gg_GadgetID = static_cast<uint32_t>(i);
        }
    }
    // Links gadgets[first .. last] into a chain.
    Gadget* chain(size_t first, size_t last)
    {
        // The range is inclusive. For example, chain(0, 4) links 0→1→2→3→4 and chain(2, 2) is a
        // single gadget.
        for (size_t i = first; i < last; ++i)
            m_gadgets[i].gg_NextGadget = &m_gadgets[i + 1];
        // Nulls the last gadget's link, so a gadget reused from an earlier chain does not drag its
        // old successors into the new one.
        m_gadgets[last].gg_NextGadget = nullptr;
        return &m_gadgets[first];
    }
    Gadget* at(size_t i) { return &m_gadgets[i]; }

    // Each test gets a window opened with no tags, whose gadget list starts empty.
    OpenWindowGuard m_window{OpenWindowTagList(nullptr)};
    std::array<Gadget, 8> m_gadgets{};
};

TEST_F(GadgetList, AddingPutsTheChainAtItsIndexAndLaysOutWhatWentIn)
{
    Window* window = m_window.get();
    ASSERT_NE(window, nullptr);
    // Index 5 into an empty list still answers 0, the head. Count -1 takes the whole two-gadget
    // chain. Each added gadget gets one GM_LAYOUT, and the first is recorded with word 1, which
    // the message calls initial.
    EXPECT_EQ(AddGList(window, chain(0, 1), 5, -1), 0) << "an empty list: the head";
    EXPECT_EQ(window_test::calls_of(GM_LAYOUT), 2u);
    EXPECT_EQ(window_test::gadget_calls()[0].word, 1u) << "initial";

    // A one-gadget chain added at index 0 goes in front of the existing two.
    EXPECT_EQ(AddGList(window, chain(2, 2), 0, -1), 0);
    EXPECT_EQ(list_of(window), (std::vector<Gadget*>{at(2), at(0), at(1)}));

    // With three gadgets in the list, index 99 lands at the end and answers the old count, 3.
    // Index 1 then puts gadget 4 right after the head, giving the order 2, 4, 0, 1, 3.
    EXPECT_EQ(AddGadget(window, at(3), 99), 3) << "past the end: appended at the old count";
    EXPECT_EQ(AddGadget(window, at(4), 1), 1);
    EXPECT_EQ(list_of(window), (std::vector<Gadget*>{at(2), at(4), at(0), at(1), at(3)}));
}

TEST_F(GadgetList, ACountTakesOnlyTheFrontOfTheChain)
{
    Window* window = m_window.get();
    // Gadget 7 is listed first, and its layout call is cleared away, so the layout count below
    // covers only the next add.
    AddGadget(window, chain(7, 7), 0);
    window_test::gadget_calls().clear();
    // Count 2 takes gadgets 0 and 1 from the five-long chain and splices them in at index 0, ahead
    // of gadget 7. The list order shows that gadget 1's link now leads to 7.
    EXPECT_EQ(AddGList(window, chain(0, 4), 0, 2), 0);
    EXPECT_EQ(list_of(window), (std::vector<Gadget*>{at(0), at(1), at(7)}));
    EXPECT_EQ(at(2)->gg_NextGadget, at(3)) << "the rest stays a chain outside";
    EXPECT_EQ(at(3)->gg_NextGadget, at(4));
    // Two layouts, one per gadget actually added; the three left outside get none.
    EXPECT_EQ(window_test::calls_of(GM_LAYOUT), 2u);
}

TEST_F(GadgetList, BadArgumentsAnswerMinusOneAndChangeNothing)
{
    Window* window = m_window.get();
    Gadget* outside = at(6);
    EXPECT_EQ(AddGList(nullptr, at(0), 0, 1), -1);
    EXPECT_EQ(AddGList(window, nullptr, 0, 1), -1);
    // Adding refuses a count of 0. RemoveGList, by contrast, treats count 0 as a request for the
    // index only.
    EXPECT_EQ(AddGList(window, at(0), 0, 0), -1);
    EXPECT_EQ(RemoveGadget(window, at(0)), -1) << "empty list";
    AddGList(window, chain(0, 2), 0, -1);
    // Removing a gadget that is in no list answers -1, even though the window now holds gadgets.
    EXPECT_EQ(RemoveGadget(window, outside), -1);
    EXPECT_EQ(RemoveGadget(nullptr, at(0)), -1);
    EXPECT_EQ(RemoveGadget(window, nullptr), -1);
    // After all the refused calls, only the one valid add has changed the list.
    EXPECT_EQ(list_of(window), (std::vector<Gadget*>{at(0), at(1), at(2)}));
}

TEST_F(GadgetList, RemovingCutsARunOutAsAChainOfItsOwn)
{
    Window* window = m_window.get();
    AddGList(window, chain(0, 4), 0, -1);
    // Count 0 removes nothing and answers the gadget's index, so it works as a position lookup.
    EXPECT_EQ(RemoveGList(window, at(2), 0), 2) << "count 0: the index only";
    EXPECT_EQ(list_of(window).size(), 5u);

    // Gadget 1 is made both hovered and active so that its removal runs the clean-up steps. The
    // calls are cleared first, so only the removal's calls are compared.
    at(1)->gg_Flags |= GFLG_HOVER;
    at(1)->gg_Activation |= GACT_ACTIVEGADGET;
    window_test::gadget_calls().clear();
    // Count 2 from gadget 1 takes gadgets 1 and 2. The answer is the index where the run started.
    EXPECT_EQ(RemoveGList(window, at(1), 2), 1);
    EXPECT_EQ(list_of(window), (std::vector<Gadget*>{at(0), at(3), at(4)}));
    // The cut run keeps its inner link and is closed with a null, so it can be added again as a
    // chain of its own.
    EXPECT_EQ(at(1)->gg_NextGadget, at(2));
    EXPECT_EQ(at(2)->gg_NextGadget, nullptr);
    // Removal clears the hover flag, so a later add does not start the gadget as hovered.
    EXPECT_EQ(at(1)->gg_Flags & GFLG_HOVER, 0u);
    // Turns the recorded calls into (method, word) pairs, so the whole sequence is checked in one
    // expectation.
    std::vector<std::pair<uintptr_t, uintptr_t>> calls;
    for (const window_test::GadgetCall& call : window_test::gadget_calls())
        calls.emplace_back(call.method, call.word);
    // Go inactive with abort, render of the hover change, the pointer leaving; then the
    // second gadget's pointer leaving.
    EXPECT_EQ(calls, (std::vector<std::pair<uintptr_t, uintptr_t>>{
                         {GM_GOINACTIVE, 1},
                         {GM_RENDER, reinterpret_cast<uintptr_t>(window->win_OwnRPort)},
                         {GM_POINTERTEST, 0},
                         {GM_POINTERTEST, 0}}));

    // Removing the head answers 0, and the list then starts at gadget 3.
    EXPECT_EQ(RemoveGadget(window, at(0)), 0) << "the head";
    EXPECT_EQ(list_of(window), (std::vector<Gadget*>{at(3), at(4)}));
}

TEST_F(GadgetList, RefreshDrawsTheCountFromTheGadgetSkippingHiddenOnes)
{
    Window* window = m_window.get();
    AddGList(window, chain(0, 3), 0, -1);
    struct Row {
        const char* what;
        Gadget* from;
        uint32_t count;
        size_t drawn;
    };
    // The gadget is hidden after adding, so it stays in the list but is not drawn. From gadget 1
    // to the end, only gadgets 1 and 2 render. RefreshGadgets from the head renders 0, 1 and 2:
    // three in all.
    at(3)->gg_Flags |= GFLG_HIDDEN;
    const Row rows[] = {
        {"count 0", at(0), 0, 0},
        {"two", at(1), 2, 2},
        {"to the end, the hidden one left out", at(1), UINT32_MAX, 2},
        {"a gadget not in the list", at(6), 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Cleared for each row, so each GM_RENDER count belongs to that row's refresh alone.
        window_test::gadget_calls().clear();
        // A start gadget that is not in the list renders nothing, even with count 1.
        RefreshGList(window, row.from, row.count);
        EXPECT_EQ(window_test::calls_of(GM_RENDER), row.drawn);
    }
    window_test::gadget_calls().clear();
    RefreshGadgets(window, at(0));
    EXPECT_EQ(window_test::calls_of(GM_RENDER), 3u);
}

TEST_F(GadgetList, RenderersSkipNullArgumentsAndLockedPorts)
{
    Window* window = m_window.get();
    AddGadget(window, at(0), 0);
    __RenderGadget(nullptr, at(0));
    __RenderGadget(window, nullptr);
    // While the own port is locked, neither the general renderer nor the custom-container renderer
    // sends GM_RENDER. The two null-argument calls before this are covered by the same zero count
    // checked after unlocking.
    SetRPLock(window->win_OwnRPort, 1);
    __RenderGadget(window, at(0));
    __RenderCustomContainer(window, at(0));
    SetRPLock(window->win_OwnRPort, 0);
    EXPECT_EQ(window_test::calls_of(GM_RENDER), 0u);
    __RenderGadget(window, at(0));
    ASSERT_EQ(window_test::calls_of(GM_RENDER), 1u);
    // The word of GM_RENDER is the raster port drawn into, which here is the window's own port.
    EXPECT_EQ(window_test::gadget_calls().back().word,
              reinterpret_cast<uintptr_t>(window->win_OwnRPort));
}

// ---- Proportional arithmetic ------------------------------------------------------------

TEST(ProportionalArithmetic, ScrollerValues)
{
    struct Row {
        uint32_t total, visible, top, overlap;
        uint32_t body, pot;
    };
    // Each row gives the total lines, visible lines, top line and overlap, followed by the
    // expected body and pot. For example, 200 lines with 100 visible give a body of half the
    // 32-bit range, 0x7FFFFFFF, and top 50 of the 100 hidden lines gives a half pot as well. The
    // last row shows that one visible line in 0xFFFFFFFF gives a body of exactly 1.
    const Row rows[] = {
        {100, 100, 0, 0, 0xFFFFFFFF, 0},
        {200, 100, 50, 0, 0x7FFFFFFF, 0x7FFFFFFF},
        {200, 100, 500, 0, 0x7FFFFFFF, 0xFFFFFFFF}, // a top past the end: the end
        {10, 20, 5, 0, 0xFFFFFFFF, 0},              // fewer lines than room
        {200, 100, 0, 100, 0, 0},                   // the overlap eats the visible part
        {200, 100, 0, 150, 0, 0},                   // and more: held at 0
        {200, 100, 0, 200, 0xFFFFFFFF, 0},          // nothing left below: the full body
        {200, 100, 0, 300, 0xFFFFFFFF, 0},          // a negative share: held
        {0xFFFFFFFF, 1, 0, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.total << " " << row.visible << " " << row.top << " " << row.overlap);
        // 1234 is not an expected value in any row, so every row proves that both outputs were
        // written.
        uint32_t body = 1234;
        uint32_t pot = 1234;
        __FindScrollerValues(row.total, row.visible, row.top, row.overlap, &body, &pot);
        EXPECT_EQ(body, row.body);
        EXPECT_EQ(pot, row.pot);
    }
    // Null output pointers are accepted; the test only needs the call to return.
    __FindScrollerValues(200, 100, 50, 0, nullptr, nullptr);
}

TEST(ProportionalArithmetic, SliderValuesAndPositionsRoundTrip)
{
    uint32_t body = 0;
    uint32_t pot = 1;
    // With one level there is nothing to move over: full body, pot 0. Zero levels, on the next
    // call, gives the same answer.
    __FindSliderValues(1, 0, &body, &pot);
    EXPECT_EQ(body, 0xFFFFFFFFu);
    EXPECT_EQ(pot, 0u);
    __FindSliderValues(0, 3, &body, &pot);
    EXPECT_EQ(body, 0xFFFFFFFFu);
    EXPECT_EQ(pot, 0u);
    __FindSliderValues(11, 20, &body, &pot);
    EXPECT_EQ(pot, 0xFFFFFFFFu) << "a level past the last is held at the end";
    // The full pot maps to the last level, 10 of 11. With a single level it maps to 0.
    EXPECT_EQ(__FindSliderLevel(11, 0xFFFFFFFF), 10u);
    EXPECT_EQ(__FindSliderLevel(1, 0xFFFFFFFF), 0u);
    // Each level from 0 to 10 maps to a pot that maps back to the same level, so the two
    // conversions agree on where the level boundaries fall.
    for (uint32_t level = 0; level < 11; ++level) {
        __FindSliderValues(11, level, &body, &pot);
        EXPECT_EQ(__FindSliderLevel(11, pot), level);
    }
    // Tops 0, 7, …, 98 all lie within the 100 hidden lines of 200 with 100 visible, and each one
    // survives the round trip.
    for (uint32_t top = 0; top <= 100; top += 7) {
        __FindScrollerValues(200, 100, top, 0, &body, &pot);
        EXPECT_EQ(__FindScrollerTop(200, 100, pot), top);
    }
    // When there are fewer lines than room, nothing can scroll, so even the full pot answers top
    // 0.
    EXPECT_EQ(__FindScrollerTop(10, 20, 0xFFFFFFFF), 0u);
}

TEST(ModifyProp, StepsFollowTheBodiesAndABodyOfZeroCountsAsOne)
{
    PropSpecial prop{};
    Gadget gadget = boolean_gadget(0, 0, 50, 50);
    gadget.gg_GadgetType = GTYP_PROPGADGET;
    gadget.gg_SpecialInfo = &prop;
    struct Row {
        uint32_t body;
        uint32_t step;
    };
    // The step shrinks as the body grows, and a full body gives step 0. A quarter body gives
    // (0xFFFFFFFF − 0x40000000) / 2 = 0x5FFFFFFF. Bodies of 0 and 1 both give step 1.
    const Row rows[] = {
        {0xFFFFFFFF, 0},
        {0x80000000, 0xFFFFFFFF},
        {0x40000000, (0xFFFFFFFFu - 0x40000000u) / 2},
        {0, 1},
        {1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        // No window is given, yet the record is still filled: flags and pots as passed, and
        // HPotRes and VPotRes derived from the bodies.
        ModifyProp(nullptr, &gadget, PROP_FREEVERT, 1, 2, row.body, row.body, 1);
        EXPECT_EQ(prop.Flags, PROP_FREEVERT);
        EXPECT_EQ(prop.HorizPot, 1u);
        EXPECT_EQ(prop.VertPot, 2u);
        EXPECT_EQ(prop.HPotRes, row.step);
        EXPECT_EQ(prop.VPotRes, row.step);
    }
    // The same record is kept, but the gadget is no longer proportional. The pots staying at 1 and
    // 2 shows that the call leaves it alone.
    gadget.gg_GadgetType = GTYP_BOOLGADGET;
    ModifyProp(nullptr, &gadget, 0, 7, 7, 7, 7, 1);
    EXPECT_EQ(prop.HorizPot, 1u) << "only a proportional gadget";
}

// ---- Drawing ------------------------------------------------------------------------------

class Drawing : public ::testing::Test {
protected:
    // Every drawing test needs the white 120 by 80 window, so a failed open stops the test here.
    void SetUp() override { ASSERT_NE(m_window.get(), nullptr); }
    RastPort* port() const { return m_window->win_OwnRPort; }
    Colour pixel(int32_t x, int32_t y) const { return GetRPPixel(port(), x, y); }
    // How many pixels of the box have the colour.
    int count(const RectangleBox& box, Colour colour) const
    {
        // The box is half-open: x runs from x0 to x1 − 1 and y from y0 to y1 − 1. For example,
        // {24, 24, 36, 32} covers 12 × 8 = 96 pixels.
        int found = 0;
        for (int32_t y = box.y0; y < box.y1; ++y) {
            for (int32_t x = box.x0; x < box.x1; ++x)
                found += pixel(x, y) == colour ? 1 : 0;
        }
        return found;
    }

    OpenWindowGuard m_window{white_window(120, 80)};
};

TEST_F(Drawing, ADisabledBooleanIsDrawnThenDottedOnePixelInFour)
{
    const int32_t points[] = {0, 0, 19, 0, 19, 15, 0, 15, 0, 0};
    Border outline{0, 0, 0x0000FF, 0, 1, DrawModeTransparent, 5, points, nullptr};
    Gadget gadget = boolean_gadget(20, 20, 20, 16);
    gadget.gg_GadgetRender = &outline;
    gadget.gg_Flags = GFLG_DISABLED;
    __RenderGadget(m_window.get(), &gadget);
    // (30, 20) lies on the outline's top edge, 10 pixels into the gadget, so the blue there shows
    // the render was drawn before the dots.
    EXPECT_EQ(pixel(30, 20), 0x0000FFu) << "the render is drawn";
    const RectangleBox inside{24, 24, 36, 32}; // 12 by 8, away from the outline
    // A quarter of the 96 pixels, 24, turn black and the other 72 stay white, so the grid replaces
    // pixels rather than blending with them.
    EXPECT_EQ(count(inside, kBlack), 12 * 8 / 4);
    EXPECT_EQ(count(inside, kWhite), 12 * 8 * 3 / 4);
    // Every row has one dot in four, the next row's two columns on.
    for (int32_t y = 24; y < 28; ++y) {
        // Finds the first dot in each of rows 24 to 27. The two checks after it then require a dot
        // 4 columns on in the same row and 2 columns on in the next row: a staggered grid.
        int32_t first = 24;
        while (pixel(first, y) != kBlack)
            ++first;
        EXPECT_EQ(pixel(first + 4, y), kBlack);
        EXPECT_EQ(pixel(first + 2, y + 1), kBlack);
    }
    // Rows 0 to 18 lie above the gadget's top edge at 20, whose outline is blue, so no black dot
    // may appear there.
    EXPECT_EQ(count(RectangleBox{0, 0, 120, 19}, kBlack), 0) << "nothing outside the box";
}

TEST_F(Drawing, TheGhostColourTurnsTheDotsWhiteOnlyWhenItIsBlack)
{
    struct Row {
        Colour colour;
        Colour dots;
    };
    // Dots are black both with no ghost colour and with an ordinary colour. Only a ghost colour of
    // black itself makes them white.
    const Row rows[] = {{ColourNone, kBlack}, {0x123456, kBlack}, {0, kWhite}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.colour);
        const RectangleBox box{0, 0, 16, 8};
        // Refilled grey for each row, so dots from the previous row do not carry over. Grey
        // differs from both dot colours, which keeps the two counts apart.
        RectFill(port(), &box, 0x808080);
        __GhostArea(port(), 16, 8, 0, 0, row.colour); // corners in any order
        EXPECT_EQ(count(box, row.dots), 16 * 8 / 4);
        EXPECT_EQ(count(box, 0x808080), 16 * 8 * 3 / 4) << "the rest shows through";
    }
}

TEST_F(Drawing, ASelectedBooleanDrawsByItsHighlightMode)
{
    const int32_t points[] = {0, 0, 9, 0};
    Border normal{0, 0, 0x00FF00, 0, 1, DrawModeTransparent, 2, points, nullptr};
    Border selected{0, 0, 0xFF0000, 0, 1, DrawModeTransparent, 2, points, nullptr};
    struct Row {
        const char* what;
        uint32_t flags;
        Colour at_top;    // (25, 10)
        Colour at_inside; // (25, 15)
    };
    // GFLG_GADGHIMAGE & 0 is simply 0, a gadget that is not selected. Both borders are the line
    // from (20, 10) to (29, 10), read at (25, 10), while (25, 15) sits inside the 10 by 10 box.
    const Row rows[] = {
        {"not selected: the render", GFLG_GADGHIMAGE & 0, 0x00FF00, kWhite},
        {"select render", GFLG_SELECTED | GFLG_GADGHIMAGE, 0xFF0000, kWhite},
        {"complement", GFLG_SELECTED | GFLG_GADGHCOMP, kBlack, kBlack},
        {"box", GFLG_SELECTED | GFLG_GADGHBOX, kWhite, kWhite},
        {"none", GFLG_SELECTED | GFLG_GADGHNONE, kWhite, kWhite},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const RectangleBox all{0, 0, 120, 80};
        // Repainted white for each row, so a complemented box from one row does not change the
        // next.
        RectFill(port(), &all, kWhite);
        Gadget gadget = boolean_gadget(20, 10, 10, 10);
        gadget.gg_GadgetRender = &normal;
        gadget.gg_SelectRender = &selected;
        gadget.gg_Flags = row.flags;
        __RenderBooleanContainer(m_window.get(), &gadget);
        EXPECT_EQ(pixel(25, 10), row.at_top);
        EXPECT_EQ(pixel(25, 15), row.at_inside);
    }
}

TEST_F(Drawing, AStringWithItsCursorAtTheEndKeepsOneCharacterOfRoom)
{
    char text[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    StringSpecial info{};
    info.Buffer = text;
    info.MaxChars = sizeof text;
    info.NumChars = static_cast<uint16_t>(std::strlen(text));
    info.BufferPos = info.NumChars;
    info.MarginX = 2;
    info.BackColour = kWhite;
    info.TextColour = kBlack;
    Gadget gadget = boolean_gadget(10, 10, 80, 30);
    gadget.gg_GadgetType = GTYP_STRGADGET;
    gadget.gg_SpecialInfo = &info;
    __RenderGadget(m_window.get(), &gadget);
    // 80 − 2 × 2 = 76 pixels in which the text may be drawn.
    const int32_t room = gadget.gg_Width - 2 * info.MarginX;
    const TextFont* font = GetFont(port());
    ASSERT_NE(font, nullptr);
    const int32_t first = info.DispPos;
    // 36 characters do not fit in 76 pixels with the cursor at the end, so the display start must
    // move past 0.
    ASSERT_GT(first, 0) << "the start scrolled out";
    const int32_t shown = TextLength(port(), text + first, info.NumChars - first);
    // The shown text plus one average character width fits strictly within the room, which leaves
    // space after the last character.
    EXPECT_LT(shown + font->tf_AvgWidth, room);
    // Starting one character earlier would not fit with that space, so DispPos is the earliest
    // start that works.
    EXPECT_GE(TextLength(port(), text + first - 1, info.NumChars - first + 1) + font->tf_AvgWidth,
              room)
        << "no earlier start would do";
    EXPECT_GT(count(RectangleBox{12, 10, 88, 40}, kBlack), 0) << "the text is drawn";

    // With the cursor back at the start, the container renderer scrolls the display back to 0.
    info.BufferPos = 0;
    __RenderStringContainer(m_window.get(), &gadget);
    EXPECT_EQ(info.DispPos, 0);
}

TEST_F(Drawing, AStringRecordThatClaimsMoreThanItsBufferIsHeldToTheBuffer)
{
    // A heap buffer of exactly MaxChars bytes, so that a read past it is caught.
    constexpr char kText[] = "abcdefg";
    // 8 bytes: the seven letters and the terminator. MaxChars is therefore 8, and a held count is
    // at most 7.
    constexpr int16_t kSize = sizeof kText;
    const auto buffer = std::make_unique<char[]>(kSize);
    std::memcpy(buffer.get(), kText, kSize);
    struct Row {
        const char* what;
        uint16_t count, cursor;
        bool active;
        uint16_t held_cursor; // the cursor the drawing must match, over the 7 characters
    };
    const Row rows[] = {
        {"a count past the buffer", 200, 0, false, 0},
        {"a count and cursor past the buffer, active", 300, 300, true, 7},
        {"a cursor past the count, active", 3, 250, true, 3},
    };
    const RectangleBox box{0, 0, 120, 40};
    // Clears the box to white, draws a fresh record with the given count, cursor and activity, and
    // returns DispPos together with all 120 × 40 pixels. The active and inactive colours are the
    // same, so two draws can differ only through the text, the cursor and DispPos.
    auto draw = [&](uint16_t count, uint16_t cursor, bool active) {
        RectFill(port(), &box, kWhite);
        StringSpecial info{};
        info.Buffer = buffer.get();
        info.MaxChars = kSize;
        info.NumChars = count;
        info.BufferPos = cursor;
        info.MarginX = 2;
        info.BackColour = kWhite;
        info.ActiveBackColour = kWhite;
        info.TextColour = kBlack;
        info.ActiveTextColour = kBlack;
        Gadget gadget = boolean_gadget(4, 4, 110, 30);
        gadget.gg_GadgetType = GTYP_STRGADGET;
        gadget.gg_Activation = active ? GACT_ACTIVEGADGET : 0;
        gadget.gg_SpecialInfo = &info;
        __RenderStringContainer(m_window.get(), &gadget);
        std::vector<Colour> pixels;
        for (int32_t y = box.y0; y < box.y1; ++y) {
            for (int32_t x = box.x0; x < box.x1; ++x)
                pixels.push_back(pixel(x, y));
        }
        return std::make_pair(info.DispPos, pixels);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto claimed = draw(row.count, row.cursor, row.active);
        // For example, a count of 200 is held to 7, and a count of 3 stays 3. Each row's held
        // cursor is the count-limited cursor: 300 becomes 7, 250 becomes 3.
        const uint16_t held_count = std::min<uint16_t>(row.count, kSize - 1);
        const auto held = draw(held_count, row.held_cursor, row.active);
        // A matching DispPos and identical pixels show that the claimed record was drawn exactly
        // as the held one. The black-pixel check makes sure the held draw is not blank.
        EXPECT_EQ(claimed.first, held.first);
        EXPECT_TRUE(claimed.second == held.second) << "drawn as the text the buffer holds";
        EXPECT_GT(std::count(held.second.begin(), held.second.end(), kBlack), 0);
    }
}

TEST_F(Drawing, ProportionalKnobsFollowPotsAndBodies)
{
    PropSpecial prop{};
    prop.Flags = PROP_AUTOKNOB | PROP_FREEVERT;
    prop.CWidth = 16;
    prop.CHeight = 60;
    prop.LeftBorder = 2;
    prop.TopBorder = 2;
    Image knob{};
    Gadget gadget = boolean_gadget(10, 5, 20, 64);
    gadget.gg_GadgetType = GTYP_PROPGADGET;
    gadget.gg_SpecialInfo = &prop;
    gadget.gg_GadgetRender = &knob;
    struct Row {
        uint32_t pot, body;
        int32_t top, height;
    };
    // For row 2, the height is floor(60 × 0x40000000 / 0xFFFFFFFF) = 15, and the top is floor(45 ×
    // 0x7FFFFFFF / 0xFFFFFFFF) = 22, because 45 times a shade under a half is just below 22.5. The
    // full pot puts that knob at 60 − 15 = 45. A 1/128 body gives a height of 0, but the top is
    // placed as if the knob were 6 pixels tall: 60 − 6 = 54.
    const Row rows[] = {
        {0, 0xFFFFFFFF, 0, 60}, // the whole container
        {0x7FFFFFFF, 0x40000000, 22, 15},
        {0xFFFFFFFF, 0x40000000, 45, 15},
        {0xFFFFFFFF, 0x02000000, 54, 0}, // too small: ends where a 6-pixel knob would
        {0, 0, 0, 0},                    // a body of nothing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pot << " " << row.body);
        // The window is given here, so the knob is laid out and drawn. The horizontal pot and body
        // are full, but only PROP_FREEVERT is set, so the knob spans the whole 16-pixel width from
        // left 0 in every row.
        ModifyProp(m_window.get(), &gadget, prop.Flags, 0xFFFFFFFF, row.pot, 0xFFFFFFFF, row.body,
                   1);
        EXPECT_EQ(knob.im_Left, 0);
        EXPECT_EQ(knob.im_Width, 16);
        EXPECT_EQ(knob.im_Top, row.top);
        EXPECT_EQ(knob.im_Height, row.height);
        // Only a knob with some height needs a bitmap. The same image is reused for every row and
        // its bitmap is freed once, after the loop.
        if (row.height > 0) {
            EXPECT_NE(knob.im_BitMap, nullptr) << "a drawn knob";
        }
    }
    FreeBitMap(knob.im_BitMap);
}

TEST_F(Drawing, TheRefreshBracketTwiceAnswersAnEmptyRectangle)
{
    Window* window = m_window.get();
    // Sets the damaged area by hand, so the first bracket has a known rectangle to answer.
    window->win_DamageLeft = 0;
    window->win_DamageTop = 0;
    window->win_DamageRight = 50;
    window->win_DamageBottom = 40;
    RECT first{};
    BeginRefresh(window, &first);
    EXPECT_EQ(first.right, 50);
    EXPECT_EQ(first.bottom, 40);
    // Preset to ones, so the zeros read back prove that the nested call wrote an empty rectangle.
    RECT second{1, 1, 1, 1};
    BeginRefresh(window, &second);
    EXPECT_EQ(second.left, 0);
    EXPECT_EQ(second.top, 0);
    EXPECT_EQ(second.right, 0);
    EXPECT_EQ(second.bottom, 0);
    // One EndRefresh clears WFLG_IN_REFRESH, even though BeginRefresh was called twice.
    EndRefresh(window, &first);
    EXPECT_EQ(window->win_Flags & WFLG_IN_REFRESH, 0u);
}

// ---- Rendering into a bitmap --------------------------------------------------------------

void paint_with_bracket(Window* window)
{
    RECT area{};
    BeginRefresh(window, &area);
    const RectangleBox box{30, 20, 40, 30};
    // Drawn through win_RPort inside the bracket. The blue found in the bitmap below therefore
    // shows that BufferWindowArea sent the refresh's drawing into it.
    RectFill(window->win_RPort, &box, 0x0000FF);
    EndRefresh(window, &area);
}

TEST(BufferWindowArea, RendersTheWindowFromThePointThroughItsRefresh)
{
    OpenWindowGuard window(OpenWindow(WA_Borderless, 1, WA_InnerWidth, 100, WA_InnerHeight, 80,
                                      WA_RefreshFunc, paint_with_bracket));
    ASSERT_NE(window.get(), nullptr);
    BitMap* bitmap = AllocBitMap(20, 20, nullptr);
    ASSERT_NE(bitmap, nullptr);
    RastPort* own = window->win_OwnRPort;
    const uint32_t flags = window->win_Flags;
    // A bitmap pixel (x, y) is window pixel (25 + x, 15 + y). The fill covers 30 to 39 and 20 to
    // 29, so (5, 5) and (14, 14) are blue, while (15, 15) and (4, 4) fall just outside.
    EXPECT_EQ(BufferWindowArea(window.get(), 25, 15, bitmap), 1u);
    EXPECT_EQ(GetBitMapPixel(bitmap, 5, 5), 0x0000FFu) << "(30, 20) of the window";
    EXPECT_EQ(GetBitMapPixel(bitmap, 14, 14), 0x0000FFu);
    EXPECT_NE(GetBitMapPixel(bitmap, 15, 15), 0x0000FFu);
    EXPECT_NE(GetBitMapPixel(bitmap, 4, 4), 0x0000FFu);
    // After buffering, the window's own port and its flags are the same as before the call.
    EXPECT_EQ(window->win_OwnRPort, own) << "everything put back";
    EXPECT_EQ(window->win_Flags, flags);
    FreeBitMap(bitmap);
}

TEST(BufferWindowArea, ReportsMissingArgumentsAndWindowsThatCannotDraw)
{
    OpenWindowGuard plain(OpenWindowTagList(nullptr));
    BitMap* bitmap = AllocBitMap(4, 4, nullptr);
    struct Row {
        Window* window;
        BitMap* bitmap;
        int32_t error;
    };
    // A missing window or bitmap reports a missing argument. A window opened with no tags has no
    // refresh function and is reported as an invalid object.
    const Row rows[] = {
        {nullptr, bitmap, IoErrRequiredArgMissing},
        {plain.get(), nullptr, IoErrRequiredArgMissing},
        {plain.get(), bitmap, IoErrObjectInvalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        IoErr();
        EXPECT_EQ(BufferWindowArea(row.window, 0, 0, row.bitmap), 0u);
        EXPECT_EQ(IoErr(), row.error);
    }
    FreeBitMap(bitmap);
}

// The pointer's show count, left as it was.
int32_t pointer_count()
{
    // Showing then hiding once leaves the count as it was, so calling this before and after a step
    // compares counts without changing them.
    const int32_t count = ShowPointer(1);
    ShowPointer(0);
    return count;
}

void close_in_refresh(Window* window)
{
    CloseWindow_(window);
}

void close_in_bracket(Window* window)
{
    RECT area{};
    // The bracket is opened and never closed; the window is closed while still inside it.
    BeginRefresh(window, &area);
    CloseWindow_(window);
}

uintptr_t close_on_refresh(Window* window, IDCMPMsg* message)
{
    // Closes only on the refresh message and ignores every other class.
    if (message->im_Class == IDCMP_Refresh)
        CloseWindow_(window);
    return 0;
}

TEST(BufferWindowArea, AWindowClosedWhileBufferedGoesWithItsOwnPorts)
{
    struct Row {
        const char* what;
        uintptr_t tag;
        uintptr_t function;
        bool super_bitmap;
    };
    const Row rows[] = {
        {"by its refresh", WA_RefreshFunc, reinterpret_cast<uintptr_t>(close_in_refresh), false},
        {"by its message function on the refresh message", WA_MessageFunc,
         reinterpret_cast<uintptr_t>(close_on_refresh), false},
        {"inside the refresh bracket", WA_RefreshFunc,
         reinterpret_cast<uintptr_t>(close_in_bracket), false},
        {"with a backing bitmap", WA_RefreshFunc, reinterpret_cast<uintptr_t>(close_in_refresh),
         true},
    };
    BitMap* bitmap = AllocBitMap(20, 20, nullptr);
    ASSERT_NE(bitmap, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // IDCMP_Refresh is asked for, so the message-function row receives the refresh message.
        // Each row closes its window from a different point during buffering.
        OpenWindowGuard window(OpenWindow(WA_InnerWidth, 100, WA_InnerHeight, 80, WA_IDCMP,
                                          IDCMP_Refresh, row.tag, row.function, WA_SuperBitMap,
                                          row.super_bitmap ? 1 : 0));
        ASSERT_NE(window.get(), nullptr);
        // Confirms that only the backing-bitmap row actually got a backing bitmap, so each row
        // tests the case it names.
        ASSERT_EQ(window->win_BackingBitMap != nullptr, row.super_bitmap);
        const int32_t shown = pointer_count();
        // Under the sanitizers: nothing written into the freed record, the bitmap's port
        // freed once and the window's own ports not lost.
        EXPECT_EQ(BufferWindowArea(window.get(), 0, 0, bitmap), 1u);
        // The call still answers 1, but the window is no longer valid afterwards.
        EXPECT_EQ(IsWindowValid(window.get()), 0);
        EXPECT_EQ(pointer_count(), shown) << "every hiding of the pointer ended";
    }
    FreeBitMap(bitmap);
}

// A refresh function receives only its own window, so the owner to close is handed over through
// this global, which is set before buffering starts.
Window* g_owner_to_close = nullptr;

void close_owner(Window*)
{
    CloseWindow_(g_owner_to_close);
}

TEST(BufferWindowArea, AWindowHiddenByItsRefreshStaysHidden)
{
    OpenWindowGuard owner(OpenWindowTagList(nullptr));
    OpenWindowGuard owned(OpenWindow(WA_Owner, owner.get(), WA_RefreshFunc, close_owner));
    ASSERT_NE(owned.get(), nullptr);
    // Shown first, so the check below proves that the visible flag was cleared by the close, not
    // left unset from the start.
    WindowVisibleState(owned.get(), WINDOW_SHOW);
    ASSERT_NE(owned->win_Flags & WFLG_VISIBLE, 0u);
    g_owner_to_close = owner.get();
    BitMap* bitmap = AllocBitMap(4, 4, nullptr);
    ASSERT_NE(bitmap, nullptr);
    RastPort* own = owned->win_OwnRPort;
    EXPECT_EQ(BufferWindowArea(owned.get(), 0, 0, bitmap), 1u);
    EXPECT_EQ(IsWindowValid(owned.get()), 0) << "closed with its owner";
    // Neither the visible flag nor the buffering flag survives the close.
    EXPECT_EQ(owned->win_Flags & (WFLG_VISIBLE | WFLG_BUFFERING), 0u);
    // The own port is put back even though the window closed during buffering.
    EXPECT_EQ(owned->win_OwnRPort, own);
    FreeBitMap(bitmap);
}

// Grows the window past its backing bitmap while it is being buffered.
void grow_while_buffered(Window* window)
{
    // Grows only while buffering, so refreshes outside BufferWindowArea leave the size alone.
    if ((window->win_Flags & WFLG_BUFFERING) != 0)
        SizeWindow(window, 400, 300);
}

TEST(BufferWindowArea, ASuperBitMapWindowResizedByItsRefreshKeepsItsNewBackingBitMap)
{
    OpenWindowGuard window(OpenWindow(WA_InnerWidth, 100, WA_InnerHeight, 80, WA_SuperBitMap, 1,
                                      WA_RefreshFunc, grow_while_buffered));
    ASSERT_NE(window.get(), nullptr);
    ASSERT_NE(window->win_BackingBitMap, nullptr);
    BitMap* bitmap = AllocBitMap(20, 20, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(BufferWindowArea(window.get(), 0, 0, bitmap), 1u);
    FreeBitMap(bitmap);
    // The client area is wider than 150, which proves the resize inside the refresh took effect.
    ASSERT_GT(window->win_ClientWidth, 150) << "grown past the backing bitmap's spare room";
    ASSERT_NE(window->win_RPort, window->win_OwnRPort);
    // The drawing port must be the port of the renewed backing bitmap. The own port's size must
    // follow the new client size.
    EXPECT_EQ(window->win_RPort->rp_BitMap, window->win_BackingBitMap)
        << "the renewed bitmap's port, not the one freed with the old bitmap";
    EXPECT_EQ(window->win_OwnRPort->rp_Width, window->win_ClientWidth);
    EXPECT_EQ(window->win_OwnRPort->rp_Height, window->win_ClientHeight);
    // Under the sanitizers: the picture is drawn into a live bitmap.
    const RectangleBox box{0, 0, 10, 10};
    // A fill through win_RPort after buffering must land in memory that is still allocated.
    RectFill(window->win_RPort, &box, 0x0000FF);
}

// ---- Help ------------------------------------------------------------------------------------

// The gadgets that help messages name, in order, while the clock runs by ticks.
std::vector<uintptr_t> help_over(Window* window, POINT client, uint32_t milliseconds)
{
    window_test::put_mouse(window, client, false);
    std::vector<uintptr_t> named;
    // Ticks of 20: for example, 1020 is 51 ticks. On each tick, input is processed before the help
    // messages are taken, so a message is counted in the tick that raised it.
    for (uint32_t passed = 0; passed < milliseconds; passed += 20) {
        platform::test::AdvanceClock(20);
        ProcessMsgs();
        IDCMPMsg message{};
        while (PeekMsg(&message, window, IDCMP_HelpRequest, 1) != 0)
            named.push_back(message.im_Address);
    }
    return named;
}

Gadget help_gadget(int32_t left)
{
    // The bounds equal the box, so help is asked for exactly where the gadget lies.
    Gadget gadget = boolean_gadget(left, 10, 20, 20);
    gadget.gg_Flags = GFLG_GADGETHELP;
    gadget.gg_BoundsLeft = left;
    gadget.gg_BoundsTop = 10;
    gadget.gg_BoundsWidth = 20;
    gadget.gg_BoundsHeight = 20;
    return gadget;
}

TEST(GadgetHelp, TheFirstComesAfterTheHelpTimeEachFurtherAfterTheQuickTime)
{
    window_test::drain();
    Gadget first = help_gadget(10);
    Gadget second = help_gadget(50);
    first.gg_NextGadget = &second;
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &first, WA_IDCMP, IDCMP_HelpRequest,
                                      WA_Borderless, 1, WA_InnerWidth, 100, WA_InnerHeight, 50));
    platform::test::AdvanceClock(0);
    WindowVisibleState(window.get(), WINDOW_SHOW);
    ProcessMsgs();
    // Discards the messages raised by showing the window, so help_over sees only help requests.
    window_test::drain();
    const auto address = [](Gadget& gadget) { return reinterpret_cast<uintptr_t>(&gadget); };

    // Two ticks to settle on the gadget, then the help time.
    EXPECT_TRUE(help_over(window.get(), POINT{15, 15}, 40 + 980).empty());
    // Two more ticks after the 1020 bring exactly one message, naming the first gadget by its
    // address.
    EXPECT_EQ(help_over(window.get(), POINT{15, 15}, 40), (std::vector<uintptr_t>{address(first)}));
    // Staying on the same gadget raises no second request.
    EXPECT_TRUE(help_over(window.get(), POINT{15, 15}, 2000).empty()) << "once per gadget";

    // Moving to the second gadget waits only the shorter time: nothing after 100, then the request
    // within the next two ticks.
    EXPECT_TRUE(help_over(window.get(), POINT{55, 15}, 20 + 80).empty());
    EXPECT_EQ(help_over(window.get(), POINT{55, 15}, 40),
              (std::vector<uintptr_t>{address(second)}));

    // Off the gadgets: the window's own help after the quick time, then the help time
    // again for the next gadget.
    EXPECT_EQ(help_over(window.get(), POINT{90, 45}, 20 + 120),
              (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(window.get())}));
    // Coming back onto a gadget after the window's own help means waiting out the full time again,
    // as at the start.
    EXPECT_TRUE(help_over(window.get(), POINT{15, 15}, 20 + 980).empty());
    EXPECT_EQ(help_over(window.get(), POINT{15, 15}, 40), (std::vector<uintptr_t>{address(first)}));
}

TEST(GadgetHelp, TimesAreKeptAndHelpControlFollowsTheGroup)
{
    // Each setter answers the previous time, which starts at 999 and 99. The second call of each
    // pair puts that value back, so other tests see the times unchanged.
    EXPECT_EQ(SetGadgetHelpTime(500), 999u);
    EXPECT_EQ(SetGadgetHelpTime(999), 500u);
    EXPECT_EQ(SetGadgetQuickHelpTime(50), 99u);
    EXPECT_EQ(SetGadgetQuickHelpTime(99), 50u);

    OpenWindowGuard lone(OpenWindowTagList(nullptr));
    OpenWindowGuard member(OpenWindow(WA_HelpGroup, 7));
    OpenWindowGuard leader(OpenWindow(WA_HelpGroup, 7)); // newest: first in the open list
    OpenWindowGuard stranger(OpenWindow(WA_HelpGroup, 8));
    // Value 1 turns help on for the leader and for member, which shares group 7 and comes later in
    // the open list. The lone window has no group, and the stranger is in group 8.
    HelpControl(leader.get(), 1);
    EXPECT_NE(leader->win_Flags2 & WFLG2_GADGETHELP, 0u);
    EXPECT_NE(member->win_Flags2 & WFLG2_GADGETHELP, 0u) << "its group, later in the list";
    EXPECT_EQ(lone->win_Flags2 & WFLG2_GADGETHELP, 0u);
    EXPECT_EQ(stranger->win_Flags2 & WFLG2_GADGETHELP, 0u);
    // A value other than 0 or 1 leaves the flags as they were.
    HelpControl(leader.get(), 2);
    EXPECT_NE(member->win_Flags2 & WFLG2_GADGETHELP, 0u) << "other values do nothing";
    // From member, value 0 clears member alone. The leader, which comes before member in the open
    // list, keeps help on.
    HelpControl(member.get(), 0);
    EXPECT_EQ(member->win_Flags2 & WFLG2_GADGETHELP, 0u);
    EXPECT_NE(leader->win_Flags2 & WFLG2_GADGETHELP, 0u) << "earlier in the list: kept";
}

}

}
