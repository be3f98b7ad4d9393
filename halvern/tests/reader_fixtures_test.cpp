// Drawings as other programs write them (AutoCAD-style R2018 and R2000 DXF with handles,
// owners and subclass markers; IGES files of copious data in every layout and of arcs
// under scaling matrices): the items read from each, the drawing's extents, the pixels
// drawn, and what the DXF writer gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render_test_support.h"
#include "halvern/halvern.h"
#include "test_support/dxf_text.h"
#include "test_support/temp_folder.h"

namespace reader_fixtures_tests {

namespace {

using halvern_test::Drawing;
using halvern_test::expect_point;

constexpr double kPi = 3.141592653589793;
constexpr double kNear = 1e-9;
constexpr uint32_t kBlack = 0x000000;

std::string fixture(const char* name)
{
    return std::string(TARVEK_READER_DATA_DIR) + "/" + name;
}

std::vector<const ItemRec*> items_of(const DXFDrawingRec& drawing, int32_t type)
{
    std::vector<const ItemRec*> items;
    const ItemBufferRec& buffer = drawing.dxf_ItemBuffer;
    for (int32_t i = 0; i < buffer.ib_N; ++i) {
        if (buffer.ib_Items[i]->it_Header.ih_ItemType == type)
            items.push_back(buffer.ib_Items[i]);
    }
    return items;
}

const LayerDataRec& layer_of(const DXFDrawingRec& drawing, const ItemRec& item)
{
    return *drawing.dxf_LayerTable.lt_Layers[item.it_Header.ih_Layer];
}

const LayerDataRec* layer_named(const DXFDrawingRec& drawing, const char* name)
{
    const LayerTableRec& table = drawing.dxf_LayerTable;
    for (int32_t i = 0; i < table.lt_N; ++i) {
        if (std::string(table.lt_Layers[i]->ld_Name) == name)
            return table.lt_Layers[i];
    }
    return nullptr;
}

void expect_extents(DXFDrawingRec& drawing, double min_x, double min_y, double max_x, double max_y)
{
    CalcDXFDrawingSize(&drawing);
    const Rectangle2DRec& size = drawing.dxf_DrwgSize;
    EXPECT_NEAR(size.min.x, min_x, kNear);
    EXPECT_NEAR(size.min.y, min_y, kNear);
    EXPECT_NEAR(size.max.x, max_x, kNear);
    EXPECT_NEAR(size.max.y, max_y, kNear);
}

// The drawing shown on a 400 by 400 pixel black surface through the window (min_x,
// min_y) to (min_x + 100, min_y + 100): four pixels a unit, so the point (x, y) lands on
// pixel (4 (x - min_x), 400 - 4 (y - min_y)).
struct Picture {
    static constexpr int kSide = 400;
    static constexpr double kScale = 4.0;
    gdi_test::MemorySurface surface{kSide, kSide};
    double min_x;
    double min_y;

    Picture(DXFDrawingRec& drawing, double left, double bottom) : min_x(left), min_y(bottom)
    {
        RectangleRec view{0, 0, kSide, kSide};
        SetDXFDrawingSize(&drawing, left, bottom, left + 100.0, bottom + 100.0);
        ShowDXFDrawing(surface.dc(), &drawing, &view);
    }

    int column(double x) const { return static_cast<int>(std::lround((x - min_x) * kScale)); }
    int row(double y) const { return kSide - static_cast<int>(std::lround((y - min_y) * kScale)); }
    uint32_t at(double x, double y) const { return surface.at(column(x), row(y)); }
    // Whether any pixel within two of the point's pixel is drawn.
    bool is_drawn_near(double x, double y) const
    {
        for (int r = row(y) - 2; r <= row(y) + 2; ++r) {
            for (int c = column(x) - 2; c <= column(x) + 2; ++c) {
                if (r >= 0 && r < kSide && c >= 0 && c < kSide && surface.at(c, r) != kBlack)
                    return true;
            }
        }
        return false;
    }
    // The box of drawn pixels within the pixel columns [left, right) and rows [top,
    // bottom); right < left when there are none.
    RECT ink(int left, int top, int right, int bottom) const
    {
        RECT box{right, bottom, -1, -1};
        for (int r = std::max(top, 0); r < std::min(bottom, kSide); ++r) {
            for (int c = std::max(left, 0); c < std::min(right, kSide); ++c) {
                if (surface.at(c, r) == kBlack)
                    continue;
                box.left = std::min<LONG>(box.left, c);
                box.top = std::min<LONG>(box.top, r);
                box.right = std::max<LONG>(box.right, c);
                box.bottom = std::max<LONG>(box.bottom, r);
            }
        }
        return box;
    }
};

// The drawing written by the DXF writer in the dialect and read back.
void write_and_read(DXFDrawingRec& drawing, int32_t version, Drawing& again)
{
    test_support::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.path("written.dxf");
    ASSERT_EQ(WriteDXFVersion(path.c_str(), &drawing, version), 0);
    ASSERT_EQ(ReadDXFNoWarnings(path.c_str(), again.get()), 0);
}

// ---- MTEXT of R2018 ----------------------------------------------------------------------

struct TextLine {
    const char* text;
    Point3DRec point;
    Point3DRec second;
    uint32_t flags;
};

void expect_text(const ItemRec& item, const TextLine& line, double height, double rotation)
{
    SCOPED_TRACE(line.text);
    EXPECT_STREQ(item.it_Text.tx_Text, line.text);
    expect_point(item.it_Text.tx_Point, line.point);
    expect_point(item.it_Text.tx_Point2, line.second);
    EXPECT_EQ(item.it_Text.tx_Flags, line.flags);
    EXPECT_NEAR(item.it_Text.tx_Height, height, kNear);
    EXPECT_NEAR(item.it_Text.tx_Rotation, rotation, kNear);
}

TEST(ReaderFixtures, Mtext2018KeepsItsOwnPlaceAndShowsEveryLineWithoutCodes)
{
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture("reader_mtext_r2018.dxf").c_str(), drawing.get()), 0);
    const auto texts = items_of(drawing.record, DXFItemText);
    ASSERT_EQ(texts.size(), 7u);
    // Top left at (10, 90), height 2.5: base lines 2.5 below the top and 5/3 heights
    // apart; the group 3 chunks come first, a stacked fraction split between them.
    const double spacing = 2.5 * 5.0 / 3.0;
    const TextLine top_left[] = {
        {"Parts list", {10, 87.5, 0}, {35, 90, 0}, 0},
        {"Bolt 1/2 x 20", {10, 87.5 - spacing, 0}, {42.5, 90 - spacing, 0}, 0},
        {"Nut M12 (DIN 934)", {10, 87.5 - 2 * spacing, 0}, {52.5, 90 - 2 * spacing, 0}, 0},
        {"Washer {8.4}", {10, 75, 0}, {40, 77.5, 0}, 0},
    };
    for (size_t i = 0; i < 4; ++i)
        expect_text(*texts[i], top_left[i], 2.5, 0.0);
    // Middle centre at (50, 40), height 5: the base line half a height below; the line
    // is aligned on its centre by the width it is drawn with.
    expect_text(*texts[4], {"Centred", {32.5, 37.5, 0}, {50, 37.5, 0}, DXFTextCentre}, 5.0, 0.0);
    // Bottom right at (95, 10), turned a quarter by its direction: the last base line
    // through the attachment point, the first 1.5 spacings before it (to the left).
    expect_text(*texts[5], {"Rev A", {90, 0, 0}, {90, 10, 0}, DXFTextRight}, 2.0, kPi / 2);
    expect_text(*texts[6], {"Rev B", {95, 0, 0}, {95, 10, 0}, DXFTextRight}, 2.0, kPi / 2);
    for (const ItemRec* text : texts)
        EXPECT_STREQ(layer_of(drawing.record, *text).ld_Name, "NOTES");
    // The lines of one MTEXT come from one entity.
    EXPECT_EQ(texts[3]->it_Header.ih_Line, texts[0]->it_Header.ih_Line);
    EXPECT_EQ(texts[6]->it_Header.ih_Line, texts[5]->it_Header.ih_Line);
    EXPECT_NE(texts[4]->it_Header.ih_Line, texts[0]->it_Header.ih_Line);
    // The box of the items: the line along y = 0 and the texts' points.
    expect_extents(drawing.record, 0, 0, 100, 90);
}

