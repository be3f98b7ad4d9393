// The column view: where the parts of a header cell lie (check box, image, caption, sort
// glyph, drop-down arrow), the rectangle arrays it sizes for the item views, and the
// cell's painting (face and edges by button style, sort arrow, drop bar, drop-down
// arrow) on the pixels of memory canvases.

#include "framework/graphics.h"
#include "listview/common/text_routines.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/layout/rect_array.h"
#include "listview/model/columns.h"
#include "listview/painting/column_view.h"
#include "listview/painting/item_view_support.h"
#include "listview/painting/paint_info.h"
#include "listview_test_images.h"
#include "platform/gdi.h"
#include "platform/gdi_support.h"
#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace listview_column_view_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// Formats a rectangle as "(left, top, right, bottom)", so a failed EXPECT_RECT prints all four
// sides: TRect{2, 2, 98, 19} gives "(2, 2, 98, 19)".
std::string text_of(const TRect& r)
{
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
           std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + ")";
}

// Compares as text so a failure shows both rectangles in full.
#define EXPECT_RECT(actual, expected) EXPECT_EQ(text_of(actual), text_of(expected))

// A control with a window and one stored column "Name", 100 wide in a band 21 high.
class ColumnViewTest : public ::testing::Test {
protected:
    // One control and its single column, remade for every test.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};
    TLqColumn* column = nullptr;

    // The header height is set before the column is added. place then fixes the column's cell
    // directly rather than through header layout.
    void SetUp() override
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 120);
        lv->HandleNeeded();
        lv->Header()->SetHeight(21);
        column = lv->Header()->Columns()->Add(nullptr);
        column->SetCaption(QStringLiteral("Name"));
        place(TRect{0, 0, 100, 21});
    }
    // Sets the width and the view rectangle together so they agree; tests call it again to move or
    // resize the cell.
    void place(const TRect& cell)
    {
        column->SetWidth(cell.Width());
        column->SetViewRect(cell);
    }
    TLqPaintInfoColumn* info() { return lv->GetPaintInfoColumn(); }
    // Has the column's own view fill a fresh rectangle array for this column.
    TLqRectArrayObject rects()
    {
        TLqRectArrayObject r;
        column->View()->ItemRectArray(column, r);
        return r;
    }
};

// ---- Paint information ---------------------------------------------------------------------

TEST_F(ColumnViewTest, TheColumnPaintInfoStartsWithItsDefaultsAndRepaintsAsItsSettersSay)
{
    // Every default is read before any setter runs.
    TLqPaintInfoColumn* p = info();
    EXPECT_EQ(p->Color(), clBtnFace);
    EXPECT_FALSE(p->HilightFocused());
    EXPECT_EQ(p->HilightFocusedColor(), TColor(0xF7F7F7));
    EXPECT_TRUE(p->HotTrack());
    EXPECT_EQ(p->ImagePosition(), ehpLeft);
    EXPECT_EQ(p->SortGlyphAlign(), esgaRight);
    EXPECT_EQ(p->SortGlyphIndent(), 2);
    EXPECT_EQ(p->Style(), ehbsThick);
    EXPECT_FALSE(p->BkGndColorFillsWindow());
    EXPECT_EQ(p->CaptionIndent(), 4);
    EXPECT_EQ(p->CheckType(), ectNone);
    EXPECT_EQ(p->VAlignment(), cvaCenter);

    // Reports whether anything is waiting to be painted, then validates the whole window so each
    // call starts from nothing pending.
    const auto repainted = [&] {
        RECT pending{};
        const bool any = GetUpdateRect(lv->Handle(), &pending, FALSE) != FALSE;
        ValidateRect(lv->Handle(), nullptr);
        return any;
    };
    // Each setter, with whether a change must invalidate; turning HotTrack off does not.
    const struct {
        const char* name;
        std::function<void()> change;
        bool repaints;
    } cases[] = {
        {"Color", [&] { p->SetColor(clRed); }, true},
        {"ImagePosition", [&] { p->SetImagePosition(ehpTop); }, true},
        {"SortGlyphAlign", [&] { p->SetSortGlyphAlign(esgaLeft); }, true},
        {"SortGlyphIndent", [&] { p->SetSortGlyphIndent(5); }, true},
        {"Style", [&] { p->SetStyle(ehbsFlat); }, true},
        {"HilightFocused", [&] { p->SetHilightFocused(true); }, true},
        {"HilightFocusedColor", [&] { p->SetHilightFocusedColor(clYellow); }, true},
        {"BkGndColorFillsWindow", [&] { p->SetBkGndColorFillsWindow(true); }, true},
        {"HotTrack", [&] { p->SetHotTrack(false); }, false},
    };
    // Clear, change and check, then repeat the same value, which must leave nothing to paint.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repainted();
        c.change();
        EXPECT_EQ(repainted(), c.repaints);
        c.change();
        EXPECT_FALSE(repainted()) << "an unchanged value does nothing";
    }
    // Under the update lock the header's settings wait; the others repaint at once.
    TOwned<TLqListview> fresh{new TLqListview(nullptr)};
    // A second control whose window starts fully validated, so any pending region after a setter
    // comes from that setter.
    fresh->SetBounds(0, 0, 100, 50);
    fresh->HandleNeeded();
    TLqPaintInfoColumn* q = fresh->GetPaintInfoColumn();
    ValidateRect(fresh->Handle(), nullptr);
    // Inside BeginUpdate, the Style change is held back while HilightFocused invalidates at once.
    fresh->BeginUpdate();
    q->SetStyle(ehbsPlate);
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(fresh->Handle(), &pending, FALSE))
        << "the header waits for the end of the update";
    q->SetHilightFocused(true);
    EXPECT_TRUE(GetUpdateRect(fresh->Handle(), &pending, FALSE)) << "the whole control at once";
    // Ends the update opened above.
    fresh->EndUpdate();
}

