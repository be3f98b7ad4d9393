// The text editor gadget's command language: the tokenizer and interpreter, variables,
// conditions and the control commands, `scanf`, macros and their recording, and the
// integer expressions. Editors are made by class pointer and driven by command lines as
// key bindings drive them (each line run at the top level with the error flag cleared).

#include "gui/classes/editor/editor_expressions.h"
#include "gui/classes/editor/editor_internal.h"
#include "gui/classes/editor/editor_language.h"
#include "image_test_support.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/memory.h"
#include "osmark/owners.h"
#include "osmark/tags.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

namespace editor_language_tests {

namespace {

namespace ed = osmark::editor;
using image_test_support::ObjectPtr;
using osmark::editor::EditData;

// Each test gets a fresh 400 by 200 editor at the origin, made in SetUp. The helpers reach into
// the editor's data directly, so tests can set flags, the cursor and the tab width between command
// lines.
class Language : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TagItem tags[] = {
            {GA_Left, 0}, {GA_Top, 0}, {GA_Width, 400}, {GA_Height, 200}, {TagEnd, 0}};
        // The tag list ends at TagEnd. If the object cannot be made, the ASSERT ends the test
        // before edit_data is taken, and m_data stays null.
        m_editor = ObjectPtr(NewObjectA(ed::edit_class(), nullptr, tags));
        ASSERT_NE(m_editor, nullptr);
        // m_data points into the object that m_editor owns, so it is valid only while m_editor
        // holds that object.
        m_data = ed::edit_data(m_editor.get());
    }

    // set_break_test takes no editor, so a break test installed by one test is cleared here and is
    // not left for later ones.
    void TearDown() override { ed::set_break_test(nullptr); }

    Object* editor() const { return m_editor.get(); }
    EditData& data() const { return *m_data; }

    // Replaces the text with the lines, cursor at (0, 0), nothing to undo.
    void load(std::initializer_list<const char*> lines)
    {
        data().cursor_line = 0;
        data().cursor_column = 0;
        ed::load_work_line(editor(), data());
        while (data().line_count > 0)
            ed::delete_line(editor(), data());
        int32_t index = 0;
        // Inserting at rising indexes keeps the lines in the order given.
        for (const char* text : lines)
            ed::insert_line(editor(), data(), index++, text);
        data().cursor_line = 0;
        ed::load_work_line(editor(), data());
        // Dropping the undo list and the modified flag gives every test the same start. The undo
        // test counts groups from this point, and the "modified" checks expect 0.
        ed::free_undo(data());
        data().flags &= ~ed::kModified;
    }

    void place(int32_t line, int32_t column) { ed::go_to(editor(), data(), line, column); }

    // A command line as input runs it: the error flag and text cleared first.
    int32_t run(const char* line)
    {
        data().flags &= ~ed::kError;
        data().error_text = nullptr;
        // run_copy returns 0 on success and -1 when the line fails, as the expectations below rely
        // on.
        return ed::run_copy(editor(), data(), line);
    }

    // A null error text reads as "", so a case with no message compares against the empty string.
    std::string error() const { return data().error_text != nullptr ? data().error_text : ""; }

    std::vector<std::string> lines()
    {
        // flush comes first so that text still held in the work line, such as just-typed
        // characters, is in the line records read below.
        ed::flush(editor(), data());
        std::vector<std::string> result;
        for (int32_t i = 0; i < data().line_count; ++i) {
            const ed::EditLine* record = ed::line(editor(), data(), i);
            // Records carry an explicit length, and the string is built from it rather than from a
            // terminator.
            result.emplace_back(record->text, static_cast<size_t>(record->length));
        }
        return result;
    }

    // A variable's value, or "<none>".
    std::string value(const char* name)
    {
        // A found variable comes back as a string the caller frees with FreeStr, and null means no
        // such variable. The copy is taken before the free.
        char* text = ed::variable(data(), name);
        if (text == nullptr)
            return "<none>";
        std::string result = text;
        FreeStr(text);
        return result;
    }

    std::pair<int32_t, int32_t> cursor() const
    {
        return {data().cursor_line, data().cursor_column};
    }

    ObjectPtr m_editor;
    EditData* m_data = nullptr;
};

// Copies each line of the macro's array as a C string, in stored order.
std::vector<std::string> macro_lines(const ed::EditMacro* macro)
{
    std::vector<std::string> result;
    for (uint32_t i = 0; i < ArrayGetCount(macro->lines); ++i)
        result.emplace_back(reinterpret_cast<const char*>(ArrayGet(macro->lines, i)));
    return result;
}

}

// ---- Expressions ----------------------------------------------------------------------------

