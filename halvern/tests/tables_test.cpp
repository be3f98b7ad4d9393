/*
 * Tests the layer table, the line type table, the block identifier buffer and the name index built
 * over a table. Each test takes a fresh drawing from the Tables fixture and adds names through
 * GetLayer, GetLineType or AddBlockIdentifier. It then checks the indices returned, the counts and
 * capacities, and that entries keep their addresses while the pointer arrays grow.
 * FailingAllocations makes chosen allocations fail, so the tests can see what a table holds after
 * a refused request. The TableNameIndex tests check that its hash folds ASCII case while find
 * still compares names exactly.
 */
#include "halvern/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvern/drawing.h"
#include "model/table_name_index.h"
#include "osmark/memory.h"
#include "osmark/testing.h"
#include "test_support/drawing_fixture.h"

namespace tables_tests {

namespace {

// A drawing's tables, empty as NewDXFDrawing leaves them, released at the end.
struct Tables {
    // Starts zeroed. NewDXFDrawing fills it in the constructor and FreeDXFDrawing releases it in
    // the destructor, so whatever a test adds to the tables is released when the test ends.
    DXFDrawingRec drawing{};
    Tables() { NewDXFDrawing(&drawing); }
    ~Tables() { FreeDXFDrawing(&drawing); }
    LayerTableRec* layers() { return &drawing.dxf_LayerTable; }
    LineTypeTableRec* line_types() { return &drawing.dxf_LineTypeTable; }
    BlockIdentifierBufferRec* blocks() { return &drawing.dxf_BlockIdentifierBuffer; }
};

using halvern_test::FailingAllocations;

TEST(LayerTable, FirstLayerGetsIndexOneAfterTheAutomaticLayer)
{
    Tables tables;
    // On an empty table the first call also makes entry 0, the automatic layer with the empty
    // name, so WALLS lands at 1 and the pointer array starts with room for 25.
    EXPECT_EQ(GetLayer(tables.layers(), "WALLS"), 1);
    ASSERT_EQ(tables.layers()->lt_N, 2);
    EXPECT_EQ(tables.layers()->lt_Max, 25);

    const LayerDataRec* automatic = tables.layers()->lt_Layers[0];
    EXPECT_STREQ(automatic->ld_Name, "");
    EXPECT_EQ(automatic->ld_Colour, 0u);
    EXPECT_EQ(automatic->ld_Flags, 0u);
    EXPECT_EQ(automatic->ld_LineType, 0);

    const LayerDataRec* walls = tables.layers()->lt_Layers[1];
    EXPECT_STREQ(walls->ld_Name, "WALLS");
    // The name pointer equals the address just past the entry, so the name lives in the same block
    // as the entry.
    EXPECT_EQ(walls->ld_Name, reinterpret_cast<const char*>(walls + 1))
        << "name kept with the entry";
    // A new named layer is expected to get colour 4 and line type 0.
    EXPECT_EQ(walls->ld_Colour, 4u);
    EXPECT_EQ(walls->ld_LineType, 0);
    EXPECT_EQ(walls->ld_Flags, 0u);
}

TEST(LayerTable, LookupIsExactAndReturnsTheExistingIndex)
{
    Tables tables;
    struct Row {
        const char* name;
        int32_t index;
    };
    // Names compare exactly. Walls and the trailing-space walls each get an entry of their own, a
    // repeated name returns its first index, and the empty name finds entry 0, which leaves 4
    // entries.
    const Row rows[] = {
        {"WALLS", 1}, {"Walls", 2}, {"WALLS", 1}, {"", 0}, {"walls ", 3}, {"Walls", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("layer '") + row.name + "'");
        EXPECT_EQ(GetLayer(tables.layers(), row.name), row.index);
    }
    EXPECT_EQ(tables.layers()->lt_N, 4);
}

TEST(LayerTable, GrowingKeepsEveryEntryWhereItWas)
{
    Tables tables;
    std::vector<const LayerDataRec*> entries;
    // Entries 1 to 24 plus entry 0 fill all 25 slots.
    for (int i = 1; i <= 24; ++i)
        ASSERT_EQ(GetLayer(tables.layers(), ("L" + std::to_string(i)).c_str()), i);
    ASSERT_EQ(tables.layers()->lt_Max, 25);
    for (int i = 0; i < 25; ++i)
        entries.push_back(tables.layers()->lt_Layers[i]);
    const char* name_of_first = entries[1]->ld_Name;

    // The 26th entry, counting entry 0, needs a larger pointer array.
    EXPECT_EQ(GetLayer(tables.layers(), "L25"), 25);
    EXPECT_EQ(tables.layers()->lt_Max, 50);
    // Growing to 50 replaces only the pointer array. Each entry and its name keep their addresses,
    // so pointers held to entries stay valid.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(tables.layers()->lt_Layers[i], entries[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(tables.layers()->lt_Layers[1]->ld_Name, name_of_first);
}

TEST(LayerTable, WithoutMemoryTheAutomaticLayerIsTheAnswer)
{
    Tables tables;
    {
        FailingAllocations failing(0, 1); // the pointer array
        // With the pointer array refused, the call answers 0 and the table stays empty, with
        // lt_Max still 0.
        EXPECT_EQ(GetLayer(tables.layers(), "WALLS"), 0);
    }
    EXPECT_EQ(tables.layers()->lt_N, 0);
    EXPECT_EQ(tables.layers()->lt_Max, 0);
    {
        FailingAllocations failing(2, 1); // array and entry 0 succeed, the named entry fails
        EXPECT_EQ(GetLayer(tables.layers(), "WALLS"), 0);
    }
    EXPECT_EQ(tables.layers()->lt_N, 1) << "the grown array keeps its automatic entry";
    EXPECT_EQ(tables.layers()->lt_Max, 25);
    // Once allocations succeed again, WALLS is added at 1 after the kept entry 0.
    EXPECT_EQ(GetLayer(tables.layers(), "WALLS"), 1);
}

TEST(LineTypeTable, ByBlockIsNeverStoredAndByLayerIsAName)
{
    Tables tables;
    // BYBLOCK is answered with 0 without being stored, yet the empty table still gets entry 0 and
    // an array of 10.
    EXPECT_EQ(GetLineType(tables.line_types(), "BYBLOCK"), 0);
    ASSERT_EQ(tables.line_types()->lt_N, 1) << "an empty table still gets its entry 0";
    EXPECT_EQ(tables.line_types()->lt_Max, 10);
    const LineTypeDataRec* automatic = tables.line_types()->lt_LineTypes[0];
    EXPECT_STREQ(automatic->ld_Name, "");
    EXPECT_EQ(automatic->ld_Description, nullptr);
    EXPECT_EQ(automatic->ld_Segments, nullptr);
    EXPECT_EQ(automatic->ld_NSegments, 0);

    // BYLAYER is an ordinary name and takes the next index.
    EXPECT_EQ(GetLineType(tables.line_types(), "BYLAYER"), 1);
    EXPECT_EQ(GetLineType(tables.line_types(), "DASHED"), 2);
    EXPECT_EQ(GetLineType(tables.line_types(), "BYBLOCK"), 0);
    EXPECT_EQ(GetLineType(tables.line_types(), "ByBlock"), 3) << "only the exact name is special";
    EXPECT_EQ(GetLineType(tables.line_types(), "BYLAYER"), 1);
    EXPECT_EQ(tables.line_types()->lt_N, 4);
}

TEST(LineTypeTable, FreeingReleasesDescriptionsAndDashes)
{
    Tables tables;
    const int32_t index = GetLineType(tables.line_types(), "DASHED");
    LineTypeDataRec* dashed = tables.line_types()->lt_LineTypes[index];
    // The description and the dashes come from AllocStr and AllocVec, so FreeLineTypeTable has to
    // release them along with the entry.
    dashed->ld_Description = AllocStr(0, "__ __");
    dashed->ld_Segments = static_cast<double*>(AllocVec(2 * sizeof(double)));
    dashed->ld_NSegments = 2;

    EXPECT_EQ(FreeLineTypeTable(tables.line_types()), 0);
    EXPECT_EQ(tables.line_types()->lt_LineTypes, nullptr);
    EXPECT_EQ(tables.line_types()->lt_N, 0);
    EXPECT_EQ(tables.line_types()->lt_Max, 0);
    // Freeing clears the array, the count and the capacity, but lt_Size keeps 10, the size the
    // first array got.
    EXPECT_EQ(tables.line_types()->lt_Size, 10);
    EXPECT_EQ(FreeLineTypeTable(tables.line_types()), 0) << "an empty table is left alone";
    // The leak checker sees the description and the dashes if they were not freed.
}

TEST(BlockIdentifiers, AddingAnExistingNameReplacesIndexAndFlags)
{
    Tables tables;
    // The first add makes an array for 50 identifiers. A new identifier starts with no label and
    // no label attribute name.
    EXPECT_EQ(AddBlockIdentifier(tables.blocks(), "DOOR", -1, 0), 1);
    EXPECT_EQ(AddBlockIdentifier(tables.blocks(), "WINDOW", 4, 1), 1);
    ASSERT_EQ(tables.blocks()->bib_N, 2);
    EXPECT_EQ(tables.blocks()->bib_Max, 50);
    const BlockIdentifierRec* door = tables.blocks()->bib_Blocks[0];
    EXPECT_EQ(door->bi_Label, nullptr);
    EXPECT_EQ(door->bi_LabelAttr.df_Name, nullptr);

    // Re-adding DOOR returns 1 but only overwrites bi_BlockData and bi_Flags of the entry already
    // there, at the same address.
    EXPECT_EQ(AddBlockIdentifier(tables.blocks(), "DOOR", 12, 1), 1);
    EXPECT_EQ(tables.blocks()->bib_N, 2) << "nothing added";
    EXPECT_EQ(tables.blocks()->bib_Blocks[0], door);
    EXPECT_EQ(door->bi_BlockData, 12);
    EXPECT_EQ(door->bi_Flags, 1u);

    EXPECT_EQ(AddBlockIdentifier(tables.blocks(), "door", 3, 0), 1);
    EXPECT_EQ(tables.blocks()->bib_N, 3) << "names compare exactly";
}

TEST(BlockIdentifiers, IsBlockKnownHandsOutTheIdentifiersOwnName)
{
    Tables tables;
    char name[] = "DOOR";
    EXPECT_EQ(AddBlockIdentifier(tables.blocks(), name, 7, 0), 1);

    char* kept = nullptr;
    int32_t index = -2;
    // On a hit the out pointers receive the identifier's own copy of the name and its
    // bi_BlockData. Either pointer may be null, and on a miss both are left untouched, as the -2
    // shows.
    EXPECT_EQ(IsBlockKnown(tables.blocks(), "DOOR", &kept, &index), 1);
    EXPECT_EQ(kept, tables.blocks()->bib_Blocks[0]->bi_Name);
    EXPECT_NE(kept, name) << "the identifier keeps its own copy";
    EXPECT_STREQ(kept, "DOOR");
    EXPECT_EQ(index, 7);

    EXPECT_EQ(IsBlockKnown(tables.blocks(), "DOOR", nullptr, nullptr), 1);
    kept = nullptr;
    index = -2;
    EXPECT_EQ(IsBlockKnown(tables.blocks(), "Door", &kept, &index), 0);
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(index, -2);

    // Growth beyond the first 50 identifiers leaves the kept name where it is.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(AddBlockIdentifier(tables.blocks(), ("B" + std::to_string(i)).c_str(), i, 0), 1);
    // 61 identifiers exceed 50, so the array has grown to 100 while entry 0 and its name stayed
    // where they were.
    EXPECT_EQ(tables.blocks()->bib_Max, 100);
    char* again = nullptr;
    IsBlockKnown(tables.blocks(), "DOOR", &again, nullptr);
    EXPECT_EQ(again, tables.blocks()->bib_Blocks[0]->bi_Name);
    EXPECT_STREQ(again, "DOOR");
}

TEST(BlockIdentifiers, WithoutMemoryNothingIsAdded)
{
    Tables tables;
    {
        FailingAllocations failing(1, 1); // the pointer array succeeds, the entry fails
        EXPECT_EQ(AddBlockIdentifier(tables.blocks(), "DOOR", 0, 0), 0);
    }
    // The refused entry leaves bib_N at 0. Freeing afterwards leaves bib_Size at 50.
    EXPECT_EQ(tables.blocks()->bib_N, 0);
    EXPECT_EQ(IsBlockKnown(tables.blocks(), "DOOR", nullptr, nullptr), 0);
    EXPECT_EQ(FreeBlockIdentifierBuffer(tables.blocks()), 0);
    EXPECT_EQ(tables.blocks()->bib_Blocks, nullptr);
    EXPECT_EQ(tables.blocks()->bib_Size, 50);
}

}

// The index's hash folds ASCII case at every position of names of every length, and
// only ASCII letters: the bytes next to them and those from 0x80 up keep apart.
TEST(TableNameIndex, TheHashFoldsAsciiLettersOnly)
{
    using halvern::TableNameIndex;
    // Suffixes of this 30-character string, from length 1 to 30, put each letter at every position
    // from first to last, and each uppercase copy must hash the same as the original.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123";
    for (size_t length = 1; length <= alphabet.size(); ++length) {
        const std::string lower = alphabet.substr(alphabet.size() - length);
        std::string upper = lower;
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        SCOPED_TRACE(lower);
        EXPECT_EQ(TableNameIndex::hash_of(lower.c_str()), TableNameIndex::hash_of(upper.c_str()));
    }
    struct Row {
        const char* a;
        const char* b;
    };
    // Each pair differs in a byte that is not an ASCII letter, or in a trailing or eighth
    // character, so folding must not merge them.
    const Row apart[] = {
        {"@", "`"},         {"[", "{"},          {"LAYER-Z", "LAYER-{"},   {"\xC4", "\xE4"},
        {"A\xE1", "A\xC1"}, {"WALLS", "WALLS "}, {"1234567A", "1234567B"}, {"", " "},
    };
    for (const Row& row : apart) {
        SCOPED_TRACE(std::string(row.a) + " | " + row.b);
        EXPECT_NE(TableNameIndex::hash_of(row.a), TableNameIndex::hash_of(row.b));
    }
}

// Every name a table holds is found at its index, whatever the chains the hash makes;
// a name that differs only in case is no hit (the table compares exactly).
TEST(TableNameIndex, FindsEveryNameItNotedAndNoOther)
{
    Tables tables;
    halvern::TableNameIndex names;
    std::vector<std::string> added;
    for (int i = 0; i < 300; ++i) {
        // Three hundred names push the layer table through many growths, and every third name
        // carries a -NPLT suffix, so the names also differ in length.
        added.push_back("S-EQPM-" + std::to_string(i) + (i % 3 == 0 ? "-NPLT" : ""));
        const int32_t index = GetLayer(tables.layers(), added.back().c_str());
        ASSERT_GT(index, 0);
        names.add(added.back().c_str(), index);
    }
    for (size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(added[i]);
        // find is given the table's own array and count and must return the index GetLayer handed
        // out.
        const int32_t index =
            names.find(tables.layers()->lt_Layers, tables.layers()->lt_N, added[i].c_str());
        ASSERT_GT(index, 0);
        EXPECT_STREQ(tables.layers()->lt_Layers[index]->ld_Name, added[i].c_str());
    }
    // A case-only variant and a name that was never added both give -1.
    EXPECT_EQ(names.find(tables.layers()->lt_Layers, tables.layers()->lt_N, "s-eqpm-7"), -1);
    EXPECT_EQ(names.find(tables.layers()->lt_Layers, tables.layers()->lt_N, "S-EQPM-300"), -1);
}

}
