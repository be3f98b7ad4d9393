// Painting of the list-view control: the paint information with its repaint rules, the
// group margins, the built-in bitmaps, the group view's rectangles and bands, and the
// control's paint routine (order, origins, clipping below the header, report rows,
// column bands, grid lines, insert mark), checked on the pixels of memory canvases.

#include "framework/classes.h"
#include "listview/common/text_routines.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/group_view.h"
#include "listview/painting/item_view.h"
#include "listview/painting/paint_info.h"
#include "listview_test_images.h"
#include "platform/internal/focus_rect.h"
#include "platform/gdi.h"
#include "platform/user_messages.h"
#include "platform/user_paint.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace listview_painting_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// A group paint information that counts its repaint requests.
class CountingGroupPaintInfo : public TLqPaintInfoGroup {
public:
    using TLqPaintInfoGroup::TLqPaintInfoGroup;
    int invalidations = 0;
    void Invalidate(bool immediate_update) override
    {
        ++invalidations;
        TLqPaintInfoGroup::Invalidate(immediate_update);
    }
};

// Fixture for the paint-information tests. It uses a borderless 240 by 200 control with a real
// window, so setters that invalidate leave a pending area that whole_client_invalid can read back.
class PaintInfoTest : public ::testing::Test {
protected:
    // The control is created without a parent and is owned by the fixture for the length of each
    // test.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    // With no border the client area equals the bounds, so a full invalidation is exactly
    // 0,0,240,200. HandleNeeded creates the window before any setter runs; without a window handle
    // there is no update region to inspect.
    void SetUp() override
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 240, 200);
        lv->HandleNeeded();
    }
    // Whether the whole client area waits for a paint; the pending area is cleared.
    bool whole_client_invalid()
    {
        // GetUpdateRect with FALSE only reports the pending rectangle and erases nothing. A
        // nonzero answer means some area waits for a paint.
        RECT pending{};
        const bool any = GetUpdateRect(lv->Handle(), &pending, FALSE) != FALSE;
        // Validating the whole window empties the pending area, so each call sees only what
        // changed since the previous call.
        ValidateRect(lv->Handle(), nullptr);
        // Only an invalidation of the complete client rectangle counts here; a pending area
        // covering part of the window gives false.
        return any && pending.left == 0 && pending.top == 0 && pending.right == 240 &&
               pending.bottom == 200;
    }
};

// Pins the defaults a fresh control hands out. Later painting tests depend on several of them:
// band length 300, band margin 2, thickness 3, expand image indent 4 and a top margin 30 high.
TEST_F(PaintInfoTest, AFreshControlHasTheDefaultItemAndGroupValues)
{
    const TLqPaintInfoItem* item = lv->GetPaintInfoItem();
    EXPECT_EQ(item->Border(), 4);
    EXPECT_EQ(item->CaptionIndent(), 4);
    EXPECT_EQ(item->ImageIndent(), 2);
    EXPECT_EQ(item->CheckIndent(), 2);
    EXPECT_EQ(item->CheckSize(), 12);
    EXPECT_EQ(item->VAlignment(), cvaCenter);
    EXPECT_TRUE(item->ShowBorder());
    EXPECT_EQ(item->BorderColor(), clHighlight);
    EXPECT_EQ(item->GridLineColor(), clBtnFace);
    EXPECT_FALSE(item->GridLines());
    EXPECT_FALSE(item->HideCaption());
    EXPECT_EQ(item->TileDetailCount(), 1);

    // The group paint information's band is blended from 0xFF0000 (blue in TColor byte order)
    // towards clWindow.
    const TLqPaintInfoGroup* group = lv->GetPaintInfoGroup();
    EXPECT_TRUE(group->BandBlended());
    EXPECT_EQ(group->BandColor(), TColor(0xFF0000));
    EXPECT_EQ(group->BandColorFade(), clWindow);
    EXPECT_EQ(group->BandLength(), 300);
    EXPECT_EQ(group->BandMargin(), 2);
    EXPECT_EQ(group->BandThickness(), 3);
    EXPECT_EQ(group->BandRadius(), 4);
    EXPECT_TRUE(group->Expandable());
    EXPECT_EQ(group->ExpandImageIndent(), 4);
    EXPECT_TRUE(group->MarginTop()->Visible());
    EXPECT_FALSE(group->MarginBottom()->Visible());
    EXPECT_FALSE(group->MarginLeft()->Visible());
    EXPECT_EQ(group->MarginTop()->Size(), 30);
    // The control's own group paint information has a non-null footer paint information. A group
    // paint information built separately has none, as the footer test below relies on.
    ASSERT_NE(group->MarginBottom()->PaintInfo(), nullptr)
        << "the control gives its footer a paint information of its own";
}

// A setter repaints only when the value really changes, and some setters only store their value.
// The counting object shows the Invalidate calls, and whole_client_invalid shows the window area
// each call leaves pending.
TEST_F(PaintInfoTest, ASetterRepaintsOnceOnAChangeAndNeverForTheSameValue)
{
    // Built on the control and installed with SetPaintInfoGroup, so the setters below go through
    // this object's Invalidate override.
    auto* info = new CountingGroupPaintInfo(lv.get());
    lv->SetPaintInfoGroup(info);
    // Installing the object may itself invalidate. Clearing the pending area here means only the
    // setter calls decide what is invalid.
    ValidateRect(lv->Handle(), nullptr);

    // 300 is already the band length, so the setter sees no change: no Invalidate call and nothing
    // pending.
    info->SetBandLength(300);
    EXPECT_EQ(info->invalidations, 0);
    EXPECT_FALSE(whole_client_invalid());

    // A real change gives one Invalidate call, and the base class marks the whole client area.
    info->SetBandLength(120);
    EXPECT_EQ(info->invalidations, 1);
    EXPECT_TRUE(whole_client_invalid());

    // ShowBorder is stored without a repaint: the count stays at 1 and no area is pending.
    info->SetShowBorder(false);
    EXPECT_EQ(info->invalidations, 1) << "ShowBorder is only stored";
    EXPECT_FALSE(whole_client_invalid());

    // The item paint information follows the same rule. GridLines set to true repaints; set to
    // true again it does not; a HideCaption change repaints.
    TLqPaintInfoItem* item = lv->GetPaintInfoItem();
    item->SetGridLines(true);
    EXPECT_TRUE(whole_client_invalid());
    item->SetGridLines(true);
    EXPECT_FALSE(whole_client_invalid());
    item->SetHideCaption(true);
    EXPECT_TRUE(whole_client_invalid());
}

// Turning Expandable off expands each collapsed group at once. From then on SetExpanded(false) has
// no effect on any group.
TEST_F(PaintInfoTest, SwitchingExpandableOffExpandsEveryGroup)
{
    TLqGroup* a = lv->Groups()->Add(nullptr);
    TLqGroup* b = lv->Groups()->Add(nullptr);
    a->SetExpanded(false);
    b->SetExpanded(false);
    ASSERT_FALSE(a->Expanded());
    lv->GetPaintInfoGroup()->SetExpandable(false);
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(b->Expanded());
    b->SetExpanded(false);
    EXPECT_TRUE(b->Expanded()) << "a group that cannot expand cannot collapse either";
}

