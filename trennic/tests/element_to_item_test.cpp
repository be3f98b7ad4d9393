// Element records into drawing items, kind by kind.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "part_file_writer.h"
#include "trennic/elements.h"
#include "trennic_test_support.h"
#include "test_support/allocation_sweep.h"

namespace element_to_item_tests {

namespace {

using trennic_test::Drawing;
using trennic_test::expect_point;
using trennic_test::layer_name;
using trennic_test::record_of;

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The one item a record makes, or nullptr.
ItemRec* convert(Drawing& drawing, const kzv::Element& element, ItemBufferRec* buffer = nullptr)
{
    // Items go to the drawing's own item buffer unless another buffer is given.
    ItemBufferRec& target = buffer != nullptr ? *buffer : drawing->dxf_ItemBuffer;
    const int32_t before = target.ib_N;
    const QXElementRec record = record_of(element);
    // ElementToItem returns 1 also when it makes no item, so the item is found by the buffer's
    // count growing by exactly one.
    EXPECT_EQ(ElementToItem(drawing.get(), &target, &record), 1);
    return target.ib_N == before + 1 ? target.ib_Items[before] : nullptr;
}

TEST(ElementToItem, EachDrawnKindMakesItsItem)
{
    struct Row {
        const char* what;
        kzv::Element element;
        int32_t type;
        const char* layer;
        std::function<void(const ItemRec&)> check;
    };
    // At 45 degrees both parts of the unit direction are sqrt(0.5).
    const double root_half = std::sqrt(0.5);
    // Each row gives the kind, the expected item type and layer name, and an optional check of the
    // kind's own fields. Layers are named by the element's layer id in decimal, while construction
    // kinds go to "Construction" whatever their id.
    const Row rows[] = {
        {"line", kzv::line(1, 2, 3, 4).layer(7), DXFItemLine, "7",
         [](const ItemRec& item) {
             expect_point(item.it_Line.ln_Start, 1, 2);
             expect_point(item.it_Line.ln_End, 3, 4);
         }},
        {"construction line at 90 degrees", kzv::construction_line(5, 6, 3, 1, 90).layer(7),
         DXFItemXLine, "Construction",
         [](const ItemRec& item) {
             expect_point(item.it_Ray.ry_Base, 5, 6);
             // Both 90 and -90 degrees give the upward (0, 1); the next rows show the same for a
             // direction of NaN length and a slope that overflows.
             expect_point(item.it_Ray.ry_Direction, 0, 1);
         }},
        {"construction line at -90 degrees", kzv::construction_line(5, 6, 3, 1, -90), DXFItemXLine,
         "Construction", [](const ItemRec& item) { expect_point(item.it_Ray.ry_Direction, 0, 1); }},
        {"construction line whose direction has no length",
         kzv::construction_line(0, 0, kNaN, 0, 10), DXFItemXLine, "Construction",
         [](const ItemRec& item) { expect_point(item.it_Ray.ry_Direction, 0, 1); }},
        {"construction line whose slope overflows", kzv::construction_line(0, 0, 1e308, 0, 89),
         DXFItemXLine, "Construction",
         [](const ItemRec& item) { expect_point(item.it_Ray.ry_Direction, 0, 1); }},
        {"construction line at 45 degrees", kzv::construction_line(0, 0, 1, 0, 45), DXFItemXLine,
         "Construction",
         [root_half](const ItemRec& item) {
             expect_point(item.it_Ray.ry_Direction, root_half, root_half);
         }},
        {"construction line whose base lies off its equation",
         kzv::construction_line(2, 3, 0.5, 2, 26.5), DXFItemXLine, "Construction",
         [](const ItemRec& item) {
             // Towards (12, 0.5 * 12 + 2): the vector (10, 5).
             const double length = std::sqrt(125.0);
             expect_point(item.it_Ray.ry_Direction, 10 / length, 5 / length);
         }},
        {"circle", kzv::circle(1, 2, 3).layer(4), DXFItemArc, "4",
         [](const ItemRec& item) {
             expect_point(item.it_Arc.ar_Centre, 1, 2);
             EXPECT_EQ(item.it_Arc.ar_Radius, 3);
             EXPECT_EQ(item.it_Arc.ar_Start, 0);
             // A circle is a full arc from 0 to 2π, drawn counter-clockwise.
             EXPECT_EQ(item.it_Arc.ar_End, 2 * kPi);
             EXPECT_EQ(item.it_Arc.ar_Dir, 1);
         }},
        {"construction circle", kzv::circle(1, 2, 3).construction().layer(4), DXFItemArc,
         "Construction", nullptr},
        {"clockwise arc", kzv::arc(0, 0, 5, 0, kPi / 2, -1), DXFItemArc, "0",
         [](const ItemRec& item) {
             // A clockwise arc swaps its ends: from 0 to π/2 clockwise becomes π/2 to 0 with
             // direction 1.
             EXPECT_EQ(item.it_Arc.ar_Start, kPi / 2);
             EXPECT_EQ(item.it_Arc.ar_End, 0);
             EXPECT_EQ(item.it_Arc.ar_Dir, 1);
         }},
        {"counter-clockwise arc keeps its angles as they are", kzv::arc(0, 0, 5, 7, -1, 1),
         DXFItemArc, "0",
         [](const ItemRec& item) {
             EXPECT_EQ(item.it_Arc.ar_Start, 7);
             EXPECT_EQ(item.it_Arc.ar_End, -1);
             EXPECT_EQ(item.it_Arc.ar_Dir, 1);
         }},
        {"text", kzv::text(3, 4, -kPi / 2, 2.5, "PART 7").layer(12), DXFItemText, "12",
         [](const ItemRec& item) {
             expect_point(item.it_Text.tx_Point, 3, 4);
             expect_point(item.it_Text.tx_Point2, 3, 4);
             EXPECT_EQ(item.it_Text.tx_Height, 2.5);
             // A rotation of -π/2 comes out as 3π/2, to within 1e-12.
             EXPECT_NEAR(item.it_Text.tx_Rotation, 3 * kPi / 2, 1e-12);
             EXPECT_EQ(item.it_Text.tx_Flags, 0u);
             EXPECT_STREQ(item.it_Text.tx_Text, "PART 7");
         }},
        {"layer id beyond 31 bits is named as a signed number",
         kzv::line(0, 0, 1, 1).layer(0xFFFFFFFF), DXFItemLine, "-1", nullptr},
    };
    // Each row gets a fresh drawing, so one row's layers and items never reach the next; the last
    // row shows the id 0xFFFFFFFF named "-1", read as a signed number.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Drawing drawing;
        const ItemRec* item = convert(drawing, row.element);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->it_Header.ih_ItemType, row.type);
        EXPECT_STREQ(layer_name(drawing.record, item), row.layer);
        if (row.check)
            row.check(*item);
    }
}

