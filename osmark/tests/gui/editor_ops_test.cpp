// The text editor gadget's selection, clipboard, search and replace, margins,
// reformatting, justification and joining, driven through its commands without a window
// (the clipboard is the in-process one of the offscreen platform).

#include "gui/classes/editor/editor_internal.h"
#include "gui/classes/editor/selection.h"
#include "osmark/classes.h"
#include "osmark/clipboard.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/memory.h"
#include "osmark/windows.h"
#include "window_test_support.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace editor_ops_tests {

namespace {

namespace ed = osmark::editor;

// Deleter for the unique_ptr below, so every Editor's object is disposed with DisposeObject when
// the Editor goes out of scope.
struct Disposer {
    void operator()(Object* object) const { DisposeObject(object); }
};
using ObjectPtr = std::unique_ptr<Object, Disposer>;

// An editor holding the lines, cursor at (0, 0), undo empty and the text unmodified.
class Editor {
public:
    explicit Editor(std::initializer_list<const char*> lines)
        : m_object(NewObject(ed::edit_class(), nullptr, GA_Width, 600, GA_Height, 300, TagEnd))
    {
        // If NewObject failed, m_data stays null and ok() reports false; every test asserts ok()
        // before touching data().
        if (m_object == nullptr)
            return;
        m_data = ed::edit_data(m_object.get());
        // Each line is inserted at the next index, so the lines keep their order and push the
        // editor's starting empty line down, one place per line.
        int32_t index = 0;
        for (const char* text : lines)
            ed::insert_line(m_object.get(), *m_data, index++, text);
        // The empty line every editor starts with is now the last.
        if (index > 0) {
            // After n insertions the starting empty line sits at index n, so this removes exactly
            // that line; with no lines it is kept and the editor holds one empty line.
            ed::go_to_line(m_object.get(), *m_data, index);
            ed::delete_line(m_object.get(), *m_data);
        }
        ed::go_to(m_object.get(), *m_data, 0, 0);
        // Dropping the undo record and the modified flag here means that setting up the text
        // cannot itself be undone, and a later undo can return the text to unmodified.
        ed::free_undo(*m_data);
        m_data->flags &= ~ed::kModified;
    }

    bool ok() const { return m_data != nullptr; }
    Object* object() const { return m_object.get(); }
    ed::EditData& data() const { return *m_data; }

    // Runs a command as a top-level command: its own undo group, the error flag cleared.
    int32_t run(const char* name, std::initializer_list<const char*> arguments = {})
    {
        // The error flag is cleared first so that failed() reports only this command;
        // run_command's result is what the tests compare: 0 on success, -1 on a failed find or
        // replace, and 1 from join on the last line.
        m_data->flags &= ~ed::kError;
        ed::start_undo_group(*m_data);
        return ed::run_command(m_object.get(), *m_data, name, arguments);
    }

    std::vector<std::string> lines() const
    {
        // Flushed before the records are read, so the returned text includes every edit made so
        // far.
        ed::flush(m_object.get(), *m_data);
        std::vector<std::string> text;
        for (int32_t index = 0; index < m_data->line_count; ++index) {
            const ed::EditLine* record = ed::line(m_object.get(), *m_data, index);
            // Each line is copied by its length rather than up to a terminating zero.
            text.emplace_back(record->text, static_cast<size_t>(record->length));
        }
        return text;
    }

    void go_to(int32_t line, int32_t column) const
    {
        ed::go_to(m_object.get(), *m_data, line, column);
    }

    // A selection of the shape from the anchor to the cursor.
    void select(uint32_t shape, int32_t anchor_line, int32_t anchor_column, int32_t line,
                int32_t column) const
    {
        // The cursor moves first; then the anchor and the shape bits are written over any earlier
        // selection's bits, so one call fully defines a selection.
        go_to(line, column);
        m_data->anchor_line = anchor_line;
        m_data->anchor_column = anchor_column;
        m_data->flags = (m_data->flags & ~ed::kSelectionBits) | ed::kSelection | shape;
    }

    bool selected() const { return (m_data->flags & ed::kSelection) != 0; }
    bool failed() const { return (m_data->flags & ed::kError) != 0; }

private:
    ObjectPtr m_object;
    ed::EditData* m_data = nullptr;
};

using Lines = std::vector<std::string>;

std::string clip_text()
{
    // A null result becomes an empty string; the read text is released with FreeVec once copied.
    char* text = ReadTextFromClip(nullptr);
    std::string copy = text != nullptr ? text : "";
    FreeVec(text);
    return copy;
}

}

// ---- Selection ------------------------------------------------------------------------------

