// The list-view control's header band: its height, its layout of the columns in display
// order, its hit zones, the widths it keeps in step with the control's, and the mouse as
// the control's window receives it (presses, clicks, borders dragged, check boxes,
// drop-down buttons, hot tracking, double clicks, the right button and the menu), and
// its painting.

#include "framework/classes.h"
#include "framework/graphics.h"
#include "framework/menus.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/column_view.h"
#include "platform/gdi.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace listview_header_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// A column view with a check box at the left of the cell and, while the drop-down button
// is visible, a 15-pixel arrow at its right end; it records the columns it paints.
class BoxAndArrowView : public TLqViewColumn {
public:
    using TLqViewColumn::TLqViewColumn;
    // The list that Paint records into; while it is null nothing is recorded. TearDown sets it
    // back to null, so it never points at a test's local vector after that test ends.
    static std::vector<TLqColumn*>* painted;
    // Rebuilds the rectangles from the column's view rectangle alone: the check box is a 12×12
    // square 2 pixels in from the top-left corner. For column 1 at [100,180), the drop-down arrow
    // is [165,180), which contains the point (175,10) used in the drop-down test.
    void ItemRectArray(TLqColumn* column, TLqRectArrayObject& rects) override
    {
        const TRect cell = column->ViewRect();
        // Starting from an empty object means a DropDownArrow left over from an earlier call does
        // not survive once the button is hidden.
        rects = TLqRectArrayObject{};
        rects.BoundsRect = cell;
        rects.CheckRect = TRect{cell.Left + 2, cell.Top + 2, cell.Left + 14, cell.Top + 14};
        if (column->DropDownButton()->Visible())
            rects.DropDownArrow = TRect{cell.Right - 15, cell.Top, cell.Right, cell.Bottom};
    }
    // Draws nothing; it only records which columns were asked to paint, and in what order.
    void Paint(TLqColumn* column, TCanvas*, TLqHeaderType) override
    {
        if (painted != nullptr)
            painted->push_back(column);
    }
};
std::vector<TLqColumn*>* BoxAndArrowView::painted = nullptr;

// The class info whose factory builds a BoxAndArrowView for the owning control;
// use_box_and_arrow_view hands this to every column.
const TLqViewColumnClassInfo kBoxAndArrowView{
    [](TCustomLqListview* owner) -> std::unique_ptr<TLqViewColumn> {
        return std::make_unique<BoxAndArrowView>(owner);
    }};

// The text height of a font measured on the screen.
int text_height(TFont* font)
{
    // A screen DC is used, so the result is the font's height on the screen and not in any bitmap.
    HDC dc = GetDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Font()->Assign(font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.Handle(), &metrics);
    // The canvas drops the handle before ReleaseDC returns it, so the canvas never holds a
    // released DC.
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight;
}

// A number of the saved state: 32 bits, little-endian.
std::string i32(int32_t value)
{
    // Byte i is the value shifted right by 8·i and cut to a char, giving the least significant
    // byte first; for example, i32(6) gives the bytes 06 00 00 00.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}

// position is the column's place in display order; width is its stored width.
struct SavedColumn {
    int position;
    int width;
};

// The saved state of a report without groups whose stored columns have the places and
// widths given, as another writer may have laid them out.
std::string saved_report(std::initializer_list<SavedColumn> saved)
{
    // The leading fields are written exactly as given; the last of them is the number of column
    // records that follow.
    std::string data = i32(6) + std::string(1, '\3') + i32(6) + i32(0) + i32(6) +
                       i32(static_cast<int32_t>(saved.size()));
    for (const SavedColumn& column : saved) {
        // Each record begins with its class name, prefixed by that name's length of 15. The
        // column's saved position and width then go into their slots among the fixed fields.
        data += i32(15) + std::string("TLqColumnStored") + i32(0x00CEFEFF) + i32(6) +
                std::string("\x80\x08", 2) + std::string("\x00\x01\x01\x00\x01", 5) +
                i32(column.position) + std::string("\x00\x00\x01", 3) + i32(column.width) +
                i32(0x1FFFFFFF) + std::string("\x00\x01\x00\x00\x00", 5) + std::string(4 * 4, '\0');
    }
    return data;
}

// A report of 300 by 200 pixels without border, with a window, a visible header and
// columns 100, 80 and 60 wide; messages go to the control's window.
class HeaderTest : public ::testing::Test {
protected:
    // The events seen, in the order they arrived. listen() and the menu and arrow handlers fill
    // it.
    std::vector<QString> heard;
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    // make_columns runs after HandleNeeded, so it replaces the single column the control adds at
    // its first size change with a window. The columns then lie at [0,100), [100,180) and
    // [180,240).
    void SetUp() override
    {
        platform::test::AdvanceClock(0);
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 200);
        lv->SetView(elsReport);
        lv->Header()->SetVisible(true);
        lv->HandleNeeded();
        make_columns({100, 80, 60});
    }
    // Clearing the painted pointer and the scripted menus keeps one test's recording or menu
    // choice from reaching the next test.
    void TearDown() override
    {
        BoxAndArrowView::painted = nullptr;
        fw::scripted_menus::Forget();
    }
    TLqHeader* header() const { return lv->Header(); }
    TLqColumns* columns() const { return header()->Columns(); }
    TLqColumn* column(int index) const { return columns()->Items(index); }
    // Inside BeginUpdate/EndUpdate the clear and the adds take effect as one change. Columns are
    // added in index order, one for each width.
    void make_columns(std::initializer_list<int> widths)
    {
        lv->BeginUpdate();
        columns()->Clear(true);
        for (const int width : widths)
            columns()->Add(nullptr)->SetWidth(width);
        lv->EndUpdate();
    }
    // The stream is rewound after writing; otherwise loading would start reading at its end.
    void load(const std::string& data)
    {
        TMemoryStream stream;
        stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
        stream.SetPosition(0);
        lv->LoadFromStream(&stream);
    }
    // Every column asks for its view through this hook, so every column gets a BoxAndArrowView.
    void use_box_and_arrow_view()
    {
        lv->OnColumnCustomView = [](TObject*, TLqColumn*, TLqViewColumnClass& view) {
            view = &kBoxAndArrowView;
        };
    }
    // Sent synchronously to the control's window, so the handling is over when this returns. The
    // point is in client coordinates, packed as x in the low word and y in the high word.
    LRESULT send(UINT msg, WPARAM keys, TPoint at)
    {
        return SendMessageW(lv->Handle(), msg, keys, MAKELPARAM(at.X, at.Y));
    }
    // The press carries MK_LBUTTON and the release carries no keys, both at the same point.
    void click(TPoint at)
    {
        send(WM_LBUTTONDOWN, MK_LBUTTON, at);
        send(WM_LBUTTONUP, 0, at);
    }
    // Records the header's mouse events and the column clicks.
    void listen()
    {
        lv->OnHeaderMouseDown = [this](TObject*, TLqCommonMouseButton button, TShiftState, int x,
                                       int, TLqColumn* c) {
            heard.push_back(QStringLiteral("down %1 %2 at %3")
                                .arg(button == cmbLeft ? "left" : "right")
                                .arg(c != nullptr ? c->Index() : -1)
                                .arg(x));
        };
        lv->OnHeaderMouseUp = [this](TObject*, TLqCommonMouseButton button, TShiftState, int, int,
                                     TLqColumn* c) {
            heard.push_back(QStringLiteral("up %1 %2")
                                .arg(button == cmbLeft ? "left" : "right")
                                .arg(c != nullptr ? c->Index() : -1));
        };
        lv->OnColumnClick = [this](TObject*, TLqCommonMouseButton, TShiftState, TLqColumn* c) {
            heard.push_back(QStringLiteral("click %1").arg(c->Index()));
        };
    }
};

