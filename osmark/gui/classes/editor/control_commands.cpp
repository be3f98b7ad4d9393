// The control commands of the command language (`if`, `ifelse`, `while`, `repeat`,
// `source`) with their conditions, and `scanf`, which reads text from the cursor line.

#include "gui/classes/editor/editor_language.h"

#include "core/runtime/make_error.h"

#include "osmark/files.h"
#include "osmark/memory.h"
#include "osmark/strings.h"

#include <array>
#include <cctype>
#include <cstring>

namespace osmark::editor {

namespace {

// The character under the cursor, or 0 past the end of the line.
int32_t character_at_cursor(EditData& data)
{
    // Column 0 past the line's end and any column before it both give 0, so the character tests
    // below see a NUL there. The byte is widened as unsigned so that the <cctype> calls get a
    // value they accept.
    const EditLine& line = cursor_text(data);
    const int32_t column = data.cursor_column;
    return column >= 0 && column < line.length ? static_cast<unsigned char>(line.text[column]) : 0;
}

// "<", "=", ">" in any mix (any of them holding), and the first number in the text;
// equality when none of the three is there.
bool compare(int32_t value, const char* comparison)
{
    const bool less = std::strchr(comparison, '<') != nullptr;
    const bool equal = std::strchr(comparison, '=') != nullptr;
    const bool greater = std::strchr(comparison, '>') != nullptr;
    const char* digits = comparison;
    while (*digits != '\0' && std::isdigit(static_cast<unsigned char>(*digits)) == 0)
        ++digits;
    // Only the digits after any operator signs are read. For "<=10", less and equal are set and
    // number is 10, so the value 7 holds, 10 holds and 11 does not.
    const int32_t number = StrToLong(digits, nullptr, 0);
    if (!less && !equal && !greater)
        return value == number;
    return (less && value < number) || (equal && value == number) || (greater && value > number);
}

// A variable named by an argument: "name", "$name" or "$(name)"; NULL when there is none.
char* named_variable(EditData& data, const char* text)
{
    if (*text == '$')
        ++text;
    const size_t length = std::strlen(text);
    // The bracketed form needs both brackets, so "$(a)" looks up "a". A lone "(" falls through and
    // is looked up as it stands.
    if (length >= 2 && text[0] == '(' && text[length - 1] == ')') {
        char* name = string_of(text + 1, length - 2);
        if (name == nullptr)
            return nullptr;
        // The value is a block of the caller's. Every caller frees it with FreeStr.
        char* value = variable(data, name);
        FreeStr(name);
        return value;
    }
    return variable(data, text);
}

// condition[0] is 'c' and condition[1] picks the class. Anything else is compared as a character
// code, so "c<100" holds when the byte under the cursor is below 100. It also holds past the end
// of the line, where the byte reads as 0.
bool character_test(EditData& data, const char* condition)
{
    const int32_t c = character_at_cursor(data);
    switch (condition[1]) {
    case 'a':
        return std::isalnum(c) != 0;
    case 'l':
        return std::islower(c) != 0;
    case 'n':
        return std::isdigit(c) != 0;
    case 'u':
        return std::isupper(c) != 0;
    case 'b':
        return false;
    default:
        return compare(c, condition + 1);
    }
}

bool variable_test(EditData& data, const char* condition)
{
    char* value = named_variable(data, condition);
    // A missing variable sets the error text and tests false. condition_holds then turns "!name"
    // for a missing name into true, with the error text still set.
    if (value == nullptr) {
        data.error_text = "bad conditional";
        return false;
    }
    const bool holds = StrToLong(value, nullptr, 0) != 0;
    FreeStr(value);
    return holds;
}

bool test(Object* object, EditData& data, const char* condition)
{
    // Only the first character chooses the test. A variable whose name begins with one of these
    // letters can only be tested through its "$" form, which falls to the default case.
    switch (condition[0]) {
    case 'b':
        // The cursor counts as at the bottom on the last line or anywhere past it.
        return data.cursor_line >= data.line_count - 1;
    case 't':
        return data.cursor_line == 0;
    case 'l':
        return data.cursor_column == 0;
    case 'r':
        return data.cursor_column == cursor_text(data).length;
    case 'e':
        return (data.flags & kCommandLine) != 0;
    case 'i':
        return (data.flags & kOverwrite) == 0;
    case 's':
        return (data.flags & kSelection) != 0;
    case 'f':
        return (data.search_flags & kSearchCase) != 0;
    case 'm':
        flush(object, data);
        return (data.flags & kModified) != 0;
    case 'c':
        return character_test(data, condition);
    case 'x':
        // The column and line are compared counting from 1, so "x=1" holds with the cursor at
        // column 0.
        return compare(data.cursor_column + 1, condition + 1);
    case 'y':
        return compare(data.cursor_line + 1, condition + 1);
    default:
        return variable_test(data, condition);
    }
}

// The count of `repeat`.
int32_t repeat_count(EditData& data, const char* text)
{
    // A tab width of zero or less is taken as 1, which keeps the modulo below from dividing by
    // zero.
    const int32_t tab = data.tab_width > 0 ? data.tab_width : 1;
    const int32_t column = data.cursor_column;
    // Only the first two characters are checked, so "line" and "li" both count the lines above the
    // cursor.
    if (std::strncmp(text, "li", 2) == 0)
        return data.cursor_line + 1;
    if (std::strncmp(text, "cl", 2) == 0)
        return column;
    if (std::strncmp(text, "cr", 2) == 0)
        return cursor_text(data).length - column;
    if (std::strncmp(text, "lb", 2) == 0)
        return data.line_count - data.cursor_line;
    // This is the distance back to the previous tab stop. With a tab of 4, column 6 gives 2, and
    // column 8, already on a stop, gives a whole tab of 4.
    if (std::strncmp(text, "tl", 2) == 0)
        return column % tab != 0 ? column % tab : tab;
    if (std::strncmp(text, "tr", 2) == 0)
        return tab - column % tab;
    // A variable name wins over reading the text as a number. A count of zero or below makes
    // repeat run nothing.
    if (char* value = named_variable(data, text)) {
        const int32_t count = StrToLong(value, nullptr, 0);
        FreeStr(value);
        return count;
    }
    return StrToLong(text, nullptr, 0);
}

// ---- scanf --------------------------------------------------------------------------------

using CharacterSet = std::array<bool, 256>;

// "[set]", "[~set]" or "[^set]" after the bracket: the members; ranges "a-z" where the
// ends rise, any other '-' a member itself.
CharacterSet parse_set(const char* text)
{
    bool negated = false;
    if (*text == '~' || *text == '^') {
        negated = true;
        ++text;
    }
    // Without a closing ']' the set runs to the end of the text.
    const char* end = std::strchr(text, ']');
    const size_t count = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
    CharacterSet set{};
    const auto* characters = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = characters[i];
        // "a-z" adds the whole range. "z-a", or a '-' at either end, adds the '-' itself as a
        // member.
        if (c == '-' && i > 0 && i + 1 < count && characters[i - 1] < characters[i + 1]) {
            // The counter is unsigned int rather than unsigned char, so a range ending at 255
            // still stops.
            for (unsigned int member = characters[i - 1]; member <= characters[i + 1]; ++member)
                set[member] = true;
            continue;
        }
        set[c] = true;
    }
    if (negated)
        for (bool& member : set)
            member = !member;
    return set;
}

template <typename Member>
int32_t run_end(const EditLine& line, int32_t start, Member member)
{
    while (start < line.length && member(static_cast<unsigned char>(line.text[start])))
        ++start;
    return start;
}

template <typename Member>
int32_t run_start(const EditLine& line, int32_t column, Member member)
{
    // If the cursor is not on a member, the column is returned as it is. Otherwise it moves back
    // to the first member of the run: in "foo bar" with letters, column 5 gives 4.
    if (column >= line.length || !member(static_cast<unsigned char>(line.text[column])))
        return column;
    while (column > 0 && member(static_cast<unsigned char>(line.text[column - 1])))
        --column;
    return column;
}

int32_t skip_spaces(const EditLine& line, int32_t column)
{
    while (column < line.length && line.text[column] == ' ')
        ++column;
    return column;
}

// The piece [*start, *end) of the line that a format reads; false for an unknown format.
bool scan_piece(const EditLine& line, int32_t column, const char* format, bool from_item,
                int32_t* start, int32_t* end)
{
    const auto not_space = [](unsigned char c) { return c != ' '; };
    const auto letter = [](unsigned char c) { return std::isalpha(c) != 0; };
    const auto letter_or_digit = [](unsigned char c) { return std::isalnum(c) != 0; };
    const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
    switch (*format) {
    case 'c':
        *start = column;
        *end = column < line.length ? column + 1 : column;
        return true;
    case 'l':
    case 't':
        *start = from_item ? 0 : column;
        *end = line.length;
        return true;
    case 's':
    case 'w':
        *start = skip_spaces(line, from_item ? run_start(line, column, not_space) : column);
        *end = run_end(line, *start, not_space);
        return true;
    case 'a':
        *start = from_item ? run_start(line, column, letter) : column;
        *end = run_end(line, *start, letter);
        return true;
    case 'b':
    case 'n': {
        const bool digits = *format == 'n';
        *start = skip_spaces(line, column);
        if (from_item)
            *start =
                digits ? run_start(line, *start, digit) : run_start(line, *start, letter_or_digit);
        *end = digits ? run_end(line, *start, digit) : run_end(line, *start, letter_or_digit);
        return true;
    }
    case '[': {
        const CharacterSet set = parse_set(format + 1);
        const auto member = [&set](unsigned char c) { return set[c]; };
        *start = from_item ? run_start(line, column, member) : column;
        *end = run_end(line, *start, member);
        return true;
    }
    default:
        return false;
    }
}

}