TEST_F(Language, ExpressionsFollowTheGrammarAndNeverTrap)
{
    struct Case {
        const char* expression;
        int32_t value;
    };
    // As the cases show, `^` is exclusive or, `>>` shifts left, `<>` shifts right keeping the
    // sign, and `&=` is a logical and giving 0 or 1. A leading 0 reads octal, and 0x and 0b read
    // hex and binary in either case.
    const Case cases[] = {
        // The operators.
        {"1 ^ 3", 2},
        {"0x10 + 0b11", 19},
        {"7 / 0", 0},
        {"2 == 2", 1},
        {"2 != 2", 0},
        {"1 || 0", 1},
        {"0 || 0", 0},
        {"5 &= 0", 0},
        {"5 &= 2", 1},
        {"1 >> 3", 8},
        {"16 <> 2", 4},
        {"-16 <> 2", -4},
        {"6 & 3", 2},
        {"6 & 3 & 1", 0},
        {"4 | 1", 5},
        {"1 <= 1", 1},
        {"2 >= 3", 0},
        {"3 > 2 > 1", 0}, // comparisons chain at one level: (3 > 2) > 1
        {"1 < 2 == 1", 1},
        {"2 + 3 * 4", 14},
        {"(2 + 3) * 4", 20},
        {"10 - 2 - 3", 5},
        {"-5 % 3", -2},
        {"~0", -1},
        {"-(2 + 3)", -5},
        {"010", 8},
        {"0XfF", 255},
        {"0B101", 5},
        {" \t12\t", 12},
        // What the grammar cannot use ends the expression.
        {"1 ^ 3 ^ 4", 2},
        {"1 | 2 | 4", 3},
        {"1 2", 1},
        {"3 ! 2", 3},
        {"3 = 2", 3},
        {"(1 + 2", 3},
        {"4 )", 4},
        // A missing operand or an unknown name is 0.
        {"", 0},
        {"5 +", 5},
        {"* 5", 0},
        {"no_such_name + 1", 1},
        {"$no_such_name", 0},
        // Overflow wraps in 32 bits; a zero divisor and wild shifts give 0 or the sign.
        {"7 % 0", 0},
        {"0x7fffffff + 1", INT_MIN},
        {"0 - 0x80000000 - 1", INT_MAX},
        {"65536 * 65536", 0},
        {"0x80000000 / -1", INT_MIN},
        {"0x80000000 % -1", 0},
        {"-0x80000000", INT_MIN},
        {"1 >> 31", INT_MIN},
        {"1 >> 32", 0},
        {"1 >> -1", 0},
        {"-8 <> 40", -1},
        {"8 <> 40", 0},
        {"8 <> -1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // evaluate takes only the editor data, so these cases need no text loaded.
        EXPECT_EQ(ed::evaluate(data(), c.expression), c.value);
    }
}

TEST_F(Language, ExpressionNamesAreVariablesReadAsNumbers)
{
    load({"abc", "def", "ghi"});
    place(2, 1);
    ASSERT_EQ(run("set_var n 7 set_var h 0x10 set_var word abc"), 0);
    struct Case {
        const char* expression;
        int32_t value;
    };
    const Case cases[] = {
        {"n * 2", 14}, {"$n + h", 23},  {"$(n) + 1", 8}, {"lineno * 10 + colno", 32},
        {"word", 0},   {"numlines", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(ed::evaluate(data(), c.expression), c.value);
    }
    // The numeric arguments of commands go through the same evaluator.
    EXPECT_EQ(run("goto_line (n - 6)"), 0);
    EXPECT_EQ(data().cursor_line, 1);
}

// ---- Tokens and the interpreter -------------------------------------------------------------

TEST_F(Language, GroupsAndTokensStartingWithACloseAreTyped)
{
    struct Case {
        const char* line;
        const char* typed;
    };
    // A group token at command position is typed as text. Nested parentheses count toward the
    // matching close, a backslash escapes a close, and unknown variables stay as written. A token
    // starting with ")" takes the rest of the line, spaces and all.
    const Case cases[] = {
        {"(hello world)", "hello world"},
        {")  rest (of the line", "  rest (of the line"},
        {"(a (b) c)", "a (b) c"},
        {"(a\\)b)", "a)b"},
        {"(cost $no_such_variable)", "cost $no_such_variable"},
        {"(one)(two)", "onetwo"}, // the close ends the group; the next token starts after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case reloads one empty line, because typed text would otherwise pile up.
        load({""});
        EXPECT_EQ(run(c.line), 0) << error();
        EXPECT_EQ(lines(), std::vector<std::string>{c.typed});
    }
}

TEST_F(Language, TokensExpandVariablesControlCodesAndEscapes)
{
    load({""});
    ASSERT_EQ(run("set_var w world"), 0);
    struct Case {
        const char* line;
        const char* value;
    };
    // Control codes come from the low bits of the character after '^', so ^A is 1. In "$w-$w" the
    // first name read is "w-", which does not exist and stays literal.
    const Case cases[] = {
        {"set_var t (hello $w)", "hello world"},
        {"set_var t x$(w)y", "xworldy"},
        {"set_var t $w-$w", "$w-world"}, // '-' belongs to a name: "w-" is none
        {"set_var t ^A^[", "\x01\x1b"},
        {"set_var t ^@", "^@"}, // '@' has no low bits: no control code
        {"set_var t a\\ b", "a b"},
        {"set_var t \\(x", "(x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), 0) << error();
        EXPECT_EQ(value("t"), c.value);
    }
    // A token keeps at most 255 characters; an expansion that would fill it is dropped.
    const std::string long_value(300, 'x');
    // Of the 300 x's only 255 are kept. Then 200 y's plus the 255-character $long would overflow
    // the token, so the expansion is dropped whole and only the y's remain.
    ASSERT_EQ(run(("set_var long " + long_value).c_str()), 0);
    EXPECT_EQ(value("long"), std::string(255, 'x'));
    ASSERT_EQ(run(("set_var t " + std::string(200, 'y') + "$long").c_str()), 0);
    EXPECT_EQ(value("t"), std::string(200, 'y'));
}

TEST_F(Language, CommandWordsAreFoldedAndUnknownOnesEndTheLine)
{
    load({"abcdef", "second", "third"});
    place(2, 3);
    // Command words match without case. The first Home goes to column 0, and the second goes to
    // the top because the previous command was also Home.
    EXPECT_EQ(run("Home"), 0);
    EXPECT_EQ(cursor(), std::make_pair(2, 0));
    EXPECT_EQ(run("HOME"), 0); // the second press of the cycle: the word was the last command
    EXPECT_EQ(cursor(), std::make_pair(0, 0));

    // A variable holding a space expands into one token that names no command.
    ASSERT_EQ(run("set_var v (right right)"), 0);
    // The expansion "right right" is one token, so no command runs, the line fails and the cursor
    // stays put.
    EXPECT_EQ(run("$v"), -1);
    EXPECT_EQ(error(), "Unknown Command");
    EXPECT_EQ(cursor(), std::make_pair(0, 0));

    struct Case {
        const char* line;
        const char* message;
    };
    // "right goto_line" moves once before goto_line fails for want of its argument, which is why
    // the check below allows column 1. Eleven evals exceed the limit on argument blocks.
    const Case cases[] = {
        {"no_such_command right", "Unknown Command"},
        {"1right", "Unknown Command"},
        {"right goto_line", "Bad argument"},
        {"set_var a", "Bad argument"},
        {"eval \\1 eval \\2 eval \\3 eval \\4 eval \\5 eval \\6 eval \\7 eval \\8 eval \\9 "
         "eval \\10 eval \\11 right",
         "Command too complex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        load({"abcdef"});
        EXPECT_EQ(run(c.line), -1);
        EXPECT_EQ(error(), c.message);
        // Nothing after the failing word ran.
        EXPECT_LE(data().cursor_column, 1);
    }
    // Ten argument blocks are allowed in one line.
    load({"abcdef"});
    // The same chain with ten evals stays within the limit, so the closing right runs and the
    // column becomes 1.
    EXPECT_EQ(run("eval \\1 eval \\2 eval \\3 eval \\4 eval \\5 eval \\6 eval \\7 eval \\8 "
                  "eval \\9 eval \\10 right"),
              0)
        << error();
    EXPECT_EQ(data().cursor_column, 1);
}

TEST_F(Language, TheErrorFlagEndsTheLineWhileCommandMessagesDoNot)
{
    load({"abc"});
    // A failed search sets the error flag: the rest of the line is not run.
    EXPECT_EQ(run("find zzz (typed)"), -1);
    EXPECT_EQ(lines(), std::vector<std::string>{"abc"});
    // A command that fails with a message lets the line go on.
    EXPECT_EQ(run("set_macro_var a b (typed)"), 0);
    EXPECT_EQ(error(), "Not in a macro");
    EXPECT_EQ(lines(), std::vector<std::string>{"typedabc"});
}

TEST_F(Language, RefusedCommandsAreSkippedSilently)
{
    load({"abc"});
    // In read-only mode the editing commands do nothing and leave no message. The two rights still
    // run, moving the cursor from 0 to 2.
    data().flags |= ed::kReadOnly;
    EXPECT_EQ(run("del_eol (x) right del_line right"), 0);
    EXPECT_EQ(error(), "");
    EXPECT_EQ(lines(), std::vector<std::string>{"abc"});
    EXPECT_EQ(data().cursor_column, 2);
}

TEST_F(Language, EachTopLevelCommandStartsAnUndoGroup)
{
    load({"abcdef"});
    place(0, 6);
    // load emptied the undo list, so the count taken here is the base that both halves compare
    // against.
    const uint32_t groups = ArrayGetCount(data().undo_list);
    // A line of three commands, as one key runs it.
    EXPECT_EQ(run("rubout rubout (x)"), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"abcdx"});
    EXPECT_EQ(ArrayGetCount(data().undo_list), groups + 3);
    ASSERT_EQ(run("undo"), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"abcd"});
    // Nested lines add none of their own.
    load({"abcdef"});
    place(0, 6);
    // The if is the one top-level command here, so its two rubouts share a single group.
    EXPECT_EQ(run("if t (rubout rubout)"), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"abcd"});
    EXPECT_EQ(ArrayGetCount(data().undo_list), groups + 1);
}

TEST_F(Language, NestingDeeperThanTwentyFails)
{
    // Each `if` runs its command one level deeper.
    const auto nested = [](int ifs) {
        std::string line = "set_var reached 1";
        for (int i = 0; i < ifs; ++i)
            line = "if t (" + line + ")";
        return line;
    };
    load({"abc"});
    EXPECT_EQ(run(nested(19).c_str()), 0);
    EXPECT_EQ(error(), "");
    EXPECT_EQ(value("reached"), "1");
    ASSERT_EQ(run("del_var reached"), 0);
    EXPECT_EQ(run(nested(20).c_str()), 0);
    EXPECT_EQ(error(), "Recursion Too Deep!");
    EXPECT_EQ(value("reached"), "<none>");

    // A macro that calls itself ends at the limit too, and the depth comes back.
    ASSERT_EQ(run("set_macro loop 0 loop"), 0);
    EXPECT_EQ(run("loop"), -1);
    EXPECT_EQ(error(), "Error in macro");
    EXPECT_EQ(run(nested(19).c_str()), 0);
    EXPECT_EQ(value("reached"), "1");
}

// ---- Conditions and control commands ----------------------------------------------------------

TEST_F(Language, ConditionsTestTheCursorTheModesAndVariables)
{
    load({"ab1 Z", "second"});
    ASSERT_EQ(run("set_var one 1 set_var zero 0"), 0);
    struct Case {
        int32_t line;
        int32_t column;
        const char* condition;
        bool holds;
        bool bad = false;
    };
    // On "ab1 Z", the single-letter class tests read the character under the cursor: a letter,
    // lower or upper case, or a digit. Column 5 is at the end of the line, where r holds and ca
    // does not. x and y compare 1-based positions, and c compares the character code. A variable
    // holds when it is nonzero. An unknown word is false and sets "bad conditional", and negating
    // it still leaves the message.
    const Case cases[] = {
        {0, 0, "top", true},
        {0, 0, "!t", false},
        {0, 0, "bottom", false},
        {1, 0, "b", true},
        {0, 0, "l", true},
        {0, 1, "l", false},
        {0, 5, "r", true},
        {0, 4, "r", false},
        {0, 0, "e", false},
        {0, 0, "insert", true},
        {0, 0, "selected", false},
        {0, 0, "fcase", false},
        {0, 0, "m", false},
        {0, 0, "ca", true},
        {0, 0, "cl", true},
        {0, 0, "cu", false},
        {0, 2, "cn", true},
        {0, 4, "cu", true},
        {0, 3, "ca", false},
        {0, 0, "cb", false},
        {0, 5, "ca", false},
        {0, 0, "c=97", true},
        {0, 0, "c97", true},
        {0, 0, "c0x61", true},
        {0, 0, "c<97", false},
        {0, 0, "c<=97", true},
        {0, 0, "c<>97", false},
        {0, 0, "c>96", true},
        {0, 2, "x=3", true},
        {0, 2, "x<3", false},
        {0, 2, "x>2", true},
        {1, 0, "y2", true},
        {1, 0, "y<2", false},
        {0, 0, "one", true},
        {0, 0, "$one", true},
        {0, 0, "$(one)", true},
        {0, 0, "zero", false},
        {0, 0, "!zero", true},
        {0, 0, "nothing", false, true},
        {0, 0, "!nothing", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition + std::string(" at ") + std::to_string(c.line) + "," +
                     std::to_string(c.column));
        place(c.line, c.column);
        // condition_holds is called directly rather than through run, so the message is cleared by
        // hand for each case.
        data().error_text = nullptr;
        EXPECT_EQ(ed::condition_holds(editor(), data(), c.condition), c.holds);
        EXPECT_EQ(error(), c.bad ? "bad conditional" : "");
    }
    // The modes.
    place(0, 0);
    // Overwrite mode makes the insert test fail.
    data().flags |= ed::kOverwrite;
    EXPECT_FALSE(ed::condition_holds(editor(), data(), "i"));
    data().flags &= ~ed::kOverwrite;
    ASSERT_EQ(run("select all"), 0);
    EXPECT_TRUE(ed::condition_holds(editor(), data(), "s"));
    ASSERT_EQ(run("deselect search_case case"), 0);
    EXPECT_TRUE(ed::condition_holds(editor(), data(), "f"));
    // The modified test sees an edit still in the work line.
    ASSERT_EQ(run("(x)"), 0);
    EXPECT_TRUE(ed::condition_holds(editor(), data(), "m"));
}

TEST_F(Language, IfAndIfelseRunTheirCommandsByTheCondition)
{
    load({"abc"});
    place(0, 2);
    // At column 2 the del removes 'c'.
    EXPECT_EQ(run("if !s del"), 0); // no selection: deletes the character
    EXPECT_EQ(lines(), std::vector<std::string>{"ab"});
    ASSERT_EQ(run("select all"), 0);
    place(0, 1);
    EXPECT_EQ(run("if !s del"), 0); // a selection: nothing
    EXPECT_EQ(lines(), std::vector<std::string>{"ab"});
    ASSERT_EQ(run("deselect"), 0);
    load({"abc"});
    EXPECT_EQ(run("ifelse t (end_line) (down)"), 0);
    EXPECT_EQ(cursor(), std::make_pair(0, 3));
    // The doubled parentheses pass a group as the else branch, which types 'x' at the end where
    // the previous case left the cursor.
    EXPECT_EQ(run("ifelse !t (end_line) ((x))"), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"abcx"});
}

