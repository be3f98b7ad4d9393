/*
 * Tests the item layer of the drawing model. It covers creating item records from a type number
 * and an extra payload size, growing, filling and emptying item buffers, inserting items into a
 * drawing while keeping block indices right, deep-copying items into another pool or onto the
 * heap, growing vertex lists, and finding group codes among code/value pairs. Most tests build a
 * fresh Drawing whose pool owns every item they make, so nothing is freed by hand.
 * FailingAllocations scopes make chosen allocations fail, so the tests can check that a failed
 * call leaves counts, arrays, ids and block indices unchanged. The copy tests overwrite or drop
 * the source before reading the copy, which shows that a copy never points back into the source's
 * memory.
 */
#include "halvern/items.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "test_support/drawing_fixture.h"
#include "model/vertex_list_internal.h"
#include "halvern/drawing.h"
#include "osmark/memory.h"
#include "osmark/paged_array.h"
#include "osmark/testing.h"

namespace items_tests {

namespace {

using halvern_test::Drawing;

// Byte offset of the per-type payload inside an ItemRec, which is the size of the common head.
// Expected item sizes below are kHead plus the type's record plus any extra bytes.
constexpr size_t kHead = offsetof(ItemRec, it_Block);

using halvern_test::FailingAllocations;

// ---- Creation ---------------------------------------------------------------------------

TEST(CreateItem, RefusesNumbersThatAreNoItemType)
{
    Drawing drawing;
    // Zero, 30, a negative number and a large one match no item type, so each must give null
    // rather than an item.
    for (int32_t type : {0, 30, -1, 1000}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CreateItem(type, 0, 0, 0, 0, drawing.pool()), nullptr);
    }
    // Without a pool there is nowhere to put the item, so creation fails even for a valid type.
    EXPECT_EQ(CreateItem(DXFItemLine, 0, 0, 0, 0, nullptr), nullptr) << "no pool";
    // With this extra, kHead + sizeof(LineRec) + extra comes to -1, one byte short of an empty
    // record, so the request is refused.
    EXPECT_EQ(CreateItem(DXFItemLine, -static_cast<int32_t>(sizeof(LineRec) + kHead + 1), 0, 0, 0,
                         drawing.pool()),
              nullptr)
        << "smaller than a head";
}

// Layer, colour and line type are the only head fields passed in. Every other head field must come
// back at its default, and every payload byte must be zero.
TEST(CreateItem, ClearsEverythingButTheHeadFieldsItSets)
{
    Drawing drawing;
    struct Row {
        int32_t type;
        int32_t extra;
        size_t size;
    };
    // The size column is the expected ih_ItemSize. A text item with extra 6 gets kHead +
    // sizeof(TextRec) + 6, which leaves room after the record for its characters. End-block and
    // AttDef items are head only. A polyline's extra counts vertex bytes beyond the one built into
    // PolylineRec, so minus one vertex leaves none.
    const Row rows[] = {
        {DXFItemBlock, 0, kHead + sizeof(BlockRec)},
        {DXFItemEndBlock, 0, kHead},
        {DXFItemInsert, 0, kHead + sizeof(InsertRec)},
        {DXFItemLine, 0, kHead + sizeof(LineRec)},
        {DXFItemText, 6, kHead + sizeof(TextRec) + 6},
        {DXFItemPolyline, 2 * static_cast<int32_t>(sizeof(VertexRec)),
         kHead + sizeof(PolylineRec) + 2 * sizeof(VertexRec)},
        // A polyline without vertices ends where its first vertex would begin.
        {DXFItemPolyline, -static_cast<int32_t>(sizeof(VertexRec)),
         kHead + offsetof(PolylineRec, pl_Vertices)},
        {DXFItemSpline, 40, kHead + sizeof(SplineRec) + 40},
        {DXFItemAttDef, 0, kHead},
        {DXFItemXLine, 0, kHead + sizeof(RayRec)},
        {DXFItemComposite, 0, kHead + sizeof(CompositeRec)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // Layer 3, colour 256 and line type 2 go straight into the head. The checks below confirm
        // they are copied there unchanged.
        ItemRec* item = CreateItem(row.type, row.extra, 3, 256, 2, drawing.pool());
        ASSERT_NE(item, nullptr);
        const ItemHeaderRec& head = item->it_Header;
        EXPECT_EQ(head.ih_ItemSize, static_cast<int32_t>(row.size));
        EXPECT_EQ(head.ih_ItemType, row.type);
        EXPECT_EQ(head.ih_Layer, 3);
        EXPECT_EQ(head.ih_Colour, 256);
        EXPECT_EQ(head.ih_LineType, 2);
        EXPECT_EQ(head.ih_Extrusion.x, 0.0);
        EXPECT_EQ(head.ih_Extrusion.y, 0.0);
        // The default extrusion is the unit z axis (0, 0, 1). ContourID and Line default to -1,
        // and every other head field defaults to zero or null.
        EXPECT_EQ(head.ih_Extrusion.z, 1.0);
        EXPECT_EQ(head.ih_ContourID, -1);
        EXPECT_EQ(head.ih_Line, -1);
        EXPECT_EQ(head.ih_ID, 0u);
        EXPECT_EQ(head.ih_Flags, 0u);
        EXPECT_EQ(head.ih_Height, 0.0);
        EXPECT_EQ(head.ih_Space, 0u);
        EXPECT_EQ(head.ih_NumComments, 0);
        EXPECT_EQ(head.ih_Comments, nullptr);
        // Walks the raw bytes from the end of the head to the expected item size. The extra area
        // after the record must be zeroed as well.
        const auto* bytes = reinterpret_cast<const unsigned char*>(item);
        for (size_t i = kHead; i < row.size; ++i)
            ASSERT_EQ(bytes[i], 0) << "payload byte " << i;
    }
}

// ---- Buffers ----------------------------------------------------------------------------

TEST(ItemBuffer, GrowsByItsStepOrByTwentyForSmallSteps)
{
    Drawing drawing;
    ItemBufferRec& entities = drawing->dxf_ItemBuffer;
    // The same line pointer is added 5001 times. The buffer stores duplicates without complaint,
    // because only the count and capacity are under test.
    ItemRec* line = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(AddItem(drawing.get(), &entities, line), 1);
    // The drawing's entity buffer grows in steps of 5000. Exactly 5000 adds fill it, and the
    // 5001st add raises ib_Max to 10000.
    EXPECT_EQ(entities.ib_Max, 5000);
    ASSERT_EQ(AddItem(drawing.get(), &entities, line), 1);
    EXPECT_EQ(entities.ib_Max, 10000);
    EXPECT_EQ(entities.ib_N, 5001);

    // The first field of the buffer is its grow step. Steps 5, 20 and 0 all give a capacity of 20
    // on the first add, so steps below twenty, zero included, grow by twenty instead.
    for (int32_t step : {5, 20, 0}) {
        SCOPED_TRACE(step);
        ItemBufferRec small{step, 0, 0, nullptr};
        // A null drawing is accepted here, since no id needs assigning for this check.
        ASSERT_EQ(AddItem(nullptr, &small, line), 1);
        EXPECT_EQ(small.ib_Max, 20);
        FreeItemBuffer(&small, 0, nullptr);
        // Freeing releases the array but keeps the step, so the same buffer can be refilled with
        // the same growth.
        EXPECT_EQ(small.ib_Size, step) << "the grow step stays";
    }
    // A step of 21 is above twenty and is used as it is.
    ItemBufferRec large{21, 0, 0, nullptr};
    EXPECT_EQ(AddItem(nullptr, &large, line), 1);
    EXPECT_EQ(large.ib_Max, 21);
    FreeItemBuffer(&large, 0, nullptr);
}

TEST(ItemBuffer, AddingGivesIdsOnlyToItemsWithoutOne)
{
    Drawing drawing;
    ItemRec* fresh = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
    ItemRec* numbered = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
    numbered->it_Header.ih_ID = 77;
    ItemRec* unowned = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);

    // AddItem numbers only items whose id is zero, using the drawing's last id plus one.
    EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, fresh), 1);
    EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, numbered), 1);
    EXPECT_EQ(fresh->it_Header.ih_ID, 1u);
    EXPECT_EQ(numbered->it_Header.ih_ID, 77u);
    // The preset id 77 neither changes nor raises dxf_LastID, which stays at the one id the
    // drawing handed out itself.
    EXPECT_EQ(drawing->dxf_LastID, 1u);

    ItemBufferRec list{5, 0, 0, nullptr};
    // With no drawing there is no counter to draw from, so the item keeps id 0 while still being
    // stored.
    EXPECT_EQ(AddItemPool(nullptr, &list, unowned, drawing.pool()), 1);
    EXPECT_EQ(unowned->it_Header.ih_ID, 0u) << "no drawing, no id";
    FreeItemBufferPool(&list, 0, drawing.pool());
}