// Assign writes the values into the target's existing margin objects instead of swapping in new
// ones. The margin pointers taken before the call must be the ones returned after it, while their
// sizes, visibility and captions come from the source.
TEST_F(PaintInfoTest, AssignCopiesTheValuesAndTheMarginsIntoTheTargetsOwnObjects)
{
    TLqPaintInfoGroup source(lv.get());
    source.SetBandColor(0x00FF00);
    source.SetBandFullWidth(true);
    source.SetExpandable(false);
    // Expanded and ShowBorder are changed on the source only to show that Assign leaves the
    // target's own values for them untouched.
    source.SetExpanded(false);
    source.SetCaptionIndent(9);
    source.SetShowBorder(false);
    source.MarginTop()->SetSize(44);
    source.MarginLeft()->SetVisible(true);
    source.MarginBottom()->SetCaption(QStringLiteral("Footer"));

    TLqPaintInfoGroup target(lv.get());
    // Pointers kept from before Assign, compared after it to prove the margin objects stayed the
    // same.
    TLqMargin* own_top = target.MarginTop();
    TCustomLqFooterMargin* own_bottom = target.MarginBottom();
    target.Assign(&source);
    EXPECT_EQ(target.BandColor(), TColor(0x00FF00));
    EXPECT_TRUE(target.BandFullWidth());
    EXPECT_FALSE(target.Expandable());
    EXPECT_TRUE(target.Expanded()) << "Expanded is not copied";
    EXPECT_EQ(target.CaptionIndent(), 9);
    EXPECT_TRUE(target.ShowBorder()) << "ShowBorder is not copied";
    EXPECT_EQ(target.MarginTop(), own_top);
    EXPECT_EQ(target.MarginBottom(), own_bottom);
    EXPECT_EQ(target.MarginTop()->Size(), 44);
    EXPECT_TRUE(target.MarginLeft()->Visible());
    EXPECT_EQ(target.MarginBottom()->Caption(), QStringLiteral("Footer"));

    // An item paint information takes only the basic values.
    TLqPaintInfoItem item(lv.get());
    // A group paint information can be assigned to an item paint information. Only the basic
    // values they share come across, of which CaptionIndent 9 is checked.
    item.Assign(&source);
    EXPECT_EQ(item.CaptionIndent(), 9);
}

// A negative size is clamped to 0. RuntimeSize is the size used for layout: it is 0 unless the
// control shows group margins and the margin itself is visible, and otherwise the set size, 25
// here.
TEST_F(PaintInfoTest, MarginsClampTheirSizeAndHaveARuntimeSizeOnlyWhenShown)
{
    TLqMargin* top = lv->GetPaintInfoGroup()->MarginTop();
    top->SetSize(-5);
    EXPECT_EQ(top->Size(), 0);
    top->SetSize(25);
    EXPECT_EQ(top->RuntimeSize(), 0) << "the control does not show group margins";
    lv->SetShowGroupMargins(true);
    EXPECT_EQ(top->RuntimeSize(), 25);
    top->SetVisible(false);
    EXPECT_EQ(top->RuntimeSize(), 0);

    // With margins shown, making the top margin visible again re-lays the existing group at once:
    // its client rectangle now starts 25 pixels below its view rectangle.
    TLqGroup* group = lv->Groups()->Add(nullptr);
    top->SetVisible(true);
    EXPECT_EQ(group->ClientRect().Top - group->ViewRect().Top, 25)
        << "a visible margin moves the group's items down at once";
}

// A footer whose own PaintInfo is null reads and writes the control's footer paint information.
// Once it gets its own paint information, writes go there, and the shared object keeps its last
// value of 11.
TEST_F(PaintInfoTest, AFooterWithoutItsOwnPaintInfoUsesTheControlsFooterPaintInfo)
{
    TLqPaintInfoGroup* control_info = lv->GetPaintInfoGroup();
    TLqPaintInfoBaseGroup* shared = control_info->MarginBottom()->PaintInfo();
    ASSERT_NE(shared, nullptr);
    // Set to 4 so the read through the other paint information's footer below has a known value.
    shared->SetCaptionIndent(4);

    // A second group paint information on the same control; its footer starts without a paint
    // information of its own.
    TLqPaintInfoGroup other(lv.get());
    TCustomLqFooterMargin* footer = other.MarginBottom();
    ASSERT_EQ(footer->PaintInfo(), nullptr);
    EXPECT_EQ(footer->CaptionIndent(), 4);
    footer->SetCaptionIndent(11);
    EXPECT_EQ(shared->CaptionIndent(), 11) << "written to the control's footer paint info";
    footer->SetVAlignment(cvaBottom);
    EXPECT_EQ(shared->VAlignment(), cvaBottom);

    // Once the footer has its own paint information, its later writes no longer reach the
    // control's shared one.
    footer->SetPaintInfo(new TLqPaintInfoGroup(lv.get()));
    footer->SetCaptionIndent(6);
    EXPECT_EQ(footer->PaintInfo()->CaptionIndent(), 6);
    EXPECT_EQ(shared->CaptionIndent(), 11);
}

// The first read of each built-in bitmap gives its fixed size: 9 by 9 for the group buttons and 16
// by 16 for the sort arrows. Each has transparency on, with 0xFF00FF as the transparent colour.
TEST_F(PaintInfoTest, TheBuiltInBitmapsAreDrawnOnMagentaOnFirstRead)
{
    TLqGlobalImageManager* images = lv->GlobalImages();
    // One expected bitmap per row; SCOPED_TRACE puts the row's name on any failure inside the
    // loop.
    struct Row {
        const char* name;
        TBitmap* bitmap;
        int size;
    } rows[] = {{"expand", images->GroupExpandButton(), 9},
                {"collapse", images->GroupCollapseButton(), 9},
                {"sort up", images->ColumnSortUp(), 16},
                {"sort down", images->ColumnSortDown(), 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.bitmap->Width(), row.size);
        EXPECT_EQ(row.bitmap->Height(), row.size);
        EXPECT_TRUE(row.bitmap->Transparent());
        EXPECT_EQ(row.bitmap->TransparentColor(), TColor(0xFF00FF));
    }
    // The plus has its upright bar, the minus has none.
    auto pixel = [](TBitmap* bitmap, int x, int y) {
        // Reads one pixel of a 32-bit scan line and drops the top byte. Scan lines hold
        // 0x00RRGGBB, so black reads 0, white 0xFFFFFF and the transparent magenta 0xFF00FF.
        return static_cast<const uint32_t*>(bitmap->ScanLine(y))[x] & 0xFFFFFF;
    };
    // In the 9 by 9 buttons, x 4, y 2 is black in the expand image and white in the collapse
    // image, and the centre at 4,4 is black in the collapse image.
    EXPECT_EQ(pixel(images->GroupExpandButton(), 4, 2), 0u);
    EXPECT_EQ(pixel(images->GroupCollapseButton(), 4, 2), 0xFFFFFFu);
    EXPECT_EQ(pixel(images->GroupCollapseButton(), 4, 4), 0u);
    // The up arrow's point is at the top, the down arrow's at the bottom.
    EXPECT_EQ(pixel(images->ColumnSortUp(), 1, 1), 0xFF00FFu);
    EXPECT_EQ(pixel(images->ColumnSortUp(), 1, 5), 0xFF00FFu);
    EXPECT_NE(pixel(images->ColumnSortUp(), 1, 11), 0xFF00FFu);
    EXPECT_NE(pixel(images->ColumnSortDown(), 1, 5), 0xFF00FFu);
    EXPECT_EQ(pixel(images->ColumnSortDown(), 1, 11), 0xFF00FFu);

    // After a 5 by 7 replacement is set, the getter reports the replacement's size, while the
    // expand image keeps its built-in 9 by 9.
    TBitmap replacement;
    replacement.SetSize(5, 7);
    images->SetGroupCollapseButton(&replacement);
    EXPECT_EQ(images->GroupCollapseButton()->Width(), 5);
    EXPECT_EQ(images->GroupCollapseButton()->Height(), 7);
    EXPECT_EQ(images->GroupExpandButton()->Width(), 9) << "only the collapse image changed";
}

}

