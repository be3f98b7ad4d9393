// Block labels: automatic placement (anchors, extents test, touch test, place codes),
// given positions, the label font, removal and replacement, and the references of the
// block's INSERTs.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "test_support/gdi_test_support.h"
#include "test_support/drawing_fixture.h"
#include "halvern/halvern.h"

namespace block_labels_tests {

namespace {

using gdi_test::recording_log;
using halvern_test::add_block_definition;
using halvern_test::Drawing;
using halvern_test::make_block_insert;
using halvern_test::make_line;
using halvern_test::make_point;

// This is the tolerance for positions the placement computes exactly. Tests that depend on
// measured text or on huge coordinates pass their own, looser bounds.
constexpr double kExact = 1e-9;

// Lines through the points in order.
std::vector<ItemRec*> make_path(Pool* pool, std::initializer_list<Point2DRec> points)
{
    std::vector<ItemRec*> lines;
    // previous points into the initializer_list's own storage, which lives until the call returns.
    // It therefore stays valid across iterations.
    const Point2DRec* previous = nullptr;
    // n points give n - 1 lines, one per consecutive pair. Zero or one point gives an empty
    // vector.
    for (const Point2DRec& point : points) {
        if (previous != nullptr)
            lines.push_back(make_line(pool, previous->x, previous->y, point.x, point.y));
        previous = &point;
    }
    return lines;
}

// Under GDI a negative lfHeight asks for a character height of that many pixels, so arial(-12)
// means 12-pixel characters.
LOGFONTA arial(LONG height)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

// A drawing whose window (0, 0)-(100, 100) fills a 400 by 400 pixel view: 4 pixels per
// unit. The memory DC has a 12-pixel Arial selected.
struct LabelScene {
    // Members are built in declaration order. The surface must exist before font selects into
    // surface.dc(), and font_record must be filled before CreateFontIndirectA reads it.
    Drawing drawing;
    gdi_test::MemorySurface surface{400, 400};
    RectangleRec view{0, 0, 400, 400};
    LOGFONTA font_record = arial(-12);
    gdi_test::Selected font{surface.dc(), CreateFontIndirectA(&font_record)};

    // The window is 100 units wide shown over 400 pixels, so 4 pixels per unit. label_size and the
    // expected font heights rely on this.
    LabelScene() { drawing->dxf_DrwgSize = Rectangle2DRec{{0, 0}, {100, 100}}; }

    HDC dc() const { return surface.dc(); }
    BlockIdentifierRec* identifier(int32_t index)
    {
        return drawing->dxf_BlockIdentifierBuffer.bib_Blocks[index];
    }
    // The text's extent in the DC's font, in drawing units of the view.
    Point2DRec label_size(const char* text) const
    {
        SIZE extent{};
        EXPECT_TRUE(GetTextExtentPoint32A(surface.dc(), text, static_cast<int>(std::strlen(text)),
                                          &extent));
        // Dividing the pixel extent by 4 matches the scene's 4 pixels per unit. This only holds
        // while dxf_DrwgSize keeps its default.
        return Point2DRec{extent.cx / 4.0, extent.cy / 4.0};
    }
    int32_t place(const char* name, const char* text)
    {
        // A null position asks SetBlockLabel for automatic placement, which needs both the device
        // context and the view port.
        return SetBlockLabel(dc(), drawing.get(), &view, name, text, nullptr);
    }
    ItemRec* add_insert(const char* name, Point3DRec point = {})
    {
        ItemRec* insert = make_block_insert(drawing, name, point);
        // AddItem returning 1 is taken as success. A failed add would leave the INSERT out of
        // every walk.
        EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, insert), 1);
        return insert;
    }
};

void expect_position(const Point2DRec& got, double x, double y)
{
    EXPECT_NEAR(got.x, x, kExact);
    EXPECT_NEAR(got.y, y, kExact);
}

bool refers_to_label(const ItemRec* insert, const BlockIdentifierRec* identifier)
{
    const InsertRec& record = insert->it_Insert;
    // The test compares pointers, not values. Every labelled INSERT shares the identifier's own
    // text, position and font record, so a change to the identifier is seen through all of them.
    return record.in_Label == identifier->bi_Label && record.in_Label != nullptr &&
           record.in_LabelPos == &identifier->bi_LabelPos &&
           record.in_LabelAttr == &identifier->bi_LabelAttr;
}

