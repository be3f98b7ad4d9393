// Drawings as CAD programs write them (AutoCAD-style ASCII DXF under
// tests/data/render_*.dxf), read and drawn: how tall texts are and where their
// alignments put them at any rotation, in blocks and in the lines of an MTEXT, the
// colours and layers block members take from their INSERT, unclamped and periodic
// splines, and circles and arcs with a negative radius. Every case compares the drawn
// pixels with what the format defines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "test_support/drawing_fixture.h"
#include "halvern/halvern.h"
#include "render/primitives_internal.h"
#include "render_test_support.h"
#include "test_support/dxf_text.h"
#include "test_support/temp_folder.h"

namespace render_fixtures_tests {

namespace {

using halvern_test::Drawing;

constexpr uint32_t kBlack = 0x000000;

// Pixels of a memory surface are 0x00RRGGBB, colour references 0x00BBGGRR.
uint32_t pixel_of_number(int32_t number)
{
    const uint32_t colour = DXFToRGB(static_cast<uint32_t>(number));
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

std::string fixture(const char* name)
{
    return std::string(TARVEK_RENDER_DATA_DIR) + "/" + name;
}

// A fixture read and drawn on a black surface at scale pixels per unit, the drawing
// window (0, 0)-(width, height): the point (x, y) lands on pixel
// (x * scale, (height - y) * scale).
struct Shown {
    Drawing drawing;
    int32_t result;
    double scale;
    int height;
    gdi_test::MemorySurface surface;
    RectangleRec view;

    Shown(const std::string& path, int width_units, int height_units, double pixels_per_unit = 1.0)
        : result(ReadDXFNoWarnings(path.c_str(), drawing.get())), scale(pixels_per_unit),
          height(height_units), surface(static_cast<int>(width_units * pixels_per_unit),
                                        static_cast<int>(height_units * pixels_per_unit)),
          view{0, 0, surface.width(), surface.height()}
    {
    }
    void show()
    {
        surface.fill(kBlack);
        drawing->dxf_DrwgSize =
            Rectangle2DRec{{0.0, 0.0}, {surface.width() / scale, surface.height() / scale}};
        ShowDXFDrawing(surface.dc(), drawing.get(), &view);
    }
    double px(double x) const { return x * scale; }
    double py(double y) const { return (height - y) * scale; }
    // The pixels of one colour.
    std::vector<std::pair<int, int>> ink(uint32_t pixel) const
    {
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (surface.at(x, y) == pixel)
                    found.emplace_back(x, y);
        return found;
    }
    int32_t layer(const char* name)
    {
        const LayerTableRec& layers = drawing->dxf_LayerTable;
        for (int32_t i = 0; i < layers.lt_N; ++i)
            if (layers.lt_Layers[i]->ld_Name != nullptr &&
                std::strcmp(layers.lt_Layers[i]->ld_Name, name) == 0)
                return i;
        ADD_FAILURE() << "no layer " << name;
        return 0;
    }
    ItemRec* item(int32_t index) { return drawing->dxf_ItemBuffer.ib_Items[index]; }
    bool picked_at(int x, int y, int32_t index)
    {
        PickDXF(surface.dc(), drawing.get(), x, y, 3, 3);
        const bool picked = (item(index)->it_Header.ih_Flags & DXFItemPicked) != 0;
        ClearDXFPick(drawing.get());
        return picked;
    }
};

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

Box box_of(const std::vector<std::pair<int, int>>& pixels)
{
    Box box;
    for (const auto& [x, y] : pixels) {
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
    }
    return box;
}

// The drawing's extents, as CalcDXFDrawingSize finds them.
void expect_extents(const Rectangle2DRec& got, double min_x, double min_y, double max_x,
                    double max_y)
{
    EXPECT_NEAR(got.min.x, min_x, 1e-9);
    EXPECT_NEAR(got.min.y, min_y, 1e-9);
    EXPECT_NEAR(got.max.x, max_x, 1e-9);
    EXPECT_NEAR(got.max.y, max_y, 1e-9);
}

// ---- Texts -----------------------------------------------------------------------------

// Six texts "HH", 20 units high, in their own colours: baseline left at (10, 20), top
// left at (60, 110), middle left at (60, 60), centred on (150, 20), right at
// (190, 100) and middle (centred both ways) on (150, 65). The height of a DXF text is
// the height of its capitals, so the ink of "H" is 20 units tall, at every scale.
class TextAlignment : public testing::TestWithParam<double> {};

TEST_P(TextAlignment, CapitalsAreTheTextHeightTallAndSitWhereTheAlignmentSays)
{
    const double scale = GetParam();
    Shown shown(fixture("render_text_alignment.dxf"), 220, 140, scale);
    ASSERT_EQ(shown.result, 0);
    ASSERT_EQ(shown.drawing->dxf_ItemBuffer.ib_N, 6);
    for (int32_t i = 0; i < 6; ++i) {
        const TextRec& text = shown.item(i)->it_Text;
        EXPECT_EQ(shown.item(i)->it_Header.ih_ItemType, DXFItemText);
        EXPECT_DOUBLE_EQ(text.tx_Height, 20.0);
        EXPECT_STREQ(text.tx_Text, "HH");
    }
    shown.show();

    const double cap = 20.0 * scale;
    // Rasterising may round the capitals' top and bottom each by a pixel.
    const double slack = 1.0;
    std::vector<Box> boxes;
    for (int32_t colour = 1; colour <= 6; ++colour) {
        SCOPED_TRACE(colour);
        const Box box = box_of(shown.ink(pixel_of_number(colour)));
        ASSERT_FALSE(box.empty());
        EXPECT_NEAR(box.y1 - box.y0 + 1, cap, slack);
        boxes.push_back(box);
    }
    // The ink's bottom row lies just above the baseline; its top row is cap rows up.
    const auto bottom_of = [](const Box& box) { return box.y1 + 1.0; };
    const auto middle_of = [](const Box& box) { return (box.y0 + box.y1 + 1) / 2.0; };
    const auto centre_of = [](const Box& box) { return (box.x0 + box.x1 + 1) / 2.0; };
    // An "H" keeps a side bearing of a few hundredths of its em from its advance.
    const double bearing = 0.15 * cap;

    EXPECT_NEAR(bottom_of(boxes[0]), shown.py(20), slack);
    EXPECT_GE(boxes[0].x0, shown.px(10) - slack);
    EXPECT_LE(boxes[0].x0, shown.px(10) + bearing);

    EXPECT_NEAR(boxes[1].y0, shown.py(110), slack);
    EXPECT_NEAR(middle_of(boxes[2]), shown.py(60), slack);

    EXPECT_NEAR(bottom_of(boxes[3]), shown.py(20), slack);
    EXPECT_NEAR(centre_of(boxes[3]), shown.px(150), 1.5);

    EXPECT_NEAR(bottom_of(boxes[4]), shown.py(100), slack);
    EXPECT_LE(boxes[4].x1 + 1, shown.px(190) + slack);
    EXPECT_GE(boxes[4].x1 + 1, shown.px(190) - bearing);

    // Centred on the point both ways: the middle of the cell, which lies within a
    // few hundredths of an em of the capitals' middle.
    EXPECT_NEAR(centre_of(boxes[5]), shown.px(150), 1.5);
    EXPECT_NEAR(middle_of(boxes[5]), shown.py(65), 1.0 + 0.05 * cap);
}

// Picking tests the glyphs drawn: the top row of the capitals hits, a pixel above it
// does not.
TEST_P(TextAlignment, PickingHitsTheCapitalsAsDrawn)
{
    Shown shown(fixture("render_text_alignment.dxf"), 220, 140, GetParam());
    ASSERT_EQ(shown.result, 0);
    shown.show();
    const std::vector<std::pair<int, int>> ink = shown.ink(pixel_of_number(1));
    ASSERT_FALSE(ink.empty());
    const Box box = box_of(ink);
    // The leftmost pixel of the top row (the top of the first H's stem).
    const auto top =
        std::find_if(ink.begin(), ink.end(), [&](const auto& p) { return p.second == box.y0; });
    ASSERT_NE(top, ink.end());
    EXPECT_TRUE(shown.picked_at(top->first, top->second, 0));
    EXPECT_FALSE(shown.picked_at(top->first, top->second - 3, 0));
}

INSTANTIATE_TEST_SUITE_P(Scales, TextAlignment, testing::Values(1.0, 2.5));

// ---- Turned texts ------------------------------------------------------------------------

// render_text_rotation.dxf, written as AutoCAD writes TEXT: at each rotation of
// kTurnDegrees one TEXT 24 units high per alignment of kTurnAlignments, in that order,
// every one referring to the point (150, 150): the first point of a baseline-left
// text, the second point of every other; an aligned or fitted text runs from 45 units
// before it to 45 units after it along its direction. The first points of the others
// are where AutoCAD's own font puts the baseline's start, so they disagree with the face
// drawn, as they do in any file. Then an INSERT of block TXT (base point (10, 5),
// texts 16 units high) at (150, 150), turned 30 degrees and scaled 1.5, and two MTEXTs
// of two lines at (150, 150), 20 units high: top centre turned 30 degrees, and bottom
// right turned 143.7 degrees.
constexpr double kTurnDegrees[] = {0.0, 30.0, 90.0, 180.0, 270.0, 143.7};
constexpr double kTurnPoint = 150.0;
constexpr double kTurnRun = 45.0;

// Where the ink lies along the text's direction from the point: it starts there (left),
// its centroid is on the point's perpendicular (centred), it ends there (right), or it
// runs from run units before the point to run units after it (aligned and fitted).
enum class Along {
    Starts,
    Centred,
    Ends,
    Runs
};
// Where it lies across: the capitals' bottom on the point (baseline), their top or
// middle, the lowest descender, or the letter cell's middle (middle both ways), which
// lies within a few hundredths of an em of the capitals' middle.
enum class Across {
    Baseline,
    CapTop,
    CapMiddle,
    Descender,
    CellMiddle
};

struct TurnedAlignment {
    const char* name;
    uint32_t flags;
    const char* text;
    Along along;
    Across across;
};

constexpr TurnedAlignment kTurnAlignments[] = {
    {"baseline left", 0, "HH", Along::Starts, Across::Baseline},
    {"centre", DXFTextCentre, "HH", Along::Centred, Across::Baseline},
    {"right", DXFTextRight, "HH", Along::Ends, Across::Baseline},
    {"middle", DXFTextCentreMiddle, "HH", Along::Centred, Across::CellMiddle},
    {"top left", DXFTextTop, "HH", Along::Starts, Across::CapTop},
    {"middle centre", DXFTextCentre | DXFTextMiddle, "HH", Along::Centred, Across::CapMiddle},
    {"top right", DXFTextRight | DXFTextTop, "HH", Along::Ends, Across::CapTop},
    {"bottom centre", DXFTextCentre | DXFTextBottom, "HgH", Along::Centred, Across::Descender},
    {"bottom right", DXFTextRight | DXFTextBottom, "HgH", Along::Ends, Across::Descender},
    {"aligned", DXFTextAligned, "HH", Along::Runs, Across::Baseline},
    {"fit", DXFTextFit, "HH", Along::Runs, Across::Baseline},
};
constexpr int32_t kTurnedTexts =
    static_cast<int32_t>(std::size(kTurnDegrees) * std::size(kTurnAlignments));

// One drawn text and where its ink must be: the point it refers to and its direction
// in drawing units, the height of its capitals, and for an aligned or fitted text half
// its run; offset moves the point across the text (a later line of an MTEXT).
struct TurnedCase {
    std::string name;
    double x, y;
    double degrees;
    double cap;
    Along along;
    Across across;
    double offset = 0.0;
    double run = 0.0;
    bool descends = false;
};

// The ink of one text measured along its direction and across it (upwards) from a
// point, in pixels: the extremes reach the far edges of the extreme pixels.
struct TurnedInk {
    double along_min = 1e9, along_max = -1e9, along_mean = 0.0;
    double across_min = 1e9, across_max = -1e9;
    double centre_x = 0.0, centre_y = 0.0; // the centroid on the surface
};

TurnedInk measure_turned(const std::vector<std::pair<int, int>>& pixels, double x, double y,
                         double degrees)
{
    const double r = degrees * 3.141592653589793 / 180.0;
    // The surface's y grows downwards.
    const double along_x = std::cos(r), along_y = -std::sin(r);
    const double up_x = -std::sin(r), up_y = -std::cos(r);
    TurnedInk ink;
    for (const auto& [px, py] : pixels) {
        const double dx = px + 0.5 - x;
        const double dy = py + 0.5 - y;
        const double along = dx * along_x + dy * along_y;
        const double across = dx * up_x + dy * up_y;
        ink.along_min = std::min(ink.along_min, along - 0.5);
        ink.along_max = std::max(ink.along_max, along + 0.5);
        ink.across_min = std::min(ink.across_min, across - 0.5);
        ink.across_max = std::max(ink.across_max, across + 0.5);
        ink.along_mean += along;
        ink.centre_x += px + 0.5;
        ink.centre_y += py + 0.5;
    }
    const auto count = static_cast<double>(pixels.size());
    ink.along_mean /= count;
    ink.centre_x /= count;
    ink.centre_y /= count;
    return ink;
}

// The drawing of render_text_rotation.dxf, one text at a time.
struct TurnedTexts : Shown {
    TurnedTexts() : Shown(fixture("render_text_rotation.dxf"), 300, 300) {}

    // Shows the top-level item alone, or with member >= 0 the INSERT with only that
    // member of its block.
    void show_alone(int32_t index, int32_t member = -1)
    {
        ItemBufferRec& items = drawing->dxf_ItemBuffer;
        for (int32_t i = 0; i < items.ib_N; ++i)
            set_hidden(*items.ib_Items[i], i != index);
        ItemBufferRec& blocks = drawing->dxf_BlockItemBuffer;
        for (int32_t i = 0, m = 0; i < blocks.ib_N; ++i) {
            ItemRec& item = *blocks.ib_Items[i];
            if (item.it_Header.ih_ItemType == DXFItemText)
                set_hidden(item, m++ != member);
        }
        show();
    }
    // A pick box of an even size keeps the view's scale, so its glyphs are the very
    // pixels drawn: this one covers (x - 2, y - 2) to (x + 1, y + 1).
    bool picked_near(int x, int y, int32_t index)
    {
        PickDXF(surface.dc(), drawing.get(), x, y, 4, 4);
        const bool picked = (item(index)->it_Header.ih_Flags & DXFItemPicked) != 0;
        ClearDXFPick(drawing.get());
        return picked;
    }
    static void set_hidden(ItemRec& item, bool hidden)
    {
        if (hidden)
            item.it_Header.ih_Flags |= DXFItemHidden;
        else
            item.it_Header.ih_Flags &= ~static_cast<uint32_t>(DXFItemHidden);
    }

    // Checks the ink of the text shown against the case, and that a pick finds the ink
    // and nothing beside it; picks mark the top-level item index.
    void check(const TurnedCase& c, int32_t index)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::pair<int, int>> pixels = ink(pixel_of_number(7));
        ASSERT_FALSE(pixels.empty());
        const double r = c.degrees * 3.141592653589793 / 180.0;
        const double x = px(c.x) - std::sin(r) * c.offset * scale;
        const double y = py(c.y) - std::cos(r) * c.offset * scale;
        const TurnedInk at = measure_turned(pixels, x, y, c.degrees);
        const double cap = c.cap * scale;
        // Rasterising a turned edge may cost a pixel and a half either way.
        const double slack = 1.5;
        // An "H" keeps a side bearing of a few hundredths of its em from its advance.
        const double bearing = 0.15 * cap + slack;
        if (c.along != Along::Runs && !c.descends) {
            EXPECT_NEAR(at.across_max - at.across_min, cap, slack) << "capitals' height";
        }
        switch (c.along) {
        case Along::Starts:
            EXPECT_GE(at.along_min, -slack) << "starts at the point";
            EXPECT_LE(at.along_min, bearing) << "starts at the point";
            break;
        case Along::Centred:
            EXPECT_NEAR(at.along_mean, 0.0, slack) << "centred on the point";
            break;
        case Along::Ends:
            EXPECT_LE(at.along_max, slack) << "ends at the point";
            EXPECT_GE(at.along_max, -bearing) << "ends at the point";
            break;
        case Along::Runs: {
            // The letters' size comes in whole pixels: a few hundredths of the run.
            const double run = c.run * scale;
            const double fit = 0.04 * 2.0 * run + 0.15 * (at.across_max - at.across_min) + slack;
            EXPECT_NEAR(at.along_min, -run, fit) << "starts at the first point";
            EXPECT_NEAR(at.along_max, run, fit) << "ends at the second point";
            EXPECT_NEAR(at.along_mean, 0.0, 0.04 * run + slack) << "between the points";
            break;
        }
        }
        switch (c.across) {
        case Across::Baseline:
            EXPECT_NEAR(at.across_min, 0.0, slack) << "on the baseline";
            break;
        case Across::CapTop:
            EXPECT_NEAR(at.across_max, 0.0, slack) << "capitals' top";
            break;
        case Across::CapMiddle:
            EXPECT_NEAR((at.across_min + at.across_max) / 2.0, 0.0, slack) << "capitals' middle";
            break;
        case Across::Descender:
            EXPECT_NEAR(at.across_min, 0.0, slack) << "descender";
            break;
        case Across::CellMiddle:
            EXPECT_NEAR((at.across_min + at.across_max) / 2.0, 0.0, slack + 0.05 * cap)
                << "cell's middle";
            break;
        }

        // The pick box on the ink nearest its centroid hits; moved off the ink across
        // the text it misses.
        const auto nearest = std::min_element(pixels.begin(), pixels.end(), [&](auto& p, auto& q) {
            return std::hypot(p.first + 0.5 - at.centre_x, p.second + 0.5 - at.centre_y) <
                   std::hypot(q.first + 0.5 - at.centre_x, q.second + 0.5 - at.centre_y);
        });
        EXPECT_TRUE(picked_near(nearest->first, nearest->second, index)) << "pick on the ink";
        const double away = (at.across_max - at.across_min) / 2.0 + 0.5 * cap + 4.0;
        const int off_x = static_cast<int>(std::lround(at.centre_x - std::sin(r) * away));
        const int off_y = static_cast<int>(std::lround(at.centre_y - std::cos(r) * away));
        EXPECT_FALSE(picked_near(off_x, off_y, index)) << "pick beside the ink";
    }
};

TEST(TurnedText, EveryAlignmentPlacesTheInkAtItsPointAtEveryRotation)
{
    TurnedTexts shown;
    ASSERT_EQ(shown.result, 0);
    ASSERT_GE(shown.drawing->dxf_ItemBuffer.ib_N, kTurnedTexts);
    int32_t index = 0;
    for (const double degrees : kTurnDegrees) {
        for (const TurnedAlignment& alignment : kTurnAlignments) {
            const TextRec& text = shown.item(index)->it_Text;
            ASSERT_EQ(text.tx_Flags, alignment.flags) << index;
            ASSERT_NEAR(text.tx_Rotation * 180.0 / 3.141592653589793, degrees, 1e-9) << index;
            ASSERT_STREQ(text.tx_Text, alignment.text) << index;
            TurnedCase c{std::string(alignment.name) + " at " + std::to_string(degrees),
                         kTurnPoint,
                         kTurnPoint,
                         degrees,
                         24.0,
                         alignment.along,
                         alignment.across};
            c.descends = std::strchr(alignment.text, 'g') != nullptr;
            if (alignment.along == Along::Runs)
                c.run = kTurnRun;
            shown.show_alone(index);
            shown.check(c, index);
            ++index;
        }
    }
}

// The block's texts as the INSERT places them: the point moved, turned 30 degrees and
// scaled 1.5 about the block's base point, the text turned with it and its capitals
// 1.5 times as tall.
TEST(TurnedText, AlignedTextsInATurnedAndScaledInsertFollowIt)
{
    struct Member {
        const char* name;
        double x, y; // the point in the block
        double degrees;
        Along along;
        Across across;
    };
    const Member members[] = {
        {"centre", 10, 5, 0, Along::Centred, Across::Baseline},
        {"right", 30, 25, 60, Along::Ends, Across::Baseline},
        {"top left", -15, 20, 0, Along::Starts, Across::CapTop},
        {"middle centre", 0, -20, 90, Along::Centred, Across::CapMiddle},
        {"aligned", 35, -15, 20, Along::Runs, Across::Baseline},
    };
    TurnedTexts shown;
    ASSERT_EQ(shown.result, 0);
    const int32_t insert = kTurnedTexts;
    ASSERT_EQ(shown.item(insert)->it_Header.ih_ItemType, DXFItemInsert);
    const double turn = 30.0 * 3.141592653589793 / 180.0;
    for (int32_t m = 0; m < static_cast<int32_t>(std::size(members)); ++m) {
        const Member& member = members[m];
        const double dx = 1.5 * (member.x - 10.0);
        const double dy = 1.5 * (member.y - 5.0);
        TurnedCase c{std::string("inserted ") + member.name,
                     kTurnPoint + dx * std::cos(turn) - dy * std::sin(turn),
                     kTurnPoint + dx * std::sin(turn) + dy * std::cos(turn),
                     member.degrees + 30.0,
                     1.5 * 16.0,
                     member.along,
                     member.across};
        if (member.along == Along::Runs)
            c.run = 1.5 * kTurnRun;
        shown.show_alone(insert, m);
        shown.check(c, insert);
    }
}

// Each line of a multi-line MTEXT is a TEXT aligned on the MTEXT's column: a top centre
// MTEXT centres every line on the perpendicular through its point, the first line's
// capitals hanging from it; a bottom right one ends every line there, the last line
// on its point. Lines lie 5/3 of the height apart.
TEST(TurnedText, LinesOfATurnedMTextKeepToItsColumn)
{
    TurnedTexts shown;
    ASSERT_EQ(shown.result, 0);
    ASSERT_EQ(shown.drawing->dxf_ItemBuffer.ib_N, kTurnedTexts + 5);
    const double spacing = 20.0 * 5.0 / 3.0;
    const TurnedCase lines[] = {
        {"top centre, first line", 150, 150, 30, 20, Along::Centred, Across::CapTop, 0.0},
        {"top centre, second line", 150, 150, 30, 20, Along::Centred, Across::CapTop, -spacing},
        {"bottom right, first line", 150, 150, 143.7, 20, Along::Ends, Across::Baseline, spacing},
        {"bottom right, second line", 150, 150, 143.7, 20, Along::Ends, Across::Baseline, 0.0},
    };
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t index = kTurnedTexts + 1 + i;
        ASSERT_EQ(shown.item(index)->it_Header.ih_ItemType, DXFItemText);
        shown.show_alone(index);
        shown.check(lines[i], index);
    }
}

// ---- Colours and layers of block members ---------------------------------------------------

// Block SYM holds, 4 units apart from y = 0: a line on layer "0" of colour BYBLOCK,
// one on "0" BYLAYER, one on CYAN BYLAYER, one on CYAN of colour 6, a nested INSERT of
// INNER (a BYBLOCK line on "0") on layer "0" of colour BYBLOCK, and a line on "0" of
// colour 2. It is inserted at (10, 10) on layer BLUE (5) in colour 1, and at (10, 50)
// on layer GREEN (3) BYLAYER. Layer "0" is white (7). As AutoCAD writes them, the
// BYLAYER entities have no group 62 at all.
struct MemberColour {
    double y;       // the member's line in the block
    int32_t first;  // the colour it is drawn in under the first INSERT
    int32_t second; // under the second
    const char* first_layer;
    const char* second_layer;
};

constexpr MemberColour kMemberColours[] = {
    {0, 1, 3, "BLUE", "GREEN"},  // BYBLOCK: the INSERT's colour
    {4, 5, 3, "BLUE", "GREEN"},  // layer "0": the INSERT's layer and its colour
    {8, 4, 4, "CYAN", "CYAN"},   // its own layer
    {12, 6, 6, "CYAN", "CYAN"},  // its own colour
    {16, 1, 3, "BLUE", "GREEN"}, // through a nested BYBLOCK INSERT on layer "0"
    {20, 2, 2, "BLUE", "GREEN"}, // its own colour on the INSERT's layer
};

TEST(BlockMemberColours, ByBlockAndLayerZeroMembersTakeTheirInsertsColourAndLayer)
{
    Shown shown(fixture("render_block_colours.dxf"), 100, 100);
    ASSERT_EQ(shown.result, 0);
    shown.show();
    for (const MemberColour& member : kMemberColours) {
        SCOPED_TRACE(member.y);
        for (double x : {12.0, 25.0, 38.0}) {
            EXPECT_EQ(shown.surface.at(static_cast<int>(shown.px(x)),
                                       static_cast<int>(shown.py(10 + member.y))),
                      pixel_of_number(member.first));
            EXPECT_EQ(shown.surface.at(static_cast<int>(shown.px(x)),
                                       static_cast<int>(shown.py(50 + member.y))),
                      pixel_of_number(member.second));
        }
    }

    // With layer "0" off the members on it still show, on their INSERT's layer; with
    // the second INSERT's layer off that INSERT shows nothing.
    shown.drawing->dxf_LayerTable.lt_Layers[shown.layer("0")]->ld_Flags |= DXFLayerOff;
    shown.show();
    for (const MemberColour& member : kMemberColours) {
        SCOPED_TRACE(member.y);
        EXPECT_EQ(shown.surface.at(25, static_cast<int>(shown.py(10 + member.y))),
                  pixel_of_number(member.first));
        EXPECT_EQ(shown.surface.at(25, static_cast<int>(shown.py(50 + member.y))),
                  pixel_of_number(member.second));
    }
    shown.drawing->dxf_LayerTable.lt_Layers[shown.layer("GREEN")]->ld_Flags |= DXFLayerOff;
    shown.show();
    EXPECT_EQ(static_cast<int>(shown.ink(pixel_of_number(3)).size()), 0);
    for (const MemberColour& member : kMemberColours) {
        EXPECT_EQ(shown.surface.at(25, static_cast<int>(shown.py(10 + member.y))),
                  pixel_of_number(member.first));
        EXPECT_EQ(shown.surface.at(25, static_cast<int>(shown.py(50 + member.y))), kBlack);
    }
}

// The walkers' placed copies carry the colour and layer the renderer draws them in (the
// DXF writer explodes INSERTs through them).
TEST(BlockMemberColours, WalkersPlacedCopiesCarryTheInheritedColourAndLayer)
{
    Shown shown(fixture("render_block_colours.dxf"), 100, 100);
    ASSERT_EQ(shown.result, 0);
    struct Copy {
        double y;
        int32_t colour;
        int32_t layer;
    };
    std::vector<Copy> copies;
    const auto collect = [](ItemRec*, ItemRec* item, void* user) -> int32_t {
        if (item->it_Header.ih_ItemType == DXFItemLine)
            static_cast<std::vector<Copy>*>(user)->push_back(Copy{
                item->it_Line.ln_Start.y, item->it_Header.ih_Colour, item->it_Header.ih_Layer});
        return DXFStepContinue;
    };
    StepDXFDrawing(shown.drawing.get(), DXFWalkAll, collect, &copies);
    ASSERT_EQ(copies.size(), 2 * std::size(kMemberColours));
    const LayerTableRec& layers = shown.drawing->dxf_LayerTable;
    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.y);
        const bool first = copy.y < 40.0;
        const double y = copy.y - (first ? 10.0 : 50.0);
        const auto member = std::find_if(std::begin(kMemberColours), std::end(kMemberColours),
                                         [&](const MemberColour& m) { return m.y == y; });
        ASSERT_NE(member, std::end(kMemberColours));
        ASSERT_GE(copy.layer, 0);
        ASSERT_LT(copy.layer, layers.lt_N);
        EXPECT_STREQ(layers.lt_Layers[copy.layer]->ld_Name,
                     first ? member->first_layer : member->second_layer);
        // The colour number as the renderer resolves it: its own, else its layer's.
        const uint32_t shown_colour =
            DXFDisplayColour(copy.colour, DXFToRGB(layers.lt_Layers[copy.layer]->ld_Colour));
        EXPECT_EQ(shown_colour,
                  DXFToRGB(static_cast<uint32_t>(first ? member->first : member->second)));
    }
}