// ---- Painting on memory canvases -------------------------------------------------------------

namespace {

// 0x00RRGGBB, as a bitmap's scan lines hold a colour.
uint32_t pixel_of(TColor color)
{
    // ColorToRGB turns system colours such as clWindow into plain 0x00BBGGRR values, and the red
    // and blue bytes are then swapped to match the scan lines. For example, TColor 0xFF0000
    // becomes 0x0000FF, and clRed (0x0000FF) becomes 0xFF0000.
    const auto rgb = static_cast<uint32_t>(ColorToRGB(color));
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Fill for pixels a paint should not touch: paint() leaves it outside the clip, and selected-only
// paints leave it wherever no selected item draws.
constexpr TColor kMarker = 0x123456;

// The caption's extent in the group's text font.
TSize caption_extent(TCustomLqListview* listview, TLqGroup* group)
{
    // The group view loads its caption font onto the control's canvas first, so the measured
    // extent can be compared with the TextRect that GroupRectArray computes.
    TCanvas* canvas = listview->Canvas();
    group->View()->LoadTextFont(group, canvas);
    return TextExtentInFont(group->Caption(), canvas->Font());
}

// The pixels of one paint.
class Picture {
public:
    // Copies each scan line of a 32-bit bitmap into one row-major vector, so the picture stays
    // valid after the bitmap is painted again or destroyed.
    explicit Picture(TBitmap& bitmap) : m_width(bitmap.Width()), m_height(bitmap.Height())
    {
        for (int y = 0; y < m_height; ++y) {
            const auto* row = static_cast<const uint32_t*>(bitmap.ScanLine(y));
            m_pixels.insert(m_pixels.end(), row, row + m_width);
        }
    }
    // Coordinates outside the picture give 0xFFFFFFFF, which no masked pixel can equal, so a check
    // against a real colour fails instead of reading past the vector. Inside the picture, the top
    // byte is dropped.
    uint32_t at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= m_width || y >= m_height
                   ? 0xFFFFFFFFu
                   : m_pixels[static_cast<size_t>(y) * m_width + x] & 0xFFFFFFu;
    }

private:
    // Size taken from the bitmap at copy time; m_pixels holds m_width times m_height values, one
    // row after another.
    int m_width;
    int m_height;
    std::vector<uint32_t> m_pixels;
};

// Makes the protected DoPaintRect and DoPaintAfter callable, so tests paint onto their own
// canvases without going through WM_PAINT.
class PaintableListview : public TLqListview {
public:
    using TCustomLqListview::DoPaintAfter;
    using TCustomLqListview::DoPaintRect;
    using TLqListview::TLqListview;
};

// What the recording view saw of one Paint call.
struct PaintCall {
    // column is null when the view is asked for the item without a column, and whole_row is the
    // flag Paint received.
    TLqItem* item;
    TLqColumn* column;
    bool whole_row;
};

// An item view that records its paints and fills the item's cell (or the cell's column
// part) with the colour in the item's Tag, when it has one.
class RecordingView : public TLqViewItem {
public:
    using TLqViewItem::TLqViewItem;
    // Shared by every RecordingView the control creates. The fixture points it at its own vector
    // in SetUp and clears it in TearDown; while it is null, paints go unrecorded.
    static std::vector<PaintCall>* calls;
    // The answer every RecordingView gives to OverlappedFocus; the fixture resets it to false
    // before each test.
    static bool overlapped;

    // One class record for the process, chained to TLqViewItem's record, holding a factory that
    // builds a RecordingView for a group. OnItemCustomView hands this record to the control.
    static TLqViewItemClass ClassInfo()
    {
        static const TLqViewItemClassInfo info{
            "RecordingView", TLqViewItem::ClassInfo(),
            [](TLqGroup* group) -> TLqViewItem* { return new RecordingView(group); }};
        return &info;
    }
    TLqViewItemClass ClassType() const override { return ClassInfo(); }
    bool OverlappedFocus() override { return overlapped; }
    // The call is recorded before anything else, so items whose Tag is 0 are still counted even
    // though they draw nothing.
    void Paint(TLqItem* item, TLqColumn* column, TCanvas* canvas, const TRect&,
               bool whole_row) override
    {
        if (calls != nullptr)
            calls->push_back({item, column, whole_row});
        if (item->Tag() == 0)
            return;
        // Without a column the whole item rectangle is filled. With a column only its horizontal
        // span is filled, at the item's height: for a column whose view rectangle runs from 100 to
        // 250, x 100 to 249 is filled.
        TRect cell = item->ViewRect();
        if (column != nullptr) {
            cell.Left = column->ViewRect().Left;
            cell.Right = column->ViewRect().Right;
        }
        canvas->Brush()->SetStyle(bsSolid);
        // The Tag holds a TColor, such as the clRed that tag_items stores.
        canvas->Brush()->SetColor(static_cast<TColor>(item->Tag()));
        canvas->FillRect(cell);
    }
};
std::vector<PaintCall>* RecordingView::calls = nullptr;
bool RecordingView::overlapped = false;

// Fixture for paints onto memory bitmaps. It uses a borderless 400 by 200 control with a window;
// RecordingView writes into this test's calls vector.
class PaintingTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;
    TOwned<PaintableListview> lv{new PaintableListview(nullptr)};
    // Filled in paint order by RecordingView; painted_items reduces it to the sequence of items.
    std::vector<PaintCall> calls;

    void SetUp() override
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, kWidth, kHeight);
        lv->HandleNeeded();
        RecordingView::calls = &calls;
        RecordingView::overlapped = false;
    }
    // Clears the shared pointer, so no paint after this fixture is gone writes into its vector.
    void TearDown() override { RecordingView::calls = nullptr; }

    // Makes the control choose RecordingView for each item in any list style. It must be called
    // before the items are painted so that their calls are recorded.
    void record_items()
    {
        lv->OnItemCustomView = [](TObject*, TLqItem*, TLqListStyle, TLqViewItemClass& view) {
            view = RecordingView::ClassInfo();
        };
    }
    // Adds one group with the given caption and the given number of items, each added with a null
    // argument.
    TLqGroup* group_with(int items, const QString& caption = QStringLiteral("Group"))
    {
        TLqGroup* group = lv->Groups()->Add(nullptr);
        group->SetCaption(caption);
        for (int i = 0; i < items; ++i)
            group->Items()->Add(nullptr);
        return group;
    }
    // Paints the rectangle (window coordinates) onto a canvas filled with the marker.
    // As in the window's paint, the rectangle starts in the control's colour: the
    // background itself adds only its image and caption.
    Picture paint(const TRect& clip, bool selected_only = false)
    {
        // The bitmap is the client size. The marker covers all of it, then the clip is filled with
        // the control colour unless only selected items are painted. In that case the marker stays
        // everywhere, so any pixel the paint leaves alone reads as kMarker.
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(lv->ClientWidth(), lv->ClientHeight());
        bitmap.Canvas()->Brush()->SetColor(kMarker);
        bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
        if (!selected_only) {
            bitmap.Canvas()->Brush()->SetColor(lv->Color());
            bitmap.Canvas()->FillRect(clip);
        }
        lv->DoPaintRect(bitmap.Canvas(), clip, selected_only);
        return Picture(bitmap);
    }
    // Paints the whole client rectangle.
    Picture paint_all(bool selected_only = false)
    {
        return paint(TRect{0, 0, lv->ClientWidth(), lv->ClientHeight()}, selected_only);
    }
    // The items from the recorded calls, in paint order, including one entry per column call.
    std::vector<TLqItem*> painted_items() const
    {
        std::vector<TLqItem*> items;
        for (const PaintCall& call : calls)
            items.push_back(call.item);
        return items;
    }
};

