// The list-view control's background and its alpha blenders: the published values and
// their repaint rule, the tiles and their offsets, the tint of the image, the caption,
// OffsetTrack, Assign, and the blender's three operations, checked on the pixels of
// memory canvases and of the control's window.

#include "framework/classes.h"
#include "framework/sysutils.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/alpha_blender.h"
#include "listview/painting/background.h"
#include "platform/gdi.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_paint.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace listview_background_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// The colour the test canvases start with, and its pixel (0x00RRGGBB): no paint here
// makes it.
constexpr TColor kMarkerColour = 0x563412;
// The marker colour as a pixel: pixel_of swaps its outer bytes, 0x563412 giving 0x123456. Its blue
// byte 0x56 differs from the fixed blue 0x80 of code_of, so no coded pixel can be mistaken for an
// unpainted one.
constexpr uint32_t kMarker = 0x00123456;

// A pixel as the bitmaps hold it (0x00RRGGBB) of a colour (0x00BBGGRR or a system one).
uint32_t pixel_of(TColor colour)
{
    // ColorToRGB turns a system colour such as clBtnFace into its plain 0x00BBGGRR value before
    // the bytes are moved.
    const auto rgb = static_cast<uint32_t>(ColorToRGB(colour));
    // Swaps the red and blue bytes and keeps green, so 0x00336699 becomes 0x00996633, the order
    // the 32-bit scan lines hold.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The coded picture: red tells the pixel's column, green its row, blue is fixed. Any
// pixel of a paint then tells which image pixel landed there.
uint32_t code_of(int column, int row)
{
    // For example, code_of(57, 13) is 0x00390D80. Column and row each get one byte, which is
    // enough because the coded images here are at most 100 x 50.
    return (static_cast<uint32_t>(column) << 16) | (static_cast<uint32_t>(row) << 8) | 0x80;
}

// Builds a 32-bit bitmap in which each pixel holds code_of of its own place. A width of 0 gives an
// empty bitmap, which the tests use for "no image".
std::unique_ptr<TBitmap> coded_image(int width, int height)
{
    auto image = std::make_unique<TBitmap>();
    image->SetPixelFormat(pf32bit);
    image->SetSize(width, height);
    // The width test skips ScanLine altogether for a zero-width bitmap, so no row of an empty
    // image is touched.
    for (int y = 0; y < height && width > 0; ++y) {
        auto* row = static_cast<uint32_t*>(image->ScanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = code_of(x, y);
    }
    return image;
}

// The blend of one channel byte with a colour byte at an alpha, as the common units
// define their constant-alpha-and-colour mix.
int mix(int destination, int colour, int alpha)
{
    // For example, destination 128, colour 64 and alpha 100 give (128 * 156 + 64 * 100) >> 8 =
    // 26368 >> 8 = 103. With bytes and an alpha of 0 to 255 the sum is at most 255 * 256, so it
    // stays below 65536. Alpha 0 returns the destination, and alpha 255 falls one short of a full
    // colour byte (255 over 0 gives 254).
    return ((destination * (256 - alpha) + colour * alpha) & 0xFFFF) >> 8;
}

uint32_t mix_pixel(uint32_t pixel, uint32_t colour, int alpha)
{
    uint32_t mixed = 0;
    // Shifts 0, 8 and 16 mix blue, green and red. The fourth byte stays 0, matching the mask that
    // Picture::at applies.
    for (int shift = 0; shift <= 16; shift += 8)
        mixed |= static_cast<uint32_t>(mix(static_cast<int>((pixel >> shift) & 0xFF),
                                           static_cast<int>((colour >> shift) & 0xFF), alpha))
                 << shift;
    return mixed;
}

// The pixels of a bitmap (colour bytes only).
class Picture {
public:
    // Reads each scan line as width 32-bit words, so the bitmap it is given is expected to be in
    // the 32-bit format.
    explicit Picture(TBitmap& bitmap) : m_width(bitmap.Width()), m_height(bitmap.Height())
    {
        for (int y = 0; y < m_height; ++y) {
            const auto* row = static_cast<const uint32_t*>(bitmap.ScanLine(y));
            m_pixels.insert(m_pixels.end(), row, row + m_width);
        }
    }
    // QImage::pixel returns 0xAARRGGBB, the same byte order as the bitmaps' words, so window
    // surfaces and bitmaps compare alike.
    explicit Picture(const QImage& image) : m_width(image.width()), m_height(image.height())
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                m_pixels.push_back(image.pixel(x, y));
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    uint32_t at(int x, int y) const
    {
        // The mask drops the fourth byte, so alpha left in a bitmap or image never makes two
        // colours differ.
        return m_pixels[static_cast<size_t>(y) * m_width + x] & 0xFFFFFFu;
    }
    // The smallest rectangle holding every pixel that is not the background pixel.
    TRect ink(uint32_t background) const
    {
        // The box starts inverted (left at the width, right at 0), so the first ink pixel sets
        // every side. Right and bottom end one past the last ink pixel.
        TRect box{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (at(x, y) != background) {
                    box.Left = std::min<LONG>(box.Left, x);
                    box.Top = std::min<LONG>(box.Top, y);
                    box.Right = std::max<LONG>(box.Right, x + 1);
                    box.Bottom = std::max<LONG>(box.Bottom, y + 1);
                }
        // A picture with no ink leaves the box inverted, and a default empty TRect is returned
        // instead. The tests compare that result with IsEmpty.
        return box.IsEmpty() ? TRect{} : box;
    }

private:
    int m_width;
    int m_height;
    std::vector<uint32_t> m_pixels;
};

// Each test gets a parentless list view with no border and a 260 x 130 window, so the tests treat
// window coordinates as client coordinates.
class BackgroundTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 130;
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    void SetUp() override
    {
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, kWidth, kHeight);
        // Creates the window now, so that update regions, focus and window paints are available to
        // the tests.
        lv->HandleNeeded();
    }
    TLqBackgroundManager* background() { return lv->BackGround(); }
    // A tiled 100 x 50 coded image, enabled.
    void use_coded_image()
    {
        // The bitmap is freed when this function returns. The manager paints from its own copy, as
        // the copy test below checks.
        const std::unique_ptr<TBitmap> image = coded_image(100, 50);
        background()->SetImage(image.get());
        background()->SetEnabled(true);
    }
    // Paints the rectangle (window coordinates; the client area by default) through the
    // manager onto a client-sized 32-bit bitmap filled with the marker.
    Picture paint(bool paint_default = false, TRect rect = {0, 0, kWidth, kHeight})
    {
        // A fresh client-sized bitmap is filled with the marker, so any pixel the manager leaves
        // alone reads kMarker afterwards.
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(kWidth, kHeight);
        bitmap.Canvas()->Brush()->SetColor(kMarkerColour);
        bitmap.Canvas()->FillRect(TRect{0, 0, kWidth, kHeight});
        background()->PaintTo(bitmap.Canvas(), rect, paint_default);
        return Picture(bitmap);
    }
    // Whether anything of the window waits for a paint; the pending area is cleared.
    bool invalidated()
    {
        RECT pending{};
        // FALSE asks only whether an update region exists, without erasing the background.
        const bool any = GetUpdateRect(lv->Handle(), &pending, FALSE) != FALSE;
        // Validating the whole window clears the pending area, so the next call sees only what
        // happened after this one.
        ValidateRect(lv->Handle(), nullptr);
        return any;
    }
};

// ---- Published values -------------------------------------------------------------------------

TEST_F(BackgroundTest, AFreshManagerHasThePublishedDefaults)
{
    // These values are the baseline that each row of the repaint test below changes away from.
    const TLqBackgroundManager* b = background();
    EXPECT_FALSE(b->AlphaBlend());
    EXPECT_EQ(b->BlendAlpha(), 128);
    EXPECT_EQ(b->BlendMode(), cbmConstantAlphaAndColor);
    EXPECT_TRUE(b->Caption().isEmpty());
    EXPECT_EQ(b->CaptionAlignment(), taCenter);
    EXPECT_FALSE(b->CaptionShow());
    EXPECT_TRUE(b->CaptionShowOnlyWhenEmpty());
    EXPECT_TRUE(b->CaptionSingleLine());
    EXPECT_EQ(b->CaptionVAlignment(), cvaCenter);
    EXPECT_FALSE(b->Enabled());
    EXPECT_TRUE(b->Image()->Empty());
    EXPECT_TRUE(b->AlphaImage()->Empty());
    EXPECT_FALSE(b->OffsetTrack());
    EXPECT_EQ(b->OffsetX(), 0);
    EXPECT_EQ(b->OffsetY(), 0);
    EXPECT_TRUE(b->Tile());
    EXPECT_FALSE(b->Transparent());
}

TEST_F(BackgroundTest, ASetterRepaintsTheControlOnAChangeAndNeverForTheSameValue)
{
    struct Row {
        const char* name;
        std::function<void(TLqBackgroundManager*)> set;
    };
    // Each setter gives a value that differs from the default above. The first call is therefore a
    // change, and the second call repeats the same value.
    const Row rows[] = {
        {"AlphaBlend", [](TLqBackgroundManager* b) { b->SetAlphaBlend(true); }},
        {"BlendAlpha", [](TLqBackgroundManager* b) { b->SetBlendAlpha(60); }},
        {"BlendMode", [](TLqBackgroundManager* b) { b->SetBlendMode(cbmPerPixelAlpha); }},
        {"Caption", [](TLqBackgroundManager* b) { b->SetCaption(QStringLiteral("Nothing")); }},
        {"CaptionAlignment",
         [](TLqBackgroundManager* b) { b->SetCaptionAlignment(taRightJustify); }},
        {"CaptionShow", [](TLqBackgroundManager* b) { b->SetCaptionShow(true); }},
        {"CaptionShowOnlyWhenEmpty",
         [](TLqBackgroundManager* b) { b->SetCaptionShowOnlyWhenEmpty(false); }},
        {"CaptionSingleLine", [](TLqBackgroundManager* b) { b->SetCaptionSingleLine(false); }},
        {"CaptionVAlignment", [](TLqBackgroundManager* b) { b->SetCaptionVAlignment(cvaTop); }},
        {"Enabled", [](TLqBackgroundManager* b) { b->SetEnabled(true); }},
        {"OffsetTrack", [](TLqBackgroundManager* b) { b->SetOffsetTrack(true); }},
        {"OffsetX", [](TLqBackgroundManager* b) { b->SetOffsetX(-7); }},
        {"OffsetY", [](TLqBackgroundManager* b) { b->SetOffsetY(9); }},
        {"Tile", [](TLqBackgroundManager* b) { b->SetTile(false); }},
        {"Transparent", [](TLqBackgroundManager* b) { b->SetTransparent(true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears whatever earlier rows or the window's creation left pending, so only this row's
        // setter counts.
        invalidated();
        row.set(background());
        EXPECT_TRUE(invalidated()) << "a change repaints";
        row.set(background());
        EXPECT_FALSE(invalidated()) << "the same value again does nothing";
    }
}

TEST_F(BackgroundTest, BlendAlphaStaysWithinAByte)
{
    // Values outside 0 to 255 are clamped to the nearest end rather than wrapped: 300 gives 255
    // and -4 gives 0.
    background()->SetBlendAlpha(300);
    EXPECT_EQ(background()->BlendAlpha(), 255);
    background()->SetBlendAlpha(-4);
    EXPECT_EQ(background()->BlendAlpha(), 0);
}

TEST_F(BackgroundTest, ImagesAreCopiesKeptAtThirtyTwoBitsAndTheirChangesRepaint)
{
    TBitmap source;
    source.SetSize(4, 3);
    // The source is 24-bit, so the pf32bit checks below show that the manager converts its copies.
    source.SetPixelFormat(pf24bit);
    background()->SetImage(&source);
    background()->SetAlphaImage(&source);
    EXPECT_NE(background()->Image(), &source);
    EXPECT_EQ(background()->Image()->Width(), 4);
    EXPECT_EQ(background()->Image()->PixelFormat(), pf32bit);
    EXPECT_EQ(background()->AlphaImage()->PixelFormat(), pf32bit);
    // Resizing the source afterwards leaves the manager's copy at width 4.
    source.SetSize(9, 9);
    EXPECT_EQ(background()->Image()->Width(), 4) << "the manager keeps its own copy";

    // A change made to either bitmap directly sets both back and repaints.
    invalidated();
    // The manager's bitmaps report their own changes: a switch to 8 bits is turned back to 32
    // bits, and the control is invalidated.
    background()->AlphaImage()->SetPixelFormat(pf8bit);
    EXPECT_EQ(background()->AlphaImage()->PixelFormat(), pf32bit);
    EXPECT_TRUE(invalidated());
    background()->Image()->SetSize(2, 2);
    EXPECT_TRUE(invalidated());

    // Passing nullptr leaves an empty image rather than a missing one, so Image() can still be
    // dereferenced.
    background()->SetImage(nullptr);
    EXPECT_TRUE(background()->Image()->Empty());
}

TEST_F(BackgroundTest, TransparentMarksTheImageTransparentAutomaticallyAlsoAfterANewImage)
{
    TBitmap keyed;
    keyed.SetSize(2, 2);
    // Setting a transparent colour puts the bitmap in the fixed mode, which is checked first so
    // that the switch to tmAuto below is observable.
    keyed.SetTransparentColor(clRed);
    background()->SetImage(&keyed);
    ASSERT_EQ(background()->Image()->TransparentMode(), tmFixed);
    background()->SetTransparent(true);
    EXPECT_TRUE(background()->Image()->Transparent());
    EXPECT_EQ(background()->Image()->TransparentMode(), tmAuto);

    TBitmap opaque;
    opaque.SetSize(3, 3);
    // The new image carries no transparency of its own, so the transparent flag must come from the
    // manager's setting.
    background()->SetImage(&opaque);
    EXPECT_TRUE(background()->Image()->Transparent())
        << "a transparent background stays transparent with its next image";
    background()->SetTransparent(false);
    EXPECT_FALSE(background()->Image()->Transparent());
}

// ---- Placing the image ------------------------------------------------------------------------

TEST_F(BackgroundTest, TilesStartWhereTheOffsetsPutThemAndCoverTheClientArea)
{
    struct Row {
        int offset_x;
        int offset_y;
        // Worked rows: with a 100-wide tile, offset 30 puts a tile at 30 and the one before at
        // -70. Offset 130 also gives -70, -130 gives -30, and 250 gives -50. Vertically, with
        // 50-high tiles, 20 gives -30, -70 gives -20 and 125 gives -25.
        int first_x; // where the tile column that covers client x 0 starts
        int first_y;
    };
    const Row rows[] = {
        {30, 0, -70, 0},   {-30, 0, -30, 0}, {0, 0, 0, 0},
        {100, 0, -100, 0}, {130, 0, -70, 0}, {-130, 0, -30, 0},
        {0, 20, 0, -30},   {0, -70, 0, -20}, {250, 125, -50, -25},
    };
    use_coded_image();
    for (const Row& row : rows) {
        SCOPED_TRACE("offsets " + std::to_string(row.offset_x) + ", " +
                     std::to_string(row.offset_y));
        background()->SetOffsetX(row.offset_x);
        background()->SetOffsetY(row.offset_y);
        const Picture picture = paint();
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // The double modulo keeps the column in 0 to 99 even if x - first_x were negative.
                // For example, x 0 with first_x -70 expects column 70.
                const int column = ((x - row.first_x) % 100 + 100) % 100;
                const int line = ((y - row.first_y) % 50 + 50) % 50;
                wrong += picture.at(x, y) != code_of(column, line) ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << "pixels that do not show the tile laid from the first tile";
        // The client's top-left pixel must be image pixel (-first_x mod 100, -first_y mod 50).
        // Offset 30 gives column 70, and offset 100 gives column 0.
        EXPECT_EQ(picture.at(0, 0), code_of(-row.first_x % 100, -row.first_y % 50));
    }
}

TEST_F(BackgroundTest, AnUntiledImageStandsOnceAtTheOffsetsOnTheControlColour)
{
    // Control colour 0x00204060 reads as pixel 0x00604020 through pixel_of, which no coded pixel
    // can equal because coded blue is always 0x80.
    lv->SetColor(static_cast<TColor>(0x00204060));
    use_coded_image();
    background()->SetTile(false);
    background()->SetOffsetX(30);
    background()->SetOffsetY(20);
    const Picture picture = paint();
    // At offsets (30, 20) the single 100 x 50 image covers x 30 to 129 and y 20 to 69. The pixels
    // checked next lie just outside it on each side, plus the far corner.
    EXPECT_EQ(picture.at(30, 20), code_of(0, 0));
    EXPECT_EQ(picture.at(129, 69), code_of(99, 49));
    const uint32_t colour = pixel_of(lv->Color());
    EXPECT_EQ(picture.at(29, 20), colour);
    EXPECT_EQ(picture.at(130, 20), colour);
    EXPECT_EQ(picture.at(30, 70), colour);
    EXPECT_EQ(picture.at(kWidth - 1, kHeight - 1), colour);
}

TEST_F(BackgroundTest, WithoutAnEnabledImageOnlyPaintDefaultFillsTheRectangle)
{
    struct Row {
        const char* name;
        bool image;
        bool enabled;
        bool paint_default;
        bool filled;
    };
    // Each row disables one of the two conditions, an image that is not empty and Enabled. Without
    // both, only paint_default decides whether the control colour is filled in.
    const Row rows[] = {
        {"no image", false, true, false, false},
        {"no image, paint default", false, true, true, true},
        {"image not enabled", true, false, false, false},
        {"image not enabled, paint default", true, false, true, true},
    };
    const uint32_t colour = pixel_of(lv->Color());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A width of 0 yields an empty bitmap for the "no image" rows.
        const std::unique_ptr<TBitmap> image = coded_image(row.image ? 10 : 0, 10);
        background()->SetImage(image.get());
        background()->SetEnabled(row.enabled);
        const Picture picture = paint(row.paint_default, TRect{10, 10, 50, 40});
        EXPECT_EQ(picture.at(10, 10) == colour, row.filled);
        EXPECT_EQ(picture.at(49, 39) == colour, row.filled);
        // (50, 40) is the first pixel past the rectangle's exclusive corner, so it must keep the
        // marker in every row.
        EXPECT_NE(picture.at(50, 40), colour) << "nothing outside the rectangle";
    }
}

TEST_F(BackgroundTest, TheCanvasKeepsItsWindowOriginAndTheOriginMovesTheTiles)
{
    use_coded_image();
    background()->SetOffsetX(30);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(kWidth, kHeight);
    HDC dc = bitmap.Canvas()->Handle();
    // Moves the canvas's logical origin to (5, 7). Device pixel (0, 0) is then logical (5, 7).
    SetWindowOrgEx(dc, 5, 7, nullptr);
    // The tile before the one at offset 30 starts at logical x -70, so device x 0 (logical 5)
    // shows image column 5 + 70 = 75, and row 7.
    background()->PaintTo(bitmap.Canvas(), TRect{0, 0, kWidth, kHeight}, false);
    POINT origin{};
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 5);
    EXPECT_EQ(origin.y, 7);
    // The tiles are laid in the canvas's logical coordinates: logical x -70 is device
    // x -75.
    EXPECT_EQ(Picture(bitmap).at(0, 0), code_of(75, 7));
}

TEST_F(BackgroundTest, TheTransparentColourOfTheImageLetsTheControlColourThrough)
{
    lv->SetColor(static_cast<TColor>(0x00204060));
    std::unique_ptr<TBitmap> image = coded_image(100, 50);
    // The bottom-left pixel's colour is the key of automatic transparency.
    const uint32_t key = code_of(0, 49);
    static_cast<uint32_t*>(image->ScanLine(0))[5] = key;
    background()->SetImage(image.get());
    background()->SetEnabled(true);
    background()->SetTransparent(true);
    // Offsets are 0, so client pixels map one to one onto image pixels, and (6, 0) shows an
    // ordinary coded pixel.
    const Picture picture = paint();
    EXPECT_EQ(picture.at(5, 0), pixel_of(lv->Color()));
    EXPECT_EQ(picture.at(0, 49), pixel_of(lv->Color()));
    EXPECT_EQ(picture.at(6, 0), code_of(6, 0));
}

TEST_F(BackgroundTest, TheControlsPaintShowsTheTilesInItsWindow)
{
    use_coded_image();
    background()->SetOffsetX(30);
    // Invalidating without an erase and then calling UpdateWindow makes the control paint at once,
    // so the surface read next holds the control's own paint.
    InvalidateRect(lv->Handle(), nullptr, FALSE);
    UpdateWindow(lv->Handle());
    const Picture surface(platform::test::WindowSurface(lv->Handle()));
    EXPECT_EQ(surface.at(0, 0), code_of(70, 0));
    EXPECT_EQ(surface.at(30, 10), code_of(0, 10));
    // The far corner (259, 129) lies 229 pixels past the tile start at 30, which is column 29, and
    // on row 129 mod 50 = 29.
    EXPECT_EQ(surface.at(kWidth - 1, kHeight - 1), code_of((kWidth - 1 - 30) % 100, 29));
}

// ---- Tinting ---------------------------------------------------------------------------------

TEST_F(BackgroundTest, AlphaBlendTintsACopyWithTheControlColourAtBlendAlpha)
{
    struct Row {
        TColor colour;
        int alpha;
    };
    // The rows cover a plain colour, a system colour resolved by ColorToRGB, full alpha, zero
    // alpha (image unchanged) and an odd alpha of 77.
    const Row rows[] = {
        {static_cast<TColor>(0x00336699), 128},
        {clBtnFace, 128},
        {clBlack, 255},
        {static_cast<TColor>(0x00FFFFFF), 0},
        {static_cast<TColor>(0x000000FF), 77},
    };
    use_coded_image();
    background()->SetAlphaBlend(true);
    // Snapshot of the manager's own image, used to show that tinting works on a copy.
    const Picture original(*background()->Image());
    for (const Row& row : rows) {
        SCOPED_TRACE("colour " + std::to_string(row.colour) + " alpha " +
                     std::to_string(row.alpha));
        lv->SetColor(row.colour);
        background()->SetBlendAlpha(row.alpha);
        const Picture picture = paint();
        const uint32_t colour = pixel_of(row.colour);
        // Two opposite corners and one inner pixel are enough, because each coded pixel is
        // distinct and its expected value follows from mix_pixel.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{99, 49}, std::pair{57, 13}})
            EXPECT_EQ(picture.at(x, y), mix_pixel(code_of(x, y), colour, row.alpha));
        EXPECT_EQ(Picture(*background()->Image()).at(57, 13), original.at(57, 13))
            << "the manager's image itself stays untinted";
    }
}

TEST_F(BackgroundTest, TheOtherBlendModesNeedAnAlphaImageOfTheImagesSize)
{
    struct Row {
        const char* name;
        int width;
        int height;
    };
    // With the alpha image empty, one column narrower or one row taller than the 100 x 50 image,
    // the blend is skipped and the image is drawn as is.
    const Row rows[] = {
        {"no alpha image", 0, 0},
        {"one column short", 99, 50},
        {"one row long", 100, 51},
    };
    use_coded_image();
    background()->SetAlphaBlend(true);
    background()->SetBlendMode(cbmPerPixelAlpha);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TBitmap> alpha = coded_image(row.width, row.height);
        background()->SetAlphaImage(alpha.get());
        const Picture picture = paint();
        EXPECT_EQ(picture.at(0, 0), code_of(0, 0));
        EXPECT_EQ(picture.at(57, 13), code_of(57, 13)) << "drawn untinted";
        EXPECT_EQ(Picture(*background()->Image()).at(57, 13), code_of(57, 13));
    }
}

TEST_F(BackgroundTest, PerPixelAlphaTakesEachPixelsAlphaFromTheAlphaImage)
{
    // A black control colour adds nothing to the blend: each pixel becomes the alpha
    // image's pixel mixed over the image's by the alpha image's fourth byte.
    lv->SetColor(clBlack);
    use_coded_image();
    background()->SetAlphaBlend(true);
    background()->SetBlendMode(cbmPerPixelAlpha);
    TBitmap alpha;
    alpha.SetPixelFormat(pf32bit);
    alpha.SetSize(100, 50);
    // The alpha image's colour is constant. Its fourth byte is 255 in the left half and y * 5 (0
    // to 245) in the right half, so one paint checks a full and a varying alpha.
    constexpr uint32_t kSource = 0x0020C040;
    for (int y = 0; y < 50; ++y) {
        auto* row = static_cast<uint32_t*>(alpha.ScanLine(y));
        for (int x = 0; x < 100; ++x)
            row[x] = kSource | (static_cast<uint32_t>(x < 50 ? 255 : y * 5) << 24);
    }
    background()->SetAlphaImage(&alpha);
    const Picture picture = paint();
    // (60, 0) has alpha 0 and must show the untouched coded pixel. (75, 40) has alpha 200, and
    // (10, 10) in the left half has alpha 255.
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{60, 0}, std::pair{75, 40}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const int a = x < 50 ? 255 : y * 5;
        EXPECT_EQ(picture.at(x, y), mix_pixel(code_of(x, y), kSource, a));
    }
}

