// The list-view control's layout: the cell sizes of its views, the grids that place the
// items of each group, the neighbour search over them, the scroll-bar manager and the
// mouse gestures.

#include "framework/classes.h"
#include "framework/graphics.h"
#include "framework/sysutils.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/layout/cell_sizes.h"
#include "listview/layout/grid_layout.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/stream_io.h"
#include "listview/painting/item_view.h"
#include "listview/painting/paint_info.h"
#include "platform/scroll_bars.h"
#include "platform/system_metrics.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_paint.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace listview_layout_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// A control without a border, of the size asked, with a window.
class LayoutTest : public ::testing::Test {
protected:
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    // Removes the border before sizing, so the width and height passed in are the client area that
    // the layout arithmetic in the tests is measured against (a later test asserts a client width
    // of 300 after make(300, ...)). HandleNeeded comes last, so the window exists before
    // scroll-bar calls such as GetScrollInfo are made on it.
    void make(int width, int height, TLqListStyle view)
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, width, height);
        lv->SetView(view);
        lv->HandleNeeded();
    }
    // Adds one group and fills it under a single BeginUpdate/EndUpdate pair. Each caption is the
    // given caption followed by the item's index, e.g. c0, c1, c2. The tests read laid-out
    // rectangles straight after this returns, so they rely on EndUpdate having laid the group out.
    TLqGroup* group_with(int items, const QString& caption = QStringLiteral("c"))
    {
        TLqGroup* group = lv->Groups()->Add(nullptr);
        lv->BeginUpdate();
        for (int i = 0; i < items; ++i)
            group->Items()->Add(nullptr)->SetCaption(caption + QString::number(i));
        lv->EndUpdate();
        return group;
    }
    TLqScrollbarManager* bars() const { return lv->Scrollbars(); }
    // Header columns of these widths in place of the one the control made itself at its
    // first size change.
    void columns(std::initializer_list<int> widths)
    {
        // The clear and the adds share one update lock, so the header ends with exactly the widths
        // given, in that order.
        lv->BeginUpdate();
        lv->Header()->Columns()->Clear(true);
        for (const int width : widths)
            lv->Header()->Columns()->Add(nullptr)->SetWidth(width);
        lv->EndUpdate();
    }
};

// ---- Cell sizes ----------------------------------------------------------------------------

TEST_F(LayoutTest, EachViewHasItsDefaultCellAtNinetySixDpi)
{
    // For every view the fixed pair and the auto-size pair start equal, and caption auto-sizing
    // starts off. These are the unscaled values, which LqDpiScaled returns unchanged at 96 dpi.
    TLqCellSizes* sizes = lv->CellSizes();
    const struct {
        TLqCellSize* size;
        int width;
        int height;
    } cases[] = {
        {sizes->Icon(), 75, 75},        {sizes->SmallIcon(), 200, 17},  {sizes->List(), 200, 17},
        {sizes->Thumbnail(), 125, 143}, {sizes->FilmStrip(), 125, 143}, {sizes->Tile(), 218, 58},
        {sizes->Report(), 75, 17},      {sizes->Grid(), 75, 17},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.size->Width(), c.width);
        EXPECT_EQ(c.size->Height(), c.height);
        EXPECT_EQ(c.size->AutoSizeWidth(), c.width);
        EXPECT_EQ(c.size->AutoSizeHeight(), c.height);
        EXPECT_FALSE(c.size->AutoSizeCaption());
    }
    // ForView must answer for every style index from 0 to kLqListStyleCount - 1, so code that
    // looks a cell up by the current view can use the result without a null check.
    for (int style = 0; style < kLqListStyleCount; ++style)
        EXPECT_NE(sizes->ForView(static_cast<TLqListStyle>(style)), nullptr);
}

TEST(CellSizeScaling, DefaultsFollowTheScreenResolution)
{
    // Values scale by dpi / 96 and round to nearest, e.g. 75 * 120 / 96 = 93.75 gives 94, 17 * 120
    // / 96 = 21.25 gives 21, and 218 * 144 / 96 = 327 exactly.
    EXPECT_EQ(LqDpiScaled(75, 96), 75);
    EXPECT_EQ(LqDpiScaled(75, 120), 94);
    EXPECT_EQ(LqDpiScaled(17, 120), 21);
    EXPECT_EQ(LqDpiScaled(218, 144), 327);
    // 2.5 goes to the even neighbour.
    EXPECT_EQ(LqDpiScaled(5, 48), 2);
}

TEST_F(LayoutTest, ANegativeSizeIsStoredAsZeroAndReadsOne)
{
    make(240, 200, elsIcon);
    TLqCellSize* icon = lv->CellSizes()->Icon();
    // SetWidth(-5) stores 0, but Width() never reads below 1. That keeps layout code that divides
    // by the cell away from a zero divisor.
    icon->SetWidth(-5);
    EXPECT_EQ(icon->Width(), 1);
    // Switching auto-size on and back off makes AutoSizeWidth show the stored fixed width. It
    // reads the raw 0, so the clamp to 1 applies to Width and Height only.
    icon->SetAutoSizeCaption(true);
    icon->SetAutoSizeCaption(false);
    EXPECT_EQ(icon->AutoSizeWidth(), 0) << "the fixed width was stored as 0";
    icon->SetHeight(-1);
    EXPECT_EQ(icon->Height(), 1);
}

TEST_F(LayoutTest, SettingTheSameSizeStillLaysTheGroupsOut)
{
    make(240, 200, elsIcon);
    TLqGroup* group = group_with(2);
    const TRect laid_out = group->ViewRect();
    // Clearing the group's rectangle by hand shows whether the next call lays the groups out
    // again. The rectangle only comes back if it does.
    group->SetViewRect(TRect{});
    // 75 is already the icon width. The group's rectangle still returns, so a setter that changes
    // nothing still triggers a layout.
    lv->CellSizes()->Icon()->SetWidth(75);
    EXPECT_EQ(group->ViewRect(), laid_out);

    // With 100 x 60 cells, item 1 is the second cell of the first row: x from 100 to 200, y from 0
    // to 60.
    lv->CellSizes()->Icon()->SetSize(100, 60);
    EXPECT_EQ(group->Item(1)->ViewRect(), Rect(100, 0, 200, 60));
}

TEST_F(LayoutTest, AutoSizingKeepsTheFixedPairApart)
{
    TLqCellSize* list = lv->CellSizes()->List();
    // While caption auto-sizing is on, SetWidth writes the auto-size pair and Width reads from it.
    // After switching off, Width reads the fixed pair again (still the default 200), and
    // AutoSizeWidth now shows that fixed value as well.
    list->SetAutoSizeCaption(true);
    list->SetWidth(300);
    EXPECT_EQ(list->Width(), 300);
    EXPECT_EQ(list->AutoSizeWidth(), 300);
    list->SetAutoSizeCaption(false);
    EXPECT_EQ(list->Width(), 200);
    EXPECT_EQ(list->AutoSizeWidth(), 200);

    // An auto-sized source hands its auto-size pair over as a fixed size.
    TLqCellSize* report = lv->CellSizes()->Report();
    list->SetAutoSizeCaption(true);
    list->SetSize(150, 30);
    // The list cell is auto-sized, so Assign copies its auto-size pair (150 x 30) into the report
    // cell's fixed pair. It does not copy the auto-size flag, so the report cell stays fixed.
    report->Assign(list);
    EXPECT_FALSE(report->AutoSizeCaption());
    EXPECT_EQ(report->Width(), 150);
    EXPECT_EQ(report->Height(), 30);
    TLqGroups* not_a_size = lv->Groups();
    // Assign accepts only another cell size. A groups object passed in leaves the report cell at
    // 150.
    report->Assign(not_a_size);
    EXPECT_EQ(report->Width(), 150) << "anything but a cell size is ignored";

    report->RestoreDefaults();
    EXPECT_EQ(report->Width(), 75);
    EXPECT_EQ(report->Height(), 17);
    // With auto-sizing still on, RestoreDefaults writes the default 200 into the auto-size pair,
    // which is what Width reads at that point.
    list->RestoreDefaults();
    EXPECT_EQ(list->Width(), 200) << "restored into the auto-size pair";
    list->SetAutoSizeCaption(false);
}

