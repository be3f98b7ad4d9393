// What the sources of "editgclass", the text editor gadget, share: its instance record,
// flags, line and undo records, and the primitives every command stands on.
//
// Every line of the text is one entry of the list superclass; the entry's value is an
// EditLine of the editor's pool. The cursor line is edited in the work buffer and written
// back (flush) before anything reads other lines, changes line, or hands the text on.
//
// The text model, cursor and undo live in editor_text.cpp, editor_cursor.cpp,
// editor_undo.cpp; the class (set-up, dispatcher, hooks) in editor_class.cpp; the
// selection, clipboard, search and formatting in their own sources. Commands are rows of
// tables that the sources contribute; run_command finds them by name.
#ifndef OSMARK_GUI_CLASSES_EDITOR_EDITOR_INTERNAL_H
#define OSMARK_GUI_CLASSES_EDITOR_EDITOR_INTERNAL_H

#include "osmark/array.h"
#include "osmark/classes.h"
#include "osmark/editor_scanners.h"
#include "osmark/fonts.h"
#include "osmark/gadgets.h"
#include "osmark/hash.h"
#include "osmark/memory.h"
#include "osmark/paged_array.h"
#include "osmark/raster_ports.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace osmark::editor {

// The editor's own method: inserts text of a kind at a line.
constexpr uintptr_t kInsertTextMethod = 102;

struct emInsertText {
    uintptr_t MethodID;
    GadgetContext* em_Context;
    intptr_t em_Position; // -1: the cursor's line
    const char* em_Text;
    intptr_t em_Kind; // 0 characters, 1 whole lines, 2 a column block
};

// ---- Flags of the editor (EditData::flags) ------------------------------------------------

constexpr uint32_t kError = 1u << 0;       // the running command line stops
constexpr uint32_t kCommandLine = 1u << 1; // the work line is the command line
constexpr uint32_t kModified = 1u << 2;
constexpr uint32_t kOverwrite = 1u << 3; // clear: insert mode
constexpr uint32_t kReadOnly = 1u << 4;
constexpr uint32_t kLineProtected = 1u << 5; // the cursor line's protection
constexpr uint32_t kMacroEnd = 1u << 6;
constexpr uint32_t kMacroRecording = 1u << 7;
constexpr uint32_t kMacroPlaying = 1u << 8;
constexpr uint32_t kMargins = 1u << 9;              // margins confine the cursor and wrap
constexpr uint32_t kSelectionRedraw = 1u << 26;     // the selection's rows wait for a redraw
constexpr uint32_t kSelectionEndsOnMove = 1u << 27; // set by mouse selections
constexpr uint32_t kSelectChars = 1u << 28;
constexpr uint32_t kSelectLines = 1u << 29;
constexpr uint32_t kSelectColumns = 1u << 30;
constexpr uint32_t kSelection = 1u << 31;         // a selection exists
constexpr uint32_t kSelectionState = 0xF8000000u; // bits 27 to 31, saved by undo
constexpr uint32_t kSelectionBits = 0xFC000000u;  // bits 26 to 31
constexpr uint32_t kReadOnlyAtCursor = kReadOnly | kLineProtected;

// ---- Flags of a line (EditLine::flags) ----------------------------------------------------

constexpr uint32_t kLineIsProtected = 1u << 0; // drawn in style -1
constexpr uint32_t kLineMarked = 1u << 1;      // drawn in style -4
constexpr uint32_t kLineDirty = 1u << 31;      // waits for a redraw

// ---- Redraw flags (EditData::redraw_flags) ------------------------------------------------

constexpr uint32_t kRedrawRender = 1u << 31; // render the whole gadget (mode 1)
constexpr uint32_t kRedrawAll = 1u << 30;    // redraw every row

// ---- Search flags (EditData::search_flags) ------------------------------------------------

constexpr uint32_t kSearchBackward = 1u << 0;
constexpr uint32_t kSearchReplace = 1u << 1;
constexpr uint32_t kSearchCase = 1u << 2;
constexpr uint32_t kSearchAll = 1u << 3;

// ---- Styles -------------------------------------------------------------------------------

// Style numbers of the editor's own styles.
constexpr int32_t kStyleSelection = -2;
constexpr int32_t kStyleCommandLine = -3;
constexpr int32_t kStyleText = 0;
constexpr int32_t kStyleProtected = -1;
constexpr int32_t kStyleMarked = -4;
constexpr int kStyleCount = 5;

// One entry of the style table: the pens handed to the drawing and the font that text of
// the style is measured and drawn in (NULL: the editor's font).
struct EditStyle {
    Colour text_pen;
    Colour back_pen;
    TextFont* font;
};

