// Item views of the list-view control: where each view style puts an item's parts,
// how an item is hit, and what its painting leaves in the pixels of a memory bitmap.

#include "framework/classes.h"
#include "framework/controls.h"
#include "framework/graphics.h"
#include "listview/common/blending.h"
#include "listview/common/text_routines.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/layout/cell_sizes.h"
#include "listview/layout/rect_array.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/item_view.h"
#include "listview/painting/paint_info.h"
#include "listview_test_images.h"
#include "platform/user_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace listview_item_views_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// The text height of the control's font, measured on a memory canvas.
int text_height(TCustomLqListview* lv)
{
    // A 1 by 1 bitmap is enough, because only its device context is needed to select the control's
    // font and read the metrics. tmHeight is the full height of one line, ascent plus descent, and
    // the tests below use it as one caption line, t.
    TBitmap bitmap;
    bitmap.SetSize(1, 1);
    bitmap.Canvas()->Font()->Assign(lv->Font());
    TEXTMETRICW metrics{};
    GetTextMetricsW(bitmap.Canvas()->Handle(), &metrics);
    return metrics.tmHeight;
}

// Channel by channel as the blend of the back buffer mixes: (d * (256 - a) + s * a) / 256.
TColor blended(TColor background, TColor colour, int alpha)
{
    // ColorToRGB first turns system colours such as clHighlight into plain RGB values, so that the
    // shifts can read real channels. Each of the three low bytes is mixed on its own and the top
    // byte stays 0. For example, a white channel of 255 against a channel of 0 at alpha 128 gives
    // (255 * 128 + 0 * 128) / 256 = 127.
    const uint32_t d = static_cast<uint32_t>(ColorToRGB(background));
    const uint32_t s = static_cast<uint32_t>(ColorToRGB(colour));
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t dc = (d >> shift) & 0xFF;
        const uint32_t sc = (s >> shift) & 0xFF;
        result |= ((dc * (256 - alpha) + sc * alpha) / 256) << shift;
    }
    return static_cast<TColor>(result);
}

// Pixels read from the bitmap are plain RGB values, so every expected system colour goes through
// this before it is compared.
TColor rgb(TColor colour)
{
    return ColorToRGB(colour);
}

// A film strip 400 by 150 (the viewer's control) with a window, and a white 32-bit
// back buffer of the same size to paint single items into.
class ItemViewsTest : public ::testing::Test {
protected:
    // Names of the events raised, appended in the order the handlers from listen_text fire, so
    // whole sequences can be compared.
    std::vector<QString> heard;
    // The control has no owner, so the fixture's TOwned holder is what frees it at the end of each
    // test.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};
    TBitmap back;

    // Bounds, view and cell size are set before HandleNeeded, so the window is created with the
    // film-strip layout whose 80 by 108 cells the layout tests assert. With the focus cleared,
    // only tests that call focus_control see a focused control.
    void SetUp() override
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 400, 150);
        lv->SetView(elsFilmStrip);
        lv->CellSizes()->FilmStrip()->SetSize(80, 108); // the viewer's film strip
        lv->HandleNeeded();
        // The control starts without the input focus.
        ::SetFocus(nullptr);
        // The white fill makes every pixel that painting leaves alone read as clWhite, and the
        // pixel tests compare against that.
        back.SetPixelFormat(pf32bit);
        back.SetSize(400, 150);
        back.Canvas()->Brush()->SetColor(clWhite);
        back.Canvas()->FillRect(TRect{0, 0, 400, 150});
    }
    // Appends a new item with the given caption. Each added item takes the next cell of the
    // current view.
    TLqItem* add(const QString& caption)
    {
        TLqItem* item = lv->Items()->Add(nullptr);
        item->SetCaption(caption);
        return item;
    }
    // Lays the item out with no column and an empty string, measured on the control's scratch
    // canvas rather than the back buffer. The painting tests call it after paint, so they compare
    // pixels against the rectangles the layout gives.
    TLqRectArrayObject rects_of(TLqItem* item)
    {
        TLqRectArrayObject rects;
        item->View()->ItemRectArray(item, nullptr, lv->ScratchCanvas(), QString(), rects);
        return rects;
    }
    // Paints one item straight into the back buffer, with the whole 400 by 150 area as the given
    // rectangle.
    void paint(TLqItem* item)
    {
        item->View()->Paint(item, nullptr, back.Canvas(), TRect{0, 0, 400, 150}, false);
    }
    TColor pixel(int x, int y) { return back.Canvas()->Pixels(x, y); }
    // The colour of the font the last caption was drawn or measured with.
    TColor last_text_colour = clNone;
    // Both handlers only record their names. PaintText also stores the font colour the canvas
    // holds at that moment, so last_text_colour ends as the colour from the last PaintText call.
    void listen_text()
    {
        lv->OnItemPaintText = [this](TObject*, TLqItem*, int, TCanvas* canvas) {
            heard.push_back(QStringLiteral("PaintText"));
            last_text_colour = canvas->Font()->Color();
        };
        lv->OnItemThumbnailDraw = [this](TObject*, TLqItem*, TCanvas*, const TRect&,
                                         TLqAlphaBlender*,
                                         bool&) { heard.push_back(QStringLiteral("Thumbnail")); };
    }
};

// Each list style must resolve to its own view class, checked by class name. An OnItemCustomView
// handler must override that choice.
TEST_F(ItemViewsTest, EachStyleMakesItsOwnViewClassAndACustomClassReplacesIt)
{
    TLqItem* item = add(QStringLiteral("a"));
    const struct {
        TLqListStyle style;
        const char* name;
    } cases[] = {
        {elsIcon, "TLqViewIconItem"},           {elsSmallIcon, "TLqViewSmallIconItem"},
        {elsList, "TLqViewListItem"},           {elsReport, "TLqViewReportItem"},
        {elsThumbnail, "TLqViewThumbnailItem"}, {elsTile, "TLqViewTileItem"},
        {elsFilmStrip, "TLqViewFilmStripItem"}, {elsGrid, "TLqViewGridItem"},
    };
    // The same item is asked again after each SetView, so its view follows the control's current
    // style rather than staying fixed at creation.
    for (const auto& c : cases) {
        lv->SetView(c.style);
        EXPECT_STREQ(item->View()->ClassType()->Name, c.name);
    }
    // LqViewItemClassInheritsFrom walks the class info chain: the film strip derives from
    // thumbnail and report from small icon, while tile is not an icon view.
    EXPECT_TRUE(LqViewItemClassInheritsFrom(TLqViewFilmStripItem::ClassInfo(),
                                            TLqViewThumbnailItem::ClassInfo()));
    EXPECT_TRUE(LqViewItemClassInheritsFrom(TLqViewReportItem::ClassInfo(),
                                            TLqViewSmallIconItem::ClassInfo()));
    EXPECT_FALSE(
        LqViewItemClassInheritsFrom(TLqViewTileItem::ClassInfo(), TLqViewIconItem::ClassInfo()));
    lv->SetView(elsFilmStrip);
    // The dynamic_cast checks that the C++ type of the object agrees with the class info, not just
    // its name.
    EXPECT_NE(dynamic_cast<TLqViewThumbnailItem*>(item->View()), nullptr);

    // The handler hands back the tile class whatever style is asked. The next call to View()
    // already returns a tile view, with no view change in between.
    lv->OnItemCustomView = [](TObject*, TLqItem*, TLqListStyle, TLqViewItemClass& view) {
        view = TLqViewTileItem::ClassInfo();
    };
    EXPECT_NE(dynamic_cast<TLqViewTileItem*>(item->View()), nullptr);
}