// Keeps the streams of the properties a filer is told about.
class MemoryFiler : public TFiler {
public:
    // Chooses the direction: true records the streams the cell sizes write, false feeds them back
    // to a reader.
    bool writing = true;
    // A std::map iterates its keys in sorted order. The streaming test relies on this when it
    // compares the recorded names against an alphabetical list.
    std::map<QString, std::unique_ptr<TMemoryStream>> values;

    void DefineBinaryProperty(const QString& name, TStreamProc read_data, TStreamProc write_data,
                              bool has_data) override
    {
        // While writing, a property whose has_data is false is not recorded at all. The cell sizes
        // decide that flag, and the test shows it is false for values left at their defaults.
        if (writing) {
            if (!has_data)
                return;
            auto stream = std::make_unique<TMemoryStream>();
            write_data(stream.get());
            values[name] = std::move(stream);
            return;
        }
        auto found = values.find(name);
        if (found == values.end())
            return;
        // The writer left the stream positioned at its end. Rewinding to 0 lets read_data see the
        // bytes. Properties absent from the map are skipped, so the reader keeps its own values
        // for them.
        found->second->SetPosition(0);
        read_data(found->second.get());
    }
};

TEST_F(LayoutTest, CellSizesStreamOnlyWhatDiffersFromTheDefaults)
{
    // The film strip's width and height both change, so both are written. On the list cell only
    // the auto-size flag differs from the defaults, so List.AutoSizeCaption is the only list
    // property written.
    lv->CellSizes()->FilmStrip()->SetSize(80, 108);
    lv->CellSizes()->List()->SetAutoSizeCaption(true);
    MemoryFiler filer;
    lv->CellSizes()->DefineProperties(&filer);
    std::vector<QString> names;
    for (const auto& [name, stream] : filer.values)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("FilmStrip.Height"),
                                           QStringLiteral("FilmStrip.Width"),
                                           QStringLiteral("List.AutoSizeCaption")}));

    // A fresh control reads the recorded streams back. Only the three recorded properties change;
    // the thumbnail cell keeps its default width of 125.
    TOwned<TLqListview> other{new TLqListview(nullptr)};
    filer.writing = false;
    other->CellSizes()->DefineProperties(&filer);
    EXPECT_EQ(other->CellSizes()->FilmStrip()->Width(), 80);
    EXPECT_EQ(other->CellSizes()->FilmStrip()->Height(), 108);
    EXPECT_TRUE(other->CellSizes()->List()->AutoSizeCaption());
    EXPECT_EQ(other->CellSizes()->Thumbnail()->Width(), 125) << "the other views keep theirs";
}

// ---- Grid classes --------------------------------------------------------------------------

TEST_F(LayoutTest, EachViewMakesItsOwnGridOverItsOwnCellSize)
{
    make(240, 200, elsIcon);
    TLqGroup* group = group_with(1);
    const struct {
        TLqListStyle view;
        TLqGridGroupClass grid;
        TLqGridLayout layout;
        TLqCellSize* size;
    } cases[] = {
        {elsIcon, &TLqGridIconGroup::Class, eglVert, lv->CellSizes()->Icon()},
        {elsSmallIcon, &TLqGridSmallIconGroup::Class, eglVert, lv->CellSizes()->SmallIcon()},
        {elsList, &TLqGridListGroup::Class, eglHorz, lv->CellSizes()->List()},
        {elsReport, &TLqGridReportGroup::Class, eglGrid, lv->CellSizes()->Report()},
        {elsThumbnail, &TLqGridThumbnailGroup::Class, eglVert, lv->CellSizes()->Thumbnail()},
        {elsTile, &TLqGridTileGroup::Class, eglVert, lv->CellSizes()->Tile()},
        {elsFilmStrip, &TLqGridFilmStripGroup::Class, eglHorz, lv->CellSizes()->FilmStrip()},
        {elsGrid, &TLqGridGridGroup::Class, eglGrid, lv->CellSizes()->Grid()},
    };
    // Each SetView builds the group's grid again. The grid class, its layout kind and the cell
    // size it reads all follow the view, and the grid always points back to its own group and to
    // the control's groups.
    for (const auto& c : cases) {
        lv->SetView(c.view);
        TLqGridGroup* grid = group->Grid();
        EXPECT_EQ(grid->ClassType(), c.grid) << c.grid->Name;
        EXPECT_EQ(grid->Layout(), c.layout) << c.grid->Name;
        EXPECT_EQ(grid->CellSize(), c.size) << c.grid->Name;
        EXPECT_EQ(grid->OwnerGroup(), group);
        EXPECT_EQ(grid->OwnerGroups(), lv->Groups());
    }

    // A custom grid class replaces the view's.
    lv->OnCustomGrid = [](TCustomLqListview*, TLqGroup*, TLqListStyle, TLqGridGroupClass& grid) {
        grid = &TLqGridListGroup::Class;
    };
    lv->SetView(elsIcon);
    EXPECT_EQ(group->Grid()->ClassType(), &TLqGridListGroup::Class);
    EXPECT_EQ(group->Grid()->Layout(), eglHorz);

    // Writing the cells of all groups writes the view's cell size.
    lv->OnCustomGrid = nullptr;
    // The groups' cell width writes through to the current view's cell size, here the icon cell.
    lv->Groups()->SetCellWidth(90);
    EXPECT_EQ(lv->CellSizes()->Icon()->Width(), 90);
    EXPECT_EQ(lv->Groups()->CellWidth(), 90);
    TLqCellSize* source = lv->CellSizes()->Tile();
    // The grid's SetCellSize copies the tile cell's values into the icon cell it lays out with, so
    // the icon width becomes the tile's 218.
    group->Grid()->SetCellSize(source);
    EXPECT_EQ(lv->CellSizes()->Icon()->Width(), 218);
}

// ---- Vertical flow -------------------------------------------------------------------------

TEST_F(LayoutTest, TheVerticalFlowFillsRowsOfWhatFitsTheViewWidth)
{
    // Without a vertical bar the view is the client width less the bar's room and 1.
    const int three_cells = 3 * 75 + GetSystemMetrics(SM_CYVSCROLL) + 1;
    // With the 3 * 75 + bar + 1 width, the view is exactly 225 pixels wide, so 3 icon cells fit
    // per row. Four items give rows of 3 and 1, which is why item 3 wraps to (0, 75).
    make(three_cells, 400, elsIcon);
    TLqGroup* group = group_with(4);
    TLqGridGroup* grid = group->Grid();
    EXPECT_EQ(grid->ColumnCount(), 3);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(group->Item(2)->ViewRect(), Rect(150, 0, 225, 75));
    EXPECT_EQ(group->Item(3)->ViewRect(), Rect(0, 75, 75, 150));
    EXPECT_EQ(group->ViewRect(), Rect(0, 0, 225, 150));
    // MaxColumns answers for a width it is given rather than the control's: 300 / 75 = 4 cells.
    EXPECT_EQ(grid->MaxColumns(group, 300), 4);

    // Narrower than a cell: the view widens to one cell, one item a row.
    lv->SetWidth(50);
    // Setting the width alone is followed by an explicit rebuild here, so the assertions read a
    // layout made at the 50-pixel width.
    lv->Groups()->Rebuild(true);
    EXPECT_EQ(grid->ColumnCount(), 1);
    EXPECT_EQ(group->Item(1)->ViewRect(), Rect(0, 75, 75, 150));
    EXPECT_EQ(group->ViewRect().Width(), 75);
}

