/*
 * Tests the drawing record and its helpers: setting up, filling and releasing a drawing, mapping
 * between drawing units and view-port pixels, finding items by id or by UID comment, highlighting
 * inserts, contours and items, and the strings the shared library exports. Most tests build a
 * drawing through the Drawing fixture; the record tests call NewDXFDrawing and FreeDXFDrawing
 * directly and compare live memory blocks before and after. The fill helper populates every table
 * the release frees, so a release followed by a second fill shows that a freed drawing can be
 * reused without a new set-up and that ids continue.
 */
#include "halvern/halvern.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "test_support/drawing_fixture.h"
#include "osmark/memory.h"
#include "osmark/testing.h"
#include "test_support/osmark_blocks.h"

namespace drawing_tests {

namespace {

using halvern_test::Drawing;

using test_support::live_blocks;

TEST(DrawingRecord, NewDrawingSetsGrowStepsAndLabelOrderOverAnyOldContents)
{
    DXFDrawingRec drawing;
    // A byte pattern in every field shows which fields NewDXFDrawing sets instead of relying on
    // zeroed memory; it must return its argument.
    std::memset(&drawing, 0xA5, sizeof drawing);
    EXPECT_EQ(NewDXFDrawing(&drawing), &drawing);

    // Grow steps: 10 line types, 25 layers, 50 block identifiers, and 5000 items for entities and
    // for block items each.
    EXPECT_EQ(drawing.dxf_LineTypeTable.lt_Size, 10);
    EXPECT_EQ(drawing.dxf_LayerTable.lt_Size, 25);
    EXPECT_EQ(drawing.dxf_BlockIdentifierBuffer.bib_Size, 50);
    EXPECT_EQ(drawing.dxf_ItemBuffer.ib_Size, 5000);
    EXPECT_EQ(drawing.dxf_BlockItemBuffer.ib_Size, 5000);
    const int32_t order[5] = {1, 2, 3, 4, 0};
    EXPECT_EQ(std::memcmp(drawing.dxf_LabelPlace, order, sizeof order), 0);

    // Tables start empty with no storage; pool, last id, device and item flags (entry 29 checked)
    // are cleared.
    EXPECT_EQ(drawing.dxf_LayerTable.lt_Max, 0);
    EXPECT_EQ(drawing.dxf_LayerTable.lt_Layers, nullptr);
    EXPECT_EQ(drawing.dxf_ItemBuffer.ib_Items, nullptr);
    EXPECT_EQ(drawing.dxf_Pool, nullptr);
    EXPECT_EQ(drawing.dxf_LastID, 0u);
    EXPECT_EQ(drawing.dxf_Device, nullptr);
    EXPECT_EQ(drawing.dxf_ItemFlags[29], 0u);

    // Ids count up from the last id, so a new drawing's first id is 1; a null drawing gives 0.
    EXPECT_EQ(GetUniqueDXFID(&drawing), 1u);
    EXPECT_EQ(GetUniqueDXFID(&drawing), 2u);
    EXPECT_EQ(GetUniqueDXFID(nullptr), 0u);
    FreeDXFDrawing(&drawing);
}

TEST(DrawingRecord, SetBlockLabelOrderStoresTheFiveCodesInOrder)
{
    Drawing drawing;
    // Returns the drawing it changed, or null for a null drawing.
    EXPECT_EQ(SetBlockLabelOrder(drawing.get(), 4, 0, 3, 1, 2), drawing.get());
    const int32_t order[5] = {4, 0, 3, 1, 2};
    EXPECT_EQ(std::memcmp(drawing->dxf_LabelPlace, order, sizeof order), 0);
    EXPECT_EQ(SetBlockLabelOrder(nullptr, 1, 2, 3, 4, 0), nullptr);
}

// Fills every part of a drawing that FreeDXFDrawing owns.
void fill(DXFDrawingRec* drawing)
{
    // The pool is null after NewDXFDrawing and after FreeDXFDrawing, so each fill creates one
    // here.
    if (drawing->dxf_Pool == nullptr)
        drawing->dxf_Pool = CreatePool(8192, 4096);
    Pool* pool = drawing->dxf_Pool;
    // The first new layer and the first new line type come back as index 1, and the line type is
    // then reached through that index.
    ASSERT_EQ(GetLayer(&drawing->dxf_LayerTable, "WALLS"), 1);
    const int32_t dashed = GetLineType(&drawing->dxf_LineTypeTable, "DASHED");
    ASSERT_EQ(dashed, 1);
    LineTypeDataRec* line_type = drawing->dxf_LineTypeTable.lt_LineTypes[dashed];
    // Description and segments are allocations of their own hung on the line type, so the release
    // must free them too.
    line_type->ld_Description = static_cast<char*>(AllocVec(16));
    std::strcpy(line_type->ld_Description, "__ __ __");
    line_type->ld_NSegments = 2;
    line_type->ld_Segments = static_cast<double*>(AllocVec(2 * sizeof(double)));
    line_type->ld_Segments[0] = 0.5;
    line_type->ld_Segments[1] = -0.25;

    ASSERT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, "DOOR", 0, 0), 1);
    BlockIdentifierRec* door = drawing->dxf_BlockIdentifierBuffer.bib_Blocks[0];
    door->bi_Label = AllocStr(0, "Door");
    door->bi_LabelAttr.df_Name = AllocStr(0, "Arial");

