// The text editor gadget's command table and index, the line-editing commands, key
// strings and bindings, the command line with its history, and input: key and mouse
// events sent to the editor as a window would send them, without a window.

#include "gui/classes/editor/editor_internal.h"
#include "image_test_support.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/hash.h"
#include "osmark/key_codes.h"
#include "osmark/messages.h"
#include "osmark/windows.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace editor_commands_tests {

namespace {

namespace ed = osmark::editor;

using image_test_support::ObjectPtr;
using Lines = std::vector<std::string>;

// Short names for the command flags keep each row of kCommandTable on one line; the permission
// cases below show kCL letting a command run inside the command line.
constexpr uint32_t kCL = ed::kCommandInCommandLine;
constexpr uint32_t kRest = ed::kCommandTakesRest;
constexpr uint32_t kText = ed::kCommandChangesText;

// Virtual-key codes the tests press.
constexpr uint32_t kReturn = 0x0D;
constexpr uint32_t kEscape = 0x1B;
constexpr uint32_t kEnd = 0x23;
constexpr uint32_t kUp = 0x26;
constexpr uint32_t kInsert = 0x2D;
constexpr uint32_t kF12 = 0x7B;

// An editor of ten rows holding the lines, cursor at (0, 0), nothing to undo, active as
// a window makes a gadget active (so that it takes the keys).
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp can be called again inside a test, as the line-command cases do; the reset then
        // puts a fresh editor in place of the old one.
        m_object.reset(NewObject(ed::edit_class(), nullptr, GA_Width, 600, GA_Height, 300, TagEnd));
        ASSERT_NE(m_object, nullptr);
        m_data = ed::edit_data(object());
        int32_t termination = 0;
        // GM_GOACTIVE is sent with no context and no event; the answer must be GMR_MEACTIVE before
        // any key is sent.
        gpInput activate{GM_GOACTIVE, nullptr, nullptr, &termination, 0, 0};
        ASSERT_EQ(DoMethodA(object(), reinterpret_cast<Msg*>(&activate)), GMR_MEACTIVE);
    }

    Object* object() const { return m_object.get(); }
    ed::EditData& data() const { return *m_data; }

    void load(const Lines& lines) const
    {
        int32_t index = 0;
        for (const std::string& text : lines)
            ed::insert_line(object(), data(), index++, text.c_str());
        // The empty line every editor starts with is now the last.
        ed::go_to_line(object(), data(), index);
        ed::delete_line(object(), data());
        // The load's own edits leave no undo steps and no modified flag.
        ed::go_to(object(), data(), 0, 0);
        ed::free_undo(data());
        data().flags &= ~ed::kModified;
    }

    // A top-level command: its own undo group, the error flag cleared.
    int32_t run(const char* name, std::initializer_list<const char*> arguments = {}) const
    {
        // Cleared first, so a flag left by an earlier command does not count against this one;
        // each run also opens its own undo group.
        data().flags &= ~ed::kError;
        ed::start_undo_group(data());
        return ed::run_command(object(), data(), name, arguments);
    }

    // A command line as a key runs it.
    int32_t run_line(const char* line) const
    {
        return ed::run_input_line(object(), data(), nullptr, line);
    }

    Lines lines() const
    {
        // The editor is flushed before its line records are read; each record's text is copied by
        // its length.
        ed::flush(object(), data());
        Lines text;
        for (int32_t index = 0; index < data().line_count; ++index) {
            const ed::EditLine* record = ed::line(object(), data(), index);
            text.emplace_back(record->text, static_cast<size_t>(record->length));
        }
        return text;
    }

    std::pair<int32_t, int32_t> cursor() const
    {
        return {data().cursor_line, data().cursor_column};
    }

    std::string command_line() const
    {
        // The command line's text lives in the work buffer, not in the lines, so it is read by
        // work_length.
        return std::string(data().work, static_cast<size_t>(data().work_length));
    }

    bool in_command_line() const { return (data().flags & ed::kCommandLine) != 0; }

    uintptr_t send(uint32_t message_class, uint32_t code, uint32_t qualifiers = 0) const
    {
        // An event with no mouse position, sent with no context; the termination value is not
        // looked at.
        IDCMPMsg event{};
        event.im_Class = message_class;
        event.im_Code = code;
        event.im_Qualifier = qualifiers;
        int32_t termination = 0;
        gpInput input{GM_HANDLEINPUT, nullptr, &event, &termination, 0, 0};
        return DoMethodA(object(), reinterpret_cast<Msg*>(&input));
    }

    // A key press as the window sends it: the raw key, then the character it types.
    void press(uint32_t key, uint32_t qualifiers = 0, uint32_t character = 0) const
    {
        // The raw key comes first and the character second, so a test can check that a bound key's
        // character is not typed as well.
        send(IDCMP_KeyCode, key, qualifiers);
        if (character != 0)
            send(IDCMP_Character, character, qualifiers);
    }

    // Characters as a keyboard types them: letters, digits and the space come with their
    // raw key first (its virtual-key code), other characters alone.
    void type(const char* text) const
    {
        for (const char* c = text; *c != '\0'; ++c) {
            const auto character = static_cast<unsigned char>(*c);
            const bool upper = character >= 'A' && character <= 'Z';
            const bool lower = character >= 'a' && character <= 'z';
            const bool digit = character >= '0' && character <= '9';
            if (upper || lower || digit || character == ' ')
                send(IDCMP_KeyCode, lower ? character - 0x20u : character, upper ? 0x1u : 0u);
            send(IDCMP_Character, character, upper ? 0x1u : 0u);
        }
    }

    const char* binding(const char* name) const
    {
        // Goes from a key name through its key string to the binding filed under it, giving
        // nullptr when the name names no key or nothing is bound.
        char key[ed::kKeyStringSize];
        if (!ed::key_name_string(name, key))
            return nullptr;
        return ed::key_binding(data(), key);
    }

    uintptr_t bind(uintptr_t method, const char* name, const char* line) const
    {
        // The same message carries bind and unbind; the method id chooses, and no context is
        // given.
        ed::emBindKey message{method, nullptr, name, line};
        return DoMethodA(object(), reinterpret_cast<Msg*>(&message));
    }

    ObjectPtr m_object;
    ed::EditData* m_data = nullptr;
};