TEST_F(LayoutTest, AHiddenItemTakesNoCellInEitherFlow)
{
    for (const TLqListStyle view : {elsIcon, elsFilmStrip}) {
        SCOPED_TRACE(view);
        // Each pass starts from a new control, so a cell size or view left by the previous pass
        // cannot leak into this one.
        lv.reset(new TLqListview(nullptr));
        make(800, 150, view);
        // This matters only in the film strip: 108-pixel cells keep one row within the 150-pixel
        // height.
        lv->CellSizes()->FilmStrip()->SetSize(80, 108);
        TLqGroup* group = group_with(3);
        group->Item(1)->SetVisible(false);
        lv->Groups()->Rebuild(true);
        // Whichever flow is used, item 2 starts one cell after item 0, because the hidden item 1
        // takes no cell. Item 2 also takes visible index 1.
        const int width = lv->CellSizes()->ForView(view)->Width();
        EXPECT_EQ(group->Item(1)->VisibleIndexInGroup(), -1);
        EXPECT_EQ(group->Item(1)->ViewRect().Width(), 0);
        EXPECT_EQ(group->Item(2)->ViewRect().Left, width);
        EXPECT_EQ(group->Item(2)->ViewRect().Top, 0);
        EXPECT_EQ(group->Item(2)->VisibleIndexInGroup(), 1);
        EXPECT_EQ(group->VisibleItem(1), group->Item(2));
        EXPECT_EQ(group->VisibleCount(), 2);
    }
}

TEST_F(LayoutTest, VisibleIndexesRunOnAcrossGroupsInEveryLayout)
{
    for (const TLqListStyle view : {elsIcon, elsList, elsFilmStrip, elsReport, elsGrid}) {
        SCOPED_TRACE(view);
        lv.reset(new TLqListview(nullptr));
        make(400, 300, view);
        // The report and grid views lay out along the header's columns, so every pass gets two
        // columns. For the other views they are not used.
        columns({100, 50});
        TLqGroup* first = group_with(3);
        TLqGroup* second = group_with(2);
        lv->Groups()->Rebuild(true);
        // Visible indexes run on across groups: the second group's first item follows the three
        // items of the first group, so it is 3 overall and 0 within its group.
        EXPECT_EQ(second->Item(0)->VisibleIndex(), 3);
        EXPECT_EQ(second->Item(0)->VisibleIndexInGroup(), 0);
        EXPECT_EQ(second->Item(1)->VisibleIndex(), 4);
        EXPECT_EQ(first->Item(2)->VisibleIndex(), 2);
    }
}

TEST_F(LayoutTest, ACollapsedGroupKeepsTheHeightOfItsMargins)
{
    make(240, 400, elsIcon);
    lv->SetShowGroupMargins(true);
    TLqGroup* group = group_with(2);
    // A collapsed group keeps only its top and bottom margins. Its grid has no rows or columns,
    // and none of its items count as visible.
    group->SetExpanded(false);
    EXPECT_EQ(group->ViewRect().Height(), group->MarginTopSize() + group->MarginBottomSize());
    EXPECT_EQ(group->Grid()->ColumnCount(), 0);
    EXPECT_EQ(group->Grid()->RowCount(), 0);
    EXPECT_EQ(group->VisibleCount(), 0);
}

TEST_F(LayoutTest, ItemsSitInsideTheGroupMargins)
{
    make(240, 400, elsIcon);
    lv->SetShowGroupMargins(true);
    // A 10-pixel left margin moves every item 10 pixels right, so item 0 of group a spans x 10 to
    // 85.
    lv->GetPaintInfoGroup()->MarginLeft()->SetVisible(true);
    lv->GetPaintInfoGroup()->MarginLeft()->SetSize(10);
    TLqGroup* a = group_with(1);
    TLqGroup* b = group_with(1);
    lv->Groups()->Rebuild(true);
    const int top = a->MarginTopSize();
    EXPECT_EQ(a->Item(0)->ViewRect(), Rect(10, top, 85, top + 75));
    // Groups stack with no gap between them. Group b's item sits below b's top by the same top
    // margin measured on a, which assumes both groups have equal margins.
    EXPECT_EQ(b->ViewRect().Top, a->ViewRect().Bottom);
    EXPECT_EQ(b->Item(0)->ViewRect().Top, a->ViewRect().Bottom + top);
}

// An item view whose whole caption runs 20 pixels below the cell.
class TallCaptionView : public TLqViewItem {
public:
    using TLqViewItem::TLqViewItem;
    // The class info that the custom-view handler hands back, so every item created after the
    // handler is set gets this view.
    static const TLqViewItemClassInfo Class;
    TLqViewItemClass ClassType() const override { return &Class; }
    void ItemRectArray(TLqItem* item, TLqColumn* column, TCanvas* canvas, const QString& caption,
                       TLqRectArrayObject& rects) override
    {
        // The base fills every rectangle first. Then only the full-text rectangle is replaced: the
        // item's cell stretched 20 pixels down.
        TLqViewItem::ItemRectArray(item, column, canvas, caption, rects);
        rects.FullTextRect = item->ViewRect();
        rects.FullTextRect.Bottom += 20;
    }
};
// Names the class, gives TLqViewItem as its parent, and supplies the factory that makes one view
// for a group.
const TLqViewItemClassInfo TallCaptionView::Class{
    "TallCaptionView", TLqViewItem::ClassInfo(),
    [](TLqGroup* group) -> TLqViewItem* { return new TallCaptionView(group); }};

TEST_F(LayoutTest, TheGroupOfTheFocusedItemGrowsToHoldItsWholeCaption)
{
    // Three icon cells per row, so each group of three items is one row 75 pixels high. The
    // 1000-pixel height keeps the vertical bar from narrowing the view.
    make(3 * 75 + GetSystemMetrics(SM_CYVSCROLL) + 1, 1000, elsIcon);
    lv->OnItemCustomView = [](TCustomLqListview*, TLqItem*, TLqListStyle, TLqViewItemClass& view) {
        view = &TallCaptionView::Class;
    };
    TLqGroup* a = group_with(3);
    TLqGroup* b = group_with(3);
    a->Item(1)->SetFocused(true);
    lv->Groups()->Rebuild(true);
    // Group a holds the focus but is not the last group. Without ResizeGroupOnFocus it keeps its
    // single row of 75.
    EXPECT_EQ(a->ViewRect().Height(), 75) << "only the last group grows by default";
    lv->Selection()->SetResizeGroupOnFocus(true);
    lv->Groups()->Rebuild(true);
    // With the option on, a grows by the 20 pixels its focused caption overhangs (75 + 20 = 95),
    // and b moves down to start at 95.
    EXPECT_EQ(a->ViewRect().Height(), 95);
    EXPECT_EQ(b->ViewRect().Top, 95);

    lv->Selection()->SetResizeGroupOnFocus(false);
    a->Item(1)->SetFocused(false);
    b->Item(2)->SetFocused(true);
    // Focus moves to the last group with the option off again. That group still grows, to 95, and
    // a returns to 75.
    lv->Groups()->Rebuild(true);
    EXPECT_EQ(a->ViewRect().Height(), 75);
    EXPECT_EQ(b->ViewRect().Height(), 95);
}

// ---- Horizontal flow -----------------------------------------------------------------------

TEST_F(LayoutTest, TheFilmStripPlacesItsItemsInOneRow)
{
    // The expected layout assumes this 17-pixel scroll-bar metric. The assertion stops the test on
    // a system where it differs.
    ASSERT_EQ(GetSystemMetrics(SM_CXHSCROLL), 17);
    make(600, 150, elsFilmStrip);
    lv->CellSizes()->FilmStrip()->SetSize(80, 108);
    TLqGroup* group = group_with(10);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(group->Item(n)->ViewRect(), Rect(80 * n, 0, 80 * n + 80, 108)) << n;
    EXPECT_EQ(group->Grid()->RowCount(), 1);
    EXPECT_EQ(group->Grid()->ColumnCount(), 10);
    EXPECT_EQ(group->ViewRect().Left, 0);
    // The group is as wide as its ten cells, 10 * 80 = 800, which is wider than the 600-pixel
    // client.
    EXPECT_EQ(group->ViewRect().Width(), 800);
    // One row of 108 pixels fits within the 150-pixel height, so no vertical bar appears.
    EXPECT_FALSE(bars()->VertBarVisible());
}

