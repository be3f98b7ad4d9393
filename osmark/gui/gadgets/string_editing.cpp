// The text editing of string gadgets: one input message at a time edits the gadget's
// buffer (or, with an edit hook, a work copy that the hook then accepts or not), keeps
// cursor, count and selection anchor, and says when editing ends.
//
// The buffer holds MaxChars bytes, its terminator included; every edit keeps the text
// terminated and within the buffer, whatever the mode.

#include "gui/windows/windows_internal.h"

#include "osmark/clipboard.h"
#include "osmark/gadget_input.h"
#include "osmark/memory.h"
#include "osmark/monitors.h"
#include "osmark/raster_ports.h"
#include "osmark/strings.h"
#include "platform/user_input.h"
#include "gui/gui_thread.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kControl = QUALIFIER_CONTROL;
constexpr uint32_t kShift = QUALIFIER_SHIFT;

// The character codes character_key handles; the six editing commands among them (select all,
// copy, clear, undo, paste, cut) act only while the control qualifier is held, and are otherwise
// ignored without a redraw.
constexpr uint16_t kSelectAll = 1;
constexpr uint16_t kCopy = 3;
constexpr uint16_t kClear = 4;
constexpr uint16_t kBackspace = 8;
constexpr uint16_t kTab = 9;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kReturn = 13;
constexpr uint16_t kUndo = 0x15;
constexpr uint16_t kPaste = 0x16;
constexpr uint16_t kCut = 0x18;
constexpr uint16_t kEscape = 27;

// Action sets a step reports: the end keys finish editing and ask for reuse; Tab ends and moves
// activation to the next gadget, or to the previous one with shift; kChanged marks an edit or
// cursor move that the caller takes over and redraws.
constexpr uint32_t kEndKeys = SGA_END | SGA_REUSE | SGA_REDISPLAY;
constexpr uint32_t kTabKeys = SGA_USE | SGA_END | SGA_REDISPLAY | SGA_NEXTACTIVE;
constexpr uint32_t kShiftTabKeys = SGA_USE | SGA_END | SGA_REDISPLAY | SGA_PREVACTIVE;
constexpr uint32_t kChanged = SGA_USE | SGA_REDISPLAY;

// What one step edits: the gadget's own buffer and fields, or the work copy.
struct EditText {
    // Holds the invariants count < size, cursor <= count and anchor <= count. The selection is the
    // range between cursor and anchor, in either order, and is empty when they are equal.
    char* buffer = nullptr;
    uint32_t size = 0; // bytes, terminator included
    uint32_t cursor = 0;
    uint32_t count = 0;
    uint32_t anchor = 0;
};

// The presses of the left button, for double and triple clicks: one sequence for the
// process, as there is one pointer. GUI thread only (gui/gui_thread.h), where the input
// comes.
struct Clicks {
    // The time of the last left press and the number of presses in the current sequence.
    uint32_t seconds = 0;
    uint32_t milliseconds = 0;
    uint32_t count = 0;
};

Clicks& left_clicks()
{
    // Constant-initialised, so it needs no start-up code and is shared by every string gadget.
    constinit static Clicks clicks{};
    return clicks;
}

// The work buffer of a gadget that has a hook but none of its own.
std::vector<char>& spare_work_buffer()
{
    // Shared by every gadget that has an edit hook but no work buffer, and refilled with zeros at
    // that gadget's size on each step.
    static std::vector<char> buffer;
    return buffer;
}

bool is_overwrite(uint32_t modes)
{
    // Either mode makes typing replace the character at the cursor and keeps Backspace and Delete
    // from removing text.
    return (modes & (STREDIT_FIXEDFIELD | STREDIT_OVERWRITE)) != 0;
}

uint16_t word16(uint32_t value)
{
    // Clamps to the 16-bit position fields: 70000 becomes 65535.
    return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
}

