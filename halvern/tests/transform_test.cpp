// DXFScale and DXFTranslate for every item type.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "test_support/drawing_fixture.h"
#include "halvern/halvern.h"

namespace transform_tests {

namespace {

using halvern_test::Drawing;

// Used where a factor of -1 or less turns an angle by a half turn: the expected values are the
// input angles plus kPi.
constexpr double kPi = 3.141592653589793;
// Tolerance for EXPECT_NEAR on coordinates that go through several floating-point steps; exact
// results are checked with EXPECT_EQ instead.
constexpr double kNear = 1e-9;

void expect_point(const Point3DRec& actual, double x, double y, double z)
{
    EXPECT_NEAR(actual.x, x, kNear);
    EXPECT_NEAR(actual.y, y, kNear);
    EXPECT_NEAR(actual.z, z, kNear);
}

// A point p moved by (1, 2, 3) and then scaled by 2.
Point3DRec moved_and_doubled(double x, double y, double z)
{
    // The expected result of DXFTranslate(1, 2, 3) followed by DXFScale(2) about the origin; for
    // example (1, 1, 1) becomes (2, 3, 4) and then (4, 6, 8).
    return Point3DRec{(x + 1) * 2, (y + 2) * 2, (z + 3) * 2};
}

void expect_moved_and_doubled(const Point3DRec& actual, double x, double y, double z)
{
    const Point3DRec expected = moved_and_doubled(x, y, z);
    expect_point(actual, expected.x, expected.y, expected.z);
}

// One row per item type: make builds an item of that type in the drawing's pool with known values,
// and check asserts where those values end up. Two tests run every row, so each new row is checked
// under the full transform and under the identity.
struct TypeRow {
    const char* name;
    std::function<ItemRec*(Pool*)> make;
    std::function<void(const ItemRec&)> check; // after DXFTranslate(1, 2, 3), DXFScale(2)
};

ItemRec* make(Pool* pool, int32_t type)
{
    // Every field past the type is passed as zero; the rows then set the type's own fields by
    // hand.
    return CreateItem(type, 0, 0, 0, 0, pool);
}

std::vector<TypeRow> type_rows()
{
    return {
        {"POINT",
         [](Pool* pool) {
             ItemRec* item = make(pool, DXFItemPoint);
             item->it_Point.pt_Point = Point3DRec{1, 1, 1};
             return item;
         },
         [](const ItemRec& item) { expect_moved_and_doubled(item.it_Point.pt_Point, 1, 1, 1); }},
        {"LINE", [](Pool* pool) { return halvern_test::make_line(pool, 1, 2, 3, 4); },
         [](const ItemRec& item) {
             expect_moved_and_doubled(item.it_Line.ln_Start, 1, 2, 0);
             expect_moved_and_doubled(item.it_Line.ln_End, 3, 4, 0);
         }},
        {"ARC",
         [](Pool* pool) {
             ItemRec* item = make(pool, DXFItemArc);
             // Radius 3 becomes 6 after doubling, and translation never reaches it. Start, end and
             // direction are angles and a sense of turn, so a positive factor leaves them as they
             // are.
             item->it_Arc = ArcRec{{1, 2, 0}, 3, 0.5, 1.0, -1};
             return item;
         },
         [](const ItemRec& item) {
             expect_moved_and_doubled(item.it_Arc.ar_Centre, 1, 2, 0);
             EXPECT_EQ(item.it_Arc.ar_Radius, 6.0);
             EXPECT_EQ(item.it_Arc.ar_Start, 0.5);
             EXPECT_EQ(item.it_Arc.ar_End, 1.0);
             EXPECT_EQ(item.it_Arc.ar_Dir, -1);
         }},
        {"TEXT",
         [](Pool* pool) {
             ItemRec* item = halvern_test::make_text(pool, "abc");
             item->it_Text.tx_Point = Point3DRec{1, 1, 0};
             item->it_Text.tx_Point2 = Point3DRec{4, 2, 0};
             // Height 1.5 doubles to 3.0; the rotation of 0.25 is an angle and stays.
             item->it_Text.tx_Height = 1.5;
             item->it_Text.tx_Rotation = 0.25;
             return item;
         },
         [](const ItemRec& item) {
             expect_moved_and_doubled(item.it_Text.tx_Point, 1, 1, 0);
             expect_moved_and_doubled(item.it_Text.tx_Point2, 4, 2, 0);
             EXPECT_EQ(item.it_Text.tx_Height, 3.0);
             EXPECT_EQ(item.it_Text.tx_Rotation, 0.25);
             EXPECT_STREQ(item.it_Text.tx_Text, "abc");
         }},
        {"POLYLINE",
         [](Pool* pool) {
             ItemRec* item =
                 halvern_test::make_polyline(pool, {{{0, 0, 0}, 0.5, 0}, {{4, 1, 0}, 0.0, 0}});
             // The corners are set by hand to see that they follow the vertices: min (0, -1) moves
             // to (1, 1) and doubles to (2, 2); max (4, 1) moves to (5, 3) and doubles to (10, 6).
             // Their z, 0 here, is expected to stay 0.
             item->it_Polyline.pl_Min = Point3DRec{0, -1, 0};
             item->it_Polyline.pl_Max = Point3DRec{4, 1, 0};
             return item;
         },
         [](const ItemRec& item) {
             const PolylineRec& polyline = item.it_Polyline;
             expect_moved_and_doubled(polyline.pl_Vertices[0].vx_Point, 0, 0, 0);
             expect_moved_and_doubled(polyline.pl_Vertices[1].vx_Point, 4, 1, 0);
             EXPECT_EQ(polyline.pl_Vertices[0].vx_Bulge, 0.5);
             // The stored corners follow in x and y.
             expect_point(polyline.pl_Min, 2, 2, 0);
             expect_point(polyline.pl_Max, 10, 6, 0);
         }},
        {"ELLIPSE",
         [](Pool* pool) {
             ItemRec* item = make(pool, DXFItemEllipse);
             item->it_Ellipse = EllipseRec{{1, 1, 0}, {2, 0, 0}, 0.5, 0.1, 0.2, 0.0, 1};
             return item;
         },
         [](const ItemRec& item) {
             expect_moved_and_doubled(item.it_Ellipse.el_Centre, 1, 1, 0);
             // The major axis is a vector from the centre, so it is scaled but not moved: (2, 0,
             // 0) becomes (4, 0, 0), while the ratio and both angles keep their values.
             expect_point(item.it_Ellipse.el_MajorAxis, 4, 0, 0);
             EXPECT_EQ(item.it_Ellipse.el_Ratio, 0.5);
             EXPECT_EQ(item.it_Ellipse.el_Start, 0.1);
             EXPECT_EQ(item.it_Ellipse.el_Angle, 0.0);
         }},
        {"SPLINE",
         [](Pool* pool) {
             ItemRec* item = halvern_test::make_spline(pool, {{0, 0, 0}, {1, 2, 0}, {3, 0, 0}},
                                                       {0, 0, 0, 1, 1, 1}, {1, 2, 1});
             // sp_Max (3, 2, 0) is expected at (8, 8, 0) after moving by (1, 2) and doubling. The
             // start tangent is a direction and must come back unchanged, like the knots and
             // weights.
             item->it_Spline.sp_Max = Point3DRec{3, 2, 0};
             item->it_Spline.sp_StartTangent = Point3DRec{1, 0, 0};
             return item;
         },
         [](const ItemRec& item) {
             const SplineRec& spline = item.it_Spline;
             expect_moved_and_doubled(spline.sp_Points[1], 1, 2, 0);
             expect_moved_and_doubled(spline.sp_Points[2], 3, 0, 0);
             // (2, 4, 0) is where the origin lands in x and y after the move and the doubling.
             expect_point(spline.sp_Min, 2, 4, 0);
             expect_point(spline.sp_Max, 8, 8, 0);
             EXPECT_EQ(spline.sp_Knots[3], 1.0);
             EXPECT_EQ(spline.sp_Weights[1], 2.0);
             expect_point(spline.sp_StartTangent, 1, 0, 0);
         }},
        {"RAY",
         [](Pool* pool) {
             ItemRec* item = make(pool, DXFItemRay);
             // Only the base is a position; the direction (0, 1, 0) is expected unchanged after
             // both steps.
             item->it_Ray = RayRec{{1, 1, 0}, {0, 1, 0}};
             return item;
         },
         [](const ItemRec& item) {
             expect_moved_and_doubled(item.it_Ray.ry_Base, 1, 1, 0);
             expect_point(item.it_Ray.ry_Direction, 0, 1, 0);
         }},
        {"XLINE",
         [](Pool* pool) {
             ItemRec* item = make(pool, DXFItemXLine);
             // XLINE keeps its geometry in the same it_Ray fields as RAY, so only the base is
             // checked.
             item->it_Ray = RayRec{{0, 0, 0}, {1, 0, 0}};
             return item;
         },
         [](const ItemRec& item) { expect_moved_and_doubled(item.it_Ray.ry_Base, 0, 0, 0); }},
        {"INSERT",
         [](Pool* pool) {
             // The spacings are lengths and double (3 to 6, 4 to 8). Rotation and row count stay.
             // in_Scale is expected to remain (1, 1, 1), so the factor goes into the points and
             // spacings, not into the insert's own scale.
             ItemRec* item = halvern_test::make_insert(pool, nullptr, 0);
             item->it_Insert.in_Point = Point3DRec{5, 5, 0};
             item->it_Insert.in_RowSpacing = 3;
             item->it_Insert.in_ColumnSpacing = 4;
             item->it_Insert.in_Rotation = 0.5;
             item->it_Insert.in_Rows = 2;
             return item;
         },
         [](const ItemRec& item) {
             const InsertRec& insert = item.it_Insert;
             expect_moved_and_doubled(insert.in_Point, 5, 5, 0);
             EXPECT_EQ(insert.in_RowSpacing, 6.0);
             EXPECT_EQ(insert.in_ColumnSpacing, 8.0);
             EXPECT_EQ(insert.in_Rotation, 0.5);
             EXPECT_EQ(insert.in_Rows, 2);
             expect_point(insert.in_Scale, 1, 1, 1);
         }},
        {"circular INSERT",
         [](Pool* pool) {
             ItemRec* item = halvern_test::make_insert(pool, nullptr, 0);
             InsertRec& insert = item->it_Insert;
             // With in_ArrayKind 2 the circular array fields are the ones checked. Centre and
             // first copy are moved and doubled, the radius doubles from 10 to 20, and rotation,
             // step and count stay.
             insert.in_ArrayKind = 2;
             insert.in_CircRotation = 0.5;
             insert.in_CircRadius = 10;
             insert.in_CircCentre = Point3DRec{1, 1, 0};
             insert.in_CircFirst = Point3DRec{11, 1, 0};
             insert.in_CircStep = 0.25;
             insert.in_CircCount = 6;
             return item;
         },
         [](const ItemRec& item) {
             const InsertRec& insert = item.it_Insert;
             expect_moved_and_doubled(insert.in_CircCentre, 1, 1, 0);
             expect_moved_and_doubled(insert.in_CircFirst, 11, 1, 0);
             EXPECT_EQ(insert.in_CircRadius, 20.0);
             EXPECT_EQ(insert.in_CircRotation, 0.5);
             EXPECT_EQ(insert.in_CircStep, 0.25);
             EXPECT_EQ(insert.in_CircCount, 6);
         }},
        {"3DFACE",
         [](Pool* pool) {
             ItemRec* item = make(pool, DXFItem3DFace);
             item->it_Face.fc_Corners[0] = Point3DRec{1, 0, 0};
             // Corner 3 has z = 1 so that z is followed too: (1 + 3) * 2 = 8.
             item->it_Face.fc_Corners[3] = Point3DRec{0, 1, 1};
             return item;
         },
         [](const ItemRec& item) {
             expect_moved_and_doubled(item.it_Face.fc_Corners[0], 1, 0, 0);
             expect_moved_and_doubled(item.it_Face.fc_Corners[3], 0, 1, 1);
         }},
        {"BLOCK",
         [](Pool* pool) {
             ItemRec* item = make(pool, DXFItemBlock);
             // (1, 2, 0) is expected at (2, 4, 0): doubled, with no (1, 2, 3) move added first.
             item->it_Block.bk_Base = Point3DRec{1, 2, 0};
             return item;
         },
         // Members are placed relative to the base: it scales with them but stays put.
         [](const ItemRec& item) { expect_point(item.it_Block.bk_Base, 2, 4, 0); }},
        {"plane composite",
         [](Pool* pool) {
             ItemRec* item = make(pool, DXFItemComposite);
             CompositeRec& composite = item->it_Composite;
             composite.cp_Kind = DXFCompositePlane;
             composite.cp_PlaneC = 1;
             // DXFTranslate moves the plane z = 5 by 3 to z = 8, and DXFScale then doubles D to
             // 16. The point on the plane is moved and doubled like any other point.
             composite.cp_PlaneD = 5; // z = 5
             composite.cp_PlanePoint = Point3DRec{0, 0, 5};
             composite.cp_Outer.ib_Size = 4;
             // The line goes into the composite's outer buffer with no drawing and is expected to
             // return 1. The check on its end point shows that the transforms also reach the items
             // held inside a composite.
             EXPECT_EQ(AddItemPool(nullptr, &composite.cp_Outer,
                                   halvern_test::make_line(pool, 0, 0, 1, 0), pool),
                       1);
             return item;
         },
         [](const ItemRec& item) {
             const CompositeRec& composite = item.it_Composite;
             EXPECT_EQ(composite.cp_PlaneD, 16.0) << "the plane z = 5 moved to z = 8, then doubled";
             expect_moved_and_doubled(composite.cp_PlanePoint, 0, 0, 5);
             ASSERT_EQ(composite.cp_Outer.ib_N, 1);
             expect_moved_and_doubled(composite.cp_Outer.ib_Items[0]->it_Line.ln_End, 1, 0, 0);
         }},
    };
}

// Each row gets a fresh item from the same drawing's pool. Both calls are expected to return 0 for
// every type.
TEST(DxfTransform, TranslateThenScaleMovesEveryPointOfEveryType)
{
    Drawing drawing;
    for (const TypeRow& row : type_rows()) {
        SCOPED_TRACE(row.name);
        ItemRec* item = row.make(drawing.pool());
        ASSERT_NE(item, nullptr);
        // The order matters: moved_and_doubled assumes translate before scale. Swapping the calls
        // would give 2x + 1 instead of 2(x + 1).
        EXPECT_EQ(DXFTranslate(item, 1, 2, 3), 0);
        EXPECT_EQ(DXFScale(item, 2), 0);
        row.check(*item);
    }
}

// The identity transforms must leave every byte of the item unchanged, the header included, not
// only the checked fields.
TEST(DxfTransform, ScaleOneAndTranslateZeroChangeNothing)
{
    Drawing drawing;
    for (const TypeRow& row : type_rows()) {
        SCOPED_TRACE(row.name);
        ItemRec* item = row.make(drawing.pool());
        // A raw copy of the first ih_ItemSize bytes is taken. Any rewritten field fails the
        // memcmp, even one that reads back equal, such as -0.0 written over 0.0.
        const std::vector<char> before(reinterpret_cast<char*>(item),
                                       reinterpret_cast<char*>(item) + item->it_Header.ih_ItemSize);
        DXFScale(item, 1);
        DXFTranslate(item, 0, 0, 0);
        EXPECT_EQ(std::memcmp(before.data(), item, before.size()), 0);
    }
}

TEST(DxfTransform, TypesWithoutGeometryAndNullItemsAreLeftAlone)
{
    Drawing drawing;
    // A null item is accepted by both calls and gives 0.
    EXPECT_EQ(DXFScale(nullptr, 2), 0);
    EXPECT_EQ(DXFTranslate(nullptr, 1, 1, 1), 0);
    // These types are expected to come through a scale by 3 and a move by (1, 2, 3) byte for byte
    // unchanged.
    for (const int32_t type : {DXFItemEndBlock, DXFItemDimension, DXFItemMText, DXFItemSolid}) {
        SCOPED_TRACE(type);
        ItemRec* item = make(drawing.pool(), type);
        const std::vector<char> before(reinterpret_cast<char*>(item),
                                       reinterpret_cast<char*>(item) + item->it_Header.ih_ItemSize);
        EXPECT_EQ(DXFScale(item, 3), 0);
        EXPECT_EQ(DXFTranslate(item, 1, 2, 3), 0);
        EXPECT_EQ(std::memcmp(before.data(), item, before.size()), 0);
    }
    // A block's base is not moved by DXFTranslate: (1, 2, 3) stays after a move of (5, 5, 5),
    // while DXFScale scales it, as the BLOCK row shows.
    ItemRec* block = make(drawing.pool(), DXFItemBlock);
    block->it_Block.bk_Base = Point3DRec{1, 2, 3};
    DXFTranslate(block, 5, 5, 5);
    expect_point(block->it_Block.bk_Base, 1, 2, 3);
}

// A drawing scaled item by item, blocks first, as the viewer turns inches into
// millimetres: a block's base point is part of every placement of its members, so it
// scales with them and every placed member lands where the whole drawing scaled puts
// it. Moving the top-level items leaves the block alone and moves its placements.
TEST(DxfTransform, ADrawingScaledItemByItemKeepsItsShapeWhereverItsBlocksHaveTheirBase)
{
    Drawing drawing;
    // PLATE has base (10, 10, 0) and holds one line from (10, 10) to (20, 15). The extra line from
    // (0, 0) to (1, 1) keeps the drawing's minimum at the origin.
    halvern_test::add_block_definition(drawing, "PLATE",
                                       {halvern_test::make_line(drawing.pool(), 10, 10, 20, 15)},
                                       Point3DRec{10, 10, 0});
    EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer,
                      halvern_test::make_block_insert(drawing, "PLATE", Point3DRec{5, 0, 0})),
              1);
    EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer,
                      halvern_test::make_line(drawing.pool(), 0, 0, 1, 1)),
              1);
    CalcDXFDrawingSize(drawing.get());
    const Rectangle2DRec before = drawing->dxf_DrwgSize;
    // The line placed at (5, 0) + (10, 10) + its own points.
    ASSERT_EQ(before.max.x, 35.0);
    ASSERT_EQ(before.max.y, 25.0);

    // Scaling about the origin turns every extent into extent × 25.4: max x 35 becomes 889 and max
    // y 25 becomes 635, but only if the block's members and base scale along with the insert
    // point.
    for (ItemBufferRec* buffer : {&drawing->dxf_BlockItemBuffer, &drawing->dxf_ItemBuffer}) {
        for (int32_t i = 0; i < buffer->ib_N; ++i)
            DXFScale(buffer->ib_Items[i], 25.4);
    }
    CalcDXFDrawingSize(drawing.get());
    EXPECT_NEAR(drawing->dxf_DrwgSize.min.x, 0.0, kNear);
    EXPECT_NEAR(drawing->dxf_DrwgSize.min.y, 0.0, kNear);
    EXPECT_NEAR(drawing->dxf_DrwgSize.max.x, 35.0 * 25.4, kNear);
    EXPECT_NEAR(drawing->dxf_DrwgSize.max.y, 25.0 * 25.4, kNear);

    // Only the top-level items are moved by (-1, -2). The placed block follows its insert, so min
    // x goes from 0 to -1 and max y from 635 to 633.
    for (int32_t i = 0; i < drawing->dxf_ItemBuffer.ib_N; ++i)
        DXFTranslate(drawing->dxf_ItemBuffer.ib_Items[i], -1, -2, 0);
    CalcDXFDrawingSize(drawing.get());
    EXPECT_NEAR(drawing->dxf_DrwgSize.min.x, -1.0, kNear);
    EXPECT_NEAR(drawing->dxf_DrwgSize.max.y, 25.0 * 25.4 - 2.0, kNear);
    // The base is 10 × 25.4 = 254 in x and y, untouched by the move of the top-level items.
    expect_point(drawing->dxf_BlockItemBuffer.ib_Items[0]->it_Block.bk_Base, 254, 254, 0);
}