// A view class of the application's own, derived from Base, that changes nothing.
template <typename Base>
class DerivedView : public Base {
public:
    using Base::Base;
    // The info is a function-local static, so every call returns the same pointer, and the
    // ClassType comparison below can compare pointers. Its parent is the base's info, and its
    // factory builds a DerivedView for the given group.
    static TLqViewItemClass ClassInfo()
    {
        static const TLqViewItemClassInfo info{
            "DerivedView", Base::ClassInfo(),
            [](TLqGroup* group) -> TLqViewItem* { return new DerivedView(group); }};
        return &info;
    }
    // Overriding ClassType makes an object of this template report the derived info rather than
    // its base's.
    TLqViewItemClass ClassType() const override { return ClassInfo(); }
};

// A class derived from a style's view must report that style's image size, drop marker direction
// and overlapped focus. A class derived from the plain view item reports the defaults shown in its
// row.
TEST_F(ItemViewsTest, AViewClassDerivedFromAStylesViewAnswersAsThatStyle)
{
    TLqItem* item = add(QStringLiteral("a"));
    const struct {
        TLqViewItemClass view;
        TLqImageSize image_size;
        TLqInsertMarkerDir marker;
        bool overlapped_focus;
    } cases[] = {
        {DerivedView<TLqViewFilmStripItem>::ClassInfo(), eisExtraLarge, dmdVert, true},
        {DerivedView<TLqViewReportItem>::ClassInfo(), eisSmall, dmdHorz, false},
        {DerivedView<TLqViewIconItem>::ClassInfo(), eisLarge, dmdVert, true},
        {DerivedView<TLqViewTileItem>::ClassInfo(), eisExtraLarge, dmdVert, false},
        // A view of no style answers as none does.
        {DerivedView<TLqViewItem>::ClassInfo(), eisSmall, dmdHorz, false},
    };
    for (const auto& c : cases) {
        // All derived classes share the name "DerivedView", so the trace shows the parent's name
        // to tell the cases apart.
        SCOPED_TRACE(c.view->Parent->Name);
        // c is captured by reference. That holds because the handler is replaced on every pass
        // while c is still alive, and after the loop the handler still refers to the last case.
        lv->OnItemCustomView = [&c](TObject*, TLqItem*, TLqListStyle, TLqViewItemClass& view) {
            view = c.view;
        };
        // Whatever the control's view, the class decides.
        lv->SetView(lv->View() == elsList ? elsGrid : elsList);
        // ASSERT stops the case here, because the other checks mean nothing if the custom class
        // did not take.
        ASSERT_EQ(item->View()->ClassType(), c.view);
        EXPECT_EQ(item->View()->PaintImageSize(), c.image_size);
        EXPECT_EQ(item->View()->DropMarkerDir(), c.marker);
        EXPECT_EQ(item->View()->OverlappedFocus(), c.overlapped_focus);
    }
}

}