// The 30-high top margin holds a band rectangle from Bottom-7 to Bottom-2, 300 long. The 7 is
// thickness 3 plus twice the band margin 2. Expand button and label both end at the band
// rectangle's top, and the button starts ExpandImageIndent 4 in from the left.
TEST_F(PaintingTest, TheDefaultHeaderBandFadesFromBlueToTheWindowColourFiveToThreeRowsUp)
{
    lv->SetShowGroupMargins(true);
    TLqGroup* group = group_with(1);
    const TRect top = group->BoundsRectTopMargin();
    ASSERT_EQ(top.Height(), 30);
    TLqRectArrayObject rects;
    group->View()->GroupRectArray(group, egmeTop, top, rects);
    EXPECT_EQ(rects.BandRect, (TRect{top.Left, top.Bottom - 7, top.Left + 300, top.Bottom - 2}));
    EXPECT_EQ(rects.ExpandButtonRect.Bottom, top.Bottom - 7);
    EXPECT_EQ(rects.LabelRect.Bottom, top.Bottom - 7);
    EXPECT_EQ(rects.ExpandButtonRect.Left, top.Left + 4);

    // Only rows Bottom-5 to Bottom-3, the thickness of 3, are painted. Along each row the colour
    // moves from blue towards the window colour, so at x 150, half of 300, each channel is within
    // 2 of the midpoint.
    const Picture picture = paint_all();
    const uint32_t blue = pixel_of(TColor(0xFF0000));
    const uint32_t window = pixel_of(clWindow);
    for (int y = top.Bottom - 5; y <= top.Bottom - 3; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(picture.at(top.Left, y), blue);
        EXPECT_EQ(picture.at(top.Left + 1, y), blue) << "the first two lines take the band colour";
        const uint32_t middle = picture.at(top.Left + 150, y);
        // Shifts 0, 8 and 16 check the blue, green and red bytes separately.
        for (int shift : {0, 8, 16}) {
            const int channel = static_cast<int>((middle >> shift) & 0xFF);
            const int from = static_cast<int>((blue >> shift) & 0xFF);
            const int to = static_cast<int>((window >> shift) & 0xFF);
            EXPECT_NEAR(channel, (from + to) / 2, 2);
        }
        // Line i takes the colour of step i - 1: the last line, at the band's length,
        // is one step short of the window colour.
        const uint32_t last = picture.at(top.Left + 300, y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((last >> shift) & 0xFF),
                        static_cast<int>((window >> shift) & 0xFF), 1);
        EXPECT_NE(last, window);
    }
    // Rows Bottom-6 and Bottom-2 lie just outside the three painted rows and keep the control
    // colour.
    EXPECT_EQ(picture.at(top.Left + 20, top.Bottom - 6), pixel_of(lv->Color()));
    EXPECT_EQ(picture.at(top.Left + 20, top.Bottom - 2), pixel_of(lv->Color()));
}

// A band of length 0 or -4 leaves its first five pixels in the background colour. A plain band of
// length 50 is solid red from x 0 to 49 and stops at x 50.
TEST_F(PaintingTest, ABandWithoutLengthDrawsNothingAndAPlainBandIsSolid)
{
    lv->SetShowGroupMargins(true);
    TLqPaintInfoGroup* info = lv->GetPaintInfoGroup();
    TLqGroup* group = group_with(1, QString());
    const TRect top = group->BoundsRectTopMargin();
    const uint32_t background = pixel_of(lv->Color());
    // The group has an empty caption, so nothing of a caption lands on the sampled band pixels.
    for (int length : {0, -4}) {
        SCOPED_TRACE(length);
        info->SetBandLength(length);
        const Picture picture = paint_all();
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(picture.at(top.Left + x, top.Bottom - 4), background);
    }
    info->SetBandLength(50);
    info->SetBandBlended(false);
    info->SetBandColor(clRed);
    const Picture picture = paint_all();
    EXPECT_EQ(picture.at(top.Left, top.Bottom - 4), pixel_of(clRed));
    EXPECT_EQ(picture.at(top.Left + 49, top.Bottom - 4), pixel_of(clRed));
    EXPECT_EQ(picture.at(top.Left + 50, top.Bottom - 4), background);
    info->SetBandFullWidth(true);
    // A full-width band is drawn one margin below its rectangle's top edge: rows bottom - 3
    // to bottom - 1, from the margin's left to its right.
    const Picture full = paint_all();
    // Checks the three full-width rows at both ends of the margin.
    for (int y = top.Bottom - 3; y < top.Bottom; ++y) {
        EXPECT_EQ(full.at(top.Left, y), pixel_of(clRed)) << y;
        EXPECT_EQ(full.at(top.Right - 1, y), pixel_of(clRed)) << y;
    }
    // Row Bottom-4, which the shorter band used, is background at the right end once the band is
    // full width.
    EXPECT_EQ(full.at(top.Right - 1, top.Bottom - 4), background);
}

// Left and right margins 20 wide plus a visible footer, with a solid red band. Each side band runs
// from the header band's top to one pixel above the footer band's bottom. The left band starts 8
// in from the left edge; the right band ends 8 in from the right edge.
TEST_F(PaintingTest, SideMarginsCarryBracketsFromTheHeaderBandToTheFooterBand)
{
    lv->SetShowGroupMargins(true);
    TLqPaintInfoGroup* info = lv->GetPaintInfoGroup();
    info->MarginLeft()->SetVisible(true);
    info->MarginLeft()->SetSize(20);
    info->MarginRight()->SetVisible(true);
    info->MarginRight()->SetSize(20);
    info->MarginBottom()->SetVisible(true);
    info->SetBandBlended(false);
    info->SetBandColor(clRed);
    TLqGroup* group = group_with(3);

    TLqRectArrayObject top;
    TLqRectArrayObject bottom;
    TLqRectArrayObject left;
    TLqRectArrayObject right;
    TLqViewGroup* view = group->View();
    view->GroupRectArray(group, egmeTop, group->BoundsRectTopMargin(), top);
    view->GroupRectArray(group, egmeBottom, group->BoundsRectBottomMargin(), bottom);
    const TRect left_margin = group->BoundsRectLeftMargin();
    const TRect right_margin = group->BoundsRectRightMargin();
    view->GroupRectArray(group, egmeLeft, left_margin, left);
    view->GroupRectArray(group, egmeRight, right_margin, right);
    EXPECT_EQ(left.BandRect, (TRect{left_margin.Left + 8, top.BandRect.Top, left_margin.Right,
                                    bottom.BandRect.Bottom - 1}));
    EXPECT_EQ(right.BandRect, (TRect{right_margin.Left, top.BandRect.Top, right_margin.Right - 8,
                                     bottom.BandRect.Bottom - 1}));
    // For egmeBackground the array carries the group's whole view rectangle and its background
    // rectangle, and no band.
    TLqRectArrayObject whole;
    view->GroupRectArray(group, egmeBackground, group->ViewRect(), whole);
    EXPECT_EQ(whole.GroupRect, group->ViewRect());
    EXPECT_EQ(whole.BackGndRect, group->BoundsRectBkGnd());
    EXPECT_TRUE(whole.BandRect.IsEmpty());

    const Picture picture = paint_all();
    const uint32_t red = pixel_of(clRed);
    const TRect& band = left.BandRect;
    // A row halfway down the side band, away from the curved ends.
    const int mid_y = (band.Top + band.Bottom) / 2;
    // The left bracket: its upright three pixels thick at the band's left, its arms
    // from the curve to the band's right end, its corners rounded.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(picture.at(band.Left + c, mid_y), red) << c;
    EXPECT_NE(picture.at(band.Left + 3, mid_y), red);
    // On the band's top row the arm is red at x Right, and one row down the curve is red at
    // Left+4, while the outer corner pixel at Left,Top stays unpainted.
    EXPECT_EQ(picture.at(band.Right, band.Top), red);
    EXPECT_EQ(picture.at(band.Left + 4, band.Top + 1), red);
    EXPECT_NE(picture.at(band.Left, band.Top), red) << "the corner is rounded";
    // The right bracket mirrors it.
    const TRect& mirror = right.BandRect;
    // The right bracket's upright is at its Right edge, and its arm reaches Left on the top row,
    // with the outer corner at Right,Top unpainted.
    EXPECT_EQ(picture.at(mirror.Right, mid_y), red);
    EXPECT_EQ(picture.at(mirror.Left, mirror.Top), red);
    EXPECT_NE(picture.at(mirror.Right, mirror.Top), red);
}