// Clamps both ends to the count and moves the tail together with its terminator. For example,
// "abcd" with from 1 and to 3 moves "d\0" down to index 1 and leaves "ad" with a count of 2. The
// cursor is left to the caller.
void remove_range(EditText& text, uint32_t from, uint32_t to)
{
    from = std::min(from, text.count);
    to = std::min(to, text.count);
    if (to <= from)
        return;
    std::memmove(text.buffer + from, text.buffer + to, text.count - to + 1);
    text.count -= to - from;
}

bool has_selection(const EditText& text)
{
    return text.cursor != text.anchor;
}

// Cursor and anchor both collapse to the selection's start, which is where the removed text began.
void remove_selection(EditText& text)
{
    const uint32_t start = std::min(text.cursor, text.anchor);
    remove_range(text, start, std::max(text.cursor, text.anchor));
    text.cursor = start;
    text.anchor = start;
}

// Inserts as much of the characters as fits (the terminator keeps its byte).
uint32_t insert(EditText& text, const char* characters, uint32_t length)
{
    // Needs count < size, which every caller keeps, so the room cannot wrap. With size 8 and count
    // 6 the room is 1, so inserting three characters keeps only the first. The cursor is not
    // moved.
    const uint32_t room = text.size - 1 - text.count;
    length = std::min(length, room);
    std::memmove(text.buffer + text.cursor + length, text.buffer + text.cursor,
                 text.count - text.cursor + 1);
    std::memcpy(text.buffer + text.cursor, characters, length);
    text.count += length;
    return length;
}

// Whether the character is in a set, where "a-z" stands for the range.
bool in_set(const char* set, unsigned char character)
{
    // A range counts only when its low end is below its high end and the range does not end the
    // set. "z-a" and a trailing "a-" are taken as separate single characters, so the '-' in them
    // matches itself.
    for (const char* c = set; *c != '\0'; ++c) {
        const auto low = static_cast<unsigned char>(c[0]);
        if (c[1] == '-' && c[2] != '\0' && low < static_cast<unsigned char>(c[2])) {
            if (character >= low && character <= static_cast<unsigned char>(c[2]))
                return true;
            c += 2;
            continue;
        }
        if (character == low)
            return true;
    }
    return false;
}

// The numeric rules and character sets of insert mode; the character may change (a
// ',' is a '.' in a real number). False when it is refused.
bool accept(const StringSpecial& info, uint32_t modes, const EditText& text, char& character)
{
    // Integer mode takes digits and a sign only at the start. Real mode takes a sign at the start
    // or right after 'e'/'E', and at most one '.' and one exponent letter in the whole text.
    // Accept and Reject sets apply only in insert mode.
    const auto at = text.cursor;
    const char* buffer = text.buffer;
    const bool digit = character >= '0' && character <= '9';
    const bool sign = character == '-' || character == '+';
    if ((info.Modes & STRMODE_INTEGER) != 0) {
        if (!digit && !(sign && at == 0))
            return false;
    } else if ((info.Modes & STRMODE_REAL) != 0) {
        if (character == ',')
            character = '.';
        // The whole text, not just what lies before the cursor, so a second '.' typed anywhere is
        // refused.
        const std::string_view shown(buffer, text.count);
        const bool after_exponent = at > 0 && (buffer[at - 1] == 'e' || buffer[at - 1] == 'E');
        if (sign) {
            if (at != 0 && !after_exponent)
                return false;
        } else if (character == '.') {
            if (shown.find('.') != std::string_view::npos)
                return false;
        } else if (character == 'e' || character == 'E') {
            if (shown.find_first_of("eE") != std::string_view::npos)
                return false;
        } else if (!digit) {
            return false;
        }
    }
    if (!is_overwrite(modes)) {
        const auto byte = static_cast<unsigned char>(character);
        if (info.Reject != nullptr && in_set(info.Reject, byte))
            return false;
        if (info.Accept != nullptr && !in_set(info.Accept, byte))
            return false;
    }
    return true;
}