    // A block of three items, then a text and an insert: five AddItem calls in all, each of which
    // assigns the next id.
    ItemRec* block = CreateItem(DXFItemBlock, 0, 0, 0, 0, pool);
    ItemRec* member = halvern_test::make_line(pool, 0, 0, 1, 1);
    ItemRec* end = CreateItem(DXFItemEndBlock, 0, 0, 0, 0, pool);
    ASSERT_EQ(AddItem(drawing, &drawing->dxf_BlockItemBuffer, block), 1);
    ASSERT_EQ(AddItem(drawing, &drawing->dxf_BlockItemBuffer, member), 1);
    ASSERT_EQ(AddItem(drawing, &drawing->dxf_BlockItemBuffer, end), 1);
    ItemRec* text = halvern_test::make_text(pool, "label");
    halvern_test::set_comments(text, pool, {"UID=5"});
    ASSERT_EQ(AddItem(drawing, &drawing->dxf_ItemBuffer, text), 1);
    ASSERT_EQ(AddItem(drawing, &drawing->dxf_ItemBuffer,
                      halvern_test::make_insert(pool, door->bi_Name, 0)),
              1);

    // Contour storage for 20 with one in use, and a block stack allocation, which the release must
    // free and clear.
    drawing->dxf_ContourTable.ct_Contours =
        static_cast<ContourDataRec*>(AllocVec(20 * sizeof(ContourDataRec)));
    drawing->dxf_ContourTable.ct_Max = 20;
    drawing->dxf_ContourTable.ct_N = 1;
    drawing->dxf_BlockStack = static_cast<DXFBlockStackFrame*>(AllocVec(256));
}