TEST_F(PaintingTest, ACollapsedGroupShowsThePlusAndAnExpandedOneTheMinus)
{
    lv->SetShowGroupMargins(true);
    TLqGroup* group = group_with(2);
    TLqRectArrayObject rects;
    group->View()->GroupRectArray(group, egmeTop, group->BoundsRectTopMargin(), rects);
    const TRect& button = rects.ExpandButtonRect;
    // x and y centre the 9-pixel image in the button rectangle. With a width of 10, the image
    // starts (10-9)/2 = 0 pixels in.
    EXPECT_EQ(button.Width(), 9 + 1) << "the 9-pixel image and one pixel per 96 dpi";
    const int x = button.Left + (button.Width() - 9) / 2;
    const int y = button.Top + (button.Height() - 9) / 2;
    const Picture expanded = paint_all();
    // The expanded group shows the collapse image: black centre, white where the upright bar would
    // be, and 0x808080 at the image's top left corner.
    EXPECT_EQ(expanded.at(x + 4, y + 4), 0u);
    EXPECT_EQ(expanded.at(x + 4, y + 2), 0xFFFFFFu) << "a minus";
    EXPECT_EQ(expanded.at(x, y), pixel_of(TColor(0x808080)));

    // Collapsed, the expand image is drawn, and its upright bar makes x+4, y+2 black.
    group->SetExpanded(false);
    const Picture collapsed = paint_all();
    EXPECT_EQ(collapsed.at(x + 4, y + 2), 0u) << "a plus";

    // The control's own images win over the built-in ones.
    TBitmap own;
    own.SetPixelFormat(pf32bit);
    own.SetSize(9, 9);
    own.Canvas()->Brush()->SetColor(clLime);
    own.Canvas()->FillRect(TRect{0, 0, 9, 9});
    lv->SetGroupExpandButton(&own);
    EXPECT_EQ(paint_all().at(x + 4, y + 2), pixel_of(clLime));
}

TEST_F(PaintingTest, ASelectedGroupHasItsCaptionOnTheHighlightAndItsImageFromTheList)
{
    lv->SetShowGroupMargins(true);
    // An image list with one 8 by 8 blue image, used for group images.
    vistrel::listview::test::OneImageList images(8, 8, clBlue);
    ASSERT_EQ(images.List()->Count(), 1);
    lv->SetImagesGroup(images.List());
    TLqGroup* group = group_with(1, QStringLiteral("Drawings"));
    group->SetImageIndex(0);
    group->SetSelected(true);
    ASSERT_TRUE(group->Selected());

    TLqRectArrayObject rects;
    group->View()->GroupRectArray(group, egmeTop, group->BoundsRectTopMargin(), rects);
    // IconRect is the image width, ImageIndent 2 after the check rectangle; the label starts
    // CaptionIndent 4 after the icon, and TextRect is exactly the measured caption extent.
    EXPECT_EQ(rects.IconRect.Width(), 8);
    EXPECT_EQ(rects.IconRect.Left, rects.CheckRect.Right + 2);
    EXPECT_EQ(rects.LabelRect.Left, rects.IconRect.Right + 4);
    const TSize extent = caption_extent(lv.get(), group);
    EXPECT_EQ(rects.TextRect.Width(), extent.cx);
    EXPECT_EQ(rects.TextRect.Height(), extent.cy) << "the measured height";

    const Picture picture = paint_all();
    const TRect& text = rects.TextRect;
    // The highlight reaches two pixels beyond the text rectangle: clHighlight at Left-2, the
    // control colour at Left-3.
    EXPECT_EQ(picture.at(text.Left - 2, text.Top - 2), pixel_of(clHighlight));
    EXPECT_EQ(picture.at(text.Left - 3, text.Top - 2), pixel_of(lv->Color()));
    const TRect& icon = rects.IconRect;
    // The image is centred vertically in IconRect. For a rectangle 20 high, its top would be
    // (20-8)/2 = 6 pixels down.
    const int icon_top = icon.Top + (icon.Height() - 8) / 2;
    EXPECT_EQ(picture.at(icon.Left, icon_top), pixel_of(clBlue));
    EXPECT_EQ(picture.at(icon.Left + 7, icon_top + 7), pixel_of(clBlue));
    EXPECT_NE(picture.at(icon.Left, icon_top - 1), pixel_of(clBlue));
    // Detaches the image list before it goes out of scope at the end of the test.
    lv->SetImagesGroup(nullptr);
}

// For each direction, every pixel of the mark's rectangle grown by one on each side is checked:
// red exactly where the mark should be and nowhere else.
TEST_F(PaintingTest, AVerticalInsertMarkIsAStemOfThreeColumnsWithBarsOfThreeAndFourRows)
{
    TLqInsertMark* mark = lv->DragManager()->InsertMark();
    mark->SetEnabled(true);
    mark->SetVisible(true);
    mark->SetColor(clRed);
    const struct {
        TLqInsertMarkerDir dir;
        TRect rect;
    } rows[] = {{dmdVert, TRect{20, 10, 29, 40}}, {dmdHorz, TRect{20, 10, 60, 19}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dir == dmdVert ? "vertical" : "horizontal");
        mark->SetDropMarkerDir(row.dir);
        mark->SetDisplayRect(row.rect);
        const Picture picture = paint_all();
        const TRect& r = row.rect;
        for (int y = r.Top - 1; y <= r.Bottom; ++y)
            for (int x = r.Left - 1; x <= r.Right; ++x) {
                // Along the mark (a) and across it (b), relative to its start.
                const bool vertical = row.dir == dmdVert;
                const int a = vertical ? y - r.Top : x - r.Left;
                const int b = vertical ? x - r.Left : y - r.Top;
                const int along = vertical ? r.Height() : r.Width();
                const int across = vertical ? r.Width() : r.Height();
                const bool inside = a >= 0 && a < along && b >= 0 && b < across;
                // The stem is across-offsets 3 to 5, the middle three of 9. The near bar is
                // along-offsets 0 to 2 and the far bar the last four: for a length of 30, offsets
                // 26 to 29.
                const bool stem = b >= 3 && b <= 5;
                const bool near_bar = a <= 2;
                const bool far_bar = a >= along - 4;
                const bool expected = inside && (stem || near_bar || far_bar);
                EXPECT_EQ(picture.at(x, y) == pixel_of(clRed), expected) << x << "," << y;
            }
    }
    // Once hidden, the mark leaves 24,20, a point on the vertical stem, unpainted.
    mark->SetVisible(false);
    EXPECT_NE(paint_all().at(24, 20), pixel_of(clRed));
}