// The start of the word before the cursor (blanks before it skipped first).
uint32_t word_start(const EditText& text, uint32_t at)
{
    // For "ab cd" with at = 5 no blanks are skipped, and the walk stops after "cd" at 3. For at =
    // 3 it skips the blank, then stops after "ab" at 0.
    while (at > 0 && std::isspace(static_cast<unsigned char>(text.buffer[at - 1])) != 0)
        --at;
    while (at > 0 && std::isspace(static_cast<unsigned char>(text.buffer[at - 1])) == 0)
        --at;
    return at;
}

// Past the word at or after the cursor and the blank after it.
uint32_t word_end(const EditText& text, uint32_t at)
{
    // For "ab cd" with at = 0 the walk passes "ab" to 2, then steps over the blank to 3.
    while (at < text.count && std::isspace(static_cast<unsigned char>(text.buffer[at])) != 0)
        ++at;
    while (at < text.count && std::isspace(static_cast<unsigned char>(text.buffer[at])) == 0)
        ++at;
    if (at < text.count)
        ++at;
    return at;
}

// The editing step under way.
struct Step {
    // text is either the gadget's own buffer and fields or the hook's work copy, as set up in
    // EditStringGadget. redraw is cleared by steps that changed nothing or beeped without a hook.
    Step(Window* w, Gadget* g, StringSpecial* i) : window(w), gadget(g), info(i) {}
    Window* window;
    Gadget* gadget;
    StringSpecial* info;
    StringEditWork work{};
    EditText text;
    bool hook = false;
    bool redraw = true;
};

void beep(Step& step)
{
    // With a hook the beep is only requested; EditStringGadget sounds it after the hook returns,
    // if SGA_BEEP is still set.
    if (step.hook) {
        step.work.sew_Actions |= SGA_USE | SGA_BEEP;
        return;
    }
    DisplayBeep(step.window);
    step.redraw = false;
}

void copy_to_clip(const EditText& text)
{
    // With no selection the whole text is copied; cut relies on this when it clears everything.
    uint32_t from = std::min(text.cursor, text.anchor);
    uint32_t length = std::max(text.cursor, text.anchor) - from;
    if (length == 0) {
        from = 0;
        length = text.count;
    }
    const std::string copied(text.buffer + from, length);
    // A clipboard that cannot take the text keeps what it held; the key that copies
    // has no answer to give.
    (void)WriteTextToClip(nullptr, copied.c_str());
}

// The text of the clipboard, cut to the number in a numeric gadget and stripped.
std::string pasted_text(const StringSpecial& info)
{
    // The block returned by ReadClip is released with FreeVec once it has been copied.
    uint32_t size = 0;
    auto* block = static_cast<char*>(ReadClip(nullptr, ClipFormatText, &size));
    if (block == nullptr)
        return {};
    // The block need not be terminated: it is read to its size at most.
    std::string pasted(block, strnlen(block, size));
    FreeVec(block);
    char* end = nullptr;
    // A numeric gadget keeps only the prefix the number parser read: "12ab" becomes "12". Text it
    // cannot read at all becomes empty.
    if ((info.Modes & STRMODE_INTEGER) != 0) {
        StrToLong(pasted.c_str(), &end, 10);
        pasted.resize(static_cast<size_t>(end - pasted.c_str()));
    } else if ((info.Modes & STRMODE_REAL) != 0) {
        StrToDouble(pasted.c_str(), &end);
        pasted.resize(static_cast<size_t>(end - pasted.c_str()));
    }
    // StrStrip works in place on a terminated string, so it gets a writable, terminated copy.
    std::vector<char> stripped(pasted.begin(), pasted.end());
    stripped.push_back('\0');
    StrStrip(stripped.data(), 'B');
    return std::string(stripped.data());
}