// The DXF writer explodes what DXF cannot hold (here the first INSERT made a circular
// array of one) through the walkers: the exploded members keep the colours and layers
// they showed in, and a drawing read back shows the same.
TEST(BlockMemberColours, ExplodedMembersAreWrittenInTheirInheritedColourAndLayer)
{
    Shown original(fixture("render_block_colours.dxf"), 100, 100);
    ASSERT_EQ(original.result, 0);
    InsertRec& first = original.item(0)->it_Insert;
    ASSERT_EQ(original.item(0)->it_Header.ih_ItemType, DXFItemInsert);
    // The circular fields share their storage with the rectangular ones.
    const Point3DRec at = first.in_Point;
    first.in_ArrayKind = 2;
    first.in_CircRotation = 0.0;
    first.in_CircFirst = at;
    first.in_CircCentre = Point3DRec{0.0, 0.0, 0.0};
    first.in_CircRadius = std::hypot(at.x, at.y);
    first.in_CircStep = 1.0;
    first.in_CircCount = 1;
    const test_support::TempFile file("exploded.dxf");
    ASSERT_EQ(WriteDXF(file.c_str(), original.drawing.get()), 0);

    Shown written(file.path(), 100, 100);
    ASSERT_EQ(written.result, 0);
    int32_t inserts = 0;
    for (int32_t i = 0; i < written.drawing->dxf_ItemBuffer.ib_N; ++i)
        inserts += written.item(i)->it_Header.ih_ItemType == DXFItemInsert ? 1 : 0;
    EXPECT_EQ(inserts, 1) << "the first INSERT is written as its members";
    written.show();
    for (const MemberColour& member : kMemberColours) {
        SCOPED_TRACE(member.y);
        EXPECT_EQ(written.surface.at(25, static_cast<int>(written.py(10 + member.y))),
                  pixel_of_number(member.first));
        EXPECT_EQ(written.surface.at(25, static_cast<int>(written.py(50 + member.y))),
                  pixel_of_number(member.second));
    }
}