TEST(ElementToItem, ColourAndLineTypeCodesMapThroughTheirTables)
{
    // colours[code] and line_types[code] are the values expected for each of the 16 codes.
    const int32_t colours[16] = {250, 172, 92, 132, 12, 212, 32, 9, 8, 5, 3, 4, 1, 6, 2, 7};
    const int32_t line_types[16] = {0, 0, 1, 2, 3, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // One drawing serves every code; convert() returns the newest item each time.
    Drawing drawing;
    for (uint32_t code = 0; code < 16; ++code) {
        SCOPED_TRACE(code);
        // Only the low four bits of a line-type code count.
        const ItemRec* item =
            convert(drawing, kzv::line(0, 0, 1, 0).colour(code).line_type(0x30 | code));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->it_Header.ih_Colour, colours[code]);
        EXPECT_EQ(item->it_Header.ih_LineType, line_types[code]);
    }
    // A colour code beyond the table takes its layer's colour.
    const ItemRec* item = convert(drawing, kzv::circle(0, 0, 1).colour(16));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->it_Header.ih_Colour, 256);
}

class Placements : public testing::Test {
protected:
    void SetUp() override
    {
        // The block "BOLT" gets a begin item and an end item in the block buffer, and an
        // identifier at index 0, which in_BlockIndex is checked against.
        ItemRec* block = CreateItem(DXFItemBlock, 0, 0, 0, 0, drawing->dxf_Pool);
        ASSERT_EQ(AddItem(drawing.get(), &drawing->dxf_BlockItemBuffer, block), 1);
        ASSERT_EQ(AddItem(drawing.get(), &drawing->dxf_BlockItemBuffer,
                          CreateItem(DXFItemEndBlock, 0, 0, 0, 0, drawing->dxf_Pool)),
                  1);
        ASSERT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, "BOLT", 0, 0), 1);
    }

    const InsertRec* insert_of(kzv::Element element)
    {
        // Colour 5, line type 3 and layer 9 are set on every placement so that the checks below
        // show which of them the insert keeps.
        const ItemRec* item = convert(drawing, element.colour(5).line_type(3).layer(9));
        if (item == nullptr)
            return nullptr;
        EXPECT_EQ(item->it_Header.ih_ItemType, DXFItemInsert);
        EXPECT_STREQ(layer_name(drawing.record, item), "9");
        // Placements take no colour (their layer's) and no line type of their own.
        EXPECT_EQ(item->it_Header.ih_Colour, DXFColourByLayer);
        EXPECT_EQ(item->it_Header.ih_LineType, 0);
        const InsertRec& insert = item->it_Insert;
        // EXPECT_EQ on two char pointers compares addresses: the insert must point to the block
        // identifier's own name, not to a copy of it.
        EXPECT_EQ(insert.in_BlockName, drawing->dxf_BlockIdentifierBuffer.bib_Blocks[0]->bi_Name);
        EXPECT_EQ(insert.in_BlockIndex, 0);
        expect_point(insert.in_Scale, 1, 1, 1);
        expect_point(insert.in_Extrusion, 0, 0, 1);
        return &insert;
    }

    Drawing drawing;
};