void paste(Step& step)
{
    EditText& text = step.text;
    // The selection goes first, so pasted text replaces it.
    remove_selection(text);
    const std::string pasted = pasted_text(*step.info);
    if (!pasted.empty()) {
        const uint32_t start = text.cursor;
        const uint32_t added =
            insert(text, pasted.c_str(),
                   static_cast<uint32_t>(std::min<size_t>(pasted.size(), UINT32_MAX)));
        // Only the bytes that were actually inserted are checked. Any that are not printable
        // become blanks.
        for (uint32_t i = start; i < start + added; ++i) {
            if (std::isprint(static_cast<unsigned char>(text.buffer[i])) == 0)
                text.buffer[i] = ' ';
        }
    }
    // A numeric gadget is never left empty by a paste; it gets "0" instead. A size of 1 has room
    // only for the terminator, so the text stays empty there.
    if ((step.info->Modes & (STRMODE_INTEGER | STRMODE_REAL)) != 0 && text.count == 0 &&
        text.size > 1) {
        std::memcpy(text.buffer, "0", 2);
        text.count = 1;
    }
    text.anchor = text.cursor;
    step.work.sew_EditOp = EO_PASTE;
    step.work.sew_Actions |= kChanged;
}

void type(Step& step, char character)
{
    EditText& text = step.text;
    const uint32_t modes = step.work.sew_Modes;
    // In overwrite mode the cursor stays on the last character, and in fixed-field mode it may
    // stand past the end. With count 3 and the cursor at 2, overwrite replaces the character at 2
    // and keeps the cursor at 2.
    if (is_overwrite(modes)) {
        if (text.cursor < text.count) {
            text.buffer[text.cursor] = character;
            const uint32_t last = (modes & STREDIT_OVERWRITE) != 0 ? text.count - 1 : text.count;
            text.cursor = std::min(text.cursor + 1, last);
            step.work.sew_EditOp = EO_REPLACECHAR;
        } else if (text.count + 1 < text.size) {
            // At the end the character is appended, and the terminator moves on.
            text.buffer[text.count++] = character;
            text.buffer[text.count] = '\0';
            text.cursor = (modes & STREDIT_OVERWRITE) != 0 ? text.count - 1 : text.count;
            step.work.sew_EditOp = EO_INSERTCHAR;
        } else {
            step.work.sew_Code = static_cast<uint8_t>(character);
            beep(step);
            return;
        }
        text.anchor = text.cursor;
        step.work.sew_Actions |= kChanged;
        return;
    }
    // trial keeps cursor, anchor and count, and saved keeps the bytes, so a refused character can
    // undo the removal of the selection.
    EditText trial = text;
    std::vector<char> saved;
    if (has_selection(text)) {
        saved.assign(text.buffer, text.buffer + text.count + 1);
        remove_selection(text);
    }
    // count + 1 >= size means the buffer has no byte left for another character.
    if (!accept(*step.info, modes, text, character) || text.count + 1 >= text.size) {
        // A refused character changes nothing, the selection neither.
        if (!saved.empty()) {
            std::memcpy(text.buffer, saved.data(), saved.size());
            text = trial;
        }
        step.work.sew_Code = static_cast<uint8_t>(character);
        beep(step);
        return;
    }
    insert(text, &character, 1);
    ++text.cursor;
    text.anchor = text.cursor;
    step.work.sew_EditOp = EO_INSERTCHAR;
    step.work.sew_Actions |= kChanged;
}

void end_keys(Step& step, uint16_t code)
{
    EditText& text = step.text;
    // With STRMODE_KEEPSELECTION the selection survives the end of editing.
    if ((step.info->Modes & STRMODE_KEEPSELECTION) == 0)
        text.anchor = text.cursor;
    step.work.sew_EditOp = EO_ENTER;
    if (code == kTab)
        step.work.sew_Actions |= (step.work.sew_Qualifier & kShift) != 0 ? kShiftTabKeys : kTabKeys;
    else
        step.work.sew_Actions |= kEndKeys;
}