TEST(ItemBuffer, AFailedGrowthLeavesBufferAndItemAlone)
{
    Drawing drawing;
    ItemRec* line = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
    ItemBufferRec& entities = drawing->dxf_ItemBuffer;
    {
        // The first allocation inside this scope fails. AddItem then returns 0 before touching the
        // buffer, the item's id or the drawing's counter.
        FailingAllocations failing(0, 1);
        EXPECT_EQ(AddItem(drawing.get(), &entities, line), 0);
    }
    EXPECT_EQ(entities.ib_N, 0);
    EXPECT_EQ(entities.ib_Max, 0);
    EXPECT_EQ(entities.ib_Items, nullptr);
    EXPECT_EQ(line->it_Header.ih_ID, 0u);
    EXPECT_EQ(drawing->dxf_LastID, 0u);

    ItemBufferRec list{5, 0, 0, nullptr};
    // Without a pool AddItemPool cannot grow the empty array, so it reports 0 and leaves the item
    // unnumbered.
    EXPECT_EQ(AddItemPool(drawing.get(), &list, line, nullptr), 0) << "nowhere to grow";
    EXPECT_EQ(list.ib_Items, nullptr);
    EXPECT_EQ(line->it_Header.ih_ID, 0u);
}

TEST(ItemBuffer, PoolBuffersTakeTheirArrayFromThePool)
{
    Drawing drawing;
    // Live heap blocks are counted before and after. Growing a pool buffer must take its arrays
    // from the pool only, never from the general heap.
    uint32_t live_before = 0;
    osmark_testing_allocation_counts(&live_before, nullptr);
    // Step 2 is below twenty, so capacity goes 20, 40, 60. The 45 lines need three growth steps,
    // which is why ib_Max ends at 60.
    ItemBufferRec list{2, 0, 0, nullptr};
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ(AddItemPool(drawing.get(), &list,
                              halvern_test::make_line(drawing.pool(), i, 0, 0, 0), drawing.pool()),
                  1);
    EXPECT_EQ(list.ib_Max, 60);
    // Each line was made with its start x equal to its loop index, so slot 44 holds the 45th line.
    EXPECT_EQ(list.ib_Items[44]->it_Line.ln_Start.x, 44.0);
    uint32_t live_after = 0;
    osmark_testing_allocation_counts(&live_after, nullptr);
    EXPECT_EQ(live_after, live_before) << "no heap block outside the pool";
    // Freeing a pool buffer returns 0 and empties the array pointer and the count. It keeps the
    // step of 2.
    EXPECT_EQ(FreeItemBufferPool(&list, 1, drawing.pool()), 0);
    EXPECT_EQ(list.ib_Items, nullptr);
    EXPECT_EQ(list.ib_N, 0);
    EXPECT_EQ(list.ib_Size, 2);
}