// ---- Rectangles --------------------------------------------------------------------------

TEST_F(ColumnViewTest, TheCellKeepsTwoPixelsAndTheCaptionIndentsByItsAlignment)
{
    // The cell (0, 0, 100, 21) less 2 on each side gives the click bounds (2, 2, 98, 19), which
    // the label, selection, text and edit rectangles share.
    const TLqRectArrayObject left = rects();
    EXPECT_RECT(left.ClickSelectBoundsRect, (TRect{2, 2, 98, 19})) << "96 x 17";
    EXPECT_RECT(left.LabelRect, (TRect{2, 2, 98, 19})) << "the label starts at the bounds' left";
    EXPECT_RECT(left.BoundsRect, (TRect{0, 0, 100, 21})) << "grown back to the cell at the end";
    for (const TRect& r : {left.DragSelectBoundsRect, left.SelectionRect, left.FullTextRect,
                           left.FocusChangeInvalidRect, left.EditRect})
        EXPECT_RECT(r, left.ClickSelectBoundsRect);
    EXPECT_EQ(left.TextRect.Left, 2 + 4 + 2) << "CaptionIndent, then 2 on every side";
    EXPECT_GT(left.TextRect.Width(), 10) << "measured: the caption's own width";
    // A left-aligned caption stops short of 98 - 4 - 2 = 92, which is where a right-aligned one
    // ends.
    EXPECT_LT(left.TextRect.Right, 98 - 4 - 2);

    // Right alignment mirrors the indent: the text now ends at 92 and keeps its width.
    column->SetAlignment(taRightJustify);
    const TLqRectArrayObject right = rects();
    EXPECT_EQ(right.TextRect.Right, 98 - 4 - 2) << "mirrored";
    EXPECT_EQ(right.TextRect.Width(), left.TextRect.Width());

    // One line, centred in the label: as much room above as below.
    ASSERT_EQ(left.TextRects.size(), 2u) << "CaptionLines + 1 entries";
    const TRect& line = left.TextRects[0];
    EXPECT_GT(line.Height(), 0);
    // The room above is line.Top - 2 and the room below is 19 - line.Bottom; they may differ by
    // one pixel of rounding.
    EXPECT_LE(std::abs((line.Top - 2) - (19 - line.Bottom)), 1);
    // The entry past the last line is empty.
    EXPECT_TRUE(left.TextRects[1].IsEmpty());
}

