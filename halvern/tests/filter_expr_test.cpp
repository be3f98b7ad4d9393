// The filter's expression language: scanner, evaluator, item properties and
// ScanDXFFilter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/drawing_fixture.h"
#include "filter/expr_evaluator.h"
#include "filter/expr_scanner.h"
#include "filter/filter_context.h"
#include "filter_test_support.h"
#include "halvern/filter.h"
#include "osmark/errors.h"

namespace filter_expr_tests {

namespace {

using halvern::DXFExprScanner;

// One scanned token: its type code and the length the scanner reports for it, which is what tells
// a one-character operator from its doubled form when both share a type.
struct Token {
    int32_t type;
    int32_t length;
};

// Runs a scanner over text with both extra constructor arguments null and collects tokens until
// DXFTokenEnd or DXFTokenNone, which is kept as the last entry. Afterwards the optional outputs
// get the scanner's error code and error position; callers pass null to skip either.
std::vector<Token> scan(const char* text, int32_t* error = nullptr, int32_t* position = nullptr)
{
    DXFExprScanner scanner(text, nullptr, nullptr);
    std::vector<Token> tokens;
    // The cap of 20 tokens keeps a scanner that never reaches an end from looping forever; the
    // longest case here needs 13.
    for (int i = 0; i < 20; ++i) {
        const int32_t type = scanner.next();
        // The token is stored before the end check, so a result that stops before the cap ends
        // with the terminating token.
        tokens.push_back(Token{type, scanner.token_length()});
        if (type == halvern::DXFTokenEnd || type == halvern::DXFTokenNone)
            break;
    }
    if (error != nullptr)
        *error = scanner.error();
    if (position != nullptr)
        *position = scanner.error_position();
    return tokens;
}

// Drops the lengths so a scan can be compared with a plain list of type codes.
std::vector<int32_t> types(const std::vector<Token>& tokens)
{
    std::vector<int32_t> out;
    for (const Token& token : tokens)
        out.push_back(token.type);
    return out;
}

// Each case pairs a text with its full sequence of type codes, including the code the scanner
// gives at the end of text, which closes every list. Whitespace alone yields only that final code.
TEST(FilterExprScanner, TokenSequences)
{
    struct Case {
        const char* text;
        std::vector<int32_t> types;
    };
    const Case cases[] = {
        {"x1>=5", {503, 824, 504, 845}},
        {"a = b", {503, 820, 503, 845}},
        {"0x1F 0b102 017", {504, 504, 504, 504, 845}},
        {"3. 1.5e-3 2e5 7", {505, 505, 505, 504, 845}},
        {"f (x) g(", {501, 841, 503, 842, 501, 841, 845}},
        {"a:: b: :", {508, 500, 500, 503, 500, 500, 845}},
        {"!a != b & c && d | e || f",
         {800, 503, 825, 503, 815, 503, 815, 503, 816, 503, 816, 503, 845}},
        {"<<=>/*+-;~?", {821, 822, 823, 830, 832, 828, 829, 500, 500, 500, 845}},
        {"a?b~c\"d", {503, 845}},
        {"  \t\n", {845}},
    };
    for (const Case& c : cases) {
        // One test loops over many inputs, so the trace tags each failure with the text that
        // caused it.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(types(scan(c.text)), c.types);
    }
}

// "=" and "==" give the same type code; only token_length, 1 or 2, separates them, so any code
// that treats the two forms differently has to read the length.
TEST(FilterExprScanner, LengthsTellSingleFromDoubleForms)
{
    const auto single = scan("a=b");
    const auto twice = scan("a==b");
    ASSERT_EQ(single.size(), 4u);
    ASSERT_EQ(twice.size(), 4u);
    EXPECT_EQ(single[1].type, 820);
    EXPECT_EQ(single[1].length, 1);
    EXPECT_EQ(twice[1].type, 820);
    EXPECT_EQ(twice[1].length, 2);
}

TEST(FilterExprScanner, StringLiteralsJoinAcrossNewlines)
{
    // Two literals, one in double quotes and one in single quotes, with a newline and spaces
    // between them come back as one string token. text() is their concatenation with escapes
    // resolved: \" gives a quote, \x41 and \101 each give A, and \n a newline.
    DXFExprScanner scanner("\"ab\\\"c\"\n  'd\\x41\\101\\n'", nullptr, nullptr);
    EXPECT_EQ(scanner.next(), 506);
    EXPECT_EQ(scanner.text(), "ab\"cdAA\n");
    EXPECT_EQ(scanner.next(), 845);
}

TEST(FilterExprScanner, Errors)
{
    struct Case {
        const char* text;
        int32_t error;
        int32_t position;
    };
    // The reported position is the offset just past the offending character: in "a $" the dollar
    // sign sits at offset 2 and 3 is reported, and in "\rx" the carriage return at offset 0 gives
    // 1. An unterminated literal reports the length of the text, 4 for both "\"abc" and "'ab\\".
    const Case cases[] = {
        {"\rx", 1004, 1},      {"a $", 1004, 3},   {"\"abc", 1005, 4},
        {"'ab\ncd'", 1006, 4}, {"'ab\\", 1005, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t error = 0;
        int32_t position = 0;
        // Only the error outputs matter here, so the returned tokens are discarded.
        scan(c.text, &error, &position);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(position, c.position);
    }
    // After an identifier a carriage return belongs to it.
    DXFExprScanner scanner("ab\r", nullptr, nullptr);
    EXPECT_EQ(scanner.next(), 503);
    EXPECT_EQ(scanner.text(), "ab\r");
}

TEST(FilterExprScanner, UnescapesAsTheNameStrings)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Octal and hex escapes take every following digit and keep the low eight bits: \1010 is 520,
    // giving 0x08; \777 is 511, giving 0xff; \x4142 gives 0x42, "B". A \x with no hex digit after
    // it leaves a plain x, an unknown escape such as \q drops its backslash, and a trailing lone
    // backslash is dropped.
    const Case cases[] = {
        {"a\\tb", "a\tb"},        {"\\e\\a\\b\\f\\v\\r", "\x1b\a\b\f\v\r"},
        {"\\101\\1010", "A\x08"}, {"\\0101", "A"},
        {"\\x41\\x4142", "AB"},   {"\\xg", "xg"},
        {"\\q\\\\", "q\\"},       {"end\\", "end"},
        {"\\777", "\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // FilterUnescape rewrites the buffer in place and returns the new length; resize cuts off
        // the bytes left over at the end, since in every case the output is no longer than the
        // input.
        text.resize(halvern::FilterUnescape(text.data(), static_cast<uint32_t>(text.size())));
        EXPECT_EQ(text, c.expected);
    }
}

// The fixture is a drawing holding a layer "0" and one LINE on it whose start x is 6, end x 10 and
// end y 2, values the cases below depend on.
class FilterExpr : public ::testing::Test {
protected:
    FilterExpr()
    {
        GetLayer(&m_drawing->dxf_LayerTable, "0");
        m_line = halvern_test::make_line(m_drawing.pool(), 6, 1, 10, 2);
        m_line->it_Header.ih_Layer = GetLayer(&m_drawing->dxf_LayerTable, "0");
    }

    // value is what a condition evaluates to and stays 0 for statements; error and position come
    // from the evaluator, and a clean run reports error 0 with position -1.
    struct Result {
        int32_t value;
        int32_t error;
        int32_t position;
    };
    Result condition(ItemRec* item, const char* text)
    {
        // Zero-initialising means any field the evaluator leaves unset reads as 0.
        Result result{};
        result.value = halvern::ExprEvaluateCondition(m_drawing.get(), item, text, &result.error,
                                                      &result.position);
        return result;
    }
    Result statement(ItemRec* item, const char* text)
    {
        Result result{};
        halvern::ExprRunStatement(m_drawing.get(), item, text, &result.error, &result.position);
        return result;
    }

    halvern_test::Drawing m_drawing;
    ItemRec* m_line = nullptr;
};

TEST_F(FilterExpr, ConditionsOnALine)
{
    struct Case {
        const char* text;
        int32_t value;
        int32_t error;
        int32_t position;
    };
    // Worked edges: "x1 > 5)" fails at 6, the stray ")", and "(x1 > 5" at 7, the end of text. On
    // strings, unary ! reverses, + uppercases and - lowercases; a - b removes the first occurrence
    // of b and leaves a unchanged when b is empty or absent. Integer division truncates toward
    // zero, a divisor of 0 gives 0, INT_MIN / -1 stays INT_MIN and overflow wraps. A real is true
    // only at 0.000001 and above, and a string plus a real appends it with ten decimals.
    const Case cases[] = {
        {"x1 > 5", 1, 0, -1},
        {"x1 > 5 & y2 = 2", 1, 0, -1},
        {"layer = 0", 1, 0, -1},
        {"layer == \"0\" && line = -1", 1, 0, -1},
        {"layer", 0, 1002, 0},
        {"x1 > 5)", 0, 1000, 6},
        {"()", 0, 0, -1},
        {"", 0, 0, -1},
        {"!\"abc\" = \"cba\"", 1, 0, -1},
        {"+\"aB\" = \"AB\" & -\"aB\" = \"ab\"", 1, 0, -1},
        {"\"abcb\" - \"b\" = \"acb\"", 1, 0, -1},
        {"\"aabaabaaab\" - \"aaab\" = \"aabaab\"", 1, 0, -1},
        {"\"abcabd\" - \"abd\" = \"abc\" & \"abab\" - \"bab\" = \"a\"", 1, 0, -1},
        {"\"ab\" - \"abc\" = \"ab\" & \"ab\" - \"\" = \"ab\" & \"ab\" - \"ba\" = \"ab\"", 1, 0, -1},
        {"1 + 2 * 3 = 7", 1, 0, -1},
        {"7 / 2 = 3 & -7 / 2 = -3 & 5 / 0 = 0", 1, 0, -1},
        {"0x10 + 0b11 + 010 = 27", 1, 0, -1},
        {"(0 - 2147483647 - 1) / -1 = 0 - 2147483647 - 1", 1, 0, -1},
        {"2147483647 + 1 < 0", 1, 0, -1},
        {"1.5 + 1 = 2.5 & 1 / 0.0 = 0", 1, 0, -1},
        {"0.0000005", 0, 0, -1},
        {"0.000001", 1, 0, -1},
        {"1 = 1.0000005", 1, 0, -1},
        {"\"a\" + 1 = \"a1\" & \"x\" + 1.5 = \"x1.5000000000\"", 1, 0, -1},
        {"radius", 0, 1002, 6},
        {"(x1 > 5", 0, 1003, 7},
        {"x1 >", 0, 1000, 4},
        {"!!1", 0, 1000, 2},
        {"f(1)", 0, 1000, 1},
        {"in_contour | contour_level = -1", 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result result = condition(m_line, c.text);
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.position, c.position);
    }
}

// Reserving up front avoids repeated regrowth for the 100000-copy inputs below.
std::string repeat(const std::string& part, size_t count)
{
    std::string text;
    text.reserve(part.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += part;
    return text;
}

// Parentheses nest at most 256 deep; past that the "(" that goes too deep is 1009, and
// the parser stops there, however deep the text would go.
TEST_F(FilterExpr, ParenthesesNestOnlySoDeep)
{
    // Checking the constant against 256 keeps the literal positions in the cases in step with it.
    const size_t limit = halvern::kExprMaxDepth;
    ASSERT_EQ(limit, 256u);
    // Wraps inner in depth matching pairs of parentheses.
    const auto nested = [](size_t depth, const std::string& inner) {
        return repeat("(", depth) + inner + repeat(")", depth);
    };
    struct Case {
        std::string name;
        std::string text;
        int32_t value;
        int32_t error;
        int32_t position;
    };
    // With 257 opening parentheses the one that goes too deep sits at offset 256; "1 = " in front
    // adds 4, giving 260. Each "-(" level takes two characters, so the 257th "(" falls at 2 * 256
    // + 1 = 513. Sums and siblings pass because depth drops back after each closed group, so
    // 100001 groups of depth 1 never count as deep.
    const Case cases[] = {
        {"at the limit", nested(limit, "x1 > 5"), 1, 0, -1},
        {"one past it", nested(limit + 1, "x1 > 5"), 0, 1009, 256},
        {"past it on the right", "1 = " + nested(limit + 1, "1"), 0, 1009, 260},
        {"100000 open", repeat("(", 100000), 0, 1009, 256},
        {"negations at the limit", repeat("-(", limit) + "1" + repeat(")", limit), 1, 0, -1},
        {"negations past it", repeat("-(", 100000) + "1", 0, 1009, 513},
        {"many sums of depth 1", repeat("(1) + ", 100000) + "(1) = 100001", 1, 0, -1},
        {"siblings at the limit", nested(limit, "1") + " & " + nested(limit, "1"), 1, 0, -1},
        // One prefix operator at most: a chain stops at its second operator.
        {"100000 minus", repeat("-", 100000) + "1", 0, 1000, 2},
        {"100000 not", repeat("!", 100000) + "1", 0, 1000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = condition(m_line, c.text.c_str());
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.position, c.position);
    }
    // Statements nest alike; a refused one leaves the item alone.
    ASSERT_EQ(statement(m_line, ("x1 = " + nested(limit, "2.5")).c_str()).error, 0);
    EXPECT_DOUBLE_EQ(m_line->it_Line.ln_Start.x, 2.5);
    const Result deep = statement(m_line, ("x1 = " + nested(100000, "7.5")).c_str());
    EXPECT_EQ(deep.error, 1009);
    EXPECT_EQ(deep.position, 5 + 256);
    EXPECT_DOUBLE_EQ(m_line->it_Line.ln_Start.x, 2.5);
}

TEST_F(FilterExpr, ComparisonsOfRealsHaveATolerance)
{
    // 5.0000005 lies within the comparison tolerance of 5, so it counts as equal: ">" fails while
    // "=" and ">=" hold, and 6.0 is clearly greater.
    m_line->it_Line.ln_Start.x = 5.0000005;
    EXPECT_EQ(condition(m_line, "x1 > 5").value, 0);
    EXPECT_EQ(condition(m_line, "x1 = 5").value, 1);
    EXPECT_EQ(condition(m_line, "x1 >= 5").value, 1);
    m_line->it_Line.ln_Start.x = 6.0;
    EXPECT_EQ(condition(m_line, "x1 > 5").value, 1);
}

TEST_F(FilterExpr, StatementsOnALine)
{
    struct Case {
        const char* text;
        int32_t error;
        double start_x;
    };
    // Each case starts from a start x of 6.0, and every case with a nonzero error leaves it there.
    // "x1 = 5" is refused while "x1 = 5.0" works, so x1 takes only reals; "==" is accepted as an
    // assignment, and an empty statement does nothing without error.
    const Case cases[] = {
        {"x1 = 5", 1002, 6.0},           {"x1 = 5.0", 0, 5.0},
        {"x1 == 2.5 * 3", 0, 7.5},       {"x1 = x2 + 1", 0, 11.0},
        {"contour_id = 1.0", 1000, 6.0}, {"radius = 1.0", 1002, 6.0},
        {"x1 5.0", 1000, 6.0},           {"x1 = 5.0 )", 1000, 6.0},
        {"x1 = \"a\"", 1002, 6.0},       {"", 0, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_line->it_Line.ln_Start.x = 6.0;
        const Result result = statement(m_line, c.text);
        EXPECT_EQ(result.error, c.error);
        EXPECT_DOUBLE_EQ(m_line->it_Line.ln_Start.x, c.start_x);
    }
    // A null item is refused by both entry points with the same code.
    EXPECT_EQ(statement(nullptr, "x1 = 1.0").error, 1008);
    EXPECT_EQ(condition(nullptr, "1").error, 1008);
}

TEST_F(FilterExpr, LayerAssignmentsMakeTheLayer)
{
    // Assigning to layer names a layer after the value's text: 7 gives "7", 1.5 gives "1.500000",
    // and a string plus a number gives "Cut2". The line's ih_Layer then indexes that layer in
    // lt_Layers, and an empty name is refused.
    ASSERT_EQ(statement(m_line, "layer = 7").error, 0);
    const LayerTableRec& layers = m_drawing->dxf_LayerTable;
    EXPECT_STREQ(layers.lt_Layers[m_line->it_Header.ih_Layer]->ld_Name, "7");
    ASSERT_EQ(statement(m_line, "layer = 1.5").error, 0);
    EXPECT_STREQ(layers.lt_Layers[m_line->it_Header.ih_Layer]->ld_Name, "1.500000");
    ASSERT_EQ(statement(m_line, "layer = \"Cut\" + 2").error, 0);
    EXPECT_STREQ(layers.lt_Layers[m_line->it_Header.ih_Layer]->ld_Name, "Cut2");
    EXPECT_EQ(statement(m_line, "layer = \"\"").error, 1002);
    EXPECT_EQ(condition(m_line, "layer = \"Cut2\"").value, 1);
}

TEST_F(FilterExpr, PropertiesByType)
{
    // An arc centred at (1, 1) with radius 2, running from 0 to pi/2 radians: its start point is
    // (3, 1) and its end point (1, 3), while span and end_angle read back in degrees.
    ItemRec* arc = halvern_test::make_arc(m_drawing.pool(), Point3DRec{1, 1, 0}, 2.0, 0.0,
                                          1.5707963267948966, 1);
    EXPECT_EQ(
        condition(arc, "x1 = 3.0 & y2 = 3.0 & span = 90.0 & end_angle = 90.0 & direction = 1.0")
            .value,
        1);
    // Setting y1 recomputes the start angle from the centre toward (x1, new y1), here (3, 3),
    // giving pi/4 radians.
    ASSERT_EQ(statement(arc, "y1 = 3.0").error, 0);
    EXPECT_NEAR(arc->it_Arc.ar_Start, 0.7853981633974483, 1e-12); // towards (3, 3)
    // Only the sign of an assigned direction is kept, so -0.9 stores -1.
    ASSERT_EQ(statement(arc, "direction = -0.9").error, 0);
    EXPECT_EQ(arc->it_Arc.ar_Dir, -1);

    ItemRec* text = halvern_test::make_text(m_drawing.pool(), "ab");
    ASSERT_EQ(statement(text, "name = \"a longer text\"").error, 0);
    EXPECT_STREQ(text->it_Text.tx_Text, "a longer text");
    EXPECT_EQ(condition(text, "name = \"a longer text\"").value, 1);

    // An ellipse's radius reads as the length of its major axis, 3-4-5 giving 5, but it can be
    // neither assigned nor given a name.
    ItemRec* ellipse = CreateItem(DXFItemEllipse, 0, 0, 0, 0, m_drawing.pool());
    ellipse->it_Ellipse.el_MajorAxis = Point3DRec{3, 4, 0};
    EXPECT_EQ(condition(ellipse, "radius = 5.0").value, 1);
    EXPECT_EQ(statement(ellipse, "radius = 1.0").error, 1002);
    EXPECT_EQ(statement(ellipse, "name = \"x\"").error, 1002);

    // Assigning cols rounds 3.6 to 4. Assigning name registers the block "PART" and points
    // in_BlockName at the stored name itself, so the pointers compare equal. With in_ArrayKind 2
    // even x1 is unavailable.
    ItemRec* insert = CreateItem(DXFItemInsert, 0, 0, 0, 0, m_drawing.pool());
    insert->it_Insert.in_ArrayKind = 1;
    insert->it_Insert.in_Rows = 2;
    EXPECT_EQ(condition(insert, "rows = 2.0").value, 1);
    ASSERT_EQ(statement(insert, "cols = 3.6").error, 0);
    EXPECT_EQ(insert->it_Insert.in_Columns, 4);
    ASSERT_EQ(statement(insert, "name = \"PART\"").error, 0);
    char* known = nullptr;
    ASSERT_EQ(IsBlockKnown(&m_drawing->dxf_BlockIdentifierBuffer, "PART", &known, nullptr), 1);
    EXPECT_EQ(insert->it_Insert.in_BlockName, known);
    insert->it_Insert.in_ArrayKind = 2;
    EXPECT_EQ(condition(insert, "x1 = 0.0").error, 1002);
}

// A square of four LINEs from lo to hi.
std::string square(double lo, double hi)
{
    // Four LINE entries tracing the sides in order and closing back at (lo, lo).
    return filter_test::line(lo, lo, hi, lo) + filter_test::line(hi, lo, hi, hi) +
           filter_test::line(hi, hi, lo, hi) + filter_test::line(lo, hi, lo, lo);
}

// An outer square from 0 to 10 with an inner square from 3 to 7: point (1, 1) lies in the material
// between them, (5, 5) in the hole and (20, 20) outside both. ContourDXFDrawing runs before any
// contour property is evaluated, and each row of expected belongs to a point in the order it was
// read.
TEST(FilterExprContours, MaterialHoleAndOutside)
{
    filter_test::FilterFolder folder;
    const std::string path = folder.write(
        "in.dxf", filter_test::dxf(square(0, 10) + square(3, 7) + filter_test::point(1, 1) +
                                   filter_test::point(5, 5) + filter_test::point(20, 20)));
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    ASSERT_EQ(ReadDXF(path.c_str(), &drawing), 0);
    ASSERT_EQ(ContourDXFDrawing(&drawing, 1e-6, 1, 0, nullptr, nullptr), 0);
    std::vector<ItemRec*> points;
    ItemRec* outer_line = nullptr;
    // outer_line keeps the first item that is not a point, which the final check expects to lie on
    // the outer square at contour level 0.
    for (int32_t i = 0; i < drawing.dxf_ItemBuffer.ib_N; ++i) {
        ItemRec* item = drawing.dxf_ItemBuffer.ib_Items[i];
        if (item->it_Header.ih_ItemType == DXFItemPoint)
            points.push_back(item);
        else if (outer_line == nullptr)
            outer_line = item;
    }
    ASSERT_EQ(points.size(), 3u);
    const char* properties[] = {"inside_material", "inside_hole", "outside_all"};
    const int32_t expected[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (size_t p = 0; p < 3; ++p) {
        for (size_t q = 0; q < 3; ++q) {
            SCOPED_TRACE(std::string(properties[q]) + " of point " + std::to_string(p));
            int32_t error = 0;
            int32_t position = 0;
            EXPECT_EQ(halvern::ExprEvaluateCondition(&drawing, points[p], properties[q], &error,
                                                     &position),
                      expected[p][q]);
            EXPECT_EQ(error, 0);
        }
    }
    int32_t error = 0;
    int32_t position = 0;
    EXPECT_EQ(halvern::ExprEvaluateCondition(
                  &drawing, outer_line,
                  "in_closed_contour & contour_level = 0 & has_inner_closed_contours & "
                  "inside_material & !touches_contour & !crosses_contour",
                  &error, &position),
              1);
    EXPECT_EQ(error, 0);
    FreeDXFDrawing(&drawing);
}

// ScanDXFFilter returns the index of the first failing tag, counting the error-output tags, so the
// bad rule is index 3, with position 0 for "layer". The failing modify tag at index 0 reports the
// position of its condition. An any-type rule with ")))" next to a null rule pointer gives -1, as
// does a null tag list.
TEST(FilterScan, AnswersTheFailingIndex)
{
    int32_t code = 0;
    int32_t position = 0;
    const DXFDeleteRule good{DXFItemLine, "x1 > 5"};
    const DXFDeleteRule bad{DXFItemLine, "layer"};
    const DXFModifyRule modify{DXFItemPoint, "x1 > (", "not even tried"};
    const DXFDeleteRule any{DXFF_ANY_TYPE, ")))"};
    {
        filter_test::Tags tags;
        tags.add(DXFF_ErrorCode, &code)
            .add(DXFF_ErrorPosition, &position)
            .add(DXFF_Delete, &good)
            .add(DXFF_Delete, &bad);
        EXPECT_EQ(ScanDXFFilter(tags.get()), 3);
        EXPECT_EQ(code, 1002);
        EXPECT_EQ(position, 0);
    }
    {
        filter_test::Tags tags;
        tags.add(DXFF_Modify, &modify).add(DXFF_ErrorPosition, &position);
        EXPECT_EQ(ScanDXFFilter(tags.get()), 0);
        EXPECT_EQ(position, 6);
    }
    {
        filter_test::Tags tags;
        tags.add(DXFF_Delete, &any).add(DXFF_Delete, static_cast<const DXFDeleteRule*>(nullptr));
        EXPECT_EQ(ScanDXFFilter(tags.get()), -1);
    }
    EXPECT_EQ(ScanDXFFilter(nullptr), -1);
}

// A delete rule nested far past the limit once overflowed the stack inside FilterDXF.
TEST(FilterScan, RulesNestedTooDeepAreRejectedNotRun)
{
    // A rule that fails its scan stops FilterDXF with IoErrRequiredArgMissing and DXFExprTooDeep
    // at offset 256, before any output or temporary file is written.
    filter_test::FilterFolder folder;
    const std::string input = folder.write(
        "in.dxf", filter_test::dxf(filter_test::line(6, 0, 7, 0) + filter_test::point(1, 1)));
    const std::string output = folder.path("out.dxf");
    const std::string deep = repeat("(", 100000) + "x1 > 5" + repeat(")", 100000);
    int32_t code = 0;
    int32_t position = 0;
    {
        const DXFDeleteRule rule{DXFItemLine, deep.c_str()};
        filter_test::Tags tags;
        tags.add(DXFF_ErrorCode, &code).add(DXFF_ErrorPosition, &position).add(DXFF_Delete, &rule);
        EXPECT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), IoErrRequiredArgMissing);
        EXPECT_EQ(code, DXFExprTooDeep);
        EXPECT_EQ(position, 256);
        EXPECT_FALSE(test_support::exists(output));
        EXPECT_TRUE(folder.temporary_files().empty());
    }
    // Rules of any type and statements are not tried beforehand: on every item the
    // condition is in error, so false, and the statement is ignored.
    const DXFDeleteRule any{DXFF_ANY_TYPE, deep.c_str()};
    const std::string statement = "x1 = " + deep;
    const DXFModifyRule modify{DXFItemLine, "1", statement.c_str()};
    filter_test::Tags tags;
    tags.add(DXFF_Delete, &any).add(DXFF_Modify, &modify);
    // Both rules fail on every item, so nothing is deleted or changed: the line keeps its start x
    // of 6 and the point survives.
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    filter_test::ReadBack back(output);
    ASSERT_EQ(back.result, 0);
    const std::vector<ItemRec*> lines = back.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0]->it_Line.ln_Start.x, 6.0);
    EXPECT_EQ(back.items_of(DXFItemPoint).size(), 1u);
}
}

}
