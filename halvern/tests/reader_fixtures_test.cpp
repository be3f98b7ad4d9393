// Drawings as other programs write them (AutoCAD-style R2018 and R2000 DXF with handles,
// owners and subclass markers; an IGES file of copious data in every layout): the
// items read from each, the drawing's extents, the pixels drawn, and what the DXF
// writer gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render_test_support.h"
#include "halvern/halvern.h"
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

}

}