TEST_F(Language, RepeatTakesItsCountFromTheCursorOrANumber)
{
    load({"0123456789abcdef", "1", "2", "3", "4"});
    struct Case {
        int32_t line;
        int32_t column;
        const char* line_text;
        std::pair<int32_t, int32_t> cursor;
    };
    const Case cases[] = {
        {0, 3, "repeat tr right", {0, 8}},    {0, 8, "repeat tr right", {0, 16}},
        {0, 11, "repeat tl left", {0, 8}},    {0, 8, "repeat tl left", {0, 0}},
        {0, 5, "repeat cl left", {0, 0}},     {0, 5, "repeat cr right", {0, 16}},
        {2, 0, "repeat li up", {0, 0}},       {2, 0, "repeat lb (down down)", {4, 0}},
        {0, 0, "repeat 0 down", {0, 0}},      {0, 0, "repeat -3 down", {0, 0}},
        {0, 0, "repeat 3 down", {3, 0}},      {0, 0, "repeat 0x2 down", {2, 0}},
        {0, 0, "repeat two down", {2, 0}},    {0, 0, "repeat $two down", {2, 0}},
        {0, 0, "repeat $(two) down", {2, 0}},
    };
    ASSERT_EQ(run("set_var two 2"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line_text);
        place(c.line, c.column);
        EXPECT_EQ(run(c.line_text), 0);
        EXPECT_EQ(cursor(), c.cursor);
        EXPECT_EQ(data().flags & ed::kError, 0u);
    }
    // Without a tab width the tab counts take a width of 1 rather than divide by zero.
    data().tab_width = 0;
    place(0, 3);
    EXPECT_EQ(run("repeat tr right repeat tl right"), 0);
    EXPECT_EQ(cursor(), std::make_pair(0, 5));
    data().tab_width = 8;
    // A failing run stops the repetition and sets the error flag.
    place(0, 0);
    // The first turn moves right once and then fails, so the repeat stops at column 1, the line
    // fails and 'x' is never typed.
    EXPECT_EQ(run("repeat 5 (right no_such_command) (x)"), -1);
    EXPECT_EQ(cursor(), std::make_pair(0, 1));
}

