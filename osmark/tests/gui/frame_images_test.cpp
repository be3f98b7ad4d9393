// Frame and text images: the palette runs of frame images and what they answer, frame
// boxes and margins, the frame states, the frames of the looks, titles set into a
// frame's top edge, label shortcuts and text drawn disabled; drawn on bitmap ports and
// checked by their pixels.

#include "image_test_support.h"
#include "osmark/fonts.h"
#include "osmark/formatted_text.h"
#include "osmark/frames.h"
#include "osmark/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace frame_images_tests {

namespace {

using namespace image_test_support;

// Tests the frame image classes through their messages and attributes: palette overrides kept as
// runs of entries, pens, margins, frame boxes, drawing in each state and look, titled frames,
// labels and text images. The helpers at the top wrap each message in its struct and send it with
// DoMethodA. Read helpers also expect the answer 1, so a test body reads as plain calls. Most
// tests build a fresh frameiclass object for each case, draw onto a Canvas from the support
// header, and compare single pixels or whole pixel vectors. The test that adds a catalogue frame
// removes it again, and the tests that open fonts close them.
constexpr Colour kGrey = 0x123456;
constexpr Colour kBlack = 0x000000;

using Runs = std::vector<std::pair<int32_t, int32_t>>; // first index, count

// Asks the testing hook for the image's override runs, keeping at most 32. The loop stops at 32
// whatever count the hook reports. An image with no overrides gives an empty list.
Runs runs_of(Object* image)
{
    int32_t firsts[32] = {};
    int32_t counts[32] = {};
    const uint32_t count = osmark_testing_frame_palette_runs(image, firsts, counts, 32);
    Runs runs;
    for (uint32_t i = 0; i < count && i < 32; ++i)
        runs.emplace_back(firsts[i], counts[i]);
    return runs;
}

// Reads count entries from first as the image answers them for look. Each slot starts as 0xDEAD,
// so an entry the method leaves unwritten shows up in a comparison instead of passing as zero.
std::vector<Colour> read_palette(Object* image, int32_t first, int32_t count, int32_t look = 0)
{
    std::vector<Colour> colours(static_cast<size_t>(count), 0xDEAD);
    // Fields in ImagePaletteMsg order: method id, 0, the look, the first index, the count and the
    // buffer the colours go into.
    ImagePaletteMsg message = {IM_FRAMEPALETTE, 0, look, first, count, colours.data()};
    EXPECT_EQ(DoMethodA(image, reinterpret_cast<Msg*>(&message)), 1u);
    return colours;
}

void set_palette(Object* image, int32_t first, int32_t count, const Colour* colours)
{
    // Writes always go to look 0. The const_cast only fits the caller's colours into the message's
    // non-const field, and a null array passes through unchanged.
    ImagePaletteMsg message = {IM_SETPALETTE, 0, 0, first, count, const_cast<Colour*>(colours)};
    EXPECT_EQ(DoMethodA(image, reinterpret_cast<Msg*>(&message)), 1u);
}

// Reads one entry of catalogue frame id directly, without any image. The ColourNone start is what
// comes back when the call writes nothing.
Colour catalogue_entry(uint32_t id, uint32_t index)
{
    Colour colour = ColourNone;
    GetFramePalette(id, index, 1, &colour);
    return colour;
}

// Sends IM_DRAWFRAME with an explicit width and height, so the image's own IA_Width and IA_Height
// play no part. Returns the method's result, which the tests check is 0 for a null port.
uintptr_t draw_in(Object* image, RastPort* port, int32_t x, int32_t y, int32_t width,
                  int32_t height, uintptr_t state = ImageStateNormal, int32_t look = 0)
{
    ImageDrawMsg message = {IM_DRAWFRAME, port, x, y, state, look, width, height};
    return DoMethodA(image, reinterpret_cast<Msg*>(&message));
}

// content and frame are taken by value and passed by address. frame is both the caller's given
// box, used when flags is 1, and the place the method writes its result, which is what comes back.
SizeBox frame_box(Object* image, SizeBox content, SizeBox frame, uintptr_t flags, int32_t look = 0)
{
    ImageFrameBoxMsg message = {IM_FRAMEBOX, &content, &frame, flags, 0, look};
    EXPECT_EQ(DoMethodA(image, reinterpret_cast<Msg*>(&message)), 1u);
    return frame;
}

// Turns a SizeBox into an array so EXPECT_EQ can compare and print it.
std::array<int32_t, 4> as_array(const SizeBox& box)
{
    return {box.sb_Left, box.sb_Top, box.sb_Width, box.sb_Height};
}

// ---- Palette runs ------------------------------------------------------------------------

TEST(FrameImagePalette, PensWithoutOverridesAreTheCatalogueFramesEntries)
{
    const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 2));
    ASSERT_NE(frame, nullptr);
    // With no pen tags the image holds no overrides at all.
    EXPECT_TRUE(runs_of(frame.get()).empty());
    // Each pen tag reads one catalogue entry of frame 2: BGPen 0, FGPen 1, LightPen 2, ShadowPen
    // 3, FillPen 4.
    const std::pair<uint32_t, uint32_t> pens[] = {
        {IA_BGPen, 0}, {IA_FGPen, 1}, {IA_LightPen, 2}, {IA_ShadowPen, 3}, {IA_FillPen, 4}};
    for (const auto& [tag, entry] : pens) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(attribute(frame.get(), tag), catalogue_entry(2, entry));
    }
}