// In the default icon view, 20 items sit in rows of five. Only items whose view rectangles meet
// the clip 80,80,150,120 are painted, in item order.
TEST_F(PaintingTest, OnlyTheItemsInThePaintRectangleArePainted)
{
    record_items();
    TLqGroup* group = group_with(20);
    // Item 4 still on the first row and item 5 below it confirm five items per row at a width of
    // 400.
    ASSERT_EQ(group->Item(4)->ViewRect().Top, 0);
    ASSERT_GT(group->Item(5)->ViewRect().Top, 0) << "five icons to a row";
    const TRect clip{80, 80, 150, 120};
    paint(clip);
    std::vector<TLqItem*> expected;
    for (int i = 0; i < group->ItemCount(); ++i)
        if (LqIntersects(group->Item(i)->ViewRect(), clip))
            expected.push_back(group->Item(i));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(painted_items(), expected);
}

// Selected-only paints items 1 and 4 and nothing else. The unselected item 0 and the top left
// corner, under the group band and the insert mark, keep the marker.
TEST_F(PaintingTest, SelectedOnlyPaintsTheSelectedItemsAndNothingElse)
{
    record_items();
    lv->SetShowGroupMargins(true);
    lv->Selection()->SetMultiSelect(true);
    TLqGroup* group = group_with(6);
    for (int i = 0; i < group->ItemCount(); ++i)
        group->Item(i)->SetTag(clRed);
    group->Item(1)->SetSelected(true);
    group->Item(4)->SetSelected(true);
    TLqInsertMark* mark = lv->DragManager()->InsertMark();
    mark->SetEnabled(true);
    mark->SetVisible(true);
    // A mark at the top left corner, so the check at 4,2 shows that selected-only skips it.
    mark->SetDisplayRect(TRect{0, 0, 9, 30});

    const Picture picture = paint_all(true);
    EXPECT_EQ(painted_items(), (std::vector<TLqItem*>{group->Item(1), group->Item(4)}));
    const TRect selected = group->Item(1)->ViewRect();
    const TRect other = group->Item(0)->ViewRect();
    EXPECT_EQ(picture.at(selected.Left + 2, selected.Top + 2), pixel_of(clRed));
    EXPECT_EQ(picture.at(other.Left + 2, other.Top + 2), pixel_of(kMarker));
    EXPECT_EQ(picture.at(4, 2), pixel_of(kMarker)) << "no background, group band or mark";
}

// With OverlappedFocus true, the focused item 1 is held back and painted after the others, giving
// the order 0, 2, 1.
TEST_F(PaintingTest, AnOverlappingFocusedItemIsPaintedLast)
{
    record_items();
    RecordingView::overlapped = true;
    TLqGroup* group = group_with(3);
    group->Item(1)->SetFocused(true);
    ASSERT_TRUE(group->Item(1)->Focused());
    paint_all();
    EXPECT_EQ(painted_items(),
              (std::vector<TLqItem*>{group->Item(0), group->Item(2), group->Item(1)}));
}

// A report of 30 rows under a visible header with columns 100 and 150 wide.
class ReportPaintingTest : public PaintingTest {
protected:
    // The report's one group of 30 items, set in SetUp.
    TLqGroup* group = nullptr;
    // Header height read once the header is visible; in window coordinates, each row is drawn this
    // many pixels lower than its view rectangle.
    int header = 0;

    // Report view and visible header first, then two columns of 100 and 150 inside BeginUpdate and
    // EndUpdate. Items are added after the columns and Rebuild lays them out, so each row spans
    // both columns.
    void SetUp() override
    {
        PaintingTest::SetUp();
        record_items();
        lv->SetView(elsReport);
        lv->Header()->SetVisible(true);
        header = lv->Header()->Height();
        // Two columns in place of the one the control made itself at its first size change.
        lv->BeginUpdate();
        TLqColumns* columns = lv->Header()->Columns();
        columns->Clear(true);
        columns->Add(nullptr)->SetWidth(100);
        columns->Add(nullptr)->SetWidth(150);
        lv->EndUpdate();
        group = group_with(30);
        lv->Groups()->Rebuild(true);
    }
    // The column at the given index in the header's columns.
    TLqColumn* column(int index) const { return lv->Header()->Columns()->Items(index); }
    // Gives each item the colour RecordingView fills its cells with.
    void tag_items(TColor color)
    {
        for (int i = 0; i < group->ItemCount(); ++i)
            group->Item(i)->SetTag(color);
    }
};

// After scrolling 40 down, the header is still drawn at rows 0 to header-1, and the first row
// visible below it is painted red.
TEST_F(ReportPaintingTest, RowsScrollBeneathAHeaderThatStaysInPlace)
{
    tag_items(clRed);
    lv->Scrollbars()->Scroll(0, 40);
    const int offset = lv->Scrollbars()->OffsetY();
    ASSERT_GT(offset, 0);
    const Picture picture = paint_all();
    // The button's face inside its two-pixel edges; the band right of the columns.
    for (int y = 2; y < header - 2; ++y)
        EXPECT_EQ(picture.at(50, y), pixel_of(clBtnFace)) << "header row " << y;
    for (int y = 0; y < header; ++y)
        EXPECT_EQ(picture.at(300, y), pixel_of(clBtnFace)) << "header row " << y;
    EXPECT_EQ(picture.at(50, header), pixel_of(clRed)) << "the first row below the header";
    EXPECT_EQ(picture.at(300, header), pixel_of(lv->Color())) << "right of the columns";

    // Each row in the rectangle is painted cell by cell, column by column.
    const TRect viewport{0, offset - header, lv->ClientWidth(), offset - header + kHeight};
    std::vector<TLqItem*> rows;
    for (int i = 0; i < group->ItemCount(); ++i) {
        const TRect& cell = group->Item(i)->ViewRect();
        // An item counts when its rectangle overlaps the viewport, even by one row.
        if (cell.Top < viewport.Bottom && viewport.Top < cell.Bottom)
            rows.push_back(group->Item(i));
    }
    // Two calls per visible row, one per column, column 0 first, rows in order, and none with
    // whole_row set.
    ASSERT_EQ(calls.size(), rows.size() * 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(calls[2 * i].item, rows[i]);
        EXPECT_EQ(calls[2 * i].column, column(0));
        EXPECT_EQ(calls[2 * i + 1].column, column(1));
        EXPECT_FALSE(calls[2 * i].whole_row || calls[2 * i + 1].whole_row);
    }
}

// A paint clipped to the header band draws the button faces at x 50 and 150 and fills the band at
// x 300 beyond the columns. The row below the header stays at the marker.
TEST_F(ReportPaintingTest, APaintOfTheHeaderBandAlonePaintsNoRow)
{
    tag_items(clRed);
    const Picture picture = paint(TRect{0, 0, kWidth, header});
    for (int x : {50, 150})
        for (int y = 2; y < header - 2; ++y)
            EXPECT_EQ(picture.at(x, y), pixel_of(clBtnFace)) << x << "," << y;
    for (int y = 0; y < header; ++y)
        EXPECT_EQ(picture.at(300, y), pixel_of(clBtnFace)) << "300," << y;
    EXPECT_EQ(picture.at(50, header + 2), pixel_of(kMarker)) << "nothing outside the rectangle";
}