// ---- Height and layout -------------------------------------------------------------------------

TEST_F(HeaderTest, TheHeightIsTheFontsTextHeightAndMarginUnlessTheStoredHeightIsMore)
{
    // font_height is passed to TFont::SetHeight as given; stored is the height set explicitly
    // before the header's height is read.
    const struct {
        int font_height;
        bool auto_size;
        int margin;
        int stored;
    } cases[] = {
        {-11, true, 8, 21},  {-20, true, 8, 21}, {-20, true, 0, 21},
        {-20, false, 8, 21}, {-11, true, 8, 40}, {-30, true, 8, 0},
    };
    // The expected height is max(stored, text height + margin) with auto-size on, and stored
    // otherwise. For {-30, true, 8, 0}, the stored 0 gives way, so the height is the text height
    // plus 8.
    for (const auto& c : cases) {
        header()->Font()->SetHeight(c.font_height);
        header()->SetAutoSizeHeight(c.auto_size);
        header()->SetAutoSizeHeightMargin(c.margin);
        header()->SetHeight(c.stored);
        const int needed = text_height(header()->Font()) + c.margin;
        const int expected = c.auto_size ? std::max(c.stored, needed) : c.stored;
        EXPECT_EQ(header()->Height(), expected)
            << c.font_height << " " << c.auto_size << " " << c.margin << " " << c.stored;
        // Every change of height lays the columns out again at the new height.
        EXPECT_EQ(column(0)->ViewRect().Height(), expected) << "the columns are laid out anew";
    }
    // A negative margin is held at 0. Auto-size is still on from the last case, so the stored -5
    // gives way to the text height with no margin.
    header()->SetAutoSizeHeightMargin(-5);
    EXPECT_EQ(header()->AutoSizeHeightMargin(), 0);
    header()->SetHeight(-5);
    EXPECT_EQ(header()->Height(), std::max(0, text_height(header()->Font())));
}

// In the report view the band is the header's height tall and spans the client width. In the icon
// view it takes no height unless ShowInAllViews is set.
TEST_F(HeaderTest, TheBandTakesItsHeightOnlyWhereTheViewShowsIt)
{
    const int height = header()->Height();
    EXPECT_EQ(header()->RuntimeHeight(), height);
    EXPECT_EQ(header()->DisplayRect(), (TRect{0, 0, lv->ClientWidth(), height}));
    lv->SetView(elsIcon);
    EXPECT_EQ(header()->RuntimeHeight(), 0);
    header()->SetVisible(false);
    header()->SetShowInAllViews(true);
    EXPECT_TRUE(header()->ShowInAllViews());
    EXPECT_TRUE(header()->Visible()) << "reading ShowInAllViews made it visible";
    EXPECT_EQ(header()->RuntimeHeight(), height);
}