bool has_no_references(const ItemRec* insert)
{
    const InsertRec& record = insert->it_Insert;
    // All three references are cleared together. A test that finds only some of them null fails
    // here.
    return record.in_Label == nullptr && record.in_LabelPos == nullptr &&
           record.in_LabelAttr == nullptr;
}

// ---- Automatic placement ---------------------------------------------------------------

// The left edge x = 0 holds two end points, (0, 60) and (0, 20); the one nearer the
// bottom anchors the label, not the corner of the extents. The base point (7, 3) moves
// the whole block, and the label is kept without it.
TEST(BlockLabelPlacement, DefaultOrderAnchorsAtTheEndPointNearestTheLeftEdge)
{
    LabelScene scene;
    Pool* pool = scene.drawing.pool();
    add_block_definition(scene.drawing, "FRAME",
                         make_path(pool, {{30, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 20}}),
                         Point3DRec{7, 3, 0});
    ItemRec* insert = scene.add_insert("FRAME");
    ItemRec* line = make_line(pool, 0, 0, 100, 100);
    EXPECT_EQ(AddItem(scene.drawing.get(), &scene.drawing->dxf_ItemBuffer, line), 1);
    // The line is marked picked before placement so the test can show that placement clears the
    // mark.
    line->it_Header.ih_Flags |= DXFItemPicked;
    // This copy of the whole record is the baseline for the view fields compared after placement.
    const DXFDrawingRec before = scene.drawing.record;

    // "frame" is lower case while the block is "FRAME", so the lookup ignores case. A return of 0
    // means a place was found.
    ASSERT_EQ(scene.place("frame", "AB"), 0);

    BlockIdentifierRec* frame = scene.identifier(0);
    ASSERT_NE(frame->bi_Label, nullptr);
    EXPECT_STREQ(frame->bi_Label, "AB");
    expect_position(frame->bi_LabelPos, 5, 25);
    EXPECT_TRUE(refers_to_label(insert, frame));
    // Placement clears every pick mark and leaves the caller's view alone.
    EXPECT_EQ(line->it_Header.ih_Flags & DXFItemPicked, 0u);
    // Compared bytewise, so any write to the window rectangle fails the test, even one that writes
    // back an equal value.
    EXPECT_EQ(
        std::memcmp(&scene.drawing->dxf_DrwgSize, &before.dxf_DrwgSize, sizeof before.dxf_DrwgSize),
        0);
    EXPECT_EQ(
        std::memcmp(&scene.drawing->dxf_ViewSize, &before.dxf_ViewSize, sizeof before.dxf_ViewSize),
        0);
    EXPECT_EQ(scene.drawing->dxf_YScale, before.dxf_YScale);
    EXPECT_EQ(scene.drawing->dxf_XOffset, before.dxf_XOffset);

    // Drawn where it was placed: 5 units right of and above (7, 23), at (12, 28), which
    // is pixel (12, 72) at one pixel per unit.
    HDC recorder = platform_create_recording_dc(100, 100);
    RectangleRec view{0, 0, 100, 100};
    // The block's window is (0, 0)-(100, 100) over 100 pixels, one pixel per unit. The label's y
    // of 28 lands at pixel 100 - 28 = 72 because device y grows downward.
    ShowDXFBlock(recorder, scene.drawing.get(), &view, "FRAME");
    const std::string log = recording_log(recorder);
    EXPECT_NE(log.find("TextOutA(12, 72, \"AB\")"), std::string::npos) << log;
    DeleteDC(recorder);
}

TEST(BlockLabelPlacement, EveryPlaceCodeOtherThanOneToFourIsTheCentre)
{
    // All three codes lie outside 1 to 4. Every one of the five order slots gets the same code, so
    // no other place can be tried.
    for (const int32_t code : {0, 5, -1}) {
        SCOPED_TRACE(code);
        LabelScene scene;
        add_block_definition(
            scene.drawing, "B",
            make_path(scene.drawing.pool(), {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}}));
        SetBlockLabelOrder(scene.drawing.get(), code, code, code, code, code);

        ASSERT_EQ(scene.place("B", "Centre"), 0);

        const Point2DRec size = scene.label_size("Centre");
        // The frame's extents are (0, 0)-(100, 60), centred at (50, 30). The lower-left corner
        // sits half the label's size back from that point. For a label 20 by 3 units it would be
        // (40, 28.5).
        expect_position(scene.identifier(0)->bi_LabelPos, 50 - size.x / 2, 30 - size.y / 2);
    }
}