// With full-row select, the selected row's first cell is painted with whole_row true for column 0,
// and its second cell with whole_row false for column 1.
TEST_F(ReportPaintingTest, ASelectedRowWithFullRowSelectPaintsItsFirstCellAcrossTheRow)
{
    lv->Selection()->SetFullRowSelect(true);
    group->Item(2)->SetSelected(true);
    ASSERT_TRUE(group->Item(2)->Selected());
    paint_all();
    std::vector<PaintCall> row;
    for (const PaintCall& call : calls)
        if (call.item == group->Item(2))
            row.push_back(call);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_TRUE(row[0].whole_row);
    EXPECT_EQ(row[0].column, column(0));
    EXPECT_FALSE(row[1].whole_row);
    EXPECT_EQ(row[1].column, column(1));
}

// A focused row of a focused control with full-row selection is framed by dots across its
// whole width, here as wide as a column held at the header's extent: the frame shows along
// the row in the window, and drawing it looks at no more of it than shows.
TEST_F(ReportPaintingTest, TheFocusFrameOfARowAsWideAsTheHeaderCostsWhatShows)
{
    // Column 1 at the largest int width pushes the row's right edge beyond 2 to the 29th. The
    // bound below is the window's perimeter, twice the client width plus height.
    column(1)->SetWidth(std::numeric_limits<int>::max());
    ASSERT_GT(group->Item(2)->ViewRect().Right, 1 << 29);
    lv->Selection()->SetFullRowSelect(true);
    lv->SetFocus();
    ASSERT_TRUE(lv->Focused());
    group->Item(2)->SetFocused(true);
    ASSERT_TRUE(group->Item(2)->Focused());
    // Counter read before the paint, so the difference is what this paint visited.
    const uint64_t visited = platform::test::FocusRectPixelsVisited();
    const Picture picture = paint_all();
    EXPECT_LE(platform::test::FocusRectPixelsVisited() - visited,
              static_cast<uint64_t>(2 * (lv->ClientWidth() + lv->ClientHeight())));
    // The row's top edge out to the window's right edge, every other pixel inverted from
    // the window colour to black.
    const int y = group->Item(2)->ViewRect().Top - lv->Scrollbars()->OffsetY() + header;
    for (int x = lv->ClientWidth() / 2; x < lv->ClientWidth(); ++x) {
        // Pixels where x + y is even are black and the others keep the control colour. At y 60, x
        // 200 is black and x 201 keeps the colour.
        EXPECT_EQ(picture.at(x, y), (x + y) % 2 == 0 ? 0u : pixel_of(lv->Color())) << x;
    }
}

// Column 1 spans x 100 to 249, so a yellow background colour shows at 150 and 249 but not at 250.
// Column 0 has no colour and no band, and the header row is the same as in a paint without the
// colour.
TEST_F(ReportPaintingTest, ColumnBandsFillUnderColumnsWithAColourOrTheHighlightedFocus)
{
    const Picture plain = paint_all();
    column(1)->SetBkGndColor(clYellow);
    const Picture picture = paint_all();
    EXPECT_EQ(picture.at(150, 100), pixel_of(clYellow));
    EXPECT_EQ(picture.at(249, 100), pixel_of(clYellow));
    EXPECT_EQ(picture.at(250, 100), pixel_of(lv->Color()));
    EXPECT_EQ(picture.at(50, 100), pixel_of(lv->Color())) << "a column without colour has no band";
    EXPECT_EQ(picture.at(150, header - 1), plain.at(150, header - 1)) << "not over the header";
    // From one row below the top of the view, within the group's background.
    const int top = std::max(1, group->BoundsRectBkGnd().Top) + header;
    EXPECT_NE(picture.at(150, top - 1), pixel_of(clYellow));
    EXPECT_EQ(picture.at(150, top), pixel_of(clYellow));

    // With HilightFocused on and column 0 focused, column 0 is filled with 0xF7F7F7 under its
    // rows.
    lv->GetPaintInfoColumn()->SetHilightFocused(true);
    column(0)->SetFocused(true);
    ASSERT_TRUE(column(0)->Focused());
    EXPECT_EQ(paint_all().at(50, 100), pixel_of(TColor(0xF7F7F7)));
}

TEST_F(ReportPaintingTest, GridLinesRunUnderEachRowAndAtEachColumnsRightEdge)
{
    TLqPaintInfoItem* info = lv->GetPaintInfoItem();
    info->SetGridLineColor(clRed);
    const Picture without = paint_all();
    // Item 0's last row in window coordinates, where its grid line lies.
    const int y = group->Item(0)->ViewRect().Bottom - 1 + header;
    EXPECT_NE(without.at(50, y), pixel_of(clRed));

    // Lines run across the whole window width at each row's last row, and upright at x 100 and
    // 250, the right edges of column 0 (0 to 99) and column 1 (100 to 249). None is drawn at 99 or
    // over the header.
    info->SetGridLines(true);
    const Picture picture = paint_all();
    EXPECT_EQ(picture.at(50, y), pixel_of(clRed));
    EXPECT_EQ(picture.at(lv->ClientWidth() - 1, y), pixel_of(clRed)) << "across the window";
    EXPECT_NE(picture.at(50, y - 1), pixel_of(clRed));
    EXPECT_EQ(picture.at(100, y - 5), pixel_of(clRed));
    EXPECT_EQ(picture.at(250, y - 5), pixel_of(clRed));
    EXPECT_NE(picture.at(99, y - 5), pixel_of(clRed));
    EXPECT_EQ(picture.at(100, header - 1), without.at(100, header - 1)) << "not over the header";
}

// A film strip without captions, three thumbnails in flat colours and the middle one
// selected, matches the picture kept in the test data. No text is drawn, so the picture
// does not depend on the fonts. A missing picture is written (and the test skipped), to
// be checked in.
TEST_F(PaintingTest, ACaptionlessFilmStripWithOneSelectedItemMatchesItsPicture)
{
    // LISTVIEW_TEST_DATA_DIR comes from the build and names the folder holding the stored picture.
    const QString path = QStringLiteral(LISTVIEW_TEST_DATA_DIR "/listview_film_strip.png");
    lv->SetBounds(0, 0, 250, 120);
    lv->SetView(elsFilmStrip);
    lv->GetPaintInfoItem()->SetHideCaption(true);
    // One flat colour per item index, taken modulo 3.
    const TColor fills[] = {0x3050C0, 0x40A040, 0xB06020};
    // Replaces each thumbnail with a solid fill of its rectangle; do_default false skips the
    // built-in thumbnail drawing.
    lv->OnItemThumbnailDraw = [&fills](TObject*, TLqItem* item, TCanvas* canvas, const TRect& rect,
                                       TLqAlphaBlender*, bool& do_default) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(fills[item->Index() % 3]);
        canvas->FillRect(rect);
        do_default = false;
    };
    TLqGroup* group = group_with(3);
    group->Item(1)->SetSelected(true);
    ASSERT_TRUE(group->Item(1)->Selected());

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(lv->ClientWidth(), lv->ClientHeight());
    bitmap.Canvas()->Brush()->SetColor(lv->Color()); // as the window's paint starts
    bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
    lv->DoPaintRect(bitmap.Canvas(), TRect{0, 0, bitmap.Width(), bitmap.Height()}, false);
    // Copies the bitmap into an opaque QImage, forcing alpha to 0xFF, so that saving and comparing
    // use the same format.
    QImage painted(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = static_cast<const uint32_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x)
            painted.setPixel(x, y, 0xFF000000u | (row[x] & 0xFFFFFFu));
    }
    QImage golden;
    // When no stored picture can be loaded, the paint is written to the path and the test is
    // skipped, so the first run creates the reference.
    if (!golden.load(path)) {
        ASSERT_TRUE(painted.save(path));
        GTEST_SKIP() << "wrote " << path.toStdString() << "; check it in";
    }
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(golden.size(), painted.size());
    // Counts every differing pixel but reports only the first five, to keep the output short.
    int differing = 0;
    for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x)
            if ((golden.pixel(x, y) & 0xFFFFFFu) != (painted.pixel(x, y) & 0xFFFFFFu)) {
                if (++differing <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex
                                  << (painted.pixel(x, y) & 0xFFFFFFu) << " instead of "
                                  << (golden.pixel(x, y) & 0xFFFFFFu);
            }
    EXPECT_EQ(differing, 0);
}

