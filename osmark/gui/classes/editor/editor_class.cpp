// "editgclass": the class over the list gadget, its creation defaults, the list hooks
// that keep and draw the lines, and the editor's own methods.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/editor/editor_internal.h"
#include "gui/classes/editor/editor_language.h"
#include "gui/classes/list_gadget_internal.h"

#include "osmark/clipboard.h"
#include "osmark/exit_list.h"
#include "osmark/gadget_input.h"
#include "osmark/library.h"
#include "osmark/list_gadgets.h"
#include "osmark/strings.h"
#include "osmark/tags.h"

#include <algorithm>
#include <cstring>

namespace {

using osmark::editor::EditData;
using osmark::editor::EditLine;
using osmark::editor::EditStyleRun;

// The editor's clipboard format, registered by its set-up (-1 without one). Written on
// the GUI thread at start-up and read there.
struct EditorClipboard {
    int32_t format;
};

EditorClipboard& editor_clipboard()
{
    constinit static EditorClipboard clipboard{-1};
    return clipboard;
}

// Creation defaults.
constexpr int32_t kWorkCapacity = 256;
constexpr int32_t kTabWidth = 8;
constexpr int32_t kLeftMargin = 0;
constexpr int32_t kRightMargin = 76;
constexpr int32_t kParagraphMargin = 0;
constexpr int32_t kInsertCaret[2] = {200, 1000}; // a bar a fifth of a cell wide
constexpr int32_t kOverwriteCaret[2] = {1000, 1000};
constexpr int32_t kUndoLevels = 100;
constexpr int32_t kHistoryLimit = 20;
constexpr const char kDelimiters[] = " \t.,;:!?\"'()[]{}<>=+-*/\\|&^%$#@~`";
constexpr const char kLineSeparator[] = "\n";
constexpr int32_t kStyleRunsPerPage = 8;

EditData* data_of_hook(uintptr_t user_data)
{
    return reinterpret_cast<EditData*>(user_data);
}

// ---- List hooks -----------------------------------------------------------------------------

uintptr_t edit_construct(Object*, Pool*, uintptr_t item, uintptr_t user_data)
{
    EditData& data = *data_of_hook(user_data);
    const auto* source = reinterpret_cast<const EditLine*>(item);
    auto* record = static_cast<EditLine*>(AllocVecPooled(data.pool, sizeof(EditLine)));
    if (record == nullptr)
        return 0;
    *record = EditLine{};
    record->flags = source->flags & ~osmark::editor::kLineDirty;
    const int32_t length = source->text != nullptr ? std::max(source->length, 0) : 0;
    record->text =
        osmark::editor::pool_string(data, source->text != nullptr ? source->text : "", length);
    record->runs = PagedArrayCreate(sizeof(EditStyleRun), kStyleRunsPerPage);
    if (record->text == nullptr || record->runs == nullptr) {
        osmark::editor::free_pool_string(data, record->text);
        if (record->runs != nullptr)
            PagedArrayDelete(record->runs);
        FreeVecPooled(data.pool, record);
        return 0;
    }
    record->length = length;
    return reinterpret_cast<uintptr_t>(record);
}

void edit_destruct(Object*, Pool*, uintptr_t value, uintptr_t user_data)
{
    EditData& data = *data_of_hook(user_data);
    auto* record = reinterpret_cast<EditLine*>(value);
    if (record == nullptr)
        return;
    osmark::editor::free_pool_string(data, record->text);
    if (record->runs != nullptr)
        PagedArrayDelete(record->runs);
    FreeVecPooled(data.pool, record);
}

// Draws a line's text at x, run by run, each in its style's font and pens.
void draw_row(EditData& data, RastPort* rp, const EditLine& record, const RectangleBox& box,
              int32_t x, int32_t text_top)
{
    TextFont* previous = rp->rp_Font;
    int32_t column = 0;
    const uint32_t count = record.runs != nullptr ? PagedArrayGetCount(record.runs) : 0;
    for (uint32_t i = 0; i < count && x < box.x1; ++i) {
        const auto* run = static_cast<const EditStyleRun*>(PagedArrayGet(record.runs, i));
        const int32_t length = std::min(run->length, record.length - column);
        if (length <= 0)
            break;
        const osmark::editor::EditStyle& style = osmark::editor::style_entry(data, run->style);
        SetFont(rp, osmark::editor::style_font(data, run->style));
        const RectangleBox back{std::max(x, box.x0), box.y0, std::min(x + run->width, box.x1),
                                box.y1};
        if (style.back_pen != ColourNone)
            RectFill(rp, &back, style.back_pen);
        SetABDrMd(rp, style.text_pen, style.back_pen, DrawModeTransparent);
        Move(rp, x, text_top);
        Text(rp, record.text + column, length);
        x += run->width;
        column += length;
    }
    SetFont(rp, previous);
}

void edit_render(Object* object, ListRenderInfo* info, ListCell* cells, uintptr_t user_data)
{
    EditData& data = *data_of_hook(user_data);
    RastPort* rp = info->lri_RPort;
    if (rp == nullptr || cells == nullptr || info->lri_ColumnCount < 1)
        return;
    const ListCell& cell = cells[std::max(info->lri_FirstColumn, 0)];
    const RectangleBox box{cell.lce_Left, cell.lce_Top, cell.lce_Right + cell.lce_Gap,
                           cell.lce_Bottom};
    const int32_t row = info->lri_Row;
    const osmark::editor::EditStyle& plain =
        osmark::editor::style_entry(data, osmark::editor::kStyleText);
    RectFill(rp, &box, plain.back_pen);
    const bool on_cursor = row == data.cursor_line;
    const bool command_line = on_cursor && (data.flags & osmark::editor::kCommandLine) != 0;
    EditLine* record = on_cursor ? &data.work_record : osmark::editor::line(object, data, row);
    if (record == nullptr)
        return;
    // Lines that came into the list by its own methods have not been measured yet.
    if (record->length > 0 && record->runs != nullptr && PagedArrayGetCount(record->runs) == 0)
        osmark::editor::scan_line(object, data, *record);
    // Text is placed by its top, centred in the row.
    const int32_t font_height = data.font != nullptr ? data.font->tf_YSize : 0;
    const int32_t text_top =
        cell.lce_Top + std::max((cell.lce_Bottom - cell.lce_Top - font_height) / 2, 0);
    const int32_t x = cell.lce_Left;
    if (command_line) {
        const osmark::editor::EditStyle& style =
            osmark::editor::style_entry(data, osmark::editor::kStyleCommandLine);
        RectFill(rp, &box, style.back_pen);
        TextFont* previous = rp->rp_Font;
        SetFont(rp, osmark::editor::style_font(data, osmark::editor::kStyleCommandLine));
        SetABDrMd(rp, style.text_pen, style.back_pen, DrawModeTransparent);
        Move(rp, x, text_top);
        Text(rp, data.work, data.work_length);
        SetFont(rp, previous);
        return;
    }
    draw_row(data, rp, *record, box, x, text_top);
    int32_t start = 0;
    int32_t end = 0;
    if (!osmark::editor::selected_columns(data, row, &start, &end))
        return;
    // A piece that runs to the line's end is shown up to the last character.
    if (end >= osmark::editor::kWholeLine)
        end = std::max(record->length, start);
    if (end <= start)
        return;
    // The selection over the text it covers (and the virtual space it reaches into).
    const int32_t left = x + osmark::editor::text_width(object, data, *record, start);
    const int32_t right = x + osmark::editor::text_width(object, data, *record, end);
    const RectangleBox selected{std::max(left, box.x0), box.y0, std::min(right, box.x1), box.y1};
    if (selected.x1 <= selected.x0)
        return;
    const osmark::editor::EditStyle& style =
        osmark::editor::style_entry(data, osmark::editor::kStyleSelection);
    RectFill(rp, &selected, style.back_pen);
    const int32_t shown_end = std::min(end, record->length);
    if (start >= shown_end)
        return;
    TextFont* previous = rp->rp_Font;
    SetFont(rp, osmark::editor::style_font(data, osmark::editor::kStyleSelection));
    SetABDrMd(rp, style.text_pen, style.back_pen, DrawModeTransparent);
    Move(rp, left, text_top);
    Text(rp, record->text + start, shown_end - start);
    SetFont(rp, previous);
}

void install_hooks(Object* object, EditData& data)
{
    osmark::list::ListData& list = *osmark::list::list_data(object);
    list.hooks =
        osmark::list::ListHooks{nullptr, edit_construct, edit_destruct, nullptr, edit_render,
                                nullptr, nullptr,        nullptr,       nullptr, nullptr};
    list.user_data = reinterpret_cast<uintptr_t>(&data);
}

// ---- Creation and disposal ----------------------------------------------------------------

constexpr osmark::editor::EditStyle kDefaultStyles[osmark::editor::kStyleCount] = {
    {ColourSystem(14), ColourSystem(13), nullptr}, // -2 the selection
    {ColourSystem(18), ColourSystem(15), nullptr}, // -3 the command line
    {ColourSystem(18), ColourSystem(5), nullptr},  // 0 text
    {ColourSystem(16), ColourSystem(5), nullptr},  // -1 protected lines
    {ColourSystem(18), ColourSystem(15), nullptr}, // -4 marked lines
};

[[nodiscard]] bool make_parts(EditData& data)
{
    data.pool = CreatePool(4096, 1024);
    if (data.pool == nullptr)
        return false;
    data.work = static_cast<char*>(AllocVecPooled(data.pool, kWorkCapacity));
    data.delimiters = osmark::editor::pool_string(data, kDelimiters);
    data.line_separator = osmark::editor::pool_string(data, kLineSeparator);
    data.commands = ArrayCreate();
    data.key_bindings = HashCreate(61);
    data.bookmarks = ArrayCreate();
    data.positions = ArrayCreate();
    data.variables = ArrayCreate();
    data.macros = ArrayCreate();
    data.history = ArrayCreate();
    data.undo_list = ArrayCreate();
    data.redo_list = ArrayCreate();
    data.work_record.runs = PagedArrayCreate(sizeof(EditStyleRun), kStyleRunsPerPage);
    return data.work != nullptr && data.delimiters != nullptr && data.line_separator != nullptr &&
           data.commands != nullptr && data.key_bindings != nullptr && data.bookmarks != nullptr &&
           data.positions != nullptr && data.variables != nullptr && data.macros != nullptr &&
           data.history != nullptr && data.undo_list != nullptr && data.redo_list != nullptr &&
           data.work_record.runs != nullptr;
}

void measure_font(EditData& data)
{
    data.font = OpenFont(nullptr);
    int32_t extent[2] = {};
    FontExtent(data.font, "0", 1, extent);
    data.cell_width = std::max(extent[0], 1);
    FontExtent(data.font, " ", 1, extent);
    data.space_width = std::max(extent[0], 1);
    data.line_height = std::max(data.font != nullptr ? data.font->tf_YSize + 2 : extent[1], 1);
}

void free_bookmarks(EditData& data, Array* marks)
{
    if (marks == nullptr)
        return;
    for (uint32_t i = 0; i < ArrayGetCount(marks); ++i)
        FreeVecPooled(data.pool, reinterpret_cast<void*>(ArrayGet(marks, i)));
    ArrayDelete(marks);
}

void dispose_editor(Object* object, EditData& data)
{
    // A command line still open puts the Return binding it set aside back.
    osmark::editor::end_command_line(object, data);
    // The lines go with the list; their blocks are the pool's, so empty the list first.
    lmContext clear{LM_CLEAR, nullptr};
    DoSuperMethodA(osmark::built_in_classes().edit, object, reinterpret_cast<Msg*>(&clear));
    osmark::editor::unload_scanner(object, data);
    osmark::editor::free_undo(data);
    osmark::editor::free_language(data);
    for (Array* array :
         {data.commands, data.variables, data.macros, data.history, data.undo_list, data.redo_list})
        if (array != nullptr)
            ArrayDelete(array);
    free_bookmarks(data, data.bookmarks);
    free_bookmarks(data, data.positions);
    if (data.key_bindings != nullptr)
        HashDelete(data.key_bindings);
    if (data.work_record.runs != nullptr)
        PagedArrayDelete(data.work_record.runs);
    if (data.font != nullptr)
        CloseFont(data.font);
    if (data.pool != nullptr)
        DeletePool(data.pool);
    data = EditData{};
}

osmark::Parts build_editor(Class* cl, Object* created, EditData& data)
{
    data.self = created;
    // Entries made from creation labels are the list's text entries: they go before the
    // editor's hooks come in.
    lmContext clear{LM_CLEAR, nullptr};
    DoSuperMethodA(cl, created, reinterpret_cast<Msg*>(&clear));
    if (!make_parts(data))
        return osmark::Parts::Missing;
    data.work_capacity = kWorkCapacity;
    data.work[0] = '\0';
    data.work_record.text = data.work;
    data.tab_width = kTabWidth;
    data.left_margin = kLeftMargin;
    data.right_margin = kRightMargin;
    data.paragraph_margin = kParagraphMargin;
    std::copy(std::begin(kInsertCaret), std::end(kInsertCaret), data.insert_caret);
    std::copy(std::begin(kOverwriteCaret), std::end(kOverwriteCaret), data.overwrite_caret);
    data.undo_levels = kUndoLevels;
    data.history_limit = kHistoryLimit;
    data.anchor_line = -1;
    data.current_bookmark = -1;
    data.anchor_column = -1;
    std::copy(std::begin(kDefaultStyles), std::end(kDefaultStyles), data.styles);
    measure_font(data);
    if (!osmark::editor::build_command_index(data) || !osmark::editor::bind_default_keys(data))
        return osmark::Parts::Missing;
    install_hooks(created, data);
    // The page past the lines' ends and below the last line in the text's own back pen,
    // so that the text shows on one page and the command line stands out of it.
    Colour pens[LIST_PENS + 1];
    const Colour* current = osmark::list::list_data(created)->pens;
    std::copy(current, current + LIST_PENS, pens);
    pens[LISTPEN_BACK] = osmark::editor::style_entry(data, osmark::editor::kStyleText).back_pen;
    pens[LISTPEN_ACTIVEBACK] = pens[LISTPEN_BACK];
    pens[LIST_PENS] = 0xFFFFFFFFu;
    SetSuperAttrs(cl, created, LISTGA_RowHeight, data.line_height, LISTGA_Pens,
                  reinterpret_cast<uintptr_t>(pens), TagEnd);
    // A text always has a line for the cursor to stand on.
    osmark::editor::insert_line(created, data, 0, "");
    if (data.line_count != 1)
        return osmark::Parts::Missing;
    osmark::editor::free_undo(data);
    data.flags &= ~osmark::editor::kModified;
    osmark::editor::update_widest_line(created, data);
    return osmark::Parts::Made;
}

uintptr_t create_editor(Class* cl, Object* object, SetMsg* message)
{
    return osmark::new_instance<EditData>(cl, object, reinterpret_cast<Msg*>(message),
                                          [cl](Object* created, EditData& data, TagItem*) {
                                              return build_editor(cl, created, data);
                                          });
}

// ---- Method 102: insert text ------------------------------------------------------------

// Splits text at line breaks ("\r\n", "\n" or "\r") and calls each with (start, length,
// last line).
template <typename Each>
void for_each_text_line(const char* text, Each each)
{
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p != '\0' && *p != '\n' && *p != '\r')
            continue;
        const bool last = *p == '\0';
        each(start, static_cast<int32_t>(p - start), last);
        if (last)
            return;
        if (*p == '\r' && p[1] == '\n')
            ++p;
        start = p + 1;
    }
}