// One expected row: a command's name, how many arguments it takes, and its flag bits.
struct Row {
    const char* name;
    int32_t arguments;
    uint32_t flags;
};

// Every command, its argument count and its flags, in the order of the command table.
constexpr Row kCommandTable[] = {
    {"source", 1, kCL},
    {"repeat", 2, kCL},
    {"null", 0, kCL},
    {"if", 2, kCL},
    {"ifelse", 3, kCL},
    {"while", 2, kCL},
    {"recall", 0, kCL},
    {"esc", 0, kCL},
    {"escimm", 1, kRest},
    {"scanf", 1, kCL},
    {"refresh", 0, kCL},
    {"to_mouse", 0, 0},
    {"append_clip", 0, 0},
    {"append_cut_clip", 0, kText},
    {"copy_clip", 0, 0},
    {"copy_word_clip", 0, 0},
    {"cut_clip", 0, kText},
    {"cut_eol_clip", 0, kText},
    {"cut_line_clip", 0, kText},
    {"paste_clip", 0, kText},
    {"backtab", 0, kCL},
    {"begin_line", 0, kCL},
    {"begin_text", 0, kCL},
    {"begin_window", 0, 0},
    {"bottom", 0, 0},
    {"bottom_window", 0, 0},
    {"down", 0, kCL},
    {"left", 0, kCL},
    {"right", 0, kCL},
    {"up", 0, kCL},
    {"end_line", 0, kCL},
    {"end_window", 0, 0},
    {"goto_line", 1, 0},
    {"goto_col", 1, 0},
    {"left_window", 0, 0},
    {"line_to_bottom", 0, 0},
    {"line_to_center", 0, 0},
    {"line_to_top", 0, 0},
    {"backtab_text", 0, kCL | kText},
    {"tab_text", 0, kCL | kText},
    {"next_para", 0, 0},
    {"next_sen", 0, 0},
    {"next_word", 0, kCL},
    {"page_down", 0, 0},
    {"page_left", 0, 0},
    {"page_right", 0, 0},
    {"page_up", 0, 0},
    {"prev_para", 0, 0},
    {"prev_sen", 0, 0},
    {"prev_word", 0, kCL},
    {"right_window", 0, 0},
    {"scroll_down", 0, 0},
    {"scroll_left", 0, 0},
    {"scroll_right", 0, 0},
    {"scroll_up", 0, 0},
    {"tab", 0, kCL},
    {"top", 0, 0},
    {"top_window", 0, 0},
    {"insert", 0, kCL},
    {"overwrite", 0, kCL},
    {"home", 0, kCL},
    {"end", 0, kCL},
    {"lowcase_word", 0, kText},
    {"upcase_word", 0, kText},
    {"find", 1, 0},
    {"find_next", 0, 0},
    {"find_prev", 0, 0},
    {"replace", 2, kText},
    {"replace_next", 0, kText},
    {"replace_prev", 0, kText},
    {"replace_global", 0, kText},
    {"search_case", 1, 0},
    {"del_sel", 0, kText},
    {"deselect", 0, 0},
    {"fill_sel", 1, kText},
    {"lowcase_sel", 0, kText},
    {"select", 1, 0},
    {"upcase_sel", 0, kText},
    {"ins_line", 0, kText},
    {"del_line", 0, kText},
    {"del_eol", 0, kCL | kText},
    {"nosplit_ins_line", 0, kCL},
    {"join", 0, kText},
    {"split", 0, kText},
    {"split_ins_line", 0, 0},
    {"maybe_split_ins_line", 0, 0},
    {"down_add", 0, kText},
    {"rubout", 0, kCL | kText},
    {"rubout_wrap", 0, kCL | kText},
    {"del", 0, kCL | kText},
    {"del_wrap", 0, kCL | kText},
    {"del_bookmark", 1, 0},
    {"goto_bookmark", 1, 0},
    {"next_bookmark", 0, 0},
    {"pop_bookmark", 0, 0},
    {"prev_bookmark", 0, 0},
    {"push_bookmark", 0, 0},
    {"set_bookmark", 1, 0},
    {"eval", 1, 0},
    {"set_env_var", 2, kCL},
    {"del_env_var", 1, kCL},
    {"set_var", 2, kCL},
    {"del_var", 1, kCL},
    {"open_scanner", 1, kCL},
    {"close_scanner", 0, kCL},
    {"setup_scanner", 0, kCL},
    {"set_macro_var", 2, 0},
    {"del_macro_var", 1, 0},
    {"end_macro", 0, 0},
    {"set_macro", 3, 0},
    {"append_macro", 2, 0},
    {"del_macro", 1, 0},
    {"save_macro", 1, 0},
    {"load_macro", 1, 0},
    {"start_macro_rec", 0, 0},
    {"end_macro_rec", 0, 0},
    {"undo", 0, 0},
    {"redo", 0, 0},
    {"margins", 3, 0},
    {"justify", 1, 0},
    {"match", 0, 0},
};

}