// ---- Splines --------------------------------------------------------------------------------

// The point at u of a non-rational B-spline, by the Cox-de Boor recursion.
double basis(int i, int p, double u, const std::vector<double>& k)
{
    if (p == 0)
        return k[i] <= u && u < k[i + 1] ? 1.0 : 0.0;
    double value = 0.0;
    if (k[i + p] > k[i])
        value += (u - k[i]) / (k[i + p] - k[i]) * basis(i, p - 1, u, k);
    if (k[i + p + 1] > k[i + 1])
        value += (k[i + p + 1] - u) / (k[i + p + 1] - k[i + 1]) * basis(i + 1, p - 1, u, k);
    return value;
}

std::vector<std::pair<double, double>>
curve_samples(const std::vector<std::pair<double, double>>& points, int degree,
              const std::vector<double>& knots)
{
    const int n = static_cast<int>(points.size());
    const double first = knots[degree];
    const double last = knots[n];
    std::vector<std::pair<double, double>> samples;
    for (int s = 0; s <= 400; ++s) {
        // The end of the domain from just inside, where the half-open spans hold it.
        const double u = std::min(first + (last - first) * s / 400.0, last - 1e-9);
        double x = 0.0;
        double y = 0.0;
        for (int i = 0; i < n; ++i) {
            const double b = basis(i, degree, u, knots);
            x += b * points[i].first;
            y += b * points[i].second;
        }
        samples.emplace_back(x, y);
    }
    return samples;
}