uintptr_t insert_text_method(Object* object, EditData& data,
                             const osmark::editor::emInsertText& message)
{
    if (message.em_Text == nullptr)
        return 0;
    GadgetContext* saved_context = data.context;
    data.context = message.em_Context;
    if (message.em_Position >= 0)
        osmark::editor::go_to_line(object, data, static_cast<int32_t>(message.em_Position));
    const int32_t first_line = data.cursor_line;
    const int32_t column = data.cursor_column;
    switch (message.em_Kind) {
    case 1: {
        // Whole lines, inserted above the cursor line; a last piece without a line break
        // after it is still a line.
        int32_t at = data.cursor_line;
        for_each_text_line(message.em_Text, [&](const char* start, int32_t length, bool last) {
            if (last && length == 0)
                return;
            char* copy = osmark::editor::pool_string(data, start, length);
            osmark::editor::insert_line(object, data, at, copy != nullptr ? copy : "");
            osmark::editor::free_pool_string(data, copy);
            ++at;
        });
        osmark::editor::go_to(object, data, at, column);
        break;
    }
    case 2: {
        // A column block: each piece at the same column of successive lines.
        int32_t at = data.cursor_line;
        for_each_text_line(message.em_Text, [&](const char* start, int32_t length, bool last) {
            if (last && length == 0)
                return;
            if (at >= data.line_count) {
                osmark::editor::flush(object, data);
                osmark::editor::insert_line(object, data, data.line_count, "");
            }
            osmark::editor::go_to_line(object, data, at);
            osmark::editor::insert_text(object, data, column, start, length);
            osmark::editor::mark_line_dirty(object, data, at);
            ++at;
        });
        osmark::editor::go_to(object, data, first_line, column);
        break;
    }
    default: {
        // Characters: the first piece at the cursor, each line break splits the line.
        bool first = true;
        int32_t at_column = column;
        for_each_text_line(message.em_Text, [&](const char* start, int32_t length, bool last) {
            if (!first) {
                // Carry the rest of the line onto a new line below.
                const int32_t end = std::max(data.work_length, at_column);
                char* rest = osmark::editor::pool_string(
                    data, data.work + std::min(at_column, data.work_length),
                    std::max(end - at_column, 0) - std::max(end - data.work_length, 0));
                osmark::editor::delete_range(object, data, at_column, data.work_length);
                osmark::editor::mark_line_dirty(object, data, data.cursor_line);
                osmark::editor::insert_line(object, data, data.cursor_line + 1,
                                            rest != nullptr ? rest : "");
                osmark::editor::free_pool_string(data, rest);
                osmark::editor::go_to(object, data, data.cursor_line + 1, 0);
                at_column = 0;
            }
            first = false;
            osmark::editor::insert_text(object, data, at_column, start, length);
            at_column += length;
            (void)last;
        });
        osmark::editor::mark_line_dirty(object, data, data.cursor_line);
        osmark::editor::set_column(object, data, at_column);
        break;
    }
    }
    osmark::editor::flush(object, data);
    osmark::editor::update_widest_line(object, data);
    data.context = saved_context;
    return 0;
}

