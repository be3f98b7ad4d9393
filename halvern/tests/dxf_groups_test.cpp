// DXF group reading: value types, ASCII and binary groups, encoding detection, damaged
// and cut streams, and StepReadDXF over a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dxf_test_support.h"
#include "osmark/errors.h"
#include "test_support/temp_folder.h"

namespace dxf_groups_tests {

namespace {

using dxf_test::Group;
using dxf_test::MemoryStream;

void expect_groups(const std::vector<Group>& actual, const std::vector<Group>& expected)
{
    // ASSERT_EQ returns from this helper alone on a size mismatch, so the loop below never indexes
    // past the shorter vector, while the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Tags every failure with the group's index, so a mismatch in a long expectation names the
        // group that differs.
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].code, expected[i].code);
        EXPECT_EQ(actual[i].value, expected[i].value);
    }
}

// Each row pairs a code with the value type DXFGroupValueType must give; the rows sit on both
// sides of every range boundary, and 0 is the type for codes that belong to no range.
TEST(DxfGroupValueType, CoversEveryRangeBoundary)
{
    // clang-format off
    const struct {
        int32_t code;
        int32_t type;
    } rows[] = {
        {-1, 0},   {0, 1},    {9, 1},    {10, 2},   {59, 2},   {60, 4},   {79, 4},
        {80, 0},   {89, 0},   {90, 5},   {99, 5},   {100, 1},  {101, 1},  {102, 1},
        {103, 0},  {105, 1},  {106, 0},  {110, 2},  {149, 2},  {150, 0},  {170, 4},
        {179, 4},  {180, 0},  {210, 2},  {239, 2},  {240, 0},  {270, 4},  {289, 4},
        {290, 6},  {299, 6},  {300, 1},  {369, 1},  {370, 4},  {389, 4},  {390, 1},
        {399, 1},  {400, 4},  {409, 4},  {410, 1},  {419, 1},  {998, 0},
        {999, 1},  {1000, 1}, {1009, 1}, {1010, 2}, {1059, 2}, {1060, 4}, {1070, 4},
        {1071, 5}, {1072, 0}, {1100, 0}, {INT32_MAX, 0}, {INT32_MIN, 0},
        // The codes of files from R13 on that the ranges above leave out (101, the
        // embedded-object marker of R2018, among them); the binary chunks (310 to 319,
        // 1004) keep their string type.
        {159, 0},  {160, 3},  {169, 3},  {310, 1},  {319, 1},  {1004, 1}, {420, 5},
        {429, 5},  {430, 1},  {439, 1},  {440, 5},  {459, 5},  {460, 2},  {469, 2},
        {470, 1},  {481, 1},  {482, 0},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // No row expects -7, so a call that leaves the output untouched fails every row instead of
        // passing by chance.
        int32_t type = -7;
        halvern::DXFGroupValueType(row.code, &type);
        EXPECT_EQ(type, row.type);
    }
}

// Each row is a whole ASCII text and every group read_all gets from it; a line that is not a
// well-formed code yields no group, and the reading goes on at a later line.
TEST(DxfAsciiGroups, ReadsCodeLinesInEveryForm)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<Group> groups;
    } rows[] = {
        {"sign and blanks", "  +10  \n1.5\n", {{10, "1.5"}}},
        {"tabs", "\t 8\t\nWALLS\n", {{8, "WALLS"}}},
        {"negative", "-1\nname\n", {{-1, "name"}}},
        {"leading zeros", "010\n2.5\n", {{10, "2.5"}}},
        {"blank after sign", "- 5\nx\n", {{-5, "x"}}},
        {"letter O is no digit", "1O\n0\nLINE\n", {{0, "LINE"}}},
        {"sign alone", "+\n0\nLINE\n", {{0, "LINE"}}},
        {"text after digits", "10 x\n0\nLINE\n", {{0, "LINE"}}},
        {"beyond 32 bits", "4294967296\n0\nLINE\n", {{0, "LINE"}}},
        {"lowest 32-bit code", "-2147483648\nx\n", {{INT32_MIN, "x"}}},
        {"CR LF", "0\r\nSECTION\r\n2\r\nENTITIES\r\n", {{0, "SECTION"}, {2, "ENTITIES"}}},
        {"CR alone", "0\rSECTION\r2\rENTITIES\r", {{0, "SECTION"}, {2, "ENTITIES"}}},
        {"no final line end", "0\nEOF", {{0, "EOF"}}},
        {"strings stripped", "1\n  two words \t\n", {{1, "two words"}}},
        {"numbers kept as read", "40\n  2.5 \n", {{40, "  2.5 "}}},
        {"empty lines before numbers", "10\n\n\n7\n", {{10, "7"}}},
        {"empty string value", "1\n\n0\nLINE\n", {{1, ""}, {0, "LINE"}}},
        {"unknown code read as text", "1100\n some \n", {{1100, "some"}}},
        {"comments dropped", "999\nnote\n0\nLINE\n999\nend\n", {{0, "LINE"}}},
        {"value missing", "0\n", {}},
        {"number value missing", "10\n\n\n", {}},
    };
    // Example: "beyond 32 bits" has 4294967296, which does not fit an int32_t code, so that line
    // is passed over and only {0, "LINE"} comes out, while -2147483648 is taken as INT32_MIN.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows also show that value lines of string codes, and of the unknown code 1100, lose
        // their outer blanks, while a real's line such as code 40's keeps them.
        expect_groups(dxf_test::read_all(row.text), row.groups);
    }
}