// A run of a line's text in one style (length characters, width pixels); and the value
// the list keeps for each line, whose text is a pool block that holds at least length + 1
// bytes. Scanner modules read and fill both, so they are the module header's records.
using EditStyleRun = ::EditStyleRun;
using EditLine = ::EditLine;

// A named bookmark (one pool block with its name after it) or a stacked position (name
// NULL).
struct EditBookmark {
    char* name;
    int32_t line;
    int32_t column;
};

// ---- Undo ---------------------------------------------------------------------------------

enum EditUndoType : int32_t {
    kUndoGroup = 0,      // group head; next is the group's newest record
    kUndoCursor = 1,     // line, column: go there
    kUndoInsertLine = 2, // line: delete it
    kUndoDeleteLine = 3, // line, text: insert the line again
    kUndoDeleteText = 4, // line, column, text: insert the text again
    kUndoInsertText = 5, // line, column (start), end: delete the range
    kUndoSelection = 6,  // value (selection state), column, line (the anchor)
    kUndoModified = 7,   // value: 1 clears the modified flag, 0 sets it
};

// An AllocVec block; the texts of types 3 and 4 lie in the same block after the record.
struct EditUndoRecord {
    EditUndoRecord* next; // the older record of the same group
    int32_t type;         // EditUndoType
    int32_t line;
    int32_t column;
    int32_t end;
    uint32_t value;
    char* text;
};

// ---- The instance record ------------------------------------------------------------------

struct EditData {
    uint32_t flags;
    int32_t work_capacity; // bytes of the work buffer
    int32_t work_length;
    int32_t work_width; // pixels of the work line plus two cells
    char* work;         // the cursor line's text while it is edited, NUL-terminated
    int32_t cursor_line;
    int32_t cursor_column; // may lie beyond the line's end (virtual space)
    int32_t line_count;
    int32_t top_line;
    int32_t visible_lines;
    int32_t offset; // pixels scrolled to the left
    int32_t cell_width;
    int32_t line_height;
    int32_t space_width;
    TextFont* font;
    char* delimiters; // characters that end a word
    int32_t tab_width;
    int32_t anchor_column;
    int32_t anchor_line;
    int32_t left_margin;
    int32_t right_margin;
    int32_t paragraph_margin;
    char* pattern;
    char* replacement;
    uint32_t search_flags; // kSearch*
    char** arguments;      // the running command's: entry 0 its name, 1 the first argument
    char* last_command;    // name of the last finished top-level command (its row's)
    char* current_command; // name of the running command
    char* scan_result;
    const char* error_text; // a static text
    GadgetContext* context; // of the running method; nothing is drawn without it
    uint32_t redraw_flags;  // kRedraw*
    int32_t redraw_depth;
    int32_t text_left; // the text box in window pixels
    int32_t text_top;
    int32_t text_width;
    int32_t text_height;
    EditLine work_record;    // text = the work buffer; measures and scans the work line
    int32_t insert_caret[2]; // width, height in thousandths of the cell width, line height
    int32_t overwrite_caret[2];
    int32_t widest_line; // pixels, a multiple of the cell width
    Array* commands;     // const EditCommand* of every table
    Hash* key_bindings;
    Array* bookmarks; // EditBookmark*
    Array* positions; // EditBookmark* with NULL names
    int32_t current_bookmark;
    Array* variables;
    Array* macro_variables;
    Array* macros;
    int32_t history_limit;
    int32_t history_position;
    Array* history;
    char* line_separator;
    char* last_command_line;
    char* pending_rest;
    int32_t saved_top;
    int32_t saved_line;
    int32_t saved_offset;
    int32_t saved_column;
    int32_t undo_levels; // 0: undo off
    int32_t cursor_only_groups;
    Array* undo_list; // group heads (EditUndoRecord*), oldest first
    Array* redo_list;
    EditStyle styles[kStyleCount]; // styles -2, -3, 0, -1, -4
    void* scanner;
    void* scanner_entries[7];
    Pool* pool;
    // Kept beside the record above.
    Object* self;
    int32_t argument_count;   // arguments after the name in `arguments`
    int32_t search_stop_line; // the line where the last failed search stopped
    // For each letter a to z, the first row of `commands` from which a word starting with
    // it is searched.
    int32_t command_starts[26];
    // The Return binding that the open command line put aside (a pool string), NULL when
    // Return was not bound.
    char* saved_return;
};

