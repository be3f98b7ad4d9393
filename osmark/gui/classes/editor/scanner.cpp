// Scanner modules: outside libraries that cut the editor's lines into style runs, describe
// their styles and may take over bracket matching; the editor's styles; and the editor's
// own `match`.

#include "gui/classes/editor/editor_internal.h"

#include "osmark/directories.h"
#include "osmark/files.h"
#include "osmark/list_gadgets.h"
#include "osmark/modules.h"
#include "osmark/paths.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace osmark::editor {

static_assert(kLineIsProtected == EDIT_LINE_PROTECTED && kLineMarked == EDIT_LINE_MARKED);
static_assert(kStyleText == EDIT_STYLE_TEXT && kStyleProtected == EDIT_STYLE_PROTECTED &&
              kStyleSelection == EDIT_STYLE_SELECTION &&
              kStyleCommandLine == EDIT_STYLE_COMMAND_LINE && kStyleMarked == EDIT_STYLE_MARKED);

namespace {

// The entry points in the order EditData keeps them.
enum ScannerEntry : int {
    kOpenScanner,
    kCloseScanner,
    kSetupScanner,
    kScanLine,
    kGetElementStyle,
    kGetScanData,
    kScanMatch,
    kEntryCount
};

constexpr const char* kEntryNames[kEntryCount] = {
    "OpenScanner",     "CloseScanner", "SetupScanner", "ScanLine",
    "GetElementStyle", "GetScanData",  "ScanMatch",
};
static_assert(sizeof(EditData::scanner_entries) / sizeof(void*) == kEntryCount);

// Every entry point before ScanMatch is called without a check whenever a scanner is
// loaded, so a module must have them all.
constexpr int kRequiredEntries = kScanMatch;

constexpr char kScannerFolder[] = "ENV:\\system\\classes\\gadgets\\editgclass\\scanners";
constexpr uint32_t kPathSize = 512;

template <typename Function>
Function entry(const EditData& data, ScannerEntry which)
{
    return reinterpret_cast<Function>(data.scanner_entries[which]);
}

// A scanner is a file of the scanner folder: a name that would reach elsewhere (a folder,
// a volume, the folder above) names none.
bool is_scanner_name(const char* name)
{
    return name[0] != '\0' && std::strpbrk(name, "/\\:") == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Loads the scanner of that name and lets it open; false when any step fails (nothing
// stays loaded then).
[[nodiscard]] bool load_scanner(Object* object, EditData& data, const char* name)
{
    if (!is_scanner_name(name))
        return false;
    // A folder that cannot be made holds no scanner: the module's open below says so.
    if (Access(kScannerFolder, 1) != 0)
        (void)CreateDir(kScannerFolder);
    char path[kPathSize];
    std::strcpy(path, kScannerFolder);
    if (AddPart(path, name, sizeof path) == 0)
        return false;
    Module* module = OpenModuleA(path, nullptr);
    if (module == nullptr)
        return false;
    void* entries[kEntryCount] = {};
    for (int i = 0; i < kEntryCount; ++i)
        entries[i] = ModuleLookupA(module, kEntryNames[i], nullptr);
    const bool complete =
        std::all_of(entries, entries + kRequiredEntries, [](void* e) { return e != nullptr; });
    // A refused open leaves nothing to close: the module goes without CloseScanner.
    if (!complete ||
        reinterpret_cast<EditOpenScannerFunc>(entries[kOpenScanner])(object, &data) != 0) {
        CloseModuleA(module);
        return false;
    }
    data.scanner = module;
    std::copy(std::begin(entries), std::end(entries), data.scanner_entries);
    return true;
}

// Sets the line height that the scanner (or the editor's font) gives as the list's row
// height. A height below one pixel is no answer: rows and mouse positions divide by it.
void apply_line_height(Object* object, EditData& data)
{
    int32_t height = 0;
    if (!scan_data(data, kScanLineHeight, &height) || height < 1)
        return;
    data.line_height = height;
    TagItem tags[] = {{LISTGA_RowHeight, static_cast<uintptr_t>(height)}, {TagEnd, 0}};
    SetMsg message{OM_SET, tags, data.context};
    DoSuperMethodA(edit_class(), object, reinterpret_cast<Msg*>(&message));
    keep_cursor_in_view(object, data);
}

// ---- Styles -------------------------------------------------------------------------------

const EditStyle& table_entry(const EditData& data, int32_t style)
{
    switch (style) {
    case kStyleSelection:
        return data.styles[0];
    case kStyleCommandLine:
        return data.styles[1];
    case kStyleProtected:
        return data.styles[3];
    case kStyleMarked:
        return data.styles[4];
    default:
        return data.styles[2];
    }
}

// ---- Bracket and comment matching ---------------------------------------------------------

struct LineText {
    const char* text;
    int32_t length;
};

// A line's text as matching reads it: the cursor line from the work line.
LineText line_text(Object* object, EditData& data, int32_t index)
{
    if (index == data.cursor_line && (data.flags & kCommandLine) == 0)
        return {data.work, data.work_length};
    const EditLine* record = line(object, data, index);
    if (record == nullptr || record->text == nullptr)
        return {"", 0};
    return {record->text, record->length};
}

// What the character under the cursor matches: the marker it belongs to (a bracket, or
// a comment's opener or closer) and the marker's partner.
struct Matching {
    const char* self;
    const char* partner;
    int32_t width; // of both markers
    int32_t start; // column where the cursor's marker starts
    int32_t land;  // the cursor's place in the partner's marker: its own character
    bool forward;
};

bool marker_at(const LineText& line, int32_t column, const char* marker, int32_t width)
{
    return column >= 0 && column + width <= line.length &&
           std::memcmp(line.text + column, marker, static_cast<size_t>(width)) == 0;
}

bool matching_at(const LineText& line, int32_t column, Matching* matching)
{
    struct Pair {
        char character;
        const char* self;
        const char* partner;
        bool forward;
    };
    static constexpr Pair kPairs[] = {
        {'(', "(", ")", true},  {')', ")", "(", false},  {'[', "[", "]", true},
        {']', "]", "[", false}, {'{', "{", "}", true},   {'}', "}", "{", false},
        {'`', "`", "'", true},  {'\'', "'", "`", false},
    };
    const char c = line.text[column];
    for (const Pair& pair : kPairs) {
        if (pair.character == c) {
            *matching = {pair.self, pair.partner, 1, column, 0, pair.forward};
            return true;
        }
    }
    if (c != '/' && c != '*')
        return false;
    // The marker's other character after or before it; an opener is taken first.
    static constexpr char kOpener[] = "/*";
    static constexpr char kCloser[] = "*/";
    const int32_t land_in_closer = c == '*' ? 0 : 1;
    const int32_t land_in_opener = c == '/' ? 0 : 1;
    const int32_t opener_start = column - land_in_opener;
    if (marker_at(line, opener_start, kOpener, 2)) {
        *matching = {kOpener, kCloser, 2, opener_start, land_in_closer, true};
        return true;
    }
    const int32_t closer_start = column - land_in_closer;
    if (marker_at(line, closer_start, kCloser, 2)) {
        *matching = {kCloser, kOpener, 2, closer_start, land_in_opener, false};
        return true;
    }
    return false;
}

// Walks the text from the cursor's marker, counting its like (+1) and its partner (-1),
// to where the count comes back to 0; false when the text ends first. Markers do not
// span lines; empty lines hold none.
bool find_partner(Object* object, EditData& data, const Matching& m, int32_t* found_line,
                  int32_t* found_column)
{
    int32_t depth = 0;
    const int32_t step = m.forward ? 1 : -1;
    for (int32_t index = data.cursor_line; index >= 0 && index < data.line_count; index += step) {
        const LineText text = line_text(object, data, index);
        int32_t column = index == data.cursor_line ? m.start
                         : m.forward               ? 0
                                                   : text.length - m.width;
        while (m.forward ? column < text.length : column >= 0) {
            if (marker_at(text, column, m.self, m.width)) {
                ++depth;
            } else if (marker_at(text, column, m.partner, m.width)) {
                if (--depth == 0) {
                    *found_line = index;
                    *found_column = column + m.land;
                    return true;
                }
            } else {
                column += step;
                continue;
            }
            column += step * m.width;
        }
    }
    return false;
}

// ---- Commands -----------------------------------------------------------------------------

int32_t close_scanner(Object* object, EditData& data)
{
    unload_scanner(object, data);
    rescan_all(object, data);
    apply_line_height(object, data);
    return 0;
}

[[nodiscard]] int32_t open_scanner(Object* object, EditData& data)
{
    if (data.scanner != nullptr)
        close_scanner(object, data);
    if (!load_scanner(object, data, argument_text(data, 1))) {
        data.error_text = "Unable to open scanner";
        return -1;
    }
    rescan_all(object, data);
    apply_line_height(object, data);
    return 0;
}

[[nodiscard]] int32_t setup_scanner(Object* object, EditData& data)
{
    if (data.scanner != nullptr)
        entry<EditSetupScannerFunc>(data, kSetupScanner)(object, &data);
    rescan_all(object, data);
    return 0;
}

int32_t match(Object* object, EditData& data)
{
    if (data.scanner != nullptr && data.scanner_entries[kScanMatch] != nullptr &&
        entry<EditScanMatchFunc>(data, kScanMatch)(object, &data) == 0)
        return 0;
    const LineText text = line_text(object, data, data.cursor_line);
    Matching matching{};
    if (data.cursor_column >= text.length || !matching_at(text, data.cursor_column, &matching))
        return 1;
    int32_t found_line = 0;
    int32_t found_column = 0;
    if (!find_partner(object, data, matching, &found_line, &found_column))
        return 1;
    flush(object, data);
    go_to(object, data, found_line, found_column);
    return 0;
}

constexpr EditCommand kScannerCommands[] = {
    {"open_scanner", 1, kCommandInCommandLine, open_scanner},
    {"close_scanner", 0, kCommandInCommandLine, close_scanner},
    {"setup_scanner", 0, kCommandInCommandLine, setup_scanner},
    {"match", 0, 0, match},
};

}

std::span<const EditCommand> scanner_commands() noexcept
{
    return kScannerCommands;
}

EditStyle style_entry(EditData& data, int32_t style)
{
    if (data.scanner != nullptr) {
        EditStyle answer{};
        if (entry<EditGetElementStyleFunc>(data, kGetElementStyle)(
                data.self, &data, style, &answer.text_pen, &answer.back_pen, &answer.font) == 0)
            return answer;
    }
    return table_entry(data, style);
}

TextFont* style_font(EditData& data, int32_t style)
{
    TextFont* font = style_entry(data, style).font;
    return font != nullptr ? font : data.font;
}

void scanner_scan_line(Object* object, EditData& data, EditLine& record)
{
    if (data.scanner != nullptr)
        entry<EditScanLineFunc>(data, kScanLine)(object, &data, &record);
}

bool scan_data(EditData& data, int32_t query, int32_t* value)
{
    if (data.scanner != nullptr &&
        entry<EditGetScanDataFunc>(data, kGetScanData)(data.self, &data, query, value) == 0)
        return true;
    if (query != kScanLineHeight)
        return false;
    *value = data.font != nullptr ? data.font->tf_YSize + 2 : data.line_height;
    return true;
}

void rescan_all(Object* object, EditData& data)
{
    for (int32_t i = 0; i < data.line_count; ++i)
        if (EditLine* record = line(object, data, i))
            scan_line(object, data, *record);
    rescan_work(object, data);
    update_widest_line(object, data);
    data.redraw_flags |= kRedrawAll;
}

void unload_scanner(Object* object, EditData& data)
{
    if (data.scanner == nullptr)
        return;
    // Forgotten first: nothing that the closing scanner sets off calls into it again.
    auto* module = static_cast<Module*>(data.scanner);
    const auto close = entry<EditCloseScannerFunc>(data, kCloseScanner);
    data.scanner = nullptr;
    std::fill(std::begin(data.scanner_entries), std::end(data.scanner_entries), nullptr);
    close(object, &data);
    CloseModuleA(module);
}
}