// An unclamped uniform cubic spline (knots 0..8) and a periodic closed one as AutoCAD
// stores it (flags 11, the first three control points repeated at the end, knots
// 0..10): each is the curve over its domain, knots[3] to knots[n], and nothing else.
TEST(SplineDomain, UnclampedAndPeriodicSplinesAreDrawnOverTheirKnotDomainOnly)
{
    Shown shown(fixture("render_splines.dxf"), 220, 100);
    ASSERT_EQ(shown.result, 0);
    ASSERT_EQ(shown.drawing->dxf_ItemBuffer.ib_N, 2);
    shown.show();
    CalcDXFDrawingSize(shown.drawing.get());
    const Rectangle2DRec extents = shown.drawing->dxf_DrwgSize;

    struct Case {
        int32_t colour;
        std::vector<std::pair<double, double>> points;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {1, {{10, 10}, {30, 60}, {60, 10}, {90, 60}, {110, 10}}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {3,
         {{140, 20}, {190, 20}, {190, 70}, {140, 70}, {140, 20}, {190, 20}, {190, 70}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        const auto samples = curve_samples(c.points, 3, c.knots);
        std::vector<std::pair<double, double>> curve;
        for (const auto& [x, y] : samples)
            curve.emplace_back(shown.px(x), shown.py(y));
        const auto ink = shown.ink(pixel_of_number(c.colour));
        ASSERT_FALSE(ink.empty());
        const auto distance = [](double x, double y,
                                 const std::vector<std::pair<double, double>>& to) {
            double best = 1e300;
            for (const auto& [tx, ty] : to)
                best = std::min(best, std::hypot(tx - x, ty - y));
            return best;
        };
        std::vector<std::pair<double, double>> inked;
        for (const auto& [x, y] : ink)
            inked.emplace_back(x, y);
        // Every pixel drawn lies on the curve, and the whole curve is drawn.
        double farthest_ink = 0.0;
        for (const auto& [x, y] : inked)
            farthest_ink = std::max(farthest_ink, distance(x, y, curve));
        EXPECT_LE(farthest_ink, 1.5);
        double farthest_curve = 0.0;
        for (const auto& [x, y] : curve)
            farthest_curve = std::max(farthest_curve, distance(x, y, inked));
        EXPECT_LE(farthest_curve, 1.5);
        // The extents cover what is drawn.
        for (const auto& [x, y] : ink) {
            EXPECT_GE(x / shown.scale, extents.min.x - 1.0);
            EXPECT_LE(x / shown.scale, extents.max.x + 1.0);
            EXPECT_GE(shown.height - y / shown.scale, extents.min.y - 1.0);
            EXPECT_LE(shown.height - y / shown.scale, extents.max.y + 1.0);
        }
    }
    // The unclamped spline keeps away from its end control points; the periodic one
    // closes on itself.
    const auto open = curve_samples(cases[0].points, 3, cases[0].knots);
    EXPECT_GT(std::hypot(open.front().first - 10, open.front().second - 10), 20.0);
    const auto closed = curve_samples(cases[1].points, 3, cases[1].knots);
    EXPECT_LT(std::hypot(closed.front().first - closed.back().first,
                         closed.front().second - closed.back().second),
              1e-6);
}

// render_spline_bulges.dxf: splines as CAD programs write them, each with a knot span
// or fit-point piece whose chord-deciding points nearly coincide while its curve bulges
// far from them: degree 3; degree 2, rational, whose long span bulges; degree 5, one
// span; degree 3, rational, one span; and a spline through fit points, whose curve is
// the natural cubic spline through them. bulge is a parameter inside the bulging span.
struct BulgeCase {
    const char* name;
    int32_t colour;
    int degree;
    std::vector<std::pair<double, double>> points;
    std::vector<double> knots; // empty: a spline through fit points
    std::vector<double> weights;
    double bulge;
};

const BulgeCase kBulgeCases[] = {
    {"degree 3",
     1,
     3,
     {{10, 10}, {40, 20}, {40.2, 20.1}, {100, 110}, {160, 20}, {190, 10}},
     {0, 0, 0, 0, 1, 2, 3, 3, 3, 3},
     {},
     1.25},
    {"degree 2, rational",
     2,
     2,
     {{10, 10}, {30, 100}, {30.1, 100.2}, {120, 110}, {190, 10}},
     {0, 0, 0, 1, 2, 3, 3, 3},
     {1, 2, 2, 0.5, 1},
     2.5},
    {"degree 5, one span",
     3,
     5,
     {{10, 10}, {10.2, 10.1}, {60, 110}, {140, 110}, {190, 60}, {190, 10}},
     {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1},
     {},
     0.25},
    {"degree 3, rational, one span",
     4,
     3,
     {{10, 10}, {10.1, 10.2}, {100, 115}, {190, 10}},
     {0, 0, 0, 0, 1, 1, 1, 1},
     {1, 1, 3, 1},
     0.25},
    {"through fit points", 5, 3, {{10, 10}, {100, 100}, {100.2, 100.1}, {190, 10}}, {}, {}, 1.25},
};

using Point2 = std::pair<double, double>;

// The point at u of a B-spline by de Boor's algorithm, on homogeneous points so that
// weights count; the last span holds the domain's end.
// The point at u by the polynomials of knot span k (k < 0: the span that holds u), so
// that a span's end is its own limit there. In long double, whose range holds weights
// from the smallest double to the largest times any coordinate, and their sums: the
// exact value that the drawn and evaluated points are measured against. Not a number
// where the weighted sum is zero (a point of weight 0 at a clamped end).
static_assert(std::numeric_limits<long double>::max_exponent >
              2 * std::numeric_limits<double>::max_exponent);
Point2 de_boor(int p, const std::vector<Point2>& points, const std::vector<double>& weights,
               const std::vector<double>& knots, long double u, int span = -1)
{
    const int n = static_cast<int>(points.size());
    int k = p;
    while (span < 0 && k + 1 < n && u >= knots[k + 1])
        ++k;
    if (span >= 0)
        k = span;
    std::vector<std::array<long double, 3>> d(p + 1);
    for (int j = 0; j <= p; ++j) {
        const long double w = weights.empty() ? 1.0L : weights[k - p + j];
        d[j] = {w * points[k - p + j].first, w * points[k - p + j].second, w};
    }
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const long double a =
                (u - knots[j + k - p]) /
                (static_cast<long double>(knots[j + 1 + k - r]) - knots[j + k - p]);
            for (int e = 0; e < 3; ++e)
                d[j][e] = (1.0L - a) * d[j - 1][e] + a * d[j][e];
        }
    }
    return {static_cast<double>(d[p][0] / d[p][2]), static_cast<double>(d[p][1] / d[p][2])};
}

Point2 de_boor(const BulgeCase& c, double u)
{
    return de_boor(c.degree, c.points, c.weights, c.knots, u);
}

// The natural cubic spline through the values at 0, 1, ..., n - 1: second derivatives m
// zero at both ends and m[i-1] + 4 m[i] + m[i+1] = 6 (v[i+1] - 2 v[i] + v[i-1]),
// solved by elimination; its value at t.
double natural_cubic(const std::vector<double>& v, double t)
{
    const int n = static_cast<int>(v.size());
    std::vector<double> m(n, 0.0), diagonal(n, 4.0), right(n, 0.0);
    for (int i = 1; i + 1 < n; ++i)
        right[i] = 6.0 * (v[i + 1] - 2.0 * v[i] + v[i - 1]);
    for (int i = 2; i + 1 < n; ++i) {
        const double factor = 1.0 / diagonal[i - 1];
        diagonal[i] -= factor;
        right[i] -= factor * right[i - 1];
    }
    for (int i = n - 2; i >= 1; --i)
        m[i] = (right[i] - (i + 2 < n ? m[i + 1] : 0.0)) / diagonal[i];
    const int i = std::min(static_cast<int>(t), n - 2);
    const double s = t - i;
    return (1 - s) * v[i] + s * v[i + 1] + ((1 - s) * (1 - s) * (1 - s) - (1 - s)) * m[i] / 6.0 +
           (s * s * s - s) * m[i + 1] / 6.0;
}

// The case's curve over its whole domain, densely enough that neighbours lie well
// within a tenth of a pixel at every scale drawn below.
std::vector<Point2> bulge_curve(const BulgeCase& c)
{
    constexpr int kSamples = 200000;
    std::vector<Point2> curve;
    std::vector<double> xs, ys;
    for (const auto& [x, y] : c.points) {
        xs.push_back(x);
        ys.push_back(y);
    }
    const int n = static_cast<int>(c.points.size());
    const double first = c.knots.empty() ? 0.0 : c.knots[c.degree];
    const double last = c.knots.empty() ? n - 1.0 : c.knots[n];
    for (int s = 0; s <= kSamples; ++s) {
        const double u = first + (last - first) * s / kSamples;
        curve.push_back(c.knots.empty() ? Point2{natural_cubic(xs, u), natural_cubic(ys, u)}
                                        : de_boor(c, u));
    }
    return curve;
}

Point2 bulge_point(const BulgeCase& c)
{
    if (!c.knots.empty())
        return de_boor(c, c.bulge);
    std::vector<double> xs, ys;
    for (const auto& [x, y] : c.points) {
        xs.push_back(x);
        ys.push_back(y);
    }
    return {natural_cubic(xs, c.bulge), natural_cubic(ys, c.bulge)};
}

// A view of the drawing: its window's lower-left corner, pixels per unit and the
// surface's size; a thumbnail is drawn as the viewer draws one, in the pen's colour.
struct SplineView {
    const char* name;
    double x0, y0, scale;
    int width, height;
    bool thumbnail;
    double px(double x) const { return (x - x0) * scale; }
    double py(double y) const { return height - (y - y0) * scale; }
};

// How far the drawn pixels stray from the curve (in pixels), and how far the curve
// inside the view, two pixels from its edges, lies from the nearest drawn pixel.
struct Stray {
    double ink_from_curve = 0.0;
    double curve_from_ink = 0.0;
    bool any_ink = false;
};

Stray stray_of(const gdi_test::MemorySurface& surface, uint32_t background, const SplineView& view,
               const std::vector<Point2>& curve)
{
    const int w = view.width;
    const int h = view.height;
    // The curve's points by the pixel they fall on, the view and a margin of 3 pixels.
    constexpr int kMargin = 3;
    std::vector<std::vector<Point2>> cells(
        static_cast<size_t>((w + 2 * kMargin) * (h + 2 * kMargin)));
    const auto cell_of = [&](double x, double y) -> std::vector<Point2>* {
        const int cx = static_cast<int>(std::floor(x)) + kMargin;
        const int cy = static_cast<int>(std::floor(y)) + kMargin;
        if (cx < 0 || cy < 0 || cx >= w + 2 * kMargin || cy >= h + 2 * kMargin)
            return nullptr;
        return &cells[static_cast<size_t>(cy * (w + 2 * kMargin) + cx)];
    };
    for (const auto& [x, y] : curve) {
        if (auto* cell = cell_of(view.px(x), view.py(y)))
            cell->emplace_back(view.px(x), view.py(y));
    }
    Stray stray;
    std::vector<bool> inked(static_cast<size_t>(w * h), false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (surface.at(x, y) == background)
                continue;
            inked[static_cast<size_t>(y * w + x)] = true;
            stray.any_ink = true;
            double nearest = kMargin;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (const auto* cell = cell_of(x + dx, y + dy))
                        for (const auto& [cx, cy] : *cell)
                            nearest = std::min(nearest, std::hypot(cx - x, cy - y));
            stray.ink_from_curve = std::max(stray.ink_from_curve, nearest);
        }
    }
    for (const auto& [x, y] : curve) {
        const double px = view.px(x);
        const double py = view.py(y);
        if (px < 2 || py < 2 || px > w - 3 || py > h - 3)
            continue;
        double nearest = kMargin;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int ix = static_cast<int>(std::lround(px)) + dx;
                const int iy = static_cast<int>(std::lround(py)) + dy;
                if (inked[static_cast<size_t>(iy * w + ix)])
                    nearest = std::min(nearest, std::hypot(ix - px, iy - py));
            }
        stray.curve_from_ink = std::max(stray.curve_from_ink, nearest);
    }
    return stray;
}