TEST_F(ColumnViewTest, TheImagePositionPlacesIconAndLabelOnlyWhenThereIsAnImage)
{
    // A one-image list of 16 by 16 red images for the column's icon.
    vistrel::listview::test::OneImageList images(16, 16, clRed);
    lv->Header()->SetImages(images.List());
    place(TRect{0, 0, 100, 40}); // bounds (2, 2, 98, 38): 36 high
    // For ehpLeft the icon's left is 2 + 2 = 4, its top is 2 + (36 - 16) / 2 = 12, and the label
    // starts at 20 + 4 = 24. For ehpRight the icon ends at 98 - 2 = 96 and the label at 80 - 4 =
    // 76. ehpTop and ehpBottom do the same vertically: the icon spans 4 to 20 with the label from
    // 24, or 20 to 36 with the label ending at 16.
    const struct {
        TLqHeaderImagePosition position;
        TRect icon;
        TRect label;
    } cases[] = {
        // ImageIndent 2 and CaptionIndent 4; a 16 x 16 image centred across the 36.
        {ehpLeft, TRect{4, 12, 20, 28}, TRect{24, 2, 98, 38}},
        {ehpTop, TRect{2, 4, 98, 20}, TRect{2, 24, 98, 38}},
        {ehpRight, TRect{80, 12, 96, 28}, TRect{2, 2, 76, 38}},
        {ehpBottom, TRect{2, 20, 98, 36}, TRect{2, 2, 98, 16}},
    };
    // The image index is set again on each pass, because each pass ends by clearing it.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        info()->SetImagePosition(c.position);
        column->SetImageIndex(0);
        TLqRectArrayObject r = rects();
        EXPECT_RECT(r.IconRect, c.icon);
        EXPECT_RECT(r.LabelRect, c.label);

        // With index -1 no image is placed: the icon has no width and the label keeps the whole
        // bounds.
        column->SetImageIndex(-1);
        r = rects();
        EXPECT_RECT(r.IconRect, (TRect{2, 2, 2, 38})) << "no width, at the check box's right";
        EXPECT_RECT(r.LabelRect, (TRect{2, 2, 98, 38}));
    }
    // Detached before the local image list goes out of scope.
    lv->Header()->SetImages(nullptr);
}

TEST_F(ColumnViewTest, ACheckBoxTakesItsRoomAtTheLeftEvenWhenNotDrawn)
{
    // The expected box size comes from item_view::CheckBoxBounds called with 12.
    const TRect box = item_view::CheckBoxBounds(12);
    // ectNoneWithSpace reserves the same room as a drawn box. The check rectangle starts at 2 + 2
    // = 4 and is centred in the 17 rows of the bounds, and the label starts where it ends.
    for (const TLqCheckType type : {ectBox, ectNoneWithSpace}) {
        SCOPED_TRACE(static_cast<int>(type));
        info()->SetCheckType(type);
        const TLqRectArrayObject r = rects();
        EXPECT_EQ(r.CheckRect.Left, 2 + 2) << "CheckIndent";
        EXPECT_EQ(r.CheckRect.Width(), box.Width());
        EXPECT_EQ(r.CheckRect.Top, 2 + (17 - box.Height()) / 2);
        EXPECT_EQ(r.LabelRect.Left, r.CheckRect.Right);
    }
    // Restores the default check type.
    info()->SetCheckType(ectNone);
}

TEST_F(ColumnViewTest, TheDropDownArrowShowsOnTheHotColumnUnlessAlwaysShownAndNeverInANarrowOne)
{
    column->DropDownButton()->SetVisible(true);
    // Width 31 gives a label of 27, which is not more than 17 + 10 = 27, so there is no arrow;
    // width 32 gives 28, which is enough.
    const struct {
        bool always_show;
        bool hot;
        int width;
        bool shown;
    } cases[] = {
        {false, false, 100, false},
        {false, true, 100, true},
        {true, false, 100, true},
        // The label (width - 4) must be wider than the bounds' height (17) + 10.
        {true, true, 31, false},
        {true, true, 32, true},
    };
    // Each pass re-places the cell and sets the always-show and hot states, since both carry over
    // from the previous pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.always_show ? " always" : "") +
                     (c.hot ? " hot" : ""));
        place(TRect{0, 0, c.width, 21});
        column->DropDownButton()->SetAlwaysShow(c.always_show);
        column->SetHotTracking(TPoint{0, 0}, c.hot);
        const TLqRectArrayObject r = rects();
        // right is the bounds' right edge. A shown arrow is the 17-pixel square ending there, and
        // the label stops at its left.
        const int right = c.width - 2;
        if (c.shown) {
            EXPECT_RECT(r.DropDownArrow, (TRect{right - 17, 2, right, 19})) << "a square";
            EXPECT_EQ(r.LabelRect.Right, right - 17);
        } else {
            EXPECT_RECT(r.DropDownArrow, (TRect{right, 2, right, 19}));
            EXPECT_EQ(r.LabelRect.Right, right);
        }
    }
    // A hidden button gives a zero-width arrow even when the column is hot.
    column->DropDownButton()->SetVisible(false);
    column->SetHotTracking(TPoint{0, 0}, true);
    EXPECT_EQ(rects().DropDownArrow.Width(), 0) << "not without a visible button";
}