// Code lines with many bytes after them in the buffer, where short ones are taken all
// at once: each form reads as it does at a buffer's end.
TEST(DxfAsciiGroups, ReadsCodeLinesInEveryFormWithMoreToFollow)
{
    using namespace std::string_literals;
    const struct {
        std::string line;
        bool is_code;
        int32_t code;
    } rows[] = {
        {"0", true, 0},
        {"  8", true, 8},
        {" 10", true, 10},
        {"100", true, 100},
        {"1071", true, 1071},
        {"00000000", true, 0},
        {"12345678", true, 12345678},
        {"       9", true, 9},
        {"        9", true, 9},
        {"123456789", true, 123456789},
        {"  +10", true, 10},
        {"-5", true, -5},
        {"\t8", true, 8},
        {"10 ", true, 10},
        {"8\0x"s, true, 8},
        {" 1 0", false, 0},
        {"1x", false, 0},
        {"x1", false, 0},
        {" ", false, 0},
        {"", false, 0},
        {"99999999999", false, 0},
    };
    // A comment group (999) with a 100-byte value puts many bytes after the line under test, and
    // read_all drops comments, so the padding never shows in the expected groups.
    const std::string padding = "999\n" + std::string(100, 'p') + "\n";
    for (const auto& row : rows) {
        SCOPED_TRACE("\"" + row.line + "\"");
        // A line that is no code is passed over, and so is the value line after it.
        const std::vector<Group> expected =
            row.is_code ? std::vector<Group>{{row.code, "v"}} : std::vector<Group>{};
        // The same row is read with LF and with CR LF line ends, so both forms of the line end
        // must give the same result at the code line.
        expect_groups(dxf_test::read_all(row.line + "\nv\n" + padding), expected);
        expect_groups(dxf_test::read_all(row.line + "\r\nv\r\n" + padding), expected);
    }
}

// The reader looks at the first 32 bytes of the buffer at once, and at the next 32 for a
// value line that goes on: a value line ending at every byte around either edge, with
// either line end (a CR LF split by an edge too), reads whole, as does the group after
// it, and every line is counted once.
TEST(DxfAsciiGroups, ReadsValuesEndingAroundTheBytesLookedAtOnce)
{
    // The same dropped comment padding keeps more bytes after the second group, so its value line
    // is not the buffer's last line.
    const std::string padding = "999\n" + std::string(100, 'p') + "\n";
    std::vector<size_t> lengths;
    // The ranges bracket bytes 32 and 64. With LF, "  1\n" takes bytes 0 to 3, so a 28-byte value
    // fills bytes 4 to 31 and its LF is byte 32. With CR LF and a 26-byte value, the CR is byte 31
    // and the LF byte 32.
    for (const auto& [first, last] : {std::pair<size_t, size_t>{20, 34}, {52, 68}}) {
        for (size_t length = first; length <= last; ++length)
            lengths.push_back(length);
    }
    for (const char* line_end : {"\n", "\r\n"}) {
        for (const size_t length : lengths) {
            SCOPED_TRACE(std::to_string(length) + (line_end[0] == '\r' ? " CR LF" : " LF"));
            const std::string value(length, 'a');
            // DXFLineCounter is a global that the reader adds to, so it is zeroed before each read
            // for the count below to cover this text alone.
            halvern::DXFLineCounter = 0;
            expect_groups(dxf_test::read_all("  1" + std::string(line_end) + value + line_end +
                                             " 10" + line_end + "2.5" + line_end + padding),
                          {{1, value}, {10, "2.5"}});
            // Six lines: two for group 1, two for group 10 and two for the dropped comment. A line
            // split at an edge and counted twice, or one not counted, changes the total.
            EXPECT_EQ(halvern::DXFLineCounter, 6);
        }
    }
}