// Every spline is drawn within a pixel of its curve, at the full view, in a thumbnail
// and zoomed in fifteen times on its bulge; a pick on the bulge finds it; the extents
// hold what is drawn. Sampling a span by the distance of two of its control points drew
// a bulging span between nearly coincident points as one or two chords, tens of pixels
// off, and a long span as at most twenty chords, which a zoom shows.
TEST(SplineBulges, EverySplineIsDrawnWithinAPixelOfItsCurveAtEveryScale)
{
    Shown shown(fixture("render_spline_bulges.dxf"), 200, 120);
    ASSERT_EQ(shown.result, 0);
    const size_t count = std::size(kBulgeCases);
    ASSERT_EQ(shown.drawing->dxf_ItemBuffer.ib_N, static_cast<int32_t>(count));
    CalcDXFDrawingSize(shown.drawing.get());
    const Rectangle2DRec extents = shown.drawing->dxf_DrwgSize;

    for (size_t index = 0; index < count; ++index) {
        const BulgeCase& c = kBulgeCases[index];
        SCOPED_TRACE(c.name);
        ItemRec* item = shown.item(static_cast<int32_t>(index));
        ASSERT_EQ(item->it_Header.ih_ItemType, DXFItemSpline);
        EXPECT_EQ(item->it_Header.ih_Colour, c.colour);
        const SplineRec& spline = item->it_Spline;
        ASSERT_EQ(spline.sp_NumPoints, static_cast<int32_t>(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(spline.sp_Points[i].x, c.points[i].first);
            EXPECT_EQ(spline.sp_Points[i].y, c.points[i].second);
        }
        if (c.knots.empty()) {
            EXPECT_NE(spline.sp_Flags & DXFSplineFitPoints, 0u);
        } else {
            EXPECT_EQ(spline.sp_Flags & DXFSplineFitPoints, 0u);
            EXPECT_EQ(spline.sp_Degree, c.degree);
            ASSERT_EQ(spline.sp_NumKnots, static_cast<int32_t>(c.knots.size()));
            EXPECT_EQ(std::vector<double>(spline.sp_Knots, spline.sp_Knots + spline.sp_NumKnots),
                      c.knots);
            const std::vector<double> weights(spline.sp_Weights,
                                              spline.sp_Weights + spline.sp_NumWeights);
            EXPECT_EQ(weights,
                      c.weights.empty() ? std::vector<double>(c.points.size(), 1.0) : c.weights);
        }

        // This spline alone.
        for (size_t other = 0; other < count; ++other) {
            uint32_t& flags = shown.item(static_cast<int32_t>(other))->it_Header.ih_Flags;
            flags = other == index ? flags & ~DXFItemHidden : flags | DXFItemHidden;
        }
        const std::vector<Point2> curve = bulge_curve(c);
        const Point2 bulge = bulge_point(c);
        const SplineView views[] = {
            {"full view", 0, 0, 1, 200, 120, false},
            {"thumbnail", 0, -40, 0.32, 64, 64, true},
            {"zoomed on the bulge", bulge.first - 10, bulge.second - 10, 15, 300, 300, false},
        };
        for (const SplineView& view : views) {
            SCOPED_TRACE(view.name);
            gdi_test::MemorySurface surface(view.width, view.height);
            const uint32_t background = view.thumbnail ? gdi_test::kWhitePixel : kBlack;
            surface.fill(background);
            shown.drawing->dxf_Flags = view.thumbnail ? DXFDrawMonochrome : 0;
            shown.drawing->dxf_DrwgSize = Rectangle2DRec{
                {view.x0, view.y0},
                {view.x0 + view.width / view.scale, view.y0 + view.height / view.scale}};
            RectangleRec port{0, 0, view.width, view.height};
            ShowDXFDrawing(surface.dc(), shown.drawing.get(), &port);
            const Stray stray = stray_of(surface, background, view, curve);
            ASSERT_TRUE(stray.any_ink);
            EXPECT_LE(stray.ink_from_curve, 1.0);
            EXPECT_LE(stray.curve_from_ink, 1.5);

            if (std::strcmp(view.name, "full view") == 0) {
                // The pick box of 3 by 3 pixels on the bulge finds the spline.
                PickDXF(surface.dc(), shown.drawing.get(),
                        static_cast<int>(std::lround(view.px(bulge.first))),
                        static_cast<int>(std::lround(view.py(bulge.second))), 3, 3);
                EXPECT_NE(item->it_Header.ih_Flags & DXFItemPicked, 0u);
                ClearDXFPick(shown.drawing.get());
                // The extents hold the curve's ink. FIXME: a spline through fit points
                // is measured by its fit points, which its curve overshoots.
                if (!c.knots.empty()) {
                    for (int y = 0; y < view.height; ++y)
                        for (int x = 0; x < view.width; ++x)
                            if (surface.at(x, y) != background) {
                                EXPECT_GE(x, view.px(extents.min.x) - 1.0);
                                EXPECT_LE(x, view.px(extents.max.x) + 1.0);
                                EXPECT_GE(y, view.py(extents.max.y) - 1.0);
                                EXPECT_LE(y, view.py(extents.min.y) + 1.0);
                            }
                }
            }
        }
    }
}

// ---- Weights far apart -----------------------------------------------------------------------

// render_spline_heavy_weights.dxf: a rational cubic of 100 control points in a zigzag,
// weighing 1 and 1e12 in turn (6 KB). Every span is carried by two heavy points, so the
// curve runs straight from one heavy point to the next, after a first stretch from its
// light first point, where it is clamped, to the first heavy one.
// render_spline_light_weight.dxf: degree 30, 40 control points, the twenty-first
// weighing 1e-9 (2.6 KB), a smooth wave that all but ignores that point.
// Bounding each span's bend through its lightest weight gave every span 65,536 chords:
// 6.4 million and 655,360 segments for one view or one 64 by 64 thumbnail.
struct WeightCase {
    const char* file;
    int degree;
    int points;
};

const WeightCase kWeightCases[] = {
    {"render_spline_heavy_weights.dxf", 3, 100},
    {"render_spline_light_weight.dxf", 30, 40},
};

// The spline's curve in a view: its points by de Boor's algorithm at 2,000 parameters in
// each knot span of its domain that is not empty, however short it is beside the others,
// and wherever two of them near the view lie further apart than a tenth of a pixel, at
// parameters halved between them until they do not (a span carried by heavy points
// crosses most of its chord in a ten-billionth of its parameters), or else at points put
// in between where the parameters can be halved no further. Only what lies near the view
// is kept.
struct WeightedSpline {
    int degree;
    std::vector<Point2> points;
    std::vector<double> weights;
    std::vector<double> knots;

    explicit WeightedSpline(const SplineRec& spline)
        : degree(spline.sp_Degree),
          weights(spline.sp_Weights, spline.sp_Weights + spline.sp_NumPoints),
          knots(spline.sp_Knots, spline.sp_Knots + spline.sp_NumKnots)
    {
        for (int i = 0; i < spline.sp_NumPoints; ++i)
            points.emplace_back(spline.sp_Points[i].x, spline.sp_Points[i].y);
    }
    Point2 at(long double u, int span = -1) const
    {
        return de_boor(degree, points, weights, knots, u, span);
    }
    // The point at u of knot span `span` (not empty, u within it) by its own polynomials;
    // where its weighted sum is zero there (a point of weight 0 at an end of the span),
    // the curve's limit from within the span.
    Point2 end_or_limit(double u, int span) const
    {
        const Point2 point = at(u, span);
        if (std::isfinite(point.first) && std::isfinite(point.second))
            return point;
        const long double from = knots[static_cast<size_t>(span)];
        const long double to = knots[static_cast<size_t>(span) + 1];
        const long double step = (to - from) * 1e-15L;
        return at(u == from ? from + step : to - step, span);
    }
};

class CurveInView {
public:
    CurveInView(const WeightedSpline& spline, const SplineView& view)
        : m_spline(spline), m_spacing(0.1 / view.scale)
    {
        const double margin = 4.0 / view.scale;
        m_min = {view.x0 - margin, view.y0 - margin};
        m_max = {view.x0 + view.width / view.scale + margin,
                 view.y0 + view.height / view.scale + margin};
    }

    std::vector<Point2> take()
    {
        constexpr int kSteps = 2000;
        const int p = m_spline.degree;
        const int n = static_cast<int>(m_spline.points.size());
        const std::vector<double>& knots = m_spline.knots;
        // Each span by its own polynomials, its end included: a knot of full multiplicity
        // breaks the curve, which has no chord across the gap.
        for (int span = p; span < n; ++span) {
            const double from = knots[span];
            const double to = knots[span + 1];
            if (!(from < to))
                continue;
            m_span = span;
            double u = from;
            Point2 previous = m_spline.end_or_limit(u, span);
            for (int s = 1; s <= kSteps; ++s) {
                // In shares of the span, which do not overflow where the knots lie
                // near the largest double.
                const double next_u = s == kSteps ? to : from + (to - from) * (1.0 * s / kSteps);
                const Point2 next =
                    s == kSteps ? m_spline.end_or_limit(next_u, span) : m_spline.at(next_u, span);
                add(u, previous, next_u, next, 0);
                u = next_u;
                previous = next;
            }
            if (near(previous, previous))
                m_curve.push_back(previous);
        }
        return std::move(m_curve);
    }

private:
    bool near(const Point2& a, const Point2& b) const
    {
        return std::max(a.first, b.first) >= m_min.first &&
               std::min(a.first, b.first) <= m_max.first &&
               std::max(a.second, b.second) >= m_min.second &&
               std::min(a.second, b.second) <= m_max.second;
    }

    // The curve from (u0, a) up to (u1, b), without b.
    void add(double u0, const Point2& a, double u1, const Point2& b, int depth)
    {
        if (!near(a, b))
            return;
        const double gap = std::hypot(b.first - a.first, b.second - a.second);
        const double middle = u0 + (u1 - u0) / 2.0;
        if (gap > m_spacing && depth < 80 && u0 < middle && middle < u1) {
            const Point2 m = m_spline.at(middle, m_span);
            add(u0, a, middle, m, depth + 1);
            add(middle, m, u1, b, depth + 1);
            return;
        }
        // Points in between, on the part of the segment near the view.
        double s0 = 0.0;
        double s1 = 1.0;
        const double d[2] = {b.first - a.first, b.second - a.second};
        const double start[2] = {a.first, a.second};
        const double low[2] = {m_min.first, m_min.second};
        const double high[2] = {m_max.first, m_max.second};
        for (int axis = 0; axis < 2; ++axis) {
            if (d[axis] == 0.0)
                continue;
            double enter = (low[axis] - start[axis]) / d[axis];
            double leave = (high[axis] - start[axis]) / d[axis];
            if (enter > leave)
                std::swap(enter, leave);
            s0 = std::max(s0, enter);
            s1 = std::min(s1, leave);
        }
        if (s0 > s1)
            return;
        const int parts = std::max(1, static_cast<int>(std::ceil(gap * (s1 - s0) / m_spacing)));
        for (int k = 0; k < parts; ++k) {
            const double s = s0 + (s1 - s0) * k / parts;
            m_curve.emplace_back(a.first + d[0] * s, a.second + d[1] * s);
        }
    }

    const WeightedSpline& m_spline;
    int m_span = -1;
    double m_spacing;
    Point2 m_min;
    Point2 m_max;
    std::vector<Point2> m_curve;
};

std::vector<Point2> weighted_curve(const WeightedSpline& spline, const SplineView& view)
{
    return CurveInView(spline, view).take();
}

// Each spline is drawn in a view, a thumbnail and a zoom on its middle in at most 60,000
// segments (counted as the curve points computed), and its ink lies within a pixel and
// a half of its curve: the parts it is split into are chords within a quarter of a
// pixel of the curve, and their ends and lines round to pixels.
TEST(SplineWeights, WeightsFarApartCostWhatTheCurveCoversOnTheScreen)
{
    for (const WeightCase& c : kWeightCases) {
        SCOPED_TRACE(c.file);
        Drawing drawing;
        ASSERT_EQ(ReadDXFNoWarnings(fixture(c.file).c_str(), drawing.get()), 0);
        ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
        const SplineRec& item = drawing->dxf_ItemBuffer.ib_Items[0]->it_Spline;
        ASSERT_EQ(item.sp_Flags & DXFSplineFitPoints, 0u);
        ASSERT_EQ(item.sp_Degree, c.degree);
        ASSERT_EQ(item.sp_NumPoints, c.points);
        ASSERT_EQ(item.sp_NumKnots, c.points + c.degree + 1);
        ASSERT_EQ(item.sp_NumWeights, c.points);
        const WeightedSpline spline(item);
        CalcDXFDrawingSize(drawing.get());
        const Rectangle2DRec extents = drawing->dxf_DrwgSize;
        const double centre_x = (extents.min.x + extents.max.x) / 2.0;
        const double centre_y = (extents.min.y + extents.max.y) / 2.0;
        // The views fit the extents, padded by a tenth.
        const auto fitted = [&](const char* name, int width, int height, bool thumbnail) {
            const double scale = std::min(width / (extents.max.x - extents.min.x),
                                          height / (extents.max.y - extents.min.y)) /
                                 1.1;
            return SplineView{name,
                              centre_x - width / 2.0 / scale,
                              centre_y - height / 2.0 / scale,
                              scale,
                              width,
                              height,
                              thumbnail};
        };
        const SplineView full = fitted("full view", 800, 300, false);
        const Point2 middle = spline.at((spline.knots[c.degree] + spline.knots[c.points]) / 2.0);
        const double zoom = 20.0 * full.scale;
        const SplineView views[] = {
            full,
            fitted("thumbnail", 64, 64, true),
            {"zoomed on the middle", middle.first - 150.0 / zoom, middle.second - 150.0 / zoom,
             zoom, 300, 300, false},
        };
        for (const SplineView& view : views) {
            SCOPED_TRACE(view.name);
            gdi_test::MemorySurface surface(view.width, view.height);
            const uint32_t background = view.thumbnail ? gdi_test::kWhitePixel : kBlack;
            surface.fill(background);
            drawing->dxf_Flags = view.thumbnail ? DXFDrawMonochrome : 0;
            drawing->dxf_DrwgSize = Rectangle2DRec{
                {view.x0, view.y0},
                {view.x0 + view.width / view.scale, view.y0 + view.height / view.scale}};
            RectangleRec port{0, 0, view.width, view.height};
            const int64_t points_before = halvern::primitives::spline_work.points;
            ShowDXFDrawing(surface.dc(), drawing.get(), &port);
            EXPECT_LE(halvern::primitives::spline_work.points - points_before, 60000);
            const Stray stray = stray_of(surface, background, view, weighted_curve(spline, view));
            ASSERT_TRUE(stray.any_ink);
            EXPECT_LE(stray.ink_from_curve, 1.5);
            EXPECT_LE(stray.curve_from_ink, 1.5);
        }
    }
}

// ---- Fit points zoomed far -------------------------------------------------------------------

// A SPLINE through 2,000 fit points written as another program writes one, rising a
// twentieth of a unit a point.
// Zoomed 1e9 times into the middle, the spline costs at most ten times what its full
// view costs (work counted as the curve points computed and the pieces whose bounds
// were worked out), between two pieces as on one. Every piece whose speed bound reached
// the window was walked there in runs of chords: 3 to 4 seconds at 50,000 fit points,
// where the full view took 20 ms.
TEST(SplineFitPoints, AZoomFarIntoTheMiddleCostsNoMoreThanTenFullViews)
{
    const std::string text = dxf_text::fit_point_scribble(2000, 0.05);
    Drawing drawing;
    ASSERT_EQ(
        ReadADXFFileMem(text.data(), static_cast<uint32_t>(text.size()), nullptr, drawing.get(), 1),
        0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    const SplineRec& spline = drawing->dxf_ItemBuffer.ib_Items[0]->it_Spline;
    ASSERT_NE(spline.sp_Flags & DXFSplineFitPoints, 0u);
    ASSERT_EQ(spline.sp_NumPoints, 2000);
    gdi_test::MemorySurface surface(800, 800);
    RectangleRec port{0, 0, 800, 800};
    struct Shot {
        int64_t work;
        bool inked;
    };
    const auto show = [&](const Rectangle2DRec& window) {
        surface.fill(kBlack);
        drawing->dxf_DrwgSize = window;
        const halvern::primitives::SplineWork before = halvern::primitives::spline_work;
        ShowDXFDrawing(surface.dc(), drawing.get(), &port);
        const halvern::primitives::SplineWork& after = halvern::primitives::spline_work;
        bool inked = false;
        for (int y = 0; y < surface.height() && !inked; ++y)
            for (int x = 0; x < surface.width() && !inked; ++x)
                inked = surface.at(x, y) != kBlack;
        return Shot{(after.points - before.points) + (after.pieces - before.pieces), inked};
    };
    const Shot full = show(Rectangle2DRec{{-10.0, -5.0}, {110.0, 105.0}});
    ASSERT_TRUE(full.inked);
    // Piece 1000 runs up from y 50 to 50.05 as it crosses x 50 (the y values of the fit
    // points rise evenly, so the spline's y does too), through (50, 50.025).
    struct Row {
        const char* why;
        double x;
        double y;
        bool inked;
    };
    const Row rows[] = {
        {"between two pieces", 50.0, 50.0, false},
        {"on a piece", 50.0, 50.025, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const double half = 60.0 / 1e9;
        const Shot deep =
            show(Rectangle2DRec{{row.x - half, row.y - half}, {row.x + half, row.y + half}});
        EXPECT_EQ(deep.inked, row.inked);
        EXPECT_LE(deep.work, 10 * full.work);
    }
}

// ---- Knot scales -----------------------------------------------------------------------------

// render_spline_knot_scales.dxf: one two-span cubic five times, 100 units apart, in the
// colours 1 to 5, its knots 0 0 0 0 s/2 s s s s with s 1, 1e-4, 1e-5, 1e-9 and 2,000 (as
// a program that takes knots from chord lengths in drawing units writes them). Knot
// values are only a parameterisation: each is the same curve, drawn, picked and
// evaluated alike. Knots compared within 1e-4 absolute drew the spans shorter than that
// as the last point alone.
TEST(SplineKnotScales, ScaledKnotsGiveTheSameCurve)
{
    Shown shown(fixture("render_spline_knot_scales.dxf"), 500, 130);
    ASSERT_EQ(shown.result, 0);
    ASSERT_EQ(shown.drawing->dxf_ItemBuffer.ib_N, 5);
    shown.show();
    const double scales[] = {1.0, 1e-4, 1e-5, 1e-9, 2000.0};
    const auto reference = shown.ink(pixel_of_number(1));
    ASSERT_GT(reference.size(), 200u);
    // Within a pixel of the other's ink: an evaluation's last bits may round a pixel the
    // other way.
    const auto near_all = [](const std::vector<std::pair<int, int>>& from,
                             const std::vector<std::pair<int, int>>& to) {
        for (const auto& [x, y] : from) {
            const bool near = std::any_of(to.begin(), to.end(), [&](const auto& p) {
                return std::abs(p.first - x) <= 1 && std::abs(p.second - y) <= 1;
            });
            if (!near)
                return false;
        }
        return true;
    };
    for (int32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(scales[k]);
        ItemRec* item = shown.item(k);
        ASSERT_EQ(item->it_Spline.sp_Knots[8], scales[k]);
        auto ink = shown.ink(pixel_of_number(k + 1));
        for (auto& [x, y] : ink)
            x -= 100 * k;
        EXPECT_TRUE(near_all(ink, reference));
        EXPECT_TRUE(near_all(reference, ink));
        // The top of the curve, at s/2: (50, 100) moved along.
        shown.show();
        EXPECT_TRUE(shown.picked_at(50 + 100 * k, static_cast<int>(shown.py(100)), k));
        double start = -1.0;
        double end = -1.0;
        ASSERT_EQ(DXFItemStartEndParameter(item, &start, &end), 1);
        EXPECT_EQ(start, 0.0);
        EXPECT_EQ(end, scales[k]);
        for (const double share : {0.25, 0.5, 0.75}) {
            Point3DRec point{};
            Point3DRec expected{};
            ASSERT_EQ(DXFItemEvaluate(item, share * scales[k], &point), 1);
            ASSERT_EQ(DXFItemEvaluate(shown.item(0), share, &expected), 1);
            EXPECT_NEAR(point.x, expected.x + 100 * k, 1e-9) << share;
            EXPECT_NEAR(point.y, expected.y, 1e-9) << share;
        }
    }
}

// ---- Knot spans and weight scales ------------------------------------------------------------

// A view of width by height pixels that fits a box, padded by a tenth, about its centre.
SplineView fitted_view(const char* name, const Rectangle2DRec& box, int width, int height)
{
    const double scale =
        std::min(width / (box.max.x - box.min.x), height / (box.max.y - box.min.y)) / 1.1;
    const double centre_x = (box.min.x + box.max.x) / 2.0;
    const double centre_y = (box.min.y + box.max.y) / 2.0;
    return {
        name, centre_x - width / 2.0 / scale, centre_y - height / 2.0 / scale, scale, width, height,
        false};
}

// A view of width by height pixels about a point, at scale pixels a unit.
SplineView view_about(const char* name, const Point2& centre, double scale, int width, int height)
{
    return {name,
            centre.first - width / 2.0 / scale,
            centre.second - height / 2.0 / scale,
            scale,
            width,
            height,
            false};
}

// The box of a spline's control points.
Rectangle2DRec control_box(const WeightedSpline& spline)
{
    Rectangle2DRec box{{HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}};
    for (const auto& [x, y] : spline.points) {
        box.min.x = std::min(box.min.x, x);
        box.min.y = std::min(box.min.y, y);
        box.max.x = std::max(box.max.x, x);
        box.max.y = std::max(box.max.y, y);
    }
    return box;
}

using Ink = std::vector<std::pair<int, int>>;

// Whether every pixel of one ink has one of the other within a pixel: an evaluation's
// last bits may round a pixel the other way.
bool within_a_pixel(const Ink& from, const Ink& to, int width, int height)
{
    std::vector<bool> inked(static_cast<size_t>(width * height), false);
    for (const auto& [x, y] : to)
        inked[static_cast<size_t>(y * width + x)] = true;
    for (const auto& [x, y] : from) {
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
            for (int dx = -1; dx <= 1 && !near; ++dx)
                near = x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height &&
                       inked[static_cast<size_t>((y + dy) * width + x + dx)];
        if (!near)
            return false;
    }
    return true;
}

// One item of a drawing drawn alone in a view on black: its ink, and how far that
// strays from its curve.
struct SplineShot {
    Ink ink;
    Stray stray;
};

SplineShot shoot_alone(DXFDrawingRec& drawing, int32_t index, const SplineView& view,
                       const std::vector<Point2>& curve)
{
    const ItemBufferRec& items = drawing.dxf_ItemBuffer;
    for (int32_t other = 0; other < items.ib_N; ++other) {
        uint32_t& flags = items.ib_Items[other]->it_Header.ih_Flags;
        flags = other == index ? flags & ~DXFItemHidden : flags | DXFItemHidden;
    }
    gdi_test::MemorySurface surface(view.width, view.height);
    surface.fill(kBlack);
    drawing.dxf_Flags = 0;
    drawing.dxf_DrwgSize =
        Rectangle2DRec{{view.x0, view.y0},
                       {view.x0 + view.width / view.scale, view.y0 + view.height / view.scale}};
    RectangleRec port{0, 0, view.width, view.height};
    ShowDXFDrawing(surface.dc(), &drawing, &port);
    SplineShot shot{{}, stray_of(surface, kBlack, view, curve)};
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            if (surface.at(x, y) != kBlack)
                shot.ink.emplace_back(x, y);
    return shot;
}

// A spline of a fixture, its views, and the spline whose pictures it must draw: one of
// the same curve drawn from its plainest knots or weights (kRefused: none, the spline
// describes no curve and draws nothing).
struct ScaleCase {
    const char* name;
    int32_t reference;
    Point2 zoom_at;
    double zoom; // pixels a unit, 0 for ten times the full view
};
constexpr int32_t kRefused = -1;

// Draws every case of a fixture alone in 320 by 240 pixels, at its full view (its
// control points fitted), ten times that about its point and, where the case asks, at
// its own zoom about its point, with its knots or weights scaled by each factor through
// rescale(item, factor) (false: the factor is none for this case). Each picture lies
// within a pixel and a half of the curve, and within a pixel of the reference case's
// picture at factor 1 (each pixel of either has one of the other within a pixel); a
// refused case draws nothing.
template <size_t kCases, typename Rescale>
void expect_the_same_curve_at_every_scale(const char* file, const ScaleCase (&cases)[kCases],
                                          std::initializer_list<double> factors, Rescale&& rescale)
{
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture(file).c_str(), drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, static_cast<int32_t>(kCases));
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    const auto views_of = [&](size_t index) {
        const ScaleCase& c = cases[index];
        const WeightedSpline spline(drawing->dxf_ItemBuffer.ib_Items[index]->it_Spline);
        const SplineView full = fitted_view("full view", control_box(spline), kWidth, kHeight);
        std::vector<SplineView> views{full, view_about("ten times the full view", c.zoom_at,
                                                       10.0 * full.scale, kWidth, kHeight)};
        if (c.zoom > 0.0)
            views.push_back(
                view_about("zoomed about its point", c.zoom_at, c.zoom, kWidth, kHeight));
        return views;
    };
    // The reference pictures, at factor 1.
    std::vector<std::vector<Ink>> references(kCases);
    for (size_t index = 0; index < kCases; ++index) {
        const WeightedSpline spline(drawing->dxf_ItemBuffer.ib_Items[index]->it_Spline);
        for (const SplineView& view : views_of(index))
            references[index].push_back(shoot_alone(drawing.record, static_cast<int32_t>(index),
                                                    view, weighted_curve(spline, view))
                                            .ink);
    }
    for (size_t index = 0; index < kCases; ++index) {
        const ScaleCase& c = cases[index];
        ItemRec* item = drawing->dxf_ItemBuffer.ib_Items[index];
        const std::vector<SplineView> views = views_of(index);
        SplineRec& stored = item->it_Spline;
        const std::vector<double> knots(stored.sp_Knots, stored.sp_Knots + stored.sp_NumKnots);
        const std::vector<double> weights(stored.sp_Weights,
                                          stored.sp_Weights + stored.sp_NumWeights);
        const double start = stored.sp_StartParam;
        const double end = stored.sp_EndParam;
        for (const double factor : factors) {
            SCOPED_TRACE(testing::Message() << c.name << ", scaled by " << factor);
            std::copy(knots.begin(), knots.end(), stored.sp_Knots);
            std::copy(weights.begin(), weights.end(), stored.sp_Weights);
            stored.sp_StartParam = start;
            stored.sp_EndParam = end;
            if (!rescale(*item, factor))
                continue;
            const WeightedSpline spline(item->it_Spline);
            for (size_t v = 0; v < views.size(); ++v) {
                const SplineView& view = views[v];
                SCOPED_TRACE(view.name);
                const SplineShot shot = shoot_alone(drawing.record, static_cast<int32_t>(index),
                                                    view, weighted_curve(spline, view));
                if (c.reference == kRefused) {
                    EXPECT_TRUE(shot.ink.empty());
                    continue;
                }
                EXPECT_TRUE(shot.stray.any_ink);
                EXPECT_LE(shot.stray.ink_from_curve, 1.5);
                EXPECT_LE(shot.stray.curve_from_ink, 1.5);
                const Ink& reference = references[static_cast<size_t>(c.reference)][v];
                EXPECT_TRUE(within_a_pixel(shot.ink, reference, kWidth, kHeight));
                EXPECT_TRUE(within_a_pixel(reference, shot.ink, kWidth, kHeight));
            }
        }
    }
}

// Scales a spline's knots and its parameter range by the factor; false where a knot
// would go beyond the range of doubles (the factor is none for that spline).
bool scale_knots(ItemRec& item, double factor)
{
    SplineRec& spline = item.it_Spline;
    for (int32_t i = 0; i < spline.sp_NumKnots; ++i) {
        if (!std::isfinite(spline.sp_Knots[i] * factor))
            return false;
    }
    for (int32_t i = 0; i < spline.sp_NumKnots; ++i)
        spline.sp_Knots[i] *= factor;
    spline.sp_StartParam *= factor;
    spline.sp_EndParam *= factor;
    return true;
}

// render_spline_knot_spans.dxf holds cubics as programs that take knots from chord or
// arc lengths write them, in the colours 1 to 5:
//   1. two Bezier pieces through the zigzag (0, 0) (10, 10) (20, 0) ... (60, 0), knots
//      0 0 0 0 1 1 1 2 2 2 2;
//   2. the same with its second piece's knots running to 1e5;
//   3. that vector a millionth as large (0 to 1e-6 and on to 0.1);
//   4. six points over knots 0 0 0 0 0.001 0.002 1e6 1e6 1e6 1e6, whose two short spans
//      draw the arch on its left;
//   5. a closed rational cubic round a box of 100 by 60, sharp at its corners (triple
//      knots), each side a span of 3,000 or 4,000 between spans of 1 to 1.6 (knots 0 to
//      14,010.3), as a real drawing holds one;
//   6. a cubic of seven points in a zigzag from (0, 0) to (60, 0) over knots 0 0 0 0
//      1.0000000000001 1.0 2 3 3 3 3, the fifth knot a rounding step below the fourth,
//      as programs that add up lengths write them;
//   7. the same over knots 0 0 0 0 1 1 2 3 3 3 3;
//   8. the same as 6 with its fifth knot 1.5e-13 below the fourth, within what a
//      rounding step may take from knots of that size (2^-42 of 1);
//   9. 4e-13 below it, beyond that: a disorder;
//  10. the same over knots 0 0 0 0 2 1 3 4 4 4 4, a disorder;
//  11. the zigzag of 6 over knots -1 -1 -1 -1 -0.5 0 0.5 1 1 1 1, about 0;
//  12. 10 with its last four knots 1e13: a disorder still.
// Each is drawn as its curve, whatever factor scales all its knots (as long as they stay
// finite), and evaluated there as its curve; the first three as the same one, 6 and 8
// as 7, and the disorders as none. Knots compared within 1e-4 of
// the vector's mean interval drew the first piece of 2 and 3 as a chord (282 pixels
// differ from 1 in 320 by 240), left the arch of 4 out, and put spikes at the corners of
// 5 once zoomed in (29 pixels off at ten times the full view, 109 at 200 pixels a unit).
// Knots that were not non-decreasing were refused whole, so 6 and 8 drew nothing; then a
// step back was measured against the vector's largest knot, and 12 was drawn. Scaled
// by 1e-310 the spans are shorter than the smallest normal double, and a value divided by
// one overflowed: every point was not a number, and nothing was drawn; scaled by 1.5e308
// the knots of 11 lie further apart than the largest double, and their differences
// overflowed, with the same end.
TEST(SplineKnotSpans, EverySplineIsDrawnAsItsCurveWhateverItsKnots)
{
    const ScaleCase cases[] = {
        {"two pieces, the second 1 long", 0, {30, 10}, 200},
        {"two pieces, the second 1e5 long", 0, {30, 10}, 200},
        {"the same a millionth as large", 0, {30, 10}, 200},
        {"two short spans before a long one", 3, {11.5, 17.8}, 0},
        {"a closed curve with short spans at its corners", 4, {100, 0}, 200},
        {"a knot a rounding step below the one before", 6, {25, 15}, 0},
        {"knots 1 and 1", 6, {25, 15}, 0},
        {"a knot 1.5e-13 below the one before", 6, {25, 15}, 0},
        {"a knot 4e-13 below the one before", kRefused, {25, 15}, 0},
        {"knots 2 and 1", kRefused, {25, 15}, 0},
        {"knots about 0", 10, {30, 6.67}, 0},
        {"knots 2 and 1 beside a last knot of 1e13", kRefused, {25, 15}, 0},
    };
    const std::initializer_list<double> factors = {1.0, 1e-6, 1e6, 1e100, 1e-310, 1.5e308};
    expect_the_same_curve_at_every_scale("render_spline_knot_spans.dxf", cases, factors,
                                         scale_knots);

    // Evaluated and cut as they are drawn: 6 and 8 at the points of 7, the disorders
    // nowhere.
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture("render_spline_knot_spans.dxf").c_str(), drawing.get()), 0);
    ItemRec* const* items = drawing->dxf_ItemBuffer.ib_Items;
    for (const int32_t index : {5, 7, 8, 9, 11}) {
        SCOPED_TRACE(cases[index].name);
        ItemRec* item = items[index];
        for (const double u : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0}) {
            SCOPED_TRACE(u);
            Point3DRec point{};
            Point3DRec expected{};
            ASSERT_EQ(DXFItemEvaluate(items[6], u, &expected), 1);
            if (cases[index].reference == kRefused) {
                EXPECT_EQ(DXFItemEvaluate(item, u, &point), 0);
                continue;
            }
            ASSERT_EQ(DXFItemEvaluate(item, u, &point), 1);
            EXPECT_NEAR(point.x, expected.x, 1e-9);
            EXPECT_NEAR(point.y, expected.y, 1e-9);
            std::vector<double> values(7 + 4 + 1, 0.0);
            Basis(4, u, 7, item->it_Spline.sp_Knots, nullptr, values.data());
            std::vector<double> reference(7 + 4 + 1, 0.0);
            Basis(4, u, 7, items[6]->it_Spline.sp_Knots, nullptr, reference.data());
            for (size_t i = 0; i < 7; ++i)
                EXPECT_NEAR(values[i], reference[i], 1e-9) << "value " << i;
        }
    }

    // Evaluated at every factor as its curve over its knots as they stand (a knot a
    // rounding step back taken as equal to the one before it), at shares of its domain.
    for (size_t index = 0; index < std::size(cases); ++index) {
        if (cases[index].reference == kRefused)
            continue;
        ItemRec* item = items[index];
        SplineRec& stored = item->it_Spline;
        const std::vector<double> knots(stored.sp_Knots, stored.sp_Knots + stored.sp_NumKnots);
        const double start = stored.sp_StartParam;
        const double end = stored.sp_EndParam;
        for (const double factor : factors) {
            SCOPED_TRACE(testing::Message() << cases[index].name << ", scaled by " << factor);
            std::copy(knots.begin(), knots.end(), stored.sp_Knots);
            stored.sp_StartParam = start;
            stored.sp_EndParam = end;
            if (!scale_knots(*item, factor))
                continue;
            WeightedSpline spline(stored);
            for (size_t k = 1; k < spline.knots.size(); ++k)
                spline.knots[k] = std::max(spline.knots[k], spline.knots[k - 1]);
            const double first = spline.knots[static_cast<size_t>(spline.degree)];
            const double last = spline.knots[spline.points.size()];
            for (const double share : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9}) {
                const double u = first * (1.0 - share) + last * share;
                SCOPED_TRACE(share);
                Point3DRec point{};
                ASSERT_EQ(DXFItemEvaluate(item, u, &point), 1);
                const Point2 expected = spline.at(u);
                EXPECT_NEAR(point.x, expected.first, 1e-9);
                EXPECT_NEAR(point.y, expected.second, 1e-9);
            }
        }
    }
}

