// The list gadget's gadget side: which rows a scroll draws, the geometry without
// scrollers, the divider drag and title presses of the header, read-only entries, the
// expansion popup of a cut-off cell and the end of an in-place edit by a click.

#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/list_gadgets.h"
#include "osmark/messages.h"
#include "osmark/pointers.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"

#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace list_view_tests {

namespace {

using window_test::OpenWindowGuard;

// Deleter that lets ObjectPtr release a list object through DisposeObject instead of delete.
struct Disposer {
    void operator()(Object* object) const { DisposeObject(object); }
};
using ObjectPtr = std::unique_ptr<Object, Disposer>;

// The rows that the recording render hook was asked to draw, in order.
std::vector<int32_t> g_rows;

// Render hook for the scroll test: each call appends the row it was asked to draw to g_rows, so
// the test can read which rows a scroll drew and in what order. The other arguments are not
// needed.
void record_rows(Object* list, ListRenderInfo* info, ListCell* cells, uintptr_t user_data)
{
    g_rows.push_back(info->lri_Row);
    (void)list;
    (void)cells;
    (void)user_data;
}

// Widens through intptr_t so a negative tag value keeps its sign in the uintptr_t tag word; for
// example -1 becomes all ones rather than a zero-extended 32-bit value.
uintptr_t word(int32_t value)
{
    return static_cast<uintptr_t>(static_cast<intptr_t>(value));
}

// Reads one attribute. It yields 0 if GetAttr leaves the value unwritten, so callers cannot tell
// an unknown attribute from a zero one.
uintptr_t attribute(Object* object, uint32_t id)
{
    uintptr_t value = 0;
    GetAttr(id, object, &value);
    return value;
}

// Treats the list object pointer as its Gadget, the form that AddGadget, RemoveGadget and
// GadgetRender take.
Gadget& gadget(Object* object)
{
    return *reinterpret_cast<Gadget*>(object);
}

// Passed as LISTGA_RowHeight by make. The tests aim at row n with top + n * kRowHeight + 3, which
// lands 3 pixels inside that row.
constexpr int32_t kRowHeight = 10;

// A window with one list in it, the list's context, and labels "row 0" .. "row n-1".
class ListView : public ::testing::Test {
protected:
    // g_rows is shared by all tests, so it is emptied before each one. A window that failed to
    // open stops the test here.
    void SetUp() override
    {
        ASSERT_NE(m_window.get(), nullptr);
        g_rows.clear();
    }
    // The gadget is taken out of the window before the object is disposed, so the window is not
    // left linked to a disposed gadget. A list that make failed to create is skipped.
    void TearDown() override
    {
        if (m_list != nullptr)
            RemoveGadget(m_window.get(), &gadget(m_list.get()));
        m_list.reset();
    }

    // Builds a list with the caller's tags and rows labels, then adds it at the end of the
    // window's gadgets. The caller's tags come first, followed by the labels, the row height and
    // TagEnd. m_items points into m_labels, so both must outlive the list and stay untouched while
    // it uses them.
    Object* make(std::vector<TagItem> tags, int rows = 40)
    {
        // All labels are stored before any c_str is taken. Growing m_labels later could move short
        // strings held inline and leave the pointers in m_items dangling.
        m_labels.clear();
        for (int i = 0; i < rows; ++i)
            m_labels.push_back("row " + std::to_string(i));
        m_items.clear();
        for (const std::string& label : m_labels)
            m_items.push_back(label.c_str());
        // The null pointer ends the label array for LISTGA_Labels.
        m_items.push_back(nullptr);
        tags.push_back({LISTGA_Labels, reinterpret_cast<uintptr_t>(m_items.data())});
        tags.push_back({LISTGA_RowHeight, kRowHeight});
        tags.push_back({TagEnd, 0});
        // On failure the list pointer stays null, nothing is added to the window, and the null is
        // returned for the caller's ASSERT_NE.
        m_list.reset(NewObjectA(nullptr, "listgclass", tags.data()));
        if (m_list != nullptr)
            AddGadget(m_window.get(), &gadget(m_list.get()), static_cast<uint32_t>(-1));
        return m_list.get();
    }

    // Rebuilds the one shared context from the window's current raster port and client size. The
    // pointer it returns points into the fixture, so each call overwrites the previous one.
    GadgetContext* context()
    {
        m_context = GadgetContext{};
        m_context.gc_Window = m_window.get();
        m_context.gc_RPort = m_window->win_RPort;
        m_context.gc_Width = m_window->win_ClientWidth;
        m_context.gc_Height = m_window->win_ClientHeight;
        return &m_context;
    }