TEST_F(Language, LoopsEndByTheConditionTheCommandOrTheBreakTest)
{
    load({"a", "b", "c", "d"});
    // The loop stops on the last line, index 3, where the bottom test holds.
    EXPECT_EQ(run("while !b down"), 0);
    EXPECT_EQ(data().cursor_line, 3);
    // A failing command ends the loop; the line goes on.
    place(0, 0);
    // The loop body fails after one down. That ends the loop without failing the line, so the
    // right after it still runs, giving (1, 1).
    EXPECT_EQ(run("while t (down no_such_command) right"), 0);
    EXPECT_EQ(cursor(), std::make_pair(1, 1));

    // The counter is static so the capture-free lambda can reach it.
    static int turns = 0;
    turns = 0;
    // The break test answers true on its fifth call.
    ed::set_break_test([](Object*, EditData&) { return ++turns >= 5; });
    place(0, 0);
    // The endless loop is ended by the break test. That sets the error flag, so "(x)" does not
    // run.
    EXPECT_EQ(run("while t null (x)"), -1);
    EXPECT_EQ(turns, 5);
    EXPECT_NE(data().flags & ed::kError, 0u);
    EXPECT_EQ(lines()[0], "a");
    turns = 0;
    EXPECT_EQ(run("repeat 100 right"), -1);
    EXPECT_EQ(turns, 5);
    // The cursor stands at column 5, past the end of the one-letter line "a".
    EXPECT_EQ(data().cursor_column, 5);
    // A macro that calls itself twice per line (2^20 calls before the depth limit) is
    // stopped by the same test.
    ASSERT_EQ(run("set_macro twice 0 (if t twice if t twice)"), 0);
    turns = 0;
    EXPECT_EQ(run("twice"), -1);
    EXPECT_EQ(turns, 5);
    EXPECT_NE(data().flags & ed::kError, 0u);
}