TEST(ItemBuffer, RemoveTakesOutWithoutFreeing)
{
    Drawing drawing;
    ItemBufferRec& entities = drawing->dxf_ItemBuffer;
    ItemRec* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = halvern_test::make_line(drawing.pool(), i, 0, 0, 0);
        EXPECT_EQ(AddItem(drawing.get(), &entities, items[i]), 1);
    }
    // Indices below zero or at ib_N are out of range. They return null and leave the buffer as it
    // was.
    EXPECT_EQ(RemoveItem(&entities, -1), nullptr);
    EXPECT_EQ(RemoveItem(&entities, 3), nullptr);
    EXPECT_EQ(entities.ib_N, 3);

    // Removing slot 1 shifts the later items down, so order is kept. The item is returned rather
    // than freed, because its memory still belongs to the pool.
    EXPECT_EQ(RemoveItem(&entities, 1), items[1]);
    ASSERT_EQ(entities.ib_N, 2);
    EXPECT_EQ(entities.ib_Items[0], items[0]);
    EXPECT_EQ(entities.ib_Items[1], items[2]);
    EXPECT_EQ(items[1]->it_Line.ln_Start.x, 1.0) << "still readable";
    EXPECT_EQ(RemoveItem(&entities, 1), items[2]);
    EXPECT_EQ(RemoveItem(&entities, 0), items[0]);
    // Once the buffer is empty, even index 0 is out of range.
    EXPECT_EQ(RemoveItem(&entities, 0), nullptr);
}

// A drawing with two blocks, A at index 0 and B at index 5, INSERTs of both among the
// entities and one INSERT of B inside A.
class BlockDrawing : public ::testing::Test {
protected:
    // Block identifiers map a name to the index of its BLOCK item in dxf_BlockItemBuffer.
    // UNDEFINED gets -1 and refers to no item. The names are looked up again so each INSERT holds
    // the string stored with its identifier.
    void SetUp() override
    {
        Pool* pool = drawing.pool();
        BlockIdentifierBufferRec* blocks = &drawing->dxf_BlockIdentifierBuffer;
        EXPECT_EQ(AddBlockIdentifier(blocks, "A", 0, 0), 1);
        EXPECT_EQ(AddBlockIdentifier(blocks, "B", 5, 0), 1);
        EXPECT_EQ(AddBlockIdentifier(blocks, "UNDEFINED", -1, 0), 1);
        char* a = nullptr;
        char* b = nullptr;
        IsBlockKnown(blocks, "A", &a, nullptr);
        IsBlockKnown(blocks, "B", &b, nullptr);
        // The third argument is the block index the INSERT records. insert_in_a and insert_b both
        // point at B's BLOCK, item 5.
        insert_in_a = halvern_test::make_insert(pool, b, 5);
        insert_a = halvern_test::make_insert(pool, a, 0);
        insert_b = halvern_test::make_insert(pool, b, 5);

        ItemBufferRec* block_items = &drawing->dxf_BlockItemBuffer;
        // Items go into the block item buffer through AddItem, so they get drawing ids just as
        // entities do.
        auto add = [&](ItemRec* item) { EXPECT_EQ(AddItem(drawing.get(), block_items, item), 1); };
        // Block A: 0 BLOCK, 1 line, 2 INSERT of B, 3 line, 4 ENDBLK.
        add(CreateItem(DXFItemBlock, 0, 0, 0, 0, pool));
        add(halvern_test::make_line(pool, 1, 0, 0, 0));
        add(insert_in_a);
        add(halvern_test::make_line(pool, 3, 0, 0, 0));
        add(CreateItem(DXFItemEndBlock, 0, 0, 0, 0, pool));
        // Block B: 5 BLOCK, 6 to 8 lines, 9 ENDBLK.
        add(CreateItem(DXFItemBlock, 0, 0, 0, 0, pool));
        for (int i = 6; i <= 8; ++i)
            add(halvern_test::make_line(pool, i, 0, 0, 0));
        add(CreateItem(DXFItemEndBlock, 0, 0, 0, 0, pool));

        // The entity buffer ends up holding the INSERT of A at index 0 and the INSERT of B at
        // index 1.
        EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, insert_a), 1);
        EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, insert_b), 1);
    }

    // Starts at -2, a value no identifier in this fixture holds, so a look-up that writes nothing
    // shows up in the result.
    int32_t block_data(const char* name)
    {
        int32_t index = -2;
        IsBlockKnown(&drawing->dxf_BlockIdentifierBuffer, name, nullptr, &index);
        return index;
    }

    Drawing drawing;
    ItemRec* insert_a = nullptr;
    ItemRec* insert_b = nullptr;
    ItemRec* insert_in_a = nullptr;
};