// Corner 1 would put the label across a short line; the next code in the default
// order, corner 2, is clear. The block has no INSERT in the drawing: the touch test
// finds the marks on the block's own items all the same.
TEST(BlockLabelPlacement, TouchTestSkipsBoxesAcrossItemsOfABlockNoInsertUses)
{
    LabelScene scene;
    std::vector<ItemRec*> members =
        make_path(scene.drawing.pool(), {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}});
    // This short line runs up x = 7 from y = 3 to y = 9. Corner 1's box starts at (5, 5), so any
    // label wider than 2 units crosses it.
    members.push_back(make_line(scene.drawing.pool(), 7, 3, 7, 9));
    add_block_definition(scene.drawing, "B", members);

    ASSERT_EQ(scene.place("B", "AB"), 0);

    const Point2DRec size = scene.label_size("AB");
    // A width under 20 keeps corner 2's box, from x = 95 - w to x = 95, well clear of x = 7. The
    // expected corner is then unambiguous.
    ASSERT_LT(size.x, 20.0);
    // Corner 2 keeps the label 5 units inside the right and bottom edges. The x is therefore 100 -
    // 5 - w.
    expect_position(scene.identifier(0)->bi_LabelPos, 100 - size.x - 5, 5);
}

TEST(BlockLabelPlacement, CornerCodesShiftTheLabelIntoTheBlock)
{
    struct Row {
        int32_t code;
        // The expected lower-left corner is x + w_factor * w and y + h_factor * h. The right and
        // top corners step back by the label's own size.
        double x; // of the lower-left corner, with w and h the label's size
        double w_factor;
        double y;
        double h_factor;
    };
    // The extents (0, 0)-(100, 60); each corner is an end point of the frame.
    const Row rows[] = {
        {1, 5, 0, 5, 0},
        {2, 95, -1, 5, 0},
        {3, 5, 0, 55, -1},
        {4, 95, -1, 55, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        LabelScene scene;
        add_block_definition(
            scene.drawing, "B",
            make_path(scene.drawing.pool(), {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}}));
        // Only the first slot holds the corner under test. The remaining slots are 0, the centre,
        // and are not needed because the frame leaves each corner clear.
        SetBlockLabelOrder(scene.drawing.get(), row.code, 0, 0, 0, 0);

        ASSERT_EQ(scene.place("B", "AB"), 0);

        const Point2DRec size = scene.label_size("AB");
        // For code 4 with a label 10 by 3 units, the expected corner is (95 - 10, 55 - 3) = (85,
        // 52).
        expect_position(scene.identifier(0)->bi_LabelPos, row.x + row.w_factor * size.x,
                        row.y + row.h_factor * size.y);
    }
}

TEST(BlockLabelPlacement, NoPlaceLeavesTheBlockWithoutALabel)
{
    struct Row {
        const char* name;
        std::vector<Point2DRec> path;
        bool centre_only; // the five codes all the centre, a line across it
        const char* text;
    };
    const Row rows[] = {
        {"a label wider than the block",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         false,
         "A label far wider than the block"},
        {"the centre, crossed, five times",
         {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}},
         true,
         "AB"},
        {"a block without measurable items", {}, false, "AB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LabelScene scene;
        Pool* pool = scene.drawing.pool();
        std::vector<ItemRec*> members;
        // Each consecutive pair in the path becomes one line. The empty path of the third row
        // gives a block with no members at all.
        for (size_t i = 1; i < row.path.size(); ++i)
            members.push_back(make_line(pool, row.path[i - 1].x, row.path[i - 1].y, row.path[i].x,
                                        row.path[i].y));
        if (row.centre_only) {
            // The codes 0, 5 and -1 all mean the centre. The line along y = 30 then crosses the
            // only box tried, at (50, 30).
            SetBlockLabelOrder(scene.drawing.get(), 0, 5, -1, 0, 0);
            members.push_back(make_line(pool, 0, 30, 100, 30));
        }
        add_block_definition(scene.drawing, "B", members);
        ItemRec* insert = scene.add_insert("B");
        // An old label goes whatever comes of the new one.
        Point2DRec old_position{1, 1};
        // A given position places the old label without any test, so there is a label for the
        // failed placement to remove.
        ASSERT_EQ(
            SetBlockLabel(scene.dc(), scene.drawing.get(), &scene.view, "B", "old", &old_position),
            0);

        // A return of 1 means no place was found. The checks below show the old label, its font
        // name and the INSERT's references are all gone as well.
        EXPECT_EQ(scene.place("B", row.text), 1);

        EXPECT_EQ(scene.identifier(0)->bi_Label, nullptr);
        EXPECT_EQ(scene.identifier(0)->bi_LabelAttr.df_Name, nullptr);
        EXPECT_TRUE(has_no_references(insert));
    }
}