TEST(ReaderFixtures, ACentredMtextIsDrawnCentredOnItsAttachmentPoint)
{
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture("reader_mtext_r2018.dxf").c_str(), drawing.get()), 0);
    const Picture picture(drawing.record, 0, 0);
    // "Centred" (no descenders), 20 pixels high, its base line on y = 37.5 and its
    // middle on x = 50; nothing else is drawn between y = 30 and y = 50.
    const RECT ink = picture.ink(0, picture.row(50), Picture::kSide, picture.row(30));
    ASSERT_GE(ink.right, ink.left) << "nothing drawn";
    EXPECT_NEAR((ink.left + ink.right) / 2.0, picture.column(50), 3.0);
    EXPECT_GT(ink.right - ink.left, 40) << "the text is drawn at its own height";
    EXPECT_NEAR(ink.bottom, picture.row(37.5), 2.0);
    EXPECT_GE(ink.top, picture.row(42.5) - 2);
    // The top-left lines start at x = 10.
    const RECT first = picture.ink(0, picture.row(91), Picture::kSide, picture.row(86.5));
    EXPECT_NEAR(first.left, picture.column(10), 3.0);
}

// ---- Layers: frozen, off, missing from the table; invisible entities -----------------------------

TEST(ReaderFixtures, FrozenLayersAndInvisibleEntitiesAreNeitherDrawnNorMeasured)
{
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture("reader_layers_r2000.dxf").c_str(), drawing.get()), 0);
    const LayerDataRec* frozen = layer_named(drawing.record, "FROZEN");
    const LayerDataRec* off = layer_named(drawing.record, "OFF");
    const LayerDataRec* unlisted = layer_named(drawing.record, "UNLISTED");
    ASSERT_NE(frozen, nullptr);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(unlisted, nullptr);
    EXPECT_EQ(frozen->ld_Flags, uint32_t{DXFLayerFrozen});
    EXPECT_EQ(frozen->ld_Colour, 1u);
    EXPECT_EQ(off->ld_Flags, uint32_t{DXFLayerOff});
    EXPECT_EQ(layer_named(drawing.record, "THAWED")->ld_Flags, 0u);
    // A layer only the entities name is drawn in the colour the writing program gives it.
    EXPECT_EQ(unlisted->ld_Colour, 7u);
    EXPECT_EQ(unlisted->ld_Flags, 0u);

    int hidden = 0;
    for (int32_t i = 0; i < drawing->dxf_ItemBuffer.ib_N; ++i)
        hidden +=
            (drawing->dxf_ItemBuffer.ib_Items[i]->it_Header.ih_Flags & DXFItemHidden) != 0 ? 1 : 0;
    EXPECT_EQ(hidden, 3) << "two lines and a text say 60 1";
    // The visible line, the unlisted layer's line, the circle and the INSERT's circle;
    // not the frozen lines (one of them in the block), nor the invisible ones.
    expect_extents(drawing.record, 0, 0, 50, 50);

    const Picture picture(drawing.record, 0, 0);
    EXPECT_EQ(picture.at(25, 10), 0xFFFFFFu) << "colour 7 on black";
    EXPECT_TRUE(picture.is_drawn_near(25, 25 + 5));
    EXPECT_TRUE(picture.is_drawn_near(30, 32)) << "the block's visible member";
    for (const double x : {10.0, 20.0, 30.0}) {
        SCOPED_TRACE(x);
        EXPECT_FALSE(picture.is_drawn_near(x, 45)) << "frozen";
        EXPECT_FALSE(picture.is_drawn_near(x, 40)) << "invisible";
        EXPECT_FALSE(picture.is_drawn_near(x / 4, 60)) << "off";
    }
    for (const double x : {40.0, 60.0, 90.0})
        EXPECT_FALSE(picture.is_drawn_near(x, 30)) << "the block's frozen member at x " << x;
}

// reader_layer_colours_r12.dxf, as simple programs write R12: layer CUT without a
// colour group, MARK in red (1), a line on each. The viewer draws with a teal pen in its
// device context, which only items of no colour of their own or of their layer take.
TEST(ReaderFixtures, ALayerRecordWithoutAColourIsWhiteOnBlackAndBlackOnWhite)
{
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture("reader_layer_colours_r12.dxf").c_str(), drawing.get()), 0);
    ASSERT_NE(layer_named(drawing.record, "CUT"), nullptr);
    ASSERT_NE(layer_named(drawing.record, "MARK"), nullptr);
    EXPECT_EQ(layer_named(drawing.record, "CUT")->ld_Colour, 7u);
    EXPECT_EQ(layer_named(drawing.record, "MARK")->ld_Colour, 1u);

    struct Row {
        const char* name;
        uint32_t background; // white and black read alike as pixels and colour references
        uint32_t cut;
    };
    const Row rows[] = {{"on black", 0x000000, 0xFFFFFF}, {"on white", 0xFFFFFF, 0x000000}};
    constexpr uint32_t kRedPixel = 0xFF0000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetDXFBackgroundColour(row.background);
        gdi_test::MemorySurface surface(Picture::kSide, Picture::kSide);
        surface.fill(row.background);
        HPEN teal = CreatePen(PS_SOLID, 1, 0x808000);
        HGDIOBJ old_pen = SelectObject(surface.dc(), teal);
        RectangleRec view{0, 0, Picture::kSide, Picture::kSide};
        SetDXFDrawingSize(drawing.get(), 0.0, 0.0, 100.0, 100.0);
        ShowDXFDrawing(surface.dc(), drawing.get(), &view);
        SelectObject(surface.dc(), old_pen);
        DeleteObject(teal);
        // The lines at y 10 and 30 lie on the pixel rows 360 and 280; x 50 on column 200.
        EXPECT_EQ(surface.at(200, 360), row.cut);
        EXPECT_EQ(surface.at(200, 280), kRedPixel);
    }
    SetDXFBackgroundColour(0);
}