TEST_F(Language, SourceRunsTheLinesOfAFile)
{
    test_support::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string script =
        folder.write("script", "# a comment (c)\n(a)\tright\n\n   \n(b)\r\n# (d)\nset_var done 1");
    load({""});
    EXPECT_EQ(run(("source " + script).c_str()), 0) << error();
    EXPECT_EQ(lines(), std::vector<std::string>{"a b"});
    EXPECT_EQ(value("done"), "1");

    // A line longer than the work line is cut there; its tail is not a line of its own.
    const std::string long_line =
        folder.write("long", "null" + std::string(300, ' ') + "(tail)\n(short)\n");
    load({""});
    EXPECT_EQ(run(("source " + long_line).c_str()), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"short"});

    // A missing file is a command's failure: the line goes on.
    load({""});
    // A missing file only sets a message, so the line continues and types 'z'.
    EXPECT_EQ(run(("source " + folder.path("missing") + " (z)").c_str()), 0);
    EXPECT_EQ(error(), "File not found");
    EXPECT_EQ(lines(), std::vector<std::string>{"z"});
}

TEST_F(Language, ScanfReadsPiecesOfTheCursorLine)
{
    //            0123456789012345678901
    load({"  hello world42  99x-y"});
    struct Case {
        int32_t column;
        const char* format;
        const char* result;
    };
    // With the ruler above: c is the character under the cursor and l is the rest of the line. t
    // and w skip blanks first, s and a stop at the end of the word or the letters, and n takes the
    // digits "99". A leading '+' takes the whole item around the cursor. In a set, '-' at either
    // end is literal, and a falling range like z-a is three literal characters. Unknown letters
    // and columns past the end give "".
    const Case cases[] = {
        {4, "c", "l"},
        {4, "l", "llo world42  99x-y"},
        {4, "+l", "  hello world42  99x-y"},
        {0, "t", "hello world42  99x-y"},
        {7, "t", "world42  99x-y"},
        {4, "+t", "hello world42  99x-y"},
        {4, "s", "llo"},
        {4, "+s", "hello"},
        {7, "w", "world42"},
        {0, "+w", "hello"},
        {4, "a", "llo"},
        {4, "+a", "hello"},
        {10, "a", "rld"},
        {7, "a", ""}, // no letter under the cursor
        {7, "b", "world42"},
        {12, "+b", "world42"},
        {15, "n", "99"},
        {18, "+n", "99"},
        {8, "[a-z]", "world"},
        {8, "([~ ])", "world42"},
        {8, "([^ ])", "world42"},
        {17, "[0-9x]", "99x"},
        {17, "[0-9x-]", "99x-"},
        {17, "[-9x]", "99x-"},
        {19, "[x-]", "x-"},
        {8, "[z-a]", ""}, // not rising: 'z', '-' and 'a'
        {20, "[z-a]", "-"},
        {10, "+[a-z]", "world"},
        {4, "q", ""},
        {30, "c", ""},
        {30, "+l", ""},
        {30, "t", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " at " + std::to_string(c.column));
        data().cursor_column = c.column;
        EXPECT_EQ(run((std::string("scanf ") + c.format).c_str()), 0);
        EXPECT_EQ(value("scanf"), c.result);
    }
    data().cursor_column = 2;
    // The variable scanf sets is found as "SCANF" too, and expands as $scanf.
    ASSERT_EQ(run("scanf +w"), 0);
    EXPECT_EQ(value("SCANF"), "hello");
    EXPECT_EQ(run("set_var copy $scanf"), 0);
    EXPECT_EQ(value("copy"), "hello");
}