void character_key(Step& step, uint16_t code)
{
    EditText& text = step.text;
    const bool control = (step.work.sew_Qualifier & kControl) != 0;
    const bool shift = (step.work.sew_Qualifier & kShift) != 0;
    const bool overwrite = is_overwrite(step.work.sew_Modes);
    switch (code) {
    case kSelectAll:
    case kCopy:
    case kClear:
    case kUndo:
    case kPaste:
    case kCut:
        if (!control) {
            step.redraw = false;
            return;
        }
        break;
    default:
        break;
    }
    switch (code) {
    case kSelectAll:
        text.cursor = text.count;
        text.anchor = 0;
        step.work.sew_EditOp = EO_MOVECURSOR;
        step.work.sew_Actions |= kChanged;
        return;
    case kCopy:
        copy_to_clip(text);
        step.redraw = false;
        return;
    case kClear:
        text.buffer[0] = '\0';
        text.cursor = text.anchor = text.count = 0;
        step.work.sew_EditOp = EO_CLEAR;
        step.work.sew_Actions |= kChanged;
        return;
    // Shift+Backspace moves back to the start and removes everything before the cursor. In
    // overwrite modes only the cursor moves.
    case kBackspace:
        if (text.cursor == 0) {
            step.redraw = false;
            return;
        }
        if (shift) {
            if (!overwrite)
                remove_range(text, 0, text.cursor);
            text.cursor = 0;
        } else {
            if (!overwrite)
                remove_range(text, text.cursor - 1, text.cursor);
            --text.cursor;
        }
        text.anchor = text.cursor;
        step.work.sew_EditOp = EO_DELBACKWARD;
        step.work.sew_Actions |= kChanged;
        return;
    case kTab:
    case kLineFeed:
    case kReturn:
    case kEscape:
        end_keys(step, code);
        return;
    case kUndo:
        // Restores up to size - 1 bytes of the undo buffer and clamps the saved cursor and anchor
        // to the restored length. Without an undo buffer nothing changes, and no action is
        // reported.
        if (step.info->UndoBuffer != nullptr) {
            const uint32_t length =
                static_cast<uint32_t>(strnlen(step.info->UndoBuffer, text.size - 1));
            std::memmove(text.buffer, step.info->UndoBuffer, length);
            text.buffer[length] = '\0';
            text.count = length;
            text.cursor = std::min<uint32_t>(step.info->UndoPos, length);
            text.anchor = std::min<uint32_t>(step.info->UndoAnchor, length);
            step.work.sew_EditOp = EO_UNDO;
            step.work.sew_Actions |= kChanged;
        }
        return;
    case kPaste:
        paste(step);
        return;
    // Without a selection, copy_to_clip has already taken the whole text, so clearing the text
    // cuts all of it.
    case kCut:
        copy_to_clip(text);
        if (has_selection(text)) {
            remove_selection(text);
        } else {
            text.buffer[0] = '\0';
            text.cursor = text.anchor = text.count = 0;
        }
        step.work.sew_EditOp = EO_CLEAR;
        step.work.sew_Actions |= kChanged;
        return;
    default:
        // Control codes below 0x20 that are not handled above, and codes above 0xFE, are ignored
        // without a redraw.
        if (code < 0x20 || code > 0xFE) {
            step.redraw = false;
            return;
        }
        type(step, static_cast<char>(code));
        return;
    }
}

void raw_key(Step& step, uint32_t key)
{
    EditText& text = step.text;
    const bool control = (step.work.sew_Qualifier & kControl) != 0;
    const bool shift = (step.work.sew_Qualifier & kShift) != 0;
    const bool overwrite = is_overwrite(step.work.sew_Modes);
    // In overwrite modes the cursor cannot pass the last character unless the text is empty.
    const uint32_t last = overwrite && text.count > 0 ? text.count - 1 : text.count;
    switch (key) {
    case VK_END:
        text.cursor = last;
        break;
    case VK_HOME:
        text.cursor = 0;
        break;
    case VK_LEFT:
        // With control the cursor moves by words, using word_start and word_end.
        text.cursor =
            control ? word_start(text, text.cursor) : (text.cursor > 0 ? text.cursor - 1 : 0);
        break;
    case VK_RIGHT:
        text.cursor = control ? word_end(text, text.cursor) : std::min(text.cursor + 1, last);
        break;
    case VK_DELETE:
        // Shift+Delete removes everything from the cursor to the end. In overwrite modes, Delete
        // without a selection removes nothing but still reports an edit.
        if (has_selection(text)) {
            remove_selection(text);
        } else if (!overwrite) {
            remove_range(text, text.cursor, shift ? text.count : text.cursor + 1);
        }
        text.anchor = text.cursor;
        step.work.sew_EditOp = EO_DELFORWARD;
        step.work.sew_Actions |= kChanged;
        return;
    default:
        step.redraw = false;
        return;
    }
    // Moves without shift collapse the selection. With shift the anchor stays where it was, so the
    // selection grows or shrinks.
    text.cursor = std::min(text.cursor, text.count);
    if (!shift)
        text.anchor = text.cursor;
    step.work.sew_EditOp = EO_MOVECURSOR;
    step.work.sew_Actions |= kChanged;
}

