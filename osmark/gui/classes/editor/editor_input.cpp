// The editor's input: key presses, characters, mouse buttons, clicks in a row, moves with
// a button held and the wheel become key strings whose bound command lines run; a
// printable character without a binding is typed. And the default break test of the
// command language's loops: an Escape press waiting for the editor's window.

#include "gui/classes/editor/editor_internal.h"
#include "gui/classes/list_gadget_internal.h"

#include "osmark/gadget_input.h"
#include "osmark/key_codes.h"
#include "osmark/list_gadgets.h"
#include "osmark/messages.h"
#include "osmark/monitors.h"
#include "osmark/windows.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include <cstdlib>
#include <cstring>

namespace osmark::editor {

namespace {

// The qualifiers a key string carries: the locks are left out.
constexpr uint32_t kBindingQualifiers = QUALIFIER_SHIFT | QUALIFIER_CONTROL | QUALIFIER_ALT |
                                        QUALIFIER_LEFTBUTTON | QUALIFIER_MIDDLEBUTTON |
                                        QUALIFIER_RIGHTBUTTON;
// The keys of the qualifiers themselves: shift, control, alt, and their sides.
constexpr uint32_t kQualifierKeys[] = {0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
// Pointer travel between two presses that still count as clicks in a row.
constexpr int32_t kClickReach = 4;
constexpr uint32_t kMaximumClicks = 5;

// Presses in a row, for the multiple-click keys: one sequence for the process, as there
// is one pointer.
struct Clicks {
    Object* editor;
    uint32_t button; // MOUSECODE_*DOWN
    uint32_t seconds;
    uint32_t milliseconds;
    int32_t x;
    int32_t y;
    uint32_t count;
};

// What the editors' input keeps between messages, one for the process: the clicks in a
// row; the mouse buttons held over an editor, as qualifier bits (the messages of some
// platforms do not carry them); and whether a raw key ran a binding, so that the
// character the same press types is not typed as well. GUI thread only
// (gui/gui_thread.h), where the input comes.
struct InputState {
    Clicks clicks;
    uint32_t held_buttons;
    bool key_ran;
};

InputState& input_state()
{
    constinit static InputState state{};
    return state;
}

// Each group with either side set stands for the group, as the bindings name it ("s-" is
// either shift).
uint32_t either_side(uint32_t qualifiers)
{
    for (const uint32_t group : {QUALIFIER_SHIFT, QUALIFIER_CONTROL, QUALIFIER_ALT})
        if ((qualifiers & group) != 0)
            qualifiers |= group;
    return qualifiers;
}

constexpr uint32_t kButtons = QUALIFIER_LEFTBUTTON | QUALIFIER_MIDDLEBUTTON | QUALIFIER_RIGHTBUTTON;

// The command line bound to a key: the qualifiers as they came, then either side; a
// character's shift is part of the character, so a character is also looked up without
// it. A key of the keyboard is looked up without the mouse buttons last (a button seen
// held as the key comes, or its release still on its way).
const char* bound_line(EditData& data, uint32_t key, uint32_t qualifiers, bool raw,
                       bool keyboard = true)
{
    char text[kKeyStringSize];
    qualifiers &= kBindingQualifiers;
    const uint32_t sided = either_side(qualifiers);
    const uint32_t plain = raw ? sided : sided & ~QUALIFIER_SHIFT;
    const uint32_t tries[] = {qualifiers, sided, plain, keyboard ? plain & ~kButtons : plain};
    for (const uint32_t tried : tries) {
        key_string(key, tried, raw, text);
        if (const char* line = key_binding(data, text); line != nullptr)
            return line;
    }
    return nullptr;
}

int32_t list_position(Object* object, uint32_t tag)
{
    uintptr_t value = 0;
    GetAttr(tag, object, &value);
    return static_cast<int32_t>(value);
}

// What a line that input runs finds set: its context, the text box, the view as the
// list has it, the error flag cleared.
void prepare(Object* object, EditData& data, GadgetContext* context)
{
    data.context = context;
    update_text_box(object, data);
    if ((data.flags & kCommandLine) == 0) {
        data.top_line = list_position(object, LISTGA_Top);
        data.offset = list_position(object, LISTGA_Left);
    }
    data.visible_lines = list_position(object, LISTGA_Visible);
    data.flags &= ~kError;
}

void finish(Object* object, EditData& data, GadgetContext* saved)
{
    refresh(object, data);
    update_caret(object, data);
    data.context = saved;
}

bool is_printable(uint32_t character)
{
    return character >= 0x20 && character <= 0xFF && character != 0x7F;
}

// Types one character: in the command line directly; in the text as a group token, so
// that it is recorded into a macro, starts its undo group and is refused on a read-only
// line as typed text is.
void type_character(Object* object, EditData& data, GadgetContext* context, char character)
{
    if ((data.flags & kCommandLine) != 0) {
        GadgetContext* saved = data.context;
        prepare(object, data, context);
        type_text(object, data, &character, 1);
        finish(object, data, saved);
        return;
    }
    const char line[] = {'(', '\\', character, ')', '\0'};
    run_input_line(object, data, context, line);
}

bool near_last_click(const IDCMPMsg& event)
{
    const Clicks& clicks = input_state().clicks;
    return std::abs(event.im_MouseX - clicks.x) <= kClickReach &&
           std::abs(event.im_MouseY - clicks.y) <= kClickReach;
}

// The clicks in a row that a press makes (1 for a single press).
uint32_t count_clicks(Object* object, const IDCMPMsg& event)
{
    Clicks& clicks = input_state().clicks;
    const bool in_row = clicks.editor == object && clicks.button == event.im_Code &&
                        clicks.count > 0 && near_last_click(event) &&
                        DoubleClick(clicks.seconds, clicks.milliseconds, event.im_Seconds,
                                    event.im_Milliseconds) != 0;
    clicks = Clicks{object,
                    event.im_Code,
                    event.im_Seconds,
                    event.im_Milliseconds,
                    event.im_MouseX,
                    event.im_MouseY,
                    in_row ? clicks.count + 1 : 1};
    if (clicks.count > kMaximumClicks)
        clicks.count = 1;
    return clicks.count;
}

bool inside_text(const EditData& data, int32_t x, int32_t y)
{
    return x >= data.text_left && x < data.text_left + data.text_width && y >= data.text_top &&
           y < data.text_top + data.text_height;
}

// A press of a mouse button: its key, or the key of its clicks in a row when that one is
// bound.
void press(Object* object, EditData& data, GadgetContext* context, const IDCMPMsg& event)
{
    uint32_t key = KEYCODE_LEFTMOUSE;
    uint32_t clicks_key = KEYCODE_LEFTCLICKS;
    uint32_t button = QUALIFIER_LEFTBUTTON;
    if (event.im_Code == MOUSECODE_RIGHTDOWN) {
        key = KEYCODE_RIGHTMOUSE;
        clicks_key = KEYCODE_RIGHTCLICKS;
        button = QUALIFIER_RIGHTBUTTON;
    } else if (event.im_Code == MOUSECODE_MIDDLEDOWN) {
        key = KEYCODE_MIDDLEMOUSE;
        clicks_key = KEYCODE_MIDDLECLICKS;
        button = QUALIFIER_MIDDLEBUTTON;
    }
    input_state().held_buttons |= button;
    const uint32_t qualifiers = event.im_Qualifier | button;
    const uint32_t clicks = count_clicks(object, event);
    const char* line = nullptr;
    if (clicks > 1)
        line = bound_line(data, clicks_key + clicks - 2, qualifiers, true, false);
    if (line == nullptr)
        line = bound_line(data, key, qualifiers, true, false);
    if (line != nullptr)
        run_input_line(object, data, context, line);
}

void release(uint32_t code)
{
    InputState& input = input_state();
    if (code == MOUSECODE_LEFTUP)
        input.held_buttons &= ~QUALIFIER_LEFTBUTTON;
    else if (code == MOUSECODE_RIGHTUP)
        input.held_buttons &= ~QUALIFIER_RIGHTBUTTON;
    else if (code == MOUSECODE_MIDDLEUP)
        input.held_buttons &= ~QUALIFIER_MIDDLEBUTTON;
}

void wheel(Object* object, EditData& data, GadgetContext* context, const IDCMPMsg& event)
{
    // The distance is signed, in the high half of the code: away from the user is up.
    const auto distance = static_cast<int16_t>(event.im_Code >> 16);
    if (distance == 0)
        return;
    const char* line = bound_line(data, distance > 0 ? KEYCODE_WHEELUP : KEYCODE_WHEELDOWN,
                                  event.im_Qualifier & ~kButtons, true, false);
    if (line != nullptr)
        run_input_line(object, data, context, line);
}

bool is_qualifier_key(uint32_t key)
{
    for (const uint32_t qualifier_key : kQualifierKeys)
        if (key == qualifier_key)
            return true;
    return false;
}

void key_press(Object* object, EditData& data, GadgetContext* context, const IDCMPMsg& event)
{
    input_state().key_ran = false;
    if (is_qualifier_key(event.im_Code))
        return;
    const char* line = bound_line(data, event.im_Code, event.im_Qualifier, true);
    if (line == nullptr)
        return;
    input_state().key_ran = true;
    run_input_line(object, data, context, line);
}

void character(Object* object, EditData& data, GadgetContext* context, const IDCMPMsg& event)
{
    const bool typed_by_bound_key = input_state().key_ran;
    input_state().key_ran = false;
    // A key with control is bound as a raw key; its character is the raw key's.
    if (typed_by_bound_key || (event.im_Qualifier & QUALIFIER_CONTROL) != 0)
        return;
    if (const char* line = bound_line(data, event.im_Code, event.im_Qualifier, false);
        line != nullptr) {
        run_input_line(object, data, context, line);
        return;
    }
    if (is_printable(event.im_Code))
        type_character(object, data, context, static_cast<char>(event.im_Code));
}

void mouse_move(Object* object, EditData& data, GadgetContext* context, const IDCMPMsg& event)
{
    const uint32_t buttons = input_state().held_buttons | (event.im_Qualifier & kButtons);
    if (buttons == 0)
        return;
    if (const char* line =
            bound_line(data, KEYCODE_MOUSEMOVE, event.im_Qualifier | buttons, true, false);
        line != nullptr)
        run_input_line(object, data, context, line);
}

}

int32_t run_input_line(Object* object, EditData& data, GadgetContext* context, const char* line)
{
    GadgetContext* saved = data.context;
    prepare(object, data, context);
    const int32_t result = run_copy(object, data, line);
    finish(object, data, saved);
    return result;
}

uintptr_t editor_input(Object* object, EditData& data, Msg* message)
{
    auto* input = reinterpret_cast<gpInput*>(message);
    GadgetContext* context = input->gpi_Context;
    IDCMPMsg* event = input->gpi_IEvent;
    // Activated without an event (ActivateGadget): the caret shows where typing goes.
    if (event == nullptr) {
        GadgetContext* saved = data.context;
        prepare(object, data, context);
        finish(object, data, saved);
        return GMR_MEACTIVE;
    }
    switch (event->im_Class) {
    case IDCMP_KeyCode:
        key_press(object, data, context, *event);
        break;
    case IDCMP_Character:
        character(object, data, context, *event);
        break;
    case IDCMP_MouseMoved:
        mouse_move(object, data, context, *event);
        break;
    case IDCMP_MouseButton: {
        const uint32_t code = event->im_Code & 0xFFFF;
        if (code == MOUSECODE_WHEEL) {
            wheel(object, data, context, *event);
            break;
        }
        if (code != MOUSECODE_LEFTDOWN && code != MOUSECODE_RIGHTDOWN &&
            code != MOUSECODE_MIDDLEDOWN) {
            release(code);
            break;
        }
        update_text_box(object, data);
        // A press elsewhere ends the editor's activity and goes on to what it hit; a
        // press on the text while the command line is open is the command line's own.
        if (message->MethodID == GM_HANDLEINPUT &&
            !inside_text(data, event->im_MouseX, event->im_MouseY)) {
            input_state().held_buttons = 0;
            return GMR_REUSE;
        }
        press(object, data, context, *event);
        break;
    }
    default:
        break;
    }
    return GMR_MEACTIVE;
}

bool escape_waiting(Object*, EditData& data)
{
    if (data.context == nullptr || data.context->gc_Window == nullptr)
        return false;
    HWND window = data.context->gc_Window->win_Handle;
    MSG waiting{};
    // Only the first waiting key press is looked at, and taken only when it is Escape.
    if (PeekMessageW(&waiting, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) == FALSE ||
        waiting.wParam != VK_ESCAPE)
        return false;
    PeekMessageW(&waiting, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
    return true;
}

}