TEST(FrameImagePalette, PenTagsMakeRunsThatGrowIntoEachOther)
{
    // BGPen and FGPen set entries 0 and 1, which lie side by side and so form the single run {0,
    // 2}.
    const ObjectPtr frame(
        NewObject(nullptr, "frameiclass", IA_FrameType, 2, IA_BGPen, kRed, IA_FGPen, kGreen));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(runs_of(frame.get()), (Runs{{0, 2}}));
    EXPECT_EQ(attribute(frame.get(), IA_BGPen), kRed);
    EXPECT_EQ(attribute(frame.get(), IA_FGPen), kGreen);

    // FillPen writes entry 4 and also 7, 10 and 13. These are four separate runs because entries
    // 5, 6, 8 and so on stay the catalogue's.
    SetAttrs(frame.get(), nullptr, IA_FillPen, kBlue);
    EXPECT_EQ(runs_of(frame.get()), (Runs{{0, 2}, {4, 1}, {7, 1}, {10, 1}, {13, 1}}));
    const Colour white = kWhite;
    // Entry 5 touches the end of run {4, 1}, so that run grows to {4, 2} instead of a new run
    // being added.
    set_palette(frame.get(), 5, 1, &white);
    EXPECT_EQ(runs_of(frame.get()), (Runs{{0, 2}, {4, 2}, {7, 1}, {10, 1}, {13, 1}}));
    // Entries 3 to 7 read back as: catalogue 3, blue at 4, white at 5, catalogue 6, blue at 7.
    EXPECT_EQ(
        read_palette(frame.get(), 3, 5),
        (std::vector<Colour>{catalogue_entry(2, 3), kBlue, kWhite, catalogue_entry(2, 6), kBlue}));
}

// Runs laid down one by one, then one more: the runs after it and what the palette
// reads. Old runs hold 0x1000 + index, the new one 0xA000 + index.
TEST(FrameImagePalette, SettingARangeJoinsTheRunsItTouchesOrCovers)
{
    // before is laid down run by run. Then first and count are set once with new colours, and
    // after is the run list that must result.
    struct Row {
        const char* what;
        Runs before;
        int32_t first;
        int32_t count;
        Runs after;
    };
    // Joining row: runs 0-1, 3-4 and 6-7, then entries 1 to 6, give one run 0 to 7, count 8. Row
    // 250: only 250 to 255 are kept, count 6. Row 200: 0 to 199 plus 200 to 255 make the full 256.
    const Row rows[] = {
        {"holds the end only", {{0, 2}, {5, 2}}, 3, 3, {{0, 2}, {3, 4}}},
        {"extends a run it starts in", {{4, 2}}, 5, 3, {{4, 4}}},
        {"starts where a run ends", {{2, 2}}, 4, 1, {{2, 3}}},
        {"inside one run", {{0, 10}}, 2, 2, {{0, 10}}},
        {"joins runs, absorbing those between", {{0, 2}, {3, 2}, {6, 2}}, 1, 6, {{0, 8}}},
        {"covers a run without touching its ends", {{5, 1}}, 3, 4, {{3, 4}}},
        {"goes before a later run", {{10, 2}}, 2, 2, {{2, 2}, {10, 2}}},
        {"is cut at entry 255", {}, 250, 10, {{250, 6}}},
        {"joins up to all 256 entries", {{0, 200}}, 200, 56, {{0, 256}}},
        {"starts past entry 255", {{1, 1}}, 256, 1, {{1, 1}}},
        {"starts below 0", {{1, 1}}, -1, 3, {{1, 1}}},
        {"has no entries", {{1, 1}}, 1, 0, {{1, 1}}},
    };
    auto old_colour = [](int32_t index) { return static_cast<Colour>(0x1000 + index); };
    auto new_colour = [](int32_t index) { return static_cast<Colour>(0xA000 + index); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 2));
        ASSERT_NE(frame, nullptr);
        // The expected palette starts as what a fresh frame 2 reads for all 256 entries, so
        // entries no run covers compare against the catalogue's own values.
        std::vector<Colour> expected = read_palette(frame.get(), 0, 256);
        for (const auto& [first, count] : row.before) {
            std::vector<Colour> colours;
            for (int32_t i = first; i < first + count; ++i) {
                colours.push_back(old_colour(i));
                expected[static_cast<size_t>(i)] = old_colour(i);
            }
            set_palette(frame.get(), first, count, colours.data());
        }
        std::vector<Colour> colours;
        for (int32_t i = row.first; i < row.first + row.count; ++i) {
            colours.push_back(new_colour(i));
            // A range starting below 0 must change nothing, not be clipped to 0. A range running
            // past 255 keeps its entries up to 255. A start at 256 fails i < 256 for every entry.
            if (row.first >= 0 && i < 256)
                expected[static_cast<size_t>(i)] = new_colour(i);
        }
        // In the count-0 row colours is empty, and data() need not point at anything.
        set_palette(frame.get(), row.first, row.count, colours.data());
        EXPECT_EQ(runs_of(frame.get()), row.after);
        // The full read checks colours as well as runs, so a right run list holding misplaced
        // colours still fails.
        EXPECT_EQ(read_palette(frame.get(), 0, 256), expected);
    }
}