TEST_F(LayoutTest, TheListViewFillsColumnsAndAnEmptyGroupIsAsWideAsItsCaption)
{
    // 17 rows of 17 pixels fit 17 * 17 + 17 + 1 pixels.
    make(600, 17 * 17 + 17 + 1 + 5, elsList);
    // 20 items in 17 rows fill column 0 with items 0 to 16. Item 17 starts column 1 at x 200 (the
    // list cell's width), and the group ends at 400.
    TLqGroup* group = group_with(20);
    EXPECT_EQ(group->Grid()->RowCount(), 17);
    EXPECT_EQ(group->Grid()->ColumnCount(), 2);
    EXPECT_EQ(group->Item(16)->ViewRect(), Rect(0, 16 * 17, 200, 17 * 17));
    EXPECT_EQ(group->Item(17)->ViewRect(), Rect(200, 0, 400, 17));
    EXPECT_EQ(group->ViewRect().Right, 400);

    // A group without items still takes a place in the horizontal flow, starting where the
    // previous group ends.
    TLqGroup* empty = lv->Groups()->Add(nullptr);
    empty->SetCaption(QStringLiteral("An empty group"));
    lv->Groups()->Rebuild(true);
    EXPECT_EQ(empty->ViewRect().Left, 400);
    TCanvas* canvas = lv->ScratchCanvas();
    // The caption is measured in the group font, because the empty group's width is compared
    // against that text width.
    canvas->Font()->Assign(lv->GroupFont());
    EXPECT_GE(empty->ViewRect().Right, 400 + canvas->TextWidth(empty->Caption()));
    EXPECT_EQ(empty->Grid()->ColumnCount(), 0);
}

// ---- The first item in a rectangle -----------------------------------------------------------

// What the arithmetic stands in for: the first visible item, in group and index order,
// whose cell (in the report view: whose row, as wide as the header) meets the rectangle.
TLqItem* first_item_by_walk(TCustomLqListview* lv, const TRect& rect)
{
    // Only groups that meet the rectangle are visited, in order. Collapsed groups are skipped,
    // since their items have no cells.
    TLqGroups* groups = lv->Groups();
    for (TLqGroup* group = groups->FirstGroupInRect(rect); group != nullptr;
         group = groups->NextGroupInRect(group, rect)) {
        if (!group->Expanded())
            continue;
        for (int i = 0; i < group->ItemCount(); ++i) {
            TLqItem* item = group->Item(i);
            TRect cell = item->ViewRect();
            // A report row counts as wide as the header, so a rectangle to the right of the
            // caption but inside a column still finds the row's item.
            if (lv->View() == elsReport) {
                cell.Left = lv->Header()->ViewRect().Left;
                cell.Right = lv->Header()->ViewRect().Right;
            }
            if (item->Visible() && LqIntersects(cell, rect))
                return item;
        }
    }
    return nullptr;
}

TEST_F(LayoutTest, TheFirstItemInARectangleIsTheOneTheWalkFinds)
{
    const struct {
        const char* name;
        TLqListStyle view;
        int width;
        int height;
        std::vector<int> groups; // items per group
        bool margins;
        // Defaults to the report view's default cell height. Some layouts override it: 23 for an
        // uneven height, 1 for rows only a pixel high.
        int row_height = 17; // of the report view
    } layouts[] = {
        // 150 high: one row of 80 x 108 cells.
        {"film strip", elsFilmStrip, 600, 150, {40}, false},
        // 5 rows of 17 fit 5 * 17 + 17 + 1 pixels; the middle group is empty.
        {"list of columns", elsList, 600, 5 * 17 + 17 + 1, {23, 0, 7}, false},
        {"icon rows", elsIcon, 3 * 75 + 40, 400, {10, 0, 4}, false},
        {"one column", elsIcon, 50, 400, {5, 3}, false},
        {"inside margins", elsIcon, 3 * 75 + 40, 400, {8, 5}, true},
        // Rows as wide as the header (two columns, 160 pixels), not as the items.
        {"report rows", elsReport, 400, 300, {30}, false},
        {"report groups", elsReport, 400, 300, {12, 0, 9}, false, 23},
        {"report inside margins", elsReport, 400, 300, {6, 4}, true, 1},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        lv.reset(new TLqListview(nullptr));
        make(layout.width, layout.height, layout.view);
        // Both cell sizes are set in every pass. The film strip size matters only in the film
        // strip view, and the report height only in the report view.
        lv->CellSizes()->FilmStrip()->SetSize(80, 108);
        lv->CellSizes()->Report()->SetHeight(layout.row_height);
        if (layout.view == elsReport)
            columns({100, 60});
        if (layout.margins) {
            lv->SetShowGroupMargins(true);
            lv->GetPaintInfoGroup()->MarginLeft()->SetVisible(true);
            lv->GetPaintInfoGroup()->MarginLeft()->SetSize(10);
        }
        lv->BeginUpdate();
        for (const int items : layout.groups)
            group_with(items);
        // A hidden item takes no cell; the next visible one takes its place.
        lv->Groups()->Groups(0)->Item(3)->SetVisible(false);
        lv->EndUpdate();
        TLqGroup* first = lv->Groups()->Groups(0);
        // Cell, view and last give the edge cases below their coordinates: the first item's cell,
        // the rectangle of all groups, and the last visible item of the first group.
        const TRect cell = first->Item(0)->ViewRect();
        const TRect view = lv->Groups()->ViewRect();
        const TRect last = first->VisibleItem(first->VisibleCount() - 1)->ViewRect();
        const struct {
            const char* name;
            TRect rect;
        } rects[] = {
            {"top left", Rect(0, 0, 30, 30)},
            {"the whole view", view},
            {"middle",
             Rect(view.Width() / 3, view.Height() / 3, view.Width() / 2, view.Height() / 2)},
            {"past the end",
             Rect(view.Right + 1, view.Bottom + 1, view.Right + 90, view.Bottom + 90)},
            {"before the start", Rect(-90, -90, -1, -1)},
            {"a row partly shown", Rect(0, cell.Bottom - 3, view.Right, cell.Bottom + 4)},
            {"a column partly shown", Rect(cell.Right - 3, 0, cell.Right + 4, view.Bottom)},
            {"touching a cell's far edges only",
             Rect(cell.Right, cell.Bottom, cell.Right + 1, cell.Bottom + 1)},
            {"the last item's last pixel",
             Rect(last.Right - 1, last.Bottom - 1, last.Right, last.Bottom)},
            {"after the last item", Rect(last.Right, last.Top, last.Right + 5, last.Bottom)},
            {"scrolled to the end", Rect(0, view.Bottom - 30, view.Right, view.Bottom + 70)},
            {"empty", Rect(cell.Left + 5, cell.Top + 5, cell.Left + 5, cell.Bottom)},
        };
        for (const auto& r : rects) {
            SCOPED_TRACE(r.name);
            // The grid's arithmetic answer must agree with the walk on each hand-picked rectangle,
            // including empty ones and ones lying wholly outside the view.
            EXPECT_EQ(lv->Groups()->FirstItemInRect(r.rect), first_item_by_walk(lv.get(), r.rect));
        }
        // Every group answers by its cells, and every rectangle of a sweep over the
        // view and around it finds what the walk finds.
        for (int g = 0; g < lv->Groups()->Count(); ++g)
            EXPECT_TRUE(lv->Groups()->Groups(g)->Grid()->FirstItemInRectByCells(cell).has_value());
        // The sweep steps 23 pixels across and 19 down, starting 40 pixels before the view and
        // ending 40 past it. Rectangle heights are size / 2 + 1 (1, 19 and 81 pixels), so no
        // rectangle is empty. ASSERT stops at the first mismatch rather than reporting thousands.
        for (int x = -40; x < view.Right + 40; x += 23)
            for (int y = -40; y < view.Bottom + 40; y += 19)
                for (const int size : {1, 37, 160}) {
                    const TRect rect = Rect(x, y, x + size, y + size / 2 + 1);
                    ASSERT_EQ(lv->Groups()->FirstItemInRect(rect),
                              first_item_by_walk(lv.get(), rect))
                        << rect.Left << "," << rect.Top << " " << size;
                }
    }
}