// "editgclass", or NULL before the classes are set up.
Class* edit_class() noexcept;
// The editor's instance data.
EditData* edit_data(Object* object);
// The editor's own clipboard format ({u32 kind, text}); -1 when it could not be registered.
int32_t clip_format() noexcept;
// The end column of a selected piece that runs to its line's end.
constexpr int32_t kWholeLine = INT32_MAX / 2;
// The selected columns [*start, *end) of a line, as the drawing shows them: false when the
// line holds no selected piece. Columns may lie past the line's end (kWholeLine: to it).
bool selected_columns(const EditData& data, int32_t line, int32_t* start, int32_t* end);

// ---- Lines and the work line --------------------------------------------------------------

// The farthest column of virtual space past a line's end, and the widest right margin:
// widths measured out to it (columns times the space width) and the work buffer that
// typing there takes stay far inside 32 bits. A line's own text may run further.
constexpr int32_t kColumnLimit = 65536;

// The line record at index, or NULL when the list holds none.
EditLine* line(Object* object, EditData& data, int32_t index);
// The cursor line's record: the work record while the work line holds it.
EditLine* cursor_record(Object* object, EditData& data);
// Reads the line count back from the list.
void read_line_count(Object* object, EditData& data);
// Copies the cursor line into the work buffer, measures and scans it.
void load_work_line(Object* object, EditData& data);
// Writes the work line back into the cursor line (nothing in command-line mode).
void flush(Object* object, EditData& data);
// Inserts a line with the text at index (flushes first, records undo, reloads).
void insert_line(Object* object, EditData& data, int32_t index, const char* text);
// Deletes the cursor line (flushes first, records undo, reloads).
void delete_line(Object* object, EditData& data);
// Primitive edits of the work line; each records undo and rescans the work record, and
// leaves the line's redraw to the caller. Columns past the end are filled with spaces
// first by insert_text and fill_range; delete_range cuts at the line's end.
void insert_text(Object* object, EditData& data, int32_t column, const char* text,
                 int32_t length = -1);
void delete_range(Object* object, EditData& data, int32_t start, int32_t end);
void replace_range(Object* object, EditData& data, int32_t start, const char* text,
                   int32_t length = -1);
void fill_range(Object* object, EditData& data, int32_t start, int32_t end, char character);
// Puts one character at a column (overwrite or insert; virtual space filled with spaces).
// 0 when it was dropped on a full line that cannot grow, else 1.
[[nodiscard]] int32_t put_character(Object* object, EditData& data, int32_t column, char character,
                                    bool overwrite);
// Types text at the cursor (-1: up to the NUL): tabs move, backspaces rub out.
void type_text(Object* object, EditData& data, const char* text, int32_t length = -1);
// Grows the work buffer to hold at least size bytes; false when it cannot.
[[nodiscard]] bool grow_work(EditData& data, int32_t size);
// Rebuilds a line's runs (one default run without a scanner) and its width.
void scan_line(Object* object, EditData& data, EditLine& record);
// Rescans the work record and sets the work width.
void rescan_work(Object* object, EditData& data);

// ---- Widths -------------------------------------------------------------------------------

// Pixels of the first count characters of a line (-1 the whole line); columns past the
// end add the space width each.
int32_t text_width(Object* object, EditData& data, const EditLine& record, int32_t count);
// The look of a style: the scanner's answer, else the style table's entry (styles the
// table does not hold take the entry of style 0).
EditStyle style_entry(EditData& data, int32_t style);
// The font that a style is measured and drawn in.
TextFont* style_font(EditData& data, int32_t style);
// Recomputes the widest line over all lines and the work width; sets the list's column
// format when it changed.
void update_widest_line(Object* object, EditData& data);
// Raises the widest line to a width when that is wider (the format follows).
void raise_widest_line(Object* object, EditData& data, int32_t width);

// ---- Scanner modules (scanner.cpp) ---------------------------------------------------------

// With a scanner loaded, lets it append its runs to a line whose runs were emptied.
void scanner_scan_line(Object* object, EditData& data, EditLine& record);
// A value asked of the scanner (kScanLineHeight: the line height); without the scanner's
// answer the editor's own (the line height: the font's height + 2). False when neither
// has one.
constexpr int32_t kScanLineHeight = EDIT_SCAN_LINE_HEIGHT;
bool scan_data(EditData& data, int32_t query, int32_t* value);
// Rescans every line and the work line and requests a full redraw.
void rescan_all(Object* object, EditData& data);
// Unloads a loaded scanner (CloseScanner, then the module) and forgets it; the lines
// keep their runs.
void unload_scanner(Object* object, EditData& data);

// ---- Redraw bookkeeping -------------------------------------------------------------------