// ---- The paint event and the caption ---------------------------------------------------------

TEST_F(BackgroundTest, OnPaintBkGndGetsTheManagersOwnBlenderAndMayPaintEverythingItself)
{
    use_coded_image();
    background()->SetCaption(QStringLiteral("Nothing here"));
    background()->SetCaptionShow(true);
    TLqAlphaBlender* heard = nullptr;
    TRect heard_rect;
    bool clear_default = false;
    // The handler records the blender and rectangle it is given, checks that do_default arrives
    // true, and clears do_default on the second paint.
    lv->OnPaintBkGnd = [&](TCustomLqListview*, TCanvas*, const TRect& rect,
                           TLqAlphaBlender* blender, bool& do_default) {
        EXPECT_TRUE(do_default);
        heard = blender;
        heard_rect = rect;
        if (clear_default)
            do_default = false;
    };
    // With do_default left true the manager still paints. Offset 0 puts image pixel (0, 0) at the
    // client's corner.
    const Picture painted = paint(true, TRect{0, 0, kWidth, kHeight});
    ASSERT_NE(heard, nullptr);
    EXPECT_NE(heard, LqSharedAlphaBlender()) << "each manager has its own blender";
    EXPECT_EQ(heard_rect, (TRect{0, 0, kWidth, kHeight}));
    EXPECT_EQ(painted.at(0, 0), code_of(0, 0));

    clear_default = true;
    // Clearing do_default stops all of the manager's own painting, so the marker remains
    // everywhere.
    const Picture untouched = paint(true);
    EXPECT_TRUE(untouched.ink(kMarker).IsEmpty()) << "neither image, fill nor caption";
}