TEST_F(Placements, SinglePlacementIsAOneByOneArray)
{
    const InsertRec* insert = insert_of(kzv::placement("BOLT", 10, 20, -kPi / 2));
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->in_ArrayKind, 1);
    expect_point(insert->in_Point, 10, 20);
    // -π/2 comes out as 3π/2, as for text; a 1 by 1 array gets a row angle of π/2 and zero
    // spacings.
    EXPECT_NEAR(insert->in_Rotation, 3 * kPi / 2, 1e-12);
    EXPECT_EQ(insert->in_Rows, 1);
    EXPECT_EQ(insert->in_Columns, 1);
    EXPECT_EQ(insert->in_RowAngle, kPi / 2);
    EXPECT_EQ(insert->in_ColumnAngle, 0);
    EXPECT_EQ(insert->in_RowSpacing, 0);
    EXPECT_EQ(insert->in_ColumnSpacing, 0);
}

TEST_F(Placements, RectangularArrayTakesItsRowsAndColumns)
{
    // The arguments, as the checks below bear out: point (1, 2), rotation 2π + 1, 3 rows at π/2 +
    // 1e-9 spaced 7.5, and 4 columns at -2π spaced 12.5.
    const InsertRec* insert = insert_of(kzv::rectangular_array(
        "BOLT", 1, 2, 2 * kPi + 1, 3, kPi / 2 + 1e-9, 7.5, 4, -2 * kPi, 12.5));
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->in_ArrayKind, 1);
    expect_point(insert->in_Point, 1, 2);
    // 2π + 1 comes back as 1 and -2π as 0, so the angles are reduced into one turn.
    EXPECT_NEAR(insert->in_Rotation, 1, 1e-12);
    EXPECT_EQ(insert->in_Rows, 3);
    EXPECT_EQ(insert->in_RowAngle, kPi / 2) << "angles are normalised and snapped";
    EXPECT_EQ(insert->in_RowSpacing, 7.5);
    EXPECT_EQ(insert->in_Columns, 4);
    EXPECT_EQ(insert->in_ColumnAngle, 0);
    EXPECT_EQ(insert->in_ColumnSpacing, 12.5);
}

TEST_F(Placements, CircularArrayTakesItsAnglesAsTheyAre)
{
    // The rotation -1 and the step -π/3 come back unchanged, unlike the rectangular array's
    // angles.
    const InsertRec* insert =
        insert_of(kzv::circular_array("BOLT", 5, 6, -1, 40, 45, 6, -kPi / 3, 6));
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->in_ArrayKind, 2);
    expect_point(insert->in_CircCentre, 5, 6);
    EXPECT_EQ(insert->in_CircRotation, -1);
    EXPECT_EQ(insert->in_CircRadius, 40);
    expect_point(insert->in_CircFirst, 45, 6);
    EXPECT_EQ(insert->in_CircStep, -kPi / 3);
    EXPECT_EQ(insert->in_CircCount, 6);
}