TEST(FrameImagePalette, ANullColourArrayChangesNothing)
{
    const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 2));
    ASSERT_NE(frame, nullptr);
    // A null colour array with a count of 4 leaves the image without any runs.
    set_palette(frame.get(), 0, 4, nullptr);
    EXPECT_TRUE(runs_of(frame.get()).empty());
    // Reading into a null buffer is still answered with 1.
    ImagePaletteMsg read = {IM_FRAMEPALETTE, 0, 0, 0, 4, nullptr};
    EXPECT_EQ(DoMethodA(frame.get(), reinterpret_cast<Msg*>(&read)), 1u);
}

TEST(FrameImagePalette, Look11ReadsItsBaseLooksFramesAndOthersTheCatalogue)
{
    // The string frame stands on the window colour in the looks' own sets.
    const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 9));
    ASSERT_NE(frame, nullptr);
    // Frame 9's entry 4 comes from look 11's own set, while look 40 reads the catalogue's entry.
    EXPECT_EQ(read_palette(frame.get(), 4, 1, 11), (std::vector<Colour>{0x80000005}));
    EXPECT_EQ(read_palette(frame.get(), 4, 1, 40), (std::vector<Colour>{catalogue_entry(9, 4)}));
    // Past every palette: no colour.
    EXPECT_EQ(read_palette(frame.get(), 200, 1, 11), (std::vector<Colour>{ColourNone}));
    EXPECT_EQ(read_palette(frame.get(), 200, 1, 0), (std::vector<Colour>{ColourNone}));
    // A frame id without a frame has no colours at all.
    const ObjectPtr unknown(NewObject(nullptr, "frameiclass", IA_FrameType, 999));
    ASSERT_NE(unknown, nullptr);
    // FGPen reads entry 1, which for id 999 is ColourNone because there is no palette to read.
    EXPECT_EQ(attribute(unknown.get(), IA_FGPen), ColourNone);
}

// ---- Attributes ---------------------------------------------------------------------------

TEST(FrameImageAttributes, FlagsAndOptionsFollowTheTagsInListOrder)
{
    const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_Recessed, 1, IA_Raised, 1,
                                    IA_LineWidth, 0x10003, IA_EdgesOnly, 1));
    ASSERT_NE(frame, nullptr);
    // After both were given 1, Recessed reads back 2 and Raised 1. LineWidth, given 0x10003, reads
    // back 3.
    EXPECT_EQ(attribute(frame.get(), IA_Recessed), 2u);
    EXPECT_EQ(attribute(frame.get(), IA_Raised), 1u);
    EXPECT_EQ(attribute(frame.get(), IA_LineWidth), 3u);
    EXPECT_EQ(attribute(frame.get(), IA_EdgesOnly), 1u);
    // IA_FrameEdges after IA_EdgesOnly clears it again, and IA_Raised 0 clears Raised. The call
    // answers 0.
    EXPECT_EQ(SetAttrs(frame.get(), nullptr, IA_EdgesOnly, 1, IA_FrameEdges, 0x100F, IA_Raised, 0),
              0u);
    EXPECT_EQ(attribute(frame.get(), IA_EdgesOnly), 0u);
    EXPECT_EQ(attribute(frame.get(), IA_Raised), 0u);
    // With the order swapped, EdgesOnly comes last and stays 1.
    SetAttrs(frame.get(), nullptr, IA_FrameEdges, 0x100F, IA_EdgesOnly, 1);
    EXPECT_EQ(attribute(frame.get(), IA_EdgesOnly), 1u);
}