// The places 0, 5 and 0 close up to 0, 1 and 2. Column 1, with width 40, keeps the last place and
// so lies at [30+50, 80+40) = [80,120).
TEST_F(HeaderTest, GapsAndTiesBetweenSavedPlacesCloseOnLayout)
{
    // Three stored columns saved at the places 0, 0 and 5 by another writer.
    load(saved_report({{0, 30}, {5, 40}, {0, 50}}));
    ASSERT_EQ(columns()->Count(), 3);
    std::vector<int> places{column(0)->Position(), column(1)->Position(), column(2)->Position()};
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(column(1)->Position(), 2) << "the farthest place stays last";
    EXPECT_EQ(header()->LastColumnByPosition(), column(1));
    EXPECT_EQ(column(1)->ViewRect(), (TRect{80, 0, 120, header()->Height()}));
    EXPECT_EQ(header()->ViewWidth(), 120);
    // ViewWidth is the columns' own total, 120, while the rectangle is widened to the 300-pixel
    // client area.
    EXPECT_EQ(header()->ViewRect().Right, lv->ClientWidth()) << "widened to the client area";
}

// Saved widths are outside input. Two that add up past int lay the header out within its
// extent: the far column's right edge stops at the end and the column after it lies flat
// there, while every width stays as saved. The band's hit zones, the report and grid
// rows under it with a selected cell, a paint scrolled to the far end, a drag of the far
// border and a spring column work on such a header without leaving int.
TEST_F(HeaderTest, SavedWidthsThatAddUpPastIntAreHeldAtTheBandsEnd)
{
    // The first column by index lies second, after the narrow one.
    load(saved_report({{1, 2147483643}, {0, 65536}, {2, 40}}));
    ASSERT_EQ(columns()->Count(), 3);
    const int height = header()->Height();
    const int end = TLqHeader::kMaxExtent;
    TLqColumn* far = column(0);
    EXPECT_EQ(column(1)->ViewRect(), (TRect{0, 0, 65536, height}));
    EXPECT_EQ(far->ViewRect(), (TRect{65536, 0, end, height}));
    EXPECT_EQ(column(2)->ViewRect(), (TRect{end, 0, end, height}));
    EXPECT_EQ(far->Width(), 2147483643) << "kept as saved";
    EXPECT_EQ(header()->ViewWidth(), end);
    EXPECT_EQ(header()->ViewRect(), (TRect{0, 0, end, height}));
    // Hit testing is half-open: end-1 is in the far column and end is in none.
    EXPECT_EQ(columns()->ColumnByPoint(TPoint{end - 1, 5}), far);
    EXPECT_EQ(columns()->ColumnByPoint(TPoint{end, 5}), nullptr);
    // Hidden, so that the far border is the far column's: a later column's zone wins.
    column(2)->SetVisible(false);

    // Three rows with a caption in each column, row 1 selected with full-cell painting, so the
    // paint below has a selected cell in the far column to draw.
    TLqGroup* group = lv->Groups()->Add(nullptr);
    for (int i = 0; i < 3; ++i) {
        TLqItem* item = group->Items()->Add(nullptr);
        for (int c = 0; c < 3; ++c)
            item->SetCaptions(c, QStringLiteral("cell"));
    }
    lv->Selection()->SetFullCellPaint(true);
    group->Item(1)->SetSelected(true);
    // For each view, the far column is scrolled into view; the asserts require the offset to be at
    // its maximum, within two client widths of the band's end. InvalidateRect and UpdateWindow
    // then paint synchronously at that offset.
    for (const TLqListStyle view : {elsReport, elsGrid}) {
        SCOPED_TRACE(view == elsReport ? "report" : "grid");
        lv->SetView(view);
        far->MakeVisible(emvBottom);
        ASSERT_EQ(lv->Scrollbars()->OffsetX(), lv->Scrollbars()->MaxOffsetX());
        ASSERT_GT(lv->Scrollbars()->OffsetX(), end - 2 * lv->ClientWidth());
        InvalidateRect(lv->Handle(), nullptr, FALSE);
        UpdateWindow(lv->Handle());
        // Over the far border, hot and sizeable.
        const int x = lv->ClientWidth() - 2;
        send(WM_MOUSEMOVE, 0, TPoint{x, 5});
        EXPECT_EQ(header()->HotTrackedColumn(), far);
        EXPECT_EQ(header()->ResizeColumn(), far);
        // Moving below the band lets the hot tracking and resize state go before the next view is
        // tried.
        send(WM_MOUSEMOVE, 0, TPoint{x, 150});
    }
    // The far border dragged to the left.
    lv->SetView(elsReport);
    far->MakeVisible(emvBottom);
    const int x = lv->ClientWidth() - 2;
    // The drop point in band coordinates is the scroll offset plus the client x; the far column
    // starts at 65536, so its new width is that drop point minus 65536.
    const int dropped_at = lv->Scrollbars()->OffsetX() + x - 10;
    send(WM_MOUSEMOVE, 0, TPoint{x, 5});
    send(WM_LBUTTONDOWN, MK_LBUTTON, TPoint{x, 5});
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{x - 10, 5});
    send(WM_LBUTTONUP, 0, TPoint{x - 10, 5});
    EXPECT_EQ(far->Width(), dropped_at - 65536);
    // The saved width is put back, so the round trip below stores the width that overflows.
    far->SetWidth(2147483643);

    // Saved again, the widths are the ones read.
    TMemoryStream saved;
    lv->SaveToStream(&saved);
    saved.SetPosition(0);
    TOwned<TLqListview> again{new TLqListview(nullptr)};
    again->LoadFromStream(&saved);
    ASSERT_EQ(again->Header()->Columns()->Count(), 3);
    EXPECT_EQ(again->Header()->Columns()->Items(0)->Width(), 2147483643);

    // A spring column grows with the control no further than a width can.
    far->SetAutoSpring(true);
    // Growing the control widens the spring. Its width stops at INT_MAX, and its rectangle stays
    // held at the band's end.
    lv->SetBounds(0, 0, 310, 200);
    EXPECT_EQ(far->Width(), std::numeric_limits<int>::max());
    EXPECT_EQ(far->ViewRect(), (TRect{65536, 0, end, height}));
}

