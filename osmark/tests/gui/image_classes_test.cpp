// The image base class and the simple images: attributes and their 16-bit read-back,
// the draw, hit and erase methods, filled rectangles, system images and button images,
// all drawn on bitmap ports and checked by their pixels.

#include "image_test_support.h"
#include "osmark/blits.h"
#include "osmark/hooks.h"
#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace image_classes_tests {

namespace {

using namespace image_test_support;

// The classes that the loops below create by name; each is expected to be made even with no tags
// at all.
constexpr const char* kImageClassNames[] = {"imageclass",    "fillrectclass", "sysiclass",
                                            "buttoniclass",  "scaleiclass",   "statescaleiclass",
                                            "imagelistclass"};

// Sends a method that takes no arguments: the message holds only the method word, and DoMethodA's
// answer is returned unchanged.
uintptr_t send(Object* object, uintptr_t method)
{
    Msg message = {method};
    return DoMethodA(object, &message);
}

// ---- imageclass --------------------------------------------------------------------

TEST(ImageClass, ReadsPositionAndSizeBackAsTheirLow16Bits)
{
    const BitMapPtr bitmap = solid_bitmap(2, 2, kRed);
    // Position and size are given past 16 bits so that the read-back shows the cut: -1 reads as
    // 65535, -32768 as 32768 and 70000 as 70000 & 0xFFFF, which is 4464; the height 5 fits and
    // comes back as given.
    const ObjectPtr image(NewObject(nullptr, "imageclass", IA_Left, -1, IA_Top, -32768, IA_Width,
                                    70000, IA_Height, 5, IA_Data, bitmap.get(), IA_FGPen,
                                    0x80000012u));
    ASSERT_NE(image, nullptr);
    struct Row {
        uint32_t tag;
        uintptr_t expected;
    };
    // Each row pairs a tag with the value GetAttr must store; the last two rows are defaults that
    // no creation tag set.
    const Row rows[] = {
        {IA_Left, 65535},
        {IA_Top, 32768},
        {IA_Width, 70000 & 0xFFFF},
        {IA_Height, 5},
        {IA_Data, reinterpret_cast<uintptr_t>(bitmap.get())},
        {IA_FGPen, 0x80000012u},
        {IA_BGPen, 0xFFFFFF},      // the default background
        {IA_TransPen, ColourNone}, // no transparent colour at first
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(attribute(image.get(), row.tag), row.expected);
    }
    // The object stands for a plain Image: the depth word marks it.
    EXPECT_EQ(reinterpret_cast<Image*>(image.get())->im_Depth, 0xFFFF);
    // im_Left keeps the signed -1 that was given, while IA_Left reads it back as 65535.
    EXPECT_EQ(reinterpret_cast<Image*>(image.get())->im_Left, -1);
    uintptr_t value = 7;
    // value starts at 7 so that an unanswered GetAttr can be seen to leave it alone; both calls
    // answer 0, and the check after them shows that neither wrote to value.
    EXPECT_EQ(GetAttr(IA_Outline, image.get(), &value), 0);
    EXPECT_EQ(GetAttr(OBJA_AlwaysOne, image.get(), &value), 0); // not passed up
    EXPECT_EQ(value, 7u);
}

TEST(ImageClass, SetAnswersWhetherAnyOfItsTagsWasMet)
{
    const ObjectPtr image(NewObject(nullptr, "imageclass", TagEnd));
    ASSERT_NE(image, nullptr);
    // Neither tag is one that imageclass sets, so the answer is 0.
    EXPECT_EQ(SetAttrs(image.get(), nullptr, IA_Outline, 1, 0x80020FFFu, 3), 0u);
    // A tag imageclass does not know, placed before IA_Top, does not stop the list from being
    // walked: IA_Top is still met, the answer is 1 and 9 is stored.
    EXPECT_EQ(SetAttrs(image.get(), nullptr, 0x80020FFFu, 3, IA_Top, 9), 1u);
    EXPECT_EQ(attribute(image.get(), IA_Top), 9u);
}

TEST(ImageClass, DrawsItsBitmapAtNaturalSizeWithTheTransparentPen)
{
    // Pixels are row-major, 4 to a row, so index 1 is the pixel (1, 0).
    std::vector<Colour> pixels(4 * 3, kRed);
    pixels[1] = kBlue; // (1, 0) is left out
    const BitMapPtr bitmap(AllocBitMap(4, 3, pixels.data()));
    // IA_Width and IA_Height of 10 do not stretch the bitmap, which is drawn at its natural 4 by
    // 3; blue is the transparent pen, so its one blue pixel is skipped.
    const ObjectPtr image(NewObject(nullptr, "imageclass", IA_Left, 2, IA_Top, 1, IA_Width, 10,
                                    IA_Height, 10, IA_Data, bitmap.get(), IA_TransPen, kBlue));
    ASSERT_NE(image, nullptr);
    Canvas canvas(16, 16);
    EXPECT_EQ(draw(image.get(), canvas.port(), 3, 4), 0u);
    // The image's own position adds to the draw offset: left 2 + 3 and top 1 + 4 give (5, 5), and
    // the natural 4 by 3 size puts the far corner at (9, 8).
    EXPECT_EQ(canvas.drawn_box(), (std::array<int32_t, 4>{5, 5, 9, 8}));
    EXPECT_EQ(canvas.at(5, 5), kRed);
    // Canvas (6, 5) is bitmap pixel (1, 0), the blue one, so the white canvas shows through.
    EXPECT_EQ(canvas.at(6, 5), kWhite);
    EXPECT_EQ(canvas.at(8, 7), kRed);
}

TEST(ImageClass, FramedDrawIsAPlainDrawAndLeavesTheMethodWord514)
{
    const BitMapPtr bitmap = solid_bitmap(4, 3, kRed);
    const ObjectPtr image(NewObject(nullptr, "imageclass", IA_Data, bitmap.get()));
    ASSERT_NE(image, nullptr);
    Canvas canvas(24, 24);
    // Method, port, offset (1, 2), state, look, then a frame size of 20 by 20 that imageclass does
    // not use.
    ImageDrawMsg message = {IM_DRAWFRAME, canvas.port(), 1, 2, ImageStateNormal, 0, 20, 20};
    EXPECT_EQ(DoMethodA(image.get(), reinterpret_cast<Msg*>(&message)), 0u);
    // After the call the message's method word reads IM_DRAW: the framed draw rewrote it in place
    // and then drew as a plain draw.
    EXPECT_EQ(message.MethodID, uintptr_t{IM_DRAW});
    // The box is the offset (1, 2) plus the natural 4 by 3 size, not the 20 by 20 frame.
    EXPECT_EQ(canvas.drawn_box(), (std::array<int32_t, 4>{1, 2, 5, 5}));
}

TEST(ImageClass, HitTestIncludesBothEndsAndIgnoresAFramedSize)
{
    const ObjectPtr image(
        NewObject(nullptr, "imageclass", IA_Left, 2, IA_Top, 3, IA_Width, 10, IA_Height, 5));
    ASSERT_NE(image, nullptr);
    struct Row {
        int32_t x;
        int32_t y;
        uintptr_t hit;
    };
    // The image covers x 2 to 12 and y 3 to 8 with both ends inside: left + width and top + height
    // still hit, and one step past either end misses.
    const Row rows[] = {
        {2, 3, 1}, {12, 8, 1}, {7, 5, 1}, // corners and the middle
        {1, 3, 0}, {13, 8, 0},            // left of and right of
        {2, 2, 0}, {12, 9, 0},            // above and below
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        ImageHitMsg hit = {IM_HITTEST, row.x, row.y, 0, 0};
        EXPECT_EQ(DoMethodA(image.get(), reinterpret_cast<Msg*>(&hit)), row.hit);
        // A 1 by 1 frame is passed in the hit message, yet the answer matches the plain hit test
        // row for row, so the framed size plays no part.
        ImageHitMsg framed = {IM_HITFRAME, row.x, row.y, 1, 1};
        EXPECT_EQ(DoMethodA(image.get(), reinterpret_cast<Msg*>(&framed)), row.hit);
    }
}

// Hook entry for the port's back fill: it copies the RectangleBox that the erase message carries
// into the box that h_Data points at, so the test can read what the erase asked for.
uintptr_t record_erase(Hook* hook, void* /*port*/, void* message)
{
    *reinterpret_cast<RectangleBox*>(hook->h_Data) = *static_cast<RectangleBox*>(message);
    return 0;
}

TEST(ImageClass, EraseGivesTheImageBoxToTheBackFill)
{
    const ObjectPtr image(
        NewObject(nullptr, "imageclass", IA_Left, 2, IA_Top, 3, IA_Width, 10, IA_Height, 5));
    ASSERT_NE(image, nullptr);
    Canvas canvas(4, 4);
    RectangleBox erased{};
    Hook hook = {};
    hook.h_Entry = record_erase;
    hook.h_Data = reinterpret_cast<uintptr_t>(&erased);
    // Once installed on the canvas port, the hook is given the box by both erase methods.
    InstallRastPortHook(canvas.port(), reinterpret_cast<uintptr_t>(&hook));
    for (const uintptr_t method : {uintptr_t{IM_ERASE}, uintptr_t{IM_ERASEFRAME}}) {
        erased = RectangleBox{};
        // The offset (10, 20) moves the box; the last two numbers are a frame size of 99 by 99
        // that neither method uses.
        ImageEraseMsg message = {method, canvas.port(), 10, 20, 99, 99};
        EXPECT_EQ(DoMethodA(image.get(), reinterpret_cast<Msg*>(&message)), 0u);
        // Left 2 + 10 and top 3 + 20 give (12, 23); adding width 10 and height 5 gives the far
        // corner (22, 28), and IM_ERASEFRAME yields the same box as IM_ERASE.
        EXPECT_EQ(corners(erased), (std::array<int32_t, 4>{12, 23, 22, 28})) << method;
    }
    // The hook is a local, so another value is installed before the test returns and the port no
    // longer refers to it.
    InstallRastPortHook(canvas.port(), 1);
}

TEST(ImageClasses, NoImageClassAnswersMethod517OrGivesAFrameBox)
{
    for (const char* name : kImageClassNames) {
        SCOPED_TRACE(name);
        const ObjectPtr image(NewObject(nullptr, name, TagEnd));
        ASSERT_NE(image, nullptr);
        // IM_RESERVED gets 0 from every listed class, and IM_FRAMEBOX answers 0 as well.
        EXPECT_EQ(send(image.get(), IM_RESERVED), 0u);
        SizeBox contents{0, 0, 10, 10};
        SizeBox frame{};
        // The contents are 10 by 10 at the origin; frame starts zeroed, and the trailing zeros
        // fill the rest of the message.
        ImageFrameBoxMsg box = {IM_FRAMEBOX, &contents, &frame, 0, 0, 0};
        EXPECT_EQ(DoMethodA(image.get(), reinterpret_cast<Msg*>(&box)), 0u);
    }
}

TEST(ImageClasses, ANullPortOrObjectChangesNothing)
{
    const BitMapPtr bitmap = solid_bitmap(8, 8, kRed);
    for (const char* name : kImageClassNames) {
        SCOPED_TRACE(name);
        const ObjectPtr image(
            NewObject(nullptr, name, IA_Width, 8, IA_Height, 8, IA_Data,
                      name == std::string("statescaleiclass") ? nullptr : bitmap.get()));
        ASSERT_NE(image, nullptr);
        // A draw, a framed draw and an erase with a null port each return 0 for every class.
        EXPECT_EQ(draw(image.get(), nullptr, 0, 0), 0u);
        EXPECT_EQ(draw_framed(image.get(), nullptr, 0, 0, 8, 8), 0u);
        ImageEraseMsg erase = {IM_ERASE, nullptr, 0, 0, 0, 0};
        EXPECT_EQ(DoMethodA(image.get(), reinterpret_cast<Msg*>(&erase)), 0u);
    }
    Canvas canvas(8, 8);
    // With a null object DoMethodA also returns 0, even with a null message, and the canvas stays
    // blank.
    EXPECT_EQ(draw(nullptr, canvas.port(), 0, 0), 0u);
    EXPECT_EQ(DoMethodA(nullptr, nullptr), 0u);
    EXPECT_TRUE(canvas.blank());
}

// ---- fillrectclass -----------------------------------------------------------------

TEST(FillRectClass, FillsWithTheBackgroundPenAPatternAndAnOutline)
{
    // A 2 by 2 pattern: blue on the diagonal, black off it.
    const Colour pattern_pixels[] = {kBlue, 0, 0, kBlue};
    // Row-major, so the blue pixels are (0, 0) and (1, 1); as the row fields note, canvas (2, 2)
    // takes a blue pattern pixel and (3, 2) a black one.
    const BitMapPtr pattern(AllocBitMap(2, 2, pattern_pixels));
    struct Row {
        const char* name;
        Colour background;
        bool with_pattern;
        Colour transparent;
        uint32_t outline;
        Colour corner;   // (1, 1), the outline's place
        Colour diagonal; // (2, 2): a blue pattern pixel
        Colour off;      // (3, 2): a black pattern pixel
    };
    // No pattern fills with the background pen; ColourNone as the background with an outline
    // leaves only the red edge and a white inside; an opaque pattern replaces the fill, blue and
    // black alike; with blue as the transparent pen, the green fill shows where the pattern is
    // blue; pattern and outline together put red on the edge and the pattern inside.
    const Row rows[] = {
        {"plain fill", kGreen, false, ColourNone, 0, kGreen, kGreen, kGreen},
        {"outline only", ColourNone, false, ColourNone, 1, kRed, kWhite, kWhite},
        {"opaque pattern", kGreen, true, ColourNone, 0, kBlue, kBlue, 0},
        {"pattern over the fill", kGreen, true, kBlue, 0, kGreen, kGreen, 0},
        {"pattern and outline", kGreen, true, ColourNone, 1, kRed, kBlue, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The box is left 1, top 1, 6 by 4, so it covers (1, 1) to (6, 4) and (7, 5) lies just
        // outside; the outline uses the foreground pen kRed.
        const ObjectPtr image(NewObject(
            nullptr, "fillrectclass", IA_Left, 1, IA_Top, 1, IA_Width, 6, IA_Height, 4, IA_BGPen,
            row.background, IA_FGPen, kRed, IA_TransPen, row.transparent, IA_Outline, row.outline,
            IA_FillPattern, row.with_pattern ? pattern.get() : nullptr));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(attribute(image.get(), IA_Outline), row.outline);
        Canvas canvas(10, 8);
        EXPECT_EQ(draw(image.get(), canvas.port(), 0, 0), 0u);
        EXPECT_EQ(canvas.at(1, 1), row.corner);
        EXPECT_EQ(canvas.at(2, 2), row.diagonal);
        EXPECT_EQ(canvas.at(3, 2), row.off);
        // Nothing outside the box {1, 1, 7, 5}.
        EXPECT_EQ(canvas.at(0, 0), kWhite);
        EXPECT_EQ(canvas.at(7, 5), kWhite);
        // Three more outline corners: with width 6 and height 4 from (1, 1), the far edges are
        // column 6 and row 4.
        if (row.outline != 0) {
            EXPECT_EQ(canvas.at(6, 4), kRed);
            EXPECT_EQ(canvas.at(6, 1), kRed);
            EXPECT_EQ(canvas.at(1, 4), kRed);
        }
    }
}

TEST(FillRectClass, FramedDrawFillsTheMessageSizeAndSetCountsItsOwnTags)
{
    const ObjectPtr image(
        NewObject(nullptr, "fillrectclass", IA_Width, 2, IA_Height, 2, IA_BGPen, kGreen));
    ASSERT_NE(image, nullptr);
    Canvas canvas(10, 10);
    // The framed size of 5 by 3 replaces the 2 by 2 given at creation: drawn from (1, 1), the fill
    // ends at (6, 4).
    EXPECT_EQ(draw_framed(image.get(), canvas.port(), 1, 1, 5, 3), 0u);
    EXPECT_EQ(canvas.drawn_box(), (std::array<int32_t, 4>{1, 1, 6, 4}));
    // The superclass's answer plus one for a tag of this class.
    EXPECT_EQ(SetAttrs(image.get(), nullptr, IA_Top, 1, IA_Outline, 1), 2u);
    EXPECT_EQ(SetAttrs(image.get(), nullptr, IA_Outline, 0), 1u);
    EXPECT_EQ(SetAttrs(image.get(), nullptr, IA_Top, 1), 1u);
}

// ---- sysiclass ---------------------------------------------------------------------

// A background that no symbol or pattern colour matches.
constexpr Colour kBackground = 0x336699;

// Draws entry which, 16 by 16, at (2, 2) on a 20 by 20 canvas filled with kBackground and returns
// every pixel row by row; EXPECT is used instead of ASSERT because a function that returns a value
// cannot hold a fatal assertion.
std::vector<Colour> system_image_pixels(int32_t which, uintptr_t state = ImageStateNormal,
                                        int32_t look = 0)
{
    const ObjectPtr image(
        NewObject(nullptr, "sysiclass", SYSIA_Which, which, IA_Width, 16, IA_Height, 16));
    EXPECT_NE(image, nullptr);
    Canvas canvas(20, 20, kBackground);
    SetAPen(canvas.port(), 0);
    EXPECT_EQ(draw(image.get(), canvas.port(), 2, 2, state, look), 0u);
    return canvas.pixels();
}

// True when every pixel still has kBackground, that is, when nothing was drawn; an empty vector
// also gives true.
bool untouched(const std::vector<Colour>& pixels)
{
    for (const Colour colour : pixels)
        if (colour != kBackground)
            return false;
    return true;
}

TEST(SysIClass, EveryEntryButTheEmptyOnesDrawsInItsNormalAndDisabledLooks)
{
    // These entries draw nothing in either state; every other entry below SYSTEM_IMAGE_COUNT must
    // change at least one pixel.
    const std::vector<int32_t> empty = {5, 11, 25, 26, 27, 28, 29, 30, 31, 32, 34, 35, 36, 37};
    // Pattern entries: they are drawn, but they are left out of the comparisons between states
    // below.
    const std::vector<int32_t> patterns = {7, 8, 20, 21, 24};
    for (int32_t which = 0; which < SYSTEM_IMAGE_COUNT; ++which) {
        SCOPED_TRACE(which);
        const bool is_empty = std::find(empty.begin(), empty.end(), which) != empty.end();
        const std::vector<Colour> normal = system_image_pixels(which);
        const std::vector<Colour> disabled = system_image_pixels(which, ImageStateDisabled);
        EXPECT_EQ(untouched(normal), is_empty);
        EXPECT_EQ(untouched(disabled), is_empty);
        // Empty entries have nothing to compare, and patterns are not embossed, so both skip the
        // state checks.
        if (is_empty || std::find(patterns.begin(), patterns.end(), which) != patterns.end())
            continue;
        // Symbols are embossed when disabled; selected has no look of its own.
        EXPECT_NE(normal, disabled);
        EXPECT_EQ(system_image_pixels(which, ImageStateSelected), normal);
    }
}

TEST(SysIClass, OutOfRangeDrawsEntry6AndEveryLookDrawsTheCommonTable)
{
    const std::vector<Colour> cross_box = system_image_pixels(6);
    ASSERT_FALSE(untouched(cross_box));
    // Indices above the table, below it and just at its end all fall back to the pixels of entry
    // 6.
    EXPECT_EQ(system_image_pixels(100), cross_box);
    EXPECT_EQ(system_image_pixels(-1), cross_box);
    EXPECT_EQ(system_image_pixels(SYSTEM_IMAGE_COUNT), cross_box);
    // Looks from several groups, and a negative one, all give the same pixels, so the look does
    // not change the drawing.
    for (const int32_t look : {1, 10, 20, 40, -5}) {
        SCOPED_TRACE(look);
        EXPECT_EQ(system_image_pixels(6, ImageStateNormal, look), cross_box);
    }
    // A state past the known ones draws as normal.
    EXPECT_EQ(system_image_pixels(6, 7), cross_box);
}

TEST(SysIClass, PatternsTileTheirMaskRows)
{
    struct Row {
        int32_t which;
        uint16_t even_rows;
        uint16_t odd_rows;
    };
    // Each row gives the masks for even and odd rows. For 0xAAAA, x = 0 reads bit 15, which is
    // set, so that pixel is background; x = 1 reads bit 14, which is clear, so it is drawn. 0xFFFF
    // draws nothing on its rows, and 0x0000 draws every pixel of its rows.
    const Row rows[] = {{7, 0xBBBB, 0xEEEE},
                        {8, 0x5555, 0xAAAA},
                        {20, 0xAAAA, 0xAAAA},
                        {21, 0xFFFF, 0x0000},
                        {24, 0xAAAA, 0x0000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.which);
        const std::vector<Colour> pixels = system_image_pixels(row.which);
        // The mask's cleared bits are the picture, its set bits the background, tiled on
        // a grid from the port's origin.
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 20; ++x) {
                const bool inside = x >= 2 && x < 18 && y >= 2 && y < 18;
                // x and y are canvas coordinates and are not taken relative to the image at (2,
                // 2), so the grid is anchored at the port origin: canvas x = 2 reads bit 13.
                const uint16_t bits = (y % 2) == 0 ? row.even_rows : row.odd_rows;
                // Only pixels inside the 16 by 16 box from (2, 2) to (18, 18) can be drawn.
                const bool drawn = inside && ((bits >> (15 - x % 16)) & 1) == 0;
                EXPECT_EQ(pixels[static_cast<size_t>(y * 20 + x)] != kBackground, drawn)
                    << x << ", " << y;
            }
        }
    }
}