// List attributes that belong to the editor: its hooks, its row height and the list's
// selection behaviour. An application's tag lists reach the list without them.
constexpr Tag kReservedListTags[] = {0x80039014u,         LISTGA_CompareHook, LISTGA_ConstructHook,
                                     LISTGA_DestructHook, LISTGA_ColumnsHook, LISTGA_RenderHook,
                                     LISTGA_PopupHook,    LISTGA_MarkHook,    LISTGA_Labels,
                                     LISTGA_SelectMode,   LISTGA_Grid,        LISTGA_StretchColumns,
                                     LISTGA_ReadOnly,     LISTGA_RowHeight,   TagEnd};

// Sends a creation, set or update on with the reserved attributes taken out.
uintptr_t without_reserved(Class* cl, Object* object, Msg* message)
{
    auto* set = reinterpret_cast<UpdateMsg*>(message);
    if (set->um_AttrList == nullptr)
        return message->MethodID == OM_NEW
                   ? create_editor(cl, object, reinterpret_cast<SetMsg*>(message))
                   : DoSuperMethodA(cl, object, message);
    TagItem* tags = CloneTagItems(set->um_AttrList);
    if (tags == nullptr)
        return 0;
    FilterTagItems(tags, kReservedListTags, 1);
    uintptr_t result = 0;
    if (message->MethodID == OM_NEW) {
        SetMsg filtered{OM_NEW, tags, reinterpret_cast<SetMsg*>(message)->sm_Context};
        result = create_editor(cl, object, &filtered);
    } else {
        // A set message has no flags word.
        const uintptr_t flags = message->MethodID == OM_UPDATE ? set->um_Flags : 0;
        UpdateMsg filtered{message->MethodID, tags, set->um_Context, flags};
        result = DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&filtered));
    }
    FreeTagItems(tags);
    return result;
}