// The character position of a window x in the text.
uint32_t position_at(Step& step, int32_t x)
{
    const Gadget* gadget = step.gadget;
    const StringSpecial& info = *step.info;
    const EditText& text = step.text;
    // Text starts at the gadget's left edge plus its margin, and DispPos is the first character
    // shown.
    const int32_t start = gadget->gg_LeftEdge + info.MarginX;
    const auto first = static_cast<uint32_t>(std::max<int32_t>(info.DispPos, 0));
    uint32_t position = 0;
    // TextFit counts how many characters from the first shown one fit between the text start and
    // x. The gadget's font is set only for the measurement, and the port's font is put back
    // afterwards.
    if (x > start) {
        RastPort* port = step.window->win_OwnRPort;
        TextFont* saved = GetFont(port);
        if (info.Font != nullptr)
            SetFont(port, info.Font);
        const int32_t available = first < text.count ? static_cast<int32_t>(text.count - first) : 0;
        position = first + static_cast<uint32_t>(
                               std::max(0, TextFit(port, text.buffer + std::min(first, text.count),
                                                   available, x - start)));
        SetFont(port, saved);
    } else {
        // A point left of the text start gives the character before the first one shown, so a drag
        // to the left reaches text scrolled out of view.
        position = first > 0 ? first - 1 : 0;
    }
    const uint32_t last =
        is_overwrite(step.work.sew_Modes) && text.count > 0 ? text.count - 1 : text.count;
    return std::min(position, last);
}

bool inside(const Gadget* gadget, int32_t x, int32_t y)
{
    // The right and bottom edges count as inside.
    return x >= gadget->gg_LeftEdge && x <= gadget->gg_LeftEdge + gadget->gg_Width &&
           y >= gadget->gg_TopEdge && y <= gadget->gg_TopEdge + gadget->gg_Height;
}

void mouse_press(Step& step, const IDCMPMsg& message)
{
    EditText& text = step.text;
    Clicks& clicks = left_clicks();
    // A press counts as a further click when the previous press is close enough in time by
    // DoubleClick; otherwise a new sequence starts at 1.
    const bool again =
        clicks.count > 0 && DoubleClick(clicks.seconds, clicks.milliseconds, message.im_Seconds,
                                        message.im_Milliseconds) != 0;
    clicks = Clicks{message.im_Seconds, message.im_Milliseconds, again ? clicks.count + 1 : 1};
    const uint32_t at = position_at(step, message.im_MouseX);
    // A double click selects the word under the pointer and the blanks after it. In "ab cd", a
    // click at 4 walks back to 3, then word_end gives 5.
    if (clicks.count == 2) {
        uint32_t start = at;
        if (start < text.count && std::isspace(static_cast<unsigned char>(text.buffer[start])) != 0)
            start = word_start(text, start);
        while (start > 0 && std::isspace(static_cast<unsigned char>(text.buffer[start - 1])) == 0)
            --start;
        text.anchor = start;
        text.cursor = word_end(text, start);
        // The blanks after the word belong to it.
        while (text.cursor < text.count &&
               std::isspace(static_cast<unsigned char>(text.buffer[text.cursor])) != 0)
            ++text.cursor;
    } else if (clicks.count >= 3) {
        // A triple click selects everything. The count is reset, so the next press starts a new
        // sequence.
        text.anchor = 0;
        text.cursor = text.count;
        clicks.count = 0;
    } else {
        text.cursor = at;
        // With a hook a single click moves only the cursor, and the anchor is left as it was.
        if (!step.hook)
            text.anchor = text.cursor;
    }
    step.work.sew_EditOp = EO_MOVECURSOR;
    step.work.sew_Actions |= kChanged;
}