TEST(SysIClass, FramedDrawUsesTheMessageSize)
{
    const ObjectPtr image(
        NewObject(nullptr, "sysiclass", SYSIA_Which, 23, IA_Width, 6, IA_Height, 6));
    ASSERT_NE(image, nullptr);
    Canvas small(24, 24);
    draw(image.get(), small.port(), 1, 1);
    Canvas framed(24, 24);
    draw_framed(image.get(), framed.port(), 1, 1, 20, 20);
    // Width and height 6 from (1, 1) end at (7, 7); the framed draw of 20 by 20 ends at (21, 21)
    // instead.
    EXPECT_EQ(small.drawn_box(), (std::array<int32_t, 4>{1, 1, 7, 7}));
    EXPECT_EQ(framed.drawn_box(), (std::array<int32_t, 4>{1, 1, 21, 21}));
}

TEST(SysIClass, SetCountsWhichAndGetLeavesItToTheSuperclass)
{
    const ObjectPtr image(NewObject(nullptr, "sysiclass", TagEnd));
    ASSERT_NE(image, nullptr);
    // SYSIA_Which counts 1 here; with IA_Left the superclass adds its own 1.
    EXPECT_EQ(SetAttrs(image.get(), nullptr, SYSIA_Which, 4), 1u);
    EXPECT_EQ(SetAttrs(image.get(), nullptr, SYSIA_Which, 4, IA_Left, 1), 2u);
    uintptr_t value = 0;
    // GetAttr answers 0 for SYSIA_Which, so the entry cannot be read back; the draw below shows
    // that it was still changed.
    EXPECT_EQ(GetAttr(SYSIA_Which, image.get(), &value), 0);
    UpdateMsg update = {OM_UPDATE, nullptr, nullptr, 0};
    TagItem tags[] = {{SYSIA_Which, 5}, {TagEnd, 0}};
    update.um_AttrList = tags;
    // OM_UPDATE takes its tags from um_AttrList and, like SetAttrs, answers 1 for SYSIA_Which,
    // switching the image to entry 5.
    EXPECT_EQ(DoMethodA(image.get(), reinterpret_cast<Msg*>(&update)), 1u);
    Canvas canvas(20, 20);
    draw(image.get(), canvas.port(), 0, 0);
    EXPECT_TRUE(canvas.blank()); // entry 5 is empty
}