// ---- The list's own methods on the lines -------------------------------------------------

// An entry index of the list's methods as the list reads it: -1 the active entry, and
// for removal -2 the first and -3 the last.
intptr_t list_entry(Object* object, intptr_t entry, bool removal)
{
    const osmark::list::ListData& list = *osmark::list::list_data(object);
    if (entry == -1)
        return osmark::list::active_entry(list);
    if (removal && entry == LISTENTRY_FIRST)
        return 0;
    if (removal && entry == LISTENTRY_LAST)
        return list.entry_count - 1;
    return entry;
}

bool holds_line(const EditData& data, intptr_t entry)
{
    return entry >= 0 && entry < data.line_count;
}

// Lines that an application changes through the list's methods are changed as the
// editor's own edits are: a command line open on the text closes first (its work buffer
// holds no line), the cursor line is written back so that nothing typed is lost, and the
// change is one undo step. The list changes without drawing; the caller draws once the
// editor is in step again. Gives the context to put back.
GadgetContext* begin_line_change(Object* object, EditData& data, GadgetContext* context)
{
    GadgetContext* saved = data.context;
    data.context = context;
    osmark::editor::end_command_line(object, data);
    osmark::editor::flush(object, data);
    osmark::editor::start_undo_group(data);
    // Undo puts the cursor back after the lines.
    osmark::editor::record_undo(data, osmark::editor::kUndoCursor, data.cursor_line,
                                data.cursor_column);
    data.context = nullptr;
    return saved;
}