bool condition_holds(Object* object, EditData& data, const char* condition)
{
    bool inverted = false;
    // Only one leading '!' is taken off. Anything after it goes to test as it stands.
    if (*condition == '!') {
        inverted = true;
        ++condition;
    }
    return test(object, data, condition) != inverted;
}

int32_t if_command(Object* object, EditData& data)
{
    const char* command = argument_text(data, 2);
    if (!condition_holds(object, data, argument_text(data, 1)))
        return 0;
    // run_copy hands run_line a copy because the tokenizer rewrites its line in place. A while
    // loop or repeat could not run the same argument twice without the copy. Each nested run also
    // adds a level toward kMaxDepth.
    return run_copy(object, data, command);
}

int32_t ifelse_command(Object* object, EditData& data)
{
    const char* when_true = argument_text(data, 2);
    const char* when_false = argument_text(data, 3);
    return run_copy(object, data,
                    condition_holds(object, data, argument_text(data, 1)) ? when_true : when_false);
}

int32_t while_command(Object* object, EditData& data)
{
    const char* condition = argument_text(data, 1);
    const char* command = argument_text(data, 2);
    // A failing body or a break ends the loop. The result is 0 either way. Without a break test
    // set, only the condition or a failing body ends it.
    while (condition_holds(object, data, condition)) {
        if (run_copy(object, data, command) != 0)
            break;
        if (break_requested(object, data)) {
            data.flags |= kError;
            break;
        }
    }
    return 0;
}