// ---- The command index ----------------------------------------------------------------------

TEST_F(Editor, TheIndexHoldsEveryCommandOnceWithItsArgumentsAndFlags)
{
    // The count guards this table itself; the map then catches a name indexed twice, each expected
    // row is found and erased, and what remains is a command this table lacks.
    ASSERT_EQ(std::size(kCommandTable), 121u);
    std::map<std::string, const ed::EditCommand*> indexed;
    for (uint32_t i = 0; i < ArrayGetCount(data().commands); ++i) {
        const auto* row = reinterpret_cast<const ed::EditCommand*>(ArrayGet(data().commands, i));
        EXPECT_TRUE(indexed.emplace(row->name, row).second) << "twice: " << row->name;
    }
    for (const Row& expected : kCommandTable) {
        SCOPED_TRACE(expected.name);
        const auto found = indexed.find(expected.name);
        ASSERT_NE(found, indexed.end());
        EXPECT_EQ(found->second->argument_count, expected.arguments);
        EXPECT_EQ(found->second->flags, expected.flags);
        // The search from the name's letter reaches it.
        EXPECT_EQ(ed::find_command(data(), expected.name), found->second);
        indexed.erase(found);
    }
    for (const auto& [name, row] : indexed)
        ADD_FAILURE() << "not a command: " << name;
}

TEST_F(Editor, EachLettersStartLiesAtOrBeforeItsFirstCommand)
{
    const auto count = static_cast<int32_t>(ArrayGetCount(data().commands));
    for (int32_t i = 0; i < count; ++i) {
        const auto* row = reinterpret_cast<const ed::EditCommand*>(
            ArrayGet(data().commands, static_cast<uint32_t>(i)));
        SCOPED_TRACE(row->name);
        // command_starts is indexed by a name's first letter counted from 'a'; every command sits
        // at or after its letter's start, so a search from there can reach it.
        EXPECT_LE(data().command_starts[row->name[0] - 'a'], i);
    }
    // Names are compared exactly; a word that starts with no letter names nothing.
    EXPECT_EQ(ed::find_command(data(), "Home"), nullptr);
    EXPECT_EQ(ed::find_command(data(), "hom"), nullptr);
    EXPECT_EQ(ed::find_command(data(), "_home"), nullptr);
    EXPECT_EQ(ed::find_command(data(), "zz"), nullptr);
}

TEST_F(Editor, ThePermissionRuleSkipsRefusedCommandsSilently)
{
    struct Case {
        uint32_t flags;
        const char* command;
        bool runs;
    };
    // Within the command line, a command with kCL runs even on a read-only text, while one without
    // it, such as del_line or escimm, is refused.
    const Case cases[] = {
        {0, "del", true},
        {ed::kReadOnly, "del", false},
        {ed::kLineProtected, "del", false},
        {ed::kReadOnly, "end_line", true},
        {ed::kCommandLine, "del", true}, // allowed in the command line
        {ed::kCommandLine | ed::kReadOnly, "del", true},
        {ed::kCommandLine, "del_line", false}, // not allowed there
        {ed::kCommandLine, "escimm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with flags " + std::to_string(c.flags));
        const ed::EditCommand* row = ed::find_command(data(), c.command);
        ASSERT_NE(row, nullptr);
        data().flags = c.flags;
        EXPECT_EQ(ed::command_allowed(data(), *row), c.runs);
    }
    // The rule is then seen through run: del on a read-only text returns 0, raises no error and
    // changes nothing.
    data().flags = 0;
    load({"abc"});
    data().flags |= ed::kReadOnly;
    EXPECT_EQ(run("del"), 0);
    EXPECT_EQ(data().flags & ed::kError, 0u);
    EXPECT_EQ(lines(), Lines{"abc"});
}

// ---- Line commands --------------------------------------------------------------------------