// Takes the line count back from the list and keeps the cursor on a line: a text that
// lost all its lines gets the empty line a new editor starts with, the cursor at its
// start, and the column width of that line. Reloads the work line, brings the cursor
// into view and draws everything.
void end_line_change(Object* object, EditData& data, GadgetContext* context, GadgetContext* saved)
{
    osmark::editor::read_line_count(object, data);
    const bool emptied = data.line_count == 0;
    if (emptied) {
        data.cursor_line = 0;
        data.cursor_column = 0;
        osmark::editor::insert_line(object, data, 0, "");
    }
    data.cursor_line = std::clamp(data.cursor_line, 0, std::max(data.line_count - 1, 0));
    osmark::editor::load_work_line(object, data);
    data.context = context;
    if (emptied)
        osmark::editor::update_widest_line(object, data);
    osmark::editor::keep_cursor_in_view(object, data);
    osmark::editor::redraw_rows(object, data, LISTENTRY_ALL, 0);
    data.context = saved;
}

// Removes count lines from first (both within the text), each recorded for undo.
void remove_lines(Object* object, EditData& data, int32_t first, int32_t count)
{
    // The anchor of a selection may lie on a removed line.
    osmark::editor::deselect(object, data);
    for (int32_t i = first; i < first + count; ++i) {
        const EditLine* record = osmark::editor::line(object, data, i);
        osmark::editor::record_undo(data, osmark::editor::kUndoDeleteLine, first, 0, 0,
                                    record != nullptr ? record->text : "");
    }
    lmRemove remove{LM_REMOVE, nullptr, first, count};
    DoSuperMethodA(osmark::built_in_classes().edit, object, reinterpret_cast<Msg*>(&remove));
    // The cursor keeps its line; from a removed line it goes to the one now in its place.
    if (data.cursor_line >= first + count)
        data.cursor_line -= count;
    else if (data.cursor_line >= first)
        data.cursor_line = first;
}