TEST_F(ColumnViewTest, TheSortGlyphFollowsTheMeasuredCaptionOnEitherAlignment)
{
    // Without a sort direction, the sort rectangle has no width and sits at the caption's right
    // end.
    const TLqRectArrayObject unsorted = rects();
    EXPECT_EQ(unsorted.SortRect.Width(), 0);
    EXPECT_EQ(unsorted.SortRect.Left, unsorted.TextRect.Right);

    // Ascending with the glyph on the right: the label loses 2 + 16 and ends at 80. The glyph is
    // 16 by 16, starting at the caption's right and spanning rows 2 to 18.
    column->SetSortDirection(esdAscending);
    info()->SetSortGlyphAlign(esgaRight);
    const TLqRectArrayObject right = rects();
    EXPECT_EQ(right.LabelRect.Right, 98 - (2 + 16)) << "SortGlyphIndent + the glyph's width";
    EXPECT_EQ(right.SortRect.Left, right.TextRect.Right);
    EXPECT_EQ(right.SortRect.Width(), 16);
    EXPECT_RECT(right.SortRect, (TRect{right.TextRect.Right, 2, right.TextRect.Right + 16, 18}))
        << "16 high, centred in the 17 of the bounds";

    // With the glyph on the left, the label starts at 2 + 2 + 16 = 20 and the caption at 20 + 4 +
    // 2 = 26, yet the glyph is still placed after the caption.
    info()->SetSortGlyphAlign(esgaLeft);
    const TLqRectArrayObject left = rects();
    EXPECT_EQ(left.LabelRect.Left, 2 + 2 + 16) << "the label gives way on the left";
    EXPECT_EQ(left.LabelRect.Right, 98);
    EXPECT_EQ(left.TextRect.Left, left.LabelRect.Left + 4 + 2);
    EXPECT_EQ(left.SortRect.Left, left.TextRect.Right) << "still right of the caption";
    EXPECT_GT(left.SortRect.Left, left.LabelRect.Left);
    // Restores the default glyph alignment.
    info()->SetSortGlyphAlign(esgaRight);
}

TEST_F(ColumnViewTest, ALabelTooNarrowForItsPartsHasAnEmptyTextInTheCell)
{
    column->SetSortDirection(esdAscending);
    place(TRect{40, 0, 52, 21}); // bounds 8 wide; the glyph's room makes the label inverted
    // The bounds run from 42 to 50. Taking 2 + 16 for the glyph leaves a label from 42 to 32,
    // which is inverted, so the caption rectangle is empty and the glyph starts at the label's
    // left, 42.
    const TLqRectArrayObject r = rects();
    EXPECT_LT(r.LabelRect.Right, r.LabelRect.Left);
    EXPECT_TRUE(r.TextRect.IsEmpty());
    EXPECT_EQ(r.SortRect.Left, r.LabelRect.Left) << "the glyph stays in its own cell";
}

TEST_F(ColumnViewTest, ItemRectAnswersEachRectangleOfTheArray)
{
    // An image index is set so the icon lookup is exercised too. The last check shows the icon and
    // label rectangles differ, so answering one for the other would fail.
    column->SetImageIndex(0);
    const TLqRectArrayObject r = rects();
    TLqViewColumn* view = column->View();
    EXPECT_RECT(view->ItemRect(column, ertBounds), r.BoundsRect);
    EXPECT_RECT(view->ItemRect(column, ertIcon), r.IconRect);
    EXPECT_RECT(view->ItemRect(column, ertLabel), r.LabelRect);
    EXPECT_RECT(view->ItemRect(column, ertClickSelectBounds), r.ClickSelectBoundsRect);
    EXPECT_RECT(view->ItemRect(column, ertDragSelectBounds), r.DragSelectBoundsRect);
    EXPECT_RECT(view->ItemRect(column, ertText), r.TextRect);
    EXPECT_RECT(view->ItemRect(column, ertFullText), r.FullTextRect);
    EXPECT_NE(text_of(r.IconRect), text_of(r.LabelRect));
}