TEST_F(LayoutTest, AFirstItemIsLookedForByWalkingWhereTheCellsCannotTell)
{
    make(600, 150, elsFilmStrip);
    TLqGroup* group = group_with(6);
    const TRect rect = Rect(0, 0, 600, 150);
    // The six 80-pixel cells all lie in the 600 x 150 rectangle, and the cell arithmetic names
    // item 0.
    EXPECT_EQ(group->Grid()->FirstItemInRectByCells(rect), std::optional<TLqItem*>(group->Item(0)));

    // Changed inside an update: the items no longer stand where the grid put them.
    lv->BeginUpdate();
    // After the exchange inside the update, the items' rectangles still hold the old layout.
    // FirstItemInRect must still give the item now at index 0, as the walk does.
    group->Items()->Exchange(0, 1);
    EXPECT_EQ(lv->Groups()->FirstItemInRect(rect), group->Item(0)) << "index order, as the walk";
    lv->EndUpdate();
    EXPECT_EQ(lv->Groups()->FirstItemInRect(rect), group->Item(0));

    // A custom grid class lays out as it likes.
    lv->OnCustomGrid = [](TCustomLqListview*, TLqGroup*, TLqListStyle, TLqGridGroupClass& grid) {
        // The class info has its own identity but reuses the film strip's factory. Because the
        // class is not one of the built-in ones, the grid no longer answers by cells.
        static const TLqGridGroupClassInfo custom{"CustomFilmStrip",
                                                  TLqGridFilmStripGroup::Class.Create};
        grid = &custom;
    };
    lv->Groups()->Rebuild(true);
    // The cells cannot tell here, yet FirstItemInRect still finds item 0 by walking the items.
    EXPECT_FALSE(group->Grid()->FirstItemInRectByCells(rect).has_value());
    EXPECT_EQ(lv->Groups()->FirstItemInRect(rect), group->Item(0));
}

// ---- Column grids --------------------------------------------------------------------------

TEST_F(LayoutTest, TheReportViewStartsTwoPixelsDownAndEndsFourBelowItsLastItem)
{
    make(400, 300, elsReport);
    columns({100, 60});
    TLqGroup* a = group_with(2);
    TLqGroup* b = group_with(3);
    lv->Groups()->Rebuild(true);
    // The first group starts 2 pixels down and is as wide as the header (100 + 60 = 160). Its two
    // 17-pixel rows end at 36. Only the last group, b, ends 4 pixels below its last item.
    EXPECT_EQ(a->ViewRect(), Rect(0, 2, 160, 2 + 2 * 17));
    EXPECT_EQ(a->Item(1)->ViewRect(), Rect(0, 19, 160, 36));
    EXPECT_EQ(b->ViewRect().Top, a->ViewRect().Bottom);
    EXPECT_EQ(b->ViewRect().Bottom, b->Item(2)->ViewRect().Bottom + 4);
    EXPECT_EQ(a->Grid()->ColumnCount(), 1);
}

TEST_F(LayoutTest, TheGridViewFollowsTheHeaderColumns)
{
    make(400, 300, elsGrid);
    columns({100, 60, 40});
    TLqGroup* group = group_with(5);
    lv->Groups()->Rebuild(true);
    // Grid items run across the header's columns, taking each column's width in turn (100, 60,
    // 40), then wrap. So item 3 starts the second row at y 17, and the group ends at 200 x 34.
    EXPECT_EQ(group->Item(0)->ViewRect(), Rect(0, 0, 100, 17));
    EXPECT_EQ(group->Item(1)->ViewRect(), Rect(100, 0, 160, 17));
    EXPECT_EQ(group->Item(2)->ViewRect(), Rect(160, 0, 200, 17));
    EXPECT_EQ(group->Item(3)->ViewRect(), Rect(0, 17, 100, 34));
    EXPECT_EQ(group->Grid()->ColumnCount(), 3);
    EXPECT_EQ(group->Grid()->RowCount(), 2);
    EXPECT_EQ(group->ViewRect(), Rect(0, 0, 200, 34));

    // Without columns nothing is read past the header's list. (The lock keeps the size
    // change of the scroll bars from giving the header a column again.)
    lv->BeginUpdate();
    lv->Header()->Columns()->Clear(true);
    lv->Groups()->Rebuild(true);
    // With no columns the grid has no cells, and an item left without a cell has zero width.
    EXPECT_EQ(group->Grid()->ColumnCount(), 0);
    EXPECT_EQ(group->Grid()->RowCount(), 0);
    EXPECT_EQ(group->Item(4)->ViewRect().Width(), 0);
    lv->EndUpdate();
}

// ---- Cells below one pixel -----------------------------------------------------------------

TEST_F(LayoutTest, CellsOfNoSizeCountAsOnePixelWhereverTheyDivide)
{
    // The grid's counts and the scroll snapping both divide by the cell. With auto-sizing on,
    // SetSize(0, 0) writes zeros into the pair in use. Each count still comes out at 1 or more,
    // and scrolling out and back returns to 0.
    for (const TLqListStyle view : {elsList, elsSmallIcon, elsFilmStrip}) {
        SCOPED_TRACE(view);
        lv.reset(new TLqListview(nullptr));
        make(300, 150, view);
        group_with(4);
        TLqCellSize* cell = lv->CellSizes()->ForView(view);
        cell->SetAutoSizeCaption(true);
        cell->SetSize(0, 0);
        lv->Groups()->Rebuild(true);
        TLqGroup* group = lv->Groups()->Groups(0);
        EXPECT_GE(group->Grid()->ColumnCount(), 1);
        EXPECT_GE(group->Grid()->RowCount(), 1);
        bars()->Scroll(100, 0);
        bars()->Scroll(-100, 0);
        EXPECT_EQ(bars()->OffsetX(), 0);
    }
}

// ---- Neighbours ----------------------------------------------------------------------------

TEST_F(LayoutTest, AnInvisibleItemHasNoNeighbours)
{
    for (const TLqListStyle view : {elsIcon, elsList, elsFilmStrip}) {
        lv.reset(new TLqListview(nullptr));
        make(300, 150, view);
        TLqGroup* group = group_with(3);
        group->Item(1)->SetVisible(false);
        // Asking for a neighbour of a hidden item must raise EAssertionFailed with this message.
        // If no exception is thrown, ADD_FAILURE records the view that let it through.
        try {
            lv->Groups()->AdjacentItem(group->Item(1), acdRight);
            ADD_FAILURE() << view;
        } catch (const EAssertionFailed& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("Can not find TLqGroups.AdjacentItem of an Invisible Item"));
        }
    }
}

TEST_F(LayoutTest, VerticalFlowNeighboursCrossIntoTheNearestGroups)
{
    // Three cells a row: a holds 5 items (rows of 3 and 2), b holds 2.
    make(3 * 75 + GetSystemMetrics(SM_CYVSCROLL) + 1, 1000, elsIcon);
    TLqGroup* a = group_with(5);
    TLqGroup* b = group_with(2);
    TLqGroups* groups = lv->Groups();
    const struct {
        TLqItem* from;
        TLqAdjacentCellDir direction;
        TLqItem* expected;
    } cases[] = {
        {a->Item(1), acdLeft, a->Item(0)},
        {a->Item(0), acdLeft, a->Item(0)},  // nothing before: the item itself
        {a->Item(4), acdRight, b->Item(0)}, // past the last: the next group's first
        {b->Item(1), acdRight, b->Item(1)},
        {a->Item(4), acdUp, a->Item(1)},
        {a->Item(1), acdUp, nullptr},
        {b->Item(1), acdUp, a->Item(4)}, // the last row of a that has column 1
        {a->Item(0), acdDown, a->Item(3)},
        {a->Item(2), acdDown, b->Item(1)}, // column 2 not in b: searched down to 1
        {b->Item(0), acdDown, nullptr},
    };
    // Left and right at the ends return the item itself, except that right from a group's last
    // item moves on to the next group's first item. Up and down past the first or last row of all
    // groups give nullptr.
    for (const auto& c : cases)
        EXPECT_EQ(groups->AdjacentItem(c.from, c.direction), c.expected)
            << c.from->Caption().toStdString() << " " << c.direction;
}