void mouse_move(Step& step, const IDCMPMsg& message)
{
    // A drag right after a double click keeps the word it selected.
    if (left_clicks().count >= 2) {
        step.redraw = false;
        return;
    }
    step.text.cursor = position_at(step, message.im_MouseX);
    step.work.sew_EditOp = EO_MOVECURSOR;
    step.work.sew_Actions |= kChanged;
}

void store(Step& step, EditText& own)
{
    StringSpecial& info = *step.info;
    // The fields are 16-bit, so the positions are clamped by word16.
    info.BufferPos = word16(own.cursor);
    info.NumChars = word16(own.count);
    info.Anchor = word16(own.anchor);
}

// False when the gadget closed the window as it went inactive: nothing of the window or
// the gadget is touched then.
bool end_activity(Step& step)
{
    // Only custom gadgets are told they go inactive, and the close watch catches a window closed
    // by that call.
    if (osmark::windows::is_custom(step.gadget)) {
        const osmark::windows::CloseWatch watch(step.window);
        gpGoInactive inactive{GM_GOINACTIVE, nullptr, 0};
        osmark::windows::send_gadget_method(step.window, step.gadget,
                                            reinterpret_cast<Msg*>(&inactive));
        if (watch.closed())
            return false;
    }
    step.gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
    DisplayCaret(0);
    return true;
}

void fill_result(uintptr_t* result, const Step& step)
{
    if (result == nullptr)
        return;
    // The result has three slots: the character code, the action flags and the gadget.
    result[0] = step.work.sew_Code;
    result[1] = step.work.sew_Actions;
    result[2] = reinterpret_cast<uintptr_t>(step.gadget);
}

}