TEST_F(BlockDrawing, InsertingIntoABlockRenumbersTheBlocksBehindIt)
{
    ItemBufferRec& block_items = drawing->dxf_BlockItemBuffer;
    // Ten block items: A spans 0 to 4 and B spans 5 to 9.
    ASSERT_EQ(block_items.ib_N, 10);
    ASSERT_EQ(block_items.ib_Items[5]->it_Header.ih_ItemType, DXFItemBlock);
    ItemRec* third_of_b = block_items.ib_Items[8];
    ItemRec* text = halvern_test::make_text(drawing.pool(), "note");

    // The text goes in front of item 8, pushing it to slot 9, and receives a fresh id. B's BLOCK
    // at 5 lies before the insertion point, so no block moves.
    EXPECT_EQ(InsertItem(drawing.get(), third_of_b, text), 1);
    EXPECT_EQ(block_items.ib_N, 11);
    EXPECT_EQ(block_items.ib_Items[8], text);
    EXPECT_EQ(block_items.ib_Items[9], third_of_b);
    EXPECT_NE(text->it_Header.ih_ID, 0u);
    // B starts before the insertion point: nothing refers to a moved block.
    EXPECT_EQ(insert_b->it_Insert.in_BlockIndex, 5);
    EXPECT_EQ(block_data("B"), 5);

    // Into block A, in front of its INSERT: block B moves up by one, A and the
    // undefined block keep theirs.
    ASSERT_EQ(block_items.ib_Items[2], insert_in_a);
    // Inserting at slot 2, inside A, shifts every item from 2 upward by one. B's BLOCK goes from 5
    // to 6, so every INSERT naming B and B's identifier must change to 6. A at 0 and UNDEFINED at
    // -1 lie before the point or outside the buffer.
    EXPECT_EQ(InsertItem(drawing.get(), insert_in_a, halvern_test::make_text(drawing.pool(), "x")),
              1);
    EXPECT_EQ(block_items.ib_Items[6]->it_Header.ih_ItemType, DXFItemBlock);
    EXPECT_EQ(insert_b->it_Insert.in_BlockIndex, 6);
    EXPECT_EQ(insert_in_a->it_Insert.in_BlockIndex, 6) << "INSERTs among block items too";
    EXPECT_EQ(block_data("B"), 6);
    EXPECT_EQ(insert_a->it_Insert.in_BlockIndex, 0);
    EXPECT_EQ(block_data("A"), 0);
    EXPECT_EQ(block_data("UNDEFINED"), -1);
}

TEST_F(BlockDrawing, InsertingAmongEntitiesRenumbersNothing)
{
    ItemRec* line = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
    line->it_Header.ih_ID = 500;
    // Insertion into the entity buffer puts the line in front of insert_b, at slot 1. It keeps its
    // preset id 500, and block indices are untouched because only block items move blocks.
    EXPECT_EQ(InsertItem(drawing.get(), insert_b, line), 1);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 3);
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_Items[1], line);
    EXPECT_EQ(line->it_Header.ih_ID, 500u);
    EXPECT_EQ(insert_b->it_Insert.in_BlockIndex, 5);
    EXPECT_EQ(block_data("B"), 5);

    ItemRec* stranger = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
    // An anchor found in neither buffer, or a null anchor, makes InsertItem return 0 without
    // adding anything.
    EXPECT_EQ(InsertItem(drawing.get(), stranger, line), 0) << "not in the drawing";
    EXPECT_EQ(InsertItem(drawing.get(), nullptr, line), 0);
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 3);
}

TEST_F(BlockDrawing, AFailedInsertionChangesNothing)
{
    // Fill the block buffer to its capacity so that the insertion has to grow it.
    ItemBufferRec& block_items = drawing->dxf_BlockItemBuffer;
    // Capacity is set equal to the count, so the next insertion has to grow the array.
    block_items.ib_Max = block_items.ib_N;
    ItemRec* third_of_b = block_items.ib_Items[8];
    ItemRec* text = halvern_test::make_text(drawing.pool(), "note");
    {
        FailingAllocations failing(0, 1);
        // With the growth failing, InsertItem must report 0 and leave the count, the order and the
        // text's id as they were.
        EXPECT_EQ(InsertItem(drawing.get(), third_of_b, text), 0);
    }
    EXPECT_EQ(block_items.ib_N, 10);
    EXPECT_EQ(block_items.ib_Items[8], third_of_b);
    EXPECT_EQ(text->it_Header.ih_ID, 0u);
    // The retry succeeds, and the buffer grows by its step of 5000 on top of its 10 items.
    EXPECT_EQ(InsertItem(drawing.get(), third_of_b, text), 1);
    EXPECT_EQ(block_items.ib_Max, 10 + 5000);
}

// ---- Copies -----------------------------------------------------------------------------