void mark_line_dirty(Object* object, EditData& data, int32_t index);
void mark_lines_dirty(Object* object, EditData& data, int32_t first, int32_t count);
// Draws what waits for a redraw (the `refresh` command).
void refresh(Object* object, EditData& data);
// List method 57 for count rows from first (-2: the whole gadget); nothing without a
// gadget context.
void redraw_rows(Object* object, EditData& data, int32_t first, int32_t count);

// ---- Cursor -------------------------------------------------------------------------------

// The column bounds of the cursor: left, right (INT32_MAX when unbounded).
int32_t left_bound(const EditData& data);
int32_t right_bound(const EditData& data);
void set_column(Object* object, EditData& data, int32_t column);
void go_to_line(Object* object, EditData& data, int32_t line);
void go_to(Object* object, EditData& data, int32_t line, int32_t column);
// Removes a selection that ends on the next movement.
void deselect_on_move(Object* object, EditData& data);
// Brings the cursor into view; true when the view changed.
bool keep_cursor_in_view(Object* object, EditData& data);
// Whether the caret lies wholly inside the text box.
bool caret_visible(Object* object, EditData& data);
// The caret rectangle in window pixels.
RectangleBox caret_box(Object* object, EditData& data);
void update_caret(Object* object, EditData& data);
// Maps a window point to a text position; false when it hits no text.
bool point_to_position(Object* object, EditData& data, int32_t x, int32_t y, int32_t* line,
                       int32_t* column);
// The word around a column of the cursor line: [*start, *end); empty on a delimiter.
void word_around(EditData& data, int32_t column, int32_t* start, int32_t* end);
bool is_delimiter(const EditData& data, char character);

// ---- Undo ---------------------------------------------------------------------------------

// Records an inverse step. Types 3 and 4 copy text; 4 and 5 are made only when
// column <= end.
void record_undo(EditData& data, int32_t type, int32_t line = 0, int32_t column = 0,
                 int32_t end = 0, const char* text = nullptr, uint32_t value = 0);
// Starts a group (run before each top-level command).
void start_undo_group(EditData& data);
// Frees every group of both lists.
void free_undo(EditData& data);
// The `undo` and `redo` commands.
int32_t undo_command(Object* object, EditData& data);
int32_t redo_command(Object* object, EditData& data);

// ---- Commands -----------------------------------------------------------------------------

// Handlers take the editor and its data, read their arguments from data.arguments
// (entry 1 the first) and answer 0, or non-zero when they did not act (1) or failed.
using EditCommandFunc = int32_t (*)(Object* object, EditData& data);

constexpr uint32_t kCommandInCommandLine = 1u << 0; // allowed in command-line mode
constexpr uint32_t kCommandTakesRest = 1u << 1;
constexpr uint32_t kCommandChangesText = 1u << 2; // refused when read-only at the cursor
constexpr uint32_t kCommandNoUndoGroup = 1u << 3;

struct EditCommand {
    const char* name;
    int32_t argument_count;
    uint32_t flags;
    EditCommandFunc handler;
};

// The rows each source contributes; run_command searches them all.
std::span<const EditCommand> cursor_commands() noexcept;    // movement, view, bookmarks
std::span<const EditCommand> text_commands() noexcept;      // line edits, undo, redo
std::span<const EditCommand> selection_commands() noexcept; // selection, clipboard, search
std::span<const EditCommand> format_commands() noexcept;    // margins, justify, join
std::span<const EditCommand> language_commands() noexcept;  // control, variables, macros
std::span<const EditCommand> scanner_commands() noexcept;   // scanners and `match`

// Fills the command index from every source's rows: sorted by name, with the start row of
// each letter. False when memory ran out before every row was in it.
[[nodiscard]] bool build_command_index(EditData& data);
// The row of a command name (compared exactly: commands are lower case), or NULL.
const EditCommand* find_command(EditData& data, const char* name);
// The permission rule: in command-line mode only commands allowed there run; outside it
// a command that changes text is refused while the text is read-only at the cursor.
bool command_allowed(const EditData& data, const EditCommand& row);
// Runs a built-in command by name with its arguments under the permission rule (a
// refused command answers 0 without running). An unknown name or too few arguments sets
// the error flag and answers -1. The undo group is the caller's (start_undo_group).
int32_t run_command(Object* object, EditData& data, const char* name,
                    std::initializer_list<const char*> arguments = {});
// Runs a command's handler with its argument vector (entry 0 its name, then count
// arguments, then NULL) as the running command, and puts the caller's back after it.
int32_t call_handler(Object* object, EditData& data, const EditCommand& row, char** vector,
                     int32_t count);