// render_spline_knot_multiplicity.dxf holds splines broken by a knot of full multiplicity
// (degree + 1), in the colours 1 to 3:
//   1. degree 1 over knots 0 0 1 1 2 2, points (0, 0) (10, 0) (0, 10) (10, 10): the two
//      lines (0, 0)-(10, 0) and (0, 10)-(10, 10), nothing between them;
//   2. the cubic Bezier pieces of (0, 0) (3, 3) (7, 3) (10, 0) and (0, 10) (3, 13)
//      (7, 13) (10, 10), over knots 0 0 0 0 1 1 1 1 2 2 2 2;
//   3. a quadratic of five points over knots 0 0 0 1 2 2 2 2, whose end knot stands
//      degree + 2 times: its last point carries no span, and the curve ends on (15, 10).
// Each span is drawn by its own polynomials up to its end, and a broken curve as its
// pieces. A span's last point was the next span's first: 1 was drawn (0, 0)-(0, 10)-
// (10, 10), 2 lost the end of its first piece to a chord across the gap, and 3 ended
// in a chord to (20, 0).
TEST(SplineKnotMultiplicity, ACurveBrokenAtAKnotIsDrawnAsItsPieces)
{
    const ScaleCase cases[] = {
        {"two lines", 0, {5, 0}, 0},
        {"two cubic pieces", 1, {5, 2.25}, 0},
        {"an end knot standing degree + 2 times", 2, {15, 10}, 0},
    };
    expect_the_same_curve_at_every_scale("render_spline_knot_multiplicity.dxf", cases,
                                         {1.0, 1e-6, 1e100}, scale_knots);
}

