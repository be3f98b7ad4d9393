// The list-view control's columns: their places in display order, widths, colours, data
// sources, sort directions, focus, hit tests, sizing to contents, scrolling into view,
// their stream records and what their going leaves behind.

#include "framework/classes.h"
#include "framework/controls.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/data_interfaces.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/column_view.h"
#include "listview/painting/item_view.h"
#include "listview/painting/item_view_support.h"
#include "listview/painting/paint_info.h"
#include "platform/user_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace listview_columns_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// A report of 300 by 200 pixels without border, with a window and a visible header.
class ColumnsTest : public ::testing::Test {
protected:
    std::vector<QString> heard;
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    // The border is removed so the client area is the 300 by 200 bounds less any scroll bars. The
    // report view and visible header give the columns a laid-out header to measure against.
    // HandleNeeded creates the window, which the layout, scrolling and message cases depend on.
    void SetUp() override
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 200);
        lv->SetView(elsReport);
        lv->Header()->SetVisible(true);
        lv->HandleNeeded();
    }
    TLqColumns* columns() const { return lv->Header()->Columns(); }
    TLqColumn* column(int index) const { return columns()->Items(index); }
    // Columns of these widths in place of the one the control made at its first size
    // change.
    void make_columns(std::initializer_list<int> widths)
    {
        // The clearing and adding sit between BeginUpdate and EndUpdate, so each case starts from
        // exactly these widths, in creation order, at places 0 upwards.
        lv->BeginUpdate();
        columns()->Clear(true);
        for (const int width : widths)
            columns()->Add(nullptr)->SetWidth(width);
        lv->EndUpdate();
    }
    // The columns' indexes in display order.
    std::vector<int> display_order() const
    {
        // Walks the header's chain of places from first to last and records creation indexes. For
        // example, after column 3 of five moves to place 1 it yields 0, 3, 1, 2, 4.
        std::vector<int> order;
        for (TLqColumn* c = lv->Header()->FirstColumnByPosition(); c != nullptr;
             c = lv->Header()->NextColumnByPosition(c))
            order.push_back(c->Index());
        return order;
    }
    void count_structure_changes(int& changes)
    {
        // The handler captures the counter by reference, so the counter must outlive every
        // structure change raised while the handler stays set.
        lv->OnColumnStructureChange = [&changes](TObject*) { ++changes; };
    }
};

// ---- Places and widths -------------------------------------------------------------------------

