// The text editor gadget: its text and work line, the cursor and the view, undo and redo,
// the class's own insertion method and the drawing of its rows. Editors are made by class
// pointer and driven through the internal commands, as key bindings will drive them;
// each command is run as a top-level command with its own undo group.

#include "gui/classes/editor/editor_internal.h"
#include "gui/classes/list_gadget_internal.h"
#include "editor_test_lines.h"
#include "image_test_support.h"
#include "osmark/array.h"
#include "osmark/classes.h"
#include "osmark/clipboard.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/hash.h"
#include "osmark/list_gadgets.h"
#include "osmark/windows.h"
#include "test_support/allocation_sweep.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace editor_tests {

namespace {

using image_test_support::Canvas;
using image_test_support::ObjectPtr;
using osmark::editor::EditData;
using osmark::editor::EditLine;

// The editor's bounds and also the size of the drawing canvas; the drawing test's pixel lookup
// indexes by y * kWidth + x on that basis.
constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 200;

// Makes an editor at the origin, kWidth by kHeight. A failed creation gives an ObjectPtr holding
// null, which the allocation sweep takes as a refused run.
ObjectPtr make_editor()
{
    const TagItem tags[] = {
        {GA_Left, 0}, {GA_Top, 0}, {GA_Width, kWidth}, {GA_Height, kHeight}, {TagEnd, 0}};
    return ObjectPtr(NewObjectA(osmark::editor::edit_class(), nullptr, tags));
}

// Each test gets a fresh editor; m_data points into that editor's own data and is used only while
// m_editor holds the editor.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_editor = make_editor();
        ASSERT_NE(m_editor, nullptr);
        m_data = osmark::editor::edit_data(m_editor.get());
    }

    Object* editor() const { return m_editor.get(); }
    EditData& data() const { return *m_data; }

    // Replaces the text with the lines, cursor at (0, 0), nothing to undo, not modified.
    void load(std::initializer_list<const char*> lines)
    {
        editor_test_lines::replace_lines(editor(), data(), lines);
    }

    // A top-level command: a new undo group, then the command.
    int32_t run(const char* name, std::initializer_list<const char*> arguments = {})
    {
        osmark::editor::start_undo_group(data());
        // Returns the command's result. The tests expect -1 for an unknown command, a missing
        // argument or nothing to redo, and 1 from to_mouse below the text.
        return osmark::editor::run_command(editor(), data(), name, arguments);
    }

    // Gives the typed text its own undo group, so one undo takes back the whole string, as the
    // undo tests rely on.
    void type(const char* text)
    {
        osmark::editor::start_undo_group(data());
        osmark::editor::type_text(editor(), data(), text);
    }

    std::vector<std::string> lines()
    {
        // The cursor line's edit is held in the work line, and flushing first puts it into the
        // record read below. Each record is then read by its length rather than up to a
        // terminator.
        osmark::editor::flush(editor(), data());
        std::vector<std::string> result;
        for (int32_t i = 0; i < data().line_count; ++i) {
            const EditLine* record = osmark::editor::line(editor(), data(), i);
            result.emplace_back(record->text, static_cast<size_t>(record->length));
        }
        return result;
    }

    std::pair<int32_t, int32_t> cursor() const
    {
        // Zero-based line and column; the column may lie past the end of the line, in virtual
        // space.
        return {data().cursor_line, data().cursor_column};
    }

    ObjectPtr m_editor;
    EditData* m_data = nullptr;
};

// The context of a method run in the whole client area of the window.
GadgetContext context_of(Window* window)
{
    // The origin 0, 0 and the client size, with the window's rastport, so a method's drawing lands
    // in the window.
    return GadgetContext{
        window, window->win_RPort, 0, 0, window->win_ClientWidth, window->win_ClientHeight, {}};
}

std::vector<std::string> numbered_lines(int count)
{
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back("line " + std::to_string(i));
    return result;
}

}

// ---- Text ---------------------------------------------------------------------------------

TEST(EditorClass, IsMadeWithItsCommandsBindingsAndFirstLineOrNotAtAll)
{
    // Each allocation of a creation fails in turn, once and from there on: an editor that
    // is made has every command, every default binding and the line for the cursor. The
    // first one fills what every later one shares.
    ASSERT_NE(make_editor(), nullptr);
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            // arm makes the creation's allocations fail as the sweep chooses; a null editor is a
            // refused creation and needs no further check.
            const ObjectPtr editor = arm([] { return make_editor(); });
            if (editor == nullptr)
                return std::nullopt;
            EditData& data = *osmark::editor::edit_data(editor.get());
            int32_t bindings = 0;
            // HashWalk hands the user word back to the callback, here the address of bindings, and
            // the callback adds one per entry.
            HashWalk(
                data.key_bindings,
                [](Hash*, int32_t, const char*, uintptr_t, uintptr_t counter) {
                    ++*reinterpret_cast<int32_t*>(counter);
                    return int32_t{1};
                },
                reinterpret_cast<uintptr_t>(&bindings));
            // Describes each editor that was made by its command, binding and line counts.
            return std::to_string(ArrayGetCount(data.commands)) + " commands, " +
                   std::to_string(bindings) + " bindings, " + std::to_string(data.line_count) +
                   " lines";
        },
        test_support::SweepOptions{.most_runs_once = 200, .most_runs_from_then_on = 100});
    // At least one run must have failed, or the sweep exercised no failing creation.
    EXPECT_GT(counts.failed, 0u);
}