namespace {

// Header positions are clamped at 0. Every view must still produce bounds and mark the item
// initialized when given that column.
TEST_F(ItemViewsTest, EveryViewLaysAnItemOutForAColumnAskedToANegativePlace)
{
    TLqItem* item = add(QStringLiteral("a"));
    // The views lay nothing out for a column without a place; the header never leaves
    // one so: a place asked below 0 is 0.
    TLqColumn* second = lv->Header()->Columns()->Add(nullptr);
    second->SetPosition(-3);
    ASSERT_EQ(second->Position(), 0);
    ASSERT_EQ(lv->Header()->ColumnByPosition(0), second);
    // This sentinel rectangle shows whether ItemRectArray wrote BoundsRect at all.
    const TRect untouched{1, 2, 3, 4};
    for (const TLqListStyle style : {elsIcon, elsSmallIcon, elsList, elsReport, elsThumbnail,
                                     elsTile, elsFilmStrip, elsGrid}) {
        SCOPED_TRACE(style);
        lv->SetView(style);
        // Clearing the flag forces each style's view to initialize the item again, which is what
        // the Initialized check proves.
        item->SetInitialized(false);
        TLqRectArrayObject rects;
        rects.BoundsRect = untouched;
        item->View()->ItemRectArray(item, second, lv->ScratchCanvas(), QString(), rects);
        EXPECT_NE(rects.BoundsRect, untouched);
        EXPECT_TRUE(item->Initialized());
    }
}

// The 80 by 108 cell is inset by 4 on every side to give bounds from x+4 to x+76 and y+4 to y+104.
// The image takes the bounds less two text lines at the bottom. A second item is added so the
// first is not the only cell.
TEST_F(ItemViewsTest, AFilmStripItemLiesInItsCellByTheBorderAndTwoTextLines)
{
    TLqItem* item = add(QStringLiteral("Drawing"));
    add(QStringLiteral("Second"));
    const TRect cell = item->ViewRect();
    ASSERT_EQ(cell.Width(), 80);
    ASSERT_EQ(cell.Height(), 108);
    const int x = cell.Left;
    const int y = cell.Top;
    const int t = text_height(lv.get());
    ASSERT_GT(t, 0);
    const TLqRectArrayObject r = rects_of(item);
    // For example, with t = 16 the icon ends at y+72, the zero-width check rectangle spans y+72 to
    // y+104, and the label starts at x+8, y+73.
    EXPECT_EQ(r.BoundsRect, (TRect{x + 4, y + 4, x + 76, y + 104}));
    EXPECT_EQ(r.IconRect, (TRect{x + 4, y + 4, x + 76, y + 104 - 2 * t}));
    EXPECT_EQ(r.CheckRect, (TRect{x + 4, y + 104 - 2 * t, x + 4, y + 104}));
    EXPECT_EQ(r.LabelRect, (TRect{x + 8, y + 105 - 2 * t, x + 76, y + 104}));
    // The caption is measured centred in the label less 2 on every side: one line here.
    const TRect text_area{x + 10, y + 107 - 2 * t, x + 74, y + 102};
    EXPECT_GE(r.TextRect.Left, text_area.Left);
    EXPECT_LE(r.TextRect.Right, text_area.Right);
    // Centring an odd remainder cannot split it evenly, so the two horizontal gaps may differ by
    // 1.
    EXPECT_LE(std::abs((r.TextRect.Left - text_area.Left) - (text_area.Right - r.TextRect.Right)),
              1);
    EXPECT_EQ(r.TextRect.Height(), t);
    EXPECT_EQ(r.TextRect.Top - text_area.Top, (text_area.Height() - t) / 2);
    EXPECT_EQ(r.SelectionRect, (TRect{r.TextRect.Left - 2, r.TextRect.Top - 2, r.TextRect.Right + 2,
                                      r.TextRect.Bottom + 2}));
    EXPECT_EQ(r.EditRect, r.FullTextRect);
    // A click selects anywhere on the image or the caption's selection, while a drag rectangle
    // must touch the text itself.
    EXPECT_EQ(r.ClickSelectBoundsRect, LqUnion(r.IconRect, r.SelectionRect));
    EXPECT_EQ(r.DragSelectBoundsRect, r.TextRect);

    // The viewer draws its thumbnail into the image area less the border.
    TRect thumbnail{};
    // The handler keeps the default drawing on and only records the rectangle and checks that an
    // alpha blender is supplied.
    lv->OnItemThumbnailDraw = [&](TObject*, TLqItem*, TCanvas*, const TRect& rect,
                                  TLqAlphaBlender* blender, bool&) {
        thumbnail = rect;
        EXPECT_NE(blender, nullptr);
    };
    paint(item);
    // The thumbnail rectangle is the image area inset by a further 4: 64 wide in the 72-wide image
    // area.
    EXPECT_EQ(thumbnail, (TRect{x + 8, y + 8, x + 72, y + 100 - 2 * t}));
}

// With the caption hidden, a thumbnail lays out no text. Every selection and focus rectangle
// collapses onto the image, which then fills the bounds.
TEST_F(ItemViewsTest, AThumbnailWithoutCaptionGivesTheWholeBoundsToItsImage)
{
    lv->SetView(elsThumbnail);
    lv->GetPaintInfoItem()->SetHideCaption(true);
    TLqItem* item = add(QStringLiteral("Drawing"));
    const TLqRectArrayObject r = rects_of(item);
    EXPECT_EQ(r.IconRect, r.BoundsRect);
    for (const TRect& same : {r.SelectionRect, r.FullFocusSelRect, r.ClickSelectBoundsRect,
                              r.DragSelectBoundsRect, r.FocusChangeInvalidRect})
        EXPECT_EQ(same, r.IconRect);
    EXPECT_TRUE(r.TextRect.IsEmpty() && r.LabelRect.IsEmpty() && r.EditRect.IsEmpty());
    // A point one pixel inside the bottom-left corner of the image, which a narrower drag area
    // would miss.
    const TPoint corner{r.IconRect.Left + 1, r.IconRect.Bottom - 2};
    EXPECT_TRUE(item->SelectionHitPt(corner, eshtClickSelect)) << "a click anywhere selects";
}

// For the film strip's 72-wide image, band = (72 + 5) / 10 = 7. A drag rectangle covering only
// columns 0 to 6 misses, and one reaching column 7 hits.
TEST_F(ItemViewsTest, ADragRectangleOnTheOuterTenthOfAThumbnailSelectsNothing)
{
    TLqItem* item = add(QStringLiteral("Drawing"));
    const TRect icon = rects_of(item).IconRect;
    const int band = (icon.Width() + 5) / 10; // 10 % of the width, rounded
    const TRect outer{icon.Left, icon.Top + 20, icon.Left + band, icon.Top + 30};
    EXPECT_FALSE(item->SelectionHit(outer, eshtDragSelect));
    // The click test uses the whole image, so the same outer rectangle selects on a click.
    EXPECT_TRUE(item->SelectionHit(outer, eshtClickSelect)) << "a click takes the whole image";
    const TRect inner{icon.Left, icon.Top + 20, icon.Left + band + 1, icon.Top + 30};
    EXPECT_TRUE(item->SelectionHit(inner, eshtDragSelect));
    // Points follow the same rule: column band - 1 is still in the band, column band is not.
    EXPECT_FALSE(item->SelectionHitPt(TPoint{icon.Left + band - 1, icon.Top + 25}, eshtDragSelect));
    EXPECT_TRUE(item->SelectionHitPt(TPoint{icon.Left + band, icon.Top + 25}, eshtDragSelect));

    // A disabled item answers no selection hit, neither click nor drag, and no edit hit on its
    // text.
    item->SetEnabled(false);
    EXPECT_FALSE(item->SelectionHit(inner, eshtDragSelect));
    EXPECT_FALSE(item->SelectionHitPt(TPoint{icon.Left + band, icon.Top + 25}, eshtClickSelect));
    EXPECT_FALSE(item->EditAreaHitPt(
        TPoint{rects_of(item).TextRect.Left + 1, rects_of(item).TextRect.Top + 1}));
}

// With a 32 by 32 large image list, the icon view places a 32-wide, 36-high image area at fixed
// offsets in its 75-wide cell. The label starts one pixel under it.
TEST_F(ItemViewsTest, AnIconViewCentresItsImageOverTheCaption)
{
    lv->SetView(elsIcon);
    TCustomImageList images(nullptr);
    images.SetWidth(32);
    images.SetHeight(32);
    lv->SetImagesLarge(&images);
    TLqItem* item = add(QStringLiteral("Drawing"));
    item->SetImageIndex(0);
    const TRect cell = item->ViewRect();
    ASSERT_EQ(cell.Width(), 75);
    const TLqRectArrayObject r = rects_of(item);
    EXPECT_EQ(r.IconRect, (TRect{cell.Left + 22, cell.Top + 2, cell.Left + 54, cell.Top + 38}));
    EXPECT_EQ(r.LabelRect.Top, r.IconRect.Bottom + 1);
    // ItemRect with ertIcon must agree with the array's IconRect, as both come from the same view.
    EXPECT_EQ(item->View()->ItemRect(item, nullptr, ertIcon), r.IconRect);
    EXPECT_EQ(item->View()->DropMarkerDir(), dmdVert);
    // The list is local to this function, so the control is unhooked from it before it goes out of
    // scope.
    lv->SetImagesLarge(nullptr);
}

// With no image the icon rectangle is empty and the label starts at the caption indent. The
// caption is longer than the cell, so the text is cut to the label.
TEST_F(ItemViewsTest, ASmallIconItemWithoutImageStartsItsLabelAfterTheIndent)
{
    lv->SetView(elsSmallIcon);
    TLqItem* item = add(QStringLiteral("A caption far wider than the small icon cell can hold"));
    const TRect d = item->ViewRect();
    const TLqRectArrayObject r = rects_of(item);
    EXPECT_EQ(r.IconRect.Width(), 0);
    EXPECT_EQ(r.LabelRect.Left, d.Left + lv->GetPaintInfoItem()->CaptionIndent());
    // Cut to the label less 2 on each side, then moved to the label's left edge.
    EXPECT_EQ(r.TextRect.Left, r.LabelRect.Left);
    EXPECT_EQ(r.TextRect.Width(), r.LabelRect.Width() - 4);
    // The drag area is the click area less 15 % of its width on each side, rounded. For a click
    // width of 200, (200 * 15 + 50) / 100 = 30 pixels come off each end.
    const int cut = (r.ClickSelectBoundsRect.Width() * 15 + 50) / 100;
    EXPECT_EQ(r.DragSelectBoundsRect.Left, r.ClickSelectBoundsRect.Left + cut);
    EXPECT_EQ(r.DragSelectBoundsRect.Right, r.ClickSelectBoundsRect.Right - cut);

    // A check box keeps its room, centred on the row; without a box type only the room.
    lv->GetPaintInfoItem()->SetCheckType(ectNoneWithSpace);
    const TLqRectArrayObject spaced = rects_of(item);
    EXPECT_GT(spaced.CheckRect.Width(), 0);
    EXPECT_EQ(spaced.CheckRect.Left, d.Left + lv->GetPaintInfoItem()->CheckIndent());
    EXPECT_EQ(spaced.CheckRect.Top, d.Top + (d.Height() - spaced.CheckRect.Height()) / 2);
    EXPECT_EQ(spaced.LabelRect.Left,
              spaced.CheckRect.Right + lv->GetPaintInfoItem()->CaptionIndent());
}

// PtInRect returns 1 for a point before the cell, -1 after it and 0 inside, with the right and
// bottom edges counted as inside. Rows decide first: a point above the cell gives 1 even far to
// its right, and a point below gives -1 even far to its left.
TEST_F(ItemViewsTest, OrderedSearchComparesAPointWithTheCellEdgesIncluded)
{
    TLqItem* item = add(QStringLiteral("a"));
    const TRect c = item->ViewRect();
    const struct {
        TPoint point;
        int expected;
    } cases[] = {
        {{c.Left + 5, c.Top - 1}, 1},  {{c.Left + 5, c.Bottom + 1}, -1},
        {{c.Left - 1, c.Top + 5}, 1},  {{c.Right + 1, c.Top + 5}, -1},
        {{c.Left, c.Top}, 0},          {{c.Right, c.Bottom}, 0},
        {{c.Right + 9, c.Top - 1}, 1}, {{c.Left - 9, c.Bottom + 1}, -1},
    };
    for (const auto& test : cases)
        EXPECT_EQ(item->View()->PtInRect(item, nullptr, test.point), test.expected)
            << test.point.X << "," << test.point.Y;
}

// Painting a thumbnail item asks for the text font twice before the thumbnail handler, then once
// more after it, and the order is compared as a whole.
TEST_F(ItemViewsTest, AThumbnailItemRaisesPaintTextTwiceThenItsThumbnailThenPaintText)
{
    TLqItem* item = add(QStringLiteral("Drawing"));
    listen_text();
    paint(item);
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("PaintText"), QStringLiteral("PaintText"),
                                    QStringLiteral("Thumbnail"), QStringLiteral("PaintText")}));
}