TEST_F(Editor, LineCommandsEditAroundTheCursor)
{
    struct Case {
        const char* command;
        Lines before;
        std::pair<int32_t, int32_t> at;
        bool overwrite;
        Lines after;
        std::pair<int32_t, int32_t> cursor;
    };
    const Case cases[] = {
        {"del_line", {"only"}, {0, 2}, false, {""}, {0, 0}},
        {"del_line", {"a", "b", "c"}, {1, 1}, false, {"a", "c"}, {1, 1}},
        {"del_line", {"a", "b"}, {1, 0}, false, {"a"}, {0, 0}},
        {"split", {"abcdef"}, {0, 3}, false, {"abc", "def"}, {0, 0}},
        {"split_ins_line", {"abcdef", "x"}, {0, 2}, false, {"ab", "cdef", "x"}, {1, 0}},
        {"split_ins_line", {"abc"}, {0, 7}, false, {"abc", ""}, {1, 0}},
        {"maybe_split_ins_line", {"abcdef"}, {0, 2}, false, {"ab", "cdef"}, {1, 0}},
        {"maybe_split_ins_line", {"abc", "def"}, {0, 1}, true, {"abc", "def"}, {1, 0}},
        {"maybe_split_ins_line", {"abc"}, {0, 1}, true, {"abc", ""}, {1, 0}},
        {"nosplit_ins_line", {"abc", "def"}, {0, 1}, false, {"abc", "", "def"}, {1, 0}},
        {"nosplit_ins_line", {"abc"}, {0, 1}, false, {"abc", ""}, {1, 0}},
        {"ins_line", {"a", "b"}, {1, 1}, false, {"a", "", "b"}, {1, 1}},
        {"down_add", {"a", "b"}, {1, 1}, false, {"a", "b", ""}, {2, 1}},
        {"down_add", {"a", "b"}, {0, 1}, false, {"a", "b"}, {1, 1}},
        {"del_eol", {"abcdef"}, {0, 2}, false, {"ab"}, {0, 2}},
        {"rubout", {"abc"}, {0, 2}, false, {"ac"}, {0, 1}},
        {"rubout", {"abc"}, {0, 0}, false, {"abc"}, {0, 0}},
        {"rubout_wrap", {"ab", "cd"}, {1, 0}, false, {"a", "cd"}, {0, 1}},
        {"del", {"abc"}, {0, 1}, false, {"ac"}, {0, 1}},
        {"del", {"abc"}, {0, 5}, false, {"abc"}, {0, 5}},
        {"del_wrap", {"ab", "cd"}, {0, 2}, false, {"abcd"}, {0, 2}},
        {"del_wrap", {"ab", "cd"}, {0, 0}, false, {"b", "cd"}, {0, 0}},
        {"upcase_word", {"foo bar"}, {0, 5}, false, {"foo BAR"}, {0, 5}},
        {"lowcase_word", {"FOO BAR"}, {0, 1}, false, {"foo BAR"}, {0, 1}},
        {"upcase_word", {"foo bar"}, {0, 3}, false, {"foo bar"}, {0, 3}}, // on a delimiter
        {"null", {"abc"}, {0, 1}, false, {"abc"}, {0, 1}},
    };
    // The edges traced here: del_line on the last line moves the cursor up to (0, 0);
    // split_ins_line at column 7 of "abc" adds an empty line; in overwrite mode
    // maybe_split_ins_line moves down without splitting, adding an empty line only below the last;
    // down_add appends only on the last line; rubout_wrap at column 0 takes the previous line's
    // last character.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on " + c.before.front());
        // A fresh editor for each case, so no flags, text or undo steps carry over.
        SetUp();
        ASSERT_NE(m_object, nullptr);
        load(c.before);
        ed::go_to(object(), data(), c.at.first, c.at.second);
        if (c.overwrite)
            data().flags |= ed::kOverwrite;
        EXPECT_EQ(run(c.command), 0);
        EXPECT_EQ(lines(), c.after);
        EXPECT_EQ(cursor(), c.cursor);
    }
}

TEST_F(Editor, ReadOnlyAtTheCursorStopsTheLineCommandsThatTestIt)
{
    load({"abc", "def"});
    ed::go_to(object(), data(), 0, 1);
    // kLineProtected is set after the load and go_to, so only the commands below meet it.
    data().flags |= ed::kLineProtected;
    // Called directly, past the table's permission rule.
    for (const char* command : {"del_line", "del_eol", "split", "upcase_word"}) {
        SCOPED_TRACE(command);
        const ed::EditCommand* row = ed::find_command(data(), command);
        ASSERT_NE(row, nullptr);
        // Each of these handlers, called directly, answers 1 and leaves the text as it was.
        EXPECT_EQ(row->handler(object(), data()), 1);
    }
    // A line that cannot be split gets a new line below as a whole.
    EXPECT_EQ(run("maybe_split_ins_line"), 0);
    data().flags &= ~ed::kLineProtected;
    EXPECT_EQ(lines(), (Lines{"abc", "", "def"}));
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
}

TEST_F(Editor, InsertAndOverwriteSetTheMode)
{
    // overwrite sets the mode rather than toggling it, so a second run leaves it set; insert
    // clears it. The Ins key, tested below, toggles instead.
    run("overwrite");
    EXPECT_NE(data().flags & ed::kOverwrite, 0u);
    run("overwrite");
    EXPECT_NE(data().flags & ed::kOverwrite, 0u);
    run("insert");
    EXPECT_EQ(data().flags & ed::kOverwrite, 0u);
}

// ---- Key strings and bindings ---------------------------------------------------------------