TEST(FrameImageAttributes, MarginsAreTheImagesOwnOrTheFramesOrOnesForAnUnknownFrame)
{
    const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 4));
    ASSERT_NE(frame, nullptr);
    int32_t margins[4] = {};
    // GetAttr writes all four margins through a pointer to int32_t storage and answers 1. With no
    // own margins they equal the catalogue's for frame 4.
    ASSERT_EQ(GetAttr(IA_FrameMargins, frame.get(), reinterpret_cast<uintptr_t*>(margins)), 1);
    int32_t catalogue[4] = {};
    FrameBoxMargins(4, catalogue);
    EXPECT_EQ(std::vector<int32_t>(margins, margins + 4),
              std::vector<int32_t>(catalogue, catalogue + 4));

    // Own margins, given as a pointer to four values, replace the catalogue's.
    const int32_t own[4] = {1, 2, 3, 4};
    SetAttrs(frame.get(), nullptr, IA_FrameMargins, own);
    GetAttr(IA_FrameMargins, frame.get(), reinterpret_cast<uintptr_t*>(margins));
    EXPECT_EQ(std::vector<int32_t>(margins, margins + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    // With no storage to write to, GetAttr answers 0.
    EXPECT_EQ(GetAttr(IA_FrameMargins, frame.get(), nullptr), 0);

    // A null IA_FrameMargins drops the own margins. The unknown id 999 then falls back to margins
    // of 1 on every side.
    SetAttrs(frame.get(), nullptr, IA_FrameMargins, 0, IA_FrameType, 999);
    GetAttr(IA_FrameMargins, frame.get(), reinterpret_cast<uintptr_t*>(margins));
    EXPECT_EQ(std::vector<int32_t>(margins, margins + 4), (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST(FrameImageAttributes, SupportsDisableReadsTheLookFromTheResultWord)
{
    // A catalogue frame of its own with a disabled program (an empty one).
    static uint8_t empty_program[16] = {};
    Frame own = {};
    own.fr_ID = 0x5EED;
    own.fr_Name = const_cast<char*>("Frame With A Disabled State");
    own.fr_Programs[FRAME_DISABLED] = empty_program;
    // AddFrame answers 1 only for an id not yet listed, so 0x5EED is known to be free.
    ASSERT_EQ(AddFrame(&own), 1);
    struct Row {
        int32_t id;
        int32_t look;
        int32_t answer;
    };
    const Row rows[] = {
        {10, 11, 1},     // the check box of look 11's base look draws a disabled state
        {10, 10, 0},     // only look 11 asks its set
        {10, 0, 0},      //
        {2, 11, 0},      // the button frame has no disabled program
        {0x5EED, 0, 1},  // other ids ask the catalogue
        {0x5EED, 11, 1}, //
        {999, 11, 0},    // no frame at all
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " in look " << row.look);
        const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, row.id));
        ASSERT_NE(frame, nullptr);
        // The look goes in through the storage word. GetAttr's result is the answer, and the word
        // must come back as it went in.
        uintptr_t word = static_cast<uintptr_t>(row.look);
        EXPECT_EQ(GetAttr(IA_SupportsDisable, frame.get(), &word), row.answer);
        EXPECT_EQ(word, static_cast<uintptr_t>(row.look)); // nothing stored
    }
    // Taken out again so later tests see the catalogue without it.
    RemoveFrame(own.fr_ID);
}

// ---- Frame box ------------------------------------------------------------------------------

TEST(FrameImageFrameBox, GrowsByTheMarginsOrCentresAGivenSize)
{
    struct Row {
        const char* what;
        int32_t id;
        uintptr_t flags;
        // Only read when flags is 1.
        SizeBox given; // the frame box as the caller hands it in
        int32_t look;
        std::array<int32_t, 4> frame;
    };
    const SizeBox none{0, 0, 0, 0};
    // Content is 10,10 sized 20x20. Margins 2 give 8,8 sized 24x24. A given 40x40 centres to 10 -
    // (40 - 20) / 2 = 0. In the 22x30 row the width is too small, so left stays at 10 - 2 = 8,
    // while the height centres to 10 - 5 = 5.
    const Row rows[] = {
        {"margins 2 round the content", 2, 0, none, 0, {8, 8, 24, 24}},
        {"centred with room to spare", 2, 1, {0, 0, 40, 40}, 0, {0, 0, 40, 40}},
        {"centred, held off by the margin", 2, 1, {0, 0, 22, 30}, 0, {8, 5, 22, 30}},
        {"an unknown frame has margins 1", 999, 0, none, 0, {9, 9, 22, 22}},
        {"look 11 takes look 10's container margins", 16, 0, none, 11, {10, 10, 20, 20}},
        {"other looks the catalogue's", 16, 0, none, 40, {8, 8, 24, 24}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, row.id));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(
            as_array(frame_box(frame.get(), {10, 10, 20, 20}, row.given, row.flags, row.look)),
            row.frame);
    }
    const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 2));
    // Null content and frame boxes make the method answer 0.
    ImageFrameBoxMsg no_boxes = {IM_FRAMEBOX, nullptr, nullptr, 0, 0, 0};
    EXPECT_EQ(DoMethodA(frame.get(), reinterpret_cast<Msg*>(&no_boxes)), 0u);
}