TEST(ReaderFixtures, TheWriterKeepsLayersFrozenAndEntitiesInvisible)
{
    for (const int32_t version : {0, 2010}) {
        SCOPED_TRACE(version);
        Drawing drawing;
        ASSERT_EQ(ReadDXFNoWarnings(fixture("reader_layers_r2000.dxf").c_str(), drawing.get()), 0);
        Drawing again;
        write_and_read(drawing.record, version, again);
        const LayerDataRec* frozen = layer_named(again.record, "FROZEN");
        ASSERT_NE(frozen, nullptr);
        EXPECT_EQ(frozen->ld_Flags, uint32_t{DXFLayerFrozen}) << "written frozen, not off";
        // The writer writes every layer on: an off layer comes back on.
        EXPECT_EQ(layer_named(again.record, "OFF")->ld_Flags, 0u);
        EXPECT_EQ(layer_named(again.record, "UNLISTED")->ld_Colour, 7u);
        std::vector<double> hidden_x;
        for (int32_t i = 0; i < again->dxf_ItemBuffer.ib_N; ++i) {
            const ItemRec& item = *again->dxf_ItemBuffer.ib_Items[i];
            if ((item.it_Header.ih_Flags & DXFItemHidden) == 0)
                continue;
            hidden_x.push_back(item.it_Header.ih_ItemType == DXFItemText ? item.it_Text.tx_Point.x
                                                                         : item.it_Line.ln_Start.x);
        }
        EXPECT_EQ(hidden_x, (std::vector<double>{-100, 5, 500}));
        // The off layer's line is drawn now.
        expect_extents(again.record, 0, 0, 50, 60);
    }
}

// ---- Polyface and polygon meshes ---------------------------------------------------------------

std::vector<Point3DRec> vertices_of(const ItemRec& polyline)
{
    const PolylineRec& record = polyline.it_Polyline;
    std::vector<Point3DRec> points;
    for (int32_t i = 0; i < record.pl_NumVertices; ++i)
        points.push_back(record.pl_Vertices[i].vx_Point);
    return points;
}

void expect_vertices(const ItemRec& polyline, bool closed, const std::vector<Point3DRec>& expected)
{
    EXPECT_EQ(polyline.it_Polyline.pl_Flags, closed ? 1u : 0u);
    const std::vector<Point3DRec> actual = vertices_of(polyline);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        expect_point(actual[i], expected[i]);
    }
}

TEST(ReaderFixtures, MeshesAreDrawnByTheirEdges)
{
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture("reader_meshes_r2000.dxf").c_str(), drawing.get()), 0);
    const auto polylines = items_of(drawing.record, DXFItemPolyline);
    ASSERT_EQ(polylines.size(), 10u);
    // The polyface: the two triangles without their shared diagonal, the quad closed,
    // and nothing of the face that names a ninth vertex.
    expect_vertices(*polylines[0], false, {{10, 10, 0}, {30, 10, 0}, {30, 30, 0}});
    expect_vertices(*polylines[1], false, {{30, 30, 0}, {10, 30, 0}, {10, 10, 0}});
    expect_vertices(*polylines[2], true,
                    {{40, 10, 2}, {60, 10, 2}, {60, 30, 2}, {40, 30, 2}, {40, 10, 2}});
    // The polygon mesh: three rows closed along N, then four columns.
    expect_vertices(*polylines[3], true,
                    {{10, 50, 0}, {20, 50, 0}, {30, 50, 0}, {40, 50, 0}, {10, 50, 0}});
    expect_vertices(*polylines[5], true,
                    {{10, 70, 0}, {20, 70, 2}, {30, 70, 4}, {40, 70, 6}, {10, 70, 0}});
    expect_vertices(*polylines[6], false, {{10, 50, 0}, {10, 60, 0}, {10, 70, 0}});
    expect_vertices(*polylines[9], false, {{40, 50, 0}, {40, 60, 3}, {40, 70, 6}});
    for (size_t i = 0; i < polylines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(layer_of(drawing.record, *polylines[i]).ld_Name, "MESH");
        EXPECT_EQ(polylines[i]->it_Header.ih_Line, polylines[i < 3 ? 0 : 3]->it_Header.ih_Line)
            << "the items of a mesh come from one entity";
    }
    EXPECT_NE(polylines[0]->it_Header.ih_Line, polylines[3]->it_Header.ih_Line);
    // Nothing runs to the origin.
    expect_extents(drawing.record, 10, 10, 80, 70);

    const Picture picture(drawing.record, 0, 0);
    EXPECT_TRUE(picture.is_drawn_near(20, 10));
    EXPECT_TRUE(picture.is_drawn_near(15, 60)) << "a row";
    EXPECT_TRUE(picture.is_drawn_near(20, 65)) << "a column";
    EXPECT_TRUE(picture.is_drawn_near(50, 30)) << "the quad's top";
    EXPECT_FALSE(picture.is_drawn_near(20, 20)) << "the hidden diagonal";
    EXPECT_FALSE(picture.is_drawn_near(20, 15)) << "a face record taken as a vertex at the origin";
    EXPECT_FALSE(picture.is_drawn_near(5, 5));
}

TEST(ReaderFixtures, TheWriterWritesAMeshAsItsEdges)
{
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture("reader_meshes_r2000.dxf").c_str(), drawing.get()), 0);
    Drawing again;
    write_and_read(drawing.record, 2010, again);
    const auto before = items_of(drawing.record, DXFItemPolyline);
    const auto after = items_of(again.record, DXFItemPolyline);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<Point3DRec> expected = vertices_of(*before[i]);
        expect_vertices(*after[i], before[i]->it_Polyline.pl_Flags != 0, expected);
    }
}

// ---- Entity names and text alignment points on an axis --------------------------------------------