// A large drawing, 1e9 units across the 400-pixel view (4e-7 pixels a unit), measures
// its label and sizes its font like any other: with the bottom-right place the label
// sits its own width in from the right edge, and it is drawn 12 pixels high.
TEST(BlockLabelPlacement, LargeDrawingsMeasureAndDrawTheirLabels)
{
    constexpr double kSide = 1e9;
    // 400 pixels over 1e9 units gives 4e-7 pixels per unit. Any pixel measure divided by kScale
    // becomes drawing units.
    constexpr double kScale = 400 / kSide;
    LabelScene scene;
    scene.drawing->dxf_DrwgSize = Rectangle2DRec{{0, 0}, {kSide, kSide}};
    add_block_definition(
        scene.drawing, "PLOT",
        make_path(scene.drawing.pool(), {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}, {0, 0}}));
    scene.add_insert("PLOT");
    // Every slot is 2, the bottom-right corner. The check only requires a non-null result.
    ASSERT_NE(SetBlockLabelOrder(scene.drawing.get(), 2, 2, 2, 2, 2), nullptr);

    ASSERT_EQ(scene.place("PLOT", "Site"), 0);

    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(scene.dc(), "Site", 4, &extent));
    ASSERT_GT(extent.cx, 0);
    const BlockIdentifierRec* plot = scene.identifier(0);
    // The label's width in units is its pixel width / kScale. The position is that width plus the
    // 5-unit inset in from the right edge. The tolerance of 1 unit allows for rounding at this
    // size.
    EXPECT_NEAR(plot->bi_LabelPos.x, kSide - extent.cx / kScale - 5, 1.0);
    EXPECT_NEAR(plot->bi_LabelPos.y, 5, 1e-6);
    // At this scale 12 pixels are 12 / 4e-7 = 3e7 units. The bound is relative to the side so that
    // the font height is checked in proportion.
    EXPECT_NEAR(plot->bi_LabelAttr.df_YSize, 12 / kScale, 1e-6 * kSide);
    HDC recorder = platform_create_recording_dc(400, 400);
    ShowDXFDrawing(recorder, scene.drawing.get(), &scene.view);
    const std::string log = recording_log(recorder);
    // The stored height in units maps back to exactly 12 pixels, so a unit error in either
    // direction would show up as a different height.
    EXPECT_NE(log.find("SelectObject(font \"Arial\" height=-12 "), std::string::npos) << log;
    EXPECT_NE(log.find(", \"Site\")"), std::string::npos) << log;
    DeleteDC(recorder);
}

// ---- Given positions and the font ------------------------------------------------------