// render_spline_weight_scales.dxf, in the colours 1 to 11:
//   1. a cubic Bezier (10, 10) (30, 70) (90, 70) (110, 10), weights 1;
//   2. the same with weights 1e-7;
//   3. a cubic through a zigzag of 12 points from (200, 100) to (310, 130), its last
//      point weighing 1e-12;
//   4. the Bezier of 1 with weights 1, 1e12, 1e12, 1: it runs from its first point to
//      its second, on to its third and to its last, its corners rounded within about a
//      ten-thousandth of a unit;
//   5. a cubic of five points whose middle one weighs 1e-300;
//   6. a clamped cubic of eight points in a zigzag from (10, 10) to (150, 60) over knots
//      0 0 0 0 1 2 3 4 5 5 5 5, its first four points weighing 1e-300 and its last four
//      1e9: it keeps to the light points until knot 1, where it leaves for the heavy
//      ones in a straight line;
//   7. the same with its first four weighing 1e9 and its last four 1e-300: it keeps to
//      the heavy points until knot 4, where the heavy fourth point's value is 0;
//   8. the same with its first four at the largest double and its last four at the
//      smallest above zero;
//   9. the zigzag of 3 with weights 1 but for its fifth point, which weighs 0;
//  10. a cubic of six points from (10, 10) over (30, 70) to (170, 10), knots 0 0 0 0 1
//      2 3 3 3 3, its first point weighing 0: it starts where its second point stands;
//  11. the same with its last point weighing 0: it ends where its fifth point stands;
//  12. the eight points of 6 weighing the largest double and 1 in turn: it keeps to the
//      heavy points on y = 10 and turns at the seventh, (130, 10), to the light last one;
//  13. the same weighing 1e-300 and 1e300 in turn: it leaves its light first point for
//      the heavy second, (30, 60), and keeps to the heavy ones;
//  14. the eight points as a quartic over knots 0 0 0 0 0 1 2 3 4 4 4 4 4, weighing 1,
//      1e-300 and 1e9 in turn: it runs through the heavy sixth point, (110, 60), to the
//      seventh and the last;
//  15. the zigzag of 3 with every weight -1: the same curve as with weights 1;
//  16. the zigzag with weights 1 but for its sixth point, which weighs -1e-9;
//  17. the zigzag with its first two points weighing 0: it starts on its third point;
//  18. the zigzag with its sixth point weighing 1e400, read as infinite: no curve.
// Each is drawn as its curve whatever factor scales all its weights (as long as they stay
// normal doubles, or all equal: the largest double and the smallest above zero too; a
// weight of 0 stays 0), and 8 as 7, 18 not at all; each is evaluated there as its curve
// (18 nowhere), also just past its first knot, and starts and ends where its curve does.
// Weights all at the largest double or all at the smallest overflowed or vanished in the
// weighted sum, which put points at the origin. The basis took a weighted sum under 1e-6
// as none and dropped terms under 1e-6: 2 was one pixel at the origin, 3 ended in a chord
// to the origin, and 4 drew sharp corners, about 27 pixels inside its curve at a million
// pixels a unit. The bound of 5's bend overflowed, and its spans were 20 chords each at
// any zoom. The weights in play taken near 1 took the weights beside them out of range,
// and a basis value of 0 times an infinite weight made every value of the basis not a
// number: 6 at 0.5 and 7 and 8 at the knots evaluated to no point, and 7 and 8 left out
// the straight line at knot 4. A span with a weight of 0 had no hull and was drawn in at
// most 20 chords: 9 lay 27 pixels off its curve at 3,000 pixels a unit, and 10 and 11
// left their ends out (where their weighted sum is zero) and evaluated them at the
// origin. A piece's weights were mixed as a + (b - a) t, which at t = 1 gave a weight
// more than 2^53 times lighter than its neighbour as 0, and a weight lighter than the
// heaviest of its span by more than the range of doubles is 0 at the span's scale:
// either way the piece was taken to end on its heavy point, and 12, 13 and 14 were drawn
// with a chord across the corner (at ten times the full view 12 and 13 drew nothing
// within seven units of it, 14 lay up to 139 pixels off). Weights of one sign but
// negative turned the splitter off, and those of both signs too: 15 and 16 were drawn in
// at most 20 chords a span, 15 pixels off at 1,000 pixels a unit. The values of the points
// of 17 after its first two vanish below the range of doubles just past its first knot,
// which made the weighted sum none there: it was evaluated at the origin; so was 10 at
// the smallest parameter past its first knot with its weights scaled by 1e-7 or 1e-12,
// where the value of its second point times its weight vanished. The infinite weight of
// 18 made the basis not a number: it evaluated to no number, and was drawn.
TEST(SplineWeightScales, EverySplineIsDrawnAsItsCurveWhateverTheScaleOfItsWeights)
{
    const ScaleCase cases[] = {
        {"weights 1", 0, {60, 55}, 0},
        {"weights 1e-7", 0, {60, 55}, 0},
        {"the last point weighing 1e-12", 2, {305, 120}, 0},
        {"the inner points weighing 1e12", 3, {30, 70}, 1e6},
        {"the middle point weighing 1e-300", 4, {21.67, 51.67}, 60},
        {"the first four points weighing 1e-300, the last four 1e9", 5, {48.33, 30.83}, 0},
        {"the first four weighing 1e9, the last four 1e-300", 6, {111.67, 39.17}, 0},
        {"the first four at the largest double, the last four at the smallest",
         6,
         {111.67, 39.17},
         0},
        {"the fifth point weighing 0", 8, {230.6, 128.94}, 3000},
        {"the first point weighing 0", 9, {30, 70}, 0},
        {"the last point weighing 0", 10, {150, 40}, 0},
        {"weighing the largest double and 1 in turn", 11, {130, 10}, 0},
        {"weighing 1e-300 and 1e300 in turn", 12, {30, 60}, 0},
        {"a quartic weighing 1, 1e-300 and 1e9 in turn", 13, {110, 60}, 0},
        {"every weight -1", 14, {230, 120}, 1000},
        {"the sixth point weighing -1e-9", 15, {270, 120}, 1000},
        {"the first two points weighing 0", 16, {220, 100}, 0},
        {"the sixth point weighing 1e400", kRefused, {250, 100}, 0},
    };
    const auto rescale = [](ItemRec& item, double factor) {
        if (factor == 1.0)
            return true;
        SplineRec& spline = item.it_Spline;
        const double* w = spline.sp_Weights;
        const bool equal =
            std::all_of(w, w + spline.sp_NumWeights, [&](double v) { return v == w[0]; });
        for (int32_t i = 0; i < spline.sp_NumWeights; ++i) {
            const double v = w[i] * factor;
            if (w[i] != 0.0 && !std::isnormal(v) && !(equal && v > 0.0 && std::isfinite(v)))
                return false;
        }
        for (int32_t i = 0; i < spline.sp_NumWeights; ++i)
            spline.sp_Weights[i] *= factor;
        return true;
    };
    const std::initializer_list<double> factors = {1.0,
                                                   1e-7,
                                                   1e-12,
                                                   1e12,
                                                   1e-200,
                                                   1e200,
                                                   std::numeric_limits<double>::max(),
                                                   std::numeric_limits<double>::denorm_min()};
    expect_the_same_curve_at_every_scale("render_spline_weight_scales.dxf", cases, factors,
                                         rescale);

    // Evaluated: at every knot of its domain and within every span, the point of its
    // curve (at a knot, of the span that starts there; at the last, of the last span),
    // also at the nearest parameters past its first knot.
    constexpr double kNearest = std::numeric_limits<double>::denorm_min();
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture("render_spline_weight_scales.dxf").c_str(), drawing.get()),
              0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, static_cast<int32_t>(std::size(cases)));
    for (size_t index = 0; index < std::size(cases); ++index) {
        ItemRec* item = drawing->dxf_ItemBuffer.ib_Items[index];
        SplineRec& stored = item->it_Spline;
        const std::vector<double> weights(stored.sp_Weights,
                                          stored.sp_Weights + stored.sp_NumWeights);
        for (const double factor : factors) {
            SCOPED_TRACE(testing::Message() << cases[index].name << ", scaled by " << factor);
            std::copy(weights.begin(), weights.end(), stored.sp_Weights);
            if (!rescale(*item, factor))
                continue;
            const WeightedSpline spline(stored);
            const int p = spline.degree;
            const int n = static_cast<int>(spline.points.size());
            if (cases[index].reference == kRefused) {
                Point3DRec point{};
                for (const double u : {spline.knots[static_cast<size_t>(p)], 3.5})
                    EXPECT_EQ(DXFItemEvaluate(item, u, &point), 0) << "at " << u;
                continue;
            }
            const auto expect_at = [&](double u, int span, const Point3DRec& point) {
                const Point2 expected = spline.end_or_limit(u, span);
                EXPECT_NEAR(point.x, expected.first, 1e-6) << "at " << u;
                EXPECT_NEAR(point.y, expected.second, 1e-6) << "at " << u;
            };
            int last_span = p;
            for (int span = p; span < n; ++span) {
                const double from = spline.knots[static_cast<size_t>(span)];
                const double to = spline.knots[static_cast<size_t>(span) + 1];
                if (!(from < to))
                    continue;
                last_span = span;
                for (const double share : {0.0, kNearest, 1e-300, 0.25, 0.5, 0.75}) {
                    const double u = from + (to - from) * share;
                    Point3DRec point{};
                    ASSERT_EQ(DXFItemEvaluate(item, u, &point), 1);
                    expect_at(u, span, point);
                }
            }
            const double first = spline.knots[static_cast<size_t>(p)];
            const double last = spline.knots[static_cast<size_t>(n)];
            Point3DRec point{};
            ASSERT_EQ(DXFItemEvaluate(item, last, &point), 1);
            expect_at(last, last_span, point);
            ASSERT_EQ(DXFItemStart(item, &point), 1);
            expect_at(first, p, point);
            ASSERT_EQ(DXFItemEnd(item, &point), 1);
            expect_at(last, last_span, point);
        }
    }
}