    // With with_context false the OM_SET carries a null context. The scroll test uses this to set
    // its starting top before clearing g_rows and measuring the set that does carry a context.
    uintptr_t set(std::vector<TagItem> tags, bool with_context = true)
    {
        tags.push_back({TagEnd, 0});
        SetMsg message{OM_SET, tags.data(), with_context ? context() : nullptr};
        return DoMethodA(m_list.get(), reinterpret_cast<Msg*>(&message));
    }

    // Returns the list's answer to a hit test at x, y. The tests expect GMR_GADGETHIT or 0.
    uintptr_t hit(int32_t x, int32_t y)
    {
        gpHitTest message{GM_HITTEST, context(), x, y, 0};
        return DoMethodA(m_list.get(), reinterpret_cast<Msg*>(&message));
    }

    // Sends a mouse event of the given class and code at x, y through the chosen input method and
    // returns the list's GMR code. The termination value it writes is dropped.
    uintptr_t input(uint32_t method, uint32_t cls, uint32_t code, int32_t x, int32_t y)
    {
        IDCMPMsg event{};
        event.im_Class = cls;
        event.im_Code = code;
        event.im_MouseX = x;
        event.im_MouseY = y;
        event.im_Window = m_window.get();
        int32_t termination = 0;
        gpInput message{method, context(), &event, &termination, x, y};
        return DoMethodA(m_list.get(), reinterpret_cast<Msg*>(&message));
    }

    // Ends the list's active state, as the window does after a press that returned GMR_NOREUSE or
    // once its input ends.
    uintptr_t go_inactive()
    {
        gpGoInactive message{GM_GOINACTIVE, context(), 0};
        return DoMethodA(m_list.get(), reinterpret_cast<Msg*>(&message));
    }

    // A press and its release at one point, as the window routes them.
    void click(int32_t x, int32_t y)
    {
        // Only a press is sent, through GM_GOACTIVE. GM_GOINACTIVE then stands for the release.
        ASSERT_EQ(hit(x, y), GMR_GADGETHIT);
        input(GM_GOACTIVE, IDCMP_MouseButton, MOUSECODE_LEFTDOWN, x, y);
        go_inactive();
    }

    // LISTGA_ColumnWidths is read as a comma-separated string. A null result becomes an empty
    // string so comparisons still work.
    std::string widths() const
    {
        uintptr_t text = 0;
        GetAttr(LISTGA_ColumnWidths, m_list.get(), &text);
        return text != 0 ? reinterpret_cast<const char*>(text) : "";
    }

    // LM_NEXTMARKED looks for the next marked entry after the one given. Starting from entry - 1,
    // the entry is marked only if the search stops at it; for entry 3 the search starts at 2 and
    // must return 3.
    bool is_marked(int32_t entry)
    {
        intptr_t result = 0;
        intptr_t next = entry - 1;
        lmNextMarked message{LM_NEXTMARKED, nullptr, &next};
        DoMethodA(m_list.get(), reinterpret_cast<Msg*>(&message));
        result = next;
        return result == entry;
    }