TEST(DrawingRecord, FreeReleasesEverythingKeepsTheSettingsAndCanBeFilledAgain)
{
    const uint32_t live_before = live_blocks();
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    SetBlockLabelOrder(&drawing, 2, 3, 4, 0, 1);
    drawing.dxf_Flags = DXFDrawMonochrome;
    drawing.dxf_ItemFlags[DXFItemText] = DXF_ITEM_TYPE_HIDDEN;
    drawing.dxf_ViewSize = RectangleRec{0, 0, 100, 100};
    SetDXFDrawingSize(&drawing, 0, 0, 200, 100);

    fill(&drawing);
    // An ASSERT inside fill only returns from fill, so the test stops here if one failed.
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t last_id = drawing.dxf_LastID;
    // The five AddItem calls gave ids 1 to 5.
    EXPECT_EQ(last_id, 5u);
    FreeDXFDrawing(&drawing);

    EXPECT_EQ(drawing.dxf_Pool, nullptr);
    EXPECT_EQ(drawing.dxf_LayerTable.lt_Layers, nullptr);
    EXPECT_EQ(drawing.dxf_LayerTable.lt_N, 0);
    EXPECT_EQ(drawing.dxf_LayerTable.lt_Max, 0);
    EXPECT_EQ(drawing.dxf_LineTypeTable.lt_LineTypes, nullptr);
    EXPECT_EQ(drawing.dxf_BlockIdentifierBuffer.bib_Blocks, nullptr);
    EXPECT_EQ(drawing.dxf_ItemBuffer.ib_Items, nullptr);
    EXPECT_EQ(drawing.dxf_ItemBuffer.ib_N, 0);
    EXPECT_EQ(drawing.dxf_BlockItemBuffer.ib_Max, 0);
    EXPECT_EQ(drawing.dxf_ContourTable.ct_Contours, nullptr);
    EXPECT_EQ(drawing.dxf_ContourTable.ct_N, 0);
    EXPECT_EQ(drawing.dxf_ContourTable.ct_Max, 0);
    EXPECT_EQ(drawing.dxf_BlockStack, nullptr);
    // live_blocks counts allocations still held; equality shows nothing the drawing owned is left.
    EXPECT_EQ(live_blocks(), live_before) << "every block of the drawing was freed";

    // The settings stay.
    EXPECT_EQ(drawing.dxf_LastID, last_id);
    EXPECT_EQ(drawing.dxf_LayerTable.lt_Size, 25);
    EXPECT_EQ(drawing.dxf_ItemBuffer.ib_Size, 5000);
    EXPECT_EQ(drawing.dxf_LabelPlace[0], 2);
    EXPECT_EQ(drawing.dxf_Flags, static_cast<uint32_t>(DXFDrawMonochrome));
    EXPECT_EQ(drawing.dxf_ItemFlags[DXFItemText], DXF_ITEM_TYPE_HIDDEN);
    // View 100 by 100 over window 200 by 100 gave 100 / 200 = 0.5, and the scale survives the
    // release.
    EXPECT_DOUBLE_EQ(drawing.dxf_XScale, 0.5);

    // Filled again without a new set-up: ids go on from the old last id.
    fill(&drawing);
    ASSERT_FALSE(HasFatalFailure());
    // The first item of the second fill gets id 6 and the fifth gets 10, twice the old last id.
    EXPECT_EQ(drawing.dxf_BlockItemBuffer.ib_Items[0]->it_Header.ih_ID, last_id + 1);
    EXPECT_EQ(drawing.dxf_LastID, 2 * last_id);
    FreeDXFDrawing(&drawing);
    FreeDXFDrawing(&drawing); // a second release finds nothing left to free
    EXPECT_EQ(live_blocks(), live_before);
}

// ---- View-port mapping ---------------------------------------------------------------

struct MappingCase {
    const char* name;
    RectangleRec view;
    double min_x, min_y, max_x, max_y;
    double scale;
    int32_t x_offset, y_offset;
};