// An argument evaluated as an expression; 0 when missing.
int32_t argument_number(const EditData& data, int32_t index);
// An argument's text, or "" when missing.
const char* argument_text(const EditData& data, int32_t index);
// Whether the last finished command has the name (ignoring case).
bool last_command_is(const EditData& data, const char* name);

// ---- Command language (command_language.cpp) ----------------------------------------------

// Runs a command line, tokenized in place: 0, or -1 when the line ended on an error.
int32_t run_line(Object* object, EditData& data, char* line);
// Runs a copy of a command line (bound command lines, macro lines, arguments of `if`).
int32_t run_copy(Object* object, EditData& data, const char* line);
// A variable's value as a new string (AllocStr, freed with FreeStr), or NULL.
char* variable(EditData& data, const char* name);
// The value of an integer expression: 32-bit, never traps.
int32_t evaluate(EditData& data, const char* expression);
// The test between the turns of `while` and `repeat`: true breaks the loop. One for the
// process; NULL: the loops end only by themselves.
using EditBreakTest = bool (*)(Object* object, EditData& data);
void set_break_test(EditBreakTest test) noexcept;

// ---- Key bindings and the command line (key_bindings.cpp) --------------------------------

// The editor's methods that bind a key name to a command line and remove a binding.
constexpr uintptr_t kBindKeyMethod = 105;
constexpr uintptr_t kUnbindKeyMethod = 106;

struct emBindKey {
    uintptr_t MethodID;
    GadgetContext* em_Context;
    const char* em_KeyName;     // a key description with qualifier prefixes ("c-k", "L-lm2")
    const char* em_CommandLine; // "" for method 106
};

// The value filed under a key string in the key-binding hash (one pool block with its
// command line after it).
struct EditKeyBinding {
    char* command;
};

constexpr int32_t kKeyStringSize = 32;
// The key string of a key: "%lx-%lx-%c" of the key, its qualifiers and 'r' for a raw key;
// a character key ends after the second hyphen.
void key_string(uint32_t key, uint32_t qualifiers, bool raw, char* buffer);
// The key string that a key name describes; false when the name describes no key.
bool key_name_string(const char* name, char* buffer);
// Methods 105 and 106: 0, or -1 for a name that describes no key (or no memory).
[[nodiscard]] int32_t bind_key(EditData& data, const char* name, const char* command_line);
int32_t unbind_key(EditData& data, const char* name);
// The command line bound to a key string, or NULL.
const char* key_binding(EditData& data, const char* key);
// Files the default bindings (at creation); false when memory ran out before every one
// was filed.
[[nodiscard]] bool bind_default_keys(EditData& data);
// `up` and `down` in command-line mode: the previous or next history entry into the
// command line.
void history_step(Object* object, EditData& data, bool older);
// Closes a command line still open when the editor goes.
void end_command_line(Object* object, EditData& data);
// The commands of the command line.
int32_t esc_command(Object* object, EditData& data);
int32_t escimm_command(Object* object, EditData& data);
int32_t recall_command(Object* object, EditData& data);
int32_t run_command_line(Object* object, EditData& data);

// ---- Input (editor_input.cpp) -------------------------------------------------------------

// GM_GOACTIVE and GM_HANDLEINPUT on the text: key and mouse events become key strings and
// run their bound command lines; printable characters without a binding are typed.
uintptr_t editor_input(Object* object, EditData& data, Msg* message);
// Runs a command line for input: the context, the text box and the view copies are set
// first, the error flag cleared; `refresh` and the caret follow.
int32_t run_input_line(Object* object, EditData& data, GadgetContext* context, const char* line);
// The default break test of `while` and `repeat`: an Escape press waiting for the
// editor's window (taken; other input stays).
bool escape_waiting(Object* object, EditData& data);
// Sets the text box from the list's entry area.
void update_text_box(Object* object, EditData& data);

// ---- Selection, clipboard, search and formatting (their own sources) ----------------------

// Removes the selection: its state recorded for undo, bits 26 to 31 cleared, bit 26 set,
// the rows redrawn.
void deselect(Object* object, EditData& data);
// Redraws the selection's rows when bit 31 or 26 is set (clears bit 26).
void redraw_selection(Object* object, EditData& data);
// Reformats from a line; the last line that received wrapped text, or -1.
int32_t reformat(Object* object, EditData& data, int32_t first_line);

// ---- Strings of the pool ------------------------------------------------------------------

// A pool copy of the text (length -1: up to the NUL); NULL when it cannot be had.
char* pool_string(EditData& data, const char* text, int32_t length = -1);
void free_pool_string(EditData& data, char* text);

}

#endif