TEST_F(ColumnViewTest, CalculateTextRectMeasuresTheCaptionInTheHeadersFont)
{
    // The expected width is the caption measured in the header's font.
    const int width = TextExtentInFont(QStringLiteral("Name"), lv->Header()->Font()).cx;
    TRect measured{0, 0, 200, 40};
    // Left-aligned, the rectangle keeps its left edge and takes the caption's width; the vertical
    // alignment moves its top down inside the 40.
    column->View()->CalculateTextRect(column, nullptr, measured);
    EXPECT_EQ(measured.Left, 0);
    EXPECT_EQ(measured.Width(), width);
    EXPECT_GT(measured.Top, 0) << "centred in the 40 by the column's VAlignment";

    // Right-aligned, the rectangle keeps its right edge at 200.
    column->SetAlignment(taRightJustify);
    TRect right{0, 0, 200, 40};
    column->View()->CalculateTextRect(column, nullptr, right);
    EXPECT_EQ(right.Right, 200);

    column->SetBold(true);
    TRect bold{0, 0, 200, 40};
    column->View()->CalculateTextRect(column, nullptr, bold);
    EXPECT_GT(bold.Width(), width) << "a bold column's caption is measured bold";
}

TEST_F(ColumnViewTest, ReSizeRectArrayFollowsTheColumnCountWithAtLeastOneEntry)
{
    // Kept entries are those below both the old size and the column count; with no columns, one
    // default entry is left. For example, 5 entries and 2 columns leave two kept, while 1 entry
    // and 3 columns keep entry 0 and add two empty ones.
    const struct {
        int columns;
        size_t before;
        size_t after;
    } cases[] = {{0, 0, 1}, {0, 3, 1}, {2, 5, 2}, {3, 1, 3}};
    TLqViewColumn view(lv.get()); // not a column's own: the columns go and come
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.before));
        // Clear removes the fixture's column too, which is why column is reset at the end.
        lv->Header()->Columns()->Clear(true);
        for (int i = 0; i < c.columns; ++i)
            lv->Header()->Columns()->Add(nullptr);
        TLqRectArrayObjectArray array(c.before);
        // Marks each existing entry so kept ones can be told apart from new defaults.
        for (TLqRectArrayObject& entry : array)
            entry.BoundsRect = TRect{1, 2, 3, 4};
        view.ReSizeRectArray(array);
        ASSERT_EQ(array.size(), c.after);
        for (size_t i = 0; i < array.size(); ++i) {
            const bool kept = c.columns > 0 && i < c.before;
            EXPECT_EQ(array[i].BoundsRect, kept ? (TRect{1, 2, 3, 4}) : TRect{}) << "entry " << i;
        }
    }
    column = nullptr;
}

// ---- Painting ----------------------------------------------------------------------------

// A white 32-bit bitmap to paint cells on.
class Canvas32 {
public:
    // 32-bit pixels, filled white, so any other colour on it was painted by the test.
    Canvas32(int width, int height)
    {
        m_bitmap.SetPixelFormat(pf32bit);
        m_bitmap.SetSize(width, height);
        m_bitmap.Canvas()->Brush()->SetColor(clWhite);
        m_bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
    }
    TCanvas* canvas() { return m_bitmap.Canvas(); }
    // Reads one pixel through the canvas's device context.
    COLORREF at(int x, int y) { return GetPixel(canvas()->Handle(), x, y); }
    // The box of the pixels of a colour (empty when there are none) and their number,
    // leaving out those in a rectangle.
    TRect box_of(COLORREF colour, int* count = nullptr, const TRect& skip = TRect{})
    {
        // The box starts inverted, with width and height for left and top and 0 for right and
        // bottom, so the first match sets it. Right and bottom end one past the last match: a lone
        // pixel at (5, 7) gives (5, 7, 6, 8).
        TRect box{m_bitmap.Width(), m_bitmap.Height(), 0, 0};
        int n = 0;
        for (int y = 0; y < m_bitmap.Height(); ++y)
            for (int x = 0; x < m_bitmap.Width(); ++x)
                if (at(x, y) == colour && !skip.Contains(TPoint{x, y})) {
                    ++n;
                    box =
                        TRect{std::min<LONG>(box.Left, x), std::min<LONG>(box.Top, y),
                              std::max<LONG>(box.Right, x + 1), std::max<LONG>(box.Bottom, y + 1)};
                }
        if (count != nullptr)
            *count = n;
        return n > 0 ? box : TRect{};
    }

private:
    TBitmap m_bitmap;
};

constexpr COLORREF kWhite = 0xFFFFFF;