// LoadTextFont picks the colour and style by state. The plain font leaves the brush clear; the
// hot-tracked item is coloured and underlined; with the last argument true, the control showing
// inactive and the item bold, the font is gray, bold and not underlined.
TEST_F(ItemViewsTest, LoadTextFontTakesHotInactiveAndBoldStates)
{
    TLqItem* item = add(QStringLiteral("Drawing"));
    TCanvas* canvas = back.Canvas();
    lv->Font()->SetColor(clBlue);
    item->View()->LoadTextFont(item, 0, canvas, false);
    EXPECT_EQ(canvas->Font()->Color(), clBlue);
    EXPECT_EQ(canvas->Brush()->Style(), bsClear);

    lv->HotTrack()->SetEnabled(true);
    lv->HotTrack()->SetPendingObject(item);
    item->View()->LoadTextFont(item, 0, canvas, false);
    EXPECT_EQ(canvas->Font()->Color(), lv->HotTrack()->Color());
    EXPECT_TRUE(canvas->Font()->Style().Contains(fsUnderline));

    item->SetBold(true);
    lv->SetShowInactive(true);
    item->View()->LoadTextFont(item, 0, canvas, true);
    EXPECT_EQ(canvas->Font()->Color(), clGrayText);
    EXPECT_FALSE(canvas->Font()->Style().Contains(fsUnderline));
    EXPECT_TRUE(canvas->Font()->Style().Contains(fsBold));
    // Clears the pending hot object that was pointed at this item.
    lv->HotTrack()->SetPendingObject(nullptr);
}

// Three detail lines under the tile caption are laid out in a label sized to hold two lines but
// not three. Only the two that fit are kept.
TEST_F(ItemViewsTest, TileDetailLinesStopAtTheFirstThatDoesNotFit)
{
    lv->SetView(elsTile);
    TLqItem* item = add(QStringLiteral("Name"));
    item->SetCaptions(1, QStringLiteral("Size"));
    item->SetCaptions(2, QStringLiteral("Date"));
    item->SetDetailCount(3);
    for (int line = 0; line < 3; ++line)
        item->SetDetails(line, line);
    // With t = 16 the label is 32 + 8 = 40 high: two lines need 32, but a third would need 48.
    const int t = text_height(lv.get());
    // A label between two and three lines high.
    const int label_height = 2 * t + t / 2;
    // The border is taken from the top and the bottom alike, so it is half of what the cell height
    // leaves after the label. Integer division may leave the label one pixel taller.
    const int border = (item->ViewRect().Height() - label_height) / 2;
    ASSERT_GT(border, 0);
    lv->GetPaintInfoItem()->SetBorder(border);
    const TLqRectArrayObject r = rects_of(item);
    ASSERT_EQ(r.TextRects.size(), 2u);
    EXPECT_EQ(r.TextRects[1].Top, r.TextRects[0].Bottom);
    EXPECT_EQ(r.TextRect, LqUnion(r.TextRects[0], r.TextRects[1]));
    // Centred in the label (the paint information's vertical alignment).
    EXPECT_EQ(r.TextRect.Top - r.LabelRect.Top, (r.LabelRect.Height() - r.TextRect.Height()) / 2);
    // On a tile, a click selects from the image across to the text's right edge, over the image's
    // height.
    EXPECT_EQ(r.ClickSelectBoundsRect,
              (TRect{r.IconRect.Left, r.IconRect.Top, r.TextRect.Right, r.IconRect.Bottom}));
    // A tile has no expand icon, so ExpandIconR gives an empty rectangle.
    EXPECT_EQ(item->View()->ExpandIconR(item, r, eshtClickSelect), TRect{});
}

}