// Column 1 is made with width 0, so it lies empty at 160.
TEST_F(HeaderTest, ColumnsMetByARectangleComeInDisplayOrderWithoutHiddenOrEmptyOnes)
{
    make_columns({100, 0, 80, 60});
    column(3)->SetPosition(0);
    column(2)->SetVisible(false);
    // Display order: 3 [0, 60), 0 [60, 160), 1 [160, 160), 2 hidden.
    const struct {
        TRect rect;
        std::vector<int> met;
    } cases[] = {
        {TRect{50, 300, 200, 320}, {3, 0}},
        {TRect{0, 0, 59, 5}, {3}},
        {TRect{60, 0, 61, 5}, {0}},
        {TRect{160, 0, 300, 5}, {}},
    };
    // Walking with First/NextColumnInRect gives the met columns in display order. The first case
    // lies far below the band and still meets 3 and 0, so only the x range decides. [160,300)
    // meets only the empty column 1 and so meets nothing.
    for (const auto& c : cases) {
        std::vector<int> met;
        for (TLqColumn* col = header()->FirstColumnInRect(c.rect); col != nullptr;
             col = header()->NextColumnInRect(col, c.rect))
            met.push_back(col->Index());
        EXPECT_EQ(met, c.met) << c.rect.Left << ".." << c.rect.Right;
    }
    // FirstVisibleColumn and Next/PrevVisibleColumn go by index and skip the hidden 2.
    // Next/PrevColumnByPosition go by display order, in which 3 comes just before 0.
    EXPECT_EQ(header()->FirstVisibleColumn(), column(0));
    EXPECT_EQ(header()->NextVisibleColumn(column(1)), column(3));
    EXPECT_EQ(header()->PrevVisibleColumn(column(3)), column(1));
    EXPECT_EQ(header()->PrevColumnByPosition(column(0)), column(3));
    EXPECT_EQ(header()->NextColumnByPosition(column(2)), nullptr);
}

// ---- Hit zones ---------------------------------------------------------------------------------

TEST_F(HeaderTest, ABordersResizeZoneReachesFourPixelsEachWayInsideTheBand)
{
    // Column 2 is hidden after this, so the borders lie at 100, 106 and 156.
    const int height = header()->Height();
    make_columns({100, 6, 50, 40});
    column(3)->SetVisible(false);
    // Borders at 100, 106 and 156; the hidden column's border is 156 too.
    const struct {
        TPoint at;
        int column;
    } cases[] = {
        {{96, 5}, -1},       {{97, 5}, 0},           {{102, 5}, 0},  {{103, 5}, 1},
        {{104, 5}, 1},       {{110, 5}, 1},          {{111, 5}, -1}, {{100, 0}, -1},
        {{100, height}, -1}, {{100, height - 1}, 0}, {{156, 5}, 2},  {{160, 5}, 2},
    };
    // A zone runs from 3 pixels left of a border to 4 pixels right of it, and a later column's
    // zone wins where two overlap: 103 and 104 go to column 1. Rows 0 and height miss, while
    // height-1 hits. The hidden column's border at 156 has no zone of its own, so 156 and 160 go
    // to column 2.
    for (const auto& c : cases) {
        TLqColumn* found = nullptr;
        const bool hit = header()->ResizeColumnAt(c.at, found);
        EXPECT_EQ(hit, c.column >= 0) << c.at.X << "," << c.at.Y;
        EXPECT_EQ(found, c.column >= 0 ? column(c.column) : nullptr) << c.at.X << "," << c.at.Y;
    }
    // Borders beyond the client area and columns that may not be sized have no zone.
    column(2)->SetWidth(300);
    TLqColumn* found = nullptr;
    EXPECT_FALSE(header()->ResizeColumnAt(TPoint{406, 5}, found));
    header()->SetSizeable(false);
    EXPECT_FALSE(header()->ResizeColumnAt(TPoint{100, 5}, found));
}

// ---- Widths that follow the control's --------------------------------------------------------

TEST_F(HeaderTest, SpringColumnsShareEveryWidthChangeKeepingTheFractionsOwed)
{
    // Columns 1 and 2 are visible springs; the hidden column 3 is a spring too.
    make_columns({100, 50, 50, 40});
    column(1)->SetAutoSpring(true);
    column(2)->SetAutoSpring(true);
    column(3)->SetAutoSpring(true);
    column(3)->SetVisible(false);
    const struct {
        int grow;
        int width1;
        int width2;
        float rest;
    } steps[] = {
        {5, 52, 52, 0.5f},
        {1, 53, 53, 0.0f},
        {-3, 52, 52, 0.5f},
    };
    int width = lv->Width();
    // Growing by 5 gives each visible spring 2.5: 50 + 2.5 = 52.5 gives width 52 with 0.5 owed.
    // Growing by 1 adds 0.5 + 0.5 owed = 1, giving 53 with nothing owed. Shrinking by 3 is
    // expected to give 52 again with 0.5 owed.
    for (const auto& step : steps) {
        width += step.grow;
        lv->SetBounds(0, 0, width, 200);
        EXPECT_EQ(column(0)->Width(), 100) << step.grow;
        EXPECT_EQ(column(1)->Width(), step.width1) << step.grow;
        EXPECT_EQ(column(2)->Width(), step.width2) << step.grow;
        EXPECT_FLOAT_EQ(column(1)->SpringRest(), step.rest) << step.grow;
        EXPECT_EQ(column(3)->Width(), 40) << "a hidden spring takes no share";
    }
}