TEST_F(LayoutTest, FilmStripNeighboursAreTheItemsBesideAndPagesStay)
{
    make(600, 150, elsFilmStrip);
    lv->CellSizes()->FilmStrip()->SetSize(80, 108);
    TLqGroup* group = group_with(4);
    TLqGroups* groups = lv->Groups();
    // In a single row, up acts as left and down acts as right.
    EXPECT_EQ(groups->AdjacentItem(group->Item(1), acdLeft), group->Item(0));
    EXPECT_EQ(groups->AdjacentItem(group->Item(1), acdUp), group->Item(0));
    EXPECT_EQ(groups->AdjacentItem(group->Item(1), acdRight), group->Item(2));
    EXPECT_EQ(groups->AdjacentItem(group->Item(1), acdDown), group->Item(2));
    // Page keys do not move in the film strip: they return the item itself.
    EXPECT_EQ(groups->AdjacentItem(group->Item(1), acdPageDown), group->Item(1));
    EXPECT_EQ(groups->AdjacentItem(group->Item(1), acdPageUp), group->Item(1));
    // Right from the last item gives nullptr, while down from it gives the item itself.
    EXPECT_EQ(groups->AdjacentItem(group->Item(3), acdRight), nullptr);
    EXPECT_EQ(groups->AdjacentItem(group->Item(3), acdDown), group->Item(3));
}

TEST_F(LayoutTest, ListViewPagesGoToTheEndsOfTheColumn)
{
    // The height is 5 * 17 + 17 + 1 + 3 = 106, which holds five 17-pixel rows. Twelve items fill
    // columns of 0 to 4, 5 to 9, and 10 and 11.
    make(600, 5 * 17 + 17 + 1 + 3, elsList); // five rows
    TLqGroup* group = group_with(12);
    ASSERT_EQ(group->Grid()->RowCount(), 5);
    TLqGroups* groups = lv->Groups();
    // Paging moves to the ends of the item's own column: item 6 goes down to 9 and up to 5. Item
    // 11 is already last in its column, so it stays.
    EXPECT_EQ(groups->AdjacentItem(group->Item(6), acdPageDown), group->Item(9));
    EXPECT_EQ(groups->AdjacentItem(group->Item(6), acdPageUp), group->Item(5));
    EXPECT_EQ(groups->AdjacentItem(group->Item(11), acdPageDown), group->Item(11));
    // Left and right keep the row: item 6 (row 1 of column 1) goes to 1 and 11. Item 8 is on row
    // 3, which column 2 does not reach, so right gives nullptr.
    EXPECT_EQ(groups->AdjacentItem(group->Item(6), acdLeft), group->Item(1));
    EXPECT_EQ(groups->AdjacentItem(group->Item(6), acdRight), group->Item(11));
    EXPECT_EQ(groups->AdjacentItem(group->Item(8), acdRight), nullptr);
}

TEST_F(LayoutTest, VerticalPagesProbeAClientHeightAway)
{
    // One cell a row, client 200 high: a page is two and a bit cells.
    make(100, 200, elsIcon);
    TLqGroup* group = group_with(8);
    TLqGroups* groups = lv->Groups();
    EXPECT_EQ(groups->AdjacentItem(group->Item(0), acdPageDown), group->Item(2));
    // Paging past either end stops at the last or first item: 7 stays on 7, and 1 goes up to 0.
    EXPECT_EQ(groups->AdjacentItem(group->Item(7), acdPageDown), group->Item(7));
    EXPECT_EQ(groups->AdjacentItem(group->Item(5), acdPageUp), group->Item(3));
    EXPECT_EQ(groups->AdjacentItem(group->Item(1), acdPageUp), group->Item(0));
}

TEST_F(LayoutTest, ReportPagesStopOnceTheProbePassesTheItem)
{
    make(300, 100, elsReport);
    columns({200});
    lv->SetShowGroupMargins(true);
    lv->GetPaintInfoGroup()->MarginLeft()->SetVisible(true);
    lv->GetPaintInfoGroup()->MarginLeft()->SetSize(10);
    TLqGroup* group = group_with(20);
    lv->Groups()->Rebuild(true);
    TLqGroups* groups = lv->Groups();
    // The 10-pixel left margin leaves x 0 outside every row. Paging down must still land on an
    // item after item 0.
    ASSERT_EQ(group->Item(0)->ViewRect().Left, 10) << "no row lies under x 0";
    TLqItem* down = groups->AdjacentItem(group->Item(0), acdPageDown);
    ASSERT_NE(down, nullptr);
    EXPECT_GT(down->Index(), 0);
    // The last item at the bottom of the client area pages to nothing.
    bars()->SetOffsetY(bars()->MaxOffsetY());
    EXPECT_EQ(groups->AdjacentItem(group->Item(19), acdPageDown), nullptr);
    EXPECT_EQ(groups->AdjacentItem(group->Item(3), acdUp), group->Item(2));
    EXPECT_EQ(groups->AdjacentItem(group->Item(3), acdDown), group->Item(4));
}

TEST_F(LayoutTest, AnInsertPositionIsBeforeOrAfterTheItemByHalves)
{
    make(400, 300, elsIcon);
    TLqGroup* group = group_with(3);
    TLqGroup* found = nullptr;
    // Index starts at 7, so a call that leaves its outputs untouched can be told apart from one
    // that writes them.
    int index = 7;
    // In a 400-pixel view with 75-pixel cells, x 80 falls in the left half of item 1 (75 to
    // 112.5), so the insert goes before it at index 1. At x 120, in the right half, it goes after,
    // at index 2.
    group->Grid()->FindInsertPosition(TPoint{80, 10}, found, index);
    EXPECT_EQ(found, group);
    EXPECT_EQ(index, 1);
    group->Grid()->FindInsertPosition(TPoint{120, 10}, found, index);
    EXPECT_EQ(index, 2);
    // Three cells end at x 225, so x 300 is inside the group's row but under no item. The group is
    // still reported, with index -1.
    group->Grid()->FindInsertPosition(TPoint{300, 10}, found, index);
    EXPECT_EQ(found, group);
    EXPECT_EQ(index, -1) << "in the group, under no item";

    lv->SetView(elsList);
    found = nullptr;
    index = 7;
    group->Grid()->FindInsertPosition(TPoint{10, 5}, found, index);
    EXPECT_EQ(found, nullptr) << "the list view leaves both as they were";
    EXPECT_EQ(index, 7);
}

// ---- Scroll bars ---------------------------------------------------------------------------

TEST_F(LayoutTest, AViewWithinTheClientNeitherScrollsNorShowsABar)
{
    make(600, 150, elsFilmStrip);
    lv->CellSizes()->FilmStrip()->SetSize(80, 108);
    group_with(3);
    int scrolls = 0;
    lv->OnScroll = [&](TCustomLqListview*, int, int) { ++scrolls; };
    // Three 80-pixel cells fit in 600 pixels, so there is no horizontal range. A scroll of 100 is
    // clamped to 0, and OnScroll is not raised.
    EXPECT_EQ(bars()->MaxOffsetX(), 0);
    EXPECT_FALSE(bars()->HorzBarVisible());
    bars()->Scroll(100, 0);
    EXPECT_EQ(bars()->OffsetX(), 0);
    EXPECT_EQ(scrolls, 0);
}