TEST(BlockLabelFont, HeightFollowsTheViewWhenDrawnLater)
{
    LabelScene scene;
    add_block_definition(scene.drawing, "B", {make_point(scene.drawing.pool(), 0, 0)});
    ItemRec* insert = scene.add_insert("B", Point3DRec{10, 10, 0});
    // All four style flags and a colour are set so the test can see each of them copied into the
    // label's font record.
    LOGFONTA styled = arial(-12);
    styled.lfWeight = FW_BOLD;
    styled.lfItalic = 1;
    styled.lfUnderline = 1;
    styled.lfStrikeOut = 1;
    gdi_test::Selected font(scene.dc(), CreateFontIndirectA(&styled));
    SetTextColor(scene.dc(), 0x00336699);
    Point2DRec position{2, 4};

    ASSERT_EQ(SetBlockLabel(scene.dc(), scene.drawing.get(), &scene.view, "B", "Door", &position),
              0);

    const DXFFontRec& attributes = scene.identifier(0)->bi_LabelAttr;
    // The 12-pixel font at 4 pixels per unit gives 12 / 4 = 3 units of height.
    EXPECT_DOUBLE_EQ(attributes.df_YSize, 3.0);
    EXPECT_STREQ(attributes.df_Name, "Arial");
    // With bold, italic, underline and strike-out all set, the stored style reads 15.
    EXPECT_EQ(attributes.df_Style, 15u);
    EXPECT_EQ(attributes.df_Colour, 0x00336699u);
    expect_position(scene.identifier(0)->bi_LabelPos, 2, 4);
    EXPECT_TRUE(refers_to_label(insert, scene.identifier(0)));

    // (0, 0)-(50, 50) in 400 pixels: 8 pixels per unit, so 24 pixels high, at
    // (12, 14) = pixel (96, 288).
    scene.drawing->dxf_DrwgSize = Rectangle2DRec{{0, 0}, {50, 50}};
    HDC recorder = platform_create_recording_dc(400, 400);
    ShowDXFDrawing(recorder, scene.drawing.get(), &scene.view);
    const std::string log = recording_log(recorder);
    EXPECT_NE(log.find("SelectObject(font \"Arial\" height=-24 "), std::string::npos) << log;
    // The INSERT at (10, 10) plus the label's (2, 4) is (12, 14). That gives x = 12 * 8 = 96 and y
    // = 400 - 14 * 8 = 288.
    EXPECT_NE(log.find("TextOutA(96, 288, \"Door\")"), std::string::npos) << log;
    DeleteDC(recorder);
}

TEST(BlockLabelFont, GivenPositionWithoutDeviceContextOrViewPort)
{
    LabelScene scene;
    add_block_definition(scene.drawing, "B", {make_point(scene.drawing.pool(), 0, 0)});
    ItemRec* insert = scene.add_insert("B");
    Point2DRec position{2, 4};

    // The last view's mapping: the drawing was shown at 4 pixels per unit.
    ShowDXFDrawing(scene.dc(), scene.drawing.get(), &scene.view);
    // With a given position and no view port, the height comes from the mapping of the last show,
    // 4 pixels per unit. The 12-pixel font is therefore 3 units.
    ASSERT_EQ(SetBlockLabel(scene.dc(), scene.drawing.get(), nullptr, "B", "A", &position), 0);
    EXPECT_DOUBLE_EQ(scene.identifier(0)->bi_LabelAttr.df_YSize, 3.0);

    // Without a device context the font cannot be read: all zero, never drawn.
    ASSERT_EQ(SetBlockLabel(nullptr, scene.drawing.get(), &scene.view, "B", "A", &position), 0);
    // Even with a zeroed font record, the text, position and INSERT references are still set.
    const DXFFontRec& attributes = scene.identifier(0)->bi_LabelAttr;
    EXPECT_EQ(attributes.df_Name, nullptr);
    EXPECT_EQ(attributes.df_YSize, 0.0);
    EXPECT_EQ(attributes.df_Style, 0u);
    EXPECT_EQ(attributes.df_Colour, 0u);
    EXPECT_TRUE(refers_to_label(insert, scene.identifier(0)));
    HDC recorder = platform_create_recording_dc(400, 400);
    ShowDXFDrawing(recorder, scene.drawing.get(), &scene.view);
    // A label with no font name and zero height is never drawn, so no TextOutA call appears.
    EXPECT_EQ(recording_log(recorder).find("TextOutA"), std::string::npos);
    DeleteDC(recorder);
}

// ---- References, removal and replacement -----------------------------------------------