// Captions are drawn in black on a white control, and paint(true) fills the rectangle white first.
// The caption's ink is therefore every pixel that is not 0x00FFFFFF.
class CaptionTest : public BackgroundTest {
protected:
    void SetUp() override
    {
        BackgroundTest::SetUp();
        lv->SetColor(clWhite);
        lv->Font()->SetColor(clBlack);
        background()->SetCaption(QStringLiteral("Empty folder"));
        background()->SetCaptionShow(true);
    }
    // Where the caption's pixels lie on a white fill.
    TRect caption_ink() { return paint(true).ink(0x00FFFFFF); }
    TRect inset() const { return TRect{8, 8, kWidth - 8, kHeight - 8}; }
    // An empty box counts as not inside, so each use of inside also proves that some caption was
    // drawn.
    static bool inside(const TRect& inner, const TRect& outer)
    {
        return !inner.IsEmpty() && inner.Left >= outer.Left && inner.Top >= outer.Top &&
               inner.Right <= outer.Right && inner.Bottom <= outer.Bottom;
    }
};

TEST_F(CaptionTest, TheCaptionShowsOnlyWhileTheControlIsEmpty)
{
    const TRect empty = caption_ink();
    EXPECT_TRUE(inside(empty, inset()));
    TLqGroup* group = lv->Groups()->Add(nullptr);
    // A single item is enough for the control to stop counting as empty.
    TLqItem* item = group->Items()->Add(nullptr);
    EXPECT_TRUE(caption_ink().IsEmpty()) << "one item hides it";
    background()->SetCaptionShowOnlyWhenEmpty(false);
    EXPECT_FALSE(caption_ink().IsEmpty()) << "shown whatever the items";
    background()->SetCaptionShowOnlyWhenEmpty(true);
    group->Items()->Delete(item->Index());
    // After the only item is deleted, the caption returns to exactly the place it had before any
    // item existed.
    EXPECT_EQ(caption_ink(), empty);

    background()->SetCaptionShow(false);
    EXPECT_TRUE(caption_ink().IsEmpty());
    background()->SetCaptionShow(true);
    // An empty caption draws nothing even while CaptionShow is true.
    background()->SetCaption(QString());
    EXPECT_TRUE(caption_ink().IsEmpty());
}