// ---- Variables --------------------------------------------------------------------------------

TEST_F(Language, BuiltInVariablesDescribeTheEditor)
{
    load({"abc def  ", "xyz", "3"});
    place(0, 5);
    struct Case {
        const char* name;
        const char* value;
    };
    // At column 5, colno and lineno are 1-based: 6 and 1. restofline keeps the trailing blanks,
    // while currentline drops them. The built-in names match only in lower case, as "ColNo"
    // finding nothing shows.
    const Case cases[] = {
        {"colno", "6"},         {"lineno", "1"},
        {"numlines", "3"},      {"left_margin", "0"},
        {"right_margin", "76"}, {"para_margin", "0"},
        {"modified", "0"},      {"macro_rec", "0"},
        {"macro_play", "0"},    {"readonly", "0"},
        {"commandline", "0"},   {"insert", "0"},
        {"version", "1"},       {"revision", "0"},
        {"restofline", "ef  "}, {"currentline", "abc def"},
        {"currentword", "def"}, {"scanf", ""},
        {"ColNo", "<none>"},    {"no_such_variable", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(value(c.name), c.value);
    }
    // Column 3 is the space between words, so currentword is empty. Column 20 is past the end, so
    // restofline is empty.
    place(0, 3);
    EXPECT_EQ(value("currentword"), "");
    place(0, 20);
    EXPECT_EQ(value("restofline"), "");
    // The insert variable reads 1 with kOverwrite set and 0 without it, while the insert condition
    // held without the flag.
    data().flags |= ed::kOverwrite;
    ASSERT_EQ(run("(Q)"), 0);
    EXPECT_EQ(value("insert"), "1");
    EXPECT_EQ(value("modified"), "1");
}

TEST_F(Language, VariablesAreKeptSortedAndTheInnerOnesHideTheOuter)
{
    load({""});
    // Names are stored folded to lower case and kept sorted. Setting "beta" after "Beta" replaces
    // the value, 5, instead of adding a second entry.
    ASSERT_EQ(run("set_var Beta 2 set_var alpha 1 set_var gamma 3 set_var beta 5"), 0);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < ArrayGetCount(data().variables); ++i)
        names.emplace_back(
            reinterpret_cast<ed::EditVariable*>(ArrayGet(data().variables, i))->name);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(value("BETA"), "5");
    ASSERT_EQ(run("del_var BETA"), 0);
    EXPECT_EQ(value("beta"), "<none>");

    // The playing macro's variables, then the editor's, then the environment's.
    ASSERT_EQ(run("set_env_var tarvek_editor_probe env"), 0);
    EXPECT_EQ(value("tarvek_editor_probe"), "env");
    ASSERT_EQ(run("set_var tarvek_editor_probe editor"), 0);
    EXPECT_EQ(value("tarvek_editor_probe"), "editor");
    ASSERT_EQ(run("set_macro inner 0 (set_macro_var tarvek_editor_probe macro)"), 0);
    // The escaped '$' keeps the expansion out of the stored line, so it happens when the macro
    // plays and not when the line is appended.
    ASSERT_EQ(run("append_macro inner (set_var seen \\$tarvek_editor_probe)"), 0);
    ASSERT_EQ(run("append_macro inner (del_macro_var tarvek_editor_probe)"), 0);
    ASSERT_EQ(run("append_macro inner (set_var after \\$tarvek_editor_probe)"), 0);
    EXPECT_EQ(run("inner"), 0) << error();
    EXPECT_EQ(value("seen"), "macro");
    EXPECT_EQ(value("after"), "editor");
    ASSERT_EQ(run("del_var tarvek_editor_probe"), 0);
    EXPECT_EQ(value("tarvek_editor_probe"), "env");
    ASSERT_EQ(run("del_env_var tarvek_editor_probe"), 0);
    EXPECT_EQ(value("tarvek_editor_probe"), "<none>");
    // Outside a macro this only leaves a message and returns 0.
    EXPECT_EQ(run("del_macro_var x"), 0);
    EXPECT_EQ(error(), "Not in a macro");
}