TEST(CopyItem, CopiesOutliveTheSourceDrawing)
{
    // The target drawing has its own pool. Copies placed there must stay valid after the source
    // Drawing and its pool are destroyed at the end of the inner scope.
    DXFDrawingRec target;
    NewDXFDrawing(&target);
    target.dxf_Pool = CreatePool(8192, 4096);
    std::vector<ItemRec*> copies;
    ItemRec* unpooled_text = nullptr;
    {
        Drawing source;
        Pool* pool = source.pool();
        ItemRec* text = halvern_test::make_text(pool, "Hello");
        text->it_Header.ih_ID = 41;
        // The second comment line carries the UID that GetDXFUID reads back as "9" from each copy.
        halvern_test::set_comments(text, pool, {"NOTE", "UID=9"});
        ItemRec* polyline = halvern_test::make_polyline(
            pool, {{{0, 0, 0}, 0.5, 1}, {{10, 0, 0}, 0, 0}, {{10, 10, 0}, 0, 0}});
        ItemRec* spline =
            halvern_test::make_spline(pool, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}},
                                      {0, 0, 0, 0, 1, 1, 1, 1}, {1, 0.5, 0.5, 1});
        for (ItemRec* item : {text, polyline, spline}) {
            ItemRec* copy = CopyItem(item, target.dxf_Pool);
            ASSERT_NE(copy, nullptr);
            ASSERT_EQ(AddItem(&target, &target.dxf_ItemBuffer, copy), 1);
            copies.push_back(copy);
        }
        // With a null pool the copy is one heap block, which is later released with FreeVec.
        unpooled_text = CopyItem(text, nullptr);
        ASSERT_NE(unpooled_text, nullptr);
        // The source's blocks are scribbled over before they go, so that a copy that
        // still read them would see it even where the sanitizer does not.
        for (ItemRec* item : {text, polyline, spline})
            std::memset(static_cast<void*>(item), 0xEE,
                        static_cast<size_t>(item->it_Header.ih_ItemSize));
    }

    const ItemRec* text = copies[0];
    // Copying keeps the source's id, since the copy is then added with AddItem and only items with
    // id 0 are renumbered.
    EXPECT_EQ(text->it_Header.ih_ID, 41u) << "a copy keeps its source's id";
    EXPECT_STREQ(text->it_Text.tx_Text, "Hello");
    // The copied string lies directly after the TextRec inside the copy, so tx_Text has been
    // rebased onto the new block.
    EXPECT_EQ(text->it_Text.tx_Text, reinterpret_cast<const char*>(&text->it_Text + 1));
    ASSERT_EQ(text->it_Header.ih_NumComments, 2);
    EXPECT_STREQ(text->it_Header.ih_Comments[0], "NOTE");
    ASSERT_NE(GetDXFUID(text), nullptr);
    EXPECT_STREQ(GetDXFUID(text), "9");

    const PolylineRec& polyline = copies[1]->it_Polyline;
    ASSERT_EQ(polyline.pl_NumVertices, 3);
    EXPECT_EQ(polyline.pl_Vertices[0].vx_Bulge, 0.5);
    EXPECT_EQ(polyline.pl_Vertices[0].vx_Flags, 1u);
    EXPECT_EQ(polyline.pl_Vertices[2].vx_Point.y, 10.0);

    const ItemRec* spline_item = copies[2];
    const SplineRec& spline = spline_item->it_Spline;
    const auto* begin = reinterpret_cast<const char*>(spline_item);
    const char* end = begin + spline_item->it_Header.ih_ItemSize;
    // The spline's arrays follow one another in the copy. Knots start right after the four points,
    // weights right after the eight knots, and the last weight ends exactly at ih_ItemSize.
    EXPECT_EQ(reinterpret_cast<const char*>(spline.sp_Knots),
              reinterpret_cast<const char*>(spline.sp_Points + 4));
    EXPECT_EQ(spline.sp_Weights, spline.sp_Knots + 8);
    EXPECT_EQ(reinterpret_cast<const char*>(spline.sp_Weights + 4), end) << "all inside the copy";
    EXPECT_EQ(spline.sp_Knots[4], 1.0);
    EXPECT_EQ(spline.sp_Weights[1], 0.5);
    EXPECT_EQ(spline.sp_Points[3].x, 4.0);

    // Without a pool the copy is one block, comment lines included.
    EXPECT_STREQ(unpooled_text->it_Text.tx_Text, "Hello");
    ASSERT_EQ(unpooled_text->it_Header.ih_NumComments, 2);
    EXPECT_STREQ(GetDXFUID(unpooled_text), "9");
    FreeVec(unpooled_text);

    // A copy of a copy is as good as the first.
    ItemRec* again = CopyItem(text, target.dxf_Pool);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->it_Text.tx_Text, "Hello");
    EXPECT_NE(again->it_Header.ih_Comments, text->it_Header.ih_Comments);
    EXPECT_STREQ(GetDXFUID(again), "9");
    FreeDXFDrawing(&target);
}