namespace {

// Painting one selected film-strip item into the back buffer.
class SelectionPaintTest : public ItemViewsTest {
protected:
    // other is added first and takes the first cell, so item is the second. The focus tests use
    // other to hold the focus away from item.
    TLqItem* item = nullptr;
    TLqItem* other = nullptr;

    // Alpha blending of the selection is on for every test of this fixture, and text colours are
    // recorded.
    void SetUp() override
    {
        ItemViewsTest::SetUp();
        other = add(QStringLiteral("Other"));
        item = add(QStringLiteral("Drawing"));
        lv->Selection()->SetAlphaBlend(true);
        listen_text();
    }
    // The fixture starts with the focus cleared, so tests that need a focused control must ask for
    // it.
    void focus_control()
    {
        lv->SetFocus();
        ASSERT_TRUE(lv->Focused());
    }
    // The pixels along the top edge of r that have the colour.
    int top_edge_count(const TRect& r, TColor colour)
    {
        int count = 0;
        for (int x = r.Left; x < r.Right; ++x)
            count += pixel(x, r.Top) == rgb(colour) ? 1 : 0;
        return count;
    }
};

// Selected but not focused, in a focused control: the selection is tinted and outlined in
// clHighlight, with no focus frame, and the caption is drawn in clHighlightText.
TEST_F(SelectionPaintTest, ASelectedItemOfAFocusedControlIsTintedOutlinedAndFramed)
{
    focus_control();
    item->SetSelected(true);
    other->SetFocused(true);
    ASSERT_FALSE(item->Focused());
    paint(item);
    const TLqRectArrayObject r = rects_of(item);
    const TRect s = r.SelectionRect;
    // The two pixels between outline and text are the blend of the back buffer and the
    // selection colour at 128; the outline is the selection colour.
    EXPECT_EQ(pixel(s.Left + 1, s.Top + 1), blended(clWhite, clHighlight, 128));
    EXPECT_EQ(pixel(s.Left, s.Top + 1), rgb(clHighlight));
    EXPECT_EQ(pixel(s.Right - 1, s.Bottom - 2), rgb(clHighlight));
    EXPECT_EQ(pixel(s.Left - 1, s.Top + 1), rgb(clWhite)) << "nothing outside";
    EXPECT_EQ(last_text_colour, clHighlightText);
    // The image area: three frames in the selection colour.
    for (int inset = 0; inset < 3; ++inset)
        EXPECT_EQ(pixel(r.IconRect.Left + inset, r.IconRect.Top + 20), rgb(clHighlight)) << inset;
    // Insets 0 to 2 are the three frames, so the fourth pixel in from the image edge is untouched
    // white.
    EXPECT_EQ(pixel(r.IconRect.Left + 3, r.IconRect.Top + 20), rgb(clWhite));
}

// Item both selected and focused: the focus rectangle around the full caption is outlined.
TEST_F(SelectionPaintTest, TheFocusedItemGetsASilverOutlineAroundItsFullCaptionAndADottedFrame)
{
    focus_control();
    item->SetSelected(true);
    item->SetFocused(true);
    ASSERT_TRUE(item->Focused());
    paint(item);
    const TRect f = rects_of(item).FullFocusSelRect;
    // The outline in silver, then the focus frame inverted over it every other pixel.
    const int silver = top_edge_count(f, TColor(0xC0C0C0));
    const int inverted = top_edge_count(f, TColor(0x3F3F3F));
    EXPECT_GT(silver, f.Width() / 4);
    EXPECT_GT(inverted, f.Width() / 4);
    EXPECT_EQ(silver + inverted, f.Width());
    EXPECT_EQ(pixel(f.Left + 1, f.Top + 1), blended(clWhite, clHighlight, 128));
    EXPECT_EQ(last_text_colour, clHighlightText);
}

// The control never received the focus here, so the fixture's cleared focus still holds.
TEST_F(SelectionPaintTest, WithoutTheInputFocusTheSelectionTakesTheInactiveColours)
{
    item->SetSelected(true);
    item->SetFocused(true);
    ASSERT_FALSE(lv->Focused());
    paint(item);
    const TLqRectArrayObject r = rects_of(item);
    const TRect s = r.SelectionRect;
    EXPECT_EQ(pixel(s.Left + 1, s.Top + 1), blended(clWhite, clInactiveBorder, 128));
    // Every top-edge pixel is the inactive border colour, so no dotted focus frame is drawn even
    // though the item is focused.
    EXPECT_EQ(top_edge_count(s, clInactiveBorder), s.Width()) << "no focus frame";
    EXPECT_EQ(last_text_colour, clBlack);
    EXPECT_EQ(pixel(r.IconRect.Left + 1, r.IconRect.Top + 20), rgb(clInactiveBorder));
}

// The image's single frame is in clHighlight and sits only at the outer edge. The caption area is
// not tinted, and the caption keeps the control's font colour.
TEST_F(SelectionPaintTest, AnUnselectedItemHasOneFrameInItsBorderColourAndNoBackground)
{
    focus_control();
    paint(item);
    const TLqRectArrayObject r = rects_of(item);
    EXPECT_EQ(pixel(r.IconRect.Left, r.IconRect.Top + 20), rgb(clHighlight));
    EXPECT_EQ(pixel(r.IconRect.Left + 1, r.IconRect.Top + 20), rgb(clWhite));
    EXPECT_EQ(pixel(r.SelectionRect.Left + 1, r.SelectionRect.Top + 1), rgb(clWhite));
    EXPECT_EQ(last_text_colour, lv->Font()->Color());
}

// One selected item is repainted under each combination of the selection's solid, rounded,
// gradient, alpha and blur settings, each leaving pixels that identify it.
TEST_F(SelectionPaintTest, EachRoadOfTheSelectionLeavesItsOwnPixels)
{
    focus_control();
    item->SetSelected(true);
    other->SetFocused(true);
    TLqSelectionManager* selection = lv->Selection();
    const TRect s = rects_of(item).SelectionRect;
    const TPoint inside{s.Left + 1, s.Top + 1};
    // Painting can leave the canvas brush clear, as LoadTextFont does, so the brush is made solid
    // again before the white fill wipes the last paint.
    auto repaint = [&] {
        back.Canvas()->Brush()->SetStyle(bsSolid);
        back.Canvas()->Brush()->SetColor(clWhite);
        back.Canvas()->FillRect(TRect{0, 0, 400, 150});
        paint(item);
    };
    // Gradient and alpha: 80 % gradient, 20 % background, from the top colour down.
    auto mix = [](TColor gradient, TColor background) {
        uint32_t g = static_cast<uint32_t>(ColorToRGB(gradient));
        uint32_t b = static_cast<uint32_t>(ColorToRGB(background));
        uint32_t result = 0;
        for (int shift = 0; shift < 24; shift += 8)
            result |= (((g >> shift) & 0xFF) * 80 + ((b >> shift) & 0xFF) * 20) / 100 << shift;
        return static_cast<TColor>(result);
    };

    // Solid: without alpha blending the rectangle is filled and outlined.
    selection->SetAlphaBlend(false);
    repaint();
    EXPECT_EQ(pixel(inside.X, inside.Y), rgb(clHighlight));
    // Rounded solid: the corner stays.
    selection->SetRoundRect(true);
    repaint();
    EXPECT_EQ(pixel(s.Left, s.Top), rgb(clWhite));
    EXPECT_EQ(pixel(inside.X + 2, inside.Y + 2), rgb(clHighlight));
    selection->SetRoundRect(false);

    // Gradient without alpha: row by row between the two colours, framed in the pen's
    // colour.
    selection->SetGradient(true);
    repaint();
    EXPECT_EQ(pixel(s.Left + 3, s.Top), rgb(selection->BorderColor()));
    const uint32_t top = static_cast<uint32_t>(rgb(selection->GradientColorTop()));
    const uint32_t bottom = static_cast<uint32_t>(rgb(selection->GradientColorBottom()));
    const uint32_t row = static_cast<uint32_t>(pixel(s.Left + 3, s.Top + 1));
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (row >> shift) & 0xFF;
        EXPECT_LE(c, std::max((top >> shift) & 0xFF, (bottom >> shift) & 0xFF)) << shift;
        EXPECT_GE(c, std::min((top >> shift) & 0xFF, (bottom >> shift) & 0xFF)) << shift;
    }