// ---- Macros -------------------------------------------------------------------------------------

TEST_F(Language, MacrosTakeArgumentsAsMacroVariables)
{
    load({"0", "1", "2", "3", "4", "5", "6", "7"});
    // The 1 sets the argument count. While playing, arg1 holds "5", arg0 the macro name, and
    // macro_play reads 1.
    ASSERT_EQ(run("set_macro m 1 (goto_line $arg1)"), 0);
    ASSERT_EQ(run("append_macro m (set_var name \\$arg0 set_var playing \\$macro_play)"), 0);
    EXPECT_EQ(run("m 5"), 0) << error();
    EXPECT_EQ(data().cursor_line, 5);
    EXPECT_EQ(value("name"), "m");
    EXPECT_EQ(value("playing"), "1");
    EXPECT_EQ(value("macro_play"), "0");
    EXPECT_EQ(value("arg1"), "<none>"); // the macro's variables are emptied after it
    // Names compare without case; a missing argument ends the line.
    EXPECT_EQ(run("M 2"), 0);
    EXPECT_EQ(data().cursor_line, 2);
    EXPECT_EQ(run("m"), -1);
    EXPECT_EQ(error(), "Bad argument");
    // An empty line makes a macro without lines.
    ASSERT_EQ(run("set_macro empty 0 ()"), 0);
    ASSERT_NE(ed::find_macro(data(), "empty"), nullptr);
    EXPECT_TRUE(macro_lines(ed::find_macro(data(), "empty")).empty());
    EXPECT_EQ(run("empty"), 0);
}