TEST(ViewMapping, SetDrawingSizeFitsOneScaleAndCentresTheOtherAxis)
{
    // Scale is the smaller pixels-per-unit of the two axes, 0 where the window is empty or
    // inverted: the odd case gives min(101 / 10, 51 / 10) = 5.1, the half case min(20 / 0.5, 7 /
    // 1) = 7.
    const MappingCase cases[] = {
        // Twice as wide as high in a square: x fills, y is centred (50 of 100 pixels).
        {"wide window", {0, 0, 100, 100}, 0, 0, 200, 100, 0.5, 0, -25},
        {"tall window", {0, 0, 100, 100}, 10, 20, 110, 220, 0.5, 25, 0},
        {"view given backwards", {100, 100, 0, 0}, 0, 0, 200, 100, 0.5, 0, -25},
        {"offset view", {20, 10, 120, 110}, -50, -50, 150, 50, 0.5, 20, -15},
        // 101 / 2 = 50 and 51 / 2 = 25: both halves truncate.
        {"odd pixel counts", {0, 0, 101, 51}, 0, 0, 10, 10, 5.1, 25, 0},
        // 0.5 * 7 = 3.5 rounds to 3, not 4: the offset is 10 - 1.
        {"exact half rounds toward zero", {0, 0, 20, 7}, 0, 0, 0.5, 1, 7.0, 9, 0},
        // A zero width gives scale 0 on x, which then holds for both axes.
        {"zero-width window", {0, 0, 100, 100}, 5, 0, 5, 100, 0.0, 0, -50},
        {"inverted window", {0, 0, 100, 100}, 10, 10, 0, 0, 0.0, 0, -50},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        DXFDrawingRec drawing;
        NewDXFDrawing(&drawing);
        drawing.dxf_ViewSize = c.view;
        SetDXFDrawingSize(&drawing, c.min_x, c.min_y, c.max_x, c.max_y);
        EXPECT_DOUBLE_EQ(drawing.dxf_XScale, c.scale);
        EXPECT_DOUBLE_EQ(drawing.dxf_YScale, c.scale);
        // Offsets include the view's origin: the offset view gets x 20, its MinX, and y 10 - 25 =
        // -15.
        EXPECT_EQ(drawing.dxf_XOffset, c.x_offset);
        EXPECT_EQ(drawing.dxf_YOffset, c.y_offset);
        // A view given backwards comes out sorted.
        EXPECT_LE(drawing.dxf_ViewSize.MinX, drawing.dxf_ViewSize.MaxX);
        EXPECT_LE(drawing.dxf_ViewSize.MinY, drawing.dxf_ViewSize.MaxY);
        // The window is stored as given, unsorted.
        EXPECT_EQ(drawing.dxf_DrwgSize.min.x, c.min_x);
        EXPECT_EQ(drawing.dxf_DrwgSize.max.y, c.max_y);
    }
    // A null drawing must simply return.
    SetDXFDrawingSize(nullptr, 0, 0, 1, 1);
}

struct PointCase {
    const char* name;
    double x, y;
    double pixel_x, pixel_y;
};