TEST(EditorKeys, KeyNamesGiveTheKeyStringsBindingsAreFiledUnder)
{
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"ret", "d-0-r"},         {"esc", "1b-0-r"},        {"c-esc", "1b-c-r"},
        {"a-dow", "28-30-r"},     {"s-tab", "9-3-r"},       {"c-k", "4b-c-r"},
        {"c-a", "41-c-r"},        {"a-k", "6b-30-"},        {"s- ", "20-3-"},
        {"x", "78-0-"},           {"X", "58-3-"},           {"F7", "76-0-r"},
        {"c-F7", "76-c-r"},       {"L-lmb", "1-1000-r"},    {"R-rmb", "2-4000-r"},
        {"L-lm2", "ffc0-1000-r"}, {"L-lm3", "ffc1-1000-r"}, {"R-mmo", "5-4000-r"},
        {"wup", "6-0-r"},         {"wdo", "7-0-r"},         {"ls-hom", "24-1-r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to a known text, so a call that answers true without writing the key string fails
        // the comparison.
        char key[ed::kKeyStringSize] = "unset";
        ASSERT_TRUE(ed::key_name_string(c.name, key));
        EXPECT_STREQ(key, c.key);
    }
    char key[ed::kKeyStringSize];
    // An empty name, an unknown word, a bare prefix and two letters are all refused.
    for (const char* name : {"", "nosuchkey", "c-", "ab"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ed::key_name_string(name, key));
    }
}

TEST_F(Editor, SixtyThreeDefaultBindingsAreMadeAtCreation)
{
    int32_t count = 0;
    // The walk's callback adds one per entry through the user value, giving the number of
    // bindings.
    HashWalk(
        data().key_bindings,
        [](Hash*, int32_t, const char*, uintptr_t, uintptr_t user) -> int32_t {
            ++*reinterpret_cast<int32_t*>(user);
            return 1;
        },
        reinterpret_cast<uintptr_t>(&count));
    EXPECT_EQ(count, 63);
    EXPECT_STREQ(binding("ret"), "maybe_split_ins_line");
    EXPECT_STREQ(binding("s- "), "( )");
    EXPECT_STREQ(binding("L-lm2"), "to_mouse select mword");
    // delete_word is not in kCommandTable, which ControlKReportsUnknownCommand relies on.
    EXPECT_STREQ(binding("c-k"), "delete_word");
    EXPECT_STREQ(binding("wdo"), "scroll_down");
}

TEST_F(Editor, MethodsBindRebindAndUnbindAKeyName)
{
    EXPECT_EQ(binding("c-q"), nullptr);
    // Binding and rebinding answer 0, and the later line replaces the earlier.
    EXPECT_EQ(bind(ed::kBindKeyMethod, "c-q", "top"), 0u);
    EXPECT_STREQ(binding("c-q"), "top");
    EXPECT_EQ(bind(ed::kBindKeyMethod, "c-q", "bottom"), 0u);
    EXPECT_STREQ(binding("c-q"), "bottom");
    EXPECT_EQ(bind(ed::kUnbindKeyMethod, "c-q", ""), 0u);
    EXPECT_EQ(binding("c-q"), nullptr);
    // Removing what is not bound changes nothing; a name of no key binds nothing.
    EXPECT_EQ(bind(ed::kUnbindKeyMethod, "c-q", ""), 0u);
    // The answer is read as a signed value: -1 for a name that names no key.
    EXPECT_EQ(static_cast<intptr_t>(bind(ed::kBindKeyMethod, "nosuchkey", "top")), -1);
}

// ---- The command line -----------------------------------------------------------------------

TEST_F(Editor, EscOpensTheCommandLineOnTheLowestVisibleRowAndPutsTheViewBack)
{
    // Thirty lines whose text is their own index, more than the ten visible rows, so the lowest
    // visible row is not the last line.
    load({"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
          "10", "11", "12", "13", "14", "15", "16", "17", "18", "19",
          "20", "21", "22", "23", "24", "25", "26", "27", "28", "29"});
    ed::go_to(object(), data(), 2, 1);
    ASSERT_GT(data().visible_lines, 0);
    run("esc");
    ASSERT_TRUE(in_command_line());
    // The cursor goes to the lowest visible row, top_line + visible_lines - 1, and the command
    // line starts empty.
    EXPECT_EQ(data().cursor_line, data().top_line + data().visible_lines - 1);
    EXPECT_EQ(command_line(), "");
    // The text under the command line is not changed by typing into it.
    const int32_t row = data().cursor_line;
    type("goto_line 5");
    EXPECT_EQ(command_line(), "goto_line 5");
    EXPECT_EQ(lines()[static_cast<size_t>(row)], std::to_string(row));
    // Esc closes the command line, puts the cursor back at (2, 1) and keeps the typed text as the
    // last command line.
    run("esc");
    EXPECT_FALSE(in_command_line());
    EXPECT_EQ(cursor(), std::make_pair(2, 1));
    EXPECT_STREQ(data().last_command_line, "goto_line 5");
}