TEST_F(Placements, UnknownBlockMakesNoItemAndNoError)
{
    // Block names are matched case-sensitively: "bolt" misses "BOLT", as do "NUT" and the empty
    // name, and each call still returns 1.
    for (const kzv::Element& element :
         {kzv::placement("NUT", 0, 0, 0), kzv::rectangular_array("bolt", 0, 0, 0, 1, 0, 0, 1, 0, 0),
          kzv::circular_array("", 0, 0, 0, 1, 1, 0, 1, 2)}) {
        EXPECT_EQ(convert(drawing, element), nullptr);
    }
    // A missing block is no error, only no item: the buffer stays empty.
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 0);
}

TEST(ElementToItem, KindsWithoutItemAndRecordsTooShortMakeNothing)
{
    Drawing drawing;
    // Tooling records and block begins and ends make no item, and Element(7) makes none either;
    // the records given a length are too short for their kind.
    for (const kzv::Element& element :
         {kzv::tooling(0), kzv::tooling(115), kzv::tooling_with_word(1),
          kzv::block_begin("B", 0, 0), kzv::block_end(), kzv::line(0, 0, 1, 1).length(103),
          kzv::arc(0, 0, 1, 0, 1, 1).length(123),
          kzv::circular_array("B", 0, 0, 0, 1, 1, 0, 1, 2).length(189), kzv::Element(7).length(75),
          kzv::line(0, 0, 1, 1).length(23)}) {
        SCOPED_TRACE(element.kind());
        EXPECT_EQ(convert(drawing, element), nullptr);
    }
    EXPECT_EQ(drawing->dxf_LayerTable.lt_N, 0) << "no layer is made for nothing";
}

TEST(ElementToItem, TextEndsAtTheRecordsEnd)
{
    Drawing drawing;
    // A text record whose text has no NUL before the record ends.
    kzv::Element element = kzv::text(0, 0, 0, 1, "ABCDEFGH").length(85 + 5);
    // 85 + 5 bytes leave five bytes of text, so the text begins 85 bytes into the record and
    // "ABCDE" is all that is kept.
    const ItemRec* item = convert(drawing, element);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->it_Text.tx_Text, "ABCDE");
    // A record that ends before its text has an empty one.
    item = convert(drawing, kzv::text(0, 0, 0, 1, "ABC").length(80));
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->it_Text.tx_Text, "");
}

TEST(ElementToItem, FailsOnlyWhenTheItemCannotBeMadeOrAdded)
{
    const QXElementRec line = record_of(kzv::line(0, 0, 1, 1));
    DXFDrawingRec without_pool{};
    // A drawing set up by NewDXFDrawing alone, without the test's Drawing, gets 0 back: the item
    // cannot be made there.
    NewDXFDrawing(&without_pool);
    EXPECT_EQ(ElementToItem(&without_pool, &without_pool.dxf_ItemBuffer, &line), 0);
    FreeDXFDrawing(&without_pool);

    Drawing drawing;
    // A null drawing or buffer returns 0, but a null record returns 1 with nothing added, as a
    // kind without an item does.
    EXPECT_EQ(ElementToItem(nullptr, &drawing->dxf_ItemBuffer, &line), 0);
    EXPECT_EQ(ElementToItem(drawing.get(), nullptr, &line), 0);
    EXPECT_EQ(ElementToItem(drawing.get(), &drawing->dxf_ItemBuffer, nullptr), 1);
    // Once and from there on, on a drawing of its own each time: the item is added whole
    // or not at all.
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::vector<double>> {
            // Each run arms allocation failures from a later point on. A run that returns 0 must
            // leave the buffer empty, and a run that succeeds hands back the item's type and end
            // points.
            Drawing fresh;
            const int32_t result =
                arm([&] { return ElementToItem(fresh.get(), &fresh->dxf_ItemBuffer, &line); });
            if (result == 0) {
                EXPECT_EQ(fresh->dxf_ItemBuffer.ib_N, 0);
                return std::nullopt;
            }
            EXPECT_EQ(result, 1);
            EXPECT_EQ(fresh->dxf_ItemBuffer.ib_N, 1);
            const ItemRec* item = fresh->dxf_ItemBuffer.ib_Items[0];
            const LineRec& made = item->it_Line;
            return std::vector<double>{static_cast<double>(item->it_Header.ih_ItemType),
                                       made.ln_Start.x, made.ln_Start.y, made.ln_End.x,
                                       made.ln_End.y};
        });
}

}

}