// A control with no columns gets one only once it has a window, ClientWidth-1 wide. A control that
// already has a column keeps that column and its width of 70.
TEST_F(HeaderTest, AControlWithoutColumnsGetsOneAtItsFirstSizeChange)
{
    TOwned<TLqListview> bare{new TLqListview(nullptr)};
    bare->SetBorderStyle(bsNone);
    bare->SetBounds(0, 0, 250, 100);
    EXPECT_EQ(bare->Header()->Columns()->Count(), 0) << "no window yet";
    bare->HandleNeeded();
    ASSERT_EQ(bare->Header()->Columns()->Count(), 1);
    EXPECT_EQ(bare->Header()->Columns()->Items(0)->Width(), bare->ClientWidth() - 1);

    TOwned<TLqListview> with{new TLqListview(nullptr)};
    with->Header()->Columns()->Add(nullptr)->SetWidth(70);
    with->SetBounds(0, 0, 250, 100);
    with->HandleNeeded();
    ASSERT_EQ(with->Header()->Columns()->Count(), 1);
    EXPECT_EQ(with->Header()->Columns()->Items(0)->Width(), 70);
}

// The single column follows the client width, and turning the mode off shows the other columns
// again.
TEST_F(HeaderTest, AFixedSingleColumnSpansTheBandAndHidesTheOthers)
{
    header()->SetFixedSingleColumn(true);
    EXPECT_EQ(column(0)->Width(), lv->ClientWidth());
    EXPECT_FALSE(column(1)->Visible());
    EXPECT_FALSE(column(2)->Visible());
    EXPECT_EQ(header()->ViewWidth(), lv->ClientWidth());
    lv->SetBounds(0, 0, 260, 200);
    EXPECT_EQ(column(0)->Width(), 260);
    header()->SetFixedSingleColumn(false);
    EXPECT_TRUE(column(1)->Visible());
    EXPECT_TRUE(column(2)->Visible());
}

// ---- Clicks ------------------------------------------------------------------------------------

TEST_F(HeaderTest, ClickingAColumnCyclesItsSortDirectionAndTheFormerOneLosesIts)
{
    // Column 0 starts sorted and focused. Each click at x 150 lands in column 1 at [100,180) and
    // raises three events in the order down, click, up, giving 9 for three clicks.
    listen();
    column(0)->SetSortDirection(esdAscending);
    ASSERT_EQ(lv->Selection()->FocusedColumn(), column(0));
    std::vector<TLqSortDirection> directions;
    for (int i = 0; i < 3; ++i) {
        click(TPoint{150, 10});
        directions.push_back(column(1)->SortDirection());
        EXPECT_FALSE(column(1)->Clicking());
    }
    EXPECT_EQ(directions,
              (std::vector<TLqSortDirection>{esdAscending, esdDescending, esdAscending}));
    EXPECT_EQ(column(0)->SortDirection(), esdNone);
    EXPECT_EQ(lv->Selection()->FocusedColumn(), column(1));
    EXPECT_EQ(heard.size(), 9u);
    EXPECT_EQ(std::vector<QString>(heard.begin(), heard.begin() + 3),
              (std::vector<QString>{QStringLiteral("down left 1 at 150"), QStringLiteral("click 1"),
                                    QStringLiteral("up left 1")}));
    // After the last release no state is left over and the mouse is not captured.
    EXPECT_TRUE(header()->State().Empty());
    EXPECT_FALSE(header()->MouseCaptured());

    // Without AutoToggleSortGlyph a click is only a click.
    heard.clear();
    // x 200 lies in column 2 at [180,240).
    column(2)->SetAutoToggleSortGlyph(false);
    click(TPoint{200, 10});
    EXPECT_EQ(column(2)->SortDirection(), esdNone);
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("down left 2 at 200"), QStringLiteral("click 2"),
                                    QStringLiteral("up left 2")}));
}

// A press on a column that is not clickable raises no down event, sets no pending click and
// changes no sort; only the release is heard.
TEST_F(HeaderTest, AColumnThatIsNotClickableTakesNoPress)
{
    listen();
    column(1)->SetClickable(false);
    send(WM_LBUTTONDOWN, MK_LBUTTON, TPoint{150, 10});
    EXPECT_FALSE(column(1)->Clicking());
    EXPECT_FALSE(header()->State().Contains(ehsClickPending));
    send(WM_LBUTTONUP, 0, TPoint{150, 10});
    EXPECT_EQ(column(1)->SortDirection(), esdNone);
    EXPECT_EQ(heard, std::vector<QString>{QStringLiteral("up left 1")});
}

TEST_F(HeaderTest, APressThatStartsAColumnDragEndsItAtOnce)
{
    listen();
    send(WM_LBUTTONDOWN, MK_LBUTTON, TPoint{150, 10});
    EXPECT_TRUE(header()->State().Contains(ehsDragPending));
    // The pointer leaves the drag rectangle while the press waits for it.
    PostMessageW(lv->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(190, 12));
    // This sent move is handled directly while the posted move to (190,12) waits in the queue.
    // After it, the test expects no header state and no pressed column, and the release at 190 is
    // heard over column 2 with no click.
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{151, 10});
    EXPECT_TRUE(header()->State().Empty());
    EXPECT_FALSE(column(1)->Clicking());
    EXPECT_EQ(header()->PressColumn(), nullptr);
    send(WM_LBUTTONUP, 0, TPoint{190, 12});
    EXPECT_EQ(column(1)->SortDirection(), esdNone);
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("down left 1 at 150"),
                                           QStringLiteral("up left 2")}));
}

