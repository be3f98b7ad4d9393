// The column format of list gadgets ("W=100,MIN=20,S=1,P=R,...") and the text form of
// the column widths.

#include "gui/classes/list_gadget_attributes.h"
#include "osmark/strings.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

using osmark::list::ListData;

// Reads the comma-separated column format into one ListColumn and one ListCell per display column,
// and reads and writes the column widths as comma-separated text. parse_format counts the
// specifications and reallocates the shared block of cells and columns only when that count
// changes. It then copies each column's current values into a Spec, lets read_value change it
// keyword by keyword, and writes it back through store_spec, which clamps the width and sets the
// sort flag. apply_column_widths and column_widths_text work on the same arrays once they exist.
constexpr int32_t kDefaultMaxWidth = 1000;
constexpr int32_t kDefaultGap = 4;
// Every new cell starts with these flags. In read_preparse, C, L and R replace the whole word,
// which also drops the kEscapesOff bit, while H clears only that bit; store_spec then always ORs
// in kTextFlagsAlways.
constexpr uint32_t kDefaultTextFlags = 0x1014;
constexpr uint32_t kTextFlagsAlways = 0x4;
constexpr uint32_t kEscapesOff = 0x1000;

enum class Keyword {
    Min,
    Max,
    Width,
    Delta,
    Preparse,
    Sort,
    Column,
    Hidden,
    AutoSize
};

struct KeywordName {
    Keyword keyword;
    const char* long_name;
    const char* short_name;
};

// Tried in this order at each position, the long name of an entry before its short one.
constexpr std::array<KeywordName, 9> kKeywords = {{
    {Keyword::Min, "MINWIDTH", "MIN"},
    {Keyword::Max, "MAXWIDTH", "MAX"},
    {Keyword::Width, "WIDTH", "W"},
    {Keyword::Delta, "DELTA", "D"},
    {Keyword::Preparse, "PREPARSE", "P"},
    {Keyword::Sort, "SORT", "S"},
    {Keyword::Column, "COL", "C"},
    {Keyword::Hidden, "HIDDEN", "H"},
    {Keyword::AutoSize, "AUTOSIZE", "AS"},
}};

// A blank or tab may stand in for '=', so "MIN 20" reads like "MIN=20". The check also stops a
// longer word from matching a short name: in "WIDTH=5" the short name "W" is followed by 'I', so
// it does not match.
bool is_value_lead(char c)
{
    return c == '=' || c == ' ' || c == '\t';
}

// The length of name when the text starts with it (any case) and a '=', blank or tab
// follows; else 0.
size_t match_name(const char* text, const char* name)
{
    const size_t length = std::strlen(name);
    if (StrniCmp(text, name, static_cast<int32_t>(length)) != 0)
        return 0;
    return is_value_lead(text[length]) ? length : 0;
}

// Only the name is consumed. read_value skips the '=' or blanks after it. Because long names are
// tried first and a name must be followed by a value lead, "MINWIDTH=5" and "MIN=5" both give
// Keyword::Min.
bool match_keyword(const char*& cursor, Keyword& keyword)
{
    for (const KeywordName& entry : kKeywords) {
        size_t length = match_name(cursor, entry.long_name);
        if (length == 0)
            length = match_name(cursor, entry.short_name);
        if (length != 0) {
            cursor += length;
            keyword = entry.keyword;
            return true;
        }
    }
    return false;
}

// The cursor moves only when end lies past it. A field with no digits leaves the cursor where it
// is, and the caller's loop steps over the character.
int32_t read_number(const char*& cursor)
{
    char* end = nullptr;
    const int32_t value = StrToLong(cursor, &end, 0);
    if (end != nullptr && end > cursor)
        cursor = end;
    return value;
}

// One column's values while its specification is read.
struct Spec {
    ListColumn column;
    ListCell cell;
    // Starts false for every specification, so a column is marked LISTCOL_NOSORT unless its
    // specification holds a nonzero S.
    bool sortable;
};