// For each button style and each pressed and hilighted state, checks the DrawEdge call a recording
// DC logs. It then checks the colours of the two outer pixel columns on each side and of the top
// and bottom rows.
TEST_F(ColumnViewTest, TheCellIsTheFaceInsideTheEdgesOfItsButtonStyle)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_3DLIGHT);
    const COLORREF hilight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    // The two outer pixel columns on each side: the left one, next to it; the right
    // one, next to it.
    struct Look {
        COLORREF left[2];
        COLORREF right[2];
    };
    // The raised look has two edge colours per side; the other looks have one edge colour with the
    // face just inside it.
    const Look raised{{light, hilight}, {dark, shadow}};
    const Look flat_ring{{shadow, face}, {shadow, face}};
    const Look up{{hilight, face}, {shadow, face}};
    const Look down{{shadow, face}, {hilight, face}};
    const UINT plain = BF_RECT | BF_ADJUST;
    const UINT soft = plain | BF_SOFT;
    // A pressed thick cell adds BF_FLAT. A plate drops BF_SOFT when pressed or hilighted. Themed
    // is drawn as plate without the hilight change, and thick ignores hilighting.
    const struct {
        const char* name;
        TLqHeaderButtonStyle style;
        bool pressed;
        bool hilighted;
        UINT edge;
        UINT flags;
        Look look;
    } cases[] = {
        {"thick", ehbsThick, false, false, EDGE_RAISED, soft, raised},
        {"thick pressed", ehbsThick, true, false, EDGE_RAISED, soft | BF_FLAT, flat_ring},
        {"thick hilighted: drawn normal", ehbsThick, false, true, EDGE_RAISED, soft, raised},
        {"flat", ehbsFlat, false, false, BDR_RAISEDINNER, plain, up},
        {"flat pressed", ehbsFlat, true, false, BDR_SUNKENOUTER, plain, down},
        {"plate", ehbsPlate, false, false, BDR_RAISEDINNER, soft, up},
        {"plate pressed", ehbsPlate, true, false, BDR_SUNKENOUTER, plain, down},
        {"plate hilighted", ehbsPlate, false, true, BDR_RAISEDINNER, plain, up},
        {"plate pressed wins over hilighted", ehbsPlate, true, true, BDR_SUNKENOUTER, plain, down},
        {"themed, drawn as plate", ehbsThemed, false, false, BDR_RAISEDINNER, soft, up},
        {"themed hilighted: plate normal", ehbsThemed, false, true, BDR_RAISEDINNER, soft, up},
    };
    // No caption, so only the face and edges mark the pixels; the cell spans x 10 to 110.
    column->SetCaption(QString());
    place(TRect{10, 0, 110, 21});
    // The column's state carries from pass to pass, so every case sets style, pressed and
    // hilighted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        info()->SetStyle(c.style);
        column->SetClicking(c.pressed);
        column->SetHilighted(c.hilighted);

        // A recording DC tells the edge and its flags; its pixels tell the look.
        HDC dc = platform_create_recording_dc(130, 30);
        ASSERT_NE(dc, nullptr);
        // The DC's own colour before painting, read at x 5 left of the cell, for comparison
        // afterwards.
        const COLORREF outside = GetPixel(dc, 5, 10);
        {
            // A canvas wraps the recording DC for one paint. The handle is detached before the
            // canvas goes out of scope, and the DC itself is deleted at the end of the pass.
            TCanvas canvas;
            canvas.SetHandle(dc);
            column->Paint(&canvas, ehtHeader);
            canvas.SetHandle(nullptr);
        }
        // The first call, with no buffer, gives the log's length to size the string; the second
        // fills it, allowing one more for the terminator.
        std::string log(platform_recording_dc_log(dc, nullptr, 0), '\0');
        platform_recording_dc_log(dc, log.data(), log.size() + 1);
        char call[64];
        // The expected call lists the cell, then the edge and flags in upper-case hex.
        std::snprintf(call, sizeof call, "DrawEdge(10, 0, 110, 21, 0x%X, 0x%X)", c.edge, c.flags);
        EXPECT_NE(log.find(call), std::string::npos) << call << " in\n" << log;

        // Row 10 is mid-height. Columns 10 and 109 are the outer ones, 11 and 108 lie just inside,
        // and 60 is the face.
        EXPECT_EQ(GetPixel(dc, 60, 10), face);
        EXPECT_EQ(GetPixel(dc, 10, 10), c.look.left[0]);
        EXPECT_EQ(GetPixel(dc, 11, 10), c.look.left[1]);
        EXPECT_EQ(GetPixel(dc, 109, 10), c.look.right[0]);
        EXPECT_EQ(GetPixel(dc, 108, 10), c.look.right[1]);
        EXPECT_EQ(GetPixel(dc, 60, 0), c.look.left[0]) << "the top as the left";
        EXPECT_EQ(GetPixel(dc, 60, 20), c.look.right[0]) << "the bottom as the right";
        EXPECT_EQ(GetPixel(dc, 5, 10), outside) << "nothing outside the cell";
        EXPECT_EQ(GetPixel(dc, 115, 10), outside);
        DeleteDC(dc);
    }
    // State set on the column is put back.
    column->SetClicking(false);
    column->SetHilighted(false);
    info()->SetStyle(ehbsThick);
}