TEST_F(PaintingTest, TheHeaderPlacesCheckBoxAndCaptionAndTheFooterItsOwnCaption)
{
    lv->SetShowGroupMargins(true);
    TLqPaintInfoGroup* info = lv->GetPaintInfoGroup();
    info->SetCheckType(ectBox);
    info->MarginBottom()->SetVisible(true);
    info->MarginBottom()->SetCaption(QStringLiteral("A much longer footer caption"));
    info->MarginBottom()->SetAlignment(taRightJustify);
    TLqGroup* group = group_with(2, QStringLiteral("Head"));
    TLqViewGroup* view = group->View();

    TLqRectArrayObject top;
    const TRect header = group->BoundsRectTopMargin();
    view->GroupRectArray(group, egmeTop, header, top);
    // Thickness 3 plus a band margin of 2 on each side. Check box and caption are centred in the
    // margin height less this: for a 30-high header and a 13-high check box, (30 - 20)/2 = 5 below
    // the top.
    const int band = 3 + 2 * 2;
    // The check box follows the expand button by 2 pixels and has a width.
    EXPECT_EQ(top.CheckRect.Left, top.ExpandButtonRect.Right + 2);
    EXPECT_EQ(top.CheckRect.Top,
              header.Top + (header.Height() - (band + top.CheckRect.Height())) / 2);
    EXPECT_GT(top.CheckRect.Width(), 0);
    EXPECT_EQ(top.IconRect.Left, top.CheckRect.Right) << "no image: an empty icon place";
    EXPECT_EQ(top.LabelRect.Left, top.IconRect.Right + 4);
    const TSize head = caption_extent(lv.get(), group);
    EXPECT_EQ(top.TextRect.Width(), head.cx);
    EXPECT_EQ(top.TextRect.Top, header.Top + (header.Height() - (band + head.cy)) / 2);

    // The footer has no expand button or check box and lays out its own caption.
    TLqRectArrayObject bottom;
    // The footer rectangle is laid out with egmeBottom: no expand button and no check box, only
    // the footer's own caption.
    const TRect footer = group->BoundsRectBottomMargin();
    view->GroupRectArray(group, egmeBottom, footer, bottom);
    EXPECT_EQ(bottom.ExpandButtonRect.Width(), 0);
    EXPECT_EQ(bottom.CheckRect.Width(), 0);
    TCanvas* canvas = lv->Canvas();
    view->LoadTextFont(group, canvas);
    const TSize foot = TextExtentInFont(info->MarginBottom()->Caption(), canvas->Font());
    // The text is the caption's extent, cut to the label width when longer, and being
    // right-justified it ends at the label's right edge.
    EXPECT_EQ(bottom.TextRect.Width(), std::min(foot.cx, bottom.LabelRect.Width()));
    EXPECT_EQ(bottom.TextRect.Right, bottom.LabelRect.Right) << "right-aligned";
}

TEST_F(PaintingTest, WithoutGroupMarginsNothingOfThemIsPainted)
{
    // Group margins are off, as the control starts: the top margin is empty, and items start at
    // the group's top.
    TLqGroup* group = group_with(2);
    EXPECT_TRUE(group->BoundsRectTopMargin().IsEmpty());
    EXPECT_EQ(group->ViewRect().Top, group->ClientRect().Top);
    // Every seventh column of the first 30 rows is free of the blue band colour.
    const Picture picture = paint_all();
    for (int x = 0; x < 300; x += 7)
        for (int y = 0; y < 30; ++y)
            ASSERT_NE(picture.at(x, y), pixel_of(TColor(0xFF0000))) << x << "," << y;
}

// DoPaintAfter passes its rectangle unchanged to OnAfterPaint, once per call.
TEST_F(PaintingTest, AfterPaintRaisesOnAfterPaintWithTheClipRectangle)
{
    TRect heard{};
    int calls_heard = 0;
    lv->OnAfterPaint = [&](TObject*, TCanvas*, const TRect& clip) {
        heard = clip;
        ++calls_heard;
    };
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(20, 20);
    lv->DoPaintAfter(bitmap.Canvas(), TRect{1, 2, 3, 4});
    EXPECT_EQ(calls_heard, 1);
    EXPECT_EQ(heard, (TRect{1, 2, 3, 4}));
}

// A window origin moved to 5,-header beforehand is still in place after ClipHeader. A fill well
// beyond the bitmap then reaches row header but not row header-1; the origin is reset to 0,0
// before the pixels are read.
TEST_F(PaintingTest, ClipHeaderKeepsTheHeaderBandOutAndTheWindowOriginAsItWas)
{
    lv->SetView(elsReport);
    lv->Header()->SetVisible(true);
    const int header = lv->Header()->Height();
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(lv->ClientWidth(), lv->ClientHeight());
    TCanvas* canvas = bitmap.Canvas();
    HDC dc = canvas->Handle();
    SetWindowOrgEx(dc, 5, -header, nullptr);
    lv->ClipHeader(canvas, true);
    POINT origin{};
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 5);
    EXPECT_EQ(origin.y, -header);
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(TRect{-100, -100, 1000, 1000});
    SetWindowOrgEx(dc, 0, 0, nullptr);
    const Picture picture(bitmap);
    EXPECT_NE(picture.at(10, header - 1), pixel_of(clRed));
    EXPECT_EQ(picture.at(10, header), pixel_of(clRed));

    // Outside the report and grid views the header takes no part: nothing is cut.
    lv->SetView(elsIcon);
    // In icon view, ClipHeader cuts nothing, so a fill from the top reaches row 0.
    lv->ClipHeader(canvas, true);
    canvas->FillRect(TRect{0, 0, 50, 50});
    EXPECT_EQ(Picture(bitmap).at(10, 0), pixel_of(clRed));
}

// WM_ERASEBKGND returns 1, which tells Windows the background is handled. The marker-filled bitmap
// passed as the device context keeps its pixels.
TEST_F(PaintingTest, EraseBackgroundAnswersOneAndLeavesThePixels)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(10, 10);
    bitmap.Canvas()->Brush()->SetColor(kMarker);
    bitmap.Canvas()->FillRect(TRect{0, 0, 10, 10});
    const LRESULT result = SendMessageW(lv->Handle(), WM_ERASEBKGND,
                                        reinterpret_cast<WPARAM>(bitmap.Canvas()->Handle()), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Picture(bitmap).at(5, 5), pixel_of(kMarker));
}

}

}