// A composite of the given kind, with members in its outer boundary, two inner
// boundaries and its kind's own lists.
ItemRec* make_composite(Pool* pool, int32_t kind)
{
    // Members are lines with id 100 + x and one UID comment, so expect_members can check that ids
    // and comments survive a copy. The x values 1 to 7 tell the lists apart.
    ItemRec* item = CreateItem(DXFItemComposite, 0, 0, 0, 0, pool);
    CompositeRec& composite = item->it_Composite;
    composite.cp_Kind = kind;
    // Members are added with no drawing, so AddItemPool leaves the preset ids as they are.
    auto add = [pool](ItemBufferRec& list, double x) {
        ItemRec* line = halvern_test::make_line(pool, x, 0, x + 1, 0);
        line->it_Header.ih_ID = static_cast<uint32_t>(100 + x);
        halvern_test::set_comments(line, pool, {"UID=1"});
        EXPECT_EQ(AddItemPool(nullptr, &list, line, pool), 1);
    };
    add(composite.cp_Outer, 1);
    add(composite.cp_Outer, 2);
    composite.cp_NumInner = 2;
    // The two inner boundary buffers are zeroed, so each starts with step 0 and therefore grows by
    // twenty.
    composite.cp_Inner =
        static_cast<ItemBufferRec*>(AllocVecPooled(pool, 2 * sizeof(ItemBufferRec)));
    std::memset(static_cast<void*>(composite.cp_Inner), 0, 2 * sizeof(ItemBufferRec));
    add(composite.cp_Inner[0], 3);
    add(composite.cp_Inner[1], 4);
    add(composite.cp_Inner[1], 5);
    // Each kind fills its own lists. Plane uses List4, revolution uses List3, and ruled uses List1
    // and List2. B-spline instead gets knot vectors, a weight grid and a control net.
    switch (kind) {
    case DXFCompositePlane:
        add(composite.cp_List4, 6);
        break;
    case DXFCompositeRevolution:
        add(composite.cp_List3, 6);
        break;
    case DXFCompositeRuled:
        add(composite.cp_List1, 6);
        add(composite.cp_List2, 7);
        break;
    case DXFCompositeBSpline: {
        // A 2 by 2 net of degree 1 with knots 0, 0, 1, 1 in both directions. The weights in row r
        // are 1 + r, and the point at (row, column) is (column, row, 7), giving distinct values to
        // check.
        composite.cp_DegreeU = composite.cp_DegreeV = 1;
        composite.cp_NumU = composite.cp_NumV = composite.cp_NumU2 = composite.cp_NumV2 = 2;
        composite.cp_NumKnotsU = composite.cp_NumKnotsV = 4;
        composite.cp_KnotsU = static_cast<double*>(AllocVecPooled(pool, 4 * sizeof(double)));
        composite.cp_KnotsV = static_cast<double*>(AllocVecPooled(pool, 4 * sizeof(double)));
        const double knots[4] = {0, 0, 1, 1};
        std::memcpy(composite.cp_KnotsU, knots, sizeof knots);
        std::memcpy(composite.cp_KnotsV, knots, sizeof knots);
        composite.cp_Weights = static_cast<double**>(AllocVecPooled(pool, 2 * sizeof(double*)));
        composite.cp_Points =
            static_cast<Point3DRec**>(AllocVecPooled(pool, 2 * sizeof(Point3DRec*)));
        for (int row = 0; row < 2; ++row) {
            composite.cp_Weights[row] =
                static_cast<double*>(AllocVecPooled(pool, 2 * sizeof(double)));
            composite.cp_Points[row] =
                static_cast<Point3DRec*>(AllocVecPooled(pool, 2 * sizeof(Point3DRec)));
            for (int column = 0; column < 2; ++column) {
                composite.cp_Weights[row][column] = 1.0 + row;
                composite.cp_Points[row][column] = Point3DRec{1.0 * column, 1.0 * row, 7.0};
            }
        }
        break;
    }
    default:
        break;
    }
    return item;
}

// Checks the member count, each member's start x, the id 100 + x derived from it, and the single
// UID comment.
void expect_members(const ItemBufferRec& list, std::vector<double> starts, const char* name)
{
    SCOPED_TRACE(name);
    ASSERT_EQ(list.ib_N, static_cast<int32_t>(starts.size()));
    for (size_t i = 0; i < starts.size(); ++i) {
        const ItemRec* member = list.ib_Items[i];
        EXPECT_EQ(member->it_Line.ln_Start.x, starts[i]);
        EXPECT_EQ(member->it_Header.ih_ID, static_cast<uint32_t>(100 + starts[i])) << "ids kept";
        ASSERT_EQ(member->it_Header.ih_NumComments, 1);
        EXPECT_STREQ(member->it_Header.ih_Comments[0], "UID=1");
    }
}

