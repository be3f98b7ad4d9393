// Pens, brushes, fonts and the canvas, drawing into bitmaps.

#include "framework/graphics.h"
#include "platform/gdi_support.h"
#include "platform/kernel.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace canvas_tests {

using namespace fw;

namespace {

// The stored files of the list-view and the drawings keep these ordinals.
static_assert(pmCopy == 4 && pmNotXor == 15);
// A change to any of these enumerators breaks the build here rather than misreading stored values
// later.
static_assert(psSolid == 0 && psDot == 2 && psClear == 5);
static_assert(bsSolid == 0 && bsClear == 1);

// Makes a bitmap of the given size painted entirely in one colour through its own canvas, so each
// test starts from known pixels; the caller owns the result.
std::unique_ptr<TBitmap> filled_bitmap(int width, int height, TColor color)
{
    auto bitmap = std::make_unique<TBitmap>();
    // The 32-bit format gives each scan line one uint32_t per pixel, which is the layout pixels_of
    // and pixel read directly.
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(width, height);
    bitmap->Canvas()->Brush()->SetColor(color);
    bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
    return bitmap;
}

// Copies every pixel row by row, top to bottom, into one vector of Height times Width values, so a
// 40 by 30 bitmap gives 1200 values; two snapshots can then be compared as whole images.
std::vector<uint32_t> pixels_of(TBitmap& bitmap)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = static_cast<const uint32_t*>(bitmap.ScanLine(y));
        pixels.insert(pixels.end(), row, row + bitmap.Width());
    }
    return pixels;
}

// Pixels as the scan lines hold them: 0x00RRGGBB.
uint32_t pixel(TBitmap& bitmap, int x, int y)
{
    // The top byte is dropped so only the colour channels are compared, and red reads 0xFF0000; x
    // and y are not checked and must lie inside the bitmap.
    return static_cast<const uint32_t*>(bitmap.ScanLine(y))[x] & 0x00FFFFFFu;
}

}

TEST(Fonts, SizeAndHeightConvertAt96PixelsPerInch)
{
    TFont font;
    // A fresh font starts at height -11, which reads back as size 8.
    EXPECT_EQ(font.Height(), -11);
    EXPECT_EQ(font.Size(), 8);
    const struct {
        int size;
        int height;
    } cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {1, -1}};
    for (const auto& c : cases) {
        font.SetSize(c.size);
        EXPECT_EQ(font.Height(), c.height) << c.size;
        EXPECT_EQ(font.Size(), c.size) << c.size;
    }
    // A cell height (positive) reads back as a negative size.
    font.SetHeight(16);
    // 16 * 72 / 96 is exactly 12, and the sign flips because the height given was positive.
    EXPECT_EQ(font.Size(), -12);
}

TEST(GraphicsObjects, OnChangeFiresForRealChangesAndAssignCopies)
{
    TPen pen;
    int changes = 0;
    // Each notification must name the pen itself as its sender.
    pen.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &pen);
        ++changes;
    };
    pen.SetColor(clBlack); // unchanged
    pen.SetColor(clRed);
    pen.SetWidth(0); // taken as 1: unchanged
    pen.SetMode(pmNotXor);
    // Only the red colour and the NotXor mode changed anything, so exactly two calls.
    EXPECT_EQ(changes, 2);

    TPen copy;
    copy.Assign(&pen);
    EXPECT_EQ(copy.Color(), clRed);
    EXPECT_EQ(copy.Mode(), pmNotXor);

    TBrush brush;
    brush.SetStyle(bsClear);
    brush.SetColor(clRed);
    EXPECT_EQ(brush.Style(), bsSolid) << "a colour makes a clear brush solid";

    TFont font;
    TFont other;
    other.SetName(QStringLiteral("Calibri"));
    other.SetHeight(-13);
    other.SetStyle({fsBold});
    other.SetColor(clNavy);
    font.Assign(&other);
    EXPECT_EQ(font.Name(), QStringLiteral("Calibri"));
    EXPECT_EQ(font.Height(), -13);
    EXPECT_TRUE(font.Style().Contains(fsBold));
    EXPECT_EQ(font.Color(), clNavy);
    // A pen is not a font, so Assign throws EConvertError instead of copying.
    EXPECT_THROW(font.Assign(&pen), EConvertError);
}