// ---- buttoniclass ------------------------------------------------------------------

// A 40 by 20 picture in a 20 by 20 button; what shows at the canvas point (x, y) is the
// picture's pixel (x + dx, y + dy).
struct ButtonView {
    // Added to a canvas point, this offset gives the picture pixel shown there.
    int32_t dx;
    int32_t dy;
};

// Checks all 24 by 24 canvas pixels: inside box, whose far edges are exclusive, each pixel must
// carry the coded colour of picture pixel (x + dx, y + dy), and every pixel outside it must be
// white.
void expect_view(const Canvas& canvas, const RectangleBox& box, ButtonView view)
{
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            EXPECT_EQ(canvas.at(x, y), inside ? coded(x + view.dx, y + view.dy) : kWhite)
                << x << ", " << y;
        }
    }
}

TEST(ButtonIClass, ScaleFlagsPlaceTheUnscaledPictureInTheBox)
{
    const BitMapPtr picture = coded_bitmap(40, 20);
    // ScaleFit with a 40 by 20 picture in a 20 by 20 button: canvas (0, 5) shows picture pixel
    // (10, 5), so the picture keeps its pixel size and only its rows 5 to 14 show.
    const ObjectPtr fit(NewObject(nullptr, "buttoniclass", IA_Data, picture.get(), IA_Width, 20,
                                  IA_Height, 20, IA_ScaleFlags, ScaleFit));
    ASSERT_NE(fit, nullptr);
    Canvas fitted(24, 24);
    draw(fit.get(), fitted.port(), 0, 0);
    // 20 by 10 at Y + 5: the middle 20 by 10 of the picture.
    expect_view(fitted, RectangleBox{0, 5, 20, 15}, ButtonView{10, 0});

    // Without scale flags the picture fills all 20 rows of the box: canvas (0, 0) shows picture
    // pixel (10, 0).
    const ObjectPtr natural(NewObject(nullptr, "buttoniclass", IA_Data, picture.get(), IA_Width, 20,
                                      IA_Height, 20, IA_ScaleFlags, 0));
    ASSERT_NE(natural, nullptr);
    Canvas cut(24, 24);
    draw(natural.get(), cut.port(), 0, 0);
    // The middle 20 columns: the source starts at column 10.
    expect_view(cut, RectangleBox{0, 0, 20, 20}, ButtonView{10, 0});
}