// ---- Negative radius -----------------------------------------------------------------------

// A CIRCLE of radius -10 about (30, 30), one of radius 10 about (30, 70), and an ARC of
// radius -10 about (80, 30) from 0 to 90 degrees. A negative radius puts the point of
// angle t at centre + radius (cos t, sin t): the circle of radius 10, and the arc
// half a turn on, from 180 to 270 degrees, where the extents put it too.
TEST(NegativeRadius, CirclesAndArcsAreDrawnPickedAndMeasuredAlike)
{
    Shown shown(fixture("render_negative_radius.dxf"), 100, 100);
    ASSERT_EQ(shown.result, 0);
    ASSERT_EQ(shown.drawing->dxf_ItemBuffer.ib_N, 3);
    EXPECT_DOUBLE_EQ(shown.item(0)->it_Arc.ar_Radius, -10.0);
    shown.show();

    // The negative circle is the positive one, 40 units lower.
    auto negative = shown.ink(pixel_of_number(1));
    const auto positive = shown.ink(pixel_of_number(2));
    ASSERT_FALSE(positive.empty());
    for (auto& [x, y] : negative)
        y -= 40;
    EXPECT_EQ(negative, positive);

    const auto arc = shown.ink(pixel_of_number(3));
    ASSERT_FALSE(arc.empty());
    const Box box = box_of(arc);
    EXPECT_NEAR(box.x0, shown.px(70), 1.0);
    EXPECT_NEAR(box.x1, shown.px(80), 1.0);
    EXPECT_NEAR(box.y0, shown.py(30), 1.0);
    EXPECT_NEAR(box.y1, shown.py(20), 1.0);

    CalcDXFDrawingSize(shown.drawing.get());
    expect_extents(shown.drawing->dxf_DrwgSize, 20.0, 20.0, 80.0, 80.0);

    // Picking goes where the ink is.
    shown.show();
    EXPECT_TRUE(shown.picked_at(static_cast<int>(shown.px(20)), static_cast<int>(shown.py(30)), 0));
    EXPECT_TRUE(shown.picked_at(static_cast<int>(shown.px(70)), static_cast<int>(shown.py(30)), 2));
    EXPECT_FALSE(
        shown.picked_at(static_cast<int>(shown.px(90)), static_cast<int>(shown.py(30)), 2));
}

}

// ---- Mirrored through the extrusion, then moved ----------------------------------------------

// render_mirrored_insert.dxf, as CAD programs write a mirrored INSERT: the block FLAG
// (a mast, a pennant pointing along +x, a ring, a quarter arc) placed plainly at
// (2000, 1000) in red and with the extrusion (0, 0, -1) at world (2100, 1000) in green,
// its point written in the mirrored plane (-2100, 1000); a circle, an arc, a polyline
// with a bulge and a text in that plane too, and a plain frame round it all from
// (1990, 990) to (2330, 1060). Moving every item so that the lower-left corner lies at
// the origin, as the viewer does after loading, moves all of them alike.
TEST(MirroredInsert, MovedToTheOriginEveryItemKeepsItsPlaceInTheDrawing)
{
    Shown shown(fixture("render_mirrored_insert.dxf"), 340, 70);
    ASSERT_EQ(shown.result, 0);
    CalcDXFDrawingSize(shown.drawing.get());
    const Rectangle2DRec before = shown.drawing->dxf_DrwgSize;
    expect_extents(before, 1990.0, 990.0, 2330.0, 1060.0);

    const auto draw = [&](const Rectangle2DRec& window) {
        shown.surface.fill(kBlack);
        shown.drawing->dxf_DrwgSize = window;
        ShowDXFDrawing(shown.surface.dc(), shown.drawing.get(), &shown.view);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < shown.surface.height(); ++y)
            for (int x = 0; x < shown.surface.width(); ++x)
                pixels.push_back(shown.surface.at(x, y));
        return pixels;
    };
    const std::vector<uint32_t> drawn_before = draw(before);
    // The mirrored flag points along -x from its mast at 2100: its ink lies left of it.
    const Box mirrored = box_of(shown.ink(pixel_of_number(3)));
    ASSERT_FALSE(mirrored.empty());
    EXPECT_NEAR(mirrored.x0, shown.px(2100 - 25 - 1990), 1.0);
    EXPECT_NEAR(mirrored.x1, shown.px(2100 - 1990), 1.0);

    ItemBufferRec& items = shown.drawing->dxf_ItemBuffer;
    for (int32_t i = 0; i < items.ib_N; ++i)
        DXFTranslate(items.ib_Items[i], -before.min.x, -before.min.y, 0.0);
    CalcDXFDrawingSize(shown.drawing.get());
    const Rectangle2DRec after = shown.drawing->dxf_DrwgSize;
    expect_extents(after, 0.0, 0.0, 340.0, 70.0);
    EXPECT_EQ(draw(after), drawn_before);
}
}