TEST(ReaderFixtures, EntitiesAreKnownByTheirWholeNamesAndAlignmentPointsOnAnAxisHold)
{
    Drawing drawing;
    ASSERT_EQ(ReadDXFNoWarnings(fixture("reader_names_r2018.dxf").c_str(), drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 3) << "ARC_DIMENSION and ARCALIGNEDTEXT make no item";
    EXPECT_TRUE(items_of(drawing.record, DXFItemArc).empty());
    const auto texts = items_of(drawing.record, DXFItemText);
    ASSERT_EQ(texts.size(), 2u);
    expect_point(texts[0]->it_Text.tx_Point2, 0, 20, 0);
    EXPECT_EQ(texts[0]->it_Text.tx_Flags, uint32_t{DXFTextCentre});
    expect_point(texts[1]->it_Text.tx_Point2, 30, 0, 0);
    EXPECT_EQ(texts[1]->it_Text.tx_Flags, uint32_t{DXFTextRight | DXFTextTop});
    expect_extents(drawing.record, -20, -5, 40, 30);

    const Picture picture(drawing.record, -50, -50);
    // "AXIS", 20 pixels high, centred on x = 0 on the base line y = 20; the frame line
    // passes beyond x = 14 there.
    const RECT axis =
        picture.ink(picture.column(-40), picture.row(30), picture.column(10), picture.row(15));
    ASSERT_GE(axis.right, axis.left);
    EXPECT_NEAR((axis.left + axis.right) / 2.0, picture.column(0), 3.0);
    // "RIGHT" hangs below y = 0 and ends at x = 30.
    const RECT right =
        picture.ink(picture.column(0), picture.row(2), picture.column(40), picture.row(-6));
    ASSERT_GE(right.right, right.left);
    EXPECT_NEAR(right.right, picture.column(30), 3.0);
    EXPECT_GE(right.top, picture.row(0));
    EXPECT_LE(right.top, picture.row(0) + 8);
}

// ---- IGES copious data -------------------------------------------------------------------------------

TEST(ReaderFixtures, IgesCopiousDataIsReadInItsOwnLayout)
{
    Drawing drawing;
    ASSERT_EQ(ReadIGES(fixture("reader_copious_data.igs").c_str(), drawing.get()), 0);
    const auto polylines = items_of(drawing.record, DXFItemPolyline);
    ASSERT_EQ(polylines.size(), 6u)
        << "the entry that announces more triples than it holds makes none";
    // Pairs on a common height (forms 1, 11), triples (forms 2, 12), sextuples whose
    // vectors are not drawn (forms 3, 13).
    expect_vertices(*polylines[0], false, {{0, 0, 0.5}, {10, 0, 0.5}, {10, 10, 0.5}});
    expect_vertices(*polylines[1], false, {{20, 0, 1}, {30, 0, 2}, {30, 10, 3}, {20, 10, 4}});
    expect_vertices(*polylines[2], false, {{40, 0, 0}, {50, 5, 0}, {60, 0, 0}});
    expect_vertices(*polylines[3], false, {{0, 20, 0}, {10, 25, 0}, {20, 20, 0}});
    expect_vertices(*polylines[4], false, {{30, 20, 0}, {40, 30, 0}});
    expect_vertices(*polylines[5], false, {{50, 20, 0}, {60, 30, 0}});
    expect_point(polylines[1]->it_Polyline.pl_Min, 20, 0, 0);
    expect_point(polylines[1]->it_Polyline.pl_Max, 30, 10, 0);
    expect_extents(drawing.record, 0, 0, 60, 30);

    const Picture picture(drawing.record, -10, -10);
    EXPECT_TRUE(picture.is_drawn_near(25, 10)) << "the triples' top edge";
    EXPECT_TRUE(picture.is_drawn_near(10, 25)) << "the sextuples";
    EXPECT_FALSE(picture.is_drawn_near(16, 15)) << "triples read as pairs";
}

// ---- IGES arcs under matrices that scale them ---------------------------------------------

// Circles of radius 5 (and two arcs, a conic arc) under transformation matrices that
// scale them are read as the exact image of each: twice the radius under a matrix that
// doubles, whether its R13 is 0 or 0.002; next to nothing under 1e-300 times the
// identity; an ellipse under a matrix that scales x and y apart; a quarter arc three
// times as large and mirrored. A matrix that only turns and moves places its half
// circle as it always did.
TEST(ReaderFixtures, IgesArcsUnderScalingMatricesAreTheirExactImages)
{
    Drawing drawing;
    ASSERT_EQ(ReadIGES(fixture("reader_scaled_arcs.igs").c_str(), drawing.get()), 0);
    const auto arcs = items_of(drawing.record, DXFItemArc);
    const auto ellipses = items_of(drawing.record, DXFItemEllipse);
    ASSERT_EQ(arcs.size(), 5u);
    ASSERT_EQ(ellipses.size(), 2u);

    struct Circle {
        const char* name;
        const ItemRec* item;
        Point3DRec centre;
        double radius;
        double start;
        double end;
    };
    const Circle circles[] = {
        {"doubled", arcs[0], {15, 15, 0}, 10, 0, 2 * kPi},
        {"doubled, R13 = 0.002", arcs[1], {40, 15, 0}, 10, 0, 2 * kPi},
        {"1e-300 times the identity", arcs[2], {0, 0, 0}, 5e-300, 0, 2 * kPi},
        {"turned a quarter, not scaled", arcs[3], {20, 60, 0}, 5, kPi / 2, 1.5 * kPi},
        {"mirrored and tripled", arcs[4], {80, 60, 0}, 15, kPi / 2, kPi},
    };
    for (const Circle& circle : circles) {
        SCOPED_TRACE(circle.name);
        const ArcRec& arc = circle.item->it_Arc;
        expect_point(arc.ar_Centre, circle.centre);
        EXPECT_NEAR(arc.ar_Radius, circle.radius, circle.radius * 1e-12);
        EXPECT_NEAR(arc.ar_Start, circle.start, kNear);
        EXPECT_NEAR(arc.ar_End, circle.end, kNear);
        EXPECT_EQ(arc.ar_Dir, 1);
    }
    // x doubled, y halved: half axes 10 and 2.5 along x.
    const EllipseRec& flat = ellipses[0]->it_Ellipse;
    expect_point(flat.el_Centre, {75, 15, 0});
    EXPECT_NEAR(std::hypot(flat.el_MajorAxis.x, flat.el_MajorAxis.y), 10, kNear);
    EXPECT_NEAR(flat.el_MajorAxis.y, 0, kNear);
    EXPECT_NEAR(flat.el_Ratio, 0.25, kNear);
    // The conic arc x^2/16 + y^2/4 = 1 with y times 4: half axes 4 along x, 8 along y.
    const EllipseRec& tall = ellipses[1]->it_Ellipse;
    expect_point(tall.el_Centre, {50, 60, 0});
    EXPECT_NEAR(tall.el_MajorAxis.x, 0, kNear);
    EXPECT_NEAR(std::fabs(tall.el_MajorAxis.y), 8, kNear);
    EXPECT_NEAR(tall.el_Ratio, 0.5, kNear);

    // Drawn where the matrices put them, not where the radius as read would.
    const Picture picture(drawing.record, 0, 0);
    EXPECT_TRUE(picture.is_drawn_near(25, 15));
    EXPECT_FALSE(picture.is_drawn_near(20, 15)) << "the circle kept its radius";
    EXPECT_TRUE(picture.is_drawn_near(50, 15));
    EXPECT_FALSE(picture.is_drawn_near(45, 15)) << "the circle kept its radius";
    EXPECT_FALSE(picture.is_drawn_near(5, 0)) << "the circle kept its radius";
    EXPECT_TRUE(picture.is_drawn_near(85, 15));
    EXPECT_TRUE(picture.is_drawn_near(75, 17.5));
    EXPECT_FALSE(picture.is_drawn_near(80, 15)) << "a circle instead of the ellipse";
    EXPECT_TRUE(picture.is_drawn_near(15, 60));
    EXPECT_FALSE(picture.is_drawn_near(25, 60)) << "the half circle's other side";
    EXPECT_TRUE(picture.is_drawn_near(50, 68));
    EXPECT_FALSE(picture.is_drawn_near(50, 62)) << "the conic arc kept its height";
    EXPECT_TRUE(picture.is_drawn_near(65, 60));
    EXPECT_TRUE(picture.is_drawn_near(80, 75));
    EXPECT_FALSE(picture.is_drawn_near(95, 60)) << "the quarter arc was not mirrored";
}

// Circles and a conic arc whose images under their matrices are ellipses under a
// millionth of a unit across, and a conic arc under 1e300 times the identity, are read
// as their exact images; the same conic arc under 1e308 times the identity would lie
// beyond the range of doubles and is refused, and the line after it is read.
TEST(ReaderFixtures, IgesEllipsesOfAnySizeAreTheirExactImages)
{
    Drawing drawing;
    ASSERT_EQ(ReadIGES(fixture("reader_tiny_ellipses.igs").c_str(), drawing.get()), 0);
    const auto ellipses = items_of(drawing.record, DXFItemEllipse);
    ASSERT_EQ(ellipses.size(), 3u);
    ASSERT_EQ(items_of(drawing.record, DXFItemLine).size(), 1u);
    EXPECT_EQ(drawing.record.dxf_ItemBuffer.ib_N, 4) << "an image beyond the doubles was kept";

    struct Image {
        const char* name;
        Point3DRec centre;
        double major; // along y when upright, else along x
        bool upright;
        double ratio;
    };
    const Image images[] = {
        {"a circle 2e-6 across tilted 60 degrees", {10, 10, 0}, 1e-6, true, 0.5},
        {"a circle of radius 1e-4 under diag(1e-4, 1e-3)", {20, 10, 0}, 1e-7, true, 0.1},
        {"a conic arc under 1e300 times the identity", {0, 0, 0}, 4e300, false, 0.5},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Image& image = images[i];
        SCOPED_TRACE(image.name);
        const EllipseRec& ellipse = ellipses[i]->it_Ellipse;
        EXPECT_NEAR(ellipse.el_Centre.x, image.centre.x, 1e-12);
        EXPECT_NEAR(ellipse.el_Centre.y, image.centre.y, 1e-12);
        const double along = image.upright ? ellipse.el_MajorAxis.y : ellipse.el_MajorAxis.x;
        const double across = image.upright ? ellipse.el_MajorAxis.x : ellipse.el_MajorAxis.y;
        EXPECT_NEAR(std::fabs(along) / image.major, 1, 1e-9);
        EXPECT_NEAR(across / image.major, 0, 1e-9);
        EXPECT_NEAR(ellipse.el_Ratio, image.ratio, 1e-9);
    }
}

// ---- Texts and names as the file encodes them ----------------------------------------------

using dxf_text::put;

using Groups = std::vector<std::pair<int, std::string>>;

// A drawing as R2000 writers lay it out: a header with the version and the code page
// (each left out when NULL, the section too when both are), a LAYER table with one layer
// of colour 7, and the entities.
std::string coded_drawing(const char* version, const char* code_page, const std::string& layer,
                          const Groups& entities)
{
    std::string file;
    if (version != nullptr || code_page != nullptr) {
        put(file, 0, "SECTION");
        put(file, 2, "HEADER");
        if (version != nullptr) {
            put(file, 9, "$ACADVER");
            put(file, 1, version);
        }
        if (code_page != nullptr) {
            put(file, 9, "$DWGCODEPAGE");
            put(file, 3, code_page);
        }
        put(file, 0, "ENDSEC");
    }
    for (const auto& [code, value] : Groups{{0, "SECTION"},
                                            {2, "TABLES"},
                                            {0, "TABLE"},
                                            {2, "LAYER"},
                                            {70, "1"},
                                            {0, "LAYER"},
                                            {2, layer},
                                            {70, "0"},
                                            {62, "7"},
                                            {6, "CONTINUOUS"},
                                            {0, "ENDTAB"},
                                            {0, "ENDSEC"},
                                            {0, "SECTION"},
                                            {2, "ENTITIES"}})
        put(file, code, value);
    for (const auto& [code, value] : entities)
        put(file, code, value);
    put(file, 0, "ENDSEC");
    put(file, 0, "EOF");
    return file;
}

int32_t read_image(const std::string& image, Drawing& drawing)
{
    return ReadADXFFileMem(image.data(), static_cast<uint32_t>(image.size()), "", drawing.get(), 1);
}

// A TEXT 5 units high at (10, 40) on the layer, its further groups before its closing
// subclass marker.
Groups text_entity(const std::string& layer, const std::string& text, const Groups& more = {})
{
    Groups groups{{0, "TEXT"},  {100, "AcDbEntity"}, {8, layer},  {100, "AcDbText"}, {10, "10.0"},
                  {20, "40.0"}, {30, "0.0"},         {40, "5.0"}, {1, text}};
    groups.insert(groups.end(), more.begin(), more.end());
    groups.emplace_back(100, "AcDbText");
    return groups;
}

std::vector<uint32_t> pixels_of(const Picture& picture)
{
    std::vector<uint32_t> pixels;
    for (int r = 0; r < Picture::kSide; ++r)
        for (int c = 0; c < Picture::kSide; ++c)
            pixels.push_back(picture.surface.at(c, r));
    return pixels;
}

bool has_ink(const std::vector<uint32_t>& pixels)
{
    return std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p != kBlack; });
}