    // Each test gets its own window with a 420 by 320 client area. The list's coordinates are
    // relative to it.
    OpenWindowGuard m_window{OpenWindow(WA_InnerWidth, 420, WA_InnerHeight, 320, TagEnd)};
    ObjectPtr m_list;
    GadgetContext m_context{};
    std::vector<std::string> m_labels;
    std::vector<const char*> m_items;
};

// ---- Scrolling ------------------------------------------------------------------------

TEST_F(ListView, AScrollDrawsOnlyTheRowsThatCameInUnlessItMovesAPage)
{
    ASSERT_NE(make({{GA_Left, 10},
                    {GA_Top, 10},
                    {GA_Width, 200},
                    {GA_Height, 150},
                    {LISTGA_RenderHook, reinterpret_cast<uintptr_t>(record_rows)}}),
              nullptr);
    // The table below needs at least five whole rows. visible is taken to count only whole rows,
    // because every case draws one more row for the part-shown row at the bottom.
    const auto visible = static_cast<int32_t>(attribute(m_list.get(), LISTGA_Visible));
    ASSERT_GT(visible, 4);
    struct Row {
        const char* what;
        int32_t from, to;
        int32_t first_drawn, drawn;
    };
    // Worked cases with visible = v. Moving from 0 to 3 draws rows v to v+3: three new rows plus
    // the part-shown one. Moving from 5 to 3 draws rows 3 and 4. Moving by v or more redraws all
    // v+1 rows from the new top.
    const Row rows[] = {
        {"down by 3: the new rows and the partly shown one", 0, 3, visible, 4},
        {"up by 2: the two new rows at the top", 5, 3, 3, 2},
        {"down by a page: every row", 0, visible, visible, visible + 1},
        {"up by more than a page: every row", visible + 5, 1, 1, visible + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        set({{LISTGA_Top, word(row.from)}}, false);
        ASSERT_EQ(static_cast<int32_t>(attribute(m_list.get(), LISTGA_Top)), row.from);
        g_rows.clear();
        set({{LISTGA_Top, word(row.to)}});
        // Stops before front() is read from an empty vector when nothing was drawn.
        ASSERT_FALSE(g_rows.empty());
        EXPECT_EQ(g_rows.front(), row.first_drawn);
        EXPECT_EQ(static_cast<int32_t>(g_rows.size()), row.drawn);
    }
}

TEST_F(ListView, WithoutScrollersTheEntriesReachTheMarginsAndNoArrowIsDrawnOrHit)
{
    ASSERT_NE(make({{GA_Left, 10},
                    {GA_Top, 10},
                    {GA_Width, 200},
                    {GA_Height, 150},
                    {LISTGA_ReadOnly, 1},
                    {LISTGA_VertScroller, 0},
                    {LISTGA_HorizScroller, 0}}),
              nullptr);
    const auto left = static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerLeft));
    const auto top = static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerTop));
    // InnerLeft and InnerTop act as margins on both sides of the 200 by 150 box. Nothing is set
    // aside for scrollers, so each inner size is the box less twice the margin.
    EXPECT_EQ(static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerWidth)), 200 - 2 * left);
    EXPECT_EQ(static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerHeight)), 150 - 2 * top);
    // The read-only entries take no hit, so a hit can only come from an arrow or a scroller.
    const int32_t corners[][2] = {{208, 158}, {208, 20}, {20, 158}, {208, 100}, {100, 158}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(testing::Message() << corner[0] << "," << corner[1]);
        EXPECT_EQ(hit(corner[0], corner[1]), 0u);
    }
    // The window is shown before the redraw so the rendered pixels can be read back from its
    // raster port.
    WindowVisibleState(m_window.get(), WINDOW_SHOW);
    GadgetRender(m_window.get(), &gadget(m_list.get()), GREDRAW_REDRAW);
    // The bottom right corner where the arrows would be shows the rows' background, as
    // the empty middle of the same row does.
    const Colour face = GetRPPixel(m_window->win_RPort, 150, 150);
    EXPECT_EQ(face, ColourToRGB(static_cast<int32_t>(ColourSystem(15))));
    EXPECT_EQ(GetRPPixel(m_window->win_RPort, 200, 150), face);
    EXPECT_EQ(GetRPPixel(m_window->win_RPort, 200, 40), face);
}

// ---- The header ---------------------------------------------------------------------------

const char* const kTitles[] = {"One", "Two", "Three", nullptr};

TEST_F(ListView, APressNearADividerDragsItAndRightOfItOpensACollapsedColumn)
{
    ASSERT_NE(make({{GA_Left, 0},
                    {GA_Top, 0},
                    {GA_Width, 300},
                    {GA_Height, 150},
                    {LISTGA_Format, reinterpret_cast<uintptr_t>("W=100,W=0,W=80")}}),
              nullptr);
    set({{LISTGA_Titles, reinterpret_cast<uintptr_t>(kTitles)},
         {LISTGA_ColumnWidths, reinterpret_cast<uintptr_t>("100,0,80,")}},
        false);
    // The width string is read back without the trailing comma it was set with.
    ASSERT_EQ(widths(), "100,0,80");
    const auto left = static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerLeft));
    // Column 0 ends at its width; its divider lies after its gap of 4.
    const int32_t divider = left + 100 + 4;
    struct Row {
        const char* what;
        int32_t x;
        const char* after;
    };
    // In both cases the drag ends 20 pixels past divider - 5, and the column that takes the drag
    // grows by 20. Pressing left of the divider turns 100 into 120 for column 0. Pressing right of
    // it turns the collapsed column 1 from 0 into 20.
    const Row rows[] = {
        {"left of the divider: the column before it grows", divider - 4, "120,0,80"},
        {"right of it: the collapsed column after it opens", divider + 3, "100,20,80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        set({{LISTGA_ColumnWidths, reinterpret_cast<uintptr_t>("100,0,80,")}}, false);
        // y = 5 lies in the title header above the entries.
        ASSERT_EQ(hit(row.x, 5), GMR_GADGETHIT);
        set({{LISTGA_DragPos, word(divider - 5 + 20)}});
        EXPECT_EQ(widths(), row.after);
        // Ends the drag so the next case starts with no divider held.
        go_inactive();
    }
}