TEST(ViewMapping, DrawingToViewPortTruncatesAndFlipsY)
{
    // The wide-window mapping: scale 0.5, x offset 0, y offset -25, 100 pixels high.
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    drawing.dxf_ViewSize = RectangleRec{0, 0, 100, 100};
    SetDXFDrawingSize(&drawing, 0, 0, 200, 100);

    // The expected pixels fit x = truncated 0.5 x and y = 75 minus truncated 0.5 y: 21.8 gives
    // 10.9 and so 10, y 1.9 gives 0.95 and so row 75, and y -100 gives 75 + 50 = 125.
    const PointCase cases[] = {
        {"lower-left corner", 0, 0, 0, 75},       {"upper-right corner", 200, 100, 100, 25},
        {"10.9 pixels give 10", 21.8, 0, 10, 75}, {"-10.9 pixels give -10", -21.8, 0, -10, 75},
        {"y within a pixel", 0, 1.9, 0, 75},      {"outside the window", 400, -100, 200, 125},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        double x = c.x;
        double y = c.y;
        DXFDrawingToViewPort(&drawing, &x, &y);
        EXPECT_EQ(x, c.pixel_x);
        EXPECT_EQ(y, c.pixel_y);
    }

    // Null coordinate pointers or a null drawing leave both values untouched, in either direction.
    double x = 3;
    double y = 4;
    DXFDrawingToViewPort(&drawing, &x, nullptr);
    DXFDrawingToViewPort(nullptr, &x, &y);
    ViewPortToDXFDrawing(&drawing, nullptr, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

TEST(ViewMapping, APointOnThePixelGridRoundTrips)
{
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    // View 400 by 300 at (10, 20) over window 200 by 100: scale min(2, 3) = 2.
    drawing.dxf_ViewSize = RectangleRec{10, 20, 410, 320};
    SetDXFDrawingSize(&drawing, -100, -50, 100, 50);
    ASSERT_DOUBLE_EQ(drawing.dxf_XScale, 2.0);

    double x = 40.5;
    double y = -12.5;
    DXFDrawingToViewPort(&drawing, &x, &y);
    // (40.5 + 100) × 2 = 281 plus the view's MinX of 10 is 291, a whole pixel, so the way back is
    // exact.
    EXPECT_EQ(x, 291.0);
    ViewPortToDXFDrawing(&drawing, &x, &y);
    EXPECT_DOUBLE_EQ(x, 40.5);
    EXPECT_DOUBLE_EQ(y, -12.5);

    // Between pixels the way back gives the position of the pixel, which lies toward
    // the window's lower-left corner (here 74.6 pixels up became 74).
    x = 40.7;
    y = -12.7;
    DXFDrawingToViewPort(&drawing, &x, &y);
    ViewPortToDXFDrawing(&drawing, &x, &y);
    EXPECT_DOUBLE_EQ(x, 40.5);
    EXPECT_DOUBLE_EQ(y, -13.0);
}

TEST(ViewMapping, ViewPortToDrawingGivesZeroWithoutAScale)
{
    // A new drawing has no scale, so both coordinates map to 0.
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    drawing.dxf_DrwgSize = Rectangle2DRec{{5, 5}, {10, 10}};
    double x = 30;
    double y = 40;
    ViewPortToDXFDrawing(&drawing, &x, &y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);

    // A scale that is not a number maps nothing back either.
    for (const double broken :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        drawing.dxf_XScale = broken;
        drawing.dxf_YScale = 1.0;
        x = 30;
        y = 40;
        ViewPortToDXFDrawing(&drawing, &x, &y);
        EXPECT_EQ(x, 0.0);
        // Each axis is judged alone: x gives 0 for the broken scale while y still maps at scale 1,
        // to 5 - 40.
        EXPECT_DOUBLE_EQ(y, 5 - 40);
    }

    // A tiny scale is the honest scale of a large drawing (240 pixels over 1e9 units):
    // it maps back like any other.
    drawing.dxf_XScale = 2.4e-7;
    drawing.dxf_YScale = 2.4e-7;
    x = 24;
    y = 0;
    ViewPortToDXFDrawing(&drawing, &x, &y);
    // 24 / 2.4e-7 = 1e8 units from the window's min x of 5; y 0 maps to the min y of 5.
    EXPECT_DOUBLE_EQ(x, 1e8 + 5);
    EXPECT_DOUBLE_EQ(y, 5);
}

TEST(ViewMapping, MapPointScalesRotatesThenOffsets)
{
    const Point2DRec offset{1, 1};
    const Point2DRec scale{2, 3};
    int handle = 0;
    double x = 1;
    double y = 1;
    // (1, 1) scaled by (2, 3) is (2, 3), turned with 0.0 and 1.0 acting as cosine and sine to (-3,
    // 2), then moved by (1, 1) to (-2, 3).
    DXFMapPoint(&handle, &offset, &scale, 0.0, 1.0, &x, &y); // a quarter turn
    EXPECT_DOUBLE_EQ(x, -2);
    EXPECT_DOUBLE_EQ(y, 3);

    x = 1;
    y = 2;
    // Null offset and scale with no turn leave the point as it was.
    DXFMapPoint(&handle, nullptr, nullptr, 1.0, 0.0, &x, &y);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 2);

    // A null handle or a null y pointer leaves x unchanged.
    DXFMapPoint(nullptr, &offset, &scale, 0.0, 1.0, &x, &y);
    DXFMapPoint(&handle, &offset, &scale, 0.0, 1.0, &x, nullptr);
    EXPECT_DOUBLE_EQ(x, 1);
}

// ---- Look-ups ---------------------------------------------------------------------------

TEST(DrawingLookup, ItemsByIdSearchBlockItemsFirst)
{
    Drawing drawing;
    ItemRec* entity = halvern_test::make_line(drawing.pool(), 0, 0, 1, 0);
    ItemRec* entity2 = halvern_test::make_line(drawing.pool(), 1, 0, 2, 0);
    ItemRec* member = halvern_test::make_line(drawing.pool(), 0, 0, 0, 1);
    // Ids are set by hand after creation so that an entity and a block item share id 7.
    entity->it_Header.ih_ID = 7;
    member->it_Header.ih_ID = 7;
    entity2->it_Header.ih_ID = 8;
    EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, entity), 1);
    EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, entity2), 1);
    EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_BlockItemBuffer, member), 1);

    // Block items are searched before entities, so id 7 finds the block item.
    EXPECT_EQ(GetDXFItem(drawing.get(), 7), member);
    EXPECT_EQ(GetDXFItem(drawing.get(), 8), entity2);
    EXPECT_EQ(GetDXFItem(drawing.get(), 9), nullptr);
    EXPECT_EQ(GetDXFItem(nullptr, 7), nullptr);

    // The id 7 is found among the block items first, where it is the last item.
    EXPECT_EQ(GetNextDXFItem(drawing.get(), 7), nullptr);
    EXPECT_EQ(GetNextDXFItem(drawing.get(), 8), nullptr);
    member->it_Header.ih_ID = 3;
    // With the block item renumbered, 7 is found among the entities and the entity after it is
    // returned.
    EXPECT_EQ(GetNextDXFItem(drawing.get(), 7), entity2);
    EXPECT_EQ(GetNextDXFItem(drawing.get(), 12), nullptr);
}