// Method 50: the text becomes what a new editor holds, one empty line.
uintptr_t clear_lines(Object* object, EditData& data, const lmContext& message)
{
    GadgetContext* saved = begin_line_change(object, data, message.lm_Context);
    if (data.line_count > 1 || data.work_length > 0)
        remove_lines(object, data, 0, data.line_count);
    osmark::editor::deselect(object, data);
    data.cursor_line = 0;
    data.cursor_column = 0;
    end_line_change(object, data, message.lm_Context, saved);
    return 0;
}

// Method 58.
uintptr_t remove_lines_method(Object* object, EditData& data, const lmRemove& message)
{
    const intptr_t first = list_entry(object, message.lmr_Entry, true);
    if (!holds_line(data, first) || message.lmr_Count <= 0)
        return 0;
    const auto from = static_cast<int32_t>(first);
    const auto count =
        static_cast<int32_t>(std::min<intptr_t>(message.lmr_Count, data.line_count - from));
    GadgetContext* saved = begin_line_change(object, data, message.lm_Context);
    // Taking the only line, and it empty, changes nothing.
    if (data.line_count > 1 || data.work_length > 0)
        remove_lines(object, data, from, count);
    end_line_change(object, data, message.lm_Context, saved);
    return 0;
}

// Method 51: the two lines trade places; the cursor keeps its index and takes the line
// that came to it. Undo sees each as deleted and inserted again.
uintptr_t swap_lines(Object* object, EditData& data, lmSwap& message)
{
    message.lms_A = list_entry(object, message.lms_A, false);
    message.lms_B = list_entry(object, message.lms_B, false);
    if (!holds_line(data, message.lms_A) || !holds_line(data, message.lms_B) ||
        message.lms_A == message.lms_B)
        return 0;
    GadgetContext* saved = begin_line_change(object, data, message.lm_Context);
    for (const intptr_t index : {message.lms_A, message.lms_B}) {
        const auto at = static_cast<int32_t>(index);
        const EditLine* record = osmark::editor::line(object, data, at);
        osmark::editor::record_undo(data, osmark::editor::kUndoDeleteLine, at, 0, 0,
                                    record != nullptr ? record->text : "");
        osmark::editor::record_undo(data, osmark::editor::kUndoInsertLine, at);
    }
    lmSwap swap{LM_SWAP, nullptr, message.lms_A, message.lms_B};
    DoSuperMethodA(osmark::built_in_classes().edit, object, reinterpret_cast<Msg*>(&swap));
    osmark::editor::load_work_line(object, data);
    data.context = message.lm_Context;
    osmark::editor::redraw_rows(object, data, static_cast<int32_t>(message.lms_A), 1);
    osmark::editor::redraw_rows(object, data, static_cast<int32_t>(message.lms_B), 1);
    data.context = saved;
    return 0;
}

