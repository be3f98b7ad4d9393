// The table of tag names: built at load, looked up both ways, extended by tag files.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "tags/tag_file.h"
#include "tags/tag_table.h"
#include "test_support/temp_folder.h"
#include "trennic/tag_names.h"
#include "trennic_test_support.h"
#include "test_support/allocation_sweep.h"

namespace tag_names_tests {

namespace {

using trennic_test::FailingAllocations;

// Number of entries create_tag_table builds; added_entries reads everything from this index on as
// tag-file additions.
constexpr uint32_t kBuiltinCount = 183;

struct Entry {
    std::string name;
    uint32_t id;
    // 255 is what a lookup gives for no map, and tag-file entries are expected to carry it, so
    // test rows can leave map out.
    int32_t map = 255;

    bool operator==(const Entry&) const = default;
};

// Lets gtest print entries in failure messages, the id in hex as the tables write it.
std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << entry.name << " = 0x" << std::hex << entry.id << std::dec << " map " << entry.map;
}

// The entries a test added, in their order.
std::vector<Entry> added_entries()
{
    std::vector<Entry> entries;
    for (uint32_t i = kBuiltinCount; i < trennic::tag_name_count(); ++i) {
        const QXTagNameRec* entry = trennic::tag_name_at(i);
        entries.push_back({entry->tn_Name, entry->tn_ID, entry->tn_Map});
    }
    return entries;
}

// A fresh table of the built-in names before and after each test.
class TagNames : public ::testing::Test {
protected:
    // The tag table is process-wide state that tag files extend, so each test starts from, and
    // leaves behind, a table of only the built-in names.
    void SetUp() override
    {
        fresh_table();
        ASSERT_TRUE(m_folder.ok());
    }
    void TearDown() override { fresh_table(); }

    static void fresh_table()
    {
        trennic::free_tag_table();
        trennic::create_tag_table();
    }

    // QX_ReadTagFile returns nothing, so tests judge a read only by what the table holds
    // afterwards.
    void read(const std::string& text) { QX_ReadTagFile(m_folder.write("tags.h", text).c_str()); }

    test_support::TempFolder m_folder;
};

// Runs without the fixture, so it relies on the table being there from load or from the last
// fixture's TearDown.
TEST(TagNameTable, HoldsTheBuiltInNamesFromLoad)
{
    ASSERT_EQ(trennic::tag_name_count(), kBuiltinCount);
    const QXTagNameRec* first = trennic::tag_name_at(0);
    const QXTagNameRec* last = trennic::tag_name_at(kBuiltinCount - 1);
    EXPECT_STREQ(first->tn_Name, "WA_Left");
    EXPECT_EQ(first->tn_ID, 0x80000064u);
    EXPECT_STREQ(last->tn_Name, "dbPUSHABLE");
    EXPECT_EQ(last->tn_ID, 0x83000015u);

    struct Row {
        const char* name;
        uint32_t id;
        uint8_t map;
    };
    // Maps seen range over 0 to 5, and 255 for names without one.
    const Row rows[] = {
        {"IA_Data", 0x80020007, 255}, {"GA_Bounds", 0x80030026, 4},
        {"dbGLYPH", 0x83000009, 3},   {"IA_TextAttr", 0x80020025, 2},
        {"WA_Title", 0x80000069, 1},  {"GA_Image", 0x8003002D, 5},
        {"dbDCOLOR2", 0x83000004, 0}, {"SCROLLA_Placement", 0x80034001, 0},
        {"GA_Left", 0x80030001, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QX_IDFromTagName(row.name), row.id);
        EXPECT_STREQ(QX_TagNameFromID(row.id), row.name);
        EXPECT_EQ(QX_MapNameFromID(row.id), row.map);
    }
    // Unknown ids and names; names compare case-sensitively.
    EXPECT_EQ(QX_TagNameFromID(0x80000068), nullptr);
    EXPECT_EQ(QX_MapNameFromID(0x80000068), 255);
    EXPECT_EQ(QX_IDFromTagName("ga_left"), 0u);
    // The empty name and a null name both give 0, the same answer as an unknown name.
    EXPECT_EQ(QX_IDFromTagName(""), 0u);
    EXPECT_EQ(QX_IDFromTagName(nullptr), 0u);
}

TEST_F(TagNames, WithoutATableEveryLookUpFails)
{
    // The table is freed first so the failing build is the only one; with its array unallocated
    // every look-up fails and a tag file cannot add to it.
    trennic::free_tag_table();
    {
        FailingAllocations failing(0, 1); // the array itself
        trennic::create_tag_table();
    }
    EXPECT_EQ(trennic::tag_name_count(), 0u);
    EXPECT_EQ(QX_TagNameFromID(0x80000064), nullptr);
    EXPECT_EQ(QX_IDFromTagName("WA_Left"), 0u);
    EXPECT_EQ(QX_MapNameFromID(0x80020025), 255);
    read("X = 5\n");
    EXPECT_EQ(QX_IDFromTagName("X"), 0u);
    EXPECT_EQ(trennic::tag_name_count(), 0u);
}

TEST_F(TagNames, FailingMemoryWhileBuildingLeavesATableThatFreesEverything)
{
    trennic::free_tag_table();
    // A whole table takes about 196 blocks (array, vector growth, entries); a point in
    // seven fails, once and from there on. Building answers nothing: the table holds the
    // entries that could be added, each found as it was added, and frees them all.
    test_support::SweepOptions options;
    // 196 blocks with a failure point every seventh block gives 196 / 7 = 28 runs for each failure
    // mode.
    options.most_runs_once = 28;
    options.most_runs_from_then_on = 28;
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<uint32_t> {
            arm([] { trennic::create_tag_table(); });
            const uint32_t count = trennic::tag_name_count();
            for (uint32_t i = 0; i < count; ++i) {
                const QXTagNameRec* entry = trennic::tag_name_at(i);
                EXPECT_EQ(QX_IDFromTagName(entry->tn_Name), entry->tn_ID);
            }
            EXPECT_LE(count, kBuiltinCount);
            trennic::free_tag_table();
            // Only a table with all 183 entries returns its count; a partial one returns nullopt.
            if (count < kBuiltinCount)
                return std::nullopt;
            return count;
        },
        options);
}