struct UidCase {
    const char* name;
    std::initializer_list<const char*> lines;
    const char* uid; // nullptr: none
};

TEST(DrawingLookup, UidIsTheTextAfterTheFirstUidLineInAnyCase)
{
    Drawing drawing;
    // Lines are checked in order for a case-insensitive "UID=" prefix; the result is the rest of
    // that line, empty if nothing follows the sign, and null when no line matches.
    const UidCase cases[] = {
        {"upper case", {"UID=42"}, "42"},
        {"lower case after another line", {"NAME=x", "uid=42"}, "42"},
        {"mixed case, first line wins", {"uId=7", "UID=8"}, "7"},
        {"no equals sign", {"UID42"}, nullptr},
        {"too short", {"UI"}, nullptr},
        {"empty value", {"Uid="}, ""},
    };
    for (const UidCase& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRec* item = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
        halvern_test::set_comments(item, drawing.pool(), c.lines);
        const char* uid = GetDXFUID(item);
        if (c.uid == nullptr) {
            EXPECT_EQ(uid, nullptr);
        } else {
            ASSERT_NE(uid, nullptr);
            EXPECT_STREQ(uid, c.uid);
            EXPECT_EQ(uid[-1], '=') << "the result points into the comment line";
        }
    }
    ItemRec* bare = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
    EXPECT_EQ(GetDXFUID(bare), nullptr);
    EXPECT_EQ(GetDXFUID(nullptr), nullptr);
}

// ---- Highlighting -----------------------------------------------------------------------

class Highlight : public ::testing::Test {
protected:
    // Registers block Door and takes the name the buffer stores for both inserts: one among block
    // items, one among entities, and a line on contour 3.
    void SetUp() override
    {
        EXPECT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, "Door", 0, 0), 1);
        IsBlockKnown(&drawing->dxf_BlockIdentifierBuffer, "Door", &door_name, nullptr);
        nested = halvern_test::make_insert(drawing.pool(), door_name, 0);
        top = halvern_test::make_insert(drawing.pool(), door_name, 0);
        line = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
        line->it_Header.ih_ContourID = 3;
        EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_BlockItemBuffer, nested), 1);
        EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, top), 1);
        EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, line), 1);
    }

    // True when the item carries the highlight flag.
    static bool lit(const ItemRec* item)
    {
        return (item->it_Header.ih_Flags & DXFItemHighlighted) != 0;
    }

    Drawing drawing;
    char* door_name = nullptr;
    ItemRec* nested = nullptr;
    ItemRec* top = nullptr;
    ItemRec* line = nullptr;
};

TEST_F(Highlight, ByBlockNameMatchesInsertsInAnyCaseOnce)
{
    // The name match ignores case and marks both inserts; 1 says something changed, and a later
    // call that finds them already lit gives 0.
    EXPECT_EQ(HighlightDXF(drawing.get(), "DOOR", nullptr, line), 1);
    EXPECT_TRUE(lit(nested));
    EXPECT_TRUE(lit(top));
    EXPECT_FALSE(lit(line)) << "the block name is the selector; the item is not used";
    EXPECT_EQ(HighlightDXF(drawing.get(), "door", nullptr, nullptr), 0) << "already highlighted";
    EXPECT_EQ(HighlightDXF(drawing.get(), "Window", nullptr, nullptr), 0);

    // Clearing gives 1 when it removed any highlight and 0 once there is none.
    EXPECT_EQ(ClearDXFHighlight(drawing.get()), 1);
    EXPECT_FALSE(lit(nested));
    EXPECT_EQ(ClearDXFHighlight(drawing.get()), 0);
}