// A caller's value buffer smaller than a group's lines cuts them to its room, wherever
// the group lies in the stream's buffer.
TEST(DxfAsciiGroups, CutsValuesToASmallValueBuffer)
{
    const std::string first(80, 'v');
    // The 80-byte value is longer than every buffer size tried except 100. The 100-blank line
    // after LINE leaves more bytes in the stream's buffer after the second group.
    const std::string text = "1\n" + first + "\n0\nLINE\n" + std::string(100, ' ') + "\n";
    for (const int32_t size : {2, 3, 64, 65, 66, 100}) {
        SCOPED_TRACE(size);
        MemoryStream stream(text);
        halvern::DXFLineCounter = 0;
        std::vector<char> value(static_cast<size_t>(size));
        int32_t code = 0;
        int32_t ok = 0;
        // One byte of the caller's buffer goes to the terminating NUL. Size 3 keeps "vv" of the 80
        // 'v's and "LI" of "LINE"; size 100 keeps both values whole.
        const auto room = static_cast<size_t>(size - 1);
        ASSERT_EQ(halvern::DXFReadGroupASCII(stream.get(), &code, value.data(), size, &ok), 1);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(std::string(value.data()), first.substr(0, room));
        // The second call must start at the next code line, so the cut-off tail of the first value
        // is skipped, not read as a code.
        ASSERT_EQ(halvern::DXFReadGroupASCII(stream.get(), &code, value.data(), size, &ok), 1);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(std::string(value.data()), std::string("LINE").substr(0, room));
        // Four lines however small the buffer: a cut value line still counts once, and its rest is
        // never counted as a line of its own.
        EXPECT_EQ(halvern::DXFLineCounter, 4);
    }
}

TEST(DxfAsciiGroups, CountsEveryLineTheReaderTakes)
{
    // Two lines per group, the empty lines before a number and a comment's two lines.
    MemoryStream stream("999\nnote\n10\n\n\n1.5\n0\nLINE\n");
    halvern::DXFLineCounter = 0;
    char value[DXF_GROUP_VALUE_SIZE];
    int32_t code = 0;
    int32_t ok = 0;
    // The first call drops the comment's two lines and skips the two empty lines before 1.5: 999,
    // note, 10, two empty lines and 1.5 make 6.
    ASSERT_EQ(halvern::DXFReadGroupASCII(stream.get(), &code, value, DXF_GROUP_VALUE_SIZE, &ok), 1);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(code, 10);
    EXPECT_EQ(halvern::DXFLineCounter, 6);
    ASSERT_EQ(halvern::DXFReadGroupASCII(stream.get(), &code, value, DXF_GROUP_VALUE_SIZE, &ok), 1);
    EXPECT_EQ(halvern::DXFLineCounter, 8);
    // At the end of the stream the call gives 0 and sets ok to 0, where each group it returned set
    // ok to 1.
    EXPECT_EQ(halvern::DXFReadGroupASCII(stream.get(), &code, value, DXF_GROUP_VALUE_SIZE, &ok), 0);
    EXPECT_EQ(ok, 0);
}

TEST(DxfAsciiGroups, KeepsValuesUpTo4095CharactersAndDropsTheRestOfLongerLines)
{
    const std::string longest(4095, 'a');
    expect_groups(dxf_test::read_all("1\n" + longest + "\n0\nLINE\n"), {{1, longest}, {0, "LINE"}});

    // The tail of an over-long line is not taken for a code line, digits or not.
    const std::string too_long = std::string(4095, 'b') + "1234567\r\n";
    halvern::DXFLineCounter = 0;
    expect_groups(dxf_test::read_all("1\n" + too_long + "0\nLINE\n"),
                  {{1, std::string(4095, 'b')}, {0, "LINE"}});
    // Four lines: the over-long line counts once, and "0" and "LINE" still pair as a group.
    EXPECT_EQ(halvern::DXFLineCounter, 4);
}