    // Gradient with alpha: mixed into the background.
    selection->SetAlphaBlend(true);
    repaint();
    EXPECT_EQ(pixel(s.Left + 3, s.Top), mix(selection->GradientColorTop(), clWhite));
    // Blurred first: a white pixel with neighbours all round counts (8 * 255 + 127) / 9 =
    // 240, so each channel comes out 20 % of 15 darker.
    const uint32_t sharp = static_cast<uint32_t>(pixel(s.Left + 3, s.Top + 1));
    selection->SetBlurAlphaBkGnd(true);
    repaint();
    const uint32_t blurred = static_cast<uint32_t>(pixel(s.Left + 3, s.Top + 1));
    // 20 % of the 15 lost by the blur is exactly 3 in every channel, so the difference is checked
    // for equality.
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_EQ(((sharp >> shift) & 0xFF) - ((blurred >> shift) & 0xFF), 3u) << shift;
    // Blur and gradient are switched off, so the last case shows rounding with plain alpha alone.
    selection->SetBlurAlphaBkGnd(false);
    selection->SetGradient(false);

    // Alpha with round corners: tinted inside a rounded region, the corner untouched.
    selection->SetRoundRect(true);
    repaint();
    EXPECT_EQ(pixel(s.Left, s.Top), rgb(clWhite));
    EXPECT_EQ(pixel(s.Left + 3, s.Top + 3), blended(clWhite, clHighlight, 128));
}

// For each check type the buffer is wiped white and the check rectangle is searched for ink. Room
// alone must leave it blank, while a box or a radio button must draw in it.
TEST_F(SelectionPaintTest, CheckBoxesArePaintedForBoxesAndRadiosButNotForTheirRoomAlone)
{
    auto non_white_in = [&](const TRect& r) {
        int count = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                count += pixel(x, y) != rgb(clWhite) ? 1 : 0;
        return count;
    };
    for (const TLqCheckType type : {ectNoneWithSpace, ectBox, ectRadio}) {
        back.Canvas()->Brush()->SetStyle(bsSolid);
        back.Canvas()->Brush()->SetColor(clWhite);
        back.Canvas()->FillRect(TRect{0, 0, 400, 150});
        lv->GetPaintInfoItem()->SetCheckType(type);
        paint(item);
        const TRect check = rects_of(item).CheckRect;
        ASSERT_GT(check.Width(), 0);
        // The rectangle must have room in all three cases, so a blank box proves nothing is
        // painted there rather than that there is nowhere to paint.
        EXPECT_EQ(non_white_in(check) > 0, type != ectNoneWithSpace) << type;
    }
}

}

namespace {

// A 40 by 40 custom image does not fit a small-icon row. The handler fills the whole canvas red,
// so whatever lands outside the row shows whether painting clipped to it.
TEST_F(ItemViewsTest, ACustomImageLargerThanItsRowIsClippedToTheRowAndTheClipUndone)
{
    lv->SetView(elsSmallIcon);
    TLqItem* item = add(QStringLiteral("Drawing"));
    item->SetImageIndex(0);
    lv->OnItemImageDrawIsCustom = [](TObject*, TLqItem*, TLqColumn*, bool& is_custom) {
        is_custom = true;
    };
    lv->OnItemImageGetSize = [](TObject*, TLqItem*, TLqColumn*, int& width, int& height) {
        width = 40;
        height = 40;
    };
    TRect drawn_icon{};
    lv->OnItemImageDraw = [&](TObject*, TLqItem*, TLqColumn*, TCanvas* canvas,
                              const TLqRectArrayObject& rects, TLqAlphaBlender*) {
        drawn_icon = rects.IconRect;
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clRed);
        canvas->FillRect(TRect{0, 0, 400, 150});
    };
    paint(item);
    const TLqRectArrayObject r = rects_of(item);
    // The handler receives the same icon rectangle the layout gives, even though that rectangle
    // reaches past the row.
    ASSERT_EQ(drawn_icon, r.IconRect);
    // The probe at Bottom + 3 must lie inside the image but outside the row, so the image has to
    // reach more than 5 below the bounds.
    ASSERT_GT(r.IconRect.Bottom, r.BoundsRect.Bottom + 5);
    EXPECT_EQ(pixel(r.IconRect.Left + 5, r.BoundsRect.Top + 2), rgb(clRed));
    EXPECT_EQ(pixel(r.IconRect.Left + 5, r.BoundsRect.Bottom + 3), rgb(clWhite));
    // The clip is gone afterwards.
    back.Canvas()->Brush()->SetColor(clBlue);
    back.Canvas()->FillRect(TRect{0, 0, 400, 150});
    EXPECT_EQ(pixel(r.IconRect.Left + 5, r.BoundsRect.Bottom + 3), rgb(clBlue));
}

}