TEST_F(ColumnViewTest, TheFaceIsThePaintInfosColour)
{
    // The face must be exactly the paint info's colour; (50, 10) lies inside the 100 by 21 cell
    // and away from its edges.
    info()->SetColor(clRed);
    Canvas32 bitmap(120, 30);
    column->SetCaption(QString());
    column->Paint(bitmap.canvas(), ehtHeader);
    EXPECT_EQ(bitmap.at(50, 10), RGB(255, 0, 0));
    info()->SetColor(clBtnFace);
}

TEST_F(ColumnViewTest, TheSortArrowIsDrawnOnlyInsideItsSortRectPointingItsWay)
{
    // The arrow's grey, looked for outside the caption (whose smoothed edges may hold it).
    constexpr COLORREF kArrow = 0x808080;
    // The cell is moved to x 10 so it lies wholly inside the 130 by 30 bitmap.
    place(TRect{10, 0, 110, 21});
    {
        Canvas32 bitmap(130, 30);
        column->Paint(bitmap.canvas(), ehtHeader);
        EXPECT_TRUE(bitmap.box_of(kArrow, nullptr, rects().TextRects[0]).IsEmpty())
            << "no arrow without a sort direction";
    }
    // The rectangles are taken again after each direction is set, because the glyph's room moves
    // the label.
    for (const TLqSortDirection direction : {esdAscending, esdDescending}) {
        SCOPED_TRACE(static_cast<int>(direction));
        column->SetSortDirection(direction);
        const TLqRectArrayObject r = rects();
        const TRect& sort = r.SortRect;
        Canvas32 bitmap(130, 30);
        column->Paint(bitmap.canvas(), ehtHeader);
        const TRect arrow = bitmap.box_of(kArrow, nullptr, r.TextRects[0]);
        // Every arrow pixel lies within the sort rectangle.
        ASSERT_FALSE(arrow.IsEmpty());
        EXPECT_GE(arrow.Left, sort.Left);
        EXPECT_GE(arrow.Top, sort.Top);
        EXPECT_LE(arrow.Right, sort.Right);
        EXPECT_LE(arrow.Bottom, sort.Bottom);
        // The point is the row with one pixel: at the top going up, at the bottom going down.
        int top_row = 0;
        int bottom_row = 0;
        // Counts the arrow pixels along the top and bottom rows of the arrow's box.
        for (int x = arrow.Left; x < arrow.Right; ++x) {
            top_row += bitmap.at(x, arrow.Top) == kArrow ? 1 : 0;
            bottom_row += bitmap.at(x, arrow.Bottom - 1) == kArrow ? 1 : 0;
        }
        // The point row has exactly 2 pixels; the base row opposite it has more.
        EXPECT_EQ(direction == esdAscending ? top_row : bottom_row, 2)
            << "two pixels wide at the point";
        EXPECT_GT(direction == esdAscending ? bottom_row : top_row, 2);
    }
    column->SetSortDirection(esdNone);
}

TEST_F(ColumnViewTest, ADropTargetColumnGetsABlueBarTwoPixelsWideAtItsLeftEdge)
{
    constexpr COLORREF kBlue = RGB(0, 0, 255);
    place(TRect{10, 0, 110, 21});
    {
        Canvas32 bitmap(130, 30);
        column->Paint(bitmap.canvas(), ehtHeader);
        EXPECT_TRUE(bitmap.box_of(kBlue).IsEmpty());
    }
    // A drop target paints a blue bar over columns 10 and 11 for all 21 rows: 2 * 21 = 42 pixels.
    column->SetDropTarget(true);
    Canvas32 bitmap(130, 30);
    column->Paint(bitmap.canvas(), ehtHeader);
    int count = 0;
    EXPECT_RECT(bitmap.box_of(kBlue, &count), (TRect{10, 0, 12, 21}));
    EXPECT_EQ(count, 2 * 21);
    column->SetDropTarget(false);
}

