// The scaled, state-scaled and image-list images: sizes taken from bitmaps, the scaled
// placement by scale flags, a bitmap for each state, and lists of images in strips with
// adding, removing, painting and drawing by index.

#include "image_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace scaled_images_tests {

namespace {

using namespace image_test_support;

// ---- scaleiclass -------------------------------------------------------------------

TEST(ScaleIClass, TakesItsSizeFromTheBitmapUnlessGiven)
{
    const BitMapPtr bitmap = solid_bitmap(32, 16, kRed);
    const ObjectPtr natural(NewObject(nullptr, "scaleiclass", IA_Data, bitmap.get()));
    ASSERT_NE(natural, nullptr);
    EXPECT_EQ(attribute(natural.get(), IA_Width), 32u);
    EXPECT_EQ(attribute(natural.get(), IA_Height), 16u);
    const ObjectPtr narrow(NewObject(nullptr, "scaleiclass", IA_Data, bitmap.get(), IA_Width, 10));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(attribute(narrow.get(), IA_Width), 10u);
    EXPECT_EQ(attribute(narrow.get(), IA_Height), 16u);
    const ObjectPtr empty(NewObject(nullptr, "scaleiclass", TagEnd));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(attribute(empty.get(), IA_Width), 0u);
}

TEST(ScaleIClass, ScaleFlagsPlaceTheBitmapInTheBox)
{
    struct Row {
        const char* name;
        int32_t bitmap_width;
        int32_t bitmap_height;
        int32_t box_width;
        int32_t box_height;
        uint32_t flags;
        int32_t relative_width;
        std::array<int32_t, 4> drawn;
    };
    const Row rows[] = {
        {"fit keeps the aspect ratio", 100, 50, 40, 40, ScaleFit, 0, {0, 10, 40, 30}},
        {"natural size centred", 32, 16, 40, 40, 0, 0, {4, 12, 36, 28}},
        {"natural size cut to the box", 100, 50, 40, 40, 0, 0, {0, 0, 40, 40}},
        {"aspect flag alone is natural", 10, 10, 40, 20, ScaleKeepAspect, 0, {15, 5, 25, 15}},
        {"box width only", 10, 10, 40, 20, ScaleBoxWidth, 0, {0, 5, 40, 15}},
        {"by aspect, cut", 10, 10, 40, 20, ScaleBoxWidth | ScaleKeepAspect, 0, {0, 0, 40, 20}},
        {"relative width", 10, 10, 40, 20, ScaleRelWidth, 20, {10, 5, 30, 15}},
        {"relative width of 0 has no effect", 10, 10, 40, 20, ScaleRelWidth, 0, {15, 5, 25, 15}},
        {"stretched both ways", 10, 10, 40, 20, ScaleBoxWidth | ScaleBoxHeight, 0, {0, 0, 40, 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BitMapPtr bitmap = solid_bitmap(row.bitmap_width, row.bitmap_height, kRed);
        const ObjectPtr image(NewObject(nullptr, "scaleiclass", IA_Data, bitmap.get(), IA_Width,
                                        row.box_width, IA_Height, row.box_height, IA_ScaleFlags,
                                        row.flags, IA_ScaleRelWidth, row.relative_width));
        ASSERT_NE(image, nullptr);
        Canvas canvas(48, 48);
        EXPECT_EQ(draw(image.get(), canvas.port(), 0, 0), 0u);
        EXPECT_EQ(canvas.drawn_box(), row.drawn);
    }
}

TEST(ScaleIClass, DrawsAtItsPositionWithTheTransparentPenAndInAFramedSize)
{
    std::vector<Colour> pixels(4 * 4, kRed);
    pixels[0] = kBlue;
    const BitMapPtr bitmap(AllocBitMap(4, 4, pixels.data()));
    const ObjectPtr image(NewObject(nullptr, "scaleiclass", IA_Data, bitmap.get(), IA_Left, 3,
                                    IA_Top, 2, IA_TransPen, kBlue, IA_ScaleFlags, ScaleFit));
    ASSERT_NE(image, nullptr);
    Canvas canvas(24, 24);
    draw(image.get(), canvas.port(), 1, 1);
    EXPECT_EQ(canvas.drawn_box(), (std::array<int32_t, 4>{4, 3, 8, 7}));
    EXPECT_EQ(canvas.at(4, 3), kWhite); // the transparent pixel
    Canvas framed(24, 24);
    draw_framed(image.get(), framed.port(), 1, 1, 16, 8);
    EXPECT_EQ(framed.drawn_box(), (std::array<int32_t, 4>{8, 3, 16, 11}));
    // A box below 1 by 1 draws nothing.
    Canvas none(24, 24);
    draw_framed(image.get(), none.port(), 1, 1, 0, 8);
    EXPECT_TRUE(none.blank());
}

// ---- statescaleiclass --------------------------------------------------------------

TEST(StateScaleIClass, DrawsTheBitmapOfTheStateWithFallBacks)
{
    const BitMapPtr normal = solid_bitmap(4, 4, kRed);
    const BitMapPtr disabled = solid_bitmap(4, 4, kGreen);
    // A NULL ends the array, so state 1 shares the state-0 bitmap: states 0 and 2 only.
    BitMap* bitmaps[] = {normal.get(), normal.get(), disabled.get(), nullptr};
    const ObjectPtr image(
        NewObject(nullptr, "statescaleiclass", IA_Data, bitmaps, IA_Width, 4, IA_Height, 4));
    ASSERT_NE(image, nullptr);
    struct Row {
        uintptr_t state;
        Colour colour;
    };
    const Row rows[] = {{0, kRed},   {1, kRed},   {2, kGreen}, {3, kRed},  {4, kRed},
                        {5, kGreen}, {6, kGreen}, {7, kRed},   {100, kRed}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        Canvas canvas(8, 8);
        draw(image.get(), canvas.port(), 0, 0, row.state);
        EXPECT_EQ(canvas.at(2, 2), row.colour);
        // The image keeps the bitmap it drew as its data.
        EXPECT_EQ(attribute(image.get(), IA_Data),
                  reinterpret_cast<uintptr_t>(row.colour == kRed ? normal.get() : disabled.get()));
    }
}

TEST(StateScaleIClass, TakesItsSizeFromTheState0Bitmap)
{
    const BitMapPtr first = solid_bitmap(12, 6, kRed);
    const BitMapPtr second = solid_bitmap(30, 30, kGreen);
    BitMap* bitmaps[] = {first.get(), second.get(), nullptr};
    const ObjectPtr image(NewObject(nullptr, "statescaleiclass", IA_Data, bitmaps));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(attribute(image.get(), IA_Width), 12u);
    EXPECT_EQ(attribute(image.get(), IA_Height), 6u);
    // Setting a shorter array replaces only the states it covers.
    const BitMapPtr replacement = solid_bitmap(12, 6, kBlue);
    BitMap* shorter[] = {replacement.get(), nullptr};
    EXPECT_EQ(SetAttrs(image.get(), nullptr, IA_Data, shorter), 0u);
    Canvas canvas(16, 16);
    draw(image.get(), canvas.port(), 0, 0, ImageStateSelected);
    EXPECT_EQ(canvas.at(5, 3), kGreen);
    draw(image.get(), canvas.port(), 0, 0, ImageStateNormal);
    EXPECT_EQ(canvas.at(5, 3), kBlue);
    // Without bitmaps nothing is drawn.
    const ObjectPtr bare(NewObject(nullptr, "statescaleiclass", IA_Width, 4, IA_Height, 4));
    Canvas blank(8, 8);
    draw(bare.get(), blank.port(), 0, 0);
    EXPECT_TRUE(blank.blank());
}

// ---- imagelistclass ----------------------------------------------------------------

uintptr_t list_method(Object* list, uintptr_t method, intptr_t index, BitMap* bitmap = nullptr,
                      Colour colour = ColourNone)
{
    ImageListMsg message = {method, index, bitmap, colour};
    return DoMethodA(list, reinterpret_cast<Msg*>(&message));
}

// The colour image i gets in the list tests.
Colour image_colour(int32_t i)
{
    return 0x200000u + static_cast<Colour>(i) * 0x10u;
}

// The colour at the middle of image `index` drawn alone.
Colour drawn_colour(Object* list, int32_t index)
{
    Canvas canvas(8, 8);
    ImageListDrawMsg message = {ILM_DRAW, index, canvas.port(), 0, 0, 0, 0, 0};
    EXPECT_EQ(DoMethodA(list, reinterpret_cast<Msg*>(&message)), 0u);
    return canvas.at(2, 2);
}

uintptr_t count_of(Object* list)
{
    return attribute(list, IMAGELISTA_Count);
}

TEST(ImageListClass, FillsStripsInOrderAndReusesFreedSlots)
{
    const ObjectPtr list(NewObject(nullptr, "imagelistclass", IMAGELISTA_Width, 16,
                                   IMAGELISTA_Height, 16, IA_Width, 4, IA_Height, 4));
    ASSERT_NE(list, nullptr);
    std::vector<BitMapPtr> bitmaps;
    for (int32_t i = 0; i < 33; ++i) {
        bitmaps.push_back(solid_bitmap(16, 16, image_colour(i)));
        EXPECT_EQ(list_method(list.get(), ILM_ADD, -1, bitmaps.back().get()), 0u);
    }
    EXPECT_EQ(count_of(list.get()), 33u);
    // Strip 0 holds slots 0 to 31, strip 1 starts with image 32.
    for (const int32_t i : {0, 5, 31, 32})
        EXPECT_EQ(drawn_colour(list.get(), i), image_colour(i)) << i;
    EXPECT_EQ(drawn_colour(list.get(), 33), kWhite); // a free slot of strip 1

    EXPECT_EQ(list_method(list.get(), ILM_REMOVE, 5), 0u);
    EXPECT_EQ(count_of(list.get()), 32u);
    list_method(list.get(), ILM_REMOVE, 5); // already free
    EXPECT_EQ(count_of(list.get()), 32u);
    const BitMapPtr newer = solid_bitmap(16, 16, kGreen);
    list_method(list.get(), ILM_ADD, -1, newer.get());
    EXPECT_EQ(drawn_colour(list.get(), 5), kGreen);
    EXPECT_EQ(count_of(list.get()), 33u);
    // Replacing a used slot by index keeps the count.
    list_method(list.get(), ILM_ADD, 6, newer.get());
    EXPECT_EQ(drawn_colour(list.get(), 6), kGreen);
    EXPECT_EQ(count_of(list.get()), 33u);
}

TEST(ImageListClass, MakesAStripOutOfOrderAtItsOwnIndex)
{
    const ObjectPtr list(NewObject(nullptr, "imagelistclass", IMAGELISTA_Width, 4,
                                   IMAGELISTA_Height, 4, IA_Width, 4, IA_Height, 4));
    ASSERT_NE(list, nullptr);
    const BitMapPtr far = solid_bitmap(4, 4, kBlue);
    list_method(list.get(), ILM_ADD, 70, far.get()); // strip 2 before strips 0 and 1
    EXPECT_EQ(count_of(list.get()), 1u);
    EXPECT_EQ(drawn_colour(list.get(), 70), kBlue);
    EXPECT_EQ(drawn_colour(list.get(), 0), kWhite);
    // A missing strip counts as free: the next image goes to slot 0.
    const BitMapPtr first = solid_bitmap(4, 4, kRed);
    list_method(list.get(), ILM_ADD, -1, first.get());
    EXPECT_EQ(drawn_colour(list.get(), 0), kRed);
    EXPECT_EQ(drawn_colour(list.get(), 70), kBlue);
    EXPECT_EQ(count_of(list.get()), 2u);
    // Indices below -1 name no image.
    for (const uintptr_t method : {uintptr_t{ILM_ADD}, uintptr_t{ILM_PAINT}}) {
        list_method(list.get(), method, -2, first.get());
        list_method(list.get(), method, -100, first.get());
    }
    list_method(list.get(), ILM_REMOVE, -2);
    EXPECT_EQ(count_of(list.get()), 2u);
    // Without a bitmap an add only frees the slot it names.
    list_method(list.get(), ILM_ADD, 70, nullptr);
    EXPECT_EQ(count_of(list.get()), 1u);
}

TEST(ImageListClass, AStripSizeBelowOneIsTheDefault)
{
    for (const intptr_t strip_size : {intptr_t{0}, intptr_t{-4}}) {
        SCOPED_TRACE(strip_size);
        const ObjectPtr list(NewObject(nullptr, "imagelistclass", IMAGELISTA_StripSize, strip_size,
                                       IA_Width, 4, IA_Height, 4));
        ASSERT_NE(list, nullptr);
        const BitMapPtr bitmap = solid_bitmap(4, 4, kRed);
        list_method(list.get(), ILM_ADD, 40, bitmap.get());
        EXPECT_EQ(drawn_colour(list.get(), 40), kRed);
        EXPECT_EQ(count_of(list.get()), 1u);
        // Slot 40 lies in the second strip of 32: the first is still to be made.
        list_method(list.get(), ILM_ADD, -1, bitmap.get());
        EXPECT_EQ(drawn_colour(list.get(), 0), kRed);
    }
}

TEST(ImageListClass, PaintLeavesOutItsColourAndCountsOnlyANewSlot)
{
    const ObjectPtr list(
        NewObject(nullptr, "imagelistclass", IMAGELISTA_Width, 4, IMAGELISTA_Height, 4));
    ASSERT_NE(list, nullptr);
    const BitMapPtr red = solid_bitmap(4, 4, kRed);
    list_method(list.get(), ILM_ADD, -1, red.get(), kBlue);
    // Left half blue, right half green; green is left out.
    std::vector<Colour> pixels(16, kGreen);
    for (int32_t y = 0; y < 4; ++y)
        pixels[static_cast<size_t>(y * 4)] = pixels[static_cast<size_t>(y * 4 + 1)] = kBlue;
    const BitMapPtr overlay(AllocBitMap(4, 4, pixels.data()));
    EXPECT_EQ(list_method(list.get(), ILM_PAINT, -1, overlay.get(), kGreen), 0u); // current 0
    EXPECT_EQ(count_of(list.get()), 1u);
    Canvas canvas(8, 8);
    ImageListDrawMsg message = {ILM_DRAW, 0, canvas.port(), 0, 0, 0, 0, 0};
    // Drawn in the image object's size, which is 0 by 0 here (no IA_Width): nothing.
    DoMethodA(list.get(), reinterpret_cast<Msg*>(&message));
    EXPECT_TRUE(canvas.blank());
    SetAttrs(list.get(), nullptr, IA_Width, 4, IA_Height, 4);
    DoMethodA(list.get(), reinterpret_cast<Msg*>(&message));
    // The slot's own transparent colour, blue, still leaves its pixels out when drawn.
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    EXPECT_EQ(canvas.at(3, 0), kRed);
    // Painting a free slot takes it into use.
    list_method(list.get(), ILM_PAINT, 9, red.get(), kGreen);
    EXPECT_EQ(count_of(list.get()), 2u);
    EXPECT_EQ(drawn_colour(list.get(), 9), kRed);
}

TEST(ImageListClass, DrawsTheCurrentImageInTheSmallerSize)
{
    const ObjectPtr list(NewObject(nullptr, "imagelistclass", IA_Left, 3, IA_Top, 3));
    ASSERT_NE(list, nullptr);
    const BitMapPtr first = solid_bitmap(8, 6, kRed);
    const BitMapPtr second = solid_bitmap(20, 20, kBlue);
    list_method(list.get(), ILM_ADD, -1, first.get());
    list_method(list.get(), ILM_ADD, -1, second.get());
    // The first bitmap sets the size of every image and of the image object.
    EXPECT_EQ(attribute(list.get(), IA_Width), 8u);
    EXPECT_EQ(attribute(list.get(), IA_Height), 6u);
    SetAttrs(list.get(), nullptr, IMAGELISTA_Current, 1);
    Canvas canvas(24, 24);
    // The position is the message's; the image's left and top are not added.
    EXPECT_EQ(draw(list.get(), canvas.port(), 2, 2), 0u);
    EXPECT_EQ(canvas.drawn_box(), (std::array<int32_t, 4>{2, 2, 10, 8}));
    EXPECT_EQ(canvas.at(2, 2), kBlue);
    Canvas framed(24, 24);
    EXPECT_EQ(draw_framed(list.get(), framed.port(), 0, 0, 4, 100), 0u);
    EXPECT_EQ(framed.drawn_box(), (std::array<int32_t, 4>{0, 0, 4, 6}));
    // A negative size draws nothing and answers 1 (0 for the indexed draws).
    SetAttrs(list.get(), nullptr, IA_Width, -1);
    Canvas none(24, 24);
    EXPECT_EQ(draw(list.get(), none.port(), 0, 0), 1u);
    ImageListDrawMsg indexed = {ILM_DRAWFRAME, 0, none.port(), 0, 0, 0, 4, 4};
    EXPECT_EQ(DoMethodA(list.get(), reinterpret_cast<Msg*>(&indexed)), 0u);
    EXPECT_TRUE(none.blank());
}

TEST(ImageListClass, CurrentIndexIsNeverNegative)
{
    struct Row {
        intptr_t given;
        uintptr_t stored;
    };
    const Row rows[] = {{-3, 0}, {-1, 0}, {0, 0}, {4, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        const ObjectPtr list(NewObject(nullptr, "imagelistclass", IMAGELISTA_Current, row.given));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(attribute(list.get(), IMAGELISTA_Current), row.stored);
        SetAttrs(list.get(), nullptr, IMAGELISTA_Current, 7);
        EXPECT_EQ(SetAttrs(list.get(), nullptr, IMAGELISTA_Current, row.given), 0u);
        EXPECT_EQ(attribute(list.get(), IMAGELISTA_Current), row.stored);
    }
}

}

}