// ---- Borders -----------------------------------------------------------------------------------

TEST_F(HeaderTest, DraggingABorderSizesTheColumnAndMovesTheNextOne)
{
    // Each Changing entry records the column, its width and the width offered; each Changed entry
    // records the column.
    std::vector<QString> sizes;
    lv->OnColumnSizeChanging = [&sizes](TObject*, TLqColumn* c, int width, int new_width, bool&) {
        sizes.push_back(QStringLiteral("%1: %2 to %3").arg(c->Index()).arg(width).arg(new_width));
    };
    lv->OnColumnSizeChanged = [&sizes](TObject*, TLqColumn* c) {
        sizes.push_back(QStringLiteral("%1 sized").arg(c->Index()));
    };
    // x 101 lies in column 0's border zone at 97..102, so a move with no button already sets the
    // pending resize and the split cursor.
    send(WM_MOUSEMOVE, 0, TPoint{101, 10});
    EXPECT_TRUE(header()->State().Contains(ehsResizePending));
    EXPECT_EQ(lv->Cursor(), kLqHeaderSplitCursor);
    send(WM_LBUTTONDOWN, MK_LBUTTON, TPoint{101, 10});
    EXPECT_TRUE(header()->State().Contains(ehsResizing));
    // Column 0 starts at 0, so its width becomes the pointer's x of 140, and column 1 starts
    // there. y 30 lies below the band, yet the drag goes on.
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{140, 30});
    EXPECT_EQ(column(0)->Width(), 140);
    EXPECT_EQ(column(1)->ViewRect().Left, 140);
    send(WM_LBUTTONUP, 0, TPoint{140, 30});
    // The first entry, with the width unchanged, comes from the hover: the next test shows that
    // refusing it there withholds the split cursor.
    EXPECT_EQ(sizes,
              (std::vector<QString>{QStringLiteral("0: 100 to 100"),
                                    QStringLiteral("0: 100 to 140"), QStringLiteral("0 sized")}));
    EXPECT_EQ(column(1)->SortDirection(), esdNone) << "no click";
    // x 60 lies inside column 0, clear of every border zone.
    send(WM_MOUSEMOVE, 0, TPoint{60, 10});
    EXPECT_FALSE(header()->State().Contains(ehsResizePending));
    EXPECT_FALSE(header()->State().Contains(ehsResizing));
    EXPECT_EQ(lv->Cursor(), crDefault);
}

TEST_F(HeaderTest, ADeniedSizeChangeShowsNoSplitCursor)
{
    lv->OnColumnSizeChanging = [](TObject*, TLqColumn*, int, int, bool& allow) { allow = false; };
    send(WM_MOUSEMOVE, 0, TPoint{101, 10});
    EXPECT_FALSE(header()->State().Contains(ehsResizePending));
    EXPECT_EQ(lv->Cursor(), crDefault);
    EXPECT_EQ(header()->ResizeColumn(), nullptr);
}

// One item captioned "x", so the autosized column 0 ends up narrower than 40.
TEST_F(HeaderTest, ADoubleClickOnABorderSizesTheColumnToItsCells)
{
    TLqItem* item = lv->Groups()->Add(nullptr)->Items()->Add(nullptr);
    item->SetCaption(QStringLiteral("x"));
    std::vector<QString> clicks;
    lv->OnHeaderDblClick = [&clicks](TObject*, TLqCommonMouseButton, const TPoint& at,
                                     TShiftState) {
        clicks.push_back(QStringLiteral("header at %1").arg(at.X));
    };
    lv->OnColumnDblClick = [&clicks](TObject*, TLqCommonMouseButton, const TPoint&, TLqColumn* c) {
        clicks.push_back(QStringLiteral("column %1").arg(c->Index()));
    };
    send(WM_MOUSEMOVE, 0, TPoint{99, 10});
    ASSERT_TRUE(header()->State().Contains(ehsResizePending));
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, TPoint{99, 10});
    EXPECT_LT(column(0)->Width(), 40) << "as wide as its one short caption";
    // The column under the point once the column was sized.
    const int under = columns()->ColumnByPoint(TPoint{99, 10})->Index();
    EXPECT_NE(under, 0);
    EXPECT_EQ(clicks, (std::vector<QString>{QStringLiteral("header at 99"),
                                            QStringLiteral("column %1").arg(under)}));

    // Away from a border only the events come.
    clicks.clear();
    column(1)->SetAutoSizeOnDblClk(false);
    // x 300 lies past the last border at 240, so the pending resize is cleared before the double
    // click.
    send(WM_MOUSEMOVE, 0, TPoint{300, 10});
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, TPoint{column(1)->ViewRect().Left + 20, 10});
    EXPECT_EQ(column(1)->Width(), 80);
    EXPECT_EQ(clicks.size(), 2u);
}

// ---- Check boxes and drop-down buttons ---------------------------------------------------------