TEST_F(Editor, PuttingACharacterInsertsOverwritesOrFillsTheVirtualSpace)
{
    struct Case {
        const char* text;
        int32_t column;
        bool overwrite;
        const char* expected;
    };
    // On "abc", column 10 lies 7 columns past the end, so 7 spaces fill columns 3 to 9 before the
    // x. Overwriting has nothing to replace there, which gives the same 11 characters.
    const Case cases[] = {
        {"abc", 10, false, "abc       x"},
        {"abc", 10, true, "abc       x"},
        {"abc", 3, true, "abcx"}, // overwrite at the end appends
        {"abc", 1, true, "axc"},
        {"abc", 1, false, "axbc"},
        {"", 0, false, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.column));
        load({c.text});
        osmark::editor::start_undo_group(data());
        // put_character is expected to return 1 whether it inserts, overwrites or pads first.
        EXPECT_EQ(osmark::editor::put_character(editor(), data(), c.column, 'x', c.overwrite), 1);
        EXPECT_EQ(lines(), std::vector<std::string>{c.expected});
        // One undo takes the whole put back, spaces included.
        run("undo");
        EXPECT_EQ(lines(), std::vector<std::string>{c.text});
        // load left the text unmodified, so undoing the only change must clear kModified again.
        EXPECT_EQ(data().flags & osmark::editor::kModified, 0u);
    }
}

TEST_F(Editor, TypingAtColumnTenOfAShortLineIsUndoneInOneStep)
{
    load({"abc"});
    // Column 10 of the three-character line is virtual space; the line is padded only when Z is
    // typed.
    run("goto_col", {"10"});
    type("Z");
    EXPECT_EQ(lines(), std::vector<std::string>{"abc       Z"});
    EXPECT_EQ(cursor(), std::make_pair(0, 11));
    run("undo");
    EXPECT_EQ(lines(), std::vector<std::string>{"abc"});
    // Undo returns the cursor to where it was before the group, column 10, not to the end of the
    // restored line.
    EXPECT_EQ(cursor(), std::make_pair(0, 10));
}

TEST_F(Editor, TheWorkBufferGrowsForLongLinesAndKeepsItsText)
{
    load({"start"});
    run("end_line");
    const std::string long_text(600, 'q');
    type(long_text.c_str());
    EXPECT_EQ(lines(), std::vector<std::string>{"start" + long_text});
    // The buffer must have grown past the 605 characters it now holds.
    EXPECT_GT(data().work_capacity, 605);
    EXPECT_EQ(cursor(), std::make_pair(0, 605));

    // A range inserted past the end of a line is padded with spaces first.
    osmark::editor::insert_text(editor(), data(), 610, "end");
    // The line is 605 characters long, so 5 spaces pad it to column 610 before "end". From column
    // 600 it reads five q's, five spaces and "end".
    EXPECT_EQ(lines()[0].substr(600), "qqqqq     end");
}

TEST_F(Editor, RangesAreDeletedReplacedAndFilledWithinTheLine)
{
    load({"abcdefgh"});
    // Ranges end before their second column: deleting 2 to 4 on "abcdefgh" removes "cd".
    osmark::editor::delete_range(editor(), data(), 2, 4);
    EXPECT_EQ(lines()[0], "abefgh");
    // A range reaching past the end is cut there.
    osmark::editor::delete_range(editor(), data(), 4, 40);
    EXPECT_EQ(lines()[0], "abef");
    // replace_range writes over the characters from column 1, so "be" of "abef" becomes "XY".
    osmark::editor::replace_range(editor(), data(), 1, "XY");
    EXPECT_EQ(lines()[0], "aXYf");
    // fill_range inserts end - start copies, here three dashes at column 2, and shifts "Yf" right
    // rather than writing over it.
    osmark::editor::fill_range(editor(), data(), 2, 5, '-');
    EXPECT_EQ(lines()[0], "aX---Yf");
}

TEST_F(Editor, TheColumnFormatFollowsTheWidestLineInWholeCells)
{
    load({"short", "a somewhat longer line", "mid"});
    osmark::list::ListData& list = *osmark::list::list_data(editor());
    // The list's single column is fixed at widest_line, a whole number of cells that covers the
    // width of every line.
    auto check_format = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_GE(list.column_count, 1);
        const ListColumn& column = list.columns[0];
        EXPECT_EQ(column.lc_Width, data().widest_line);
        EXPECT_EQ(column.lc_MinWidth, data().widest_line);
        EXPECT_EQ(column.lc_MaxWidth, data().widest_line);
        EXPECT_EQ(data().widest_line % data().cell_width, 0);
        for (int32_t i = 0; i < data().line_count; ++i)
            EXPECT_GE(data().widest_line, osmark::editor::line(editor(), data(), i)->width);
    };
    check_format("after loading");
    const int32_t before = data().widest_line;
    run("goto_line", {"1"});
    run("end_line");
    // Ten wide characters at the end of the longest line must widen the column along with it.
    type("MMMMMMMMMM");
    check_format("after typing into the widest line");
    EXPECT_GT(data().widest_line, before);
}

TEST_F(Editor, TypingPastTheRightMarginWrapsTheLineAtOnce)
{
    load({""});
    // The margins are set directly on the data: lines run from column 0 to 10, with no paragraph
    // indent.
    data().flags |= osmark::editor::kMargins;
    data().left_margin = 0;
    data().paragraph_margin = 0;
    data().right_margin = 10;
    type("one two three four");
    const std::vector<std::string> text = lines();
    ASSERT_GT(text.size(), 1u);
    std::string joined;
    // No line may exceed 10 characters, and joining the lines with single spaces must give back
    // the typed text. So each break falls at a space and consumes it.
    for (const std::string& line : text) {
        EXPECT_LE(line.size(), 10u) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, "one two three four");
    EXPECT_EQ(data().cursor_line, static_cast<int32_t>(text.size()) - 1);
    EXPECT_EQ(data().cursor_column, static_cast<int32_t>(text.back().size()));
}