// ---- Drawing ----------------------------------------------------------------------------------

TEST(FrameImageDraw, OverridesColourTheCatalogueFrameForOneDrawOnly)
{
    const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 2, IA_FillPen, kRed,
                                    IA_Width, 20, IA_Height, 10));
    ASSERT_NE(frame, nullptr);
    const Colour face = catalogue_entry(2, 4);
    Canvas canvas(24, 14, kGrey);
    // draw uses the image's own 20x10, so the drawn box runs from 2,2 up to 22,12.
    draw(frame.get(), canvas.port(), 2, 2);
    EXPECT_EQ(canvas.drawn_box(), (std::array<int32_t, 4>{2, 2, 22, 12}));
    EXPECT_EQ(canvas.at(12, 7), kRed);
    // Catalogue entry 4 holds the same value after the draw, so the red override applied only
    // while drawing.
    EXPECT_EQ(catalogue_entry(2, 4), face);
    // The looks' own frames keep their colours.
    Canvas flat(24, 14, kGrey);
    // In look 20 the middle is white though FillPen is red.
    draw(frame.get(), flat.port(), 2, 2, ImageStateNormal, 20);
    EXPECT_EQ(flat.at(12, 7), kWhite);
}

TEST(FrameImageDraw, EdgesOnlyLeavesTheInsideAndAFrameIdWithoutFrameDrawsNothing)
{
    const ObjectPtr edges(NewObject(nullptr, "frameiclass", IA_FrameType, 2, IA_EdgesOnly, 1));
    ASSERT_NE(edges, nullptr);
    Canvas canvas(20, 20, kGrey);
    draw_in(edges.get(), canvas.port(), 0, 0, 20, 20);
    EXPECT_EQ(canvas.drawn_box(), (std::array<int32_t, 4>{0, 0, 20, 20}));
    // The drawn box covers all 20x20, but the middle keeps the grey background.
    EXPECT_EQ(canvas.at(10, 10), kGrey);

    const ObjectPtr unknown(NewObject(nullptr, "frameiclass", IA_FrameType, 999));
    Canvas blank(20, 20, kGrey);
    draw_in(unknown.get(), blank.port(), 0, 0, 20, 20);
    // An id without a frame leaves the canvas blank, and with a null port the draw answers 0.
    EXPECT_TRUE(blank.blank());
    EXPECT_EQ(draw_in(unknown.get(), nullptr, 0, 0, 20, 20), 0u);
}

// What each image state draws as, for plain, raised and recessed frames: the same
// pixels as a plain frame in the state given.
TEST(FrameImageDraw, RaisedAndRecessedFramesMapTheImageStates)
{
    // Each call builds a fresh frame 10 with the given flags and draws it in state on a 16x16 grey
    // canvas. Two calls therefore differ only by flags and state.
    auto pixels = [](uint32_t raised, uint32_t recessed, uintptr_t state) {
        const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 10, IA_Raised, raised,
                                        IA_Recessed, recessed));
        Canvas canvas(16, 16, kGrey);
        draw_in(frame.get(), canvas.port(), 0, 0, 16, 16, state);
        return canvas.pixels();
    };
    struct Row {
        uint32_t raised;
        uint32_t recessed;
        uintptr_t state;
        // The state a plain frame must be drawn in to give the same pixels.
        uintptr_t as_plain;
    };
    // A state of 7 draws as normal. Raised drops the selected part of a state and Recessed adds
    // it. With both set, disabled becomes disabled-selected.
    const Row rows[] = {
        {0, 0, ImageStateDisabledSelected, ImageStateDisabledSelected},
        {0, 0, 7, ImageStateNormal},
        {1, 0, ImageStateSelected, ImageStateNormal},
        {1, 0, ImageStateDisabledSelected, ImageStateDisabled},
        {0, 1, ImageStateNormal, ImageStateSelected},
        {1, 1, ImageStateDisabled, ImageStateDisabledSelected},
    };
    // Selected must differ from normal for a plain frame, or the equal-pixel rows below would
    // prove nothing.
    ASSERT_NE(pixels(0, 0, ImageStateSelected), pixels(0, 0, ImageStateNormal));
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.raised << row.recessed << " state " << row.state);
        EXPECT_EQ(pixels(row.raised, row.recessed, row.state), pixels(0, 0, row.as_plain));
    }
}