TEST_F(ColumnViewTest, TheDropDownArrowIsPaintedOnlyWhenShownAndWideEnough)
{
    const COLORREF black = GetSysColor(COLOR_BTNTEXT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    column->SetCaption(QString());
    // Only the visible, hot, enabled and wide-enough case draws black arrow pixels; the disabled
    // case draws the arrow grey instead.
    const struct {
        const char* name;
        bool visible;
        bool hot;
        int width;
        bool enabled;
        int arrow_pixels; // black ones
    } cases[] = {
        {"hidden button", false, true, 100, true, 0},
        {"not hot", true, false, 100, true, 0},
        {"hot", true, true, 100, true, 16},
        {"too narrow", true, true, 31, true, 0},
        {"disabled: grey", true, true, 100, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass re-places the cell and sets visibility, enablement and hot state, since all of
        // them carry over from the previous pass.
        place(TRect{0, 0, c.width, 21});
        column->DropDownButton()->SetVisible(c.visible);
        column->DropDownButton()->SetEnabled(c.enabled);
        column->SetHotTracking(TPoint{0, 0}, c.hot);
        Canvas32 bitmap(120, 30);
        column->Paint(bitmap.canvas(), ehtHeader);
        int count = 0;
        const TRect ink = bitmap.box_of(black, &count);
        EXPECT_EQ(count, c.arrow_pixels);
        // 16 black pixels fit a triangle with rows 7, 5, 3 and 1 wide: 7 + 5 + 3 + 1 = 16, in the
        // box from (86, 8) to (93, 12).
        if (c.arrow_pixels > 0) {
            // The square (81, 2, 98, 19) less 1 is 15 wide: a 7-pixel base centred.
            EXPECT_RECT(ink, (TRect{86, 8, 93, 12}));
            EXPECT_EQ(bitmap.at(82, 10), shadow) << "the flat frame";
        }
        // Disabled, the point pixel, at mid-base x 89 on the last row 11, is the shadow grey.
        if (!c.enabled) {
            EXPECT_EQ(bitmap.at(89, 11), shadow) << "the arrow's point, grey";
        }
    }
    // Leaves the column's drop-down button enabled and hidden again.
    column->DropDownButton()->SetEnabled(true);
    column->DropDownButton()->SetVisible(false);
}

TEST_F(ColumnViewTest, TheCaptionIsDrawnInTheHeadersFontInsideTheTextRect)
{
    place(TRect{10, 0, 110, 21});
    const TLqRectArrayObject r = rects();
    Canvas32 bitmap(130, 30);
    column->Paint(bitmap.canvas(), ehtHeader);
    // Ink in the header font's colour must stay inside the first line's rectangle.
    const TRect ink = bitmap.box_of(ColorToRGB(lv->Header()->Font()->Color()));
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, r.TextRects[0].Left);
    EXPECT_LE(ink.Right, r.TextRects[0].Right);
    EXPECT_GE(ink.Top, r.TextRects[0].Top);
    EXPECT_LE(ink.Bottom, r.TextRects[0].Bottom);

    // Bold is the header's font made bold: more ink in the same place.
    int normal = 0;
    bitmap.box_of(ColorToRGB(lv->Header()->Font()->Color()), &normal);
    // The same caption in bold, on a fresh bitmap, must give more pixels of that colour.
    column->SetBold(true);
    Canvas32 bold(130, 30);
    column->Paint(bold.canvas(), ehtHeader);
    int heavier = 0;
    bold.box_of(ColorToRGB(lv->Header()->Font()->Color()), &heavier);
    EXPECT_GT(heavier, normal);
}

// After a cell paint, filling rows 25 to 30 must reach (120, 27), which lies outside the cell's x
// 10 to 110 and rows 0 to 21. A clip left at the cell would keep that pixel white.
TEST_F(ColumnViewTest, PaintingLeavesTheCanvasClipAsItWas)
{
    place(TRect{10, 0, 110, 21});
    Canvas32 bitmap(130, 30);
    column->Paint(bitmap.canvas(), ehtHeader);
    bitmap.canvas()->Brush()->SetColor(clRed);
    bitmap.canvas()->FillRect(TRect{0, 25, 130, 30});
    EXPECT_EQ(bitmap.at(120, 27), RGB(255, 0, 0)) << "the next drawing is not clipped to the cell";
}

}

}