TEST(DxfBinaryGroups, BothCodeWidthsReadAsTheAsciiText)
{
    // One-byte codes reach 255 at most.
    const std::vector<Group> groups = {
        {0, "SECTION"},   {2, "ENTITIES"}, {0, "LINE"},   {8, "WALLS"}, {10, "0.5"},
        {20, "-1234.25"}, {62, "-2"},      {90, "70000"}, {0, "EOF"},
    };
    // Binary reals come back as text with 15 decimals (0.5 becomes "0.500000000000000"), while
    // strings and integers read as the ASCII text gives them.
    const std::vector<Group> expected = {
        {0, "SECTION"},
        {2, "ENTITIES"},
        {0, "LINE"},
        {8, "WALLS"},
        {10, "0.500000000000000"},
        {20, "-1234.250000000000000"},
        {62, "-2"},
        {90, "70000"},
        {0, "EOF"},
    };
    // Width 1 and width 2 are the two code sizes of binary files; both must give the same groups.
    for (const int width : {1, 2}) {
        SCOPED_TRACE(width);
        expect_groups(dxf_test::read_all(dxf_test::binary(groups, width)), expected);
    }
}

// Values sized by the format's own widths: a boolean is one byte, 160 to 169 eight, true
// colours and transparency four, binary chunks a length byte and their bytes (hex text
// to the caller, as ASCII files hold them); one-byte codes above 254 follow an escape.
TEST(DxfBinaryGroups, EveryValueTakesTheWidthOfItsCode)
{
    // The 999 comment is written but missing from the expected groups, so binary comments are
    // dropped as ASCII ones are.
    const std::vector<Group> groups = {
        {0, "LINE"},
        {290, "1"},
        {291, "0"},
        {999, "comment"},
        {1071, "-5"},
        {1040, "2"},
        {160, "-1234567890123"},
        {420, "16711935"},
        {440, "33554687"},
        {310, "00FF10A5"},
        {1004, ""},
        {430, "RED"},
        {460, "0.25"},
        {470, "name"},
        {280, "3"},
        {370, "-1"},
        {1071, "7"},
        {0, "EOF"},
    };
    const std::vector<Group> expected = {
        {0, "LINE"},
        {290, "1"},
        {291, "0"},
        {1071, "-5"},
        {1040, "2.000000000000000"},
        {160, "-1234567890123"},
        {420, "16711935"},
        {440, "33554687"},
        {310, "00FF10A5"},
        {1004, ""},
        {430, "RED"},
        {460, "0.250000000000000"},
        {470, "name"},
        {280, "3"},
        {370, "-1"},
        {1071, "7"},
        {0, "EOF"},
    };
    for (const int width : {1, 2}) {
        SCOPED_TRACE(width);
        const std::string bytes = dxf_test::binary(groups, width);
        expect_groups(dxf_test::read_all(bytes), expected);
        // The ASCII text of the same groups reads the same.
        std::vector<Group> from_ascii = dxf_test::read_all(dxf_test::ascii(groups));
        // An ASCII real keeps its text as read ("2" for code 1040), so the two reals are replaced
        // by the binary form's 15-decimal text before the comparison.
        for (Group& group : from_ascii) {
            if (group.code == 1040 || group.code == 460)
                group.value = group.code == 1040 ? "2.000000000000000" : "0.250000000000000";
        }
        expect_groups(from_ascii, expected);
    }
    // A one-byte boolean: the group after it starts at the next byte.
    const std::string sentinel(dxf_test::kSentinel, sizeof dxf_test::kSentinel);
    // Two-byte codes are little-endian: bytes 0x22 0x01 give code 290, and the single byte 0x01
    // after them is the boolean, so EOF's code starts at the next byte.
    expect_groups(
        dxf_test::read_all(sentinel + std::string("\0\0SECTION\0\x22\x01\x01\0\0EOF\0", 19)),
        {{0, "SECTION"}, {290, "1"}, {0, "EOF"}});
    // The longest chunk: 255 bytes.
    const std::string chunk(510, 'E');
    expect_groups(dxf_test::read_all(dxf_test::binary({{0, "X"}, {310, chunk}, {0, "EOF"}}, 2)),
                  {{0, "X"}, {310, chunk}, {0, "EOF"}});
}

