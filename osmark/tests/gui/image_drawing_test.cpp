// Built-in pictures, image drawing, line lists and text items, and the system look.

#include "osmark/image_drawing.h"
#include "osmark/bitmaps.h"
#include "osmark/fonts.h"
#include "osmark/gui_services.h"
#include "osmark/images.h"
#include "osmark/raster_ports.h"
#include "osmark/testing.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace image_drawing_tests {

namespace {

// Takes a snapshot of the GUI counters kept for testing, so that counts can be compared before and
// after a call.
OsmarkGuiCounters counters()
{
    OsmarkGuiCounters now{};
    osmark_testing_gui_counters(&now);
    return now;
}

TEST(GetBaseLook, GroupsLooksByTens)
{
    struct Row {
        int32_t look;
        int32_t base;
    };
    // Looks 1 to 9 map to 1, and each value from 10 to 39 maps to its round ten; 40 and anything
    // above it, up to INT32_MAX, give 40; 0 stays 0, and negatives down to INT32_MIN give 1.
    const Row rows[] = {
        {0, 0},   {1, 1},    {5, 1},          {9, 1},   {10, 10},
        {19, 10}, {20, 20},  {29, 20},        {30, 30}, {39, 30},
        {40, 40}, {400, 40}, {INT32_MAX, 40}, {-5, 1},  {INT32_MIN, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.look);
        EXPECT_EQ(GetBaseLook(row.look), row.base);
    }
}

TEST(SetSystemLook, OnlyAChangeIsBroadcastAndRepainted)
{
    // The system look is process-wide, so it is saved here and set back at the end, leaving later
    // tests unaffected.
    const int32_t before = GetSystemLook();
    const OsmarkGuiCounters start = counters();
    // Setting the look it already has must neither broadcast a gadget change nor refresh the
    // windows.
    SetSystemLook(before);
    EXPECT_EQ(counters().broadcast_gadget_change, start.broadcast_gadget_change);
    EXPECT_EQ(counters().refresh_all_windows, start.refresh_all_windows);

    // before + 20 is a different look, so exactly one broadcast of GadgetChangeLook and one
    // refresh of all windows follow.
    SetSystemLook(before + 20);
    EXPECT_EQ(GetSystemLook(), before + 20);
    const OsmarkGuiCounters changed = counters();
    EXPECT_EQ(changed.broadcast_gadget_change, start.broadcast_gadget_change + 1);
    EXPECT_EQ(changed.last_gadget_change, static_cast<uint32_t>(GadgetChangeLook));
    EXPECT_EQ(changed.refresh_all_windows, start.refresh_all_windows + 1);

    SetSystemLook(before);
    EXPECT_EQ(GetSystemLook(), before);
}

// A 32-bit bitmap with a port over it; the port is flushed before pixels are read.
class Canvas : public ::testing::Test {
protected:
    // A 40 by 30 bitmap with a raster port over it, cleared to white; a failed ASSERT here stops
    // the test before its body runs with a null bitmap or port.
    void SetUp() override
    {
        m_bitmap = AllocBitMap(40, 30, nullptr);
        ASSERT_NE(m_bitmap, nullptr);
        m_port = AllocBitMapRastPort(m_bitmap);
        ASSERT_NE(m_port, nullptr);
        SetRast(m_port, kWhite);
    }
    // The port is freed before the bitmap it draws into; bitmaps made by solid are freed last.
    void TearDown() override
    {
        FreeBitMapRastPort(m_port);
        FreeBitMap(m_bitmap);
        for (BitMap* bitmap : m_made)
            FreeBitMap(bitmap);
    }
    // Pending drawing is flushed first, so the read sees what the port has drawn.
    Colour pixel(int32_t x, int32_t y)
    {
        FlushRastPort(m_port);
        return GetBitMapPixel(m_bitmap, x, y);
    }
    // A plain image of one colour.
    Image solid(int32_t left, int32_t top, int32_t width, int32_t height, Colour colour)
    {
        std::vector<Colour> pixels(static_cast<size_t>(width * height), colour);
        BitMap* bitmap = AllocBitMap(width, height, pixels.data());
        // The bitmap is kept in m_made so TearDown frees it; the returned Image only points at it.
        m_made.push_back(bitmap);
        return Image{left, top, width, height, 0, bitmap, nullptr};
    }