TEST_F(HeaderTest, AColumnsCheckBoxTogglesOnlyWhenPressedAndReleasedOnIt)
{
    // box0 lies in column 0's check rectangle [2,14) and box1 in column 1's [102,114); a toggle
    // needs both the press and the release on the same box.
    use_box_and_arrow_view();
    std::vector<int> changed;
    lv->OnColumnCheckChanged = [&changed](TObject*, TLqColumn* c) {
        changed.push_back(c->Index());
    };
    const TPoint box0{5, 5};
    const TPoint box1{105, 5};
    send(WM_LBUTTONDOWN, MK_LBUTTON, box0);
    EXPECT_TRUE(column(0)->CheckPending());
    send(WM_MOUSEMOVE, MK_LBUTTON, box1);
    EXPECT_TRUE(column(0)->CheckHovering()) << "the pointer left its box";
    send(WM_LBUTTONUP, 0, box1);
    EXPECT_FALSE(column(0)->Checked());
    EXPECT_FALSE(column(1)->Checked()) << "not the box the press was on";
    EXPECT_FALSE(column(0)->CheckPending());
    EXPECT_EQ(lv->CheckManager()->PendingObject(), nullptr);

    click(box0);
    EXPECT_TRUE(column(0)->Checked());
    EXPECT_EQ(lv->HotTrack()->PendingObjectCheck(), column(0)) << "the box under the pointer";
    EXPECT_EQ(changed, std::vector<int>{0});
    EXPECT_EQ(column(0)->SortDirection(), esdNone) << "a check-box click is no column click";
}

// arrow (175,10) lies in column 1's drop-down rectangle [165,180); away (120,10) is in column 1
// too, but off the arrow.
TEST_F(HeaderTest, ADropDownButtonClicksWhenReleasedWhileDown)
{
    use_box_and_arrow_view();
    TLqColumnDropDownButton* button = column(1)->DropDownButton();
    button->SetVisible(true);
    TOwned<TPopupMenu> menu{new TPopupMenu(nullptr)};
    menu->Items()->Add(new TMenuItem(menu.get()));
    menu->OnPopup = [this](TObject*) { heard.push_back(QStringLiteral("menu")); };
    button->SetMenu(menu.get());
    lv->OnColumnDropDownButtonClick = [this](TObject*, TLqColumn* c, TLqCommonMouseButton,
                                             TShiftState, const TPoint&, bool&) {
        heard.push_back(QStringLiteral("arrow %1").arg(c->Index()));
    };
    const TPoint arrow{175, 10};
    const TPoint away{120, 10};

    send(WM_MOUSEMOVE, 0, arrow);
    EXPECT_EQ(header()->DropDownHoverColumn(), column(1));
    EXPECT_TRUE(button->State().Contains(cdbsHovering));
    send(WM_LBUTTONDOWN, MK_LBUTTON, arrow);
    EXPECT_TRUE(button->State().Contains(cdbsDown));
    EXPECT_TRUE(button->State().Contains(cdbsClickPending));
    // Leaving the arrow lifts the button while keeping the pending click and the hovered column,
    // so returning presses the button again.
    send(WM_MOUSEMOVE, MK_LBUTTON, away);
    EXPECT_FALSE(button->State().Contains(cdbsDown));
    EXPECT_EQ(header()->DropDownHoverColumn(), column(1)) << "kept while the click is pending";
    send(WM_MOUSEMOVE, MK_LBUTTON, arrow);
    EXPECT_TRUE(button->State().Contains(cdbsDown));
    fw::scripted_menus::ChooseItem(-1);
    send(WM_LBUTTONUP, 0, arrow);
    // The click event comes before the menu's popup, and the column's sort is untouched.
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("arrow 1"), QStringLiteral("menu")}));
    EXPECT_EQ(column(1)->SortDirection(), esdNone);

    // Released away from the arrow: no click.
    heard.clear();
    send(WM_LBUTTONDOWN, MK_LBUTTON, arrow);
    send(WM_MOUSEMOVE, MK_LBUTTON, away);
    send(WM_LBUTTONUP, 0, away);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(button->State().Contains(cdbsClickPending));

    // A disabled button takes no press: the column is pressed instead.
    button->SetEnabled(false);
    click(arrow);
    EXPECT_EQ(column(1)->SortDirection(), esdAscending);
    // The button lets go of the menu before the TOwned menu is freed at the end of the test.
    button->SetMenu(nullptr);
}

// ---- Hot tracking ------------------------------------------------------------------------------

TEST_F(HeaderTest, TheColumnUnderThePointerIsHotUntilThePointerLeavesTheBand)
{
    // No borders to size: their zones would hold the hot column while over them.
    header()->SetSizeable(false);
    send(WM_MOUSEMOVE, 0, TPoint{150, 10});
    EXPECT_EQ(header()->HotTrackedColumn(), column(1));
    EXPECT_TRUE(column(1)->HotTracking());
    EXPECT_TRUE(column(1)->PaintMouseHovering());
    EXPECT_TRUE(header()->MouseCaptured()) << "to see the pointer leave";
    // Five pixels past a column's right edge still count for it.
    send(WM_MOUSEMOVE, 0, TPoint{182, 10});
    EXPECT_EQ(header()->HotTrackedColumn(), column(1));
    // 182 is 2 past column 1's edge and still counts for it, while 186 goes to column 2.
    send(WM_MOUSEMOVE, 0, TPoint{186, 10});
    EXPECT_EQ(header()->HotTrackedColumn(), column(2));
    EXPECT_FALSE(column(1)->HotTracking());
    // A point below the band leaves no hot column and releases the capture taken for hot tracking.
    send(WM_MOUSEMOVE, 0, TPoint{150, 120});
    EXPECT_EQ(header()->HotTrackedColumn(), nullptr);
    EXPECT_FALSE(column(2)->HotTracking());
    EXPECT_FALSE(header()->MouseCaptured());
    EXPECT_FALSE(lv->States().Contains(ebcsHeaderCapture));
}