TEST(EditorSelection, CharacterPiecesAndTheirDeletionJoinTheEnds)
{
    Editor editor({"line zero", "line one", "abcdefghij", "middle", "WXYZ", "after"});
    ASSERT_TRUE(editor.ok());
    editor.select(ed::kSelectChars, 2, 5, 4, 1);
    ed::SelectionSpan span{};
    ASSERT_TRUE(ed::selection_span(editor.data(), &span));
    EXPECT_EQ(ed::piece_of(span, 2, 10).start, 5);
    EXPECT_EQ(ed::piece_of(span, 2, 10).end, 10);
    EXPECT_EQ(ed::piece_of(span, 3, 6).start, 0);
    EXPECT_EQ(ed::piece_of(span, 3, 6).end, 6);
    EXPECT_EQ(ed::piece_of(span, 4, 4).start, 0);
    EXPECT_EQ(ed::piece_of(span, 4, 4).end, 1);

    // selection_text ends each piece with a newline: "fghij", "middle" and "W" each get one.
    EXPECT_EQ(ed::selection_text(editor.object(), editor.data()), "fghij\nmiddle\nW\n");
    EXPECT_EQ(editor.data().cursor_line, 4) << "the walk puts the cursor back";

    // Deleting joins what is left of the first and last lines, "abcde" + "XYZ", and the cursor
    // lands where the selection started, at (2, 5).
    EXPECT_EQ(editor.run("del_sel"), 0);
    EXPECT_EQ(editor.lines(), (Lines{"line zero", "line one", "abcdeXYZ", "after"}));
    EXPECT_FALSE(editor.selected());
    EXPECT_EQ(editor.data().cursor_line, 2);
    EXPECT_EQ(editor.data().cursor_column, 5);

    editor.run("undo");
    EXPECT_EQ(editor.lines(),
              (Lines{"line zero", "line one", "abcdefghij", "middle", "WXYZ", "after"}));
}

TEST(EditorSelection, DeletionByShape)
{
    // Each row is one selection on the same four-line text, followed by the lines and cursor
    // expected after del_sel.
    struct Row {
        const char* what;
        uint32_t shape;
        int32_t anchor_line, anchor_column, line, column;
        Lines expected;
        int32_t cursor_line, cursor_column;
    };
    const Row rows[] = {
        {"lines, cursor above the anchor", ed::kSelectLines, 2, 3, 1, 1, {"aaaa", "dddd"}, 1, 1},
        {"a column block past short lines",
         ed::kSelectColumns,
         0,
         1,
         2,
         3,
         {"aa", "b", "cc", "dddd"},
         0,
         1},
        {"characters within one line, anchor after the cursor",
         ed::kSelectChars,
         1,
         3,
         1,
         1,
         {"aaaa", "bb", "cccc", "dddd"},
         1,
         1},
        {"every line leaves one empty line", ed::kSelectLines, 0, 0, 3, 0, {""}, 0, 0},
    };
    // Each row gets a fresh editor, so a row's deletion never affects the next one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Editor editor({"aaaa", "bbbb", "cccc", "dddd"});
        ASSERT_TRUE(editor.ok());
        if (row.shape == ed::kSelectColumns) {
            editor.go_to(1, 0);
            ed::delete_range(editor.object(), editor.data(), 1, 4);
        }
        editor.select(row.shape, row.anchor_line, row.anchor_column, row.line, row.column);
        editor.run("del_sel");
        EXPECT_EQ(editor.lines(), row.expected);
        EXPECT_EQ(editor.data().cursor_line, row.cursor_line);
        EXPECT_EQ(editor.data().cursor_column, row.cursor_column);
    }
}

TEST(EditorSelection, LeavesProtectedAndReadOnlyLinesAlone)
{
    Editor editor({"aaaa", "bbbb", "cccc"});
    ASSERT_TRUE(editor.ok());
    ed::line(editor.object(), editor.data(), 1)->flags |= ed::kLineIsProtected;
    editor.select(ed::kSelectColumns, 0, 1, 2, 3);
    ed::delete_selection(editor.object(), editor.data());
    EXPECT_EQ(editor.lines(), (Lines{"aa", "bbbb", "cc"}));

    // With the read-only flag set, deleting a selection of every line leaves the text as it was.
    editor.data().flags |= ed::kReadOnly;
    editor.select(ed::kSelectLines, 0, 0, 2, 0);
    ed::delete_selection(editor.object(), editor.data());
    EXPECT_EQ(editor.lines(), (Lines{"aa", "bbbb", "cc"}));
}