TEST_F(ListView, ATitleSortsOnlyWhenReleasedOnItAndOnlyWhenSortable)
{
    ASSERT_NE(make({{GA_Left, 0},
                    {GA_Top, 0},
                    {GA_Width, 300},
                    {GA_Height, 150},
                    {LISTGA_Format, reinterpret_cast<uintptr_t>("W=100 S=1,W=100 S=0,W=80")}},
                   3),
              nullptr);
    set({{LISTGA_Titles, reinterpret_cast<uintptr_t>(kTitles)}}, false);
    // Column 0 spans left to left + 100 and can be sorted (S=1). Column 1 spans the next 100
    // pixels and cannot (S=0). The list has three rows.
    const auto left = static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerLeft));
    const int32_t title_y = 5;
    // Reads the label of entry 0 through LM_GETENTRY. A null result becomes an empty string.
    auto first_entry = [&]() {
        uintptr_t value = 0;
        lmGetEntry get{LM_GETENTRY, nullptr, 0, &value};
        DoMethodA(m_list.get(), reinterpret_cast<Msg*>(&get));
        return std::string(value != 0 ? reinterpret_cast<const char*>(value) : "");
    };

    ASSERT_EQ(hit(left + 50, title_y), GMR_GADGETHIT);
    EXPECT_EQ(input(GM_GOACTIVE, IDCMP_MouseButton, MOUSECODE_LEFTDOWN, left + 50, title_y),
              GMR_MEACTIVE);
    // The release lands at y = 120, among the entries rather than on the title. The press still
    // ends with GMR_NOREUSE, but no sort follows.
    EXPECT_EQ(input(GM_HANDLEINPUT, IDCMP_MouseButton, MOUSECODE_LEFTUP, left + 50, 120),
              GMR_NOREUSE);
    go_inactive();
    EXPECT_EQ(first_entry(), "row 0") << "a release off the title does not sort";

    ASSERT_EQ(hit(left + 50, title_y), GMR_GADGETHIT);
    input(GM_GOACTIVE, IDCMP_MouseButton, MOUSECODE_LEFTDOWN, left + 50, title_y);
    // This time the release lands on the same title, 2 pixels from the press, and it sorts. In
    // descending order the first of the three rows is "row 2".
    EXPECT_EQ(input(GM_HANDLEINPUT, IDCMP_MouseButton, MOUSECODE_LEFTUP, left + 52, title_y),
              GMR_NOREUSE);
    go_inactive();
    EXPECT_EQ(first_entry(), "row 2") << "the first release on it sorts descending";

    // left + 150 lies in column 1, whose S=0 title does not sort.
    ASSERT_EQ(hit(left + 150, title_y), GMR_GADGETHIT);
    EXPECT_EQ(input(GM_GOACTIVE, IDCMP_MouseButton, MOUSECODE_LEFTDOWN, left + 150, title_y),
              GMR_NOREUSE)
        << "a title that does not sort ends its press at once";
    go_inactive();
}

// ---- Entries ------------------------------------------------------------------------------

TEST_F(ListView, ReadOnlyEntriesTakeNoHit)
{
    ASSERT_NE(make({{GA_Left, 0}, {GA_Top, 0}, {GA_Width, 200}, {GA_Height, 150}}), nullptr);
    // Entry rows take a hit until the list is made read-only. go_inactive ends that hit before the
    // attribute is changed.
    EXPECT_EQ(hit(50, 20), GMR_GADGETHIT);
    go_inactive();
    set({{LISTGA_ReadOnly, 1}}, false);
    EXPECT_EQ(hit(50, 20), 0u);
}

// ---- The expansion popup ------------------------------------------------------------------