// Exactly one character is consumed, even an unknown one, unless it ends the specification. So
// "P=RX" sets the right flags and leaves 'X' for the outer loop to skip.
void read_preparse(const char*& cursor, Spec& spec)
{
    switch (*cursor) {
    case 'C':
    case 'c':
        spec.cell.lce_TextFlags = 0x18;
        break;
    case 'L':
    case 'l':
        spec.cell.lce_TextFlags = 0x10;
        break;
    case 'R':
    case 'r':
        spec.cell.lce_TextFlags = 0x12;
        break;
    case 'H':
    case 'h':
        spec.cell.lce_TextFlags &= ~kEscapesOff;
        break;
    default:
        break;
    }
    if (*cursor != '\0' && *cursor != ',')
        ++cursor;
}

void read_value(const char*& cursor, Keyword keyword, Spec& spec, int32_t count)
{
    while (is_value_lead(*cursor))
        ++cursor;
    switch (keyword) {
    case Keyword::Min:
        spec.column.lc_MinWidth = read_number(cursor);
        break;
    case Keyword::Max:
        spec.column.lc_MaxWidth = read_number(cursor);
        break;
    case Keyword::Width:
        spec.column.lc_Width = read_number(cursor);
        break;
    case Keyword::Delta:
        spec.cell.lce_Gap = read_number(cursor);
        break;
    case Keyword::Preparse:
        read_preparse(cursor, spec);
        break;
    case Keyword::Sort:
        spec.sortable = read_number(cursor) != 0;
        break;
    case Keyword::Column: {
        const int32_t column = read_number(cursor);
        // The data column is clamped into 0..count-1. With three columns, "C=5" gives 2 and "C=-1"
        // gives 0.
        spec.cell.lce_DataColumn = column < 0 ? 0 : (column >= count ? count - 1 : column);
        break;
    }
    case Keyword::Hidden:
        if (read_number(cursor) != 0)
            spec.column.lc_Flags |= LISTCOL_HIDDEN;
        else
            spec.column.lc_Flags &= ~LISTCOL_HIDDEN;
        break;
    case Keyword::AutoSize:
        // Both words are compared case-insensitively; any other text is read as a number and cut
        // to 16 bits.
        if (StrniCmp(cursor, "OFF", 3) == 0) {
            spec.column.lc_AutoSize = LISTCOL_AUTOSIZEOFF;
            cursor += 3;
        } else if (StrniCmp(cursor, "NONE", 4) == 0) {
            spec.column.lc_AutoSize = LISTCOL_AUTOSIZEOFF;
            cursor += 4;
        } else {
            spec.column.lc_AutoSize = static_cast<uint16_t>(read_number(cursor));
        }
        break;
    }
}

// The minimum is tested first, so it wins only for widths below it. With min 20 and max 1000, a
// width of 5 becomes 20 and 1500 becomes 1000.
int32_t clamp_width(int32_t width, const ListColumn& column)
{
    if (width < column.lc_MinWidth)
        return column.lc_MinWidth;
    if (width > column.lc_MaxWidth)
        return column.lc_MaxWidth;
    return width;
}

// Runs once per specification after all its keywords are read, so the clamp uses the final MIN and
// MAX whatever order they came in.
void store_spec(Spec& spec, ListColumn& column, ListCell& cell)
{
    spec.column.lc_Width = clamp_width(spec.column.lc_Width, spec.column);
    spec.cell.lce_TextFlags |= kTextFlagsAlways;
    if (spec.sortable)
        spec.column.lc_Flags &= ~LISTCOL_NOSORT;
    else
        spec.column.lc_Flags |= LISTCOL_NOSORT;
    column = spec.column;
    cell = spec.cell;
}

// Counts commas plus one: "" gives 1 and "W=100,W=50" gives 2. Above LIST_MAXCOLUMNS the count is
// capped, and parse_format ignores the specifications past it.
int32_t count_specifications(const char* format)
{
    int32_t count = 1;
    for (const char* c = format; *c != '\0'; ++c) {
        if (*c == ',')
            ++count;
    }
    return count > LIST_MAXCOLUMNS ? LIST_MAXCOLUMNS : count;
}