TEST_F(ColumnsTest, APlaceAskedForMovesTheColumnsBetweenOneStepTowardsTheOldPlace)
{
    // Each case moves one column of five and gives the expected display order. An asked place
    // beyond either end is clamped: 99 becomes the last place, 4, and -2 becomes place 0.
    const struct {
        const char* name;
        int moved;
        int asked;
        std::vector<int> order;
    } cases[] = {
        {"3 to 1", 3, 1, {0, 3, 1, 2, 4}},           {"1 to 3", 1, 3, {0, 2, 3, 1, 4}},
        {"beyond the last", 1, 99, {0, 2, 3, 4, 1}}, {"below the first", 3, -2, {3, 0, 1, 2, 4}},
        {"its own place", 2, 2, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt on every pass so each case starts from display order 0 to 4.
        make_columns({10, 20, 30, 40, 50});
        int changes = 0;
        count_structure_changes(changes);
        column(c.moved)->SetPosition(c.asked);
        EXPECT_EQ(display_order(), c.order);
        EXPECT_EQ(changes, 1) << "the header is laid out again, also for the same place";
        // Places stay dense. The column found at each display place reports that same place, so a
        // move leaves no gap or duplicate.
        for (int place = 0; place < 5; ++place)
            EXPECT_EQ(lv->Header()->ColumnByPosition(place)->Position(), place);
        // The handler holds a reference to this pass's counter, so it is cleared before that
        // counter goes out of scope.
        lv->OnColumnStructureChange = nullptr;
    }

    // Moving the column back restores the order and the places of the rest.
    make_columns({10, 20, 30, 40, 50});
    // Moving column 3 to place 1 pushes columns 1 and 2 one place right, to 2 and 3.
    column(3)->SetPosition(1);
    EXPECT_EQ(column(1)->Position(), 2);
    EXPECT_EQ(column(2)->Position(), 3);
    // Asking for place 3 again undoes the move. In that order the lefts are 0, 10, 30 and 60, so
    // column 3 spans 60 to 100.
    column(3)->SetPosition(3);
    EXPECT_EQ(display_order(), (std::vector<int>{0, 1, 2, 3, 4}));
    // The header lays the columns out from left to right in that order.
    EXPECT_EQ(column(3)->ViewRect(), (TRect{60, 0, 100, lv->Header()->Height()}));
}

TEST_F(ColumnsTest, ASingleColumnStaysAtPlaceZeroWithoutALayout)
{
    // With one column the only place is 0. Place 5 is ignored, and unlike a move among several
    // columns, no structure change is raised.
    make_columns({120});
    int changes = 0;
    count_structure_changes(changes);
    column(0)->SetPosition(5);
    EXPECT_EQ(column(0)->Position(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(ColumnsTest, ANegativeWidthIsZeroAndSuchAColumnIsNeverFoundAtAPoint)
{
    make_columns({100, 60, 40});
    // A negative width is stored as 0, so column 1 occupies the empty span 100 to 100 and column 2
    // starts where column 0 ends.
    column(1)->SetWidth(-10);
    EXPECT_EQ(column(1)->Width(), 0);
    EXPECT_EQ(column(1)->ViewRect(), (TRect{100, 0, 100, lv->Header()->Height()}));
    EXPECT_EQ(column(2)->ViewRect().Left, 100);
    // At x 100, column 1's empty span and column 2's left edge meet, and the hit goes to column 2.
    // Points 99 and 101 lie in columns 0 and 2.
    for (const int x : {99, 100, 101})
        EXPECT_NE(columns()->ColumnByPoint(TPoint{x, 5}), column(1)) << x;
    EXPECT_EQ(columns()->ColumnByPoint(TPoint{100, 5}), column(2));

    // A hidden column keeps its width but takes no room.
    column(0)->SetVisible(false);
    EXPECT_EQ(column(0)->Width(), 100);
    // With column 0 hidden and column 1 zero wide, column 2 starts at 0.
    EXPECT_EQ(column(2)->ViewRect().Left, 0);
    EXPECT_EQ(columns()->ColumnByPoint(TPoint{0, 5}), column(2));
}

TEST_F(ColumnsTest, AColumnInsertedFirstShowsLastUntilItIsPlaced)
{
    make_columns({100, 60, 40});
    // Inserting at index 0 shifts the old columns' indexes to 1 to 3, but the new column takes the
    // last display place, 3.
    TLqColumn* inserted = columns()->Insert(0, nullptr);
    inserted->SetWidth(30);
    EXPECT_EQ(inserted->Index(), 0);
    EXPECT_EQ(inserted->Position(), 3);
    EXPECT_EQ(lv->Header()->LastColumnByPosition(), inserted);
    // It therefore starts after 100 + 60 + 40 = 200 and widens the header to 230.
    EXPECT_EQ(inserted->ViewRect().Left, 200);
    EXPECT_EQ(lv->Header()->ViewWidth(), 230);
    // Moving it to place 0 makes index order and display order agree again. The old first column,
    // now index 1, starts after the new column's 30 pixels.
    inserted->SetPosition(0);
    EXPECT_EQ(display_order(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(column(1)->ViewRect().Left, 30);
}

TEST_F(ColumnsTest, AddGivesTheColumnTheHeadersColourInsertDoesNot)
{
    make_columns({100});
    // The header's colour changes after the first column exists and before the next two are made.
    lv->Header()->SetColor(clRed);
    TLqColumn* inserted = columns()->Insert(1, nullptr);
    // Right after insertion the column still reads the default button face colour.
    EXPECT_EQ(inserted->Color(), clBtnFace);
    TLqColumn* added = columns()->AddVirtual(nullptr);
    EXPECT_EQ(added->Color(), clRed);
    EXPECT_EQ(inserted->Color(), clRed) << "columns share the paint information's colour";
}

// ---- Data sources ------------------------------------------------------------------------------

// A data object with captions, details and images for the lines of a column.
class ColumnData : public TInterfacedObject,
                   public ILqDataCaptionsWrite,
                   public ILqDataDetailsWrite,
                   public ILqDataImages {
public:
    // Captions written through the write interface, recorded as line=caption in the order written.
    std::vector<QString> written;
    // Read by GetDetailCount and changed by SetDetailCount, so a column that asks anew sees the
    // value last set.
    int detail_count = 3;

    // Answers the five data interfaces by iid and leaves every other request to the base class.
    HRESULT QueryInterface(const TGUID& iid, void** object) override
    {
        if (AnswerInterface<ILqDataCaptions>(this, iid, object) ||
            AnswerInterface<ILqDataCaptionsWrite>(this, iid, object) ||
            AnswerInterface<ILqDataDetails>(this, iid, object) ||
            AnswerInterface<ILqDataDetailsWrite>(this, iid, object) ||
            AnswerInterface<ILqDataImages>(this, iid, object))
            return S_OK;
        return TInterfacedObject::QueryInterface(iid, object);
    }
    void GetCaption(int line, QVariant& caption) override
    {
        caption = QStringLiteral("line %1").arg(line);
    }
    void SetCaption(int line, const QVariant& caption) override
    {
        written.push_back(QStringLiteral("%1=%2").arg(line).arg(caption.toString()));
    }
    int GetDetailCount() override { return detail_count; }
    int GetDetail(int line) override { return 10 + line; }
    void SetDetail(int, int) override {}
    void SetDetailCount(int value) override { detail_count = value; }
    int GetImageIndex(int line, TLqImageKind kind) override
    {
        return kind == eikOverlay ? 100 + line : line;
    }
};

TEST_F(ColumnsTest, EachKindOfColumnTakesItsDataFromItsOwnSource)
{
    TOwned<TCustomImageList> images{new TCustomImageList(nullptr)};
    // This image list is the one each kind of column below reports, for small and large images
    // alike.
    lv->Header()->SetImages(images.get());

    TLqColumn* stored = columns()->Add(nullptr);
    // Values set by index on a stored column are read back from its own arrays. Reads past them
    // give 0, an empty caption or image -1.
    stored->SetDetails(2, 7);
    stored->SetCaptions(1, QStringLiteral("second"));
    stored->SetImageIndexes(3, 4);
    EXPECT_EQ(stored->GetDetails(2), 7);
    EXPECT_EQ(stored->GetDetails(5), 0) << "beyond the array";
    EXPECT_EQ(stored->GetCaptions(1), QStringLiteral("second"));
    EXPECT_EQ(stored->GetCaptions(4), QString());
    EXPECT_EQ(stored->GetImageIndexes(3), 4);
    EXPECT_EQ(stored->GetImageIndexes(9), -1);
    // A stored column's detail count follows the paint information's caption line count, not its
    // arrays.
    EXPECT_EQ(stored->DetailCount(), lv->GetPaintInfoColumn()->CaptionLines());
    EXPECT_EQ(stored->GetImageList(0, eisSmall), images.get());

    TLqColumn* virtual_column = columns()->AddVirtual(nullptr);
    // A virtual column asks the control's handlers. With none set it gives an empty caption, image
    // -1 and a detail count of 0.
    EXPECT_EQ(virtual_column->Caption(), QString()) << "no handler";
    EXPECT_EQ(virtual_column->ImageIndex(), -1);
    EXPECT_EQ(virtual_column->ImageOverlayIndex(), -1);
    EXPECT_EQ(virtual_column->DetailCount(), 0);
    EXPECT_EQ(virtual_column->GetImageList(0, eisLarge), images.get()) << "the header's images";
    lv->OnColumnGetCaption = [](TObject*, TLqColumn*, int line, QString& caption) {
        caption = QStringLiteral("asked %1").arg(line);
    };
    lv->OnColumnGetDetailCount = [](TObject*, TLqColumn*, int& count) { count = 2; };
    EXPECT_EQ(virtual_column->GetCaptions(3), QStringLiteral("asked 3"));
    EXPECT_EQ(virtual_column->DetailCount(), 2);

    // The column gets the data object as IUnknown and finds each data interface by querying it.
    auto data = NewInterfaced<ColumnData>();
    TLqColumn* interfaced = columns()->AddInterfaced(
        TInterfacePtr<IUnknown>(static_cast<IUnknown*>(data.get())), nullptr);
    ASSERT_NE(interfaced, nullptr);
    EXPECT_EQ(interfaced->GetCaptions(2), QStringLiteral("line 2"));
    EXPECT_EQ(interfaced->DetailCount(), 3);
    EXPECT_EQ(interfaced->GetDetails(1), 11);
    EXPECT_EQ(interfaced->GetImageIndexes(5), 5);
    EXPECT_EQ(interfaced->GetImageOverlayIndexes(5), 105);
    // Writes go to the data object: the caption lands in written as "4=new", and the detail count
    // replaces detail_count itself.
    interfaced->SetCaptions(4, QStringLiteral("new"));
    interfaced->SetDetailCount(6);
    EXPECT_EQ(data->written, std::vector<QString>{QStringLiteral("4=new")});
    EXPECT_EQ(interfaced->DetailCount(), 6) << "asked anew";
    EXPECT_EQ(interfaced->GetImageList(0, eisSmall), images.get());

    // An interfaced column whose data object answers none of the interfaces.
    auto bare = NewInterfaced<TInterfacedObject>();
    TLqColumn* silent = columns()->AddInterfaced(
        TInterfacePtr<IUnknown>(static_cast<IUnknown*>(bare.get())), nullptr);
    EXPECT_EQ(silent->Caption(), QString());
    EXPECT_EQ(silent->ImageIndex(), -1);
    EXPECT_EQ(silent->DetailCount(), 0);
    EXPECT_EQ(silent->GetDetails(0), 0);
    // The header's images are cleared so the header is not left pointing at the local list when it
    // is freed.
    lv->Header()->SetImages(nullptr);
}

// ---- Sort direction and focus ------------------------------------------------------------------

TEST_F(ColumnsTest, ASortDirectionFocusesTheColumnNoneDoesNot)
{
    make_columns({100, 60, 40});
    // Each focus change is recorded as the column's index and whether that column holds the focus
    // when the event fires.
    lv->FOnColumnFocusChanged = [this](TObject*, TLqColumn* c) {
        heard.push_back(QStringLiteral("%1 %2").arg(c->Index()).arg(c->Focused() ? "in" : "out"));
    };
    // Clearing the sort direction of a column without focus raises nothing.
    column(2)->SetSortDirection(esdNone);
    EXPECT_TRUE(heard.empty());
    // Sorting column 2 focuses it. Sorting column 1 then reports column 1 gaining the focus before
    // column 2 losing it.
    column(2)->SetSortDirection(esdAscending);
    column(1)->SetSortDirection(esdDescending);
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("2 in"), QStringLiteral("1 in"),
                                           QStringLiteral("2 out")}));
    EXPECT_EQ(lv->Selection()->FocusedColumn(), column(1));
    // Clearing the sort direction does not take the focus away.
    column(1)->SetSortDirection(esdNone);
    EXPECT_EQ(lv->Selection()->FocusedColumn(), column(1)) << "keeps the focus it had";
}

TEST_F(ColumnsTest, TheFocusedColumnIsTheFirstOneWhenReadWhileNoneIs)
{
    make_columns({100, 60});
    // Hidden column 0 is still the column reported while none holds the focus.
    column(0)->SetVisible(false);
    EXPECT_FALSE(column(1)->Focused());
    EXPECT_EQ(lv->Selection()->FocusedColumn(), column(0)) << "the first, hidden or not";
    // Once set, the focus stays on column 1 until that column is deleted. Then the reading falls
    // back to the first column.
    lv->Selection()->SetFocusedColumn(column(1));
    EXPECT_TRUE(column(1)->Focused());
    columns()->Delete(1);
    EXPECT_EQ(lv->Selection()->FocusedColumn(), column(0)) << "a deleted column is let go";
}

// ---- Going -------------------------------------------------------------------------------------

TEST_F(ColumnsTest, AColumnThatGoesLeavesNoReferenceBehind)
{
    make_columns({100, 60, 40});
    TLqHeader* header = lv->Header();
    TLqColumn* doomed = column(1);
    // The column is referenced from five places: the selection's focus, the header's hot track and
    // drop-down hover, the edit manager's tab move, and the check manager's pending object.
    lv->Selection()->SetFocusedColumn(doomed);
    header->SetHotTrackedColumn(doomed);
    header->SetDropDownHoverColumn(doomed);
    lv->EditManager()->SetTabMoveFocusColumn(doomed);
    lv->CheckManager()->SetPendingObject(doomed);
    // The freeing event still sees the caption set below, so it fires before the column is torn
    // down.
    lv->OnColumnFreeing = [this](TObject*, TLqColumn* c) {
        heard.push_back(QStringLiteral("freeing %1").arg(c->Caption()));
    };
    doomed->SetCaption(QStringLiteral("middle"));
    // Without a window the header is not laid out again after the deletion: its display
    // order must not keep the column either.
    lv->DestroyHandle();
    // Afterwards every one of those references reads null. The places list holds only the two
    // remaining columns, and the focus falls back to column 0.
    columns()->Delete(1);
    EXPECT_EQ(heard, std::vector<QString>{QStringLiteral("freeing middle")});
    EXPECT_EQ(header->HotTrackedColumn(), nullptr);
    EXPECT_EQ(header->DropDownHoverColumn(), nullptr);
    EXPECT_EQ(lv->EditManager()->TabMoveFocusColumn(), nullptr);
    EXPECT_EQ(lv->CheckManager()->PendingObject(), nullptr);
    EXPECT_EQ(header->Positions()->Count(), 2);
    EXPECT_EQ(header->Positions()->IndexOf(doomed), -1);
    EXPECT_EQ(lv->Selection()->FocusedColumn(), column(0));
}

// ---- Hit tests, sizing and scrolling -----------------------------------------------------------

// A column view with a check box at the left of the cell, a 16-pixel icon after it and
// the label in the rest.
class BoxIconLabelView : public TLqViewColumn {
public:
    using TLqViewColumn::TLqViewColumn;
    // Places the parts from the cell's own rectangle. For a cell spanning 50 to 150, the check box
    // spans 52 to 64, the icon 66 to 82 and the label 90 to 150.
    void ItemRectArray(TLqColumn* column, TLqRectArrayObject& rects) override
    {
        const TRect cell = column->ViewRect();
        // Starts from an empty array so the fields this view does not set keep their defaults.
        rects = TLqRectArrayObject{};
        rects.BoundsRect = cell;
        rects.CheckRect = TRect{cell.Left + 2, cell.Top + 2, cell.Left + 14, cell.Top + 14};
        rects.IconRect = TRect{cell.Left + 16, cell.Top, cell.Left + 32, cell.Bottom};
        rects.LabelRect = TRect{cell.Left + 40, cell.Top, cell.Right, cell.Bottom};
    }
};

// The event below hands the control this object's address, so it lives at namespace scope for the
// whole run. Its factory makes a BoxIconLabelView for the owning control.
const TLqViewColumnClassInfo kBoxIconLabelView{
    [](TCustomLqListview* owner) -> std::unique_ptr<TLqViewColumn> {
        return std::make_unique<BoxIconLabelView>(owner);
    }};

TEST_F(ColumnsTest, AHitTestNamesThePartsOfTheCellUnderThePoint)
{
    make_columns({50, 100});
    // Every column gets the custom view, so column 1's cell from 50 to 150 is split as
    // BoxIconLabelView lays it out.
    lv->OnColumnCustomView = [](TObject*, TLqColumn*, TLqViewColumnClass& view) {
        view = &kBoxIconLabelView;
    };
    const int indent = lv->GetPaintInfoColumn()->CaptionIndent();
    // x 51 lies left of the check box, and 70 is in the icon, which also counts as text. From the
    // icon's right edge at 82, text runs on for the caption indent. x 95 is in the label, which
    // starts at 90.
    const struct {
        int x;
        TLqColumnHitTestInfoSet expected;
    } cases[] = {
        {51, {}},
        {55, {ectOnCheckbox}},
        {70, {ectOnIcon, ectOnText}},
        // The text reaches the caption indent beyond the icon.
        {82 + indent - 1, {ectOnText}},
        {82 + indent, {}},
        {95, {ectOnLabel}},
    };
    for (const auto& c : cases) {
        // The set starts out holding ectOnIcon, so the case shows that HitTestAt replaces the set
        // rather than adding to it.
        TLqColumnHitTestInfoSet hit{ectOnIcon};
        EXPECT_EQ(column(1)->HitTestAt(TPoint{c.x, 5}, hit), !c.expected.Empty()) << c.x;
        EXPECT_EQ(hit, c.expected) << c.x;
    }
}

TEST_F(ColumnsTest, SizingToContentsTakesTheWidestCellOfTheColumn)
{
    make_columns({100, 20});
    // Three items in one group with column 1 captions of different lengths; the longest decides
    // the width.
    TLqGroup* group = lv->Groups()->Add(nullptr);
    for (const char* second : {"x", "a rather longer caption", "mid"}) {
        TLqItem* item = group->Items()->Add(nullptr);
        item->SetCaptions(0, QStringLiteral("first"));
        item->SetCaptions(1, QString::fromLatin1(second));
    }
    std::vector<int> positions;
    lv->OnItemPaintText = [&positions](TObject*, TLqItem*, int position, TCanvas*) {
        positions.push_back(position);
    };
    TCanvas* canvas = lv->ScratchCanvas();
    // Measures with the font the item's view loads for column 1, so the expected width matches the
    // control's own measure. The fit adds 8 pixels of margin to it.
    group->Item(1)->View()->LoadTextFont(group->Item(1), 1, canvas, false);
    const int caption = canvas->TextWidth(QStringLiteral("a rather longer caption"));
    // Only painting from here on is counted.
    positions.clear();
    column(1)->AutoSizeToFit();
    EXPECT_EQ(column(1)->Width(), caption + 8);
    // Each item's font for the column is asked for first (the repaint that follows asks
    // again for every cell).
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 3),
              (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(column(1)->ViewRect().Right, 100 + caption + 8);

    TLqPaintInfoColumn* info = lv->GetPaintInfoColumn();
    // With check boxes on, the fit adds the check box's width and the check indent to the text and
    // margin.
    info->SetCheckType(ectBox);
    column(1)->AutoSizeToFit();
    EXPECT_EQ(column(1)->Width(), caption + 8 +
                                      item_view::CheckBoxBounds(info->CheckSize()).Width() +
                                      info->CheckIndent());
    // Reset so the report fit below measures text only.
    info->SetCheckType(ectNone);

    // The report view fits every visible column.
    column(0)->SetVisible(false);
    // The hidden column keeps its 100 while visible column 1 grows from 5 to its fit.
    column(1)->SetWidth(5);
    lv->AutoFitAllCellCaptions(true);
    EXPECT_EQ(column(0)->Width(), 100);
    EXPECT_EQ(column(1)->Width(), caption + 8);

    // Without items a column is 0 wide.
    TOwned<TLqListview> empty{new TLqListview(nullptr)};
    empty->SetBounds(0, 0, 100, 100);
    empty->HandleNeeded();
    empty->Header()->Columns()->Items(0)->AutoSizeToFit();
    EXPECT_EQ(empty->Header()->Columns()->Items(0)->Width(), 0);
}

TEST_F(ColumnsTest, MakeVisibleScrollsAColumnCutOffByTheClientArea)
{
    // Column lefts are 0, 200, 350 and 600, so the header is 700 wide, more than the client area.
    make_columns({200, 150, 250, 100});
    TLqGroup* group = lv->Groups()->Add(nullptr);
    group->Items()->Add(nullptr);
    lv->Groups()->Rebuild(true);
    TLqScrollbarManager* bars = lv->Scrollbars();
    ASSERT_GT(bars->MaxOffsetX(), 300);
    const int width = lv->ClientWidth();
    // Column 2 with emvTop brings its left, 350, to the view's left, and column 1 with emvAuto
    // brings its left, 200. From offset 300, column 1 (200 to 350) stays although its left part is
    // cut. From offset 150 it is wholly in view. emvBottom brings column 2's right, 600, to the
    // view's right edge. emvMiddle centres column 2's 250 pixels, giving 325 when width is 300.
    const struct {
        const char* name;
        int start;
        int index;
        TLqMakeVisiblePos position;
        int offset;
    } cases[] = {
        {"cut on the right, top", 0, 2, emvTop, 350},
        {"cut on the right, auto", 0, 1, emvAuto, 200},
        {"cut on the left stays", 300, 1, emvTop, 300},
        {"whole in view stays", 150, 1, emvBottom, 150},
        {"at the right edge", 0, 2, emvBottom, 600 - width},
        {"in the middle", 0, 2, emvMiddle, 350 - (width - 250) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bars->SetOffsetX(c.start);
        // The start offset has to be within the scroll range, or the case would check clamping
        // rather than MakeVisible.
        ASSERT_EQ(bars->OffsetX(), c.start);
        column(c.index)->MakeVisible(c.position);
        EXPECT_EQ(bars->OffsetX(), c.offset);
    }
    bars->SetOffsetX(0);
    column(2)->SetVisible(false);
    // A hidden column leaves the offset at 0 even with emvTop.
    column(2)->MakeVisible(emvTop);
    EXPECT_EQ(bars->OffsetX(), 0) << "a hidden column is not scrolled to";
}

// ---- Item views and double clicks --------------------------------------------------------------

TEST_F(ColumnsTest, ReportCellsFollowTheirColumnsAlignment)
{
    make_columns({100, 100});
    TLqItem* item = lv->Groups()->Add(nullptr)->Items()->Add(nullptr);
    // Alignment is read through the item's view for a given column, and left justification is the
    // default.
    TLqViewItem* view = item->View();
    EXPECT_EQ(view->PaintTextAlignment(item, column(1)), taLeftJustify);
    column(1)->SetAlignment(taRightJustify);
    EXPECT_EQ(view->PaintTextAlignment(item, column(1)), taRightJustify);
    EXPECT_EQ(view->PaintTextAlignment(item, column(0)), taLeftJustify);
    // Vertical alignment comes from the shared paint information, so it applies to column 0 as
    // well.
    lv->GetPaintInfoColumn()->SetVAlignment(cvaBottom);
    EXPECT_EQ(view->PaintTextVAlignment(item, column(0)), cvaBottom);
}

TEST_F(ColumnsTest, ADoubleClickOnAReportCellReportsTheCellsColumn)
{
    make_columns({100, 100});
    TLqItem* item = lv->Groups()->Add(nullptr)->Items()->Add(nullptr);
    item->SetCaption(QStringLiteral("a caption"));
    // The rebuild lays out the item, so its rectangles and the hit test have real positions.
    lv->Groups()->Rebuild(true);
    std::vector<TLqColumn*> columns_heard;
    lv->OnItemDblClick = [&columns_heard](TObject*, TLqCommonMouseButton, const TPoint&,
                                          const TLqHitInfoItem& hit) {
        columns_heard.push_back(hit.Column);
    };
    TLqRectArrayObject rects;
    // The rectangles are in view coordinates and are mapped to window coordinates, with the scroll
    // offset applied, before the click is sent.
    item->ItemRectArray(nullptr, lv->Canvas(), rects);
    const TPoint at = lv->Scrollbars()->MapViewToWindow(
        TPoint{(rects.ClickSelectBoundsRect.Left + rects.ClickSelectBoundsRect.Right) / 2,
               (rects.ClickSelectBoundsRect.Top + rects.ClickSelectBoundsRect.Bottom) / 2},
        true);
    // The point must fall inside column 0's 100 pixels for the expected column to hold.
    ASSERT_LT(at.X, 100);
    // MAKELPARAM packs x in the low word and y in the high word. SendMessageW delivers
    // synchronously, so the handler has run when it returns.
    SendMessageW(lv->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
    EXPECT_EQ(columns_heard, std::vector<TLqColumn*>{column(0)});
}

// ---- Stream records ----------------------------------------------------------------------------

std::string i32(int32_t value)
{
    // Four bytes, low byte first: 0x01020304 gives 04 03 02 01, and -1 gives four FF bytes.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}
std::string text(const char* ascii)
{
    // Length prefix, then the characters without a terminator: "Name" is 4 0 0 0 followed by N a m
    // e.
    return i32(static_cast<int32_t>(std::strlen(ascii))) + ascii;
}
std::string bytes(std::initializer_list<int> values)
{
    // Each value is kept as its low byte.
    std::string out;
    for (const int v : values)
        out += static_cast<char>(v);
    return out;
}

// The saved state of a control in the icon view without groups, up to the record of its
// one column of the class.
std::string up_to_column(const char* class_name)
{
    // A fixed prefix of 32-bit fields and one byte, then the class name as length-prefixed text. A
    // column record must follow for the stream to be complete.
    return i32(6) + bytes({0}) + i32(6) + i32(0) + i32(6) + i32(1) + text(class_name);
}
// The same with the record, followed by a stored column's four empty arrays.
std::string control_with_column(const char* class_name, const std::string& record)
{
    // Four 32-bit zeros, one for each empty array.
    return up_to_column(class_name) + record + std::string(4 * 4, '\0');
}

// A column record as another writer of version 1 lays it out: no AutoSortOnClick, no
// background colour, no drop-down button.
std::string version_one_column(int position, int width)
{
    // 25 bytes in all: two 32-bit fields and two bytes at offsets 0 to 9, the four flag bytes at
    // 10 to 13, the position at 14, three bytes at 18 to 20 and the width at 21. The refusal cases
    // rely on byte 10 holding the alignment and byte 19 the style.
    return i32(0x00CEFEFF) + i32(1) + std::string("\x80\x08", 2) +
           bytes({2, 0, 1, 0})                // centred, no size on double click, spring, no toggle
           + i32(position) + bytes({2, 1, 0}) // descending, flat, not clickable
           + i32(width);
}

class ColumnStreamTest : public ColumnsTest {
protected:
    void load(const std::string& data)
    {
        TMemoryStream stream;
        // Written, then rewound to 0, since the reader starts at the stream's current position.
        stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
        stream.SetPosition(0);
        lv->LoadFromStream(&stream);
    }
};

TEST_F(ColumnStreamTest, AColumnComesBackWithEveryFieldItSaved)
{
    TOwned<TLqListview> other{new TLqListview(nullptr)};
    TLqColumn* saved = other->Header()->Columns()->Add(nullptr);
    saved->SetAlignment(taCenter);
    saved->SetAutoSizeOnDblClk(false);
    saved->SetAutoSortOnClick(false);
    saved->SetAutoSpring(true);
    saved->SetAutoToggleSortGlyph(false);
    saved->SetSortDirection(esdDescending);
    saved->SetStyle(ehbsPlate);
    saved->SetClickable(false);
    saved->SetWidth(77);
    saved->SetBkGndColor(0x123456);
    saved->DropDownButton()->SetAlwaysShow(true);
    saved->DropDownButton()->SetEnabled(false);
    saved->DropDownButton()->SetVisible(true);
    saved->SetCaption(QStringLiteral("Name"));
    saved->SetDetails(1, 9);
    // The second column moves to place 0, so the saved display order is 1 then 0.
    other->Header()->Columns()->Add(nullptr)->SetPosition(0);
    std::vector<int> versions;
    // The load event fires once per column, with the version the stream carries.
    lv->OnColumnLoadFromStream = [&versions](TObject*, TLqColumn*, TStream*, int version) {
        versions.push_back(version);
    };
    TMemoryStream stream;
    other->SaveToStream(&stream);
    stream.SetPosition(0);
    // Loading replaces the fixture's own columns with the two saved ones.
    lv->LoadFromStream(&stream);

    ASSERT_EQ(columns()->Count(), 2);
    EXPECT_EQ(versions, (std::vector<int>{6, 6}));
    TLqColumn* read = column(0);
    EXPECT_EQ(read->ClassName(), QStringLiteral("TLqColumnStored"));
    EXPECT_EQ(read->Alignment(), taCenter);
    EXPECT_FALSE(read->AutoSizeOnDblClk());
    EXPECT_FALSE(read->AutoSortOnClick());
    EXPECT_TRUE(read->AutoSpring());
    EXPECT_FALSE(read->AutoToggleSortGlyph());
    EXPECT_EQ(read->SortDirection(), esdDescending);
    EXPECT_EQ(read->Style(), ehbsPlate);
    EXPECT_FALSE(read->Clickable());
    EXPECT_EQ(read->Width(), 77);
    EXPECT_EQ(read->BkGndColor(), TColor(0x123456));
    EXPECT_TRUE(read->DropDownButton()->AlwaysShow());
    EXPECT_FALSE(read->DropDownButton()->Enabled());
    EXPECT_TRUE(read->DropDownButton()->Visible());
    EXPECT_EQ(read->Caption(), QStringLiteral("Name"));
    EXPECT_EQ(read->GetDetails(1), 9);
    EXPECT_EQ(display_order(), (std::vector<int>{1, 0})) << "the places as saved";
}

TEST_F(ColumnStreamTest, AVersionOneRecordLeavesTheLaterFieldsAsANewColumnHasThem)
{
    // A version-1 record with width 64 at place 0, followed by the four empty arrays.
    load(control_with_column("TLqColumnStored", version_one_column(0, 64)));
    ASSERT_EQ(columns()->Count(), 1);
    TLqColumn* read = column(0);
    EXPECT_EQ(read->Alignment(), taCenter);
    EXPECT_FALSE(read->AutoSizeOnDblClk());
    EXPECT_TRUE(read->AutoSpring());
    EXPECT_FALSE(read->AutoToggleSortGlyph());
    EXPECT_EQ(read->SortDirection(), esdDescending);
    EXPECT_EQ(read->Style(), ehbsFlat);
    EXPECT_FALSE(read->Clickable());
    EXPECT_EQ(read->Width(), 64);
    // Not in a record of version 1:
    EXPECT_TRUE(read->AutoSortOnClick());
    EXPECT_EQ(read->BkGndColor(), clNone);
    EXPECT_FALSE(read->DropDownButton()->AlwaysShow());
    EXPECT_TRUE(read->DropDownButton()->Enabled());
    EXPECT_FALSE(read->DropDownButton()->Visible());
    EXPECT_TRUE(read->DropDownButton()->State().Empty());
}

TEST_F(ColumnStreamTest, OutOfRangePlacesAndWidthsAreMendedOnReading)
{
    // Place -7 and width -30 both become 0 instead of failing the load.
    load(control_with_column("TLqColumnStored", version_one_column(-7, -30)));
    ASSERT_EQ(columns()->Count(), 1);
    EXPECT_EQ(column(0)->Position(), 0);
    EXPECT_EQ(column(0)->Width(), 0);
}

TEST_F(ColumnStreamTest, ABadColumnRecordIsRefusedAndChangesNothing)
{
    make_columns({100, 60});
    const std::string good = version_one_column(0, 64);
    const struct {
        const char* name;
        std::string data;
        bool unknown_class;
    } cases[] = {
        {"cut in the fields", up_to_column("TLqColumnStored") + good.substr(0, 20), false},
        {"cut before the arrays", up_to_column("TLqColumnStored") + good, false},
        {"an alignment past the last",
         control_with_column("TLqColumnStored", good.substr(0, 10) + bytes({3}) + good.substr(11)),
         false},
        {"a style past the last",
         control_with_column("TLqColumnStored", good.substr(0, 19) + bytes({4}) + good.substr(20)),
         false},
        {"an unregistered class", control_with_column("TNoSuchColumn", good), true},
        {"an item class", control_with_column("TLqItemStored", good), false},
    };
    // The cases cut the record inside its three bytes after the position, or drop the arrays.
    // Others set byte 10 to 3 or byte 19 to 4, or name an unregistered class or an item class.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unknown class name fails with an assertion error, and every other case with a read
        // error.
        if (c.unknown_class)
            EXPECT_THROW(load(c.data), EAssertionFailed);
        else
            EXPECT_THROW(load(c.data), EReadError);
        // After each failure the control still holds its two columns of 100 and 60 and both
        // places, so a refused load leaves nothing half-read.
        ASSERT_EQ(columns()->Count(), 2);
        EXPECT_EQ(column(0)->Width(), 100);
        EXPECT_EQ(column(1)->Width(), 60);
        EXPECT_EQ(lv->Header()->Positions()->Count(), 2);
    }
}

}

}