// The button frame in the default look and in the looks 10, 20 and 40: bevels in the
// system colours, black and white, a flat line in the shadow colour.
TEST(FrameImageDraw, LooksDrawTheirOwnFrames)
{
    const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 2));
    ASSERT_NE(frame, nullptr);
    // Draws frame 2 at 2,2 sized 26x16 on a 30x20 grey canvas in the given look and state. The
    // canvas is returned in a unique_ptr so callers can read several pixels of one drawing.
    auto drawn = [&](int32_t look, uintptr_t state = ImageStateNormal) {
        auto canvas = std::make_unique<Canvas>(30, 20, kGrey);
        draw_in(frame.get(), canvas->port(), 2, 2, 26, 16, state, look);
        return canvas;
    };
    // System colours turned into RGB with ColourToRGB, named for the parts the looks draw with
    // them.
    const Colour light = ColourToRGB(static_cast<int32_t>(0x80000016));
    const Colour highlight = ColourToRGB(static_cast<int32_t>(0x80000014));
    const Colour dark = ColourToRGB(static_cast<int32_t>(0x80000015));
    const Colour shadow = ColourToRGB(static_cast<int32_t>(0x80000010));
    const Colour face = ColourToRGB(static_cast<int32_t>(0x8000000F));
    const Colour selection = ColourToRGB(static_cast<int32_t>(0x8000000D));

    const auto plain = drawn(0);
    // The drawn box runs from 2,2 to 28,18, that is 2 + 26 and 2 + 16.
    EXPECT_EQ(plain->drawn_box(), (std::array<int32_t, 4>{2, 2, 28, 18}));
    // Light at the outer corner, highlight one pixel in, dark at the far corner, face in the
    // middle.
    EXPECT_EQ(plain->at(2, 2), light);
    EXPECT_EQ(plain->at(3, 3), highlight);
    EXPECT_EQ(plain->at(27, 17), dark);
    EXPECT_EQ(plain->at(15, 10), face);
    EXPECT_EQ(drawn(10)->pixels(), plain->pixels()); // the same bevel
    EXPECT_EQ(drawn(11)->pixels(), plain->pixels());

    const auto black_white = drawn(20);
    EXPECT_EQ(black_white->drawn_box(), (std::array<int32_t, 4>{2, 2, 28, 18}));
    // Every pixel inside the drawn box must be black or white, and both must occur.
    std::set<Colour> colours;
    for (int32_t y = 2; y < 18; ++y)
        for (int32_t x = 2; x < 28; ++x)
            colours.insert(black_white->at(x, y));
    EXPECT_EQ(colours, (std::set<Colour>{kBlack, kWhite}));
    EXPECT_EQ(black_white->at(2, 2), kBlack);
    EXPECT_EQ(black_white->at(3, 3), kWhite);
    EXPECT_EQ(drawn(20, ImageStateSelected)->at(15, 10), kBlack);

    const auto flat = drawn(40);
    // Look 40 has the shadow colour at both outer corners with the face right inside: a flat line,
    // no bevel.
    EXPECT_EQ(flat->at(2, 2), shadow);
    EXPECT_EQ(flat->at(27, 17), shadow);
    EXPECT_EQ(flat->at(3, 3), face);
    EXPECT_EQ(drawn(40, ImageStateSelected)->at(15, 10), selection);
    // Look 30 selected fills the middle with the selection colour, as look 40 does.
    EXPECT_EQ(drawn(30, ImageStateSelected)->at(15, 10), selection);
}

TEST(FrameImageDraw, HitInFrameTakesTheMessagesSize)
{
    const ObjectPtr frame(NewObject(nullptr, "frameiclass", IA_FrameType, 2));
    ASSERT_NE(frame, nullptr);
    // The message carries the point, then the width and height to test it against. 5,5 lies inside
    // a 10x10 box, 11,5 does not.
    ImageHitMsg inside = {IM_HITFRAME, 5, 5, 10, 10};
    EXPECT_EQ(DoMethodA(frame.get(), reinterpret_cast<Msg*>(&inside)), 1u);
    ImageHitMsg outside = {IM_HITFRAME, 11, 5, 10, 10};
    EXPECT_EQ(DoMethodA(frame.get(), reinterpret_cast<Msg*>(&outside)), 0u);
}

// ---- Framed text ---------------------------------------------------------------------------

class FramedText : public testing::Test {
protected:
    // Opens a 12-point font with no name for the framed-text tests. TearDown closes it.
    void SetUp() override
    {
        TextAttr attributes = {nullptr, 12, 0, 0, 0};
        m_font = OpenFont(&attributes);
        ASSERT_NE(m_font, nullptr);
    }
    void TearDown() override { CloseFont(m_font); }

    TextFont* m_font = nullptr;
};