TEST(BlockLabelReferences, OnlyInsertsTheWalkPassesGetThem)
{
    LabelScene scene;
    Pool* pool = scene.drawing.pool();
    // "B" and "b" are two separate definitions. "OUTER" holds one INSERT of "B", reachable only by
    // expanding OUTER's INSERT.
    add_block_definition(scene.drawing, "B", {make_point(pool, 0, 0)});
    ItemRec* nested = make_block_insert(scene.drawing, "B", Point3DRec{5, 5, 0});
    add_block_definition(scene.drawing, "OUTER", {nested});
    add_block_definition(scene.drawing, "b", {make_point(pool, 1, 1)});
    ItemRec* visible = scene.add_insert("B");
    ItemRec* hidden = scene.add_insert("B");
    hidden->it_Header.ih_Flags |= DXFItemHidden;
    ItemRec* outer = scene.add_insert("OUTER");
    ItemRec* other_case = scene.add_insert("b");
    Point2DRec position{0, 0};

    // The text is given for "b", but the first identifier matching it without regard to case is
    // "B", at index 0.
    ASSERT_EQ(SetBlockLabel(scene.dc(), scene.drawing.get(), &scene.view, "b", "L", &position), 0);

    // The first identifier of that name without regard to case gets the label.
    BlockIdentifierRec* labelled = scene.identifier(0);
    EXPECT_TRUE(refers_to_label(visible, labelled));
    EXPECT_TRUE(refers_to_label(nested, labelled));
    // The hidden INSERT is skipped by the walk, so it gets no references.
    EXPECT_TRUE(has_no_references(hidden));
    // OUTER's own INSERT refers to "OUTER", not "B", so it stays without a label even though the
    // walk expands it.
    EXPECT_TRUE(has_no_references(outer));
    // This INSERT uses the second definition, "b", which did not get the label.
    EXPECT_TRUE(has_no_references(other_case));
    // Identifier 2 is "b", defined third, and it stays unlabelled.
    EXPECT_EQ(scene.identifier(2)->bi_Label, nullptr);
}

// A hidden INSERT is passed over by every walk, but still drops its references when the
// label goes: shown again, it draws no label and reads no freed text.
TEST(BlockLabelReferences, RemovalReachesHiddenInserts)
{
    LabelScene scene;
    Pool* pool = scene.drawing.pool();
    add_block_definition(scene.drawing, "B", {make_point(pool, 0, 0)});
    ItemRec* nested = make_block_insert(scene.drawing, "B", Point3DRec{5, 5, 0});
    add_block_definition(scene.drawing, "OUTER", {nested});
    ItemRec* top = scene.add_insert("B", Point3DRec{20, 20, 0});
    ItemRec* outer = scene.add_insert("OUTER", Point3DRec{40, 40, 0});
    Point2DRec position{1, 1};
    ASSERT_EQ(SetBlockLabel(scene.dc(), scene.drawing.get(), &scene.view, "B", "Gone", &position),
              0);
    ASSERT_TRUE(refers_to_label(top, scene.identifier(0)));
    ASSERT_TRUE(refers_to_label(nested, scene.identifier(0)));

    top->it_Header.ih_Flags |= DXFItemHidden;
    outer->it_Header.ih_Flags |= DXFItemHidden;
    // Removal takes a null text, and needs no device context, view port or position.
    ASSERT_EQ(SetBlockLabel(nullptr, scene.drawing.get(), nullptr, "B", nullptr, nullptr), 0);
    // The flags are cleared before drawing so the show actually walks these INSERTs and would use
    // any stale reference.
    top->it_Header.ih_Flags &= ~static_cast<uint32_t>(DXFItemHidden);
    outer->it_Header.ih_Flags &= ~static_cast<uint32_t>(DXFItemHidden);

    EXPECT_EQ(scene.identifier(0)->bi_Label, nullptr);
    EXPECT_EQ(scene.identifier(0)->bi_LabelAttr.df_Name, nullptr);
    EXPECT_TRUE(has_no_references(top));
    EXPECT_TRUE(has_no_references(nested));
    HDC recorder = platform_create_recording_dc(400, 400);
    ShowDXFDrawing(recorder, scene.drawing.get(), &scene.view);
    EXPECT_EQ(recording_log(recorder).find("TextOutA"), std::string::npos);
    DeleteDC(recorder);
}