int32_t repeat_command(Object* object, EditData& data)
{
    const char* command = argument_text(data, 2);
    const int32_t count = repeat_count(data, argument_text(data, 1));
    for (int32_t turn = 0; turn < count; ++turn) {
        // The break test is skipped before the first turn, so a count of 1 never calls it.
        if (turn > 0 && break_requested(object, data)) {
            data.flags |= kError;
            break;
        }
        if (run_copy(object, data, command) != 0) {
            data.flags |= kError;
            break;
        }
    }
    return 0;
}

int32_t source_command(Object* object, EditData& data)
{
    // The buffer is one larger than the work line so that a whole work line plus its NUL fits.
    const int32_t size = data.work_capacity + 1;
    auto* buffer = static_cast<char*>(AllocVec(static_cast<uint32_t>(size)));
    if (buffer == nullptr)
        return -1;
    FileHandle* file = Open(argument_text(data, 1), FileModeRead);
    if (file == nullptr) {
        FreeVec(buffer);
        data.error_text = "File not found";
        return make_error(IoErrObjectNotFound);
    }
    bool tail = false;
    while (FGets(file, buffer, size) != nullptr) {
        // Like a loop, a file without end (a device) stops at the break test.
        if (break_requested(object, data)) {
            data.flags |= kError;
            break;
        }
        // A line longer than the work line is cut there: the rest of it comes in more
        // pieces, which are dropped rather than run as lines of their own.
        const bool cut_piece = tail;
        // A piece that fills the buffer counts as cut. With a work capacity of 80, an 80-character
        // piece is run and the piece after it is dropped.
        tail = static_cast<int32_t>(std::strlen(buffer)) == size - 1;
        // Lines starting with '#' are skipped as comments.
        if (cut_piece || buffer[0] == '#')
            continue;
        // Tabs become spaces because the tokenizer splits tokens only at spaces.
        StrRepChr(buffer, '\t', ' ');
        // The result of each line is not checked, so a failing line does not stop the rest of the
        // file.
        if (buffer[0] != '\0')
            run_line(object, data, buffer);
    }
    Close(file);
    FreeVec(buffer);
    return 0;
}

int32_t scanf_command(Object*, EditData& data)
{
    const char* format = argument_text(data, 1);
    // A leading '+' reads the whole item the cursor stands in, not just from the cursor on.
    const bool from_item = *format == '+';
    if (from_item)
        ++format;
    const EditLine& line = cursor_text(data);
    const int32_t column = data.cursor_column;
    int32_t start = 0;
    int32_t end = 0;
    // A column off the line or an unknown format gives an empty piece at 0. The result is then an
    // empty string, not NULL.
    if (column > line.length || column < 0 ||
        !scan_piece(line, column, format, from_item, &start, &end))
        start = end = 0;
    char* result = string_of(line.text + start, static_cast<size_t>(end - start));
    if (result != nullptr && *format == 't')
        StrStrip(result, 'B');
    // scan_result owns its text, so the previous result is freed before it is replaced.
    if (data.scan_result != nullptr)
        FreeStr(data.scan_result);
    data.scan_result = result;
    return result != nullptr ? 0 : -1;
}

}