    static constexpr Colour kWhite = 0xFFFFFF;
    BitMap* m_bitmap = nullptr;
    RastPort* m_port = nullptr;
    std::vector<BitMap*> m_made;
};

TEST(GetImage, IndicesOutsideTheTableGiveNothingAndNineIsTheRaisedFace)
{
    // Indices 56, -3 and INT32_MIN lie outside the table and give null, while -1 and -2 are
    // answered.
    EXPECT_EQ(GetImage(56), nullptr);
    EXPECT_EQ(GetImage(-3), nullptr);
    EXPECT_EQ(GetImage(INT32_MIN), nullptr);
    BitMap* raised = GetImage(-1);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(GetImage(9), raised);
    EXPECT_EQ(GetImage(-1), raised) << "drawn once, kept";
    BitMap* pressed = GetImage(-2);
    ASSERT_NE(pressed, nullptr);
    EXPECT_NE(pressed, raised);
    for (BitMap* face : {raised, pressed}) {
        // The faces have BMF_MASK clear, so they are full-colour bitmaps, unlike the masks checked
        // in the next test.
        EXPECT_EQ(face->bm_Flags & BMF_MASK, 0u) << "32-bit colour";
        EXPECT_EQ(face->bm_Width, 16);
        EXPECT_EQ(face->bm_Height, 16);
    }
    // The raised face: the face colour inside, the dark corner pixel of its shadow.
    EXPECT_EQ(GetBitMapPixel(raised, 7, 7), ColourToRGB(static_cast<int32_t>(ColourSystem(15))));
    EXPECT_EQ(GetBitMapPixel(raised, 13, 1), ColourToRGB(static_cast<int32_t>(ColourSystem(16))));
    EXPECT_EQ(GetBitMapPixel(pressed, 7, 7), ColourToRGB(static_cast<int32_t>(ColourSystem(2))))
        << "the pressed face's mark";
}

// The picture of a mask is formed by its cleared bits.
bool is_picture(const BitMap* mask, int32_t x, int32_t y)
{
    return GetBitMapPixel(mask, x, y) == 0;
}

// Counts the picture pixels over the whole 16 by 16 mask, giving a value from 0 to 256.
int picture_count(const BitMap* mask)
{
    int count = 0;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x)
            count += is_picture(mask, x, y) ? 1 : 0;
    }
    return count;
}

TEST(GetImage, TheMasksAreSixteenBySixteenAndThePatternsKeepTheirDensity)
{
    for (int32_t index = 0; index < BUILTIN_IMAGE_COUNT; ++index) {
        // Index 9 is the raised face, a colour bitmap rather than a mask, so it is skipped.
        if (index == 9)
            continue;
        SCOPED_TRACE(index);
        const BitMap* mask = GetImage(index);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->bm_Flags & BMF_MASK, BMF_MASK);
        EXPECT_EQ(mask->bm_Width, 16);
        EXPECT_EQ(mask->bm_Height, 16);
        EXPECT_EQ(picture_count(mask) == 0, index == 11) << "only 11 is empty";
    }
    const BitMap* dots = GetImage(7);
    for (int32_t y = 0; y < 16; ++y) {
        SCOPED_TRACE(y);
        for (int32_t x = 0; x < 16; ++x) {
            // With wrap-around at 16, the dots repeat every 4 columns, and shifting 2 columns
            // right and 1 row down lands on the same bit.
            EXPECT_EQ(is_picture(dots, x, y), is_picture(dots, (x + 4) % 16, y));
            EXPECT_EQ(is_picture(dots, x, y), is_picture(dots, (x + 2) % 16, (y + 1) % 16));
        }
    }
    EXPECT_EQ(picture_count(dots), 64) << "one pixel in four";
    const BitMap* checkers = GetImage(8);
    // 128 of 256 pixels, and neighbours across and down differ: a checkerboard of single pixels.
    EXPECT_EQ(picture_count(checkers), 128);
    EXPECT_NE(is_picture(checkers, 0, 0), is_picture(checkers, 1, 0));
    EXPECT_NE(is_picture(checkers, 0, 0), is_picture(checkers, 0, 1));
    // The line families grow by one pixel of thickness each.
    for (int32_t first : {39, 43, 47}) {
        SCOPED_TRACE(first);
        for (int32_t thickness = 1; thickness < 4; ++thickness)
            EXPECT_GT(picture_count(GetImage(first + thickness)),
                      picture_count(GetImage(first + thickness - 1)));
    }
    // The thinnest member of the first two families has 16 picture pixels, a sixteenth of the
    // mask.
    EXPECT_EQ(picture_count(GetImage(39)), 16);
    EXPECT_EQ(picture_count(GetImage(43)), 16);
}