TEST_F(Highlight, ByPointerTakesOnlyStoredItems)
{
    // The second argument must be an insert and the third an item; either is highlighted only if
    // the drawing stores it, and a call that changes nothing gives 0.
    EXPECT_EQ(HighlightDXF(drawing.get(), nullptr, line, nullptr), 0) << "not an INSERT";
    EXPECT_EQ(HighlightDXF(drawing.get(), nullptr, top, line), 1);
    EXPECT_TRUE(lit(top));
    EXPECT_FALSE(lit(line));
    EXPECT_FALSE(lit(nested));
    EXPECT_EQ(HighlightDXF(drawing.get(), nullptr, nullptr, line), 1);
    EXPECT_EQ(HighlightDXF(drawing.get(), nullptr, nullptr, line), 0);

    ItemRec* stranger = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
    EXPECT_EQ(HighlightDXF(drawing.get(), nullptr, nullptr, stranger), 0);
    EXPECT_FALSE(lit(stranger));
    EXPECT_EQ(HighlightDXF(drawing.get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(HighlightDXF(nullptr, "Door", nullptr, nullptr), 0);
}

TEST_F(Highlight, ContourAndColour)
{
    // Highlights the items on contour 3 only; a repeat or an unknown contour gives 0.
    EXPECT_EQ(HighlightDXFContour(drawing.get(), 3), 1);
    EXPECT_TRUE(lit(line));
    EXPECT_FALSE(lit(top));
    EXPECT_EQ(HighlightDXFContour(drawing.get(), 3), 0);
    EXPECT_EQ(HighlightDXFContour(drawing.get(), 4), 0);

    // Returns the previous colour, 0 on a new drawing and for a null drawing.
    EXPECT_EQ(SetDXFHighlightColour(drawing.get(), 0x0000FF), 0u);
    EXPECT_EQ(SetDXFHighlightColour(drawing.get(), 0x00FF00), 0x0000FFu);
    EXPECT_EQ(drawing->dxf_HighlightColour, 0x00FF00u);
    EXPECT_EQ(SetDXFHighlightColour(nullptr, 1), 0u);
}

// ---- Library --------------------------------------------------------------------------

TEST(HalvernLibrary, ExportsItsOwnVersionStrings)
{
    // The tests run on the library's static twin; the shared library lies beside the
    // program, and its exports are what other programs see. Osmark exports strings
    // of the same names, so look in Halvern itself.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    // The library file is looked for in the directory of the running program, read from
    // /proc/self/exe.
    const std::string path = program.substr(0, program.rfind('/') + 1) + "libhalvern.so";
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_NE(dlsym(library, "NewDXFDrawing"), nullptr);
    const auto* title = static_cast<const char*>(dlsym(library, "Application_Title"));
    const auto* version = static_cast<const char*>(dlsym(library, "Application_Version"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(version, nullptr);
    // The title must start with "Halvern ".
    EXPECT_EQ(std::string(title).rfind("Halvern ", 0), 0u);
    EXPECT_EQ(version[0], '\0') << "one NUL byte leads the version string";
    const std::string text = version + 1;
    // After the leading NUL the version text starts with "$VER: ", the title and " (" and ends
    // with ")".
    EXPECT_EQ(text.rfind("$VER: " + std::string(title) + " (", 0), 0u) << text;
    EXPECT_EQ(text.back(), ')');
    for (const char* name :
         {"Application_Copyright", "Application_Author", "Application_Description"}) {
        // Each of these strings must exist and be non-empty.
        const auto* value = static_cast<const char*>(dlsym(library, name));
        ASSERT_NE(value, nullptr) << name;
        EXPECT_NE(value[0], '\0') << name;
    }
    // Internals stay inside: the reader's helpers are C++ and not exported; its line
    // counter is, for callers that say where a damaged file broke off.
    EXPECT_EQ(dlsym(library, "DXFDetectBinary"), nullptr);
    EXPECT_NE(dlsym(library, "DXFLineCounter"), nullptr);
    dlclose(library);
}

}

}