// New cells and column records in one pool block (the cells first), with the defaults.
[[nodiscard]] bool allocate_columns(Object* object, ListData& data, int32_t count)
{
    // The columns live in the same block after the cells, so this one free releases both.
    if (data.cells != nullptr)
        FreeVecPooled(data.pool, data.cells);
    data.cells = nullptr;
    data.columns = nullptr;
    data.column_count = 0;
    // The block holds count cells followed by count column records; the columns pointer is set
    // just past the last cell.
    const auto bytes = static_cast<uint32_t>(count) * (sizeof(ListCell) + sizeof(ListColumn));
    void* block = data.pool != nullptr ? AllocVecPooled(data.pool, bytes) : nullptr;
    if (block == nullptr)
        return false;
    data.cells = static_cast<ListCell*>(block);
    data.columns = reinterpret_cast<ListColumn*>(data.cells + count);
    data.column_count = count;
    const Gadget& gadget = osmark::list::gadget_of(object);
    // The usable width is split evenly. A gadget 310 wide with margins of 4 and 4 and a scroller
    // of 16 gives (310-4-16-4)/2 = 143 for each of two columns.
    const int32_t width =
        (gadget.gg_Width - data.margin_left - data.vert_scroller_width - data.margin_right) / count;
    for (int32_t i = 0; i < count; ++i) {
        data.columns[i] = ListColumn{0, 0, kDefaultMaxWidth, width, LISTCOL_AUTOSIZEOFF};
        data.cells[i] = ListCell{};
        data.cells[i].lce_Gap = kDefaultGap;
        data.cells[i].lce_TextFlags = kDefaultTextFlags;
        data.cells[i].lce_DataColumn = i;
    }
    return true;
}

}

namespace osmark::list {

bool parse_format(Object* object, ListData& data, const char* format)
{
    if (format == nullptr)
        format = "";
    const int32_t count = count_specifications(format);
    // When the count is unchanged the arrays are reused. If allocation fails, allocate_columns has
    // already left the list with no columns.
    if (count != data.column_count && !allocate_columns(object, data, count))
        return false;
    const char* cursor = format;
    for (int32_t i = 0; i < count; ++i) {
        // The Spec starts from the stored values, so a reparse with the same count keeps every
        // value that the new text does not mention. After a reallocation it starts from the
        // defaults instead.
        Spec spec{data.columns[i], data.cells[i], false};
        while (*cursor != '\0' && *cursor != ',') {
            Keyword keyword{};
            if (match_keyword(cursor, keyword))
                read_value(cursor, keyword, spec, count);
            else
                ++cursor;
        }
        store_spec(spec, data.columns[i], data.cells[i]);
        // The text ran out before count specifications were read; the remaining columns keep their
        // values.
        if (*cursor == '\0')
            break;
        ++cursor;
    }
    return true;
}

void apply_column_widths(ListData& data, const char* text)
{
    if (text != nullptr) {
        const char* cursor = text;
        // Widths are read in base 10 and stored through the same clamp. Reading stops at the end
        // of the text or at the last column. Columns past the text keep their widths, so "100" on
        // three columns changes only the first.
        for (int32_t i = 0; i < data.column_count && *cursor != '\0'; ++i) {
            char* end = nullptr;
            const int32_t width = StrToLong(cursor, &end, 10);
            cursor = end != nullptr && end > cursor ? end : cursor;
            data.columns[i].lc_Width = clamp_width(width, data.columns[i]);
            // Each number is followed by one separator of any kind.
            if (*cursor != '\0')
                ++cursor;
        }
    }
    // Runs whether or not text was given: any call clears kStretch when kStretchUntouched is still
    // set.
    if ((data.flags & kStretchUntouched) != 0)
        data.flags &= ~(kStretch | kStretchUntouched);
}

const char* column_widths_text(const ListData& data)
{
    // Room for every column at its widest ("-2147483648" never occurs: negative widths
    // are written as 0) with its comma.
    static std::array<char, LIST_MAXCOLUMNS * 12 + 1> text{};
    size_t used = 0;
    text[0] = '\0';
    for (int32_t i = 0; i < data.column_count; ++i) {
        // Widths 100, -5 and 30 are written as "100,0,30". The buffer is static, so each call
        // overwrites the text of the previous one.
        const int32_t width = data.columns[i].lc_Width < 0 ? 0 : data.columns[i].lc_Width;
        const int written = std::snprintf(text.data() + used, text.size() - used,
                                          i == 0 ? "%d" : ",%d", static_cast<int>(width));
        // On truncation the text ends at the last number that fit whole.
        if (written < 0 || static_cast<size_t>(written) >= text.size() - used)
            break;
        used += static_cast<size_t>(written);
    }
    return text.data();
}

}