namespace {

// The 32 by 32 red image sits in a 36-high area with (36 - 32) / 2 = 2 rows above and below it.
// Rows 2 and 33 are red, while rows 1 and 34 stay white.
TEST_F(ItemViewsTest, AnImageThatFitsIsDrawnAtItsSizeInTheMiddle)
{
    lv->SetView(elsIcon);
    test::OneImageList images(32, 32, clRed);
    lv->SetImagesLarge(images.List());
    TLqItem* item = add(QStringLiteral("Drawing"));
    item->SetImageIndex(0);
    paint(item);
    const TRect icon = rects_of(item).IconRect; // 32 wide, 36 high
    EXPECT_EQ(pixel(icon.Left, icon.Top + 2), rgb(clRed));
    EXPECT_EQ(pixel(icon.Right - 1, icon.Top + 33), rgb(clRed));
    EXPECT_EQ(pixel(icon.Left, icon.Top + 1), rgb(clWhite));
    EXPECT_EQ(pixel(icon.Left, icon.Top + 34), rgb(clWhite));

    // A disabled item's image is blended with the disabled colour.
    item->SetEnabled(false);
    paint(item);
    const TColor faded = pixel(icon.Left + 10, icon.Top + 10);
    EXPECT_NE(faded, rgb(clRed));
    EXPECT_NE(faded, rgb(clWhite));
    lv->SetImagesLarge(nullptr);
}

// A 200 by 200 image placed in 64 pixels of width scales by 64 / 200 on both axes, giving 64 by 64
// with height to spare.
TEST_F(ItemViewsTest, AThumbnailLargerThanItsPlaceIsShrunkInProportionAndCentred)
{
    test::OneImageList images(200, 200, clRed);
    lv->SetImagesExLarge(images.List());
    TLqItem* item = add(QStringLiteral("Drawing"));
    item->SetImageIndex(0);
    // An empty handler leaves do_default untouched, so the image list's image is still drawn.
    lv->OnItemThumbnailDraw = [](TObject*, TLqItem*, TCanvas*, const TRect&, TLqAlphaBlender*,
                                 bool&) {}; // leaves the default drawing on
    paint(item);
    const TRect thumb = rects_of(item).IconRect;
    const TRect target{thumb.Left + 4, thumb.Top + 4, thumb.Right - 4, thumb.Bottom - 4};
    // 200 x 200 into 64 wide: 64 x 64, centred vertically.
    ASSERT_EQ(target.Width(), 64);
    ASSERT_GT(target.Height(), 64);
    // Leftover height is split evenly above and below the 64 rows.
    const int top = target.Top + (target.Height() - 64) / 2;
    EXPECT_EQ(pixel(target.Left, top), rgb(clRed));
    EXPECT_EQ(pixel(target.Right - 1, top + 63), rgb(clRed));
    EXPECT_EQ(pixel(target.Left + 30, top - 1), rgb(clWhite));
    EXPECT_EQ(pixel(target.Left + 30, top + 64), rgb(clWhite));

    // A handler that draws the thumbnail itself keeps the image list's image away.
    back.Canvas()->Brush()->SetColor(clWhite);
    back.Canvas()->FillRect(TRect{0, 0, 400, 150});
    // Setting do_default to false alone suppresses the image list's drawing, so the centre stays
    // white.
    lv->OnItemThumbnailDraw = [](TObject*, TLqItem*, TCanvas*, const TRect&, TLqAlphaBlender*,
                                 bool& do_default) { do_default = false; };
    paint(item);
    EXPECT_EQ(pixel(target.Left + 30, top + 30), rgb(clWhite));
    lv->SetImagesExLarge(nullptr);
}

// A lime background shows whether the fuchsia half is treated as transparent once the image is
// scaled down.
TEST_F(ItemViewsTest, AShrunkThumbnailKeepsThePictureUnderItsTransparentPart)
{
    // 200 x 200: the left half red, the right half transparent.
    test::OneImageList images(200, 200, clRed, clFuchsia);
    lv->SetImagesExLarge(images.List());
    TLqItem* item = add(QStringLiteral("Drawing"));
    item->SetImageIndex(0);
    lv->OnItemThumbnailDraw = [](TObject*, TLqItem*, TCanvas*, const TRect&, TLqAlphaBlender*,
                                 bool&) {};
    back.Canvas()->Brush()->SetColor(clLime);
    back.Canvas()->FillRect(TRect{0, 0, 400, 150});
    paint(item);
    const TRect thumb = rects_of(item).IconRect;
    const TRect target{thumb.Left + 4, thumb.Top + 4, thumb.Right - 4, thumb.Bottom - 4};
    const int middle = target.Top + target.Height() / 2;
    // Probes sit 10 pixels inside each side on the middle row, inside the image's two halves.
    EXPECT_EQ(pixel(target.Left + 10, middle), rgb(clRed));
    EXPECT_EQ(pixel(target.Right - 10, middle), rgb(clLime)) << "not black";
    lv->SetImagesExLarge(nullptr);
}
}