TEST_F(Editor, InsertedAndDeletedLinesKeepTheCountAndTheCursorOnAnExistingLine)
{
    load({"one", "two"});
    // Index 1 places the new line before the old second line.
    osmark::editor::insert_line(editor(), data(), 1, "new");
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "new", "two"}));
    run("goto_line", {"2"});
    // delete_line removes the cursor line. The cursor was on the removed last line, so it moves to
    // the line now last, and the work line takes that line's text.
    osmark::editor::delete_line(editor(), data());
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "new"}));
    EXPECT_EQ(data().line_count, 2);
    EXPECT_EQ(data().cursor_line, 1);
    EXPECT_STREQ(data().work, "new");
    // A line the list does not hold yields no record.
    EXPECT_EQ(osmark::editor::line(editor(), data(), 5), nullptr);
}

TEST_F(Editor, TheStandInLineCommandsRuboutAndDeleteAndAReadOnlyCursorRefusesThem)
{
    load({"abcdef", "second"});
    run("goto_col", {"3"});
    // rubout removes the character before the cursor, 'c', and moves the cursor back to column 2.
    run("rubout");
    EXPECT_EQ(lines()[0], "abdef");
    EXPECT_EQ(data().cursor_column, 2);
    run("del_eol");
    EXPECT_EQ(lines()[0], "ab");
    run("del_line");
    EXPECT_EQ(lines(), std::vector<std::string>{"second"});
    // The last line is only emptied.
    run("del_line");
    EXPECT_EQ(lines(), std::vector<std::string>{""});

    load({"locked"});
    data().flags |= osmark::editor::kReadOnly;
    run("end_line");
    // Of these, only rubout and del_line would change the text; with kReadOnly set, both must
    // leave it as it was.
    run("rubout");
    run("del_line");
    EXPECT_EQ(lines(), std::vector<std::string>{"locked"});
    // Unknown commands and missing arguments fail and stop the command line.
    EXPECT_EQ(run("no_such_command"), -1);
    EXPECT_NE(data().flags & osmark::editor::kError, 0u);
    // kError is cleared so that the second case starts with the flag as the first did.
    data().flags &= ~osmark::editor::kError;
    EXPECT_EQ(run("goto_line"), -1);
}

// ---- Cursor -------------------------------------------------------------------------------

TEST_F(Editor, PagingStopsAtTheLastAndTheFirstLine)
{
    const std::vector<std::string> text = numbered_lines(40);
    load({});
    // Lines are inserted one at a time into the empty text, 40 in all, more than the view shows.
    for (size_t i = 0; i < text.size(); ++i)
        osmark::editor::insert_line(editor(), data(), static_cast<int32_t>(i), text[i].c_str());
    run("bottom");
    run("top");
    // The view must show more than two lines and fewer than 40, so each end is several pages away.
    // Ten pages in each direction overshoot, and paging must stop at the ends.
    ASSERT_GT(data().visible_lines, 2);
    ASSERT_LT(data().visible_lines, 40);
    for (int i = 0; i < 10; ++i)
        run("page_down");
    EXPECT_EQ(data().cursor_line, data().line_count - 1);
    for (int i = 0; i < 10; ++i)
        run("page_up");
    EXPECT_EQ(data().cursor_line, 0);

    // A text shorter than the view is its own last page.
    load({"a", "b", "c"});
    run("page_down");
    EXPECT_EQ(data().cursor_line, 2);
    run("page_up");
    EXPECT_EQ(data().cursor_line, 0);
}

TEST_F(Editor, HomeCyclesToTheLineStartTheWindowTopAndTheTextTop)
{
    const std::vector<std::string> text = numbered_lines(40);
    load({});
    for (size_t i = 0; i < text.size(); ++i)
        osmark::editor::insert_line(editor(), data(), static_cast<int32_t>(i), text[i].c_str());
    run("goto_line", {"30"});
    run("goto_col", {"4"});
    const int32_t top = data().top_line;
    ASSERT_GT(top, 0);
    run("home");
    EXPECT_EQ(cursor(), std::make_pair(30, 0));
    run("home");
    EXPECT_EQ(cursor(), std::make_pair(top, 0));
    run("home");
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    run("goto_col", {"3"});
    run("home"); // another command came between: the cycle starts again
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    run("goto_line", {"20"});
    run("home");
    run("home");
    run("home");
    run("goto_col", {"2"});
    // last_command is set by hand after goto_col, so the following home counts as the fourth in a
    // row; the test expects it to leave the cursor at (0, 2).
    data().last_command = const_cast<char*>("home"); // as if the fourth came right after
    run("home");
    EXPECT_EQ(cursor(), std::make_pair(0, 2));

    run("end");
    EXPECT_EQ(cursor(), std::make_pair(0, 6));
    run("end");
    run("end");
    EXPECT_EQ(cursor(), std::make_pair(39, 7));
}

TEST_F(Editor, WithMarginsTheCursorKeepsBetweenThemAndRightWrapsToTheNextLine)
{
    load({"first line of text", "second"});
    data().flags |= osmark::editor::kMargins;
    data().left_margin = 2;
    data().right_margin = 10;
    // With margins 2 and 10, column 40 is held at the right margin and column 0 at the left. right
    // from the right margin goes to the left margin of the next line, while left at the left
    // margin stays put.
    run("goto_col", {"40"});
    EXPECT_EQ(data().cursor_column, 10);
    run("right");
    EXPECT_EQ(cursor(), std::make_pair(1, 2));
    run("goto_col", {"0"});
    EXPECT_EQ(data().cursor_column, 2);
    run("left");
    EXPECT_EQ(data().cursor_column, 2);
}

TEST_F(Editor, DownKeepsTheColumnInVirtualSpaceAndTypingFillsTheGap)
{
    load({"a line of more than twenty", "short"});
    run("goto_col", {"20"});
    // down keeps column 20 on the five-character line without padding the work line; typing there
    // fills the 15 columns between with spaces.
    run("down");
    EXPECT_EQ(cursor(), std::make_pair(1, 20));
    EXPECT_STREQ(data().work, "short");
    type("!");
    EXPECT_EQ(lines()[1], "short" + std::string(15, ' ') + "!");
}