TEST_F(Editor, ReturnRunsTheTypedLineThoughReturnWasBoundAndTheBindingComesBack)
{
    load({"a", "b", "c", "d", "e"});
    // Escape with its character 27; while the command line is open, ret is bound to
    // nosplit_ins_line.
    press(kEscape, 0, 27);
    ASSERT_TRUE(in_command_line());
    EXPECT_STREQ(binding("ret"), "nosplit_ins_line");
    type("goto_line 3");
    // Return runs "goto_line 3", which puts the cursor on the line at index 3, and restores the
    // earlier binding of ret.
    press(kReturn, 0, 13);
    EXPECT_FALSE(in_command_line());
    EXPECT_EQ(cursor(), std::make_pair(3, 0));
    EXPECT_STREQ(binding("ret"), "maybe_split_ins_line");
    EXPECT_EQ(lines(), (Lines{"a", "b", "c", "d", "e"}));
    // The old binding works again: Return splits.
    press(kReturn, 0, 13);
    EXPECT_EQ(lines(), (Lines{"a", "b", "c", "", "d", "e"}));
    // Without a binding, Return is bound while the command line is open, and unbound after.
    bind(ed::kUnbindKeyMethod, "ret", "");
    press(kEscape, 0, 27);
    EXPECT_STREQ(binding("ret"), "nosplit_ins_line");
    type("top");
    press(kReturn, 0, 13);
    EXPECT_EQ(cursor().first, 0);
    EXPECT_EQ(binding("ret"), nullptr);
}

TEST_F(Editor, EscimmOpensWithItsTextAndTheCursorAfterIt)
{
    load({"abc"});
    // The parenthesized argument becomes the command line's text, "find ", with the cursor at
    // column 5 after it.
    EXPECT_EQ(run_line("escimm (find )"), 0);
    ASSERT_TRUE(in_command_line());
    EXPECT_EQ(command_line(), "find ");
    EXPECT_EQ(data().cursor_column, 5);
    // The caret stands after the typed text, measured in it.
    ed::update_text_box(object(), data());
    // The caret's left edge is the text's left, less the horizontal offset, plus the width of the
    // first 5 characters of the work record.
    EXPECT_EQ(ed::caret_box(object(), data()).x0,
              data().text_left - data().offset +
                  ed::text_width(object(), data(), data().work_record, 5));
    type("b");
    // The line "find b" runs from the command line and finds the b of "abc" at (0, 1).
    press(kReturn, 0, 13);
    EXPECT_FALSE(in_command_line());
    EXPECT_EQ(cursor(), std::make_pair(0, 1));
    // recall opens with the last command line.
    EXPECT_EQ(run_line("recall"), 0);
    EXPECT_EQ(command_line(), "find b");
    // The command line is closed again before the test ends.
    run("esc");
}

TEST_F(Editor, UpAndDownWalkTheHistoryNewestFirst)
{
    load({"abc"});
    // Each line is run from its own command line, leaving three entries in the history.
    for (const char* line : {"top", "bottom", "end_line"}) {
        run("esc");
        type(line);
        press(kReturn, 0, 13);
    }
    ASSERT_EQ(ArrayGetCount(data().history), 3u);
    run("esc");
    press(kUp);
    EXPECT_EQ(command_line(), "end_line");
    press(kUp);
    EXPECT_EQ(command_line(), "bottom");
    // Down goes back to the newer one, and from the newest round to the oldest.
    run("down");
    EXPECT_EQ(command_line(), "end_line");
    run("down");
    EXPECT_EQ(command_line(), "top");
    press(kUp);
    EXPECT_EQ(command_line(), "end_line");
    run("esc");
}

TEST_F(Editor, TheHistorySkipsARepeatAndDropsTheOldestPastItsLimit)
{
    // With a limit of 2, only the two newest lines stay, the older of them at index 0.
    data().history_limit = 2;
    for (const char* line : {"top", "TOP", "bottom", "end_line"}) {
        run("esc");
        type(line);
        press(kReturn, 0, 13);
    }
    ASSERT_EQ(ArrayGetCount(data().history), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(ArrayGet(data().history, 0)), "bottom");
    EXPECT_STREQ(reinterpret_cast<const char*>(ArrayGet(data().history, 1)), "end_line");
}

TEST_F(Editor, AFailingTypedLineKeepsThePendingRestFromRunning)
{
    load({"abc", "def"});
    // The rest after escimm's argument runs after the typed line.
    run_line("escimm (goto_line ) end_line");
    type("1");
    press(kReturn, 0, 13);
    // goto_line 1 runs from the typed line, then the rest, end_line, takes the cursor to (1, 3).
    EXPECT_EQ(cursor(), std::make_pair(1, 3));
    run_line("escimm (nosuch ) begin_line");
    // Here the typed line fails with Unknown Command, so begin_line never runs and the cursor
    // stays at (1, 3).
    press(kReturn, 0, 13);
    EXPECT_STREQ(data().error_text, "Unknown Command");
    EXPECT_EQ(cursor(), std::make_pair(1, 3));
}

// ---- Input ----------------------------------------------------------------------------------

TEST_F(Editor, KeysTypeRunTheirBindingsOrNothing)
{
    load({"abc"});
    // Typing at (0, 0) inserts in front of "abc" and leaves the cursor after the two letters.
    type("xY");
    EXPECT_EQ(lines(), Lines{"xYabc"});
    EXPECT_EQ(cursor(), std::make_pair(0, 2));
    // A bound raw key runs its line; its character is not typed as well. A mouse button
    // seen held as the key comes does not hide its binding.
    press(kEnd, QUALIFIER_LEFTBUTTON);
    EXPECT_EQ(cursor(), std::make_pair(0, 5));
    // Return's binding splits at the end of the line, giving an empty line below; its character 13
    // is not typed as well.
    press(kReturn, 0, 13);
    EXPECT_EQ(lines(), (Lines{"xYabc", ""}));
    // An unbound raw key, and the control character of an unbound key, do nothing.
    press(kF12);
    send(IDCMP_Character, 7);
    EXPECT_EQ(lines(), (Lines{"xYabc", ""}));
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
    EXPECT_EQ(data().flags & ed::kError, 0u);
    // Shift and space is bound to type a space.
    press(0x20, 0x2, ' ');
    EXPECT_EQ(lines(), (Lines{"xYabc", " "}));
    // The group's own characters are typed as they are.
    type("(a)$\\^");
    EXPECT_EQ(lines(), (Lines{"xYabc", " (a)$\\^"}));
}