namespace {

// Group margins of 12 on the left and 7 on the right, with columns 100 and 80 wide. The first
// column's bounds start at the left margin, and the last column's end 7 short of 180.
TEST_F(ItemViewsTest, AReportRowStartsAtTheGroupMarginAndEndsBeforeTheRightOne)
{
    lv->SetShowGroupMargins(true);
    lv->GetPaintInfoGroup()->MarginLeft()->SetVisible(true);
    lv->GetPaintInfoGroup()->MarginLeft()->SetSize(12);
    lv->GetPaintInfoGroup()->MarginRight()->SetVisible(true);
    lv->GetPaintInfoGroup()->MarginRight()->SetSize(7);
    // Two columns in place of the one the control made itself at its first size change.
    lv->BeginUpdate();
    lv->Header()->Columns()->Clear(true);
    lv->Header()->Columns()->Add(nullptr)->SetWidth(100);
    lv->Header()->Columns()->Add(nullptr)->SetWidth(80);
    lv->EndUpdate();
    lv->SetView(elsReport);
    TLqItem* item = add(QStringLiteral("Drawing"));
    TLqColumn* first = lv->Header()->ColumnByPosition(0);
    TLqColumn* last = lv->Header()->ColumnByPosition(1);
    TLqRectArrayObject r;
    item->View()->ItemRectArray(item, first, lv->ScratchCanvas(), QString(), r);
    EXPECT_EQ(r.BoundsRect.Left, 12) << "the group's left margin, not the column's edge";
    EXPECT_EQ(r.BoundsRect.Right, 100);
    item->View()->ItemRectArray(item, last, lv->ScratchCanvas(), QString(), r);
    // The last column still starts at its own left edge, 100. Only its right end gives way to the
    // margin.
    EXPECT_EQ(r.BoundsRect.Left, 100);
    EXPECT_EQ(r.BoundsRect.Right, 180 - 7);
    EXPECT_EQ(r.CheckRect.Width(), 0);

    // A report item paints its state image, ignores an empty hit rectangle, and resizes the rect
    // array to one record per header column.
    EXPECT_TRUE(item->View()->PaintStateImage());
    EXPECT_FALSE(item->SelectionHit(TRect{}, eshtClickSelect)) << "an empty rectangle";
    TLqRectArrayObjectArray array;
    item->View()->ReSizeRectArray(array);
    EXPECT_EQ(array.size(), 2u) << "one record per column";
}

}

namespace {

// A report caption is fitted to its place in the font it is painted in, which a handler
// may choose otherwise than for the layout that measured it: its place shows the caption
// as the text routine draws it alone in that font, shortened with an ellipsis where the
// painting font is the larger, whole where both fonts are the same.
TEST_F(ItemViewsTest, AReportCaptionIsFittedInTheFontItIsPaintedIn)
{
    // With the header hidden and one 300-wide column, the row holds just this caption.
    lv->Header()->SetVisible(false);
    lv->BeginUpdate();
    lv->Header()->Columns()->Clear(true);
    lv->Header()->Columns()->Add(nullptr)->SetWidth(300);
    lv->EndUpdate();
    lv->SetView(elsReport);
    const QString caption = QStringLiteral("drawing_2026_12_13.dxf");
    TLqItem* item = add(caption);
    TLqColumn* column = lv->Header()->ColumnByPosition(0);
    // A height of -9 lays out a smaller caption than the -16 it is painted with, so the paint must
    // shorten it with an ellipsis; at -16 both fonts agree.
    for (const int layout_height : {-9, -16}) {
        SCOPED_TRACE(testing::Message() << "laid out at " << layout_height);
        // Each cell asks for its font twice: to lay the caption out, then to paint it.
        int asked = 0;
        // Even calls of the counter return the layout height and odd calls return -16. Within one
        // paint, the first request (layout) and the second (painting) therefore differ.
        lv->OnItemPaintText = [&](TObject*, TLqItem*, int, TCanvas* canvas) {
            canvas->Font()->SetHeight(asked++ % 2 == 0 ? layout_height : -16);
        };
        TLqRectArrayObject rects;
        // These rectangles come from the layout font, the first request after the handler is
        // installed.
        item->View()->ItemRectArray(item, column, back.Canvas(), QString(), rects);
        // The counter is reset, so that the paint's first request again gets the layout height.
        asked = 0;
        back.Canvas()->Brush()->SetColor(clWhite);
        back.Canvas()->FillRect(TRect{0, 0, 400, 150});
        item->View()->Paint(item, column, back.Canvas(), TRect{0, 0, 400, 150}, false);
        EXPECT_EQ(asked, 2);

        // A reference bitmap draws the caption alone, in the -16 font, into the laid-out text
        // rectangle. Every pixel of that rectangle must then match the painted item.
        TBitmap alone;
        alone.SetPixelFormat(pf32bit);
        alone.SetSize(400, 150);
        alone.Canvas()->Brush()->SetColor(clWhite);
        alone.Canvas()->FillRect(TRect{0, 0, 400, 150});
        alone.Canvas()->Font()->Assign(lv->Font());
        alone.Canvas()->Font()->SetHeight(-16);
        TRect place = rects.TextRect;
        DrawTextWithFlags(alone.Canvas()->Handle(), caption, place,
                          dtfSingleLine | dtfEndEllipsis | dtfVCenter, 1);
        int ink = 0;
        int wrong = 0;
        // Only the first three mismatching pixels are reported, to keep failures readable, but all
        // of them are counted.
        for (int y = rects.TextRect.Top; y < rects.TextRect.Bottom; ++y)
            for (int x = rects.TextRect.Left; x < rects.TextRect.Right; ++x) {
                const TColor want = alone.Canvas()->Pixels(x, y);
                ink += want != clWhite ? 1 : 0;
                if (pixel(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        // Some ink is required, so that a blank paint matching a blank reference cannot pass.
        EXPECT_GT(ink, 0) << "the caption shows";
        EXPECT_EQ(wrong, 0);
    }
}

// An image that fits inside its bounds needs no clip of its own. The caller's clip must therefore
// still hold after the paint.
TEST_F(ItemViewsTest, AnImageInsideItsBoundsLeavesTheCallersClipAlone)
{
    lv->SetView(elsIcon);
    test::OneImageList images(32, 32, clRed);
    lv->SetImagesLarge(images.List());
    TLqItem* item = add(QStringLiteral("Drawing"));
    item->SetImageIndex(0);
    const TRect cell = item->ViewRect();
    // The caller keeps the painting to the cell's left half.
    HDC dc = back.Canvas()->Handle();
    // The clip keeps only the cell's left half, so a later blue fill reaches the left side but not
    // the right.
    IntersectClipRect(dc, cell.Left, cell.Top, cell.Left + cell.Width() / 2, cell.Bottom);
    paint(item);
    back.Canvas()->Brush()->SetStyle(bsSolid);
    back.Canvas()->Brush()->SetColor(clBlue);
    back.Canvas()->FillRect(TRect{0, 0, 400, 150});
    EXPECT_EQ(pixel(cell.Left + 2, cell.Top + 2), rgb(clBlue));
    EXPECT_NE(pixel(cell.Right - 2, cell.Top + 2), rgb(clBlue)) << "the clip still holds";
    // Passing a null region to SelectClipRgn removes the clip from the device context, so the
    // buffer is whole again.
    SelectClipRgn(dc, nullptr);
    lv->SetImagesLarge(nullptr);
}

}

}