TEST(EditorSelection, SelectStartsTogglesAndReshapes)
{
    Editor editor({"one two", "three"});
    ASSERT_TRUE(editor.ok());
    editor.go_to(0, 2);
    // "char" starts a character selection anchored at the cursor, here column 2.
    editor.run("select", {"char"});
    EXPECT_TRUE(editor.selected());
    EXPECT_EQ(editor.data().anchor_column, 2);
    editor.go_to(1, 3);
    // With a selection already present, a different shape keeps the anchor and changes only the
    // shape.
    editor.run("select", {"line"});
    EXPECT_NE(editor.data().flags & ed::kSelectLines, 0u)
        << "an existing selection changes its shape";
    EXPECT_EQ(editor.data().anchor_line, 0);
    editor.run("select", {"line"});
    EXPECT_FALSE(editor.selected()) << "the same shape again removes it";

    editor.go_to(0, 5);
    // At column 5, inside "two" of "one two", "mword" selects the whole word, columns 4 to 7, as a
    // mouse selection.
    editor.run("select", {"mword"});
    EXPECT_EQ(ed::selection_text(editor.object(), editor.data()), "two\n");
    EXPECT_NE(editor.data().flags & ed::kSelectionEndsOnMove, 0u);
    // "swap" exchanges cursor and anchor, so the cursor goes to the word's start (4) and the
    // anchor to its end (7).
    editor.run("select", {"swap"});
    EXPECT_EQ(editor.data().cursor_column, 4);
    EXPECT_EQ(editor.data().anchor_column, 7);
    editor.run("right");
    EXPECT_FALSE(editor.selected()) << "a mouse selection ends on the next movement";

    // "all" covers every line, so the text comes back with a newline after each of its two lines.
    editor.run("select", {"all"});
    EXPECT_EQ(ed::selection_text(editor.object(), editor.data()), "one two\nthree\n");
    editor.run("deselect");
    EXPECT_FALSE(editor.selected());
    // A deselect is recorded for undo, so undoing it restores the selection.
    editor.run("undo");
    EXPECT_TRUE(editor.selected()) << "undo brings the selection back";
}

TEST(EditorSelection, AMouseSelectionExtendsToTheMouseAndKeepsItsAnchor)
{
    // A real window is opened so that mouse positions can be turned into text positions through
    // its gadget context.
    window_test::OpenWindowGuard window(OpenWindowTagList(nullptr));
    ASSERT_NE(window.get(), nullptr);
    GadgetContext context{window.get(),
                          window->win_RPort,
                          0,
                          0,
                          window->win_ClientWidth,
                          window->win_ClientHeight,
                          {}};
    Editor editor({"first", "second line", "third"});
    ASSERT_TRUE(editor.ok());
    editor.data().context = &context;
    // Refreshed before text_left, text_top and line_height are used to place the mouse.
    editor.run("refresh");
    editor.go_to(0, 1);
    editor.run("select", {"mchar"});
    const ed::EditLine& second = *ed::line(editor.object(), editor.data(), 1);
    const int32_t x =
        editor.data().text_left + ed::text_width(editor.object(), editor.data(), second, 3) + 1;
    const int32_t y =
        editor.data().text_top + editor.data().line_height + editor.data().line_height / 2;
    window_test::put_mouse(window.get(), POINT{x, y}, true);
    editor.run("select", {"mextend"});
    EXPECT_EQ(editor.data().cursor_line, 1);
    EXPECT_EQ(editor.data().cursor_column, 3);
    EXPECT_EQ(ed::selection_text(editor.object(), editor.data()), "irst\nsec\n");
    EXPECT_NE(editor.data().flags & ed::kSelectionEndsOnMove, 0u);
    editor.run("refresh");
    editor.run("down");
    EXPECT_FALSE(editor.selected()) << "the next movement ends it";
    // The mouse button is released and the context detached so the editor holds no pointer into
    // the window when both are disposed.
    window_test::put_mouse(window.get(), POINT{x, y}, false);
    editor.data().context = nullptr;
}