TEST_F(TagNames, TagFileStatements)
{
    struct Row {
        const char* text;
        std::vector<Entry> added;
    };
    // Values are traced as 32-bit ints: GA_Left 0x80030001 + 5 gives 0x80030006; -7 % 3 is -1, so
    // 0xFFFFFFFF; 7 / -2 truncates to -3, so 0xFFFFFFFD; 65536 * 65537 is 2^32 + 65536, which
    // wraps to 65536. Chained assignments add the inner name first, an unknown name counts as 0,
    // and only the first statement of a line is read.
    const Row rows[] = {
        {"X = GA_Left + 5", {{"X", 0x80030006}}},
        {"A = B = 3", {{"B", 3}, {"A", 3}}},
        {"V = (1 + 2) * 4", {{"V", 12}}},
        {"V = -0x10", {{"V", 0xFFFFFFF0}}},
        {"V = 010", {{"V", 8}}},
        {"V = 0b101", {{"V", 5}}},
        {"V = -7 % 3", {{"V", 0xFFFFFFFF}}},
        {"V = 7 / -2", {{"V", 0xFFFFFFFD}}},
        {"V = 10 - 2 - 3", {{"V", 5}}},
        {"V = 0x1FL", {{"V", 31}}},
        {"V = (A2 = 4) * 2", {{"A2", 4}, {"V", 8}}},
        {"W = NOPE + 2", {{"W", 2}}},
        {"N.sub\t=\t3", {{"N.sub", 3}}},
        {"X = 5 // five", {{"X", 5}}},
        {"X = 5 /* five */ + 1", {{"X", 5}}},
        {"X = 1; Y = 2", {{"X", 1}}},
        {"X = 5 )", {{"X", 5}}},
        // Sums, products and negation wrap around in 32 bits.
        {"V = 2147483647 + 1", {{"V", 0x80000000}}},
        {"V = 65536 * 65537", {{"V", 65536}}},
        {"V = -(-2147483647 - 1)", {{"V", 0x80000000}}},
        // Statements in error add nothing.
        {"V = +5", {}},
        {"#define Y 7", {}},
        {"Z = (1 + 2", {}},
        {"Z = 7 / 0", {}},
        {"Z = 7 % 0", {}},
        {"Z = (-2147483647 - 1) / -1", {}},
        {"Z = (-2147483647 - 1) % -1", {}},
        {"Z = 5 +", {}},
        {"Z = 5 * // c", {}},
        {"Z = \"text\"", {}},
        {"Z = $", {}},
        {"Z = --5", {}},
        {"$ = 5", {}},
        {"// a comment alone", {}},
        {"/* unclosed", {}},
        {"", {}},
        {"A = B = 7 / 0", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Rebuilding per row keeps each row's additions apart from earlier rows'.
        fresh_table();
        read(std::string(row.text) + "\n");
        EXPECT_EQ(added_entries(), row.added);
    }
}

TEST_F(TagNames, AddedNamesAreFoundAfterTheBuiltInOnes)
{
    // Both look-ups take the first matching entry: by name the built-in GA_Left and the first X,
    // by id 0x80030006 gives X because it comes before Y, while 5 matches only the added GA_Left.
    read("X = GA_Left + 5\nGA_Left = 5\nX = 9\nY = X\n");
    EXPECT_EQ(added_entries(),
              (std::vector<Entry>{{"X", 0x80030006}, {"GA_Left", 5}, {"X", 9}, {"Y", 0x80030006}}));
    EXPECT_STREQ(QX_TagNameFromID(0x80030006), "X");
    EXPECT_EQ(QX_MapNameFromID(0x80030006), 255);
    EXPECT_EQ(QX_IDFromTagName("GA_Left"), 0x80030001u) << "the built-in entry wins";
    EXPECT_EQ(QX_IDFromTagName("X"), 0x80030006u) << "the first entry wins";
    EXPECT_STREQ(QX_TagNameFromID(5), "GA_Left");
    EXPECT_STREQ(QX_TagNameFromID(0x80030001), "GA_Left");
}

TEST_F(TagNames, LongLinesCommentsAndOddBytesDoNoHarm)
{
    // A line longer than 511 characters goes on as the next line; a comment never
    // spans lines; a NUL ends a line's statement; the last line needs no line end.
    std::string text = "L = 1 + " + std::string(600, '1') + "\n";
    text += "/* open\n";
    text += "A = 1 /* open\n";
    text += std::string("B = 2\0 C = 3\r\n", 14);
    // 511 spaces fill a whole line, so "D = 4" is read as the next line; the 600 ones cut L's
    // expression the same way, so only L's name is checked.
    text += std::string(511, ' ') + "D = 4\n";
    text += "E = 5";
    read(text);
    const std::vector<Entry> added = added_entries();
    ASSERT_EQ(added.size(), 5u);
    // C is missing because it follows the NUL, and the unclosed comment ends at its line end,
    // letting A on the next line be read.
    EXPECT_EQ(added[0].name, "L") << "the cut line's own statement";
    EXPECT_EQ(added[1], (Entry{"A", 1}));
    EXPECT_EQ(added[2], (Entry{"B", 2}));
    EXPECT_EQ(added[3], (Entry{"D", 4}));
    EXPECT_EQ(added[4], (Entry{"E", 5}));
}

TEST_F(TagNames, UnreadableFilesAddNothing)
{
    // A null path, a missing file and a folder each add no entry.
    QX_ReadTagFile(nullptr);
    QX_ReadTagFile(m_folder.path("none.h").c_str());
    QX_ReadTagFile(m_folder.path().c_str());
    EXPECT_EQ(trennic::tag_name_count(), kBuiltinCount);
}

TEST(TagTokens, TokensOfALine)
{
    using trennic::TagTokenKind;
    // Braces and $ come back as Empty tokens, "0b12" splits after its last binary digit, "1.5e+3x"
    // and "9e" split into number and identifier, the nested comment is taken whole, and the
    // unclosed string runs to the end of the line.
    const std::string_view line =
        "#define A.b{x} \"s\\\"t\"\"u\" 0x1FL 017 0b12 1.5e+3x 9e /* a /* b */ c */ $ ~ \"open";
    struct Token {
        TagTokenKind kind;
        std::string_view text;
    };
    const Token expected[] = {
        {TagTokenKind::Directive, "#define"},
        {TagTokenKind::Identifier, "A.b"},
        {TagTokenKind::Empty, ""},
        {TagTokenKind::Identifier, "x"},
        {TagTokenKind::Empty, ""},
        {TagTokenKind::String, "\"s\\\"t\"\"u\""},
        {TagTokenKind::Number, "0x1FL"},
        {TagTokenKind::Number, "017"},
        {TagTokenKind::Number, "0b1"},
        {TagTokenKind::Number, "2"},
        {TagTokenKind::Number, "1.5e+3"},
        {TagTokenKind::Identifier, "x"},
        {TagTokenKind::Number, "9"},
        {TagTokenKind::Identifier, "e"},
        {TagTokenKind::Comment, "/* a /* b */ c */"},
        {TagTokenKind::Empty, ""},
        {TagTokenKind::Operator, "~"},
        {TagTokenKind::String, "\"open"},
        {TagTokenKind::End, ""},
        {TagTokenKind::End, ""},
    };
    size_t position = 0;
    for (const Token& token : expected) {
        // NextTagToken advances position itself; the second End shows that reading past the end
        // keeps returning End.
        const trennic::TagToken got = trennic::NextTagToken(line, position);
        SCOPED_TRACE(token.text);
        EXPECT_EQ(got.kind, token.kind);
        EXPECT_EQ(got.text, token.text);
    }
}

}

}