TEST_F(Editor, AColumnFarPastTheEndIsHeldToTheLastColumnOfVirtualSpace)
{
    // Each row's column is held at kColumnLimit, or at the line's own length when the line is
    // longer, so that the line's end stays reachable.
    const int32_t limit = osmark::editor::kColumnLimit;
    const std::string long_text(static_cast<size_t>(limit) + 5, 'x');
    struct Row {
        const char* what;
        std::string text;
        std::string column;
        int32_t expected;
    };
    const Row rows[] = {
        {"past the width's 32 bits", "abc", "430000000", limit},
        {"the largest column", "abc", "2147483647", limit},
        {"the limit itself", "abc", std::to_string(limit), limit},
        {"just inside", "abc", std::to_string(limit - 1), limit - 1},
        {"a longer line keeps its end reachable", long_text, "2147483647", limit + 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        load({row.text.c_str()});
        run("goto_col", {row.column.c_str()});
        EXPECT_EQ(cursor(), std::make_pair(0, row.expected));
        // Typing there fills the gap and takes a buffer of about the line's size.
        type("Z");
        const std::vector<std::string> text = lines();
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(text[0].size(), static_cast<size_t>(row.expected) + 1);
        EXPECT_EQ(text[0].back(), 'Z');
        // The work buffer must stay within 64 characters of the held column, so a huge requested
        // column never sizes the buffer.
        EXPECT_LT(data().work_capacity, row.expected + 64);
        EXPECT_EQ(cursor(), std::make_pair(0, row.expected + 1));
    }
}

TEST_F(Editor, TheCaretIsAtLeastOnePixelAndSitsOnTheCursorRow)
{
    load({"abc", "defgh"});
    // A caret size of 0 in both entries must still give a caret of one pixel by one.
    data().insert_caret[0] = 0;
    data().insert_caret[1] = 0;
    RectangleBox box = osmark::editor::caret_box(editor(), data());
    EXPECT_EQ(box.x1 - box.x0, 1);
    EXPECT_EQ(box.y1 - box.y0, 1);
    // The window's caret takes that size and place.
    window_test::OpenWindowGuard window(OpenWindowTagList(nullptr));
    ASSERT_NE(window.get(), nullptr);
    GadgetContext context = context_of(window.get());
    // update_caret works through data().context, which points at this local; it is cleared again
    // before the window guard closes the window.
    data().context = &context;
    osmark::editor::update_caret(editor(), data());
    data().context = nullptr;
    EXPECT_EQ(__CaretInfo.ci_Owner, window.get());
    EXPECT_EQ(__CaretInfo.ci_Width, 1);
    EXPECT_EQ(__CaretInfo.ci_Height, 1);
    EXPECT_EQ(__CaretInfo.ci_Visible, 1);
    // With these sizes the caret is expected to be one cell wide and half a line high. Its bottom
    // is expected at the bottom of row 1 and its left at the end of "defgh".
    data().insert_caret[0] = 1000;
    data().insert_caret[1] = 500;
    run("goto_line", {"1"});
    run("end_line");
    box = osmark::editor::caret_box(editor(), data());
    EXPECT_EQ(box.x1 - box.x0, data().cell_width);
    EXPECT_EQ(box.y1 - box.y0, data().line_height / 2);
    EXPECT_EQ(box.y1, data().text_top + 2 * data().line_height);
    EXPECT_EQ(box.x0, data().text_left + data().work_record.width);
    // Past the end each column is a space wide.
    run("goto_col", {"8"});
    // "defgh" has 5 characters, so column 8 lies 3 columns past the end, each one space wide.
    EXPECT_EQ(osmark::editor::caret_box(editor(), data()).x0 - box.x0, 3 * data().space_width);
}

TEST_F(Editor, BookmarksWrapAroundAndThePositionStackPopsInReverse)
{
    load({"0", "1", "2", "3", "4"});
    for (const char* line : {"1", "2", "3"}) {
        run("goto_line", {line});
        run("set_bookmark", {line});
    }
    run("goto_bookmark", {"3"});
    run("next_bookmark");
    EXPECT_EQ(data().cursor_line, 1);
    run("prev_bookmark");
    EXPECT_EQ(data().cursor_line, 3);
    // Setting a name again moves it; deleting one leaves the others.
    run("goto_line", {"4"});
    run("set_bookmark", {"1"});
    run("del_bookmark", {"2"});
    run("goto_bookmark", {"1"});
    EXPECT_EQ(data().cursor_line, 4);
    run("goto_bookmark", {"2"});
    EXPECT_EQ(data().cursor_line, 4);

    run("goto_line", {"0"});
    run("push_bookmark");
    run("goto_line", {"2"});
    run("push_bookmark");
    run("goto_line", {"4"});
    run("pop_bookmark");
    EXPECT_EQ(data().cursor_line, 2);
    run("pop_bookmark");
    EXPECT_EQ(data().cursor_line, 0);
    run("pop_bookmark");
    EXPECT_EQ(data().cursor_line, 0);
}

TEST_F(Editor, WordsSentencesAndParagraphsMoveTheCursor)
{
    load({"one two  three", "", "  para two. Next", "end"});
    struct Step {
        const char* command;
        int32_t line;
        int32_t column;
    };
    const Step steps[] = {
        {"next_word", 0, 4},  {"next_word", 0, 9},  {"next_word", 0, 14}, {"next_word", 1, 0},
        {"prev_word", 0, 9},  {"prev_word", 0, 4},  {"next_sen", 2, 11},  {"next_para", 3, 3},
        {"prev_para", 2, 2},  {"begin_line", 2, 0}, {"begin_text", 2, 0}, {"end_line", 2, 16},
        {"begin_text", 2, 2}, {"tab", 2, 8},        {"backtab", 2, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        run(step.command);
        EXPECT_EQ(cursor(), std::make_pair(step.line, step.column));
    }
}

TEST_F(Editor, TheMouseGoesToTheTextUnderItAndBelowAShortTextHitsNothing)
{
    window_test::OpenWindowGuard window(OpenWindowTagList(nullptr));
    ASSERT_NE(window.get(), nullptr);
    GadgetContext context = context_of(window.get());
    load({"first", "second line", "third"});
    data().context = &context;
    // refresh is run with the context set before the layout values text_left and text_top are
    // read.
    run("refresh");
    const int32_t left = data().text_left;
    // row1 is the middle of the second row, and x is one pixel past the width of its first three
    // characters, which is expected to pick column 3.
    const int32_t row1 = data().text_top + data().line_height + data().line_height / 2;
    const EditLine& second = *osmark::editor::line(editor(), data(), 1);
    const int32_t x = left + osmark::editor::text_width(editor(), data(), second, 3) + 1;
    window_test::put_mouse(window.get(), POINT{x, row1}, false);
    EXPECT_EQ(run("to_mouse"), 0);
    EXPECT_EQ(cursor(), std::make_pair(1, 3));
    // Past the end of a line the columns go on in spaces.
    const int32_t past = left + second.width + 4 * data().space_width + 1;
    window_test::put_mouse(window.get(), POINT{past, row1}, false);
    EXPECT_EQ(run("to_mouse"), 0);
    // "second line" has 11 characters, and the point lies 4 space widths plus a pixel past its
    // end, giving column 15.
    EXPECT_EQ(cursor(), std::make_pair(1, 15));
    window_test::put_mouse(window.get(), POINT{x, data().text_top + 6 * data().line_height}, false);
    // A point in row 6 lies below the three lines, so to_mouse returns 1 and the cursor stays
    // where it was.
    EXPECT_EQ(run("to_mouse"), 1);
    EXPECT_EQ(cursor(), std::make_pair(1, 15));
    data().context = nullptr;
}

// ---- Undo ---------------------------------------------------------------------------------

TEST_F(Editor, EachCommandIsAGroupAndTheFirstChangeRemembersTheModifiedFlag)
{
    load({""});
    // Two typed strings are two groups: the first undo takes back only "b", and kModified stays
    // set.
    type("a");
    type("b");
    EXPECT_NE(data().flags & osmark::editor::kModified, 0u);
    run("undo");
    EXPECT_EQ(lines()[0], "a");
    EXPECT_NE(data().flags & osmark::editor::kModified, 0u);
    run("undo");
    EXPECT_EQ(lines()[0], "");
    // Undoing the first change brings back the flag's state from before it, which was clear after
    // load.
    EXPECT_EQ(data().flags & osmark::editor::kModified, 0u);
    // Nothing left: undo does nothing.
    run("undo");
    EXPECT_EQ(lines()[0], "");
    // Two redoes bring back both groups and the modified flag with them.
    run("redo");
    run("redo");
    EXPECT_EQ(lines()[0], "ab");
    EXPECT_NE(data().flags & osmark::editor::kModified, 0u);
}

TEST_F(Editor, CursorMovesDoNotUseUpTheUndoLevels)
{
    load({"text", "more", "end"});
    // With only two undo levels, four undoes reach the loaded text only if the three moves used no
    // levels, leaving the typed "!" still within reach.
    data().undo_levels = 2;
    run("end_line");
    type("!");
    run("down");
    run("down");
    run("up");
    run("undo");
    run("undo");
    run("undo");
    run("undo");
    EXPECT_EQ(lines(), (std::vector<std::string>{"text", "more", "end"}));
}

TEST_F(Editor, RedoRestoresTextAndCursorUntilANewEditEmptiesIt)
{
    load({"hello", "world"});
    run("goto_line", {"1"});
    run("goto_col", {"5"});
    type("!");
    run("del_line");
    const std::vector<std::string> before_undo = lines();
    const auto cursor_before_undo = cursor();
    EXPECT_EQ(before_undo, std::vector<std::string>{"hello"});
    run("undo");
    EXPECT_EQ(lines(), (std::vector<std::string>{"hello", "world!"}));
    run("redo");
    EXPECT_EQ(lines(), before_undo);
    // Redo restores the cursor of the redone state as well as its text.
    EXPECT_EQ(cursor(), cursor_before_undo);

    run("undo");
    run("undo");
    EXPECT_EQ(lines(), (std::vector<std::string>{"hello", "world"}));
    // Two undoes reach the loaded text, with the cursor where it was before typing.
    EXPECT_EQ(cursor(), std::make_pair(1, 5));
    run("redo");
    EXPECT_EQ(lines(), (std::vector<std::string>{"hello", "world!"}));

    // A new edit after an undo leaves nothing to redo.
    run("undo");
    type("?");
    // Typing "?" after the undo drops what could be redone, so redo fails with -1.
    EXPECT_EQ(run("redo"), -1);
}

TEST_F(Editor, UndoPutsBackARemovedSelectionAndRedoRemovesItAgain)
{
    using osmark::editor::kSelectChars;
    using osmark::editor::kSelection;
    load({"some text here"});
    run("goto_col", {"2"});
    // A character selection with its anchor at (0, 2), extended by moving the cursor to column 7.
    run("select", {"char"});
    run("goto_col", {"7"});
    ASSERT_EQ(data().flags & (kSelection | kSelectChars), kSelection | kSelectChars);
    run("deselect");
    ASSERT_EQ(data().flags & kSelection, 0u);
    run("undo");
    // Undoing deselect brings back the selection kind and its anchor.
    EXPECT_EQ(data().flags & (kSelection | kSelectChars), kSelection | kSelectChars);
    EXPECT_EQ(std::make_pair(data().anchor_line, data().anchor_column), std::make_pair(0, 2));
    run("redo");
    EXPECT_EQ(data().flags & kSelection, 0u);
}

TEST_F(Editor, WithoutUndoLevelsUndoOnlyRevertsTheUnflushedLine)
{
    load({"kept", "edited"});
    // With no undo levels, only the line still being edited can be undone. "X" was written back
    // when the cursor moved down, but "Y" was not.
    data().undo_levels = 0;
    run("end_line");
    type("X");
    run("down");
    run("end_line");
    type("Y");
    run("undo");
    EXPECT_EQ(lines(), (std::vector<std::string>{"keptX", "edited"}));
    // Nothing was kept to redo.
    EXPECT_EQ(run("redo"), -1);
}

// ---- The class ----------------------------------------------------------------------------

TEST_F(Editor, InsertedTextTakesCharactersWholeLinesOrAColumnBlock)
{
    struct Case {
        intptr_t kind;
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, "XY", {"abXYcd", "efgh"}},
        {0, "X\nY", {"abX", "Ycd", "efgh"}},
        {1, "L1\nL2\n", {"abcd", "L1", "L2", "efgh"}},
        {2, "1\n2\n3", {"ab1cd", "ef2gh", "  3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        load({"abcd", "efgh"});
        if (c.kind == 1)
            run("goto_line", {"1"});
        run("goto_col", {"2"});
        // The message words are method id 102, no context, -1, the text and the kind, given as an
        // array cast to a message.
        const uintptr_t message[] = {102, 0, static_cast<uintptr_t>(-1),
                                     reinterpret_cast<uintptr_t>(c.text),
                                     static_cast<uintptr_t>(c.kind)};
        DoMethodA(editor(), reinterpret_cast<Msg*>(const_cast<uintptr_t*>(message)));
        EXPECT_EQ(lines(), c.expected);
    }
}

TEST_F(Editor, TheListsInsertionMethodsAreRefusedForItsText)
{
    // A caller's plain string is no line record: the editor takes text through its own
    // method only. Heap bytes, so that a read past the string is seen.
    const std::unique_ptr<char[]> text(new char[3]{'n', 'o', '\0'});
    const auto item = reinterpret_cast<uintptr_t>(text.get());
    const uintptr_t items[] = {item, 0};
    lmInsertSingle single{LM_INSERTSINGLE, nullptr, item, 0};
    lmInsertArray array{LM_INSERTARRAY, nullptr, items, -1, 0};
    lmInsertRecords records{LM_INSERTRECORDS, nullptr, text.get(), 3, 1, LISTPOS_END};
    struct Row {
        const char* what;
        Msg* message;
    };
    const Row rows[] = {
        {"insert one", reinterpret_cast<Msg*>(&single)},
        {"insert an array", reinterpret_cast<Msg*>(&array)},
        {"insert records", reinterpret_cast<Msg*>(&records)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        load({"one", "two"});
        // Each method is expected to return 0, with the list keeping its two entries and their
        // text.
        EXPECT_EQ(DoMethodA(editor(), row.message), 0u);
        uintptr_t entries = 0;
        GetAttr(LISTGA_Entries, editor(), &entries);
        EXPECT_EQ(entries, 2u);
        EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
    }
}

// ---- The list's other methods -----------------------------------------------------------

// An editor of its own holding the lines, cursor at (0, 0), nothing to undo.
struct TextEditor {
    // A standalone editor, so one test can hold an edited editor and a fresh twin at once. When
    // creation fails, object is null and data stays null, which callers check.
    explicit TextEditor(const std::vector<std::string>& lines) : object(make_editor())
    {
        if (object == nullptr)
            return;
        data = osmark::editor::edit_data(object.get());
        std::vector<const char*> texts;
        for (const std::string& text : lines)
            texts.push_back(text.c_str());
        editor_test_lines::replace_lines(object.get(), *data, texts);
    }

    // A top-level command: a new undo group, then the command.
    void run(const char* name, std::initializer_list<const char*> arguments = {}) const
    {
        osmark::editor::start_undo_group(*data);
        osmark::editor::run_command(object.get(), *data, name, arguments);
    }

    void type(const char* text) const
    {
        osmark::editor::start_undo_group(*data);
        osmark::editor::type_text(object.get(), *data, text);
    }

    // The text as the list holds it, counted by the list (the editor's count may differ).
    std::vector<std::string> text() const
    {
        osmark::editor::flush(object.get(), *data);
        uintptr_t entries = 0;
        GetAttr(LISTGA_Entries, object.get(), &entries);
        std::vector<std::string> result;
        // Counting by LISTGA_Entries rather than line_count exposes a list that disagrees with the
        // editor. A missing record reads as "(no record)" rather than being dereferenced; records
        // are read up to their terminator.
        for (int32_t i = 0; i < static_cast<int32_t>(entries); ++i) {
            const EditLine* record = osmark::editor::line(object.get(), *data, i);
            result.emplace_back(record != nullptr ? record->text : "(no record)");
        }
        return result;
    }

    std::pair<int32_t, int32_t> cursor() const { return {data->cursor_line, data->cursor_column}; }

    ObjectPtr object;
    EditData* data = nullptr;
};

// What an application's call of a list method leaves of a text of four lines whose
// third is being edited: the lines, the count and the work line in step; typing, line
// deletion and movement on the last line as on a fresh editor with those lines; and a
// change of lines taken back by one undo. Each method runs once without a context and
// once with the context of a window, where it draws.
TEST(EditorListMethods, KeepTheLinesTheCountAndTheWorkLineInStep)
{
    using Lines = std::vector<std::string>;
    const Lines before{"alpha", "beta", "Xgamma", "delta"};
    // A method's message: its id, the context, then two words.
    struct Row {
        const char* what;
        uintptr_t method;
        intptr_t first;
        intptr_t second;
        Lines lines;
        std::pair<int32_t, int32_t> cursor;
        bool changes; // a change of lines that undo takes back
    };
    const Row rows[] = {
        {"clear", LM_CLEAR, 0, 0, {""}, {0, 0}, true},
        {"remove first", LM_REMOVE, LISTENTRY_FIRST, 1, {"beta", "Xgamma", "delta"}, {1, 1}, true},
        {"remove the cursor line", LM_REMOVE, 2, 1, {"alpha", "beta", "delta"}, {2, 1}, true},
        {"remove on past the end", LM_REMOVE, 2, 10, {"alpha", "beta"}, {1, 1}, true},
        {"remove last", LM_REMOVE, LISTENTRY_LAST, 1, {"alpha", "beta", "Xgamma"}, {2, 1}, true},
        {"remove every line", LM_REMOVE, 0, 4, {""}, {0, 0}, true},
        {"swap the cursor line", LM_SWAP, 2, 0, {"Xgamma", "beta", "alpha", "delta"}, {2, 1}, true},
        {"swap two others", LM_SWAP, 0, 3, {"delta", "beta", "Xgamma", "alpha"}, {2, 1}, true},
        {"sort", LM_SORT, 0, 1, before, {2, 1}, false},
        {"mark every line", LM_MARK, LISTENTRY_ALL, LISTMARK_TOGGLE, before, {2, 1}, false},
        {"make the last visible", LM_MAKEVISIBLE, 3, 0, before, {2, 1}, false},
        {"redraw", LM_REDRAW, LISTENTRY_ALL, 0, before, {2, 1}, false},
    };
    auto send = [](const TextEditor& text, const Row& row, GadgetContext* context) {
        // The message is the method id, the context, the first and second words and a trailing 0.
        uintptr_t message[] = {row.method, reinterpret_cast<uintptr_t>(context),
                               static_cast<uintptr_t>(row.first),
                               static_cast<uintptr_t>(row.second), 0};
        return DoMethodA(text.object.get(), reinterpret_cast<Msg*>(message));
    };
    window_test::OpenWindowGuard window(OpenWindowTagList(nullptr));
    ASSERT_NE(window.get(), nullptr);
    GadgetContext window_context = context_of(window.get());
    // The third line being edited: "X" typed at its start, not yet written back.
    auto edited = [] {
        auto text = std::make_unique<TextEditor>(Lines{"alpha", "beta", "gamma", "delta"});
        text->run("goto_line", {"2"});
        text->type("X");
        return text;
    };
    for (GadgetContext* context : {static_cast<GadgetContext*>(nullptr), &window_context}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (context != nullptr ? ", drawn" : ""));
            // Each row gets its own freshly edited text, so no row sees another's changes.
            const std::unique_ptr<TextEditor> text = edited();
            ASSERT_NE(text->data, nullptr);
            EXPECT_EQ(send(*text, row, context), 0u);
            EXPECT_EQ(text->data->line_count, static_cast<int32_t>(row.lines.size()));
            EXPECT_EQ(text->cursor(), row.cursor);
            // The work line is compared only when the cursor line exists among the expected lines.
            if (static_cast<size_t>(text->data->cursor_line) < row.lines.size()) {
                EXPECT_EQ(std::string(text->data->work), row.lines[text->data->cursor_line]);
            }
            EXPECT_EQ(text->text(), row.lines);

            // On the last line, as on a fresh editor with the same lines and cursor.
            const TextEditor twin(row.lines);
            ASSERT_NE(twin.data, nullptr);
            osmark::editor::go_to(twin.object.get(), *twin.data, text->data->cursor_line,
                                  text->data->cursor_column);
            // Runs one step on both editors, then compares their text, line count and cursor.
            auto both = [&](const char* step, auto act) {
                SCOPED_TRACE(step);
                act(*text);
                act(twin);
                EXPECT_EQ(text->text(), twin.text());
                EXPECT_EQ(text->data->line_count, twin.data->line_count);
                EXPECT_EQ(text->cursor(), twin.cursor());
            };
            both("bottom", [](const TextEditor& e) { e.run("bottom"); });
            both("type", [](const TextEditor& e) { e.type("Z"); });
            both("up and down", [](const TextEditor& e) {
                e.run("up");
                e.run("down");
            });
            both("del_line", [](const TextEditor& e) { e.run("del_line"); });
            both("type again", [](const TextEditor& e) { e.type("Q"); });
        }
        // A change of lines is one undo step back to the edited text.
        for (const Row& row : rows) {
            if (!row.changes)
                continue;
            SCOPED_TRACE(std::string("undo ") + row.what + (context != nullptr ? ", drawn" : ""));
            const std::unique_ptr<TextEditor> text = edited();
            ASSERT_NE(text->data, nullptr);
            // The send result is not checked here; the first loop already checked it.
            send(*text, row, context);
            text->run("undo");
            EXPECT_EQ(text->text(), before);
            EXPECT_EQ(text->data->line_count, 4);
            // One undo must bring back the four lines, the "X" edit included, and the cursor at
            // (2, 1).
            EXPECT_EQ(text->cursor(), std::make_pair(2, 1));
        }
    }
}

TEST_F(Editor, AnApplicationReadsTheCursorLineAsEditedAndEditsNoCellInPlace)
{
    load({"alpha", "beta", "gamma"});
    run("goto_line", {"1"});
    type("X");
    // The line handed out carries the edit not yet written back.
    uintptr_t value = 0;
    // LM_GETENTRY on the cursor line hands out a record that already reads "Xbeta", although the
    // edit is still held in the work line.
    lmGetEntry get{LM_GETENTRY, nullptr, 1, &value};
    DoMethodA(editor(), reinterpret_cast<Msg*>(&get));
    ASSERT_NE(value, 0u);
    EXPECT_STREQ(reinterpret_cast<const EditLine*>(value)->text, "Xbeta");
    // The list's in-place cell editor would take text that never reaches the line.
    window_test::OpenWindowGuard window(OpenWindowTagList(nullptr));
    ASSERT_NE(window.get(), nullptr);
    GadgetContext context = context_of(window.get());
    lmEdit edit{LM_EDIT, &context, 1, 0, nullptr, nullptr};
    // LM_EDIT returns 1, and the lines stay as they were.
    EXPECT_EQ(DoMethodA(editor(), reinterpret_cast<Msg*>(&edit)), 1u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"alpha", "Xbeta", "gamma"}));
}