TEST_F(Editor, InsToggles)
{
    press(kInsert);
    EXPECT_NE(data().flags & ed::kOverwrite, 0u);
    press(kInsert);
    EXPECT_EQ(data().flags & ed::kOverwrite, 0u);
}

TEST_F(Editor, ControlKReportsUnknownCommand)
{
    load({"abc"});
    // The default binding of c-k names delete_word, which no command matches, so the key reports
    // Unknown Command and changes nothing.
    press('K', 0x4, 11);
    EXPECT_STREQ(data().error_text, "Unknown Command");
    EXPECT_EQ(lines(), Lines{"abc"});
    // The next key starts with the error flag cleared.
    press(kEnd);
    EXPECT_EQ(data().flags & ed::kError, 0u);
    EXPECT_EQ(cursor(), std::make_pair(0, 3));
}

TEST_F(Editor, ALineOfThreeCommandsFromOneKeyMakesThreeUndoGroups)
{
    load({""});
    // Each parenthesized text is typed as its own command, so one key gives three undo groups and
    // one undo removes only the c.
    bind(ed::kBindKeyMethod, "c-q", "(a) (b) (c)");
    const uint32_t before = ArrayGetCount(data().undo_list);
    press('Q', 0xC, 17);
    EXPECT_EQ(lines(), Lines{"abc"});
    EXPECT_EQ(ArrayGetCount(data().undo_list), before + 3);
    run("undo");
    EXPECT_EQ(lines(), Lines{"ab"});
}

TEST_F(Editor, MousePressesInARowMovesAndTheWheelRunTheirKeys)
{
    load({""});
    for (const auto& [name, line] :
         std::initializer_list<std::pair<const char*, const char*>>{{"L-lmb", "(1)"},
                                                                    {"L-lm2", "(2)"},
                                                                    {"L-lm3", "(3)"},
                                                                    {"L-mmo", "(m)"},
                                                                    {"R-rmb", "(r)"},
                                                                    {"wup", "(u)"},
                                                                    {"wdo", "(d)"}})
        bind(ed::kBindKeyMethod, name, line);
    ed::update_text_box(object(), data());
    // A point 5 right and 2 down inside the text box, once update_text_box has worked it out.
    const int32_t x = data().text_left + 5;
    const int32_t y = data().text_top + 2;
    // Each event's time is split into seconds from a base of 100 and milliseconds, so presses can
    // be set close together or far apart.
    const auto mouse = [&](uint32_t message_class, uint32_t code, int32_t at_x,
                           uint32_t milliseconds) {
        IDCMPMsg event{};
        event.im_Class = message_class;
        event.im_Code = code;
        event.im_MouseX = at_x;
        event.im_MouseY = y;
        event.im_Seconds = 100 + milliseconds / 1000;
        event.im_Milliseconds = milliseconds % 1000;
        int32_t termination = 0;
        gpInput input{GM_HANDLEINPUT, nullptr, &event, &termination, at_x, y};
        DoMethodA(object(), reinterpret_cast<Msg*>(&input));
    };
    // Four presses in a row: the fourth has no binding of its own and is a press.
    for (uint32_t i = 0; i < 4; ++i) {
        // Each press comes 100 ms after the last at the same point, so the first three run (1),
        // (2) and (3) in turn.
        mouse(IDCMP_MouseButton, MOUSECODE_LEFTDOWN, x, i * 100);
        mouse(IDCMP_MouseButton, MOUSECODE_LEFTUP, x, i * 100 + 50);
    }
    EXPECT_EQ(lines(), Lines{"1231"});
    // Long after, or far away, a press starts a new row.
    mouse(IDCMP_MouseButton, MOUSECODE_LEFTDOWN, x, 60000);
    mouse(IDCMP_MouseButton, MOUSECODE_LEFTUP, x, 60050);
    // At 60000 ms the time since the last press is long, and at 60100 the point is 40 away, so
    // each press types 1 again: "123111".
    mouse(IDCMP_MouseButton, MOUSECODE_LEFTDOWN, x + 40, 60100);
    EXPECT_EQ(lines(), Lines{"123111"});
    // A move with the left button held, and without.
    mouse(IDCMP_MouseMoved, 0, x + 50, 60150);
    mouse(IDCMP_MouseButton, MOUSECODE_LEFTUP, x + 50, 60200);
    mouse(IDCMP_MouseMoved, 0, x + 60, 60250);
    mouse(IDCMP_MouseButton, MOUSECODE_RIGHTDOWN, x, 60300);
    mouse(IDCMP_MouseButton, MOUSECODE_RIGHTUP, x, 60350);
    // Wheel steps are carried in the high 16 bits: 120 runs wup, and 0x10000 - 120, which is -120
    // as a 16-bit value, runs wdo.
    mouse(IDCMP_MouseButton, MOUSECODE_WHEEL | (120u << 16), x, 60400);
    mouse(IDCMP_MouseButton, MOUSECODE_WHEEL | (static_cast<uint32_t>(0x10000 - 120) << 16), x,
          60450);
    EXPECT_EQ(lines(), Lines{"123111mrud"});
}