// Method 52: the cursor line is handed out as it is being edited.
uintptr_t get_line(Class* cl, Object* object, EditData& data, Msg* message)
{
    const auto& get = *reinterpret_cast<const lmGetEntry*>(message);
    if (list_entry(object, get.lmg_Entry, false) == data.cursor_line) {
        GadgetContext* saved = data.context;
        data.context = get.lm_Context;
        osmark::editor::flush(object, data);
        data.context = saved;
    }
    return DoSuperMethodA(cl, object, message);
}

// ---- Methods 105 and 106: key bindings, and input ---------------------------------------

uintptr_t bind_key_method(EditData& data, const osmark::editor::emBindKey& message)
{
    const int32_t result =
        message.MethodID == osmark::editor::kBindKeyMethod
            ? osmark::editor::bind_key(data, message.em_KeyName, message.em_CommandLine)
            : osmark::editor::unbind_key(data, message.em_KeyName);
    return static_cast<uintptr_t>(static_cast<intptr_t>(result));
}

// Whether input goes to the text: the list's own parts (its scrollers, a title) keep
// theirs. Activated without a press, the editor takes the keys.
bool on_text(Object* object, Msg* message)
{
    osmark::list::ListData& list = *osmark::list::list_data(object);
    if (message->MethodID == GM_GOACTIVE &&
        (list.active_part == osmark::list::kActiveNone ||
         reinterpret_cast<gpInput*>(message)->gpi_IEvent == nullptr))
        list.active_part = osmark::list::kActiveEntries;
    return list.active_part == osmark::list::kActiveEntries;
}

void free_edit_class() noexcept
{
    if (osmark::built_in_classes().edit != nullptr &&
        FreeClass(osmark::built_in_classes().edit) != 0)
        osmark::built_in_classes().edit = nullptr;
}

