// The layer memo of a read: it answers only what the table gave for the same bytes of the
// same table, whatever its slots' memory held before, and without memory it notes
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dxf/dxf_name_memo.h"
#include "osmark/testing.h"

namespace dxf_name_memo_tests {

namespace {

using halvern::DXFNameMemo;

// Stand-ins for two tables: the memo only compares their addresses.
const int g_table = 0;
const int g_other_table = 0;

TEST(DxfNameMemo, AnswersOnlyWhatWasNotedForTheSameBytesOfTheSameTable)
{
    const std::string longest(DXFNameMemo::kLongest, 'L');
    const std::string too_long(DXFNameMemo::kLongest + 1, 'L');
    DXFNameMemo memo;
    EXPECT_EQ(memo.find(&g_table, "0"), 0);
    memo.note(&g_table, "0", 1);
    memo.note(&g_table, "", 2);
    memo.note(&g_table, "WALLS", 3);
    memo.note(&g_table, "WALLS", 9); // a name's first answer stays
    memo.note(&g_table, longest, 4);
    memo.note(&g_table, too_long, 5);
    memo.note(&g_table, "NONE", 0); // no failure is noted

    struct Row {
        const void* table;
        std::string_view name;
        int32_t found;
        const char* what;
    };
    const Row rows[] = {
        {&g_table, "0", 1, "a name of one byte"},
        {&g_table, "", 2, "the empty name"},
        {&g_table, "WALLS", 3, "a name noted twice"},
        {&g_table, "walls", 0, "another case"},
        {&g_table, "WALL", 0, "a prefix"},
        {&g_table, "WALLS ", 0, "a longer name"},
        {&g_table, longest, 4, "the longest name noted"},
        {&g_table, too_long, 0, "a name too long to note"},
        {&g_table, "NONE", 0, "a name noted at index 0"},
        {&g_other_table, "0", 0, "another table"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(memo.find(row.table, row.name), row.found);
    }

    // A name of another table forgets the first table's names.
    memo.note(&g_other_table, "0", 7);
    EXPECT_EQ(memo.find(&g_other_table, "0"), 7);
    EXPECT_EQ(memo.find(&g_table, "0"), 0);
    EXPECT_EQ(memo.find(&g_table, "WALLS"), 0);
}

// Names compared in words: those that differ in a single byte, at its start, middle or
// end, are told apart at every length around the word sizes. Names alike in their
// first and last eight bytes share a slot and its neighbours and meet each other's.
TEST(DxfNameMemo, NamesDifferingInOneByteAreToldApartAtEveryLength)
{
    constexpr int kVariants = 40;
    for (const size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 58, 59}) {
        for (const size_t position : {size_t{0}, length / 2, length - 1}) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", byte " << position);
            const auto name = [&](char c) {
                std::string text(length, 'A');
                text[position] = c;
                return text;
            };
            DXFNameMemo memo;
            for (int i = 0; i < kVariants; ++i)
                memo.note(&g_table, name(static_cast<char>('0' + i)), i + 1);
            EXPECT_EQ(memo.find(&g_table, name('0')), 1);
            for (int i = 0; i < kVariants; ++i) {
                const int32_t found = memo.find(&g_table, name(static_cast<char>('0' + i)));
                ASSERT_TRUE(found == i + 1 || found == 0) << "variant " << i << " found " << found;
            }
            EXPECT_EQ(memo.find(&g_table, name('z')), 0);
        }
    }
}

// The slots of a memo take memory that an earlier memo's slots may have held (the
// heap hands a freed block's pages to the next request of its size): none of its names
// may show through.
TEST(DxfNameMemo, AMemoKnowsNoneOfTheNamesOfAnEarlierOne)
{
    constexpr int kNames = 400;
    {
        DXFNameMemo earlier;
        for (int i = 0; i < kNames; ++i)
            earlier.note(&g_table, "LAYER-" + std::to_string(i), i + 1);
        EXPECT_EQ(earlier.find(&g_table, "LAYER-0"), 1);
    }
    DXFNameMemo later;
    later.note(&g_table, "OTHER", 1);
    for (int i = 0; i < kNames; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(later.find(&g_table, "LAYER-" + std::to_string(i)), 0);
    }
    EXPECT_EQ(later.find(&g_table, "OTHER"), 1);
}

TEST(DxfNameMemo, WithoutMemoryForItsSlotsNothingIsNotedUntilThereIs)
{
    DXFNameMemo memo;
    osmark_testing_fail_allocations(0, 1);
    memo.note(&g_table, "0", 1);
    osmark_testing_fail_allocations(0, 0);
    EXPECT_EQ(memo.find(&g_table, "0"), 0);
    memo.note(&g_table, "0", 1);
    EXPECT_EQ(memo.find(&g_table, "0"), 1);
}

}

}