TEST(DxfTransform, ANegativeFactorIsAHalfTurnThatKeepsLengthsPositive)
{
    Drawing drawing;
    ItemRec* arc = make(drawing.pool(), DXFItemArc);
    // Centre (1, 2) times -2 gives (-2, -4). The radius stays positive, 3 × 2 = 6, and the half
    // turn adds kPi to both angles.
    arc->it_Arc = ArcRec{{1, 2, 0}, 3, 0.5, 1.0, 1};
    DXFScale(arc, -2);
    expect_point(arc->it_Arc.ar_Centre, -2, -4, 0);
    EXPECT_EQ(arc->it_Arc.ar_Radius, 6.0);
    EXPECT_NEAR(arc->it_Arc.ar_Start, 0.5 + kPi, kNear);
    EXPECT_NEAR(arc->it_Arc.ar_End, 1.0 + kPi, kNear);

    ItemRec* circle = make(drawing.pool(), DXFItemArc);
    // A full circle from 0 to 2π already covers every angle, so its start and end are expected to
    // stay as they were.
    circle->it_Arc = ArcRec{{0, 0, 0}, 1, 0, 2 * kPi, 1};
    DXFScale(circle, -1);
    EXPECT_EQ(circle->it_Arc.ar_Start, 0.0);
    EXPECT_EQ(circle->it_Arc.ar_End, 2 * kPi);

    ItemRec* text = halvern_test::make_text(drawing.pool(), "a");
    // The height becomes |2 × -0.5| = 1 and the rotation goes from 0 to π.
    text->it_Text.tx_Height = 2;
    DXFScale(text, -0.5);
    EXPECT_EQ(text->it_Text.tx_Height, 1.0);
    EXPECT_NEAR(text->it_Text.tx_Rotation, kPi, kNear);

    ItemRec* ellipse = make(drawing.pool(), DXFItemEllipse);
    ellipse->it_Ellipse = EllipseRec{{1, 0, 0}, {2, 0, 0}, 0.5, 0, kPi, 0.0, 1};
    // The major axis vector is negated to (-2, 0, 0) and el_Angle turns by π. el_End is expected
    // to keep its value of π.
    DXFScale(ellipse, -1);
    expect_point(ellipse->it_Ellipse.el_Centre, -1, 0, 0);
    expect_point(ellipse->it_Ellipse.el_MajorAxis, -2, 0, 0);
    EXPECT_NEAR(ellipse->it_Ellipse.el_Angle, kPi, kNear);
    EXPECT_EQ(ellipse->it_Ellipse.el_End, kPi);

    ItemRec* ray = make(drawing.pool(), DXFItemRay);
    ray->it_Ray = RayRec{{1, 1, 0}, {0.6, 0.8, 0}};
    DXFScale(ray, -1);
    // A direction is negated by the half turn, (0.6, 0.8) becoming (-0.6, -0.8), and keeps its
    // unit length.
    expect_point(ray->it_Ray.ry_Direction, -0.6, -0.8, 0);

    ItemRec* polyline =
        halvern_test::make_polyline(drawing.pool(), {{{0, 0, 0}, 1.0, 0}, {{2, 0, 0}, 0.0, 0}});
    polyline->it_Polyline.pl_Min = Point3DRec{0, -1, 0};
    polyline->it_Polyline.pl_Max = Point3DRec{2, 0, 0};
    // Negating the corners gives (0, 1) and (-2, 0), so min and max trade places: min becomes (-2,
    // 0) and max becomes (0, 1), keeping min below max. The bulge keeps its sign because a half
    // turn is not a mirror.
    DXFScale(polyline, -1);
    expect_point(polyline->it_Polyline.pl_Min, -2, 0, 0);
    expect_point(polyline->it_Polyline.pl_Max, 0, 1, 0);
    EXPECT_EQ(polyline->it_Polyline.pl_Vertices[0].vx_Bulge, 1.0);
}

}

}