uintptr_t dispatch_editor(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
    case OM_SET:
    case OM_UPDATE:
        return without_reserved(cl, object, message);
    case OM_DISPOSE:
        dispose_editor(object, *osmark::editor::edit_data(object));
        return DoSuperMethodA(cl, object, message);
    case LM_INSERTARRAY:
    case LM_INSERTSINGLE:
    case LM_INSERTRECORDS:
        // A caller's items would reach the construct hook as line records, which it cannot
        // tell from strings; and lines put in behind the editor's back would escape its
        // line count, cursor and undo. Text comes in by method 102; the editor's own lines
        // go to the list past this dispatcher. Nothing is inserted, as the list answers.
        return 0;
    case LM_CLEAR:
        return clear_lines(object, *osmark::editor::edit_data(object),
                           *reinterpret_cast<lmContext*>(message));
    case LM_REMOVE:
        return remove_lines_method(object, *osmark::editor::edit_data(object),
                                   *reinterpret_cast<lmRemove*>(message));
    case LM_SWAP:
        return swap_lines(object, *osmark::editor::edit_data(object),
                          *reinterpret_cast<lmSwap*>(message));
    case LM_GETENTRY:
        return get_line(cl, object, *osmark::editor::edit_data(object), message);
    case LM_SORT:
        // The lines keep their order: the editor has no compare hook, and a sort would
        // move lines under the cursor, the undo records and the bookmarks.
        return 0;
    case LM_EDIT:
        // Text typed into the list's cell editor would never reach the line; answered as
        // a list without a cell editor answers.
        return 1;
    case osmark::editor::kInsertTextMethod:
        return insert_text_method(object, *osmark::editor::edit_data(object),
                                  *reinterpret_cast<osmark::editor::emInsertText*>(message));
    case osmark::editor::kBindKeyMethod:
    case osmark::editor::kUnbindKeyMethod:
        return bind_key_method(*osmark::editor::edit_data(object),
                               *reinterpret_cast<osmark::editor::emBindKey*>(message));
    case GM_GOINACTIVE:
        // The caret shows only while the editor takes the keys.
        DisplayCaret(0);
        return DoSuperMethodA(cl, object, message);
    case GM_GOACTIVE:
    case GM_HANDLEINPUT:
        if (!on_text(object, message))
            return DoSuperMethodA(cl, object, message);
        return osmark::editor::editor_input(object, *osmark::editor::edit_data(object), message);
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark::editor {

Class* edit_class() noexcept
{
    return osmark::built_in_classes().edit;
}

EditData* edit_data(Object* object)
{
    return static_cast<EditData*>(INST_DATA(osmark::built_in_classes().edit, object));
}

int32_t clip_format() noexcept
{
    return editor_clipboard().format;
}

char* pool_string(EditData& data, const char* text, int32_t length)
{
    if (text == nullptr)
        text = "";
    const size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    auto* copy = static_cast<char*>(AllocVecPooled(data.pool, static_cast<uint32_t>(size + 1)));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    return copy;
}

void free_pool_string(EditData& data, char* text)
{
    if (text != nullptr)
        FreeVecPooled(data.pool, text);
}

bool selected_columns(const EditData& data, int32_t line, int32_t* start, int32_t* end)
{
    if ((data.flags & kSelection) == 0)
        return false;
    const int32_t first = std::min(data.anchor_line, data.cursor_line);
    const int32_t last = std::max(data.anchor_line, data.cursor_line);
    if (line < first || line > last)
        return false;
    if ((data.flags & kSelectColumns) != 0) {
        *start = std::min(data.anchor_column, data.cursor_column);
        *end = std::max(data.anchor_column, data.cursor_column);
        return true;
    }
    const int32_t whole = kWholeLine;
    if ((data.flags & kSelectLines) != 0) {
        *start = 0;
        *end = whole;
        return true;
    }
    // By characters, ordered by (line, column).
    const bool anchor_first =
        data.anchor_line < data.cursor_line ||
        (data.anchor_line == data.cursor_line && data.anchor_column <= data.cursor_column);
    const int32_t start_column = anchor_first ? data.anchor_column : data.cursor_column;
    const int32_t end_column = anchor_first ? data.cursor_column : data.anchor_column;
    *start = line == first ? start_column : 0;
    *end = line == last ? end_column : whole;
    return true;
}

}

namespace osmark {

void SetupEditGClass() noexcept
{
    // Private: editors are made by class pointer.
    Class* cl = MakeClass("editgclass", "listgclass", nullptr, sizeof(editor::EditData));
    if (cl == nullptr)
        return;
    cl->cl_Dispatcher = dispatch_editor;
    osmark::built_in_classes().edit = cl;
    AddExitProc(&LibraryExitList, free_edit_class);
    editor_clipboard().format = NewClipFormat("Tarvek editor text");
    editor::set_break_test(editor::escape_waiting);
}

}