TEST_F(CaptionTest, TheCaptionIsPlacedByItsAlignmentsInsideTheInsetClientArea)
{
    struct Row {
        const char* name;
        TAlignment alignment;
        TLqCommonVAlignment valignment;
    };
    const Row rows[] = {
        {"left, top", taLeftJustify, cvaTop},
        {"right, bottom", taRightJustify, cvaBottom},
        {"centre, centre", taCenter, cvaCenter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        background()->SetCaptionAlignment(row.alignment);
        background()->SetCaptionVAlignment(row.valignment);
        const TRect ink = caption_ink();
        ASSERT_TRUE(inside(ink, inset()));
        // A few pixels of slack for the glyphs' own bearings.
        const int centre_x = (ink.Left + ink.Right) / 2;
        const int centre_y = (ink.Top + ink.Bottom) / 2;
        // Horizontal checks: left-aligned ink must start within 4 pixels of the 8-pixel inset,
        // right-aligned ink must end within 4 pixels of it, and centred ink must centre within 3
        // pixels of x 130.
        switch (row.alignment) {
        case taLeftJustify:
            EXPECT_LT(ink.Left, 8 + 4);
            break;
        case taRightJustify:
            EXPECT_GT(ink.Right, kWidth - 8 - 4);
            break;
        case taCenter:
            EXPECT_NEAR(centre_x, kWidth / 2, 3);
            break;
        }
        // Vertical checks compare the ink's centre with the top third (below 43), the bottom third
        // (above 86) or the middle (65, within 4 pixels).
        switch (row.valignment) {
        case cvaTop:
            EXPECT_LT(centre_y, kHeight / 3);
            break;
        case cvaBottom:
            EXPECT_GT(centre_y, kHeight * 2 / 3);
            break;
        case cvaCenter:
            EXPECT_NEAR(centre_y, kHeight / 2, 4);
            break;
        }
    }
}

TEST_F(CaptionTest, AVisibleHeaderLowersTheCaptionsArea)
{
    background()->SetCaptionVAlignment(cvaTop);
    const TRect without = caption_ink();
    lv->SetView(elsReport);
    lv->Header()->SetVisible(true);
    // HeaderHeightInView gives the band the header takes from the client area in the report view.
    // The top-aligned caption must move down by exactly that much.
    const int band = lv->HeaderHeightInView();
    ASSERT_GT(band, 0);
    const TRect with = caption_ink();
    EXPECT_EQ(with.Top, without.Top + band);
    EXPECT_TRUE(inside(with, TRect{8, 8 + band, kWidth - 8, kHeight - 8}));
}

TEST_F(CaptionTest, ALongCaptionEndsInAnEllipsisOnOneLineOrWrapsOnSeveral)
{
    background()->SetCaption(QStringLiteral(
        "This folder holds no drawings yet: open another folder in the tree on the left, "
        "or copy drawings into this one and press the refresh key to list them here"));
    const TRect single = caption_ink();
    EXPECT_TRUE(inside(single, inset()));
    background()->SetCaptionSingleLine(false);
    const TRect several = caption_ink();
    EXPECT_TRUE(inside(several, inset()));
    // The same text set to wrap must take more than twice the single line's height, so it spans at
    // least three lines, while still fitting inside the inset.
    EXPECT_GT(several.Height(), 2 * single.Height()) << "wrapped on more than two lines";
}

TEST_F(CaptionTest, NothingIsWrittenForARectangleOutsideTheClientArea)
{
    // A rectangle wholly left of and above the client area gets neither the caption nor any image,
    // so the marker remains.
    EXPECT_TRUE(paint(false, TRect{-40, -40, -1, -1}).ink(kMarker).IsEmpty());
}

// ---- Following the control's size -------------------------------------------------------------

TEST_F(BackgroundTest, OffsetTrackMovesTheOffsetsByTheChangeOfSize)
{
    struct Row {
        const char* name;
        bool track;
        TRect bounds;
        int offset_x;
        int offset_y;
    };
    // With tracking on, each offset moves by the change in size: 20 wider turns x 30 into 50, and
    // 15 lower turns y 10 into -5. Moving the control alone, or not tracking, keeps (30, 10).
    const Row rows[] = {
        {"20 wider", true, Bounds(0, 0, kWidth + 20, kHeight), 50, 10},
        {"15 lower", true, Bounds(0, 0, kWidth, kHeight - 15), 30, -5},
        {"moved only", true, Bounds(12, 7, kWidth, kHeight), 30, 10},
        {"not tracking", false, Bounds(0, 0, kWidth + 20, kHeight + 20), 30, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row first goes back to 260 x 130 and only then sets the offsets, so the change of
        // size is measured from the same start each time.
        lv->SetBounds(0, 0, kWidth, kHeight);
        background()->SetOffsetTrack(row.track);
        background()->SetOffsetX(30);
        background()->SetOffsetY(10);
        lv->SetBounds(row.bounds.Left, row.bounds.Top, row.bounds.Width(), row.bounds.Height());
        EXPECT_EQ(background()->OffsetX(), row.offset_x);
        EXPECT_EQ(background()->OffsetY(), row.offset_y);
    }
}

// ---- Assign ----------------------------------------------------------------------------------

TEST_F(BackgroundTest, AssignCopiesTheImageEnabledOffsetsAndTileOnly)
{
    use_coded_image();
    background()->SetOffsetX(11);
    background()->SetOffsetY(-12);
    background()->SetTile(false);
    background()->SetAlphaBlend(true);
    background()->SetCaption(QStringLiteral("kept here"));
    background()->SetTransparent(true);

    // Both ways of copying must give the same result. Assign copies the image, Enabled, the
    // offsets and Tile, while AlphaBlend, the caption and Transparent keep the target's defaults.
    for (const bool through_assign_to : {false, true}) {
        SCOPED_TRACE(through_assign_to ? "AssignTo" : "Assign");
        TLqBackgroundManager target(lv.get());
        if (through_assign_to)
            target.TPersistent::Assign(background()); // asks the source's AssignTo
        else
            target.Assign(background());
        EXPECT_EQ(Picture(*target.Image()).at(57, 13), code_of(57, 13));
        EXPECT_TRUE(target.Enabled());
        EXPECT_EQ(target.OffsetX(), 11);
        EXPECT_EQ(target.OffsetY(), -12);
        EXPECT_FALSE(target.Tile());
        EXPECT_FALSE(target.AlphaBlend());
        EXPECT_TRUE(target.Caption().isEmpty());
        EXPECT_FALSE(target.Transparent());
    }

    TBitmap bitmap;
    // A manager and a bitmap cannot be assigned to each other in either direction, and both
    // attempts raise EConvertError.
    EXPECT_THROW(background()->Assign(&bitmap), EConvertError);
    EXPECT_THROW(bitmap.Assign(background()), EConvertError);
}

// ---- The alpha blender -----------------------------------------------------------------------

class BlenderTest : public BackgroundTest {
protected:
    // A blender of the test's own, separate from the shared one, so its results depend only on the
    // control and item passed to it.
    TLqAlphaBlender blender;
    TLqItem* item = nullptr;

    void SetUp() override
    {
        BackgroundTest::SetUp();
        item = lv->Groups()->Add(nullptr)->Items()->Add(nullptr);
        TLqSelectionManager* selection = lv->Selection();
        // Distinct values for the focused selection (alpha 90, 0x00AA0000), the inactive selection
        // (0x0000BB00) and the disabled state (alpha 40, 0x000000CC), so each row's result shows
        // which of them was used.
        selection->SetBlendAlphaImage(90);
        selection->SetColor(static_cast<TColor>(0x00AA0000));
        selection->SetInactiveColor(static_cast<TColor>(0x0000BB00));
        lv->SetDisabledBlendAlpha(40);
        lv->SetDisabledBlendColor(static_cast<TColor>(0x000000CC));
    }
    // Clears focus so that a test which focused the control does not leave it focused for later
    // tests.
    void TearDown() override { ::SetFocus(nullptr); }
    void focus(bool focused)
    {
        if (focused)
            lv->SetFocus();
        else
            ::SetFocus(nullptr);
        ASSERT_EQ(lv->Focused(), focused);
    }
};

TEST_F(BlenderTest, BlendParamsFollowFocusAndTheObjectsState)
{
    struct Row {
        const char* name;
        bool focused;
        bool enabled;
        bool selected;
        bool hilighted;
        int alpha;
        TColor colour;
        bool do_blend;
    };
    const TColor selection = static_cast<TColor>(0x00AA0000);
    const TColor inactive = static_cast<TColor>(0x0000BB00);
    const TColor disabled = static_cast<TColor>(0x000000CC);
    // Focused: alpha 90 and the selection colour, blending for selected or highlighted items. A
    // disabled item instead gets alpha 40 and the disabled colour and is blended. Unfocused: alpha
    // 40 and the inactive colour, blending only for selected items.
    const Row rows[] = {
        {"focused, plain", true, true, false, false, 90, selection, false},
        {"focused, selected", true, true, true, false, 90, selection, true},
        {"focused, highlighted", true, true, false, true, 90, selection, true},
        {"focused, disabled", true, false, false, false, 40, disabled, true},
        {"unfocused, selected", false, true, true, false, 40, inactive, true},
        {"unfocused, disabled", false, false, false, false, 40, inactive, false},
        {"unfocused, plain", false, true, false, false, 40, inactive, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an enabled item, sets selection and highlight, and only then
        // applies the row's enabled state.
        item->SetEnabled(true);
        item->SetSelected(row.selected);
        item->SetHilighted(row.hilighted);
        item->SetEnabled(row.enabled);
        focus(row.focused);
        int alpha = -1;
        TColor colour = clNone;
        // The outputs start at values no row expects (alpha -1, clNone, the opposite flag), so a
        // call that left them unwritten would fail.
        bool do_blend = !row.do_blend;
        blender.GetBlendParams(lv.get(), item, alpha, colour, do_blend);
        EXPECT_EQ(alpha, row.alpha);
        EXPECT_EQ(colour, row.colour);
        EXPECT_EQ(do_blend, row.do_blend);
    }

    int alpha = 7;
    TColor colour = clRed;
    bool do_blend = true;
    // Without a control the flag is cleared and alpha keeps its 7, so the other outputs are left
    // untouched.
    blender.GetBlendParams(nullptr, item, alpha, colour, do_blend);
    EXPECT_FALSE(do_blend) << "no control, no blend";
    EXPECT_EQ(alpha, 7);
    blender.GetBlendParams(lv.get(), nullptr, alpha, colour, do_blend);
    EXPECT_FALSE(do_blend) << "no object, no blend";
}

TEST_F(BlenderTest, BlendDrawsTheImageCentredAndTintedOnlyWhenTheObjectAsksForIt)
{
    const std::unique_ptr<TBitmap> image = coded_image(10, 6);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(40, 30);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, 40, 30});
    // A 10 x 6 image in a 21 x 13 rectangle at (5, 4): (21 - 10) div 2 = 5 across,
    // (13 - 6) div 2 = 3 down.
    const TRect cell{5, 4, 26, 17};

    focus(true);
    blender.Blend(lv.get(), item, bitmap.Canvas(), cell, image.get());
    // With the item unselected the image is copied unchanged. It spans x 10 to 19 and y 7 to 12,
    // and (9, 7) just left of it stays white.
    EXPECT_EQ(Picture(bitmap).at(10, 7), code_of(0, 0)) << "an unselected item is not tinted";
    EXPECT_EQ(Picture(bitmap).at(19, 12), code_of(9, 5));
    EXPECT_EQ(Picture(bitmap).at(9, 7), 0x00FFFFFFu);

    item->SetSelected(true);
    blender.Blend(lv.get(), item, bitmap.Canvas(), cell, image.get());
    const uint32_t colour = pixel_of(lv->Selection()->Color());
    // The tinted copy is drawn transparent: the image's bottom-left colour, tinted,
    // is left out.
    EXPECT_EQ(Picture(bitmap).at(10, 12), code_of(0, 5)) << "the key pixel keeps what was there";
    // Image pixel (4, 2) lands at (5 + 5 + 4, 4 + 3 + 2) = (14, 9), tinted with the selection
    // colour at the focused alpha 90.
    EXPECT_EQ(Picture(bitmap).at(14, 9), mix_pixel(code_of(4, 2), colour, 90));
    EXPECT_EQ(Picture(*image).at(4, 2), code_of(4, 2)) << "the image itself stays as it was";

    TBitmap before;
    // Snapshot before three calls that must draw nothing: a zero-width rectangle, a nil image and
    // an empty image.
    before.Assign(&bitmap);
    blender.Blend(lv.get(), item, bitmap.Canvas(), TRect{5, 5, 5, 20}, image.get());
    blender.Blend(lv.get(), item, bitmap.Canvas(), cell, nullptr);
    TBitmap empty;
    blender.Blend(lv.get(), item, bitmap.Canvas(), cell, &empty);
    EXPECT_EQ(Picture(bitmap).ink(0x00FFFFFF), Picture(before).ink(0x00FFFFFF));
}

TEST_F(BlenderTest, BasicBlendTintsTheClippedRectangleOfAMemoryCanvas)
{
    const TColor tint = static_cast<TColor>(0x00402010);
    const uint32_t grey = 0x00808080;
    auto fresh = [&](TBitmap& bitmap, int width, int height) {
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(width, height);
        bitmap.Canvas()->Brush()->SetColor(static_cast<TColor>(0x00808080));
        bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
    };
    // Worked tint: tint 0x00402010 is pixel 0x00102040. Mixed over 0x80 bytes at alpha 100, red 16
    // gives 84, green 32 gives 90 and blue 64 gives 103, so tinted is 0x00545A67.
    const uint32_t tinted = mix_pixel(grey, pixel_of(tint), 100);

    // Window coordinates, clipped to the client area.
    TBitmap wide;
    fresh(wide, kWidth + 40, kHeight);
    // The rectangle runs 30 pixels past the client's right edge on a bitmap 40 pixels wider. Only
    // x 250 to 259 on rows 5 to 14 may be tinted.
    blender.BasicBlend(lv.get(), wide.Canvas(), TRect{kWidth - 10, 5, kWidth + 30, 15}, tint, 100,
                       false);
    Picture picture(wide);
    EXPECT_EQ(picture.at(kWidth - 10, 5), tinted);
    EXPECT_EQ(picture.at(kWidth - 1, 14), tinted);
    EXPECT_EQ(picture.at(kWidth, 5), grey) << "outside the client area";
    EXPECT_EQ(picture.at(kWidth - 11, 5), grey);

    // View coordinates: the header band in the report view moves the view's row 0 down
    // to the band's bottom, and the bitmap's size bounds the rectangle.
    lv->SetView(elsReport);
    lv->Header()->SetVisible(true);
    const int band = lv->HeaderHeightInView();
    TBitmap small;
    fresh(small, 50, 40);
    // In view coordinates the rectangle is shifted down by the band to rows band to band + 4. Its
    // right edge of 80 is cut at the 50-pixel width of the bitmap, so x runs 10 to 49.
    blender.BasicBlend(lv.get(), small.Canvas(), TRect{10, 0, 80, 5}, tint, 100, true);
    picture = Picture(small);
    EXPECT_EQ(picture.at(10, band), tinted);
    EXPECT_EQ(picture.at(49, band + 4), tinted);
    EXPECT_EQ(picture.at(10, band - 1), grey);
    EXPECT_EQ(picture.at(10, band + 5), grey);
    EXPECT_EQ(picture.at(9, band), grey);
}

TEST_F(BlenderTest, BasicBlendLeavesAnythingButAMemoryCanvasWithItsBitmapAlone)
{
    // The control's own canvas draws on the window: it holds no bitmap to blend.
    ASSERT_NE(lv->Canvas(), nullptr);
    EXPECT_NO_THROW(
        blender.BasicBlend(lv.get(), lv->Canvas(), TRect{0, 0, 10, 10}, clRed, 128, false));
    // A new memory DC holds no bitmap of ours.
    HDC dc = CreateCompatibleDC(nullptr);
    TCanvas memory;
    memory.SetHandle(dc);
    EXPECT_NO_THROW(blender.BasicBlend(lv.get(), &memory, TRect{0, 0, 10, 10}, clRed, 128, false));
    // The canvas lets go of the DC before the DC is deleted.
    memory.SetHandle(nullptr);
    DeleteDC(dc);

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(20, 20);
    // A nil control, a nil canvas and a zero-width rectangle must each leave the bitmap alone. The
    // fresh bitmap reads 0 everywhere, which is what ink(0) checks.
    blender.BasicBlend(nullptr, bitmap.Canvas(), TRect{0, 0, 10, 10}, clRed, 128, false);
    blender.BasicBlend(lv.get(), nullptr, TRect{0, 0, 10, 10}, clRed, 128, false);
    blender.BasicBlend(lv.get(), bitmap.Canvas(), TRect{0, 0, 0, 10}, clRed, 128, false);
    EXPECT_TRUE(Picture(bitmap).ink(0).IsEmpty());
}

TEST(SharedAlphaBlender, LivesFromTheUnitsStartToItsStop)
{
    TLqAlphaBlender* shared = LqSharedAlphaBlender();
    ASSERT_NE(shared, nullptr) << "the test program starts the list-view unit";
    // A second start while the unit is running keeps the same blender rather than replacing it.
    InitializeListviewUnit();
    EXPECT_EQ(LqSharedAlphaBlender(), shared) << "a second start keeps it";
    FinalizeListviewUnit();
    // Stopping the unit frees the shared blender, and LqSharedAlphaBlender then returns nullptr.
    EXPECT_EQ(LqSharedAlphaBlender(), nullptr);
    // Starting the unit again gives later tests a shared blender, as the fixture tests expect.
    InitializeListviewUnit();
    EXPECT_NE(LqSharedAlphaBlender(), nullptr);
}

}

}