TEST_F(FramedText, TheFrameBoxMakesRoomForTheTitleLine)
{
    const ObjectPtr plain(NewObject(nullptr, "frameiclass", IA_FrameType, 2));
    const ObjectPtr titled(
        NewObject(nullptr, "frtexticlass", IA_FrameType, 2, IA_Font, m_font, IA_Data, "Title"));
    const ObjectPtr untitled(NewObject(nullptr, "frtexticlass", IA_FrameType, 2, IA_Font, m_font));
    ASSERT_NE(titled, nullptr);
    // One title line is the font's tf_YSize.
    const int32_t line = m_font->tf_YSize;
    // flags 0 builds the box from the content; flags 1 keeps the given 40x40.
    for (const uintptr_t flags : {0u, 1u}) {
        SCOPED_TRACE(flags);
        const SizeBox given{0, 0, 40, 40};
        const SizeBox frame = frame_box(plain.get(), {10, 10, 20, 20}, given, flags);
        const SizeBox with_title = frame_box(titled.get(), {10, 10, 20, 20}, given, flags);
        // The title moves the top up by a full line in both modes. The height grows by that line
        // only when the box is built from the content, since a given size is kept.
        EXPECT_EQ(with_title.sb_Top, frame.sb_Top - line);
        EXPECT_EQ(with_title.sb_Height, frame.sb_Height + (flags == 0 ? line : 0));
        // frtexticlass without IA_Data gives the same box as a plain frame.
        EXPECT_EQ(as_array(frame_box(untitled.get(), {10, 10, 20, 20}, given, flags)),
                  as_array(frame));
    }
}

// A box frame (one dark line) with a title on the left: the top line runs half a text line down and
// leaves a gap where the title stands; a title that cannot fit leaves the frame whole.
TEST_F(FramedText, TheTitleStandsInAGapOfTheTopEdge)
{
    const Colour dark = ColourToRGB(static_cast<int32_t>(0x80000015));
    const int32_t middle = m_font->tf_YSize / 2;
    // Frame 7, edges only, a 100x40 box at 5,5, and justification 0 putting the title on the left.
    const ObjectPtr titled(NewObject(nullptr, "frtexticlass", IA_FrameType, 7, IA_Font, m_font,
                                     IA_EdgesOnly, 1, IA_Data, "Title", IA_Width, 100, IA_Height,
                                     40, IA_Justification, 0));
    ASSERT_NE(titled, nullptr);
    Canvas canvas(110, 50);
    draw(titled.get(), canvas.port(), 5, 5);
    EXPECT_EQ(canvas.at(5, 5 + middle), dark);    // the left end of the top line
    EXPECT_EQ(canvas.at(104, 5 + middle), dark);  // the right end
    EXPECT_EQ(canvas.at(11, 5 + middle), kWhite); // the blank before the title
    EXPECT_EQ(canvas.at(104, 5), kWhite);         // nothing at the box's own top
    EXPECT_EQ(canvas.at(5, 44), dark);            // the bottom line where it was

    Canvas narrow(30, 30);
    // At a width of 12 the top line is expected at the box's own top, y 5, not half a line down.
    SetAttrs(titled.get(), nullptr, IA_Width, 12);
    draw(titled.get(), narrow.port(), 5, 5);
    EXPECT_EQ(narrow.at(10, 5), dark);
}

// ---- Labels and texts -----------------------------------------------------------------------