TEST(EditorSelection, CaseFillAndTabsChangeEachPiece)
{
    // Each row applies one command to the same selection shape on the text "abcd", "ef", "ghij"
    // and lists the resulting lines.
    struct Row {
        const char* what;
        uint32_t shape;
        const char* command;
        const char* argument;
        Lines expected;
    };
    const Row rows[] = {
        {"upper case", ed::kSelectChars, "upcase_sel", nullptr, {"abCD", "EF", "GHij"}},
        {"fill a block past short lines",
         ed::kSelectColumns,
         "fill_sel",
         "x",
         {"abxxx", "efxxx", "ghxxx"}},
        {"fill characters", ed::kSelectChars, "fill_sel", "-", {"ab--", "--", "--ij"}},
        {"tab lines", ed::kSelectLines, "tab_text", nullptr, {"    abcd", "    ef", "    ghij"}},
        {"tab a block", ed::kSelectColumns, "tab_text", nullptr, {"ab  cd", "ef  ", "gh  ij"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Editor editor({"abcd", "ef", "ghij"});
        ASSERT_TRUE(editor.ok());
        editor.data().tab_width = 4;
        // The selection runs from (0, 2) to (2, 2); a block instead ends at column 5, past every
        // line's end, so its pieces get padded.
        editor.select(row.shape, 0, 2, 2, row.shape == ed::kSelectColumns ? 5 : 2);
        // Fill takes its character as an argument, while case and tab commands take none.
        if (row.argument != nullptr)
            editor.run(row.command, {row.argument});
        else
            editor.run(row.command);
        EXPECT_EQ(editor.lines(), row.expected);
    }
}

TEST(EditorSelection, BacktabRemovesOnlySpaces)
{
    // The three lines start with six, two and zero spaces.
    Editor editor({"      six", "  two", "x none"});
    ASSERT_TRUE(editor.ok());
    editor.data().tab_width = 4;
    editor.select(ed::kSelectLines, 0, 0, 2, 0);
    // With tab width 4, backtab removes at most four leading spaces per line: six becomes two, two
    // becomes none, and a line starting with "x" is left alone.
    editor.run("backtab_text");
    EXPECT_EQ(editor.lines(), (Lines{"  six", "two", "x none"}));

    editor.run("deselect");
    editor.go_to(2, 0);
    // Without a selection the spaces go in at the cursor: from column 0 with width 4, four spaces.
    editor.run("tab_text");
    EXPECT_EQ(editor.lines()[2], "    x none");
    EXPECT_EQ(editor.data().cursor_column, 4)
        << "without a selection the cursor moves past the spaces";
}

// ---- Clipboard ------------------------------------------------------------------------------

TEST(EditorClipboard, ABlockCopiesPaddedPiecesWithSeparators)
{
    Editor editor({"ab", "0123456789"});
    ASSERT_TRUE(editor.ok());
    editor.select(ed::kSelectColumns, 0, 4, 1, 7);
    editor.run("copy_clip");
    EXPECT_EQ(clip_text(), "   \n456\n");
    EXPECT_FALSE(editor.selected());

    editor.go_to(0, 0);
    // A block is pasted column-wise at (0, 0): each piece goes in front of one line, so "   " goes
    // in front of "ab" and "456" in front of "0123456789".
    editor.run("paste_clip");
    EXPECT_EQ(editor.lines(), (Lines{"   ab", "4560123456789"})) << "a block goes in as a block";
}

TEST(EditorClipboard, PasteKeepsTheShapeOfTheCopy)
{
    Editor editor({"first", "second", "third"});
    ASSERT_TRUE(editor.ok());
    // A lines selection copies whole lines even though the anchor sits at column 2.
    editor.select(ed::kSelectLines, 0, 2, 1, 0);
    editor.run("copy_clip");
    EXPECT_EQ(clip_text(), "first\nsecond\n");
    editor.go_to(2, 3);
    editor.run("paste_clip");
    EXPECT_EQ(editor.lines(), (Lines{"first", "second", "first", "second", "third"}))
        << "whole lines go in above the cursor line";

    // Cutting columns 1 to 3 of "third" puts "hi" on the clipboard and leaves "trd".
    editor.select(ed::kSelectChars, 4, 1, 4, 3);
    editor.run("cut_clip");
    EXPECT_EQ(editor.lines()[4], "trd");
    editor.go_to(0, 1);
    // Pasted at (0, 1), "hi" goes between "f" and "irst".
    editor.run("paste_clip");
    EXPECT_EQ(editor.lines()[0], "fhiirst") << "characters go in at the cursor";

    // Text from another program arrives as characters.
    EXPECT_NE(WriteTextToClip(nullptr, "ZZ"), 0);
    editor.go_to(1, 0);
    editor.run("paste_clip");
    EXPECT_EQ(editor.lines()[1], "ZZsecond");
}

// Other programs leave text on the clipboard without a zero; the editor's own format
// can come from another of its kind cut short. What is pasted is what was there, for
// every length of text.
TEST(EditorClipboard, PasteTakesForeignTextAsItWas)
{
    // Stands in for another program: this process's own clipboard data is cleared, then raw bytes
    // of the given type are put straight on the system clipboard.
    const auto foreign = [](const char* type, const QByteArray& bytes) {
        ClearClip(nullptr); // nothing of this process stays held
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(type), bytes);
        QGuiApplication::clipboard()->setMimeData(mime);
    };
    const std::string letters = "abcdefghij";
    // Every length from one to ten letters is tried, each with no terminating zero, and the pasted
    // text must be exactly those letters in front of "end".
    for (size_t length = 1; length <= letters.size(); ++length) {
        SCOPED_TRACE(length);
        Editor editor({"end"});
        ASSERT_TRUE(editor.ok());
        foreign("text/plain", QByteArray(letters.data(), static_cast<qsizetype>(length)));
        editor.run("paste_clip");
        EXPECT_EQ(editor.lines(), (Lines{letters.substr(0, length) + "end"}));
    }
    // Blocks of the editor's own clipboard type follow, each with the lines the paste must
    // produce; the last two rows must leave "end" unchanged.
    const char* own = "application/x-tarvek-clip;name=tarvek editor text";
    struct Row {
        const char* what;
        QByteArray block;
        Lines lines;
    };
    const Row rows[] = {
        {"characters without a zero", QByteArray("\1\0\0\0xy", 6), {"xyend"}},
        {"lines without a zero", QByteArray("\0\0\0\0line\n", 9), {"line", "end"}},
        {"no text", QByteArray("\1\0\0\0", 4), {"end"}},
        {"shorter than its kind", QByteArray("\1\0", 2), {"end"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Editor editor({"end"});
        ASSERT_TRUE(editor.ok());
        foreign(own, row.block);
        editor.run("paste_clip");
        EXPECT_EQ(editor.lines(), row.lines);
    }
}

TEST(EditorClipboard, CopiesCutsAndAppends)
{
    Editor editor({"alpha beta", "gamma"});
    ASSERT_TRUE(editor.ok());
    // Without a selection, copy takes the cursor line with its newline.
    editor.run("copy_clip");
    EXPECT_EQ(clip_text(), "alpha beta\n") << "without a selection the cursor line goes";

    editor.select(ed::kSelectChars, 1, 0, 1, 3);
    // Appending adds the new piece after what is already on the clipboard instead of replacing it.
    editor.run("append_clip");
    EXPECT_EQ(clip_text(), "alpha beta\ngam\n");

    editor.select(ed::kSelectChars, 0, 0, 0, 6);
    editor.run("append_cut_clip");
    EXPECT_EQ(clip_text(), "alpha beta\ngam\nalpha \n");
    EXPECT_EQ(editor.lines()[0], "beta") << "the append cut the selection";

    editor.go_to(1, 2);
    // From (1, 2) in "gamma", the cut takes "mma" to the line's end, with no newline added.
    editor.run("cut_eol_clip");
    EXPECT_EQ(clip_text(), "mma");
    EXPECT_EQ(editor.lines()[1], "ga");
    // Cutting the line puts its text, "ga", on the clipboard without a newline and removes the
    // line.
    editor.run("cut_line_clip");
    EXPECT_EQ(clip_text(), "ga");
    EXPECT_EQ(editor.lines(), (Lines{"beta"}));
}

TEST(EditorClipboard, CopiesWordsOneAfterAnother)
{
    Editor editor({"one two  three", "", "next line"});
    ASSERT_TRUE(editor.ok());
    editor.go_to(0, 4);
    // From column 4 the word "two" and the two spaces after it are copied, and the cursor moves
    // past them to column 9, the start of "three".
    editor.run("copy_word_clip");
    EXPECT_EQ(clip_text(), "two  ");
    EXPECT_EQ(editor.data().cursor_column, 9);
    editor.run("copy_word_clip");
    EXPECT_EQ(clip_text(), "two  three") << "a repeat appends";
    editor.run("copy_word_clip");
    EXPECT_EQ(clip_text(), "two  three\n\nnext ") << "past the text's end the copy goes on below";
}

TEST(EditorClipboard, CopyWordStartsByWhatLiesAtTheCursor)
{
    // Each row gives a starting column, the text copy_word_clip must copy, and the cursor column
    // it must leave.
    struct Row {
        const char* what;
        const char* text;
        int32_t column;
        const char* copied;
        int32_t cursor_column;
    };
    const Row rows[] = {
        {"a word and the delimiters after it", "one, two", 1, "one, ", 5},
        {"delimiters up to the next word", "a, b", 1, ", ", 3},
        {"past the text: the last word to the end", "alpha beta  ", 12, "beta", 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Editor editor({row.text, "next"});
        ASSERT_TRUE(editor.ok());
        // The clipboard holds "old" beforehand, so each expectation shows that a first copy
        // replaces the text rather than appending to it.
        EXPECT_NE(WriteTextToClip(nullptr, "old"), 0);
        editor.go_to(0, row.column);
        editor.run("copy_word_clip");
        EXPECT_EQ(clip_text(), row.copied);
        EXPECT_EQ(editor.data().cursor_column, row.cursor_column);
    }
}

// ---- Search and replace ---------------------------------------------------------------------

TEST(EditorSearch, FindSelectsMatchesInTurn)
{
    Editor editor({"", "x ab y ab", "ab"});
    ASSERT_TRUE(editor.ok());
    // The search starts at (0, 0) on an empty line and finds the first "ab" at (1, 2); the match
    // becomes a selection that ends on the next movement.
    EXPECT_EQ(editor.run("find", {"ab"}), 0);
    EXPECT_EQ(editor.data().cursor_line, 1);
    EXPECT_EQ(editor.data().cursor_column, 2);
    EXPECT_EQ(ed::selection_text(editor.object(), editor.data()), "ab\n");
    EXPECT_NE(editor.data().flags & ed::kSelectionEndsOnMove, 0u);

    EXPECT_EQ(editor.run("find_next"), 0);
    EXPECT_EQ(editor.data().cursor_column, 7);
    EXPECT_EQ(editor.run("find_next"), 0);
    EXPECT_EQ(editor.data().cursor_line, 2);
    // No match follows (2, 0), so find_next returns -1 and sets the error flag.
    EXPECT_EQ(editor.run("find_next"), -1);
    EXPECT_TRUE(editor.failed());

    EXPECT_EQ(editor.run("find_prev"), 0);
    EXPECT_EQ(editor.data().cursor_line, 1);
    EXPECT_EQ(editor.data().cursor_column, 7);

    editor.go_to(1, 2);
    EXPECT_EQ(editor.run("find_next"), 0);
    EXPECT_EQ(editor.data().cursor_column, 7) << "a match at the cursor is not found forwards";

    // An empty pattern is refused with an error text rather than searched for.
    EXPECT_EQ(editor.run("find", {""}), -1);
    EXPECT_STREQ(editor.data().error_text, "No find pattern");
}

TEST(EditorSearch, SearchCaseSwitchesLetterCase)
{
    Editor editor({"", "AB ab"});
    ASSERT_TRUE(editor.ok());
    // "case" makes matching exact, so "AB" at column 0 is passed over for "ab" at column 3.
    editor.run("search_case", {"case"});
    editor.run("find", {"ab"});
    EXPECT_EQ(editor.data().cursor_column, 3);
    editor.go_to(0, 0);
    // "icase" ignores letter case, so from (0, 0) the "AB" at column 0 matches.
    editor.run("search_case", {"icase"});
    editor.run("find", {"ab"});
    EXPECT_EQ(editor.data().cursor_column, 0);
}

TEST(EditorSearch, ReplaceNextReplacesTheFoundMatchOnly)
{
    Editor editor({"", "cat cat cat"});
    ASSERT_TRUE(editor.ok());
    editor.run("find", {"cat"});
    // find_next moves the selection to the second "cat", at column 4, which replace then works
    // within.
    editor.run("find_next");
    EXPECT_EQ(editor.data().cursor_column, 4);
    editor.run("replace", {"cat", "dog"});
    EXPECT_EQ(editor.lines()[1], "cat dog cat") << "the search is confined to the selected match";
    EXPECT_NE(editor.data().flags & ed::kModified, 0u) << "a replacement marks the text modified";
    editor.run("undo");
    EXPECT_EQ(editor.lines()[1], "cat cat cat") << "and is undone like any edit";
    // Undo brings back the state the constructor cleared, so the text is unmodified again.
    EXPECT_EQ(editor.data().flags & ed::kModified, 0u);
}

TEST(EditorSearch, ReplaceGlobalSkipsInsertedTextAndPutsTheCursorBack)
{
    Editor editor({"", "aa", "xa"});
    ASSERT_TRUE(editor.ok());
    // From (0, 0), "a" is first found at (1, 0) and becomes "ba", so "aa" reads "baa"; the cursor
    // ends on column 1, the last character of "ba".
    EXPECT_EQ(editor.run("replace", {"a", "ba"}), 0);
    EXPECT_EQ(editor.lines()[1], "baa");
    EXPECT_EQ(editor.data().cursor_column, 1)
        << "forwards the cursor ends on the replacement's last character";
    editor.run("undo");

    editor.go_to(0, 0);
    // replace_global reuses the last pattern and replacement; each search resumes after the
    // inserted "ba", so its own "a" is never matched again: "aa" gives "baba" and "xa" gives
    // "xba".
    EXPECT_EQ(editor.run("replace_global"), -1);
    EXPECT_TRUE(editor.failed()) << "its last search fails, which stops a command line";
    EXPECT_EQ(editor.lines(), (Lines{"", "baba", "xba"}));
    EXPECT_EQ(editor.data().cursor_line, 0);
    EXPECT_EQ(editor.data().cursor_column, 0);
}

TEST(EditorSearch, ReplacePrevGoesBackwards)
{
    Editor editor({"ab ab", "ab"});
    ASSERT_TRUE(editor.ok());
    editor.go_to(1, 2);
    // The cursor at (1, 2) is at the end of the last line, so a forward replace finds nothing and
    // the text stays as it was.
    EXPECT_EQ(editor.run("replace", {"ab", "X"}), -1) << "nothing follows the cursor";
    EXPECT_EQ(editor.lines(), (Lines{"ab ab", "ab"}));
    // replace_prev replaces the match before the cursor, "ab" at (1, 0), and leaves the cursor at
    // its start.
    EXPECT_EQ(editor.run("replace_prev"), 0);
    EXPECT_EQ(editor.lines(), (Lines{"ab ab", "X"}));
    EXPECT_EQ(editor.data().cursor_column, 0);
    // The next backward replace goes to the "ab" at (0, 3).
    EXPECT_EQ(editor.run("replace_prev"), 0);
    EXPECT_EQ(editor.lines(), (Lines{"ab X", "X"}));
}

// ---- Margins, reformatting, justification, joining ------------------------------------------

constexpr const char* kLongLine =
    "The quick brown fox jumps over the lazy dog and runs far away into the woods";

TEST(EditorMargins, MarginsReformatTheTextOnlyWhenOn)
{
    Editor off({kLongLine});
    ASSERT_TRUE(off.ok());
    // With margins off, the values are stored but the text is not reformatted.
    off.run("margins", {"0", "20", "4"});
    EXPECT_EQ(off.lines(), (Lines{kLongLine}));
    EXPECT_EQ(off.data().right_margin, 20);
    EXPECT_EQ(off.data().paragraph_margin, 4);

    Editor on({kLongLine, "", "second paragraph"});
    ASSERT_TRUE(on.ok());
    // With margins on, setting them reflows the text: left 0, right 20, and the first line of each
    // paragraph indented by 4.
    on.data().flags |= ed::kMargins;
    on.run("margins", {"0", "20", "4"});
    const Lines lines = on.lines();
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("    The ", 0), 0u) << lines[0];
    std::string words;
    // The words are collected up to the first empty line, which ends the first paragraph, and each
    // line's leading indent is dropped before it is added.
    for (const std::string& text : lines) {
        EXPECT_LE(text.size(), 20u) << text;
        if (text.empty())
            break;
        words += (words.empty() ? "" : " ") + text.substr(text.find_first_not_of(' '));
    }
    EXPECT_EQ(words, kLongLine) << "every word is kept, in order";
    EXPECT_EQ(lines[lines.size() - 1], "    second paragraph");

    Editor limits({"x"});
    ASSERT_TRUE(limits.ok());
    // Out-of-range values are clamped: right 0 becomes 1, and the left and paragraph margins are
    // held below the right one, here down to 0.
    limits.run("margins", {"30", "0", "9"});
    EXPECT_EQ(limits.data().right_margin, 1);
    EXPECT_EQ(limits.data().left_margin, 0);
    EXPECT_EQ(limits.data().paragraph_margin, 0);
}

TEST(EditorMargins, MarginsAreHeldToTheColumnLimitAndJustifyStaysWithinIt)
{
    // Both rows pass margins far above the limit; the right margin is cut to the limit, and left
    // and paragraph to one less.
    const int32_t limit = ed::kColumnLimit;
    struct Row {
        const char* what;
        const char* left;
        const char* right;
        const char* paragraph;
        int32_t expected_left, expected_right, expected_paragraph;
    };
    const Row rows[] = {
        {"the largest right margin", "0", "2147483647", "0", 0, limit, 0},
        {"every margin the largest", "2147483647", "2147483647", "2147483647", limit - 1, limit,
         limit - 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Editor editor({"a b", "", "c d"});
        ASSERT_TRUE(editor.ok());
        editor.data().flags |= ed::kMargins;
        editor.run("margins", {row.left, row.right, row.paragraph});
        EXPECT_EQ(editor.data().left_margin, row.expected_left);
        EXPECT_EQ(editor.data().right_margin, row.expected_right);
        EXPECT_EQ(editor.data().paragraph_margin, row.expected_paragraph);
        // After left justification every line, blank lines included, is padded to the right
        // margin, here the column limit, with the words kept in order.
        EXPECT_EQ(editor.run("justify", {"l"}), 0);
        // Every line, blank ones too, reaches the right margin, and the words stay in order.
        std::string words;
        for (const std::string& text : editor.lines()) {
            EXPECT_EQ(text.size(), static_cast<size_t>(limit));
            const size_t first = text.find_first_not_of(' ');
            if (first != std::string::npos)
                words += (words.empty() ? "" : " ") +
                         text.substr(first, text.find_last_not_of(' ') + 1 - first);
        }
        EXPECT_EQ(words, "a b c d");
    }
}

TEST(EditorMargins, AWordLongerThanTheLimitIsCut)
{
    // A single word of 16 characters cannot fit a right margin of 6, so it is cut into pieces of
    // 6, 6 and 4.
    Editor editor({"abcdefghijklmnop"});
    ASSERT_TRUE(editor.ok());
    editor.data().flags |= ed::kMargins;
    editor.run("margins", {"0", "6", "0"});
    EXPECT_EQ(editor.lines(), (Lines{"abcdef", "ghijkl", "mnop"}));
}

TEST(EditorMargins, CarriedTextIsSeparatedFromTheNextLine)
{
    struct Row {
        const char* what;
        const char* next;
        const char* expected;
    };
    // In each row "ccc" is carried past the margin of 8 and joined to the front of the next line;
    // the rows show what separates the two.
    const Row rows[] = {
        {"a word at the margin", "word", "ccc word"},
        {"the next line's one character", "x", "ccc x"},
        {"delimiters before the word keep one", ",,x", "ccc,x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Editor editor({"aaa bbb ccc", row.next});
        ASSERT_TRUE(editor.ok());
        editor.data().flags |= ed::kMargins;
        // "aaa bbb" is 7 columns and fits; adding " ccc" would reach 11, so "ccc" moves down.
        editor.run("margins", {"0", "8", "0"});
        EXPECT_EQ(editor.lines(), (Lines{"aaa bbb", row.expected}));
    }
}

TEST(EditorMargins, TypingPastTheRightMarginWrapsAndTheCursorFollows)
{
    struct Row {
        const char* what;
        const char* text;
        int32_t paragraph_margin, right_margin;
        const char* typed;
        Lines expected;
        int32_t cursor_column;
    };
    // Each row types text at the end of a line so that it crosses the right margin, then gives the
    // lines and cursor column expected after the wrap.
    const Row rows[] = {
        {"one space dropped", "aaa bbb", 0, 8, " cc", {"aaa bbb", "cc"}, 2},
        {"from an indented first line onto the left margin",
         "  aaa bbb",
         2,
         10,
         "cd",
         {"  aaa", "bbbcd"},
         5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Editor editor({row.text});
        ASSERT_TRUE(editor.ok());
        editor.data().flags |= ed::kMargins;
        editor.data().paragraph_margin = row.paragraph_margin;
        editor.data().right_margin = row.right_margin;
        // The cursor starts at the line's end, so the typed text is appended.
        editor.go_to(0, static_cast<int32_t>(std::strlen(row.text)));
        // In the first row, "aaa bbb cc" would be 10 columns against a margin of 8, so "cc" wraps
        // without its space and the cursor sits after it at column 2.
        ed::type_text(editor.object(), editor.data(), row.typed);
        EXPECT_EQ(editor.lines(), row.expected);
        EXPECT_EQ(editor.data().cursor_line, 1);
        EXPECT_EQ(editor.data().cursor_column, row.cursor_column)
            << "the cursor follows its characters";
    }
}

TEST(EditorMargins, JustifyModes)
{
    struct Row {
        const char* what;
        const char* mode;
        Lines text;
        Lines expected;
    };
    // Every row justifies to a right margin of 18.
    const Row rows[] = {
        {"full: the leftmost gaps take the smaller shares",
         "f",
         {"ab cd ef gh ijk lmnop"},
         {"ab cd  ef  gh  ijk", "lmnop             "}},
        {"centre",
         "c",
         {"ab cd", "", "xyz"},
         {"      ab cd       ", "                  ", "       xyz        "}},
        {"right", "r", {"ab cd"}, {"             ab cd"}},
        {"left with two spaces after sentences",
         "sl",
         {"One. Two!  Three"},
         {"One.  Two!  Three "}},
        {"a blank line becomes right-margin spaces",
         "l",
         {"x", "   "},
         {"x                 ", "                  "}},
        {"another mode only tidies blank lines",
         "x",
         {"a   b", " "},
         {"a   b", "                  "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Row text is held as std::string, so the lines are inserted here instead of through the
        // constructor, and the starting empty line is then removed the same way.
        Editor editor(std::initializer_list<const char*>{});
        ASSERT_TRUE(editor.ok());
        int32_t index = 0;
        for (const std::string& text : row.text)
            ed::insert_line(editor.object(), editor.data(), index++, text.c_str());
        editor.go_to(index, 0);
        ed::delete_line(editor.object(), editor.data());
        editor.data().flags |= ed::kMargins;
        editor.data().right_margin = 18;
        EXPECT_EQ(editor.run("justify", {row.mode}), 0);
        EXPECT_EQ(editor.lines(), row.expected);
    }

    // With margins off, justify fails and returns -1.
    Editor off({"a b"});
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(off.run("justify", {"f"}), -1);
}

TEST(EditorMargins, JoinAppendsTheWholeNextLine)
{
    Editor editor({"first", "  second line", "last"});
    ASSERT_TRUE(editor.ok());
    editor.go_to(0, 2);
    EXPECT_EQ(editor.run("join"), 0);
    EXPECT_EQ(editor.lines(), (Lines{"first  second line", "last"}));
    EXPECT_EQ(editor.data().cursor_column, 2);
    editor.go_to(1, 0);
    // Joining on the last line returns 1 instead of failing with -1.
    EXPECT_EQ(editor.run("join"), 1) << "nothing follows the last line";

    Editor guarded({"", "protected"});
    ASSERT_TRUE(guarded.ok());
    ed::line(guarded.object(), guarded.data(), 1)->flags |= ed::kLineIsProtected;
    guarded.run("join");
    EXPECT_EQ(guarded.lines(), (Lines{"protected"})) << "an empty line before a protected one goes";
}

}