// For every kind the source Drawing is gone before the copy is inspected. Members, inner
// boundaries, knots, weights and points must therefore all have been copied into the target pool.
TEST(CopyItem, CompositeCopiesOwnTheirMembersAndSurface)
{
    for (int32_t kind :
         {DXFCompositePlane, DXFCompositeRevolution, DXFCompositeRuled, DXFCompositeBSpline}) {
        SCOPED_TRACE(kind);
        DXFDrawingRec target;
        NewDXFDrawing(&target);
        target.dxf_Pool = CreatePool(8192, 4096);
        ItemRec* copy = nullptr;
        {
            Drawing source;
            ItemRec* composite = make_composite(source.pool(), kind);
            copy = CopyItem(composite, target.dxf_Pool);
            ASSERT_NE(copy, nullptr);
        }
        const CompositeRec& c = copy->it_Composite;
        expect_members(c.cp_Outer, {1, 2}, "outer");
        ASSERT_EQ(c.cp_NumInner, 2);
        expect_members(c.cp_Inner[0], {3}, "first inner");
        expect_members(c.cp_Inner[1], {4, 5}, "second inner");
        switch (kind) {
        case DXFCompositePlane:
            expect_members(c.cp_List4, {6}, "bounding curve");
            break;
        case DXFCompositeRevolution:
            expect_members(c.cp_List3, {6}, "generatrix");
            break;
        case DXFCompositeRuled:
            expect_members(c.cp_List1, {6}, "first curve");
            expect_members(c.cp_List2, {7}, "second curve");
            break;
        default:
            // Weight [1][0] is 1 + 1 = 2, and point [1][1] is (1, 1, 7), both as set up by
            // make_composite.
            ASSERT_EQ(c.cp_NumU, 2u);
            ASSERT_NE(c.cp_KnotsU, nullptr);
            ASSERT_NE(c.cp_Points, nullptr);
            ASSERT_NE(c.cp_Weights, nullptr);
            EXPECT_EQ(c.cp_KnotsU[2], 1.0);
            EXPECT_EQ(c.cp_KnotsV[3], 1.0);
            EXPECT_EQ(c.cp_Weights[1][0], 2.0);
            EXPECT_EQ(c.cp_Points[1][1].x, 1.0);
            EXPECT_EQ(c.cp_Points[1][1].z, 7.0);
            break;
        }
        FreeDXFDrawing(&target);
    }
}

TEST(CopyItem, ACompositeWithoutPoolCarriesNoMembers)
{
    Drawing source;
    ItemRec* composite = make_composite(source.pool(), DXFCompositeRuled);
    // Without a pool the composite copy keeps its kind but no members and no inner array, so it is
    // a single block released with FreeVec.
    ItemRec* copy = CopyItem(composite, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->it_Composite.cp_Outer.ib_N, 0);
    EXPECT_EQ(copy->it_Composite.cp_Outer.ib_Items, nullptr);
    EXPECT_EQ(copy->it_Composite.cp_NumInner, 0);
    EXPECT_EQ(copy->it_Composite.cp_Inner, nullptr);
    EXPECT_EQ(copy->it_Composite.cp_List1.ib_Items, nullptr);
    EXPECT_EQ(copy->it_Composite.cp_Kind, DXFCompositeRuled);
    FreeVec(copy);
}

TEST(CopyItem, FailsCleanly)
{
    Drawing drawing;
    // A null source yields null.
    EXPECT_EQ(CopyItem(nullptr, drawing.pool()), nullptr);
    ItemRec* text = halvern_test::make_text(drawing.pool(), "Hello");
    halvern_test::set_comments(text, drawing.pool(), {"UID=9"});
    {
        // The heap copy is made with a single allocation here, so failing the first allocation
        // makes the whole copy fail and return null.
        FailingAllocations failing(0, 1);
        EXPECT_EQ(CopyItem(text, nullptr), nullptr);
    }
    // A pool that cannot grow cannot take the copy either.
    alignas(8) unsigned char memory[160];
    // The fixed pool lives in the stack buffer above and is deleted before that buffer goes out of
    // scope.
    Pool* fixed = CreateFixedPool(memory, sizeof memory, PoolFixed);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(CopyItem(text, fixed), nullptr);
    DeletePool(fixed);
}

// ---- Vertex lists -----------------------------------------------------------------------

TEST(VertexList, GrowsByAHundredAndDropsWhatFindsNoRoom)
{
    VertexListRec list{};
    // DXFAddVertex takes x, y, bulge and flags and sets z to 0. The first vertex allocates room
    // for one hundred.
    DXFAddVertex(&list, 1, 2, 0.5, 3);
    ASSERT_EQ(list.vl_N, 1u);
    EXPECT_EQ(list.vl_Max, 100u);
    EXPECT_EQ(list.vl_Vertices[0].vx_Point.z, 0.0);
    EXPECT_EQ(list.vl_Vertices[0].vx_Bulge, 0.5);
    EXPECT_EQ(list.vl_Vertices[0].vx_Flags, 3u);
    for (int i = 1; i < 100; ++i)
        DXFAddVertex2(&list, i, 0, -i, 0, 0);
    EXPECT_EQ(list.vl_Max, 100u);
    {
        FailingAllocations failing(0, 1);
        // The list is full at 100, and the growth to 200 fails. The vertex is then dropped, since
        // this call reports nothing.
        DXFAddVertex(&list, 100, 0, 0, 0);
    }
    EXPECT_EQ(list.vl_N, 100u) << "dropped";
    // The next add grows the list by one hundred, to 200, and the earlier vertices keep their
    // values.
    DXFAddVertex2(&list, 100, 0, 5, 0, 0);
    EXPECT_EQ(list.vl_N, 101u);
    EXPECT_EQ(list.vl_Max, 200u);
    EXPECT_EQ(list.vl_Vertices[99].vx_Point.z, -99.0);
    EXPECT_EQ(list.vl_Vertices[100].vx_Point.z, 5.0);

    // Freeing resets the array, the count and the capacity, so the list can start over.
    DXFVertexListFree(&list);
    EXPECT_EQ(list.vl_Vertices, nullptr);
    EXPECT_EQ(list.vl_N, 0u);
    EXPECT_EQ(list.vl_Max, 0u);
    // Null lists are accepted by both calls and do nothing.
    DXFAddVertex(nullptr, 1, 1, 0, 0);
    DXFVertexListFree(nullptr);
}