TEST(LabelImage, TheUnderscoreMarksTheShortcutAndDropsOutOfTheSize)
{
    struct Row {
        const char* text;
        uintptr_t shortcut;
        const char* measured;
    };
    // Only the first underscore marks a shortcut and is dropped: Sa_ve_As gives v and measures
    // Save_As. A trailing underscore marks nothing but is still dropped.
    const Row rows[] = {
        {"_Save", 'S', "Save"},
        {"Save_", 0, "Save"},
        {"Sa_ve_As", 'v', "Save_As"},
        {"Plain", 0, "Plain"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ObjectPtr label(NewObject(nullptr, "labeliclass", IA_Data, row.text));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(attribute(label.get(), IA_Underscore), row.shortcut);
        int32_t extent[2] = {};
        // Measures the expected text on the default rastport; extent[0] is compared with the width
        // and extent[1] with the height.
        FTextExtent(__GetRastPort(), row.measured, static_cast<uint32_t>(std::strlen(row.measured)),
                    extent, 0);
        // The label is 6 wider than its text and exactly as high.
        EXPECT_EQ(attribute(label.get(), IA_Width), static_cast<uintptr_t>(extent[0] + 6));
        EXPECT_EQ(attribute(label.get(), IA_Height), static_cast<uintptr_t>(extent[1]));
    }
    const ObjectPtr label(NewObject(nullptr, "labeliclass", IA_Data, "_Save"));
    // Clearing IA_Data also resets the shortcut and the width to 0.
    EXPECT_EQ(SetAttrs(label.get(), nullptr, IA_Data, 0), 2u); // imageclass's and its own
    EXPECT_EQ(attribute(label.get(), IA_Underscore), 0u);
    EXPECT_EQ(attribute(label.get(), IA_Width), 0u);
}

// A label draws as a text image with the shortcut underlined by escape codes.
TEST(LabelImage, DrawsTheShortcutUnderlinedAndKeepsItsText)
{
    const std::string esc = "\x1B";
    struct Row {
        const char* label;
        std::string text;
    };
    // The literals are split after \x1B because a hex escape takes every hex digit that follows,
    // and b and B are hex digits. In the bold row the ESC b given before the shortcut is written
    // again after ESC n. Where ESC u already precedes the shortcut, nothing is added.
    const Row rows[] = {
        {"_Save", esc + "uS" + esc + "nave"},
        {"Save_", "Save"},
        {"\x1B"
         "bB_old",
         esc + "bB" + esc + "uo" + esc + "n" + esc + "bld"},
        {"\x1B"
         "uU_nder",
         esc + "uUnder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const ObjectPtr label(
            NewObject(nullptr, "labeliclass", IA_Data, row.label, IA_FGPen, kBlack));
        const ObjectPtr text(
            NewObject(nullptr, "texticlass", IA_Data, row.text.c_str(), IA_FGPen, kBlack));
        ASSERT_NE(label, nullptr);
        // Both canvases share one size and box, so equal pixels mean the label drew exactly the
        // escaped text.
        Canvas drawn(80, 20);
        Canvas expected(80, 20);
        // In the same box: a label's own size is its text's.
        draw_in(label.get(), drawn.port(), 0, 0, 80, 20);
        draw_in(text.get(), expected.port(), 0, 0, 80, 20);
        EXPECT_FALSE(drawn.blank());
        EXPECT_EQ(drawn.pixels(), expected.pixels());
        // The label hands back the very pointer it was given as IA_Data.
        EXPECT_EQ(attribute(label.get(), IA_Data), reinterpret_cast<uintptr_t>(row.label));
    }
}

TEST(TextImage, DisabledTextIsEngravedExceptInLook40)
{
    const ObjectPtr text(NewObject(nullptr, "texticlass", IA_Data, "Text", IA_FGPen, kRed, IA_Width,
                                   60, IA_Height, 20, IA_FillPen, kGrey));
    ASSERT_NE(text, nullptr);
    auto drawn = [&](uintptr_t state, int32_t look) {
        Canvas canvas(60, 20);
        draw(text.get(), canvas.port(), 0, 0, state, look);
        return canvas.pixels();
    };
    auto has = [](const std::vector<Colour>& pixels, Colour colour) {
        return std::find(pixels.begin(), pixels.end(), colour) != pixels.end();
    };
    const std::vector<Colour> normal = drawn(ImageStateNormal, 40);
    EXPECT_TRUE(has(normal, kRed));
    EXPECT_FALSE(has(normal, kWhite)); // the fill pen covers the box
    // Look 40 draws disabled text just like normal, and look 45 does the same for
    // disabled-selected.
    EXPECT_EQ(drawn(ImageStateDisabled, 40), normal);
    EXPECT_EQ(drawn(ImageStateDisabledSelected, 45), normal);
    // In looks 0, 10 and 20 disabled text loses its red and shows the colour ColourToRGB gives for
    // 0x80000011.
    for (const int32_t look : {0, 10, 20}) {
        SCOPED_TRACE(look);
        const std::vector<Colour> engraved = drawn(ImageStateDisabled, look);
        EXPECT_FALSE(has(engraved, kRed));
        EXPECT_TRUE(has(engraved, ColourToRGB(static_cast<int32_t>(0x80000011))));
    }
    // An empty box draws nothing, not even the fill.
    Canvas canvas(60, 20);
    // The message asks for width 0, although the image's own width is 60.
    ImageDrawMsg empty = {IM_DRAWFRAME, canvas.port(), 0, 0, ImageStateNormal, 0, 0, 20};
    DoMethodA(text.get(), reinterpret_cast<Msg*>(&empty));
    EXPECT_TRUE(canvas.blank());
}

TEST(TextImage, OwnsOnlyTheFontsItOpened)
{
    TextAttr attributes = {"Liberation Sans", 17, 0, 0, 0};
    TextFont* font = OpenFont(&attributes);
    ASSERT_NE(font, nullptr);
    // The count before any image, to measure what the image adds and removes.
    const int32_t uses = font->tf_UseCount;
    {
        // IA_TextAttr makes the image open a font itself. That font is the same object as the
        // test's, so its use count rises by one.
        const ObjectPtr text(NewObject(nullptr, "texticlass", IA_TextAttr, &attributes));
        EXPECT_EQ(attribute(text.get(), IA_Font), reinterpret_cast<uintptr_t>(font));
        EXPECT_EQ(font->tf_UseCount, uses + 1);
        SetAttrs(text.get(), nullptr, IA_Font, font); // the opened one is closed
        // Given the caller's font, the image closes the one it opened and takes no use of the new
        // one.
        EXPECT_EQ(font->tf_UseCount, uses);
    }
    // Destroying the image leaves the count alone, as it holds no use of the caller's font.
    EXPECT_EQ(font->tf_UseCount, uses);
    CloseFont(font);
}

}

}