TEST_F(Canvas, PlainImagesOfAChainAreEachDrawnAtTheirPlaceAndSize)
{
    Image second = solid(20, 10, 3, 2, 0x00FF00);
    Image first = solid(1, 2, 4, 3, 0x0000FF);
    first.im_Next = &second;
    // Each image of the chain goes at its own left and top plus the offset (5, 5): first covers
    // (6, 7) to (9, 9) and second (25, 15) to (27, 16); the selected state does not alter plain
    // images.
    DrawImageState(m_port, &first, 5, 5, ImageStateSelected);
    EXPECT_EQ(pixel(6, 7), 0x0000FFu);
    EXPECT_EQ(pixel(9, 9), 0x0000FFu);
    EXPECT_EQ(pixel(10, 9), kWhite);
    EXPECT_EQ(pixel(9, 10), kWhite);
    EXPECT_EQ(pixel(25, 15), 0x00FF00u);
    EXPECT_EQ(pixel(27, 16), 0x00FF00u);
    EXPECT_EQ(pixel(28, 16), kWhite);

    // While the port is locked, DrawImage draws nothing.
    SetRPLock(m_port, 1);
    Image red = solid(0, 0, 2, 2, 0xFF0000);
    DrawImage(m_port, &red, 0, 0);
    SetRPLock(m_port, 0);
    EXPECT_EQ(pixel(0, 0), kWhite) << "a locked port is left alone";
    // A null image or a null port must return without drawing.
    DrawImage(m_port, nullptr, 0, 0);
    DrawImage(nullptr, &red, 0, 0);

    // The 2 by 2 red image is stretched to 6 by 4 at (30, 20), so it reaches (35, 23) and column
    // 36 stays white.
    ScaleImage(m_port, &red, 30, 20, 6, 4);
    EXPECT_EQ(pixel(35, 23), 0xFF0000u) << "stretched over the size given";
    EXPECT_EQ(pixel(36, 23), kWhite);
}