TEST(VertexList, AppendingKeepsEveryVertexAndFallsBackOnTheHundreds)
{
    VertexListRec list{};
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(halvern::VertexListAppend(list, i, -i, 0.5 * i, 0.25, 1));
    ASSERT_EQ(list.vl_N, 1000u);
    EXPECT_GE(list.vl_Max, 1000u);
    for (uint32_t i = 0; i < list.vl_N; ++i) {
        const VertexRec& v = list.vl_Vertices[i];
        ASSERT_EQ(v.vx_Point.x, i);
        ASSERT_EQ(v.vx_Point.y, -static_cast<double>(i));
        ASSERT_EQ(v.vx_Point.z, 0.5 * i);
        ASSERT_EQ(v.vx_Bulge, 0.25);
        ASSERT_EQ(v.vx_Flags, 1u);
    }
    // Filled to the brim: the doubled array is refused, a hundred more is not.
    while (list.vl_N < list.vl_Max)
        halvern::VertexListAppend(list, 0, 0, 0, 0, 0);
    const uint32_t full = list.vl_Max;
    {
        FailingAllocations failing(0, 1);
        // The first allocation, the doubled array, fails, and the append then falls back to one
        // hundred more slots, which succeeds.
        EXPECT_TRUE(halvern::VertexListAppend(list, 7, 8, 9, 0, 0));
    }
    EXPECT_EQ(list.vl_Max, full + 100);
    EXPECT_EQ(list.vl_Vertices[full].vx_Point.x, 7.0);
    EXPECT_EQ(list.vl_Vertices[999].vx_Point.x, 999.0);
    {
        // Both the doubled array and the fallback fail, so the append returns false and the count
        // stays put.
        FailingAllocations failing(0, 2);
        while (list.vl_N < list.vl_Max)
            halvern::VertexListAppend(list, 0, 0, 0, 0, 0);
        EXPECT_FALSE(halvern::VertexListAppend(list, 1, 1, 1, 0, 0)) << "no room at all";
    }
    EXPECT_EQ(list.vl_N, full + 100);
    DXFVertexListFree(&list);
}

// ---- Group look-up ----------------------------------------------------------------------

class Groups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Holds DXFGroupRec code/value pairs.
        pairs = PagedArrayCreate(sizeof(DXFGroupRec), 8);
        ASSERT_NE(pairs, nullptr);
        // Pairs by index: 0 is code 0 "LINE", 1 is code 8 "WALLS", 2 is code 10 "1.5", 3 is code 8
        // "DOORS", and 4 is code 1 with a long value.
        for (DXFGroupRec group : {DXFGroupRec{0, text("LINE")}, DXFGroupRec{8, text("WALLS")},
                                  DXFGroupRec{10, text("1.5")}, DXFGroupRec{8, text("DOORS")},
                                  DXFGroupRec{1, text("A long value of the group")}})
            ASSERT_GT(PagedArrayAdd(pairs, &group), 0);
    }
    void TearDown() override { PagedArrayDelete(pairs); }

    // Keeps each value string alive in the fixture and returns a pointer into it for the group to
    // hold.
    char* text(const char* value)
    {
        values.emplace_back(value);
        return values.back().data();
    }

    PagedArray* pairs = nullptr;
    std::deque<std::string> values; // a deque never moves the strings the groups point at
};

TEST_F(Groups, FindsTheFirstOccurrenceAtOrAfterTheStart)
{
    struct Row {
        int32_t code;
        int32_t start;
        int32_t index;
        const char* value;
    };
    // The search includes the start index. From 2, code 8 skips WALLS and finds DOORS at 3. A
    // start of -5 searches from the beginning. A missing code or a start past the end returns -1
    // and clears the buffer, which is why "stale" must turn into "".
    const Row rows[] = {
        {8, 0, 1, "WALLS"}, {8, 1, 1, "WALLS"}, {8, 2, 3, "DOORS"}, {8, 4, -1, ""},
        {0, 0, 0, "LINE"},  {10, -5, 2, "1.5"}, {62, 0, -1, ""},    {8, 99, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " from " + std::to_string(row.start));
        char value[32];
        std::strcpy(value, "stale");
        EXPECT_EQ(DXFFindGroup(pairs, row.code, row.start, value, sizeof value), row.index);
        EXPECT_STREQ(value, row.value);
    }
}

TEST_F(Groups, CutsTheValueToTheCallersBuffer)
{
    char small[8];
    std::memset(small, 'x', sizeof small);
    // The value is cut to the buffer size minus one, seven characters, and terminated, so "A long
    // " is left.
    EXPECT_EQ(DXFFindGroup(pairs, 1, 0, small, sizeof small), 4);
    EXPECT_STREQ(small, "A long ");

    char one[1] = {'x'};
    // A one-byte buffer has room only for the terminator, yet the index is still returned.
    EXPECT_EQ(DXFFindGroup(pairs, 1, 0, one, sizeof one), 4);
    EXPECT_EQ(one[0], '\0');
    // A null buffer of size 0 asks only for the index.
    EXPECT_EQ(DXFFindGroup(pairs, 8, 0, nullptr, 0), 1) << "the index alone";

    char value[8] = "stale";
    // A null pair array finds nothing, returns -1 and still clears the caller's buffer.
    EXPECT_EQ(DXFFindGroup(nullptr, 8, 0, value, sizeof value), -1);
    EXPECT_STREQ(value, "");
}

}

}