TEST(BlockLabelReferences, ReplacingCopiesTheNewLabelAndPointsTheInsertsAgain)
{
    LabelScene scene;
    add_block_definition(scene.drawing, "B", {make_point(scene.drawing.pool(), 0, 0)});
    ItemRec* insert = scene.add_insert("B");
    Point2DRec first{1, 2};
    Point2DRec second{3, 4};
    ASSERT_EQ(SetBlockLabel(scene.dc(), scene.drawing.get(), &scene.view, "B", "One", &first), 0);

    // The caller's buffer is changed after the call. The stored label still reading "Two" shows it
    // holds its own copy.
    char text[] = "Two";
    ASSERT_EQ(SetBlockLabel(scene.dc(), scene.drawing.get(), &scene.view, "B", text, &second), 0);
    text[0] = 'X';

    BlockIdentifierRec* identifier = scene.identifier(0);
    EXPECT_STREQ(identifier->bi_Label, "Two");
    EXPECT_NE(static_cast<const void*>(identifier->bi_Label), static_cast<const void*>(text));
    expect_position(identifier->bi_LabelPos, 3, 4);
    EXPECT_TRUE(refers_to_label(insert, identifier));

    // Removing a label the block does not have changes nothing.
    ASSERT_EQ(SetBlockLabel(nullptr, scene.drawing.get(), nullptr, "B", nullptr, nullptr), 0);
    ASSERT_EQ(SetBlockLabel(nullptr, scene.drawing.get(), nullptr, "B", nullptr, nullptr), 0);
    EXPECT_EQ(identifier->bi_Label, nullptr);
    EXPECT_TRUE(has_no_references(insert));
}

// ---- Refusals --------------------------------------------------------------------------

TEST(BlockLabelRefusals, BadArgumentsChangeNothing)
{
    LabelScene scene;
    add_block_definition(scene.drawing, "B", {make_point(scene.drawing.pool(), 0, 0)});
    ItemRec* insert = scene.add_insert("B");
    Point2DRec position{1, 2};
    ASSERT_EQ(SetBlockLabel(scene.dc(), scene.drawing.get(), &scene.view, "B", "Kept", &position),
              0);
    BlockIdentifierRec* identifier = scene.identifier(0);
    char* kept = identifier->bi_Label;

    struct Row {
        const char* name;
        HDC dc;
        DXFDrawingRec* drawing;
        RectangleRec* view;
        const char* block;
        const char* text;
        int32_t result;
    };
    // Each row passes a null position, so every call asks for automatic placement. The results are
    // -1 for missing arguments and -2 for a name with no block.
    const Row rows[] = {
        {"no drawing", scene.dc(), nullptr, &scene.view, "B", "New", -1},
        {"no name", scene.dc(), scene.drawing.get(), &scene.view, nullptr, "New", -1},
        {"unknown block", scene.dc(), scene.drawing.get(), &scene.view, "C", "New", -2},
        {"unknown block, removal", scene.dc(), scene.drawing.get(), &scene.view, "C", nullptr, -2},
        {"automatic without device context", nullptr, scene.drawing.get(), &scene.view, "B", "New",
         -1},
        {"automatic without view port", scene.dc(), scene.drawing.get(), nullptr, "B", "New", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SetBlockLabel(row.dc, row.drawing, row.view, row.block, row.text, nullptr),
                  row.result);
        // After every refusal the original text pointer and the INSERT's references are unchanged.
        EXPECT_EQ(identifier->bi_Label, kept);
        EXPECT_TRUE(refers_to_label(insert, identifier));
    }
}

TEST(BlockLabelRefusals, TextThatCannotBeCopiedLeavesNoLabel)
{
    LabelScene scene;
    add_block_definition(scene.drawing, "B", {make_point(scene.drawing.pool(), 0, 0)});
    ItemRec* insert = scene.add_insert("B");
    Point2DRec position{1, 2};
    ASSERT_EQ(SetBlockLabel(scene.dc(), scene.drawing.get(), &scene.view, "B", "Old", &position),
              0);

    int32_t result = 0;
    {
        // The allocation failure lasts only for this scope, so the checks below run with normal
        // allocation.
        const halvern_test::FailingAllocations failing(0, 1);
        result = SetBlockLabel(scene.dc(), scene.drawing.get(), &scene.view, "B", "New", &position);
    }

    // When the copy fails the call returns -1. Unlike the refusals, the old label has already gone
    // and the INSERT has dropped its references.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(scene.identifier(0)->bi_Label, nullptr);
    EXPECT_TRUE(has_no_references(insert));
}

}

}