// A render hook that does nothing, offered through tags to check that the editor keeps its own
// hook.
void foreign_render(Object*, ListRenderInfo*, ListCell*, uintptr_t)
{
}

TEST_F(Editor, TheClassIsPrivateKeepsItsListHooksAndHasItsClipFormat)
{
    const TagItem quiet[] = {{OBJA_NoRequester, 1}, {TagEnd, 0}};
    // Creating by the name "editgclass", with no class pointer and OBJA_NoRequester set, must
    // fail.
    EXPECT_EQ(NewObjectA(nullptr, "editgclass", quiet), nullptr);
    EXPECT_GE(osmark::editor::clip_format(), 0);

    // The hooks and the row height are the editor's, whatever an application asks for.
    const osmark::list::ListData& list = *osmark::list::list_data(editor());
    const ListRenderFunc own = list.hooks.render;
    const auto rows = list.row_height;
    const TagItem tags[] = {{LISTGA_RenderHook, reinterpret_cast<uintptr_t>(foreign_render)},
                            {LISTGA_RowHeight, 99},
                            {TagEnd, 0}};
    SetMsg set{OM_SET, const_cast<TagItem*>(tags), nullptr};
    // OM_SET with a foreign hook and a row height of 99 must leave both as the editor set them.
    DoMethodA(editor(), reinterpret_cast<Msg*>(&set));
    EXPECT_EQ(list.hooks.render, own);
    EXPECT_EQ(list.row_height, rows);
    const TagItem creation[] = {{GA_Width, 100},
                                {LISTGA_RenderHook, reinterpret_cast<uintptr_t>(foreign_render)},
                                {TagEnd, 0}};
    // The same foreign hook given at creation is ignored too.
    ObjectPtr other(NewObjectA(osmark::editor::edit_class(), nullptr, creation));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(osmark::list::list_data(other.get())->hooks.render, own);
}