// ---- Right button and menu ---------------------------------------------------------------------

TEST_F(HeaderTest, TheRightButtonRaisesItsEventsAndTheHeadersMenu)
{
    // Without a header menu, the right button raises down, the column's menu event with no menu,
    // then up, and leaves nothing captured.
    listen();
    TOwned<TPopupMenu> menu{new TPopupMenu(nullptr)};
    menu->Items()->Add(new TMenuItem(menu.get()));
    menu->OnPopup = [this](TObject*) { heard.push_back(QStringLiteral("popup")); };
    lv->OnColumnContextMenu = [this](TObject*, const TLqHitInfoColumn& hit, const TPoint& at,
                                     TPopupMenu*& shown) {
        heard.push_back(QStringLiteral("menu %1 at %2 %3")
                            .arg(hit.Column != nullptr ? hit.Column->Index() : -1)
                            .arg(at.X)
                            .arg(shown != nullptr ? "with" : "without"));
    };
    std::vector<QString> control_menu;
    lv->FOnContextMenu = [&control_menu](TCustomLqListview*, const TPoint&, bool&) {
        control_menu.push_back(QStringLiteral("control"));
    };
    fw::scripted_menus::ChooseItem(-1);
    send(WM_RBUTTONDOWN, MK_RBUTTON, TPoint{150, 10});
    send(WM_RBUTTONUP, 0, TPoint{150, 10});
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("down right 1 at 150"),
                                           QStringLiteral("menu 1 at 150 without"),
                                           QStringLiteral("up right 1")}));
    EXPECT_FALSE(header()->MouseCaptured());

    heard.clear();
    lv->SetPopupMenuHeader(menu.get());
    fw::scripted_menus::ChooseItem(-1);
    // WM_CONTEXTMENU carries screen coordinates, so the client point (200,10), in column 2, is
    // converted first.
    const TPoint screen = lv->ClientToScreen(TPoint{200, 10});
    const LRESULT result =
        SendMessageW(lv->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(lv->Handle()),
                     MAKELPARAM(screen.X, screen.Y));
    // The result is 1, the column's event sees the header's menu, and its popup follows; the
    // control's own context-menu handler is never called.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("menu 2 at 200 with"),
                                           QStringLiteral("popup")}));
    EXPECT_TRUE(control_menu.empty()) << "the header's menu is not the control's";

    // Rows scrolled up under the band leave the band's columns where they are.
    heard.clear();
    // Forty rows scrolled down by 60 pixels; the band is measured without that vertical offset, so
    // the same screen point still meets column 2.
    TLqGroup* group = lv->Groups()->Add(nullptr);
    for (int i = 0; i < 40; ++i)
        group->Items()->Add(nullptr);
    lv->Scrollbars()->SetOffsetY(60);
    ASSERT_EQ(lv->Scrollbars()->OffsetY(), 60);
    fw::scripted_menus::ChooseItem(-1);
    SendMessageW(lv->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(lv->Handle()),
                 MAKELPARAM(screen.X, screen.Y));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), QStringLiteral("menu 2 at 200 with"));
    lv->SetPopupMenuHeader(nullptr);
}

// ---- Painting ----------------------------------------------------------------------------------

TEST_F(HeaderTest, TheBandIsFilledWithItsColourAndEachColumnInTheRectanglePaintsItself)
{
    // Display order is column 2 at [0,60), then column 0 at [60,160); column 1 is hidden.
    use_box_and_arrow_view();
    column(2)->SetPosition(0);
    column(1)->SetVisible(false);
    header()->SetColor(clRed);
    std::vector<TRect> backgrounds;
    bool handled = false;
    // The handler changes the canvas brush but fills nothing; h decides whether the header leaves
    // the background to it.
    lv->OnPaintHeaderBkGnd = [&](TObject*, TCanvas* canvas, const TRect& rect, bool& h) {
        backgrounds.push_back(rect);
        canvas->Brush()->SetColor(clLime);
        h = handled;
    };
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(300, 40);
    // 32-bit rows read as 0xAARRGGBB words; the mask drops the alpha, so clRed reads 0xFF0000.
    auto pixel = [&bitmap](int x, int y) {
        return static_cast<const uint32_t*>(bitmap.ScanLine(y))[x] & 0xFFFFFFu;
    };
    const int height = header()->Height();
    std::vector<TLqColumn*> painted;
    BoxAndArrowView::painted = &painted;
    // The first paint covers the whole band: both columns paint in display order, the background
    // event comes once with the view rectangle, and the fill stays red down to row height-1 and
    // stops before row height.
    header()->PaintTo(bitmap.Canvas(), TRect{0, 0, 300, height});
    EXPECT_EQ(painted, (std::vector<TLqColumn*>{column(2), column(0)}));
    EXPECT_EQ(backgrounds, std::vector<TRect>{header()->ViewRect()});
    EXPECT_EQ(pixel(10, 0), 0xFF0000u) << "red, not the colour the event left on the canvas";
    EXPECT_EQ(pixel(299, height - 1), 0xFF0000u);
    EXPECT_NE(pixel(10, height), 0xFF0000u);

    painted.clear();
    handled = true;
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, 300, 40});
    // [70,80) lies in column 0 alone. With the event claiming the background, the white fill at
    // (10,0) is left as it was.
    header()->PaintTo(bitmap.Canvas(), TRect{70, 0, 80, height});
    EXPECT_EQ(painted, std::vector<TLqColumn*>{column(0)});
    EXPECT_EQ(pixel(10, 0), 0xFFFFFFu) << "the event painted the background";
}

}

}