// Assign, like the setters, tells its listeners only of a change, and a font that takes
// another colour alone keeps its GDI font.
TEST(Canvas, AssigningAnEqualObjectIsNoChange)
{
    int changes = 0;
    const auto count = [&](TObject*) { ++changes; };
    TPen pen;
    TPen red_pen;
    red_pen.SetColor(clRed);
    pen.OnChange = count;
    pen.Assign(&red_pen);
    pen.Assign(&red_pen);
    EXPECT_EQ(changes, 1);

    changes = 0;
    TBrush brush;
    TBrush clear_brush;
    clear_brush.SetStyle(bsClear);
    brush.OnChange = count;
    brush.Assign(&clear_brush);
    brush.Assign(&clear_brush);
    EXPECT_EQ(changes, 1);

    changes = 0;
    TFont font;
    TFont other;
    font.OnChange = count;
    font.Assign(&other);
    // Two default fonts are equal, so this Assign fires nothing.
    EXPECT_EQ(changes, 0);
    // The handle is kept to show that a change of colour alone does not rebuild the GDI font.
    const HFONT handle = font.Handle();
    other.SetColor(clNavy);
    font.Assign(&other);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(font.Color(), clNavy);
    EXPECT_EQ(font.Handle(), handle) << "the colour is the DC's, not the font's";
    other.SetHeight(-20);
    font.Assign(&other);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(font.Height(), -20);
    LOGFONTA record{};
    // The LOGFONT is read back from GDI to prove the new height reached the handle, not just the
    // property.
    ASSERT_NE(GetObjectA(font.Handle(), sizeof record, &record), 0);
    EXPECT_EQ(record.lfHeight, -20);
}

TEST(Canvas, HandleSelectsTheCurrentPenBrushAndFont)
{
    TBitmap bitmap;
    bitmap.SetSize(8, 8);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Pen()->SetColor(0x123456);
    canvas->Pen()->SetWidth(3);
    canvas->Pen()->SetMode(pmNotXor);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->Font()->SetName(QStringLiteral("Courier New"));
    canvas->Font()->SetHeight(-20);
    canvas->Font()->SetColor(clRed);

    // Handle must bring the DC up to date with everything set above: pen colour, width and mode,
    // brush and background colour, font and text colour.
    HDC dc = canvas->Handle();
    LOGPEN pen{};
    ASSERT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen),
              static_cast<int>(sizeof pen));
    EXPECT_EQ(pen.lopnColor, 0x123456u);
    EXPECT_EQ(pen.lopnWidth.x, 3);
    // pmNotXor is applied as the R2_NOTXORPEN raster operation.
    EXPECT_EQ(GetROP2(dc), R2_NOTXORPEN);
    LOGBRUSH brush{};
    ASSERT_NE(GetObjectA(GetCurrentObject(dc, OBJ_BRUSH), sizeof brush, &brush), 0);
    // A system colour such as clBtnFace goes through ColorToRGB before it reaches GDI, and the
    // background colour follows the brush colour while the brush is solid.
    EXPECT_EQ(brush.lbColor, static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    EXPECT_EQ(GetBkColor(dc), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    LOGFONTA font{};
    ASSERT_NE(GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font), 0);
    EXPECT_STREQ(font.lfFaceName, "Courier New");
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(clRed));

    // A change shows at the next Handle.
    canvas->Pen()->SetColor(clLime);
    canvas->Brush()->SetStyle(bsClear);
    dc = canvas->Handle();
    ASSERT_NE(GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen), 0);
    EXPECT_EQ(pen.lopnColor, static_cast<COLORREF>(clLime));
    ASSERT_NE(GetObjectA(GetCurrentObject(dc, OBJ_BRUSH), sizeof brush, &brush), 0);
    // A clear brush selects a BS_NULL brush and makes the background mode transparent.
    EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_NULL));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
}