TEST(PointInImage, APlainImageHitsItsBoxEdgesIncluded)
{
    // Box from (2, 2) with size 10: x and y both run from 2 to 12 inclusive, so (12, 12) and (2,
    // 2) hit, while 13 and 1 miss.
    Image image{2, 2, 10, 10, 0, nullptr, nullptr};
    struct Row {
        int32_t x, y;
        int32_t hit;
    };
    const Row rows[] = {{12, 12, 1}, {2, 2, 1}, {7, 12, 1}, {13, 2, 0}, {1, 5, 0}, {5, 13, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        EXPECT_EQ(PointInImage(row.x, row.y, &image), row.hit);
    }
    // A null image counts as a hit for any point.
    EXPECT_EQ(PointInImage(1000, 1000, nullptr), 1);
}

TEST(ImageTransparentColour, APlainImageAnswersItsBitmapsCorner)
{
    // Row-major 2 by 2: index 2, value 3, is the bottom-left pixel (0, 1).
    const Colour pixels[4] = {1, 2, 3, 4};
    BitMap* bitmap = AllocBitMap(2, 2, pixels);
    Image image{0, 0, 2, 2, 0, bitmap, nullptr};
    EXPECT_EQ(ImageTransparentColour(&image), 3u) << "bottom left";
    EXPECT_EQ(ImageTransparentColour(nullptr), 0u);
    FreeBitMap(bitmap);
}

TEST_F(Canvas, ABorderWithOnePointOnlyMovesAndPensAreRestored)
{
    SetAPen(m_port, 0x123456);
    SetDrMd(m_port, DrawModeOpaque);
    const int32_t one[] = {3, 4};
    // Points are x, y pairs: one pair is a single point, and three pairs give two joined lines.
    const int32_t three[] = {0, 0, 5, 0, 5, 3};
    // The last border of the chain: its points, at left 10 plus the offset 2, become (12, 12),
    // (17, 12) and (17, 15).
    Border last{10, 10, 0x0000FF, 0, 1, DrawModeTransparent, 3, three, nullptr};
    Border lone{1, 1, 0xFF0000, 0, 1, DrawModeTransparent, 1, one, &last};
    // The pen and draw mode set above must survive DrawBorder even though each border brings its
    // own.
    DrawBorder(m_port, &lone, 2, 2);
    // The lone point lands at 1 + 3 + 2 = 6 and 1 + 4 + 2 = 7, and a single point leaves no pixel
    // there.
    EXPECT_EQ(pixel(6, 7), kWhite) << "one point draws nothing";
    EXPECT_EQ(pixel(12, 12), 0x0000FFu);
    EXPECT_EQ(pixel(17, 12), 0x0000FFu);
    EXPECT_EQ(pixel(17, 14), 0x0000FFu);
    EXPECT_EQ(GetAPen(m_port), 0x123456u);
    EXPECT_EQ(GetDrMd(m_port), DrawModeOpaque);

    // On its own, the one-point border still moves the pen to (6, 7).
    lone.bd_NextBorder = nullptr;
    DrawBorder(m_port, &lone, 2, 2);
    int32_t pen[2] = {0, 0};
    GetPenPos(m_port, pen);
    EXPECT_EQ(pen[0], 6);
    EXPECT_EQ(pen[1], 7);
}

TEST_F(Canvas, TextItemsArePrintedInTheirPensAndMeasuredInTheirFont)
{
    // The port's font is kept so that the check below can show printing leaves it in place.
    TextFont* font = GetFont(m_port);
    GUIText second{0, 12, 0x0000FF, 0, DrawModeTransparent, nullptr, "Two", nullptr};
    GUIText first{2, 0, 0xFF0000, 0, DrawModeTransparent, nullptr, "Save", &second};
    // Both chained items print, each in its own front pen; the two colours are counted pixel by
    // pixel below.
    PrintGText(m_port, &first, 1, 1);
    int red = 0;
    int blue = 0;
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            red += pixel(x, y) == 0xFF0000u ? 1 : 0;
            blue += pixel(x, y) == 0x0000FFu ? 1 : 0;
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(GetFont(m_port), font);
    // The measure covers only the first item's text, not the chained one, and a null item measures
    // 0.
    EXPECT_EQ(GUITextLength(m_port, &first), TextLength(m_port, "Save", -1));
    EXPECT_EQ(GUITextLength(m_port, nullptr), 0);
}

TEST(SetBltTerm, KeepsTheValueAndAnswersThePreviousOne)
{
    // SetBltTerm returns the previous value, so putting the saved value back answers 5 and leaves
    // the setting as it was.
    const int32_t before = SetBltTerm(5);
    EXPECT_EQ(SetBltTerm(before), 5);
}

}

}