TEST_F(Editor, RowsDrawTheirTextAndTheSelectionOverIt)
{
    constexpr Colour kPaper = 0xFFFFFF;
    constexpr Colour kInk = 0x000000;
    constexpr Colour kMarked = 0x0000FF;
    load({"WWWW WWWW", "WWWW"});
    // Every style draws ink on paper, and only styles[0] gets the marked background; the test
    // expects that background exactly where the selection lies.
    for (osmark::editor::EditStyle& style : data().styles) {
        style.text_pen = kInk;
        style.back_pen = kPaper;
    }
    data().styles[0].back_pen = kMarked;
    // A grey canvas, so that paper, ink and the marked colour each differ from the background.
    Canvas canvas(kWidth, kHeight, 0x808080);
    // There is no window: the context draws into the canvas port, which is the same size as the
    // editor.
    GadgetContext context{nullptr, canvas.port(), 0, 0, kWidth, kHeight, {}};
    // A character selection from (0, 5) to (1, 2).
    data().flags |= osmark::editor::kSelection | osmark::editor::kSelectChars;
    data().anchor_line = 0;
    data().anchor_column = 5;
    run("goto_line", {"1"});
    run("goto_col", {"2"});
    gpRender render{GM_RENDER, &context, canvas.port(), GREDRAW_REDRAW};
    DoMethodA(editor(), reinterpret_cast<Msg*>(&render));

    osmark::editor::update_widest_line(editor(), data());
    const int32_t left = data().text_left;
    const int32_t row0 = data().text_top;
    const int32_t row1 = row0 + data().line_height;
    const std::vector<Colour> pixels = canvas.pixels();
    // Counts pixels of the given colour in columns x0 to x1 - 1 over rows lines from y0, or over a
    // whole line height when rows is 0.
    auto count_in = [&](int32_t x0, int32_t x1, int32_t y0, Colour colour, int32_t rows = 0) {
        int count = 0;
        for (int32_t y = y0; y < y0 + (rows > 0 ? rows : data().line_height); ++y)
            for (int32_t x = x0; x < x1; ++x)
                count += pixels[static_cast<size_t>(y * kWidth + x)] == colour ? 1 : 0;
        return count;
    };
    const EditLine& first = *osmark::editor::line(editor(), data(), 0);
    const int32_t word = osmark::editor::text_width(editor(), data(), first, 4);
    const int32_t selected_start = osmark::editor::text_width(editor(), data(), first, 5);
    // The first word is ink on paper, unselected, inside its row (its upper half too).
    EXPECT_GT(count_in(left, left + word, row0, kInk, data().line_height / 2), 0);
    EXPECT_EQ(count_in(left, left + word, row0, kMarked), 0);
    // The second word lies in the selection, and the selection runs on over the first two
    // characters of the next row only.
    EXPECT_GT(count_in(left + selected_start, left + first.width, row0, kMarked), 0);
    EXPECT_GT(count_in(left + selected_start, left + first.width, row0, kInk), 0);
    // The width of the first two characters of cursor line "WWWW"; from one pixel past it, the
    // marked colour must stop.
    const int32_t two = osmark::editor::text_width(editor(), data(), data().work_record, 2);
    EXPECT_GT(count_in(left, left + two, row1, kMarked), 0);
    EXPECT_EQ(count_in(left + two + 1, left + data().work_record.width, row1, kMarked), 0);
}

}