TEST(Canvas, FreesEveryObjectItMade)
{
    // The count taken before the block must come back once the bitmap and its canvas are gone.
    const size_t before = platform_gdi_object_count();
    {
        TBitmap bitmap;
        bitmap.SetSize(10, 10);
        TCanvas* canvas = bitmap.Canvas();
        // Each turn changes pen, brush and font and then draws, so each pass may make new GDI
        // objects that must all be released.
        for (int i = 0; i < 5; ++i) {
            canvas->Pen()->SetColor(i);
            canvas->Brush()->SetColor(i);
            canvas->Font()->SetHeight(-10 - i);
            canvas->Rectangle(0, 0, 5, 5);
            canvas->TextOut(0, 0, QStringLiteral("x"));
        }
        // Resizes, down to 0 by 0 and back up, while the canvas's objects are selected in its DC.
        bitmap.SetSize(20, 5);
        bitmap.SetSize(0, 0);
        bitmap.SetSize(3, 3);
        canvas->FillRect(Rect(0, 0, 3, 3));
        // Changed after their last use, still selected when the canvas goes.
        canvas->Pen()->SetColor(clRed);
        canvas->Font()->SetHeight(-30);
    }
    EXPECT_EQ(platform_gdi_object_count(), before);
}

// A pen, brush or font whose GDI object a DC still holds: a change reports no error (the
// old object is deleted while selected), and the object freed with its owner goes once
// the DC lets go of it, instead of for the life of the process.
TEST(GraphicsObjects, ObjectsChangedOrFreedWhileSelectedLeaveNoErrorAndNoObject)
{
    // Each row makes one kind of graphics object, reads its handle and changes it; stock names the
    // stock object that later takes the DC's slot for that kind.
    const struct Row {
        const char* name;
        int stock;
        std::function<std::unique_ptr<TGraphicsObject>()> make;
        std::function<HGDIOBJ(TGraphicsObject&)> handle;
        std::function<void(TGraphicsObject&)> change;
    } rows[] = {
        {"pen", BLACK_PEN, [] { return std::make_unique<TPen>(); },
         [](TGraphicsObject& object) -> HGDIOBJ { return static_cast<TPen&>(object).Handle(); },
         [](TGraphicsObject& object) { static_cast<TPen&>(object).SetColor(clRed); }},
        {"brush", WHITE_BRUSH, [] { return std::make_unique<TBrush>(); },
         [](TGraphicsObject& object) -> HGDIOBJ { return static_cast<TBrush&>(object).Handle(); },
         [](TGraphicsObject& object) { static_cast<TBrush&>(object).SetColor(clRed); }},
        {"font", SYSTEM_FONT, [] { return std::make_unique<TFont>(); },
         [](TGraphicsObject& object) -> HGDIOBJ { return static_cast<TFont&>(object).Handle(); },
         [](TGraphicsObject& object) { static_cast<TFont&>(object).SetHeight(-30); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = platform_gdi_object_count();
        // A bare memory DC holds the object's handle, so the change below happens while the old
        // handle is still selected.
        HDC dc = CreateCompatibleDC(nullptr);
        std::unique_ptr<TGraphicsObject> object = row.make();
        SelectObject(dc, row.handle(*object));
        // Clears the thread's error code, so any failure in the change or the free shows as
        // nonzero.
        SetLastError(0);
        row.change(*object);
        SelectObject(dc, row.handle(*object));
        EXPECT_EQ(GetLastError(), 0u) << "the change worked";

        // Frees the object while its latest handle is still selected in dc.
        object.reset();
        EXPECT_EQ(GetLastError(), 0u) << "so did freeing it";
        // Selecting the stock object releases the DC's hold on the freed handle; the count then
        // includes only the DC, and after DeleteDC nothing.
        SelectObject(dc, GetStockObject(row.stock));
        EXPECT_EQ(platform_gdi_object_count(), before + 1) << "only the DC is left";
        DeleteDC(dc);
        EXPECT_EQ(platform_gdi_object_count(), before);
    }

    // The canvas's own road: a change while its pen and font are selected.
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Rectangle(0, 0, 4, 4);
    canvas->TextOut(0, 0, QStringLiteral("x"));
    // Drawing first selects the pen, font and brush into the bitmap's DC, so the changes below
    // replace objects that are in use.
    SetLastError(0);
    canvas->Pen()->SetColor(clRed);
    canvas->Font()->SetHeight(-30);
    canvas->Brush()->SetColor(clRed);
    canvas->Rectangle(0, 0, 4, 4);
    EXPECT_EQ(GetLastError(), 0u);
}

// A canvas that turns its brush clear for a text and solid for the next fill, cell after
// cell, selects the GDI brushes it made before instead of making one at each turn; each
// one it selects paints as the brush says, and many colours keep only a few.
TEST(Canvas, BrushTurnedClearAndSolidAgainSelectsTheBrushesItMade)
{
    auto bitmap = filled_bitmap(6, 6, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Pen()->SetColor(clBlue);
    canvas->Brush()->SetColor(clRed);
    // Records the GDI brush the canvas selects for solid red and for clear; they must be distinct
    // objects.
    const HGDIOBJ solid = GetCurrentObject(canvas->Handle(), OBJ_BRUSH);
    canvas->Brush()->SetStyle(bsClear);
    const HGDIOBJ clear = GetCurrentObject(canvas->Handle(), OBJ_BRUSH);
    ASSERT_NE(solid, clear);
    size_t objects = 0;
    // Three turns of switching between solid and clear; after the first turn both brushes exist
    // and the object count must stay flat.
    for (int turn = 0; turn < 3; ++turn) {
        canvas->Brush()->SetColor(clRed);
        EXPECT_EQ(GetCurrentObject(canvas->Handle(), OBJ_BRUSH), solid);
        canvas->Rectangle(0, 0, 6, 6);
        EXPECT_EQ(pixel(*bitmap, 2, 2), 0xFF0000u);
        canvas->Brush()->SetStyle(bsClear);
        EXPECT_EQ(GetCurrentObject(canvas->Handle(), OBJ_BRUSH), clear);
        canvas->Brush()->SetColor(clLime);
        // The lime fill covers pixels 2..3 by 2..3; the clear-brush Rectangle then draws a blue
        // outline on 1..4 without touching that inside.
        canvas->FillRect(Rect(2, 2, 4, 4));
        canvas->Brush()->SetStyle(bsClear);
        canvas->Rectangle(1, 1, 5, 5);
        EXPECT_EQ(pixel(*bitmap, 2, 2), 0x00FF00u) << "a clear brush leaves the inside";
        EXPECT_EQ(pixel(*bitmap, 1, 1), 0x0000FFu);
        if (turn == 0)
            objects = platform_gdi_object_count();
    }
    EXPECT_EQ(platform_gdi_object_count(), objects) << "no brush made after the first turn";

    size_t after_ten = 0;
    // A TColor keeps red in its low byte, which the scan line holds at bits 16 to 23, so i = 5
    // reads back as 0x050000.
    for (int i = 0; i < 100; ++i) {
        canvas->Brush()->SetColor(static_cast<TColor>(i));
        canvas->FillRect(Rect(0, 0, 1, 1));
        EXPECT_EQ(pixel(*bitmap, 0, 0), static_cast<uint32_t>(i) << 16);
        if (i == 9)
            after_ten = platform_gdi_object_count();
    }
    // The count after ten colours must not grow over the other ninety, so the canvas keeps only a
    // bounded number of brushes.
    EXPECT_EQ(platform_gdi_object_count(), after_ten);
}

TEST(Canvas, ANotXorDottedLineDrawnTwiceLeavesNoTrace)
{
    auto bitmap = filled_bitmap(40, 30, 0x204060);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Pen()->SetColor(clWhite);
    canvas->Brush()->SetColor(clRed);
    // The white-framed red rectangle gives the dotted lines several background colours to cross.
    canvas->Rectangle(5, 5, 20, 20);
    const std::vector<uint32_t> before = pixels_of(*bitmap);

    canvas->Pen()->SetColor(0x909090);
    canvas->Pen()->SetStyle(psDot);
    canvas->Pen()->SetMode(pmNotXor);
    // NotXor writes NOT(pen XOR dest); doing it twice gives NOT(pen XOR NOT(pen XOR dest)), which
    // is dest again, for every colour.
    for (int pass = 0; pass < 2; ++pass) {
        canvas->MoveTo(0, 12);
        canvas->LineTo(40, 12);
        canvas->MoveTo(12, 0);
        canvas->LineTo(12, 30);
        if (pass == 0) {
            // The image must differ after one pass, so the second pass really undoes a drawing.
            EXPECT_NE(pixels_of(*bitmap), before);
        }
    }
    EXPECT_EQ(pixels_of(*bitmap), before);
    // LineTo leaves the pen at its end point, so the last one puts it at (12, 30).
    EXPECT_EQ(canvas->PenPos(), Point(12, 30));
}

TEST(Canvas, RectangleFramesWithThePenAndFillsWithTheBrush)
{
    auto bitmap = filled_bitmap(12, 12, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Pen()->SetColor(clBlue);
    canvas->Brush()->SetColor(clYellow);
    // Rectangle(2, 2, 8, 6) covers x 2..7 and y 2..5: the outer ring is the pen, the inside the
    // brush.
    canvas->Rectangle(2, 2, 8, 6);
    EXPECT_EQ(pixel(*bitmap, 2, 2), 0x0000FFu);
    EXPECT_EQ(pixel(*bitmap, 7, 5), 0x0000FFu);
    EXPECT_EQ(pixel(*bitmap, 4, 3), 0xFFFF00u);
    EXPECT_EQ(pixel(*bitmap, 8, 5), 0xFFFFFFu) << "right edge is exclusive";
    EXPECT_EQ(pixel(*bitmap, 7, 6), 0xFFFFFFu) << "bottom edge is exclusive";

    // A clear brush leaves the inside; FrameRect uses the brush's colour.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetColor(clRed);
    canvas->Rectangle(2, 2, 8, 6);
    EXPECT_EQ(pixel(*bitmap, 4, 3), 0xFFFF00u);
    EXPECT_EQ(pixel(*bitmap, 2, 3), 0xFF0000u);
    canvas->Brush()->SetColor(clLime);
    // FrameRect(0, 8, 4, 12) draws a one-pixel border on x 0 and 3 and y 8 and 11, leaving (1, 9)
    // white.
    canvas->FrameRect(Rect(0, 8, 4, 12));
    EXPECT_EQ(pixel(*bitmap, 0, 8), 0x00FF00u);
    EXPECT_EQ(pixel(*bitmap, 3, 11), 0x00FF00u);
    EXPECT_EQ(pixel(*bitmap, 1, 9), 0xFFFFFFu);

    // The rectangle reaches the bitmap's right edge; (8, 7) lies on the top edge, away from the 4
    // by 4 rounded corners, so it takes the pen, and (8, 9) is inside.
    canvas->RoundRect(5, 7, 12, 12, 4, 4);
    EXPECT_EQ(pixel(*bitmap, 8, 9), 0x00FF00u) << "filled with the brush";
    EXPECT_EQ(pixel(*bitmap, 8, 7), 0xFF0000u) << "outlined with the pen";
}

TEST(Canvas, FocusRectangleDrawnTwiceIsGone)
{
    auto bitmap = filled_bitmap(20, 20, 0x336699);
    const std::vector<uint32_t> before = pixels_of(*bitmap);
    // DrawFocusRect inverts the pixels it touches, so a second call on the same rectangle restores
    // every one.
    bitmap->Canvas()->DrawFocusRect(Rect(2, 3, 17, 15));
    EXPECT_NE(pixels_of(*bitmap), before);
    bitmap->Canvas()->DrawFocusRect(Rect(2, 3, 17, 15));
    EXPECT_EQ(pixels_of(*bitmap), before);
}

TEST(Canvas, TextOutDrawsInTheFontColourAndMovesThePen)
{
    auto bitmap = filled_bitmap(120, 40, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetColor(clRed);
    canvas->Font()->SetHeight(-16);
    canvas->Brush()->SetStyle(bsClear);
    const TSize extent = canvas->TextExtent(QStringLiteral("Hello"));
    EXPECT_GT(extent.cx, 10);
    EXPECT_GT(extent.cy, 10);
    // TextWidth must agree with the width part of TextExtent.
    EXPECT_EQ(canvas->TextWidth(QStringLiteral("Hello")), extent.cx);
    canvas->TextOut(4, 4, QStringLiteral("Hello"));
    // TextOut moves the pen to the end of the text: x grows by the extent width and y stays.
    EXPECT_EQ(canvas->PenPos(), Point(4 + extent.cx, 4));
    int red = 0;
    int outside = 0;
    // Counts pure red pixels, and any non-white pixel outside the text cell 4..4+cx by 4..4+cy;
    // inside the cell, smoothed edges may be neither red nor white.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const uint32_t value = pixel(*bitmap, x, y);
            if (value == 0xFF0000u)
                ++red;
            const bool in_cell = x >= 4 && x < 4 + extent.cx && y >= 4 && y < 4 + extent.cy;
            if (value != 0xFFFFFFu && !in_cell)
                ++outside;
        }
    }
    EXPECT_GT(red, 10);
    EXPECT_EQ(outside, 0);
}

// The framework's fonts label controls and are smoothed; a drawing's own font, made as
// the drawing library makes it, keeps only the text colour and the background.
TEST(Canvas, FrameworkFontsAreSmoothAndDrawingFontsExact)
{
    // Checks each pixel has equal red, green and blue, so level 0x80 must read 0x808080, and
    // counts those strictly between black and white.
    const auto grey_levels = [](TBitmap& bitmap) {
        int greys = 0;
        for (const uint32_t value : pixels_of(bitmap)) {
            const uint32_t level = value & 0xFFu;
            EXPECT_EQ(value & 0x00FFFFFFu, level * 0x010101u)
                << "only greys between black and white";
            if (level != 0 && level != 0xFF)
                ++greys;
        }
        return greys;
    };
    auto framework_text = filled_bitmap(120, 40, clWhite);
    TCanvas* canvas = framework_text->Canvas();
    canvas->Font()->SetColor(clBlack);
    canvas->Font()->SetHeight(-16);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(4, 4, QStringLiteral("Shading"));
    // The canvas's own font leaves more than ten grey levels.
    EXPECT_GT(grey_levels(*framework_text), 10);

    auto drawing_text = filled_bitmap(120, 40, clWhite);
    LOGFONTA record{};
    record.lfHeight = -16;
    // DRAFT_QUALITY asks GDI for unsmoothed glyphs, so this text should be pure black on white.
    record.lfQuality = DRAFT_QUALITY;
    std::strcpy(record.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&record);
    ASSERT_NE(font, nullptr);
    HDC dc = drawing_text->Canvas()->Handle();
    // The canvas's font is put back and the test font deleted, so the canvas never holds a deleted
    // font.
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    EXPECT_TRUE(TextOutA(dc, 4, 4, "Shading", 7));
    SelectObject(dc, old);
    DeleteObject(font);
    EXPECT_EQ(grey_levels(*drawing_text), 0);
    // Guards against zero greys meaning that nothing was drawn at all.
    EXPECT_NE(pixels_of(*drawing_text), pixels_of(*filled_bitmap(120, 40, clWhite)))
        << "the text was drawn";
}

TEST(Canvas, TextRectDrawsOnlyInsideItsRectangle)
{
    auto bitmap = filled_bitmap(100, 40, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetColor(clBlack);
    canvas->Font()->SetHeight(-24);
    canvas->Brush()->SetColor(clYellow);
    const TRect box = Rect(10, 5, 30, 20);
    // The text starts at (6, 2), left of and above the 20 by 15 box, and WWWW at height -24 is
    // wider than the box, so it must be cut on every side.
    canvas->TextRect(box, 6, 2, QStringLiteral("WWWW"));
    int black = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            const uint32_t value = pixel(*bitmap, x, y);
            // Every pixel outside the box stays white, while some inside turn black.
            if (!box.Contains(Point(x, y)))
                EXPECT_EQ(value, 0xFFFFFFu) << x << "," << y;
            else if (value == 0)
                ++black;
        }
    }
    EXPECT_GT(black, 0);
    // (29, 19) is the bottom-right pixel inside the box.
    EXPECT_EQ(pixel(*bitmap, 29, 19), 0xFFFF00u) << "an opaque brush fills the rectangle";
}

TEST(Canvas, ClipRectAndPixels)
{
    auto bitmap = filled_bitmap(33, 17, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    // With no clipping set, the clip rectangle is the whole 33 by 17 bitmap.
    EXPECT_EQ(canvas->ClipRect(), Rect(0, 0, 33, 17));
    canvas->SetPixels(3, 4, 0x0080FF);
    EXPECT_EQ(canvas->Pixels(3, 4), 0x0080FF);
    // A TColor holds blue in its high byte: 0x0080FF is red FF, green 80 and blue 00, which the
    // scan line holds as 0xFF8000.
    EXPECT_EQ(pixel(*bitmap, 3, 4), 0xFF8000u);
    // A point outside the bitmap reads as clNone rather than a colour.
    EXPECT_EQ(canvas->Pixels(40, 4), clNone);
}

TEST(Canvas, WithoutADcItRefusesToDraw)
{
    TCanvas canvas;
    EXPECT_FALSE(canvas.HandleAllocated());
    // Without a handle the canvas throws EInvalidOperation instead of drawing.
    EXPECT_THROW(canvas.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);

    // On a DC of its owner's, it gives the DC back without its objects.
    HDC dc = platform_create_recording_dc(10, 10);
    ASSERT_NE(dc, nullptr);
    const HGDIOBJ stock_pen = GetCurrentObject(dc, OBJ_PEN);
    // The canvas takes a DC it did not create.
    canvas.SetHandle(dc);
    canvas.Pen()->SetColor(clRed);
    canvas.LineTo(5, 5);
    // Drawing has selected the canvas's red pen into the borrowed DC.
    EXPECT_NE(GetCurrentObject(dc, OBJ_PEN), stock_pen);
    // Detaching puts stock objects back, so the DC holds none of the canvas's objects when it is
    // deleted.
    canvas.SetHandle(nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    DeleteDC(dc);
}

TEST(Canvas, LockKeepsOtherThreadsOut)
{
    TCanvas canvas;
    // Lock is reentrant: two calls from one thread give a count of 2.
    canvas.Lock();
    canvas.Lock();
    EXPECT_EQ(canvas.LockCount(), 2);
    std::atomic<bool> other_got_it{true};
    // The other thread is joined at once, so its result is read only after it is written.
    std::thread([&] { other_got_it = canvas.TryLock(); }).join();
    EXPECT_FALSE(other_got_it);
    canvas.Unlock();
    canvas.Unlock();
    EXPECT_EQ(canvas.LockCount(), 0);
    // Once both locks are released another thread gets the lock, and it must release it itself.
    std::thread([&] {
        other_got_it = canvas.TryLock();
        if (other_got_it)
            canvas.Unlock();
    }).join();
    EXPECT_TRUE(other_got_it);
}

TEST(Canvas, DrawsThroughTheWindowOriginOfItsDc)
{
    // The list view scrolls by moving its canvas's window origin: everything the canvas
    // draws and reports is then in the moved (logical) coordinates.
    auto bitmap = filled_bitmap(40, 30, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    // Origin (10, 20) maps logical (10, 20) to pixel (0, 0), so the clip rectangle is the 40 by 30
    // area shifted to (10, 20, 50, 50).
    SetWindowOrgEx(canvas->Handle(), 10, 20, nullptr);
    EXPECT_EQ(canvas->ClipRect(), Rect(10, 20, 50, 50));
    canvas->Brush()->SetColor(clRed);
    // Logical 10..14 by 20..24 lands on pixels 0..4 by 0..4.
    canvas->FillRect(Rect(10, 20, 15, 25));
    EXPECT_EQ(pixel(*bitmap, 0, 0), 0xFF0000u);
    EXPECT_EQ(pixel(*bitmap, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(canvas->Pixels(14, 24), clRed);
    canvas->Pen()->SetColor(clBlue);
    canvas->MoveTo(12, 28);
    canvas->LineTo(20, 28);
    EXPECT_EQ(canvas->PenPos(), Point(20, 28));
    // The line at logical y 28 from x 12 lands on pixel row 8 from column 2.
    EXPECT_EQ(pixel(*bitmap, 2, 8), 0x0000FFu);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(clBlack);
    // The box at logical 30..44 by 30..44 maps to pixels 20..34 by 10..24, the area the loop below
    // scans.
    canvas->TextRect(Rect(30, 30, 45, 45), 30, 30, QStringLiteral("W"));
    bool inked = false;
    for (int y = 10; y < 25; ++y) {
        for (int x = 20; x < 35; ++x)
            inked = inked || pixel(*bitmap, x, y) == 0;
    }
    EXPECT_TRUE(inked) << "text inside the moved rectangle";
}

}