// The main window resizes the film strip through its bounds, as alignment does.
TEST_F(LayoutTest, ResizingTheControlLaysItOutAgainAndSetsTheBars)
{
    // Three icon cells per row put item 3 on the second row. Widening the control to 600 lays it
    // out again with all four on one row.
    make(3 * 75 + GetSystemMetrics(SM_CYVSCROLL) + 1, 400, elsIcon);
    TLqGroup* group = group_with(4);
    ASSERT_EQ(group->Item(3)->ViewRect(), Rect(0, 75, 75, 150));
    lv->SetWidth(600);
    EXPECT_EQ(group->Item(3)->ViewRect(), Rect(225, 0, 300, 75)) << "one row now";

    lv->SetView(elsFilmStrip);
    lv->CellSizes()->FilmStrip()->SetSize(80, 108);
    // The 150-pixel height keeps one film-strip row of 108. The horizontal bar then depends only
    // on the width: 4 * 80 = 320 overflows 200 but not 600.
    lv->SetHeight(150);
    EXPECT_FALSE(bars()->HorzBarVisible());
    lv->SetWidth(200);
    EXPECT_TRUE(bars()->HorzBarVisible()) << "four cells of 80 in 200";
    lv->SetWidth(600);
    EXPECT_FALSE(bars()->HorzBarVisible());
}

TEST_F(LayoutTest, TheListViewSnapsToItsListCells)
{
    make(300, 150, elsList);
    lv->CellSizes()->List()->SetWidth(209);
    group_with(50);
    ASSERT_TRUE(bars()->HorzBarVisible());
    // The offset snaps to the nearest multiple of the 209-pixel list cell: 250 / 209 is about 1.2,
    // giving 209, and 330 / 209 is about 1.58, giving 418.
    bars()->SetOffsetX(250);
    EXPECT_EQ(bars()->OffsetX(), 209);
    bars()->SetOffsetX(330);
    EXPECT_EQ(bars()->OffsetX(), 418);
    const int range = bars()->ViewWidth() - lv->ClientWidth();
    // The maximum is the scroll range rounded down to whole cells plus one more cell. For example,
    // a range of 1000 gives 4 * 209 + 209 = 1045.
    EXPECT_EQ(bars()->MaxOffsetX(), range / 209 * 209 + 209);
}

TEST_F(LayoutTest, TheFilmStripSnapsToItsOwnCellSoOneCellStepsScroll)
{
    make(300, 150, elsFilmStrip);
    lv->CellSizes()->FilmStrip()->SetSize(80, 108);
    group_with(20);
    std::vector<int> deltas;
    // OnScroll receives the change in offset, and the handler records it. Scrolling right by 80
    // reports dx as -80, because the content moves left. No vertical change is expected.
    lv->OnScroll = [&](TCustomLqListview*, int dx, int dy) {
        deltas.push_back(dx);
        EXPECT_EQ(dy, 0);
    };
    // The list cell (200) would pull this step back to 0.
    bars()->Scroll(80, 0);
    EXPECT_EQ(bars()->OffsetX(), 80);
    EXPECT_EQ(deltas, (std::vector<int>{-80}));
    // Film-strip snapping rounds to the nearest 80: 100 goes to 80, and 130 goes to 160.
    bars()->SetOffsetX(100);
    EXPECT_EQ(bars()->OffsetX(), 80);
    bars()->SetOffsetX(130);
    EXPECT_EQ(bars()->OffsetX(), 160);

    // Past the last cell's start the offset goes on to the maximum.
    bars()->SetOffsetX(100000);
    EXPECT_EQ(bars()->OffsetX(), bars()->MaxOffsetX());
    EXPECT_EQ(bars()->MaxOffsetX() % 80, 0);
    EXPECT_GE(bars()->MaxOffsetX() + lv->ClientWidth(), bars()->ViewWidth());

    // With snapping off, an offset is kept exactly as given.
    bars()->SetSnapHorzView(false);
    bars()->SetOffsetX(130);
    EXPECT_EQ(bars()->OffsetX(), 130);
    // Clearing the items at the control's end scrolls back to 0; deltas is gone by then.
    lv->OnScroll = nullptr;
}

TEST_F(LayoutTest, AVerticalBarIsShownOnlyWhenEnabledAndNeeded)
{
    make(240, 100, elsIcon);
    group_with(12);
    EXPECT_TRUE(bars()->VertBarVisible());
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(lv->Handle(), SB_VERT, &info));
    // The window's scroll range is inclusive, so its maximum is the view height less 1. The page
    // is the client height.
    EXPECT_EQ(info.nMax, bars()->ViewHeight() - 1);
    EXPECT_EQ(static_cast<int>(info.nPage), lv->ClientHeight());

    // Disabling hides the bar at once. It stays hidden after more items and a full recalculation,
    // and enabling it again brings it back while the content still overflows.
    bars()->SetVertEnabled(false);
    EXPECT_FALSE(bars()->VertBarVisible());
    group_with(12);
    bars()->ReCalculateScrollbars(true, true);
    EXPECT_FALSE(bars()->VertBarVisible());
    bars()->SetVertEnabled(true);
    EXPECT_TRUE(bars()->VertBarVisible());
}

TEST_F(LayoutTest, ScrollMessagesAndKeysMoveTheOffsets)
{
    make(240, 100, elsIcon);
    group_with(30);
    TMessage message;
    message.Msg = WM_VSCROLL;
    message.WParam = SB_LINEDOWN;
    bars()->WMVScroll(message);
    // A line-down message moves by one line step. Bottom and top jump to the maximum and to 0.
    EXPECT_EQ(bars()->OffsetY(), bars()->Line());
    message.WParam = SB_BOTTOM;
    bars()->WMVScroll(message);
    EXPECT_EQ(bars()->OffsetY(), bars()->MaxOffsetY());
    message.WParam = SB_TOP;
    bars()->WMVScroll(message);
    EXPECT_EQ(bars()->OffsetY(), 0);

    std::vector<TLqScrollDirection> ends;
    lv->FOnScrollEnd = [&](TCustomLqListview*, TLqScrollDirection direction) {
        ends.push_back(direction);
    };
    // An end-scroll message raises FOnScrollEnd with the direction of the bar it came from, in the
    // order the messages arrive.
    message.WParam = SB_ENDSCROLL;
    bars()->WMVScroll(message);
    message.Msg = WM_HSCROLL;
    bars()->WMHScroll(message);
    EXPECT_EQ(ends, (std::vector<TLqScrollDirection>{esdVertical, esdHorizontal}));

    TMessage key;
    key.Msg = WM_KEYDOWN;
    key.WParam = VK_NEXT;
    // Page down moves by one client height, and up moves back one line. A key such as 'A' leaves
    // the offset where it was.
    bars()->WMKeyDown(key);
    EXPECT_EQ(bars()->OffsetY(), lv->ClientHeight());
    key.WParam = VK_UP;
    bars()->WMKeyDown(key);
    EXPECT_EQ(bars()->OffsetY(), lv->ClientHeight() - bars()->Line());
    key.WParam = 'A';
    bars()->WMKeyDown(key);
    EXPECT_EQ(bars()->OffsetY(), lv->ClientHeight() - bars()->Line());
}

TEST_F(LayoutTest, SnappedHorizontalMessagesStepByCells)
{
    make(300, 150, elsFilmStrip);
    lv->CellSizes()->FilmStrip()->SetSize(80, 108);
    group_with(20);
    TMessage message;
    message.Msg = WM_HSCROLL;
    // With snapping on, a line step is one film-strip cell of 80.
    message.WParam = SB_LINERIGHT;
    bars()->WMHScroll(message);
    EXPECT_EQ(bars()->OffsetX(), 80);
    // A page is the whole cells the client area shows: 3 of 80 in 300 pixels.
    ASSERT_EQ(lv->ClientWidth(), 300);
    // A page is the whole cells the client shows, 3 * 80 = 240. So page right goes from 80 to 320,
    // and page left goes back to 80.
    message.WParam = SB_PAGERIGHT;
    bars()->WMHScroll(message);
    EXPECT_EQ(bars()->OffsetX(), 320);
    message.WParam = SB_PAGELEFT;
    bars()->WMHScroll(message);
    EXPECT_EQ(bars()->OffsetX(), 80);
    message.WParam = SB_RIGHT;
    bars()->WMHScroll(message);
    EXPECT_EQ(bars()->OffsetX(), bars()->MaxOffsetX());
    message.WParam = SB_LEFT;
    bars()->WMHScroll(message);
    EXPECT_EQ(bars()->OffsetX(), 0);
}