extern "C" {

// Returns 0 when the message is not for this gadget or the gadget has no usable buffer. It returns
// -1 while editing goes on or when the window was closed, 1 when editing ended, and 2 when it
// ended on Escape without a hook or with SGA_REUSE from a hook.
OSMARK_API int32_t EditStringGadget(Window* window, Gadget* gadget, IDCMPMsg* message,
                                    uintptr_t* result) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || gadget == nullptr || message == nullptr)
        return 0;
    auto* info = static_cast<StringSpecial*>(gadget->gg_SpecialInfo);
    if (info == nullptr || info->Buffer == nullptr || info->MaxChars < 1)
        return 0;
    const bool press =
        message->im_Class == IDCMP_MouseButton && message->im_Code == MOUSECODE_LEFTDOWN;
    const bool drag = message->im_Class == IDCMP_MouseMoved &&
                      (message->im_Qualifier & QUALIFIER_LEFTBUTTON) != 0;
    const bool key = message->im_Class == IDCMP_Character || message->im_Class == IDCMP_KeyCode;
    if (!key && !press && !drag)
        return 0;
    // A press outside the gadget is left to the caller.
    if (press && !inside(gadget, message->im_MouseX, message->im_MouseY))
        return 0;

    // The hook gets a pointer to this copy, not to the caller's message.
    IDCMPMsg copy = *message;
    Step step{window, gadget, info};
    const auto size = static_cast<uint32_t>(info->MaxChars);
    // The fields are never trusted beyond the buffer.
    EditText own{info->Buffer, size, 0, 0, 0};
    // The count is the smaller of NumChars and the text's real length within size - 1 bytes. With
    // MaxChars 10, NumChars 20 and "hello", the count is 5. Writing the terminator there cuts any
    // text beyond a NumChars that is too short.
    own.count =
        std::min<uint32_t>(info->NumChars, static_cast<uint32_t>(strnlen(info->Buffer, size - 1)));
    info->Buffer[own.count] = '\0';
    own.cursor = std::min<uint32_t>(info->BufferPos, own.count);
    own.anchor = std::min<uint32_t>(info->Anchor, own.count);
    step.hook = info->EditHook != nullptr;
    step.work.sew_Window = window;
    step.work.sew_Gadget = gadget;
    step.work.sew_StringInfo = info;
    step.work.sew_IEvent = &copy;
    step.work.sew_PrevBuffer = info->Buffer;
    step.work.sew_Modes = info->EditModes;
    step.work.sew_Qualifier = copy.im_Qualifier;
    step.work.sew_EditOp = EO_NOOP;
    // With a hook every edit is made in a work copy of the text and its terminator, and the
    // gadget's own buffer is untouched until the hook sets SGA_USE.
    if (step.hook) {
        char* work = info->WorkBuffer;
        if (work == nullptr) {
            spare_work_buffer().assign(size, '\0');
            work = spare_work_buffer().data();
        }
        std::memcpy(work, info->Buffer, own.count + 1);
        step.work.sew_WorkBuffer = work;
        step.text = EditText{work, size, own.cursor, own.count, own.anchor};
    } else {
        step.text = own;
    }

    uint32_t command = SGH_KEY;
    if (copy.im_Class == IDCMP_Character) {
        step.work.sew_Code = static_cast<uint16_t>(copy.im_Code);
        character_key(step, step.work.sew_Code);
    } else if (copy.im_Class == IDCMP_KeyCode) {
        step.work.sew_RawKey = copy.im_Code;
        raw_key(step, copy.im_Code);
    } else if (press) {
        command = SGH_CLICK;
        mouse_press(step, copy);
    } else {
        command = SGH_MOVE;
        mouse_move(step, copy);
    }
    // The hook reads the step's positions from these fields and may change them.
    step.work.sew_BufferPos = word16(step.text.cursor);
    step.work.sew_NumChars = word16(step.text.count);
    step.work.sew_Anchor = word16(step.text.anchor);

    if (!step.hook) {
        // Without a hook the edits were made in the gadget's buffer, so only the fields are
        // written back.
        store(step, step.text);
        const uint32_t actions = step.work.sew_Actions;
        // Ending first deactivates the gadget, which may close the window, and only then fills the
        // result and renders.
        if ((actions & SGA_END) != 0) {
            if (!end_activity(step))
                return -1;
            fill_result(result, step);
            __RenderStringContainer(window, gadget);
            return step.work.sew_Code == kEscape ? 2 : 1;
        }
        if (step.redraw)
            __RenderStringContainer(window, gadget);
        return -1;
    }

    const osmark::windows::CloseWatch watch(window);
    CallHookA(info->EditHook, &step.work, &command);
    // A hook may close the window (through a message it posts, say): its gadget may have
    // gone with it, and nothing of either is touched after.
    if (watch.closed())
        return -1;
    const uint32_t actions = step.work.sew_Actions;
    if ((actions & SGA_USE) != 0) {
        // What the hook leaves is taken only as far as the buffer holds it.
        const uint32_t length = static_cast<uint32_t>(strnlen(step.work.sew_WorkBuffer, size - 1));
        std::memmove(info->Buffer, step.work.sew_WorkBuffer, length);
        info->Buffer[length] = '\0';
        info->NumChars = word16(std::min<uint32_t>(step.work.sew_NumChars, length));
        info->BufferPos = word16(std::min<uint32_t>(step.work.sew_BufferPos, length));
        info->Anchor = word16(std::min<uint32_t>(step.work.sew_Anchor, length));
        // After a key step that is used, the work buffer is emptied.
        if (command == SGH_KEY)
            step.work.sew_WorkBuffer[0] = '\0';
    }
    if ((actions & SGA_BEEP) != 0)
        DisplayBeep(window);
    int32_t answer = -1;
    if ((actions & SGA_END) != 0) {
        if (!end_activity(step))
            return -1;
        fill_result(result, step);
        // The hook chooses 2 by setting SGA_REUSE.
        answer = (actions & SGA_REUSE) != 0 ? 2 : 1;
    }
    if ((actions & SGA_REDISPLAY) != 0)
        __RenderStringContainer(window, gadget);
    return answer;
}
}