TEST_F(Editor, TwoEditorsWithOpenCommandLinesKeepTheirOwnReturnBindings)
{
    ObjectPtr other(NewObject(ed::edit_class(), nullptr, GA_Width, 300, GA_Height, 100, TagEnd));
    ASSERT_NE(other, nullptr);
    ed::EditData& other_data = *ed::edit_data(other.get());
    // The first editor's ret is bound to top before both open their command lines; the other runs
    // its commands in its own undo group, as run does.
    bind(ed::kBindKeyMethod, "ret", "top");
    run("esc");
    ed::start_undo_group(other_data);
    ed::run_command(other.get(), other_data, "esc");
    run("esc");
    ed::run_command(other.get(), other_data, "esc");
    // With the opens and closes interleaved, each editor gets back its own ret binding: top here,
    // the default there.
    EXPECT_STREQ(binding("ret"), "top");
    char key[ed::kKeyStringSize];
    ASSERT_TRUE(ed::key_name_string("ret", key));
    EXPECT_STREQ(ed::key_binding(other_data, key), "maybe_split_ins_line");
}

TEST_F(Editor, TheCommandLineOfAReadOnlyTextTakesTyping)
{
    load({"abc"});
    // kReadOnly is set after the load; the command line still takes the typed text and runs it,
    // moving only the cursor.
    data().flags |= ed::kReadOnly;
    run("esc");
    type("end_line");
    EXPECT_EQ(command_line(), "end_line");
    press(kReturn, 0, 13);
    EXPECT_EQ(cursor(), std::make_pair(0, 3));
    EXPECT_EQ(lines(), Lines{"abc"});
}

TEST_F(Editor, APressOutsideTheTextEndsTheActivity)
{
    ed::update_text_box(object(), data());
    IDCMPMsg event{};
    event.im_Class = IDCMP_MouseButton;
    event.im_Code = MOUSECODE_LEFTDOWN;
    // A point 50 past the right edge of the text box, on its top row, which the editor answers
    // with GMR_REUSE.
    event.im_MouseX = data().text_left + data().text_width + 50;
    event.im_MouseY = data().text_top;
    int32_t termination = 0;
    gpInput input{GM_HANDLEINPUT, nullptr, &event, &termination, 0, 0};
    EXPECT_EQ(DoMethodA(object(), reinterpret_cast<Msg*>(&input)), GMR_REUSE);
}

// ---- The break test -------------------------------------------------------------------------

TEST(EditorBreak, AnEscapePressWaitingForTheWindowBreaksAndOtherInputStays)
{
    window_test::drain();
    window_test::OpenWindowGuard window(OpenWindowTagList(nullptr));
    ASSERT_NE(window.get(), nullptr);
    ObjectPtr editor(NewObject(ed::edit_class(), nullptr, GA_Width, 300, GA_Height, 100, TagEnd));
    ASSERT_NE(editor, nullptr);
    ed::EditData& data = *ed::edit_data(editor.get());
    // A real window, since the break test looks at the messages waiting for it through
    // data.context.
    GadgetContext context{window.get(), window->win_RPort, 0, 0, 300, 100, {}};
    data.context = &context;
    HWND handle = window->win_Handle;
    MSG waiting{};
    // Key presses already waiting are removed, so the queue holds only the ones this test posts.
    while (PeekMessageW(&waiting, handle, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != FALSE) {
    }
    EXPECT_FALSE(ed::escape_waiting(editor.get(), data));
    PostMessageW(handle, WM_KEYDOWN, 'A', 0);
    PostMessageW(handle, WM_KEYDOWN, VK_ESCAPE, 0);
    // Another key waits first: it stays, and no break.
    EXPECT_FALSE(ed::escape_waiting(editor.get(), data));
    ASSERT_NE(PeekMessageW(&waiting, handle, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE), FALSE);
    EXPECT_EQ(waiting.wParam, static_cast<WPARAM>('A'));
    // Once A has been taken off, Escape is the first key waiting, and the test answers true.
    EXPECT_TRUE(ed::escape_waiting(editor.get(), data));
    // The Escape press is taken.
    EXPECT_EQ(PeekMessageW(&waiting, handle, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE), FALSE);
    // The context is cleared from the data; the next calls pass it to run_input_line instead.
    data.context = nullptr;
    // It is the loops' break test: an endless loop run for a key ends at the press.
    ed::run_input_line(editor.get(), data, &context, "set_var go 1");
    PostMessageW(handle, WM_KEYDOWN, VK_ESCAPE, 0);
    // The break sets the error flag, which ends the line.
    EXPECT_EQ(ed::run_input_line(editor.get(), data, &context, "while go right"), -1);
    EXPECT_NE(data.flags & ed::kError, 0u);
    // The Escape press that broke the loop has been taken from the queue.
    EXPECT_EQ(PeekMessageW(&waiting, handle, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE), FALSE);
}

}