TEST_F(LayoutTest, MappingTakesTheOffsetsAndTheHeaderWhenAsked)
{
    make(300, 200, elsReport);
    // The 400-pixel column is wider than the 300-pixel client, giving a horizontal range. Forty
    // rows give a vertical one.
    columns({400});
    lv->Header()->SetVisible(true);
    group_with(40);
    lv->Groups()->Rebuild(true);
    bars()->SetOffsetY(34);
    bars()->SetOffsetX(50);
    const int header = lv->Header()->Height();
    // Window to view adds the offsets: (10 + 50, 30 + 34) = (60, 64). Passing true also takes off
    // the header's height.
    EXPECT_EQ(bars()->MapWindowToView(TPoint{10, 30}, false), Point(60, 64));
    EXPECT_EQ(bars()->MapWindowToView(TPoint{10, 30}, true), Point(60, 64 - header));
    EXPECT_EQ(bars()->MapViewToWindow(Point(60, 64 - header), true), Point(10, 30));
    // The high word holds -5 as an unsigned 16-bit value and the low word holds 7. The packed form
    // must read the high word back as signed: (7 + 50, -5 + 34) = (57, 29).
    const uint32_t packed = (static_cast<uint32_t>(static_cast<uint16_t>(-5)) << 16) | 7u;
    EXPECT_EQ(bars()->MapWindowToView(packed, false), Point(57, 29));
    EXPECT_EQ(bars()->MapWindowRectToViewRect(Rect(0, 0, 10, 10), true),
              Rect(50, 34 - header, 60, 44 - header));
    EXPECT_EQ(bars()->MapViewRectToWindowRect(Rect(50, 34, 60, 44), false), Rect(0, 0, 10, 10));
    // The viewable viewport is the client rectangle mapped into view coordinates with the header
    // taken into account.
    EXPECT_EQ(bars()->ViewableViewportRect(),
              bars()->MapWindowRectToViewRect(lv->ClientRect(), true));
    // The vertical maximum counts the header's height, because the header covers part of the
    // client area.
    EXPECT_EQ(bars()->MaxOffsetY(), bars()->ViewHeight() + header - lv->ClientHeight());
}

// ---- Gestures ------------------------------------------------------------------------------

TEST_F(LayoutTest, AGestureCollectsClearDirectionsWithoutRepeats)
{
    // Gestures start disabled, with a tolerance of 3 pixels, on the right button. While disabled,
    // a move yields a null character.
    TLqGestureManager* gesture = lv->Gesture();
    EXPECT_FALSE(gesture->Enabled());
    EXPECT_EQ(gesture->Tolerance(), 3);
    EXPECT_EQ(gesture->Button(), TLqCommonMouseButtons{cmbRight});
    const TLqCommonKeyStates right{cksRButton};
    EXPECT_TRUE(gesture->MouseMove(10, 0, right).isNull()) << "disabled";
    gesture->SetEnabled(true);
    // A move counts as a direction when one axis passes the tolerance and the other stays within
    // it: (5, 1) is R and (0, -4) is U. A repeat of the last direction, such as (4, 0) after R,
    // adds nothing.
    EXPECT_EQ(gesture->MouseMove(5, 1, right), QLatin1Char('R'));
    EXPECT_TRUE(gesture->MouseMove(4, 0, right).isNull());
    EXPECT_EQ(gesture->MouseMove(0, 7, right), QLatin1Char('D'));
    EXPECT_EQ(gesture->Path(), QStringLiteral("RD"));
    // A move with both axes past the tolerance is not clear, so it adds nothing. A move with
    // another button held also adds nothing.
    EXPECT_TRUE(gesture->MouseMove(7, 7, right).isNull()) << "diagonal";
    EXPECT_TRUE(gesture->MouseMove(-9, 0, TLqCommonKeyStates{cksLButton}).isNull())
        << "another button";
    EXPECT_EQ(gesture->MouseMove(-9, 0, right), QLatin1Char('L'));
    EXPECT_EQ(gesture->MouseMove(0, -4, right), QLatin1Char('U'));
    EXPECT_EQ(gesture->Path(), QStringLiteral("RDLU"));

    // Release reports a gesture only while a path is held and the control is not drag-selecting.
    EXPECT_TRUE(gesture->GestureOnRelease());
    lv->IncludeState(ebcsDragSelecting);
    EXPECT_FALSE(gesture->GestureOnRelease());
    lv->ExcludeState(ebcsDragSelecting);
    gesture->ClearPath();
    EXPECT_FALSE(gesture->GestureOnRelease());
}

// ---- Fitting the cells to the captions -----------------------------------------------------

TEST_F(LayoutTest, TheCellFitsTheFirstOfTheLongestCaptions)
{
    make(600, 300, elsList);
    TLqGroup* group = lv->Groups()->Add(nullptr);
    // By length, iiii and WWWW tie at four characters. Their pixel widths differ, so the cell's
    // width shows which of the two it was fitted to. The hidden item's caption is longer still,
    // but it is ignored.
    const QString captions[] = {QStringLiteral("ab"), QStringLiteral("iiii"),
                                QStringLiteral("WWWW"), QStringLiteral("a much longer one")};
    for (const QString& caption : captions)
        group->Items()->Add(nullptr)->SetCaption(caption);
    group->Item(3)->SetVisible(false); // hidden captions do not count

    TOwned<TCanvas> canvas{new TCanvas};
    // The screen's device context is borrowed for measuring. The canvas lets go of it
    // (SetHandle(nullptr)) before it is released.
    HDC screen = GetDC(nullptr);
    canvas->SetHandle(screen);
    // Rebuilds a fitted width from the item's check, icon and state rectangles, the caption's
    // width in the item's own text font, and a fixed 18.
    const auto fitted = [&](TLqItem* item) {
        TLqRectArrayObject rects;
        item->ItemRectArray(nullptr, canvas.get(), rects);
        canvas->Font()->Assign(lv->Font());
        item->View()->LoadTextFont(item, 0, canvas.get(), true);
        return rects.CheckRect.Width() + rects.IconRect.Width() + rects.StateRect.Width() +
               canvas->TextWidth(item->Caption()) + 18;
    };
    const int by_second = fitted(group->Item(1));
    const int by_third = fitted(group->Item(2));
    canvas->SetHandle(nullptr);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(by_second, by_third) << "the two captions of four must measure apart";

    TLqCellSize* list = lv->CellSizes()->List();
    list->SetAutoSizeCaption(true);
    // The cell fits the first of the longest captions, item 1, not the widest-drawn one. Only the
    // width changes.
    EXPECT_EQ(list->Width(), by_second);
    EXPECT_EQ(list->Height(), 17) << "the height stays";
    EXPECT_EQ(group->Item(1)->ViewRect().Width(), by_second);
    list->SetAutoSizeCaption(false);
    EXPECT_EQ(list->Width(), 200);
}

TEST_F(LayoutTest, AutoFitSwitchesTheCurrentViewsCellToTheCaptions)
{
    make(400, 300, elsIcon);
    // AutoFitAllCellCaptions leaves the icon cell as it is. For the small-icon, list and grid
    // views it switches the current view's cell to caption auto-sizing. The report cell, never
    // current here, stays untouched.
    lv->AutoFitAllCellCaptions(true);
    EXPECT_FALSE(lv->CellSizes()->Icon()->AutoSizeCaption()) << "not for the icon view";
    for (const TLqListStyle view : {elsSmallIcon, elsList, elsGrid}) {
        lv->SetView(view);
        lv->AutoFitAllCellCaptions(false);
        EXPECT_TRUE(lv->CellSizes()->ForView(view)->AutoSizeCaption()) << view;
    }
    EXPECT_FALSE(lv->CellSizes()->Report()->AutoSizeCaption());
}

}

}