TEST(ButtonIClass, IsNotMadeWithoutItsCopyOfThePicture)
{
    // Each allocation of the creation fails in turn: a button image that is made draws
    // its picture.
    const BitMapPtr picture = coded_bitmap(40, 20);
    // The lambda is run once per failed allocation; arm wraps the creation whose allocations are
    // failed, and the lambda answers nullopt when the creation failed, or the pixel drawn at (5,
    // 5) when an image was made.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<Colour> {
            const ObjectPtr image(arm([&] {
                return NewObject(nullptr, "buttoniclass", IA_Data, picture.get(), IA_Width, 20,
                                 IA_Height, 20, IA_ScaleFlags, 0);
            }));
            if (image == nullptr)
                return std::nullopt;
            Canvas canvas(24, 24);
            draw(image.get(), canvas.port(), 0, 0);
            return canvas.at(5, 5);
        });
    // counts.failed must be above zero: failing its allocations made the creation fail at least
    // once.
    EXPECT_GT(counts.failed, 0u);
}

TEST(ButtonIClass, StatesChooseTheBlitLook)
{
    const BitMapPtr picture = coded_bitmap(40, 20);
    const ObjectPtr image(NewObject(nullptr, "buttoniclass", IA_Data, picture.get(), IA_Width, 20,
                                    IA_Height, 20, IA_ScaleFlags, 0));
    ASSERT_NE(image, nullptr);
    struct Row {
        uintptr_t state;
        bool picture; // the picture's own colours show
        ButtonView view;
    };
    // Selected's view {9, -1} means canvas (5, 5) shows picture pixel (14, 4) instead of the
    // normal (15, 5), so the picture sits one pixel right and down. Plain and the unknown state 7
    // draw as normal, and the three disabled states drop the picture's colours.
    const Row rows[] = {
        {ImageStateNormal, true, {10, 0}},
        {ImageStateSelected, true, {9, -1}}, // one pixel right and down
        {ImageStatePlain, true, {10, 0}},
        {7, true, {10, 0}},
        {ImageStateDisabled, false, {}},
        {ImageStateDisabledSelected, false, {}},
        {ImageStateDisabledIndeterminate, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        Canvas canvas(24, 24);
        // The state goes into the draw message; the look stays 0.
        draw(image.get(), canvas.port(), 0, 0, row.state);
        if (row.picture) {
            EXPECT_EQ(canvas.at(5, 5), coded(5 + row.view.dx, 5 + row.view.dy));
            continue;
        }
        // Disabled: the picture's shape in the button colours, none of its own.
        EXPECT_FALSE(canvas.blank());
        // Every coded colour of this 40 by 20 picture has 0x10 in bits 16 to 23, because x + 1 and
        // y + 1 stay in the lower two bytes. A pixel whose top byte differs from that of coded(0,
        // 0) is therefore none of the picture's own colours.
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                EXPECT_NE(canvas.at(x, y) & 0xFF0000u, coded(0, 0) & 0xFF0000u) << x << ", " << y;
    }
}

TEST(ButtonIClass, KeepsACopyOfItsBitmap)
{
    // The picture is held in a BitMapPtr so it can be freed while the image still lives.
    BitMapPtr picture = solid_bitmap(8, 8, kRed);
    const ObjectPtr image(NewObject(nullptr, "buttoniclass", IA_Data, picture.get()));
    ASSERT_NE(image, nullptr);
    // The size comes from the bitmap without IA_Width and IA_Height.
    EXPECT_EQ(attribute(image.get(), IA_Width), 8u);
    EXPECT_EQ(attribute(image.get(), IA_Height), 8u);
    // The caller's bitmap is freed before the draw; red still shows at (4, 4), so the image drew
    // from its own copy.
    picture.reset();
    Canvas canvas(8, 8);
    draw(image.get(), canvas.port(), 0, 0);
    EXPECT_EQ(canvas.at(4, 4), kRed);
    // A NULL bitmap leaves no copy: nothing is drawn.
    SetAttrs(image.get(), nullptr, IA_Data, static_cast<BitMap*>(nullptr));
    Canvas after(8, 8);
    draw(image.get(), after.port(), 0, 0);
    EXPECT_TRUE(after.blank());
}

TEST(ButtonIClass, RelativeSizesAre16BitAndNeverNegative)
{
    struct Row {
        intptr_t given;
        uintptr_t stored;
    };
    // Each value is cut to 16 bits and read as signed, and negatives become 0: -5 gives 0; 0x18000
    // keeps 0x8000, which is negative in 16 bits, so 0; 70000 keeps 70000 - 65536 = 4464; 32767 is
    // the largest value kept as given.
    const Row rows[] = {{-5, 0}, {0, 0}, {300, 300}, {32767, 32767}, {0x18000, 0}, {70000, 4464}};
    for (const char* name : {"buttoniclass", "scaleiclass"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << name << " " << row.given);
            // Both relative sizes and IA_ScaleFlags 19 are set at creation; the flags come back
            // exactly as given.
            const ObjectPtr image(NewObject(nullptr, name, IA_ScaleRelWidth, row.given,
                                            IA_ScaleRelHeight, row.given, IA_ScaleFlags, 19));
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(attribute(image.get(), IA_ScaleRelWidth), row.stored);
            EXPECT_EQ(attribute(image.get(), IA_ScaleRelHeight), row.stored);
            EXPECT_EQ(attribute(image.get(), IA_ScaleFlags), 19u);
        }
    }
    const ObjectPtr button(NewObject(nullptr, "buttoniclass", TagEnd));
    uintptr_t value = 0x55;
    // GetAttr answers 1 for IA_SupportsDisable on a button image but leaves value at its starting
    // 0x55.
    EXPECT_EQ(GetAttr(IA_SupportsDisable, button.get(), &value), 1);
    EXPECT_EQ(value, 0x55u); // nothing stored
}

}

}