size_t characters_of(std::string_view utf8)
{
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Each row: a TEXT on a layer, both named by the same bytes (or the layer by its own),
// in a file of a version and a code page. It is read as those characters and drawn as the
// same TEXT of an R2018 file (UTF-8) showing them; a character as wide as high measures
// it.
TEST(ReaderFixtures, TextsAndNamesAreReadInTheFilesCodePageAndDrawnAsTheirCharacters)
{
    struct Row {
        const char* name;
        const char* version;
        const char* code_page;
        std::string raw;
        const char* layer_raw; // NULL: raw
        const char* text;
        const char* layer;
        const char* shown;
    };
    const Row rows[] = {
        {"ANSI_1252", "AC1015", "ANSI_1252", "ABC\xC4\xDC\xD6", nullptr, "ABC\u00C4\u00DC\u00D6",
         "ABC\u00C4\u00DC\u00D6", "ABC\u00C4\u00DC\u00D6"},
        {"ANSI_1251", "AC1015", "ANSI_1251", "\xCF\xE8\xE2\xEE", nullptr,
         "\u041F\u0438\u0432\u043E", "\u041F\u0438\u0432\u043E", "\u041F\u0438\u0432\u043E"},
        {"ANSI_1250", "AC1018", "ANSI_1250",
         "\xA3\xF3"
         "d\x9F",
         nullptr, "\u0141\u00F3d\u017A", "\u0141\u00F3d\u017A", "\u0141\u00F3d\u017A"},
        // The second byte of this character is a backslash's.
        {"ANSI_932", "AC1015", "ANSI_932",
         "\x95\x5C"
         "A",
         nullptr, "\u8868A", "\u8868A", "\u8868A"},
        {"a lead byte alone", "AC1015", "ANSI_932", "A\x81", nullptr, "A\uFFFD", "A\uFFFD",
         "A\uFFFD"},
        // EBCDIC reads its bytes below 0x80 as its own signs and shifts, not as ASCII.
        {"ANSI_037 below 0x80", "AC1015", "ANSI_037", "\x4E\x60\x5C\x61\x7E", nullptr,
         "+-*/=", "+-*/=", "+-*/="},
        {"ANSI_930 below 0x80", "AC1015", "ANSI_930", "\x0E\x45\x62\x45\x66\x0F", nullptr,
         "\u65E5\u672C", "\u65E5\u672C", "\u65E5\u672C"},
        {"DOS850", "AC1009", "DOS850", "\x8E", nullptr, "\u00C4", "\u00C4", "\u00C4"},
        {"MACINTOSH", "AC1009", "MACINTOSH", "\x80", nullptr, "\u00C4", "\u00C4", "\u00C4"},
        {"\\U+ escape", "AC1015", "ANSI_1252", "A\\U+0416", nullptr, "A\u0416", "A\u0416",
         "A\u0416"},
        {"\\M+ escape", "AC1015", "ANSI_1252", "\\M+1955C", nullptr, "\u8868", "\u8868", "\u8868"},
        // Character 0 would end the text and the name: the escape stays as written.
        {"\\M+ of character 0", "AC1015", "ANSI_1252", "A\\M+10000B", nullptr, "A\\M+10000B",
         "A\\M+10000B", "A\\M+10000B"},
        {"R2018 UTF-8", "AC1032", "ANSI_1251", "\xC3\x84", nullptr, "\u00C4", "\u00C4", "\u00C4"},
        {"no header, 8-bit", nullptr, nullptr, "\xC4", nullptr, "\u00C4", "\u00C4", "\u00C4"},
        {"no header, UTF-8", nullptr, nullptr, "\xC3\x84", nullptr, "\u00C4", "\u00C4", "\u00C4"},
        {"%%d", "AC1015", "ANSI_1252", "30%%d", "DEG", "30%%d", "DEG", "30\u00B0"},
        {"%%c, %%p and %%%", "AC1015", "ANSI_1252", "%%c10%%p1 5%%%", "SIGNS", "%%c10%%p1 5%%%",
         "SIGNS", "\u230010\u00B11 5%"},
        // A character by its number in the code page.
        {"%%nnn", "AC1015", "ANSI_1251", "%%192%%065", "NUMBERS", "\u0410%%065", "NUMBERS",
         "\u0410A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string layer_raw = row.layer_raw != nullptr ? row.layer_raw : row.raw;
        Drawing drawing;
        ASSERT_EQ(read_image(coded_drawing(row.version, row.code_page, layer_raw,
                                           text_entity(layer_raw, row.raw)),
                             drawing),
                  0);
        const auto texts = items_of(drawing.record, DXFItemText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(std::string(texts[0]->it_Text.tx_Text), row.text);
        EXPECT_EQ(std::string(layer_of(drawing.record, *texts[0]).ld_Name), row.layer);
        EXPECT_EQ(drawing->dxf_LayerTable.lt_N, 2) << "the table's layer is the entity's";
        expect_extents(drawing.record, 10, 40, 10 + 5.0 * characters_of(row.shown), 45);

        Drawing reference;
        ASSERT_EQ(read_image(coded_drawing("AC1032", "ANSI_1252", "0", text_entity("0", row.shown)),
                             reference),
                  0);
        const std::vector<uint32_t> drawn = pixels_of(Picture(drawing.record, 0, 0));
        const std::vector<uint32_t> expected = pixels_of(Picture(reference.record, 0, 0));
        ASSERT_TRUE(has_ink(expected));
        EXPECT_TRUE(drawn == expected) << "drawn as " << row.shown;
    }
}

// %%u and %%o switch a line under and over the runs between them: "%%uHH%%u HH%%oHH" is
// "HH HHHH" with a line under its first two letters and one over its last two.
TEST(ReaderFixtures, UnderlinedAndOverlinedRunsAreDrawnWithTheirLines)
{
    Drawing drawing;
    ASSERT_EQ(
        read_image(coded_drawing("AC1015", "ANSI_1252", "0", text_entity("0", "%%uHH%%u HH%%oHH")),
                   drawing),
        0);
    Drawing reference;
    ASSERT_EQ(read_image(coded_drawing("AC1015", "ANSI_1252", "0", text_entity("0", "HH HHHH")),
                         reference),
              0);
    const Picture drawn(drawing.record, 0, 0);
    const Picture plain(reference.record, 0, 0);
    // The pixels the lines add, none taken away.
    std::vector<std::pair<int, int>> added;
    for (int r = 0; r < Picture::kSide; ++r) {
        for (int c = 0; c < Picture::kSide; ++c) {
            const uint32_t with = drawn.surface.at(c, r);
            const uint32_t without = plain.surface.at(c, r);
            ASSERT_FALSE(without != kBlack && with == kBlack) << c << ", " << r;
            if (with != without)
                added.emplace_back(c, r);
        }
    }
    const RECT letters = plain.ink(0, 0, Picture::kSide, Picture::kSide);
    // The letters' columns: an "H" is one run of inked columns.
    std::vector<std::pair<int, int>> glyphs;
    for (int c = letters.left; c <= letters.right; ++c) {
        const bool inked = plain.ink(c, 0, c + 1, Picture::kSide).right >= c;
        if (inked && (glyphs.empty() || glyphs.back().second != c - 1))
            glyphs.emplace_back(c, c);
        else if (inked)
            glyphs.back().second = c;
    }
    ASSERT_EQ(glyphs.size(), 6u);
    const std::pair<int, int> first_run{glyphs[0].first, glyphs[1].second};
    const std::pair<int, int> last_run{glyphs[4].first, glyphs[5].second};
    // A line runs along its letters' advance: their ink and side bearings.
    const int bearing = 4;
    int under = 0;
    int over = 0;
    int under_left = Picture::kSide, under_right = -1, over_left = Picture::kSide, over_right = -1;
    for (const auto& [c, r] : added) {
        if (r > letters.bottom) {
            ++under;
            under_left = std::min(under_left, c);
            under_right = std::max(under_right, c);
        } else if (r < letters.top) {
            ++over;
            over_left = std::min(over_left, c);
            over_right = std::max(over_right, c);
        } else {
            ADD_FAILURE() << "a line through the letters at " << c << ", " << r;
        }
    }
    EXPECT_NEAR(under_left, first_run.first, bearing);
    EXPECT_NEAR(under_right, first_run.second, bearing);
    EXPECT_NEAR(over_left, last_run.first, bearing);
    EXPECT_NEAR(over_right, last_run.second, bearing);
    EXPECT_GE(under, first_run.second - first_run.first) << "under the first run";
    EXPECT_GE(over, last_run.second - last_run.first) << "over the last run";
}

// An ALIGNED (72 = 3) or FIT (72 = 5) TEXT "HHHHHH" 2.5 high from (15, 0) to (35, 5),
// without group 50 as many writers leave it out: its baseline is the line between the
// points, rising at atan(5 / 20), and the text runs from one to the other, as drawn and as
// picked.
TEST(ReaderFixtures, AlignedAndFittedTextsRunAlongTheLineBetweenTheirPoints)
{
    const struct {
        const char* name;
        const char* alignment;
        uint32_t flags;
    } rows[] = {{"aligned", "3", DXFTextAligned}, {"fit", "5", DXFTextFit}};
    const double angle = std::atan2(5.0, 20.0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        const Groups text{{0, "TEXT"},   {100, "AcDbEntity"}, {8, "0"},     {100, "AcDbText"},
                          {10, "15.0"},  {20, "0.0"},         {30, "0.0"},  {40, "2.5"},
                          {1, "HHHHHH"}, {72, row.alignment}, {11, "35.0"}, {21, "5.0"},
                          {31, "0.0"},   {100, "AcDbText"}};
        ASSERT_EQ(read_image(coded_drawing("AC1015", "ANSI_1252", "0", text), drawing), 0);
        const auto texts = items_of(drawing.record, DXFItemText);
        ASSERT_EQ(texts.size(), 1u);
        const TextRec& record = texts[0]->it_Text;
        EXPECT_EQ(record.tx_Flags, row.flags);
        EXPECT_NEAR(record.tx_Rotation, angle, kNear);
        expect_point(record.tx_Point, 15, 0, 0);
        expect_point(record.tx_Point2, 35, 5, 0);
        expect_extents(drawing.record, 15, 0, 35, 5);

        Picture picture(drawing.record, 10, -10);
        // The ink measured along the baseline from the first point and across it,
        // upwards, in pixels (the surface's y grows downwards).
        const double x = picture.column(15);
        const double y = picture.row(0);
        double along_min = 1e9, along_max = -1e9, across_min = 1e9, across_max = -1e9;
        double centre_x = 0.0, centre_y = 0.0;
        int count = 0;
        for (int r = 0; r < Picture::kSide; ++r) {
            for (int c = 0; c < Picture::kSide; ++c) {
                if (picture.surface.at(c, r) == kBlack)
                    continue;
                const double dx = c + 0.5 - x;
                const double dy = r + 0.5 - y;
                const double along = dx * std::cos(angle) - dy * std::sin(angle);
                const double across = -dx * std::sin(angle) - dy * std::cos(angle);
                along_min = std::min(along_min, along - 0.5);
                along_max = std::max(along_max, along + 0.5);
                across_min = std::min(across_min, across - 0.5);
                across_max = std::max(across_max, across + 0.5);
                centre_x += c;
                centre_y += r;
                ++count;
            }
        }
        ASSERT_GT(count, 0);
        const double run = std::hypot(20.0, 5.0) * Picture::kScale;
        const double cap = across_max - across_min;
        // A turned edge may cost a pixel and a half; an "H" keeps a side bearing, and the
        // letters' size comes in whole pixels.
        EXPECT_NEAR(across_min, 0.0, 1.5) << "on the baseline";
        EXPECT_NEAR(along_min, 0.0, 1.5 + 0.15 * cap) << "starts at the first point";
        EXPECT_NEAR(along_max, run, 0.08 * run + 0.15 * cap + 1.5) << "ends at the second";
        if (row.flags == DXFTextFit) {
            // Turned and widened, its capitals may gain a pixel on either side.
            EXPECT_NEAR(cap, 2.5 * Picture::kScale, 2.5) << "a fitted text keeps its height";
        }
        // Picked on its ink, not beside it.
        const int at_x = static_cast<int>(centre_x / count);
        const int at_y = static_cast<int>(centre_y / count);
        int ink_x = at_x;
        for (int c = at_x; c < Picture::kSide; ++c) {
            if (picture.surface.at(c, at_y) != kBlack) {
                ink_x = c;
                break;
            }
        }
        PickDXF(picture.surface.dc(), drawing.get(), ink_x, at_y, 2, 2);
        EXPECT_NE(texts[0]->it_Header.ih_Flags & DXFItemPicked, 0u) << "picked on its ink";
        ClearDXFPick(drawing.get());
        PickDXF(picture.surface.dc(), drawing.get(), ink_x, at_y + static_cast<int>(cap) + 8, 2, 2);
        EXPECT_EQ(texts[0]->it_Header.ih_Flags & DXFItemPicked, 0u) << "picked below its run";
        ClearDXFPick(drawing.get());
    }
}

// A TEXT (its point in the plane of the extrusion) and an MTEXT (its point in the
// drawing, its rotation in the plane) extruded along (0, 0, -1), as writers mirror text:
// each is the mirror image, about the vertical through its point, of the same text
// without extrusion at that point, drawn and picked there.
TEST(ReaderFixtures, TextsExtrudedAlongMinusZAreMirroredInX)
{
    const Groups downwards{{210, "0.0"}, {220, "0.0"}, {230, "-1.0"}};
    const auto text = [](const char* x, const Groups& more) {
        Groups groups{{0, "TEXT"},  {100, "AcDbEntity"}, {8, "0"},    {100, "AcDbText"}, {10, x},
                      {20, "20.0"}, {30, "0.0"},         {40, "5.0"}, {1, "HELLO"}};
        groups.insert(groups.end(), more.begin(), more.end());
        groups.emplace_back(100, "AcDbText");
        return groups;
    };
    const auto mtext = [](const Groups& more) {
        Groups groups{{0, "MTEXT"}, {100, "AcDbEntity"}, {8, "0"},    {100, "AcDbMText"},
                      {10, "30.0"}, {20, "20.0"},        {30, "0.0"}, {40, "5.0"},
                      {41, "0.0"},  {71, "1"},           {72, "1"},   {1, "HELLO"}};
        groups.insert(groups.end(), more.begin(), more.end());
        return groups;
    };
    const struct {
        const char* name;
        Groups mirrored;
        Groups plain;
        double axis; // the x of the point in the drawing
        Point3DRec point;
        Rectangle2DRec extents;
    } rows[] = {
        {"TEXT",
         text("30.0", downwards),
         text("-30.0", {}),
         -30.0,
         {-30, 20, 0},
         {{-55, 20}, {-30, 25}}},
        {"MTEXT",
         mtext({{50, "0.0"}, {210, "0.0"}, {220, "0.0"}, {230, "-1.0"}}),
         mtext({{50, "0.0"}}),
         30.0,
         {30, 15, 0},
         {{5, 15}, {30, 20}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        ASSERT_EQ(read_image(coded_drawing("AC1015", "ANSI_1252", "0", row.mirrored), drawing), 0);
        Drawing reference;
        ASSERT_EQ(read_image(coded_drawing("AC1015", "ANSI_1252", "0", row.plain), reference), 0);
        const auto texts = items_of(drawing.record, DXFItemText);
        ASSERT_EQ(texts.size(), 1u);
        const TextRec& record = texts[0]->it_Text;
        expect_point(record.tx_Point, row.point);
        EXPECT_EQ(record.tx_Flags, uint32_t{DXFTextUpsideDown}) << "mirrored along its baseline";
        EXPECT_NEAR(record.tx_Rotation, kPi, kNear) << "which runs along -x";
        EXPECT_NEAR(record.tx_Height, 5.0, kNear);
        expect_extents(drawing.record, row.extents.min.x, row.extents.min.y, row.extents.max.x,
                       row.extents.max.y);

        Picture picture(drawing.record, row.axis - 50, 0);
        Picture plain(reference.record, row.axis - 50, 0);
        const int axis = picture.column(row.axis);
        int ink = 0;
        for (int r = 0; r < Picture::kSide; ++r) {
            for (int c = 0; c < Picture::kSide; ++c) {
                const int image = 2 * axis - c;
                const uint32_t expected =
                    image >= 0 && image < Picture::kSide ? plain.surface.at(image, r) : kBlack;
                ASSERT_EQ(picture.surface.at(c, r), expected) << c << ", " << r;
                if (expected != kBlack) {
                    ++ink;
                    EXPECT_LE(c, axis) << "on the far side of its point";
                }
            }
        }
        ASSERT_GT(ink, 0);
        // A pick on the ink hits; one on the unmirrored text's place does not.
        const RECT box = picture.ink(0, 0, Picture::kSide, Picture::kSide);
        int hit_x = -1;
        const int hit_y = (box.top + box.bottom) / 2;
        for (int c = box.left; c <= box.right && hit_x < 0; ++c) {
            if (picture.surface.at(c, hit_y) != kBlack && plain.surface.at(c, hit_y) == kBlack &&
                plain.surface.at(2 * axis - c, hit_y) != kBlack &&
                picture.surface.at(2 * axis - c, hit_y) == kBlack)
                hit_x = c;
        }
        ASSERT_GE(hit_x, 0);
        PickDXF(picture.surface.dc(), drawing.get(), hit_x, hit_y, 2, 2);
        EXPECT_NE(texts[0]->it_Header.ih_Flags & DXFItemPicked, 0u) << "on the ink";
        ClearDXFPick(drawing.get());
        PickDXF(picture.surface.dc(), drawing.get(), 2 * axis - hit_x, hit_y, 2, 2);
        EXPECT_EQ(texts[0]->it_Header.ih_Flags & DXFItemPicked, 0u) << "on the unmirrored place";
        ClearDXFPick(drawing.get());
    }
}

// An MTEXT extruded along (0, 0, -1) that gives neither a direction nor a rotation runs
// along the drawing's x axis, as one that gives the direction (1, 0, 0) does: the same
// items, drawn to the same pixels, whatever its attachment. (Taken along the plane's own
// x axis, it ran the other way, over what stood left of its point.)
TEST(ReaderFixtures, AnExtrudedMtextWithoutDirectionOrRotationRunsAlongX)
{
    const auto mtext = [](const char* attachment, const Groups& more) {
        Groups groups{{0, "MTEXT"}, {100, "AcDbEntity"}, {8, "0"},     {100, "AcDbMText"},
                      {10, "40.0"}, {20, "50.0"},        {30, "0.0"},  {40, "4.0"},
                      {41, "30.0"}, {71, attachment},    {72, "1"},    {1, "HELLO\\PWORLD"},
                      {210, "0.0"}, {220, "0.0"},        {230, "-1.0"}};
        groups.insert(groups.end(), more.begin(), more.end());
        return groups;
    };
    const Groups along_x{{11, "1.0"}, {21, "0.0"}, {31, "0.0"}};
    for (const char* attachment : {"1", "5", "9"}) {
        SCOPED_TRACE(attachment);
        Drawing drawing;
        ASSERT_EQ(
            read_image(coded_drawing("AC1015", "ANSI_1252", "0", mtext(attachment, {})), drawing),
            0);
        Drawing reference;
        ASSERT_EQ(read_image(coded_drawing("AC1015", "ANSI_1252", "0", mtext(attachment, along_x)),
                             reference),
                  0);
        const auto texts = items_of(drawing.record, DXFItemText);
        const auto expected = items_of(reference.record, DXFItemText);
        ASSERT_EQ(texts.size(), 2u);
        ASSERT_EQ(expected.size(), 2u);
        for (size_t i = 0; i < texts.size(); ++i) {
            const TextRec& record = texts[i]->it_Text;
            const TextRec& along = expected[i]->it_Text;
            EXPECT_STREQ(record.tx_Text, along.tx_Text);
            expect_point(record.tx_Point, along.tx_Point);
            expect_point(record.tx_Point2, along.tx_Point2);
            EXPECT_EQ(record.tx_Rotation, along.tx_Rotation);
            EXPECT_EQ(record.tx_Height, along.tx_Height);
            EXPECT_EQ(record.tx_Oblique, along.tx_Oblique);
            EXPECT_EQ(record.tx_Flags, along.tx_Flags);
        }
        const std::vector<uint32_t> drawn = pixels_of(Picture(drawing.record, 0, 0));
        const std::vector<uint32_t> along = pixels_of(Picture(reference.record, 0, 0));
        ASSERT_TRUE(has_ink(along));
        EXPECT_TRUE(drawn == along);
    }
}

// A file of ANSI_1251 read, written in either dialect and read again keeps every text
// and name; the writer puts what ANSI_1252 holds into that code page and escapes the rest.
TEST(ReaderFixtures, TheWriterKeepsEveryTextAndNameOfACodePageFile)
{
    const Groups entities{
        {0, "TEXT"},
        {8, "\xD1\xEB\xEE\xE9"},
        {10, "0.0"},
        {20, "0.0"},
        {40, "2.0"},
        {1, "\xCF\xF0\xE8\xE2\xE5\xF2 %%d \x88 5"},
        {0, "TEXT"},
        {8, "\xD1\xEB\xEE\xE9"},
        {10, "0.0"},
        {20, "10.0"},
        {40, "2.0"},
        {1, "\\U+00C4 \\M+1955C %%u\xC0%%u"},
        {0, "MTEXT"},
        {8, "0"},
        {10, "0.0"},
        {20, "30.0"},
        {40, "2.0"},
        // Its escaped backslash makes the second line's "\U+0041" no escape.
        {1, "\xD1\xF2\xF0\xEE\xEA\xE0\\P\\U+00C4\\\\U+0041"},
        {0, "INSERT"},
        {8, "\xD1\xEB\xEE\xE9"},
        {2, "\xC1\xEB\xEE\xEA"},
        {10, "0.0"},
        {20, "50.0"},
    };
    std::string image = coded_drawing("AC1015", "ANSI_1251", "\xD1\xEB\xEE\xE9", entities);
    // The block the INSERT names, with a text of its own, before the ENTITIES.
    std::string blocks;
    for (const auto& [code, value] : Groups{{0, "SECTION"},
                                            {2, "BLOCKS"},
                                            {0, "BLOCK"},
                                            {8, "0"},
                                            {2, "\xC1\xEB\xEE\xEA"},
                                            {70, "0"},
                                            {10, "0.0"},
                                            {20, "0.0"},
                                            {30, "0.0"},
                                            {3, "\xC1\xEB\xEE\xEA"},
                                            {0, "TEXT"},
                                            {8, "0"},
                                            {10, "0.0"},
                                            {20, "0.0"},
                                            {40, "1.0"},
                                            {1, "\xC4\xE0"},
                                            {0, "ENDBLK"},
                                            {0, "ENDSEC"}})
        put(blocks, code, value);
    image.insert(image.find("  0\r\nSECTION\r\n  2\r\nENTITIES"), blocks);

    const auto contents = [](const DXFDrawingRec& drawing) {
        std::vector<std::string> found;
        for (const ItemBufferRec* buffer :
             {&drawing.dxf_BlockItemBuffer, &drawing.dxf_ItemBuffer}) {
            for (int32_t i = 0; i < buffer->ib_N; ++i) {
                const ItemRec& item = *buffer->ib_Items[i];
                if (item.it_Header.ih_ItemType == DXFItemText)
                    found.push_back("text " + std::string(item.it_Text.tx_Text));
                if (item.it_Header.ih_ItemType == DXFItemInsert)
                    found.push_back("insert " + std::string(item.it_Insert.in_BlockName));
            }
        }
        for (int32_t i = 1; i < drawing.dxf_LayerTable.lt_N; ++i)
            found.push_back("layer " + std::string(drawing.dxf_LayerTable.lt_Layers[i]->ld_Name));
        // Not the model and paper spaces that the full dialect adds.
        for (int32_t i = 0; i < drawing.dxf_BlockIdentifierBuffer.bib_N; ++i) {
            const std::string name = drawing.dxf_BlockIdentifierBuffer.bib_Blocks[i]->bi_Name;
            if (name.empty() || name[0] != '*')
                found.push_back("block " + name);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    Drawing drawing;
    ASSERT_EQ(read_image(image, drawing), 0);
    const std::vector<std::string> read = contents(drawing.record);
    std::vector<std::string> expected{
        "block \u0411\u043B\u043E\u043A",
        "insert \u0411\u043B\u043E\u043A",
        "layer 0",
        "layer \u0421\u043B\u043E\u0439",
        "text \u00C4 \u8868 %%u\u0410%%u",
        "text \u0414\u0430",
        "text \u041F\u0440\u0438\u0432\u0435\u0442 %%d \u20AC 5",
        "text \u0421\u0442\u0440\u043E\u043A\u0430",
        "text \u00C4\\U+0041",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);

    for (const int32_t version : {0, 2005, 2010}) {
        SCOPED_TRACE(version);
        test_support::TempFolder folder;
        ASSERT_TRUE(folder.ok());
        const std::string path = folder.path("written.dxf");
        ASSERT_EQ(WriteDXFVersion(path.c_str(), drawing.get(), version), 0);
        Drawing again;
        ASSERT_EQ(ReadDXFNoWarnings(path.c_str(), again.get()), 0);
        EXPECT_EQ(contents(again.record), read);
        // ANSI_1252 holds the euro sign and the A with diaeresis; the rest is escaped.
        std::string written;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                written.append(buffer, got);
            std::fclose(file);
        }
        EXPECT_NE(written.find("\\U+041F\\U+0440\\U+0438\\U+0432\\U+0435\\U+0442 %%d \x80 5"),
                  std::string::npos);
        EXPECT_NE(written.find("\xC4 \\U+8868 %%u\\U+0410%%u"), std::string::npos);
        EXPECT_NE(written.find("\xC4\\U+005CU+0041"), std::string::npos);
    }
}
}

}