TEST(DxfBinaryGroups, DamagedGroupsEndTheSequence)
{
    const std::string sentinel(dxf_test::kSentinel, sizeof dxf_test::kSentinel);
    // Every damaged row follows one good SECTION group, so a count of 1 shows that reading stopped
    // at the damage without losing the group before it.
    const auto two_byte = [&](const std::string& groups) {
        return sentinel + std::string("\0\0SECTION\0", 10) + groups;
    };
    const struct {
        const char* name;
        std::string bytes;
        size_t groups;
    } rows[] = {
        {"code in no range", two_byte(std::string("\x4c\x04", 2) + "x"), 1},
        {"negative code", two_byte(std::string("\xff\xff", 2) + "x"), 1},
        {"unterminated string",
         two_byte(std::string("\x08\x00"
                              "LAYER",
                              7)),
         1},
        {"short real", two_byte(std::string("\x0a\x00\x00\x00\x00", 5)), 1},
        {"short integer", two_byte(std::string("\x3e\x00\x01", 3)), 1},
        {"half a code", two_byte(std::string("\x08", 1)), 1},
        {"short boolean", two_byte(std::string("\x22\x01", 2)), 1},
        {"short 64-bit integer", two_byte(std::string("\xa0\x00\x01\x02\x03\x04", 6)), 1},
        {"chunk shorter than its length", two_byte(std::string("\x36\x01\x03\xaa\xbb", 5)), 1},
        {"chunk without its length", two_byte(std::string("\x36\x01", 2)), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Example: "chunk shorter than its length" has code 0x0136 (310) with length 3 but only
        // two bytes after it, so nothing past SECTION is returned.
        EXPECT_EQ(dxf_test::read_all(row.bytes).size(), row.groups);
    }
    // One-byte codes: the escape needs its two bytes, and a negative code is damage.
    const std::string one_byte = sentinel + std::string("\0SECTION\0", 9);
    EXPECT_EQ(dxf_test::read_all(one_byte + std::string("\xff\x2c", 2)).size(), 1u);
    EXPECT_EQ(dxf_test::read_all(one_byte + std::string("\xff\xff\xff"
                                                        "x\0",
                                                        5))
                  .size(),
              1u);

    // A string fills the buffer up to 4095 characters; without a NUL by then it is
    // damaged.
    const std::string longest(4095, 's');
    // Exactly 4095 characters and their NUL fill the buffer and read whole; one more character
    // leaves no NUL within the limit, which the next read treats as damage.
    const std::string fits = two_byte(std::string("\x01\x00", 2) + longest + std::string(1, '\0'));
    expect_groups(dxf_test::read_all(fits), {{0, "SECTION"}, {1, longest}});
    const std::string too_long =
        two_byte(std::string("\x01\x00", 2) + longest + "s" + std::string(1, '\0'));
    EXPECT_EQ(dxf_test::read_all(too_long).size(), 1u);
}

TEST(DxfDetectBinary, TellsTheEncodingsApart)
{
    const std::string sentinel(dxf_test::kSentinel, sizeof dxf_test::kSentinel);
    std::string no_eof_mark = sentinel;
    // The row named "sentinel without 0x1A" uses this copy, with byte 20 changed, as its prefix.
    no_eof_mark[20] = 'x';
    const struct {
        const char* name;
        std::string bytes;
        int32_t encoding;
        int32_t position;
    } rows[] = {
        {"ASCII", "0\nSECTION\n", 0, 0},
        {"shorter than the sentinel", "AutoCAD Binary", 0, 0},
        {"sentinel without 0x1A", no_eof_mark + std::string("\0\0", 2), 0, 0},
        {"sentinel alone", sentinel, 0, 0},
        {"sentinel and one byte", sentinel + std::string(1, '\0'), 0, 0},
        {"one-byte codes", sentinel + std::string("\0SECTION\0", 9), 1, 22},
        {"two-byte codes", sentinel + std::string("\0\0SECTION\0", 10), 2, 22},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryStream stream(row.bytes);
        EXPECT_EQ(halvern::DXFDetectBinary(stream.get()), row.encoding);
        // A zero move from the current position reports where detection left the stream: past the
        // 22-byte sentinel when the file is binary, at 0 when it is not.
        EXPECT_EQ(Seek(stream.get(), 0, 1), row.position);
    }
}

TEST(DxfGroups, StreamsCutAtEveryLengthReadAPrefixOfTheirGroups)
{
    const std::vector<Group> groups = {
        {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"},    {10, "1.5"},
        {20, "2"},      {62, "3"},       {90, "100000"}, {0, "ENDSEC"},
    };
    const std::string encodings[] = {dxf_test::ascii(groups, "\r\n"), dxf_test::binary(groups, 1),
                                     dxf_test::binary(groups, 2)};
    for (const std::string& whole : encodings) {
        const std::vector<Group> all = dxf_test::read_all(whole);
        ASSERT_EQ(all.size(), groups.size());
        // Every prefix, from empty up to one byte short of the whole, must read without failing
        // and give no more groups than the whole stream.
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            const std::vector<Group> cut = dxf_test::read_all(whole.substr(0, length));
            ASSERT_LE(cut.size(), all.size());
            // Only the last group may have lost the end of its value.
            for (size_t i = 0; i + 1 < cut.size(); ++i)
                EXPECT_EQ(cut[i].value, all[i].value);
            // Codes must match for every group read, the last one included.
            for (size_t i = 0; i < cut.size(); ++i)
                EXPECT_EQ(cut[i].code, all[i].code);
        }
    }
}

// Collects what StepReadDXF hands over; stop_at is the count of groups at which the callback asks
// the read to stop, and the default -1 never matches a count.
struct StepLog {
    std::vector<Group> groups;
    std::vector<int32_t> lines;
    int32_t stop_at = -1;
};

int32_t log_group(FileHandle* stream, int32_t line, int32_t code, char* value, void* user)
{
    auto* log = static_cast<StepLog*>(user);
    EXPECT_NE(stream, nullptr);
    log->groups.push_back(Group{code, value});
    log->lines.push_back(line);
    // Returning 5 at the stop_at-th group shows that StepReadDXF ends at once and passes that
    // non-zero value back as its result.
    return static_cast<int32_t>(log->groups.size()) == log->stop_at ? 5 : 0;
}

TEST(StepReadDxf, HandsEveryGroupWithItsLineAndStopsOnRequest)
{
    const std::vector<Group> groups = {{0, "SECTION"}, {2, "ENTITIES"}, {999, "x"}, {0, "LINE"},
                                       {10, "1"},      {0, "ENDSEC"},   {0, "EOF"}};
    const test_support::TempFile ascii("step_read_test.dxf", dxf_test::ascii(groups));
    StepLog all;
    EXPECT_EQ(StepReadDXF(ascii.c_str(), log_group, &all), 0);
    EXPECT_EQ(all.groups.size(), 6u);
    // A group's line is that of its value. The dropped 999 comment is not handed over, but its two
    // lines still count, hence the step from 4 to 8; EOF is the sixth group.
    EXPECT_EQ(all.lines, (std::vector<int32_t>{2, 4, 8, 10, 12, 14}));

    StepLog stopped;
    stopped.stop_at = 3;
    // The callback asked to stop at the third group, so no further group is logged.
    EXPECT_EQ(StepReadDXF(ascii.c_str(), log_group, &stopped), 5);
    EXPECT_EQ(stopped.groups.size(), 3u);

    const test_support::TempFile binary("step_read_test.dxf", dxf_test::binary(groups, 2));
    StepLog from_binary;
    EXPECT_EQ(StepReadDXF(binary.c_str(), log_group, &from_binary), 0);
    ASSERT_EQ(from_binary.groups.size(), 6u);
    // The binary file gives the same six groups, with the real 1 as 15-decimal text.
    EXPECT_EQ(from_binary.groups[3].code, 10);
    EXPECT_EQ(from_binary.groups[3].value, "1.000000000000000");
    EXPECT_EQ(from_binary.groups[5].value, "EOF");
    // Binary groups are counted as two lines each, so the line numbers match the ASCII file's.
    EXPECT_EQ(from_binary.lines, (std::vector<int32_t>{2, 4, 8, 10, 12, 14}));
}

TEST(StepReadDxf, ReportsMissingArgumentsAndFiles)
{
    StepLog log;
    EXPECT_EQ(StepReadDXF(nullptr, log_group, &log), IoErrRequiredArgMissing);
    EXPECT_EQ(StepReadDXF("a.dxf", nullptr, &log), IoErrRequiredArgMissing);
    // A missing path or callback, and a file that cannot be found, each end the read before any
    // group is handed over.
    EXPECT_EQ(StepReadDXF("/nonexistent/folder/a.dxf", log_group, &log), IoErrObjectNotFound);
    EXPECT_TRUE(log.groups.empty());
}

}

}