TEST_F(Language, MacroPlaybackStopsAtEndMacroAndReportsItsLastLine)
{
    load({"abc"});
    // end_macro stops playback, so "(y)" never runs. The 'x' goes in at column 0, before "abc".
    ASSERT_EQ(run("set_macro stop 0 ((x))"), 0);
    ASSERT_EQ(run("append_macro stop end_macro"), 0);
    ASSERT_EQ(run("append_macro stop ((y))"), 0);
    EXPECT_EQ(run("stop"), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"xabc"});

    // A failing line does not stop the macro; a failing last line fails the call.
    ASSERT_EQ(run("set_macro last_fails 0 no_such_command"), 0);
    ASSERT_EQ(run("append_macro last_fails ((z))"), 0);
    // The failing first line is passed over, and 'z' is typed after the 'x' at column 1.
    EXPECT_EQ(run("last_fails"), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"xzabc"});
    ASSERT_EQ(run("append_macro last_fails no_such_command"), 0);
    // Now the last line fails, so the call fails and "(after)" does not run, though 'z' was typed
    // again.
    EXPECT_EQ(run("last_fails (after)"), -1);
    EXPECT_EQ(error(), "Error in macro");
    EXPECT_EQ(lines(), std::vector<std::string>{"xzzabc"});
}

TEST_F(Language, AMacroDeletedWhilePlayingIsFreedWhenItEnds)
{
    load({""});
    // The macro deletes itself on its first line. The remaining line still runs, and it is freed
    // only once playback ends, leaving no macros.
    ASSERT_EQ(run("set_macro gone 0 (del_macro gone)"), 0);
    ASSERT_EQ(run("append_macro gone ((still here))"), 0);
    EXPECT_EQ(run("gone"), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"still here"});
    EXPECT_EQ(ed::find_macro(data(), "gone"), nullptr);
    EXPECT_EQ(ArrayGetCount(data().macros), 0u);
    EXPECT_EQ(run("gone"), -1);
    EXPECT_EQ(error(), "Unknown Command");
    // Replaced while playing: the new one stays.
    ASSERT_EQ(run("set_macro swap 0 (set_macro swap 0 ((new)))"), 0);
    // The first swap replaces itself and the second runs the new version, typing "new" at the
    // cursor. The count of 1 shows the old one was freed.
    EXPECT_EQ(run("swap swap"), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"still herenew"});
    EXPECT_EQ(ArrayGetCount(data().macros), 1u);
}

TEST_F(Language, RecordingKeepsTopLevelLinesOutsideTheCommandLine)
{
    load({""});
    const auto save_macro = [this] {
        // save_macro is called directly with one argument. It fails with -1 while no macro named
        // last_macro exists.
        return ed::run_command(editor(), data(), "save_macro", {"any"});
    };
    EXPECT_EQ(save_macro(), -1);
    ASSERT_EQ(run("start_macro_rec"), 0);
    EXPECT_EQ(value("macro_rec"), "1");
    // A top-level line is recorded whole, as one macro line.
    ASSERT_EQ(run("(ab) if t (right)"), 0);
    // While the command line is open nothing is recorded.
    data().flags |= ed::kCommandLine;
    ASSERT_EQ(run("null"), 0);
    data().flags &= ~ed::kCommandLine;
    // The macro being recorded cannot be replayed.
    EXPECT_EQ(run("last_macro"), -1);
    EXPECT_EQ(error(), "Error in macro");
    ASSERT_EQ(run("end_macro_rec"), 0);
    EXPECT_EQ(value("macro_rec"), "0");
    const ed::EditMacro* recorded = ed::find_macro(data(), "last_macro");
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(macro_lines(recorded),
              (std::vector<std::string>{"(ab) if t (right)", "last_macro", "end_macro_rec"}));
    // Saving works once last_macro exists and fails again after it is deleted.
    EXPECT_EQ(save_macro(), 0);
    ASSERT_EQ(run("del_macro last_macro"), 0);
    EXPECT_EQ(save_macro(), -1);
}

TEST_F(Language, ARecordedMacroReplays)
{
    load({""});
    ASSERT_EQ(run("start_macro_rec"), 0);
    ASSERT_EQ(run("(ab)"), 0);
    ASSERT_EQ(run("end_macro_rec"), 0);
    // Replaying types "ab" a second time, after the first.
    EXPECT_EQ(run("last_macro"), 0) << error();
    EXPECT_EQ(lines(), std::vector<std::string>{"abab"});
    // A new recording replaces the old macro.
    ASSERT_EQ(run("start_macro_rec"), 0);
    // An empty recording holds only the end_macro_rec line, and it takes the place of the older
    // macro, leaving one.
    ASSERT_EQ(run("end_macro_rec"), 0);
    EXPECT_EQ(macro_lines(ed::find_macro(data(), "last_macro")),
              std::vector<std::string>{"end_macro_rec"});
    EXPECT_EQ(ArrayGetCount(data().macros), 1u);
}

}