TEST_F(ListView, TheCellPopupShowsOnlyCutOffCellsOfTheActiveWindow)
{
    const char* const long_text = "a text far too long for its narrow column";
    ASSERT_NE(make({{GA_Left, 0},
                    {GA_Top, 0},
                    {GA_Width, 200},
                    {GA_Height, 150},
                    {LISTGA_Format, reinterpret_cast<uintptr_t>("W=60,W=100")}},
                   2),
              nullptr);
    // The long text is inserted at position 0. Entry 0 is now the long text, and "row 0" moves
    // down to the second row.
    lmInsertSingle insert{LM_INSERTSINGLE, nullptr, reinterpret_cast<uintptr_t>(long_text), 0};
    DoMethodA(m_list.get(), reinterpret_cast<Msg*>(&insert));
    const auto left = static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerLeft));
    const auto top = static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerTop));
    // Sends GM_POINTERTEST as if the pointer rested at x, y.
    auto rest = [&](int32_t x, int32_t y) {
        gpPointerTest message{GM_POINTERTEST, context(), x, y, 0};
        return DoMethodA(m_list.get(), reinterpret_cast<Msg*>(&message));
    };
    // A popup counts as shown only if the newest window is a popup and is not the test's own
    // window.
    auto shown_popup = [&]() -> Window* {
        Window* newest = GetFirstWindow();
        return newest != m_window.get() && IsPopup(newest) != 0 ? newest : nullptr;
    };
    // The window has not been shown yet, so it is not active, and even the cut-off cell gets no
    // popup.
    rest(left + 10, top + 3);
    EXPECT_EQ(shown_popup(), nullptr) << "the window is not active";

    WindowVisibleState(m_window.get(), WINDOW_SHOW);
    ASSERT_NE(m_window->win_Flags & WFLG_ACTIVE, 0u);
    rest(left + 10, top + kRowHeight + 3);
    EXPECT_EQ(shown_popup(), nullptr) << "\"row 0\" fits its column";
    rest(left + 10, top + 3);
    Window* popup = shown_popup();
    ASSERT_NE(popup, nullptr) << "the long text is cut off";
    // The popup is wider than the cell's 60-pixel column, so it has room for the full text.
    EXPECT_GT(popup->win_ClientWidth, 60);
    rest(left + 12, top + 4);
    // The same window pointer shows the popup was kept, not closed and opened again.
    EXPECT_EQ(shown_popup(), popup) << "resting on the same cell keeps the popup";
    rest(left + 10, top + kRowHeight + 3);
    EXPECT_EQ(shown_popup(), nullptr) << "leaving the cell closes it";
}

// ---- In-place editing -----------------------------------------------------------------

std::vector<Object*> g_edits_ended;

// Edit hook: records the editor gadget each time an in-place edit ends.
void record_edit_end(Object*, Object* edit_gadget, uintptr_t)
{
    g_edits_ended.push_back(edit_gadget);
}

TEST_F(ListView, AClickOnAnotherEntryWhileEditingEndsTheEditAndSelectsIt)
{
    g_edits_ended.clear();
    ASSERT_NE(make({{GA_Left, 0},
                    {GA_Top, 0},
                    {GA_Width, 200},
                    {GA_Height, 150},
                    {LISTGA_EditHook, reinterpret_cast<uintptr_t>(record_edit_end)}},
                   5),
              nullptr);
    WindowVisibleState(m_window.get(), WINDOW_SHOW);
    const auto left = static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerLeft));
    const auto top = static_cast<int32_t>(attribute(m_list.get(), LISTGA_InnerTop));
    // Starts editing entry 1, column 0, with a context, and expects 0 back.
    lmEdit edit{LM_EDIT, context(), 1, 0, nullptr, nullptr};
    ASSERT_EQ(DoMethodA(m_list.get(), reinterpret_cast<Msg*>(&edit)), 0u);
    // The list is the window's active gadget now, its input handed to the editor.
    EXPECT_TRUE(g_edits_ended.empty());
    // The press lands in row 3 and reaches the list through GM_HANDLEINPUT, since the list is
    // still the active gadget. It ends the edit once, marks entry 3 and reports it as clicked.
    input(GM_HANDLEINPUT, IDCMP_MouseButton, MOUSECODE_LEFTDOWN, left + 20,
          top + 3 * kRowHeight + 3);
    EXPECT_EQ(g_edits_ended.size(), 1u);
    EXPECT_TRUE(is_marked(3));
    EXPECT_EQ(static_cast<int32_t>(attribute(m_list.get(), LISTGA_Clicked)), 3);
    go_inactive();
}

} // namespace

} // namespace list_view_tests
