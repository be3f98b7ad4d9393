// The per-item-type operation tables: the check that makes an incomplete table fail to
// compile, and the lookup of type values outside the enumeration.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "test_support/drawing_fixture.h"
#include "edit/item_type_table.h"
#include "model/item_types.h"
#include "halvern/edits.h"
#include "halvern/item_geometry.h"
#include "halvern/item_intersections.h"
#include "halvern/render.h"
#include "halvern/transform.h"

namespace item_type_table_tests {

namespace {

using halvern::lists_every_item_type_once;
using halvern_test::Drawing;
using halvern_test::make_line;

using Operation = int32_t (*)(int32_t);
using Pair = halvern::ItemTypeOperation<Operation>;

// A valid target for the Operation pointer type, used only as the second member of each pair in
// the static_asserts below. Its result is never read here.
int32_t answer_one(int32_t) noexcept
{
    return 1;
}

// Every type but the first and the last, which each row places in its own way.
#define MIDDLE_TYPES                                                                              \
    DXFItemEndBlock, DXFItemInsert, DXFItemPoint, DXFItemLine, DXFItemArc, DXFItemText,           \
        DXFItemPolyline, DXFItemEllipse, DXFItemSpline, DXFItem3DFace, DXFItemSolid3D,            \
        DXFItemAttDef, DXFItemAttrib, DXFItemBody, DXFItemDimension, DXFItemLeader, DXFItemMLine, \
        DXFItemMText, DXFItemOleFrame, DXFItemRay, DXFItemRegion, DXFItemShape, DXFItemSolid,     \
        DXFItemTolerance, DXFItemTrace, DXFItemViewport, DXFItemXLine

// Two accepted splits. The first and last types go as pairs with the middle types listed bare, or
// every type goes bare with no pairs at all. Together they show the check counts a type found in
// either list.
static_assert(lists_every_item_type_once<Operation>({{DXFItemBlock, answer_one},
                                                     {DXFItemComposite, answer_one}},
                                                    {MIDDLE_TYPES}));
static_assert(lists_every_item_type_once<Operation>({}, {DXFItemBlock, MIDDLE_TYPES,
                                                         DXFItemComposite}));
// Each rejected case differs from the first accepted one by a single change, so each check
// isolates one rule. The message string shows only when the assertion itself fails.
static_assert(!lists_every_item_type_once<Operation>({{DXFItemBlock, answer_one}}, {MIDDLE_TYPES}),
              "the last type is missing");
// With only DXFItemComposite among the pairs and no DXFItemBlock anywhere, the first enumerator is
// covered nowhere.
static_assert(!lists_every_item_type_once<Operation>({{DXFItemComposite, answer_one}},
                                                     {MIDDLE_TYPES}),
              "the first type is missing");
// Every type is still present, but DXFItemLine now appears twice among the bare types. A duplicate
// is rejected even when nothing is missing.
static_assert(!lists_every_item_type_once<Operation>({{DXFItemBlock, answer_one},
                                                      {DXFItemComposite, answer_one}},
                                                     {MIDDLE_TYPES, DXFItemLine}),
              "a type without an operation is listed twice");
// DXFItemLine is both a pair and a bare type. Appearing in both lists counts as twice.
static_assert(!lists_every_item_type_once<Operation>({{DXFItemBlock, answer_one},
                                                      {DXFItemComposite, answer_one},
                                                      {DXFItemLine, answer_one}},
                                                     {MIDDLE_TYPES}),
              "a type has an operation and is listed without one");
// Every enumerated type is covered once, and one extra row holds the value just past
// DXFItemComposite. An out-of-range type therefore fails the check even when the rest is complete.
static_assert(!lists_every_item_type_once<Operation>(
                  {{DXFItemBlock, answer_one},
                   {DXFItemComposite, answer_one},
                   {static_cast<DXFItemType>(DXFItemComposite + 1), answer_one}},
                  {MIDDLE_TYPES}),
              "a value past the enumeration");

#undef MIDDLE_TYPES

// The viewer asks which types are drawn to tell a drawing of nothing drawable: every type
// of the enumeration and the values around it.
TEST(ItemTypeTables, DrawnTypesAreTheOnesTheRenderersDraw)
{
    // The nine types expected to answer 1. Every other value in the loop below must answer 0.
    const std::set<int32_t> drawn = {DXFItemPoint,  DXFItemLine,     DXFItemArc,
                                     DXFItemText,   DXFItemPolyline, DXFItemEllipse,
                                     DXFItemSpline, DXFItemRay,      DXFItemXLine};
    // The loop runs from one below the range to two past DXFItemComposite. It covers every
    // enumerator and the values at the edges of the enumeration.
    for (int32_t type = -1; type <= DXFItemComposite + 2; ++type) {
        SCOPED_TRACE(type);
        // DXFIsDrawnItemType answers an int, so the set lookup is turned into 1 or 0 to compare
        // the two exactly.
        EXPECT_EQ(DXFIsDrawnItemType(type), drawn.count(type) != 0 ? 1 : 0);
    }
    // The extremes of int32_t check that values far outside the range are also answered 0.
    EXPECT_EQ(DXFIsDrawnItemType(std::numeric_limits<int32_t>::min()), 0);
    EXPECT_EQ(DXFIsDrawnItemType(std::numeric_limits<int32_t>::max()), 0);
}

// The curve geometry, chaining and contours read a type's payload as the record its
// curve kind names: every other type, and every value outside the enumeration, is none.
TEST(ItemTypeTables, CurveKindsNameTheRecordsTheCurvesCarry)
{
    using halvern::CurveKind;
    using halvern::SegmentKind;
    // One expectation per type. It pairs the curve kind with the segment kind, and the two lookups
    // are checked against it together.
    struct Row {
        int32_t type;
        CurveKind curve;
        SegmentKind segment;
    };
    // Six curve types. Point, Ellipse and Spline have a curve kind but no segment kind, so the two
    // lookups are not the same mapping.
    const Row curves[] = {
        {DXFItemPoint, CurveKind::Point, SegmentKind::None},
        {DXFItemLine, CurveKind::Line, SegmentKind::Line},
        {DXFItemArc, CurveKind::Arc, SegmentKind::Arc},
        {DXFItemEllipse, CurveKind::Ellipse, SegmentKind::None},
        {DXFItemPolyline, CurveKind::Polyline, SegmentKind::Polyline},
        {DXFItemSpline, CurveKind::Spline, SegmentKind::None},
    };
    for (int32_t type = -1; type <= DXFItemComposite + 2; ++type) {
        SCOPED_TRACE(type);
        // Starts from None for both kinds. The loop then replaces it with the matching row; each
        // type appears in at most one row.
        Row expected{type, CurveKind::None, SegmentKind::None};
        for (const Row& row : curves)
            expected = row.type == type ? row : expected;
        EXPECT_EQ(halvern::curve_kind(type), expected.curve);
        EXPECT_EQ(halvern::segment_kind(type), expected.segment);
    }
    // The int32_t extremes must also map to None for both lookups.
    for (const int32_t type :
         {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(halvern::curve_kind(type), CurveKind::None);
        EXPECT_EQ(halvern::segment_kind(type), SegmentKind::None);
    }
}

// A damaged item's type can be any value: the exported operations answer as for a type
// they do not handle and leave the item alone.
TEST(ItemTypeTables, TypesOutsideTheEnumerationChangeNothing)
{
    // The fixture supplies the pool that make_line and CopyItem take their items from.
    Drawing drawing;
    Pool* pool = drawing.pool();
    const Point3DRec origin{};
    // The point buffer is freed by its own delete function when the test ends, including when an
    // ASSERT returns early.
    const std::unique_ptr<DXFPointBufferRec, decltype(&DXFPointBufferDelete)> crossings(
        DXFPointBufferCreate(), DXFPointBufferDelete);
    ASSERT_NE(crossings, nullptr);
    for (const int32_t type :
         {0, -1, static_cast<int32_t>(DXFItemComposite) + 1, 255,
          std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(type);
        // A fresh line on each pass, so each value starts from the same item. The copy is taken
        // while the type is still a line, so both items keep identical bodies.
        ItemRec* item = make_line(pool, 0.3, 0.3, 2.6, 1.7);
        ItemRec* other = CopyItem(item, pool);
        // Both items get the same out-of-range type. DXFSameItems then compares two items that
        // differ in nothing.
        item->it_Header.ih_ItemType = type;
        other->it_Header.ih_ItemType = type;
        // A byte snapshot of the whole item, ih_ItemSize long, taken before any operation runs. It
        // is compared with the item at the end.
        const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(item),
                                                reinterpret_cast<unsigned char*>(item) +
                                                    item->it_Header.ih_ItemSize);
        // Each call returns 0 for these values, and none of them may write into the item.
        EXPECT_EQ(DXFMirror(item, &origin, 0.5), 0);
        EXPECT_EQ(DXFSnapEnd(item, 1), 0);
        EXPECT_EQ(DXFSameItems(item, other), 0);
        // The operations that switch over the type answer as for a type without geometry.
        Point3DRec point{};
        // Output targets for the parameter and break calls. They start at zero, and only the
        // item's bytes are checked afterwards.
        double start = 0.0;
        double end = 0.0;
        EXPECT_EQ(DXFItemStart(item, &point), 0);
        EXPECT_EQ(DXFItemEnd(item, &point), 0);
        EXPECT_EQ(DXFItemStartEndParameter(item, &start, &end), 0);
        EXPECT_EQ(DXFItemEvaluate(item, 0.5, &point), 0);
        EXPECT_EQ(DXFItemReverse(item), 0);
        EXPECT_EQ(DXFPointOnItem(item, &origin), 0);
        EXPECT_EQ(DXFItemArcLengthPoint(item, 1.0, 1, &point), 0);
        EXPECT_EQ(DXFItemNextBreak(item, 1.0, 1, 0.0, &start, &end, &point), 0);
        // The crossings buffer is only filled on a hit. Here the expected result is 0.
        EXPECT_EQ(DXFIntersectY(1.0, item, crossings.get()), 0);
        EXPECT_EQ(DXFScale(item, 2.0), 0);
        EXPECT_EQ(DXFTranslate(item, 1.0, 1.0, 0.0), 0);
        // Copying the item after all the calls checks two things. CopyItem reproduces the
        // untouched bytes for an unknown type, and the item itself still matches the snapshot.
        ItemRec* copy = CopyItem(item, pool);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::memcmp(before.data(), copy, before.size()), 0);
        EXPECT_EQ(std::memcmp(before.data(), item, before.size()), 0);
    }
}

}

}
