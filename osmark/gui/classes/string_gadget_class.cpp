// "strgclass": a one-line text field over the string editor. The object's instance data
// starts with the StringSpecial that its special info points at, so EditStringGadget
// edits it as it edits a plain string gadget; the class adds the number modes, drawing,
// activation with undo, the value notifications and the right-click menu.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/windows/windows_internal.h"

#include "osmark/clipboard.h"
#include "osmark/fonts.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gui_msgs.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/memory.h"
#include "osmark/menus.h"
#include "osmark/pointers.h"
#include "osmark/regions.h"
#include "osmark/string_gadgets.h"
#include "osmark/strings.h"
#include "osmark/windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

extern "C" {
// One undo buffer for the whole process. fill_new points UndoBuffer here, and WorkBuffer at the
// next array, for every field whose MaxChars is below STRING_SHARED_BUFFER_SIZE. go_active copies
// the field's text into it, so it holds the text of whichever field was activated most recently.
OSMARK_API char __UndoBuffer[STRING_SHARED_BUFFER_SIZE];
OSMARK_API char __WorkBuffer[STRING_SHARED_BUFFER_SIZE];
}

// get_string_attribute answers STRINGA_FloatVal by copying sizeof(double) bytes through
// gm_Storage, so a double must not be wider than that word.
static_assert(sizeof(double) <= sizeof(uintptr_t), "get of a real writes it into the storage word");

namespace {

// What the string gadgets' input keeps, one for the process: the right-click menu, made
// again for every query, and whether a press in the active field started a selection by
// dragging, which lasts until the release. GUI thread only (gui/gui_thread.h), where the
// input comes.
struct StringGadgetInput {
    // Owned here. build_context_menu frees the previous menu before it builds a new one.
    // GM_POPUPCLOSED compares a chosen item's mi_Menu with this pointer, so that only items of
    // this menu run editing commands.
    Menu* context_menu;
    // Set by a left press inside the field and cleared by the release or by go_inactive. While it
    // is set, every mouse move is passed to the editor, which extends the selection.
    bool selecting;
};

StringGadgetInput& string_gadget_input()
{
    // constinit makes this a constant initialisation, with no dynamic initialiser to order against
    // other statics.
    constinit static StringGadgetInput input{nullptr, false};
    return input;
}

// Used when STRINGA_MaxChars is absent. The size counts the terminator, so the field holds 127
// characters.
constexpr int32_t kDefaultMaxChars = 128;
// The StringSpecial counts its size in a 16-bit word, terminator included.
constexpr int32_t kLargestMaxChars = 0x7FFF;
// Taken when a creation precision is negative, and when a set gives one out of range.
constexpr int32_t kDefaultPrecision = 6;
// Passed to ObtainPointer at creation when the gadget has no pointer of its own.
constexpr int32_t kTextPointer = -3;

// Defaults of fill_new when the pen tags are absent. The two selected pens are kept in the
// StringSpecial's Reserved[0] and Reserved[1].
constexpr Colour kDefaultTextColour = ColourSystem(0x12);
constexpr Colour kBackPen = ColourSystem(0x0F);
constexpr Colour kSelectedTextPen = ColourSystem(0x0E);
constexpr Colour kSelectedBackPen = ColourSystem(0x0D);
// Passed to __GhostArea when the field is drawn ghosted.
constexpr Colour kGhostColour = 0x1FFFFFFF;

// Image states of the frame render.
constexpr uint32_t kFrameNormal = 0;
// draw_field picks this state when the gadget is disabled, has no activation or is read-only. The
// hover state is used only when none of these hold.
constexpr uint32_t kFrameDisabled = 2;
constexpr uint32_t kFrameHover = 4;

// The menu's commands and the control keys that the editor knows them by.
enum MenuCommand : uintptr_t {
    // Used as menu IDs. run_command turns each into the key the editor knows it by. Separator rows
    // in build_context_menu also name kMenuUndo, but they skip past the point where the ID is set
    // and keep ID 0.
    kMenuUndo = 1,
    kMenuCut = 2,
    kMenuCopy = 3,
    kMenuPaste = 4,
    kMenuDelete = 5,
    kMenuSelectAll = 6
};
// Sent as a raw IDCMP_KeyCode, unlike the other commands, which go as IDCMP_Character with the
// control qualifier.
constexpr uint16_t kRawDelete = 0x2E;

using osmark::gadget_of;
using osmark::NotifyingGadget;

// Uses the string class record rather than a dispatcher's cl, so that helpers without cl reach the
// same instance data, whatever the object's own class.
StringGadgetData* string_data(Object* object)
{
    return static_cast<StringGadgetData*>(INST_DATA(osmark::built_in_classes().string, object));
}

bool is_read_only(const StringGadgetData& data)
{
    return (data.sgd_Flags & SGF_READONLY) != 0;
}

bool is_active(const Gadget* gadget)
{
    return (gadget->gg_Activation & GACT_ACTIVEGADGET) != 0;
}

// UndoBuffer is set only for fields smaller than the shared buffers. Larger fields have no undo,
// no select-on-hit and a NULL WorkBuffer.
bool has_undo(const StringSpecial& info)
{
    return info.UndoBuffer != nullptr;
}

using osmark::is_object;
using osmark::render_image;

// Reads 0 when GA_Look is not answered, since the storage starts at 0.
int32_t look_of(Object* object)
{
    uintptr_t look = 0;
    GetAttr(GA_Look, object, &look);
    return static_cast<int32_t>(look);
}

// ---- Text and numbers -----------------------------------------------------------------

// Characters the field holds: the editor keeps one byte of its size for the terminator.
uint32_t capacity(const StringSpecial& info)
{
    // For example, MaxChars 128 holds 127 characters, and MaxChars 1 (or less) holds none.
    return info.MaxChars > 1 ? static_cast<uint32_t>(info.MaxChars - 1) : 0;
}

// Truncates to capacity, then terminates and clamps cursor and anchor to the new length. memmove
// is used because fill_new passes the field's own Buffer as text. Example: MaxChars 5 and "hello!"
// give "hell" with NumChars 4.
void put_text(StringSpecial& info, const char* text)
{
    const size_t length = text != nullptr ? strnlen(text, capacity(info)) : 0;
    if (length > 0)
        std::memmove(info.Buffer, text, length);
    info.Buffer[length] = '\0';
    info.NumChars = static_cast<uint16_t>(length);
    info.BufferPos = std::min<uint16_t>(info.BufferPos, info.NumChars);
    info.Anchor = std::min<uint16_t>(info.Anchor, info.NumChars);
}

// 16 bytes hold the longest 32-bit number, "-2147483648", which is 11 characters plus the NUL.
std::string format_long(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    return text;
}

std::string format_double(const StringGadgetData& data, double value)
{
    // The first snprintf only measures. A negative (failed) or empty result yields an empty text.
    const int length = std::snprintf(nullptr, 0, "%.*lf", data.sgd_Precision, value);
    if (length <= 0)
        return {};
    // One byte more than the number: the zeros' trim may put a '0' back after a point.
    std::string text(static_cast<size_t>(length) + 2, '\0');
    std::snprintf(text.data(), text.size(), "%.*lf", data.sgd_Precision, value);
    // Only a fraction has zeros to lose: "100" stays a hundred.
    if ((data.sgd_Flags & SGF_REMOVEZEROS) != 0 && std::strchr(text.c_str(), '.') != nullptr)
        StrRmZeros(text.data(), 0);
    // The trim may have shortened the text, and the spare bytes are NULs, so the string is cut at
    // its first NUL.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The text's number as StrToLong reads it, but one beyond 32 bits (a field of eleven
// characters holds one: a slider's number field) is held to the nearest 32-bit value
// instead of wrapping round to an unrelated one.
int32_t text_long(const StringSpecial& info)
{
    char* end = nullptr;
    // StrToLong's own 32-bit value is returned unchanged whenever the magnitude check below finds
    // it in range.
    const int32_t value = StrToLong(info.Buffer, &end, 10);
    // Without an end there is nothing to measure the digits by, so the raw value stands.
    if (end == nullptr)
        return value;
    // StrToLong took blanks, a sign and blanks, then the digits that end at `end`.
    const char* digits = end;
    // Walks back from end over the digits to find where the number starts.
    while (digits != info.Buffer && digits[-1] >= '0' && digits[-1] <= '9')
        --digits;
    constexpr int64_t kBeyond = int64_t{1} << 32;
    int64_t magnitude = 0;
    for (const char* p = digits; p != end; ++p)
        magnitude = std::min(magnitude * 10 + (*p - '0'), kBeyond);
    // Only a '-' before the digits counts as a sign.
    const bool negative =
        std::memchr(info.Buffer, '-', static_cast<size_t>(digits - info.Buffer)) != nullptr;
    // A negative number may reach 2^31, which is INT32_MIN itself. Example: "-5000000000" has
    // magnitude 5000000000, which is over the limit, so INT32_MIN is returned.
    if (magnitude <= (negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX}))
        return value;
    return negative ? INT32_MIN : INT32_MAX;
}

double text_double(const StringSpecial& info)
{
    return StrToDouble(info.Buffer, nullptr);
}

// Clears both number bits, then sets mode. A mode of 0 leaves the field in text mode.
void set_number_mode(StringSpecial& info, uint32_t mode)
{
    info.Modes = (info.Modes & ~(STRMODE_INTEGER | STRMODE_REAL)) | mode;
}

// ---- Notification ---------------------------------------------------------------------

void notify_value(Object* object, GadgetContext* context, uintptr_t flags)
{
    const StringSpecial& info = string_data(object)->sgd_Special;
    // The tag passes a pointer to this local, which stays valid only for the duration of the
    // DoMethodA below.
    double real = 0;
    // The middle entry is filled by mode. The third entry is the terminator.
    TagItem tags[] = {{GA_ID, gadget_of(object)->gg_GadgetID}, {TagEnd, 0}, {TagEnd, 0}};
    if ((info.Modes & STRMODE_INTEGER) != 0) {
        // The 32-bit value is sign-extended into the tag word, so -1 arrives as all ones.
        tags[1] = {STRINGA_LongVal, static_cast<uintptr_t>(static_cast<intptr_t>(text_long(info)))};
    } else if ((info.Modes & STRMODE_REAL) != 0) {
        real = text_double(info);
        tags[1] = {STRINGA_FloatVal, reinterpret_cast<uintptr_t>(&real)};
    } else {
        tags[1] = {STRINGA_TextVal, reinterpret_cast<uintptr_t>(info.Buffer)};
    }
    // key_input passes UPDATE_INTERIM, and go_inactive passes 0 for the final value.
    UpdateMsg notify{OM_NOTIFY, tags, context, flags};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
}

// The work buffer keeps the text last told, so that a key that changed nothing tells
// nothing.
bool differs_from_told(const StringSpecial& info)
{
    // With no WorkBuffer (a large field), every edited key counts as a change and notifies.
    return info.WorkBuffer == nullptr || std::strcmp(info.WorkBuffer, info.Buffer) != 0;
}

void remember_told(StringSpecial& info)
{
    // Only fields smaller than the shared buffers have a WorkBuffer, so their text fits within the
    // copy's limit.
    if (info.WorkBuffer != nullptr)
        StrnCpy(info.WorkBuffer, info.Buffer, STRING_SHARED_BUFFER_SIZE - 1);
}

// ---- Layout ---------------------------------------------------------------------------

void compute_margins(Gadget* gadget, StringSpecial& info, int32_t look)
{
    const int32_t font_height = info.Font != nullptr ? info.Font->tf_YSize : 0;
    // Example: height 20 and font height 8 give a margin of 6. A font taller than the gadget gives
    // 0.
    const int32_t centred = std::max(0, (gadget->gg_Height - font_height) / 2);
    Image* render = render_image(gadget);
    // With no render image, the margins are a centred top and two pixels at the side.
    if (render == nullptr) {
        info.MarginY = static_cast<int16_t>(centred);
        info.MarginX = 2;
        return;
    }
    // A render that is not an image object leaves the margins as they were.
    if (!is_object(render))
        return;
    SizeBox contents{gadget->gg_LeftEdge, gadget->gg_TopEdge, gadget->gg_Width, gadget->gg_Height};
    SizeBox frame{};
    // Asks the frame which box it takes around the gadget's box. An answer of 0 keeps the old
    // margins.
    ImageFrameBoxMsg query{IM_FRAMEBOX, &contents, &frame, 0, 0, look};
    if (DoMethodA(reinterpret_cast<Object*>(render), reinterpret_cast<Msg*>(&query)) == 0)
        return;
    // The margin is how far the frame reaches left of the gadget's edge. Example: a gadget at x 10
    // with a frame at x 8 gives 2. A frame that starts inside the edge gives 0.
    info.MarginX = static_cast<int16_t>(std::max(0, gadget->gg_LeftEdge - frame.sb_Left));
    // With a font the text is centred. Only without one does the frame's top offset decide.
    const int32_t vertical =
        info.Font != nullptr ? centred : std::max(0, gadget->gg_TopEdge - frame.sb_Top);
    info.MarginY = static_cast<int16_t>(vertical);
}

// ---- Drawing --------------------------------------------------------------------------

// Keeps the first shown character within the text and the cursor in view.
void scroll_to_cursor(RastPort* port, const StringSpecial& info, const std::string& shown,
                      int32_t inner_width, int32_t& first)
{
    const auto count = static_cast<int32_t>(shown.size());
    const int32_t cursor = info.BufferPos;
    // A first character past the text or past the cursor restarts at 0. A first equal to the
    // cursor steps back one, so one character stays shown left of the caret.
    if (first > count || first > cursor)
        first = 0;
    else if (first == cursor)
        first = std::max(0, first - 1);
    const TextFont* font = GetFont(port);
    const int32_t average = font != nullptr ? font->tf_AvgWidth : 0;
    // The width needed is the width from first to the cursor plus the character under the cursor.
    // At the end of the text, the font's average width stands in for that character as room for
    // the caret.
    auto needed = [&] {
        const int32_t to_cursor = TextLength(port, shown.data() + first, cursor - first);
        const int32_t next = cursor < count ? TextLength(port, shown.data() + cursor, 1) : average;
        return to_cursor + next;
    };
    // Example: characters 8 pixels wide, inner width 50, cursor 10 and first 0 need 88. Scrolling
    // to first 4 still needs 56, and first 5 needs 48, so the loop stops at 5.
    while (first < cursor && needed() >= inner_width)
        ++first;
}

struct Palette {
    Colour text;
    Colour back;
    Colour selected_text;
    Colour selected_back;
};

Palette palette_of(const Gadget* gadget, const StringSpecial& info, int32_t base_look, bool& ghost)
{
    // The active pair of colours is taken while the field is active. The selected pens come from
    // Reserved.
    const bool active = is_active(gadget);
    Palette colours{active ? info.ActiveTextColour : info.TextColour,
                    active ? info.ActiveBackColour : info.BackColour,
                    static_cast<Colour>(info.Reserved[0]), static_cast<Colour>(info.Reserved[1])};
    if (base_look == 10) {
        // A field counts as enabled here only when it is not disabled and has some activation.
        const bool enabled = (gadget->gg_Flags & GFLG_DISABLED) == 0 && gadget->gg_Activation != 0;
        if (enabled) {
            colours.back = ColourSystem(5);
        } else {
            // This look shows a field that takes no input greyed instead of ghosted.
            colours.text = ColourSystem(0x11);
            colours.back = ColourSystem(0x0F);
            ghost = false;
        }
    }
    if (base_look == 20) {
        // This look overrides the selected pens with fixed values.
        colours.selected_text = 0xFFFFFF;
        colours.selected_back = 0;
    }
    return colours;
}

void draw_text_run(RastPort* port, const char* text, int32_t length, int32_t x, int32_t y)
{
    // Empty and negative runs draw nothing and leave the pen where it was.
    if (length <= 0)
        return;
    Move(port, x, y);
    Text(port, text, length);
}

// Draws the text from the first shown character; the caret's window x.
int32_t draw_text(RastPort* port, const Gadget* gadget, const StringSpecial& info,
                  const std::string& shown, int32_t first, const Palette& colours)
{
    const int32_t left = gadget->gg_LeftEdge + info.MarginX;
    const int32_t top = gadget->gg_TopEdge + info.MarginY;
    const int32_t inner_width = gadget->gg_Width - 2 * info.MarginX;
    const auto count = static_cast<int32_t>(shown.size());
    const TextFont* font = GetFont(port);
    const bool fits_height = font != nullptr && font->tf_YSize <= gadget->gg_Height;
    // The caret's index is held within the shown part.
    const int32_t cursor = std::clamp<int32_t>(info.BufferPos, first, count);
    const uint32_t justify = info.Modes & STRMODE_JUSTIFYMASK;
    const int32_t whole = TextLength(port, shown.data(), count);
    // Right and centre justification apply only when the text is shown from its start and fits
    // with two pixels to spare. Example: inner width 100 and text width 40 put right-justified
    // text at left + 58 and centred text at left + 30.
    if (justify != STRJUSTIFY_LEFT && first == 0 && whole <= inner_width - 2) {
        // Right: the text ends two pixels inside the right edge; centre: it sits in the
        // middle of the inner box.
        const int32_t x = justify == STRJUSTIFY_RIGHT ? left + inner_width - 2 - whole
                                                      : left + (inner_width - whole) / 2;
        if (fits_height)
            draw_text_run(port, shown.data(), count, x, top);
        return x + TextLength(port, shown.data(), cursor);
    }
    // A missing font, a font taller than the gadget, or nothing left to show draws no text, but
    // the caret's position is still returned.
    if (!fits_height || first >= count)
        return left + TextLength(port, shown.data() + first, cursor - first);
    // TextFit gives how many characters fit the inner width. A negative answer is treated as none.
    const int32_t length = TextFit(port, shown.data() + first, count - first, inner_width);
    const int32_t end = first + std::max(0, length);
    draw_text_run(port, shown.data() + first, end - first, left, top);
    // The selection is clamped to the drawn run, so only its visible part is painted.
    const int32_t from = std::clamp<int32_t>(std::min(info.Anchor, info.BufferPos), first, end);
    const int32_t to = std::clamp<int32_t>(std::max(info.Anchor, info.BufferPos), first, end);
    // A selection is painted only outside fixed-field mode, when selection is allowed, with left
    // justification, when it is not empty, and while the field is active or keeps its selection.
    const bool show_selection = (info.EditModes & STREDIT_FIXEDFIELD) == 0 &&
                                (info.Modes & STRMODE_NOSELECTION) == 0 &&
                                justify == STRJUSTIFY_LEFT && info.Anchor != info.BufferPos &&
                                (is_active(gadget) || (info.Modes & STRMODE_KEEPSELECTION) != 0);
    if (show_selection && to > from) {
        // The opaque mode makes the run paint its back pen. The mode goes back to transparent for
        // the rest of the drawing.
        SetDrMd(port, DrawModeOpaque);
        SetAPen(port, colours.selected_text);
        SetBPen(port, colours.selected_back);
        draw_text_run(port, shown.data() + from, to - from,
                      left + TextLength(port, shown.data() + first, from - first), top);
        SetDrMd(port, DrawModeTransparent);
    }
    return left + TextLength(port, shown.data() + first, cursor - first);
}

RastPort* drawing_port(const GadgetContext* context, RastPort* given)
{
    // With no context there is no port, and draw_field draws nothing.
    if (context == nullptr)
        return nullptr;
    // The window's port wins over the given one, which in turn wins over the context's port.
    if (context->gc_Window != nullptr && context->gc_Window->win_RPort != nullptr)
        return context->gc_Window->win_RPort;
    return given != nullptr ? given : context->gc_RPort;
}

void draw_field(Object* object, GadgetContext* context, RastPort* given)
{
    Gadget* gadget = gadget_of(object);
    RastPort* port = drawing_port(context, given);
    // Hidden fields, and ports whose lock reads 1, are not drawn.
    if (port == nullptr || (gadget->gg_Flags & GFLG_HIDDEN) != 0 || GetRPLock(port) == 1)
        return;
    StringGadgetData& data = *string_data(object);
    StringSpecial& info = data.sgd_Special;
    // The frame may be an image object of the caller's, and the pointer's overlay draws as
    // the pointer hides: either may close the window or dispose of the field, and the
    // drawing ends there.
    const NotifyingGadget held(context, object);
    const osmark::HiddenPointer hidden(context->gc_Window);
    if (held.gone())
        return;
    const int32_t look = look_of(object);
    // Ghosting starts from the disabled flag. A frame that answers IA_SupportsDisable, or look 10
    // with no input, turns it off.
    bool ghost = (gadget->gg_Flags & GFLG_DISABLED) != 0;
    if (Image* render = render_image(gadget); is_object(render)) {
        uint32_t state = kFrameNormal;
        if ((gadget->gg_Flags & GFLG_DISABLED) != 0 || gadget->gg_Activation == 0 ||
            is_read_only(data))
            state = kFrameDisabled;
        else if ((gadget->gg_Flags & GFLG_HOVER) != 0)
            state = kFrameHover;
        ImageDrawMsg draw{IM_DRAWFRAME, port, gadget->gg_LeftEdge, gadget->gg_TopEdge,
                          state,        look, gadget->gg_Width,    gadget->gg_Height};
        DoMethodA(reinterpret_cast<Object*>(render), reinterpret_cast<Msg*>(&draw));
        if (held.gone())
            return;
        // The storage is preset to the look before the query, and any nonzero answer turns the
        // ghosting off.
        uintptr_t supports = static_cast<uintptr_t>(static_cast<intptr_t>(look));
        GetAttr(IA_SupportsDisable, reinterpret_cast<Object*>(render), &supports);
        if (supports != 0)
            ghost = false;
    }
    const bool active = is_active(gadget);
    // The caret is hidden while the field is redrawn, and shown again once it has been moved.
    if (active)
        DisplayCaret(0);
    const int32_t base_look = GetBaseLook(look);
    // A mask character replaces each character with the mask, NumChars times.
    const std::string shown = data.sgd_MaskChar != 0
                                  ? std::string(info.NumChars, static_cast<char>(data.sgd_MaskChar))
                                  : std::string(info.Buffer, strnlen(info.Buffer, info.NumChars));
    // STRINGA_BufferPos and STRINGA_SelectPos store any value, so both are clamped to the text
    // before anything uses them.
    info.BufferPos = std::min<uint16_t>(info.BufferPos, static_cast<uint16_t>(shown.size()));
    info.Anchor = std::min<uint16_t>(info.Anchor, static_cast<uint16_t>(shown.size()));
    // The port's font is restored after the text is drawn, so the caller's port keeps its font.
    TextFont* saved_font = GetFont(port);
    if (info.Font != nullptr)
        SetFont(port, info.Font);
    const int32_t inner_width = gadget->gg_Width - 2 * info.MarginX;
    int32_t first = info.DispPos;
    scroll_to_cursor(port, info, shown, inner_width, first);
    // The scrolled first character is stored back, so the next drawing and the editor start from
    // it.
    info.DispPos = static_cast<int16_t>(first);
    SetDrMd(port, DrawModeTransparent);
    const Palette colours = palette_of(gadget, info, base_look, ghost);
    const RectangleBox inner{gadget->gg_LeftEdge + info.MarginX, gadget->gg_TopEdge + info.MarginY,
                             gadget->gg_LeftEdge + gadget->gg_Width - info.MarginX,
                             gadget->gg_TopEdge + gadget->gg_Height - info.MarginY};
    // The inner box is filled with the back colour before the text is drawn over it in transparent
    // mode.
    RectFill(port, &inner, colours.back);
    SetAPen(port, colours.text);
    const int32_t caret_x = draw_text(port, gadget, info, shown, first, colours);
    if (active && context != nullptr && context->gc_Window != nullptr) {
        // A caret owned by another window, or not yet created, is made for this window before it
        // is moved.
        if (__CaretInfo.ci_Owner != context->gc_Window || __CaretInfo.ci_Created == 0)
            SetTextCaret(context->gc_Window, context);
        MoveCaret(caret_x, gadget->gg_TopEdge + info.MarginY);
        DisplayCaret(1);
    }
    SetFont(port, saved_font);
    // The ghost pattern goes over the inner box after the text, so it covers the text too.
    if (ghost) {
        // It hides the pointer too.
        __GhostArea(port, inner.x0, inner.y0, inner.x1, inner.y1, kGhostColour);
        if (held.gone())
            return;
    }
    // The gadget text is printed at the gadget's corner only when neither label flag says it is a
    // string or an image label.
    if (gadget->gg_GadgetText != nullptr &&
        (gadget->gg_Flags & (GFLG_LABELSTRING | GFLG_LABELIMAGE)) == 0)
        PrintGText(port, static_cast<const GUIText*>(gadget->gg_GadgetText), gadget->gg_LeftEdge,
                   gadget->gg_TopEdge);
}

// ---- Attributes -----------------------------------------------------------------------

char* copy_set(const char* set)
{
    return set != nullptr ? AllocStr(0, set) : nullptr;
}

// Frees the old set, then stores a copy. A NULL set clears the field's set.
void replace_set(const char*& field, const char* set)
{
    FreeStr(const_cast<char*>(field));
    field = copy_set(set);
}

// The value is cut to 32 bits. The result says whether the stored colour changed, which makes a
// redraw.
bool set_colour(uint32_t& field, uintptr_t value)
{
    const auto colour = static_cast<uint32_t>(value);
    const bool changed = field != colour;
    field = colour;
    return changed;
}

bool set_word(uintptr_t& field, uintptr_t value)
{
    const bool changed = field != value;
    field = value;
    return changed;
}

// Reports whether the bit really changed. Callers in apply_string_tags ignore the result, so mode
// bits never cause a redraw.
bool set_mode_bit(uint32_t& modes, uint32_t bit, uintptr_t on)
{
    const uint32_t before = modes;
    modes = on != 0 ? (modes | bit) : (modes & ~bit);
    return modes != before;
}

struct Change {
    bool visible = false; // something drawn changed
    bool value = false;   // the text changed by a value attribute
    bool layout = false;  // the margins are to be computed again
};

void set_long(StringGadgetData& data, int32_t value, Change& change)
{
    StringSpecial& info = data.sgd_Special;
    // An integer field already showing the value is left alone and tells nothing. Through
    // text_long's clamping, a field showing "9999999999" already equals INT32_MAX.
    if ((info.Modes & STRMODE_INTEGER) != 0 && text_long(info) == value)
        return;
    set_number_mode(info, STRMODE_INTEGER);
    put_text(info, format_long(value).c_str());
    change.visible = change.value = true;
}

void set_double(StringGadgetData& data, const double* value, Change& change)
{
    StringSpecial& info = data.sgd_Special;
    if (value == nullptr)
        return;
    // Values within 1e-6 of the shown number count as unchanged.
    if ((info.Modes & STRMODE_REAL) != 0 && std::fabs(text_double(info) - *value) <= 1e-6)
        return;
    set_number_mode(info, STRMODE_REAL);
    put_text(info, format_double(data, *value).c_str());
    change.visible = change.value = true;
}

void set_text(StringGadgetData& data, const char* text, Change& change)
{
    StringSpecial& info = data.sgd_Special;
    const char* wanted = text != nullptr ? text : "";
    // An equal text changes nothing, not even the number mode, so a number field given its own
    // text stays a number field.
    if (StrCmp(info.Buffer, wanted) == 0)
        return;
    set_number_mode(info, 0);
    put_text(info, wanted);
    change.visible = change.value = true;
}

// Attributes that a set takes but an update (a notification from another object) not.
bool is_set_only(Tag tag)
{
    switch (tag) {
    case STRINGA_Font:
    case STRINGA_FrontPen:
    case STRINGA_BackPen:
    case STRINGA_ActiveFrontPen:
    case STRINGA_ActiveBackPen:
    case STRINGA_EditHook:
    case STRINGA_EditModes:
    case STRINGA_ReplaceMode:
    case STRINGA_FixedFieldMode:
    case STRINGA_Justification:
    case STRINGA_SelectedFrontPen:
    case STRINGA_SelectedBackPen:
        return true;
    default:
        return false;
    }
}

// The attributes that set and update take; creation has its own order for some.
Change apply_string_tags(Object* object, const TagItem* tags, bool update)
{
    Gadget* gadget = gadget_of(object);
    StringGadgetData& data = *string_data(object);
    StringSpecial& info = data.sgd_Special;
    Change change;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        const uintptr_t value = item->ti_Data;
        // An update skips the pens, the font and the editing modes. Value, position and size
        // attributes still apply.
        if (update && is_set_only(item->ti_Tag))
            continue;
        switch (item->ti_Tag) {
        case STRINGA_BufferPos:
            // The change is measured against the value cut to the field's width, so an equal low
            // half counts as no change.
            change.visible |= info.BufferPos != static_cast<uint16_t>(value);
            info.BufferPos = static_cast<uint16_t>(value);
            break;
        case STRINGA_DispPos:
            change.visible |= info.DispPos != static_cast<int16_t>(value);
            info.DispPos = static_cast<int16_t>(value);
            break;
        case STRINGA_SelectPos:
            change.visible |= info.Anchor != static_cast<uint16_t>(value);
            info.Anchor = static_cast<uint16_t>(value);
            break;
        case STRINGA_Font:
            change.visible |= info.Font != reinterpret_cast<TextFont*>(value);
            info.Font = reinterpret_cast<TextFont*>(value);
            // A new font always asks for the margins to be computed again, even when it is the
            // same font.
            change.layout = true;
            break;
        case STRINGA_FrontPen:
            change.visible |= set_colour(info.TextColour, value);
            break;
        case STRINGA_BackPen:
            change.visible |= set_colour(info.BackColour, value);
            break;
        case STRINGA_ActiveFrontPen:
            change.visible |= set_colour(info.ActiveTextColour, value);
            break;
        case STRINGA_ActiveBackPen:
            change.visible |= set_colour(info.ActiveBackColour, value);
            break;
        case STRINGA_SelectedFrontPen:
            // Cut to 32 bits as the pens are, then stored in the word-sized reserved slot.
            change.visible |= set_word(info.Reserved[0], static_cast<uint32_t>(value));
            break;
        case STRINGA_SelectedBackPen:
            change.visible |= set_word(info.Reserved[1], static_cast<uint32_t>(value));
            break;
        case STRINGA_EditHook:
            info.EditHook = reinterpret_cast<Hook*>(value);
            break;
        case STRINGA_EditModes:
            // Only the low two bits come from the tag. The fixed-field and overwrite bits are
            // kept.
            info.EditModes = (info.EditModes & ~0x3u) | (static_cast<uint32_t>(value) & 0x3u);
            break;
        case STRINGA_ReplaceMode:
            set_mode_bit(info.EditModes, STREDIT_OVERWRITE, value);
            break;
        case STRINGA_FixedFieldMode:
            // Fixed-field mode forces overwrite on. Turning it off leaves overwrite as it is.
            if (value != 0)
                info.EditModes |= STREDIT_FIXEDFIELD | STREDIT_OVERWRITE;
            else
                info.EditModes &= ~STREDIT_FIXEDFIELD;
            break;
        case STRINGA_Justification: {
            const uint32_t before = info.Modes;
            info.Modes = (info.Modes & ~STRMODE_JUSTIFYMASK) |
                         (static_cast<uint32_t>(value) & STRMODE_JUSTIFYMASK);
            change.visible |= info.Modes != before;
            break;
        }
        case STRINGA_SelectOnHit:
            set_mode_bit(info.Modes, STRMODE_SELECTONHIT, value);
            break;
        case STRINGA_StaySelected:
            set_mode_bit(info.Modes, STRMODE_KEEPSELECTION, value);
            break;
        case STRINGA_Precision: {
            const auto precision = static_cast<int32_t>(value);
            // A value out of range is replaced by the default, not clamped. Example: with MaxChars
            // 12, any precision above 2 becomes 6.
            data.sgd_Precision = precision < 0 || precision > 100 || precision > info.MaxChars - 10
                                     ? kDefaultPrecision
                                     : precision;
            break;
        }
        case STRINGA_MaskChar:
            change.visible |= data.sgd_MaskChar != static_cast<uint8_t>(value);
            data.sgd_MaskChar = static_cast<uint8_t>(value);
            break;
        case STRINGA_AcceptChars:
            replace_set(info.Accept, reinterpret_cast<const char*>(value));
            break;
        case STRINGA_RejectChars:
            replace_set(info.Reject, reinterpret_cast<const char*>(value));
            break;
        // Only the low 32 bits of the word count as the number.
        case STRINGA_LongVal:
            set_long(data, static_cast<int32_t>(value), change);
            break;
        case STRINGA_FloatVal:
            set_double(data, reinterpret_cast<const double*>(value), change);
            break;
        case STRINGA_TextVal:
            set_text(data, reinterpret_cast<const char*>(value), change);
            break;
        case GA_ReadOnly:
            if (value != 0) {
                data.sgd_Flags |= SGF_READONLY;
            } else {
                data.sgd_Flags &= ~SGF_READONLY;
                // The gadget class took the activation away with read-only on.
                if (gadget->gg_Activation == 0)
                    gadget->gg_Activation = GACT_GROUPMEMBER;
            }
            break;
        // Size and image changes redraw the field and compute its margins again.
        case GA_Width:
        case GA_Height:
        case GA_GadgetImage:
        case GA_Image:
            change.visible = true;
            change.layout = true;
            break;
        default:
            break;
        }
    }
    return change;
}

// ---- Creation ---------------------------------------------------------------------------

[[nodiscard]] bool fill_new(Object* object, const TagItem* tags)
{
    Gadget* gadget = gadget_of(object);
    StringGadgetData& data = *string_data(object);
    StringSpecial& info = data.sgd_Special;
    // Example: 0 becomes 1, and 40000 becomes 32767.
    const int32_t max_chars = std::clamp<int32_t>(
        static_cast<int32_t>(GetTagData(STRINGA_MaxChars, kDefaultMaxChars, tags)), 1,
        kLargestMaxChars);
    if (gadget->gg_Pointer == nullptr)
        gadget->gg_Pointer = ObtainPointer(kTextPointer);
    gadget->gg_Activation |= GACT_GROUPMEMBER;
    // Tab cycling is on unless GA_TabCycle is given as 0.
    const TagItem* tab = FindTagItem(GA_TabCycle, tags);
    if (tab == nullptr || tab->ti_Data != 0)
        gadget->gg_Flags |= GFLG_TABCYCLE;

    if (GetTagData(STRINGA_RemoveZeros, 0, tags) != 0)
        data.sgd_Flags |= SGF_REMOVEZEROS;
    if (GetTagData(GA_ReadOnly, 0, tags) != 0)
        data.sgd_Flags |= SGF_READONLY;
    // At creation any precision is taken: the formatting below is not bounded by it.
    data.sgd_Precision =
        static_cast<int32_t>(GetTagData(STRINGA_Precision, kDefaultPrecision, tags));
    if (data.sgd_Precision < 0)
        data.sgd_Precision = kDefaultPrecision;
    data.sgd_MaskChar = static_cast<uint8_t>(GetTagData(STRINGA_MaskChar, 0, tags));
    if (GetTagData(STRINGA_SelectOnHit, 0, tags) != 0)
        info.Modes |= STRMODE_SELECTONHIT;
    if (GetTagData(STRINGA_StaySelected, 0, tags) != 0)
        info.Modes |= STRMODE_KEEPSELECTION;

    // A caller's buffer is not owned. put_text writes up to max_chars bytes into it, terminator
    // included.
    info.Buffer = reinterpret_cast<char*>(GetTagData(STRINGA_Buffer, 0, tags));
    if (info.Buffer == nullptr) {
        info.Buffer = AllocStr(static_cast<uint32_t>(max_chars), nullptr);
        if (info.Buffer == nullptr)
            return false;
        // Only an owned buffer is freed at disposal.
        data.sgd_Flags |= SGF_OWNBUFFER;
    }
    // MaxChars is set before any put_text, since capacity reads it.
    info.MaxChars = static_cast<int16_t>(max_chars);
    Change ignored;
    // A value is taken in this order: STRINGA_LongVal, a non-NULL STRINGA_FloatVal,
    // STRINGA_TextVal, and otherwise the buffer's own text. A FloatVal of 0 counts as absent.
    if (const TagItem* item = FindTagItem(STRINGA_LongVal, tags); item != nullptr) {
        set_number_mode(info, STRMODE_INTEGER);
        put_text(info, format_long(static_cast<int32_t>(item->ti_Data)).c_str());
    } else if (const TagItem* real = FindTagItem(STRINGA_FloatVal, tags);
               real != nullptr && real->ti_Data != 0) {
        set_number_mode(info, STRMODE_REAL);
        // format_double reads sgd_Precision, which is set above.
        put_text(info,
                 format_double(data, *reinterpret_cast<const double*>(real->ti_Data)).c_str());
    } else if (const TagItem* text = FindTagItem(STRINGA_TextVal, tags); text != nullptr) {
        put_text(info, reinterpret_cast<const char*>(text->ti_Data));
    } else {
        // A caller's buffer keeps its text, within the field.
        put_text(info, info.Buffer);
    }
    // Only fields smaller than the shared buffers get undo and the memory of the last told text.
    if (max_chars < STRING_SHARED_BUFFER_SIZE) {
        info.UndoBuffer = __UndoBuffer;
        info.WorkBuffer = __WorkBuffer;
    }
    // Positions are not clamped here. draw_field clamps them to the text.
    info.BufferPos = static_cast<uint16_t>(GetTagData(STRINGA_BufferPos, 0, tags));
    info.DispPos = static_cast<int16_t>(GetTagData(STRINGA_DispPos, 0, tags));
    info.Anchor = static_cast<uint16_t>(GetTagData(STRINGA_SelectPos, 0, tags));
    info.NumChars = static_cast<uint16_t>(std::strlen(info.Buffer));

    // Falls back to the system font when STRINGA_Font is absent or NULL.
    info.Font = reinterpret_cast<TextFont*>(GetTagData(STRINGA_Font, 0, tags));
    if (info.Font == nullptr)
        info.Font = GetSystemFont();
    info.TextColour = static_cast<uint32_t>(GetTagData(STRINGA_FrontPen, kDefaultTextColour, tags));
    info.BackColour = static_cast<uint32_t>(GetTagData(STRINGA_BackPen, kBackPen, tags));
    info.ActiveTextColour =
        static_cast<uint32_t>(GetTagData(STRINGA_ActiveFrontPen, kDefaultTextColour, tags));
    info.ActiveBackColour =
        static_cast<uint32_t>(GetTagData(STRINGA_ActiveBackPen, kBackPen, tags));
    info.Reserved[0] =
        static_cast<uint32_t>(GetTagData(STRINGA_SelectedFrontPen, kSelectedTextPen, tags));
    info.Reserved[1] =
        static_cast<uint32_t>(GetTagData(STRINGA_SelectedBackPen, kSelectedBackPen, tags));
    info.EditModes = static_cast<uint32_t>(GetTagData(STRINGA_EditModes, 0, tags)) & 0x3u;
    // When both are given, STRINGA_FixedFieldMode takes precedence over STRINGA_ReplaceMode.
    if (const TagItem* fixed = FindTagItem(STRINGA_FixedFieldMode, tags); fixed != nullptr) {
        if (fixed->ti_Data != 0)
            info.EditModes |= STREDIT_FIXEDFIELD | STREDIT_OVERWRITE;
        else
            info.EditModes &= ~STREDIT_FIXEDFIELD;
    } else if (const TagItem* replace = FindTagItem(STRINGA_ReplaceMode, tags);
               replace != nullptr) {
        info.EditModes = replace->ti_Data != 0 ? (info.EditModes | STREDIT_OVERWRITE)
                                               : (info.EditModes & ~STREDIT_OVERWRITE);
    }
    info.Accept = copy_set(reinterpret_cast<const char*>(GetTagData(STRINGA_AcceptChars, 0, tags)));
    info.Reject = copy_set(reinterpret_cast<const char*>(GetTagData(STRINGA_RejectChars, 0, tags)));
    info.EditHook = reinterpret_cast<Hook*>(GetTagData(STRINGA_EditHook, 0, tags));
    info.Modes |=
        static_cast<uint32_t>(GetTagData(STRINGA_Justification, 0, tags)) & STRMODE_JUSTIFYMASK;
    // The margins are computed after the font is set, since centring reads its height.
    compute_margins(gadget, info, look_of(object));
    // The special info points at the instance data last, once every field the editor reads is
    // filled.
    gadget->gg_SpecialInfo = &info;
    return true;
}

void free_own(StringGadgetData& data)
{
    StringSpecial& info = data.sgd_Special;
    // The accept and reject sets are always this object's copies. The buffer is freed only when
    // the object made it.
    if ((data.sgd_Flags & SGF_OWNBUFFER) != 0)
        FreeStr(info.Buffer);
    FreeStr(const_cast<char*>(info.Accept));
    FreeStr(const_cast<char*>(info.Reject));
    info.Buffer = nullptr;
    info.Accept = nullptr;
    info.Reject = nullptr;
    data.sgd_Flags &= ~SGF_OWNBUFFER;
}

// ---- Input --------------------------------------------------------------------------------

uintptr_t answer_of_editor(int32_t edited, uintptr_t actions)
{
    uintptr_t answer = 0;
    // Editor results 1 and 2 differ only in reuse. Any other result answers 0, with no next or
    // previous activation.
    if (edited == 1)
        answer = GMR_NOREUSE | GMR_VERIFY;
    else if (edited == 2)
        answer = GMR_REUSE | GMR_VERIFY;
    else
        return 0;
    // When both are set, next activation wins over previous.
    if ((actions & SGA_NEXTACTIVE) != 0)
        answer |= GMR_NEXTACTIVE;
    else if ((actions & SGA_PREVACTIVE) != 0)
        answer |= GMR_PREVACTIVE;
    return answer;
}

Window* window_of(const GadgetContext* context)
{
    return context != nullptr ? context->gc_Window : nullptr;
}

uintptr_t key_input(Object* object, const gpInput& message)
{
    Gadget* gadget = gadget_of(object);
    StringSpecial& info = string_data(object)->sgd_Special;
    // The editor fills this array. Its second word carries the actions tested in answer_of_editor.
    uintptr_t result[3] = {0, 0, 0};
    Window* window = window_of(message.gpi_Context);
    const NotifyingGadget held(message.gpi_Context, object);
    const int32_t edited = EditStringGadget(window, gadget, message.gpi_IEvent, result);
    // An edit hook (or an image drawn) that closed the window leaves no one to tell of the
    // value, and the gadget may have gone with the window or been disposed of.
    if (edited == 0 || held.gone())
        return 0;
    // An interim notification is sent only when the text differs from the last told one.
    if (differs_from_told(info)) {
        notify_value(object, message.gpi_Context, UPDATE_INTERIM);
        // Told, the value may close the window or dispose of the field.
        if (held.gone())
            return 0;
        remember_told(info);
    }
    uintptr_t answer = answer_of_editor(edited, result[1]);
    // Verification is reported only for fields that ask for it with GACT_RELVERIFY.
    if ((gadget->gg_Activation & GACT_RELVERIFY) == 0)
        answer &= ~static_cast<uintptr_t>(GMR_VERIFY);
    return answer;
}

uintptr_t handle_input(Object* object, const gpInput& message)
{
    Gadget* gadget = gadget_of(object);
    IDCMPMsg* input = message.gpi_IEvent;
    // A read-only field takes no input at all, including the synthesised menu keys.
    if (is_read_only(*string_data(object)) || input == nullptr)
        return 0;
    switch (input->im_Class) {
    case IDCMP_KeyCode:
    case IDCMP_Character:
        return key_input(object, message);
    case IDCMP_MouseButton:
        if (input->im_Code == MOUSECODE_LEFTDOWN) {
            StringSpecial& info = string_data(object)->sgd_Special;
            const auto x = static_cast<int32_t>(message.gpi_X);
            const auto y = static_cast<int32_t>(message.gpi_Y);
            // A press outside ends the selection at the cursor and is answered with reuse, so the
            // press goes on to whatever lies under it.
            if (!osmark::gadget_contains(gadget, x, y)) {
                info.Anchor = info.BufferPos;
                return (gadget->gg_Activation & GACT_RELVERIFY) != 0 ? GMR_REUSE | GMR_VERIFY
                                                                     : GMR_REUSE;
            }
            // A press inside starts a drag selection. The editor sees the press only when the
            // field is active, which go_active ensures by setting the flag before calling here.
            string_gadget_input().selecting = true;
            if (is_active(gadget))
                EditStringGadget(window_of(message.gpi_Context), gadget, input, nullptr);
            return 0;
        }
        if (input->im_Code == MOUSECODE_LEFTUP)
            string_gadget_input().selecting = false;
        return 0;
    case IDCMP_MouseMoved:
        if (string_gadget_input().selecting)
            EditStringGadget(window_of(message.gpi_Context), gadget, input, nullptr);
        return 0;
    default:
        return 0;
    }
}

void render(Object* object, GadgetContext* context)
{
    draw_field(object, context, nullptr);
}

uintptr_t go_active(Object* object, const gpInput& message)
{
    Gadget* gadget = gadget_of(object);
    StringGadgetData& data = *string_data(object);
    StringSpecial& info = data.sgd_Special;
    // A read-only field refuses to become active.
    if (is_read_only(data))
        return GMR_NOREUSE;
    bool selected_all = false;
    if (has_undo(info)) {
        // Select-on-hit works only for fields with undo, since this block runs only then. It
        // selects everything, with the anchor at 0 and the cursor at the end.
        if ((info.Modes & STRMODE_SELECTONHIT) != 0) {
            info.Anchor = 0;
            info.BufferPos = info.NumChars;
            selected_all = true;
        }
        // The undo snapshot holds the text, cursor and anchor on activation, and the told text
        // starts equal to it.
        StrnCpy(info.UndoBuffer, info.Buffer, STRING_SHARED_BUFFER_SIZE - 1);
        info.UndoPos = info.BufferPos;
        info.UndoAnchor = info.Anchor;
        remember_told(info);
    }
    if (Window* window = window_of(message.gpi_Context); window != nullptr)
        SetTextCaret(window, message.gpi_Context);
    gadget->gg_Activation |= GACT_ACTIVEGADGET;
    // A field that has just selected everything skips the activating press and is drawn instead,
    // so the press does not move the cursor and drop the selection.
    if (message.gpi_IEvent != nullptr && !selected_all) {
        // The press that activated the field places the cursor as in an active one.
        return handle_input(object, message);
    }
    if (message.gpi_Context != nullptr)
        render(object, message.gpi_Context);
    return 0;
}

uintptr_t go_inactive(Object* object, const gpGoInactive& message)
{
    Gadget* gadget = gadget_of(object);
    StringSpecial& info = string_data(object)->sgd_Special;
    // The editor ends a field's activity itself and the window then ends it again: the
    // value is told once.
    if (!is_active(gadget))
        return 0;
    DisplayCaret(0);
    gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
    string_gadget_input().selecting = false;
    // Number fields with undo are shown again from the start on leaving.
    if (has_undo(info) && (info.Modes & (STRMODE_INTEGER | STRMODE_REAL)) != 0) {
        info.BufferPos = 0;
        info.DispPos = 0;
    }
    // Drawn, the field's frame (an image object of the caller's) may close the window or
    // dispose of the field; told, its value may do the same.
    const NotifyingGadget held(message.gpgi_Context, object);
    if (message.gpgi_Context != nullptr) {
        render(object, message.gpgi_Context);
        if (held.gadget_freed())
            return 0;
    }
    // The final value goes out with flags 0, even when it equals the last interim one.
    notify_value(object, held.context(), 0);
    if (!held.gadget_freed())
        remember_told(info);
    return 0;
}

// ---- The right-click menu ---------------------------------------------------------------

Menu* build_context_menu(const StringSpecial& info)
{
    StringGadgetInput& input = string_gadget_input();
    // The previous menu is freed on every query, so each query builds a fresh one.
    FreeMenu(input.context_menu);
    input.context_menu = nullptr;
    const bool selected = info.Anchor != info.BufferPos;
    // Everything counts as selected when the span covers NumChars. An empty field has span 0 and
    // NumChars 0, so Select All is disabled there.
    const bool all_selected =
        std::max(info.Anchor, info.BufferPos) - std::min(info.Anchor, info.BufferPos) >=
        info.NumChars;
    // Undo is offered only when the text differs from the snapshot of activation.
    const bool can_undo = has_undo(info) && std::strcmp(info.UndoBuffer, info.Buffer) != 0;
    struct Row {
        int32_t text;
        MenuCommand command;
        bool enabled;
    };
    // The numbers are GUIMsg texts, and 0 marks a separator.
    const Row rows[] = {{-1100, kMenuUndo, can_undo}, {0, kMenuUndo, true},
                        {-1101, kMenuCut, selected},  {-1102, kMenuCopy, selected},
                        {-1103, kMenuPaste, true},    {-1104, kMenuDelete, selected},
                        {0, kMenuUndo, true},         {-1105, kMenuSelectAll, !all_selected}};
    // One entry more than the rows, for the MENUENTRY_END terminator.
    MenuEntry entries[std::size(rows) + 1] = {};
    size_t index = 0;
    for (const Row& row : rows) {
        MenuEntry& entry = entries[index++];
        entry.me_Type = MENUENTRY_ITEM;
        if (row.text == 0) {
            entry.me_Text = MENUTEXT_SEPARATOR;
            continue;
        }
        entry.me_Text = GUIMsg(row.text);
        entry.me_ID = row.command;
        entry.me_Flags = row.enabled ? 0 : MIF_DISABLED;
        // The character after '&' in a text becomes its shortcut. A '&' at the very end gives
        // none.
        if (const char* amp = entry.me_Text != nullptr ? std::strchr(entry.me_Text, '&') : nullptr;
            amp != nullptr && amp[1] != '\0')
            entry.me_Shortcut = static_cast<unsigned char>(amp[1]);
    }
    entries[index].me_Type = MENUENTRY_END;
    // A failed creation stores NULL, and GM_POPUPCLOSED then passes every item to the superclass.
    input.context_menu = CreateMenusA(MENUKIND_POPUP, entries, nullptr);
    return input.context_menu;
}

Menu* popup_menu(Object* object)
{
    Gadget* gadget = gadget_of(object);
    // A menu the caller set on the gadget takes precedence, and the built menu is not made then.
    if (gadget->gg_PopupMenu != nullptr)
        return gadget->gg_PopupMenu;
    return build_context_menu(string_data(object)->sgd_Special);
}

// A chosen command is typed as its control key, so that it edits exactly as the key.
uintptr_t run_command(Object* object, GadgetContext* context, uintptr_t command)
{
    // The key goes through handle_input, so read-only fields ignore it and an edit tells its value
    // as a typed key would.
    IDCMPMsg key{};
    key.im_Class = IDCMP_Character;
    key.im_Qualifier = QUALIFIER_CONTROL;
    switch (command) {
    case kMenuUndo:
        key.im_Code = 0x15;
        break;
    case kMenuCut:
        key.im_Code = 0x18;
        break;
    case kMenuCopy:
        key.im_Code = 3;
        break;
    case kMenuPaste:
        key.im_Code = 0x16;
        break;
    case kMenuDelete:
        key.im_Class = IDCMP_KeyCode;
        key.im_Code = kRawDelete;
        break;
    case kMenuSelectAll:
        key.im_Code = 1;
        break;
    default:
        return 0;
    }
    key.im_Window = window_of(context);
    int32_t termination = 0;
    // The position is 0,0. Key input does not read it.
    gpInput input{GM_HANDLEINPUT, context, &key, &termination, 0, 0};
    handle_input(object, input);
    // The command counts as handled whatever the editor did with the key.
    return 1;
}

// ---- Dispatch -------------------------------------------------------------------------------

uintptr_t set_attributes(Class* cl, Object* object, Msg* message)
{
    auto* set = reinterpret_cast<SetMsg*>(message);
    // The superclass applies its attributes first. Its answer starts the sum of what needs
    // drawing.
    uintptr_t sum = DoSuperMethodA(cl, object, message);
    const Change change =
        apply_string_tags(object, set->sm_AttrList, message->MethodID == OM_UPDATE);
    // The margins are computed again before drawing or notifying.
    if (change.layout)
        compute_margins(gadget_of(object), string_data(object)->sgd_Special, look_of(object));
    // Told, the value may close the window of the context (nothing is drawn then) or
    // dispose of the field.
    const NotifyingGadget held(set->sm_Context, object);
    if (change.value) {
        const uintptr_t flags =
            message->MethodID == OM_UPDATE ? reinterpret_cast<UpdateMsg*>(message)->um_Flags : 0;
        notify_value(object, set->sm_Context, flags);
        if (held.gadget_freed())
            return 0;
    }
    sum += change.visible || change.value ? 1 : 0;
    // Only an object of this very class is drawn here, which then answers 0. A subclass's object
    // gets the sum back.
    if (sum != 0 && OBJECT_CLASS(object) == cl) {
        if (held.context() != nullptr)
            render(object, held.context());
        return 0;
    }
    return sum;
}

uintptr_t get_string_attribute(Class* cl, Object* object, Msg* message)
{
    auto* get = reinterpret_cast<GetAttrMsg*>(message);
    StringGadgetData& data = *string_data(object);
    const StringSpecial& info = data.sgd_Special;
    uintptr_t value = 0;
    switch (get->gm_AttrID) {
    case STRINGA_BufferPos:
        value = info.BufferPos;
        break;
    case STRINGA_SelectPos:
        value = info.Anchor;
        break;
    case STRINGA_MaskChar:
        value = data.sgd_MaskChar;
        break;
    case STRINGA_TextVal:
        value = reinterpret_cast<uintptr_t>(info.Buffer);
        break;
    case STRINGA_LongVal:
        // Outside integer mode, STRINGA_LongVal goes to the superclass.
        if ((info.Modes & STRMODE_INTEGER) == 0)
            return DoSuperMethodA(cl, object, message);
        value = static_cast<uintptr_t>(static_cast<intptr_t>(text_long(info)));
        break;
    case STRINGA_FloatVal:
        if ((info.Modes & STRMODE_REAL) == 0)
            return DoSuperMethodA(cl, object, message);
        // The storage points at the caller's double.
        if (get->gm_Storage != nullptr) {
            const double real = text_double(info);
            std::memcpy(get->gm_Storage, &real, sizeof real);
        }
        return 1;
    case GA_PopupMenu:
        // Answering GA_PopupMenu builds a new menu when the gadget has none set, freeing the
        // previous one.
        value = reinterpret_cast<uintptr_t>(popup_menu(object));
        break;
    default:
        return DoSuperMethodA(cl, object, message);
    }
    if (get->gm_Storage != nullptr)
        *get->gm_Storage = value;
    return 1;
}

uintptr_t erase_exclusion(Object* object, const gpEraseExclusion& message)
{
    const Gadget* gadget = gadget_of(object);
    const GadgetContext* context = message.gpee_Context;
    if ((gadget->gg_Flags & GFLG_HIDDEN) != 0 || context == nullptr || context->gc_RPort == nullptr)
        return 0;
    const StringSpecial& info = string_data(object)->sgd_Special;
    const RectangleBox inner{gadget->gg_LeftEdge + info.MarginX, gadget->gg_TopEdge + info.MarginY,
                             gadget->gg_LeftEdge + gadget->gg_Width - info.MarginX,
                             gadget->gg_TopEdge + gadget->gg_Height - info.MarginY};
    constexpr int32_t kSubtract = 5;
    // The field's inner box is installed as a clip rectangle on the context's port, with mode
    // kSubtract. Hidden fields and missing ports install nothing.
    InstallClipRect(context->gc_RPort, &inner, kSubtract);
    return 0;
}

uintptr_t dispatch_string(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<StringGadgetData>(
            cl, object, message, [](Object* created, StringGadgetData&, TagItem* tags) {
                // Creation fails only when the field's own buffer cannot be allocated.
                return fill_new(created, tags) ? osmark::Parts::Made : osmark::Parts::Missing;
            });
    case OM_DISPOSE:
        // The special info is cleared before the superclass disposes of the instance data it
        // points into.
        free_own(*string_data(object));
        gadget_of(object)->gg_SpecialInfo = nullptr;
        return DoSuperMethodA(cl, object, message);
    case OM_SET:
    case OM_UPDATE:
        return set_attributes(cl, object, message);
    case OM_GET:
        return get_string_attribute(cl, object, message);
    case GM_HITTEST: {
        const auto* test = reinterpret_cast<gpHitTest*>(message);
        return osmark::gadget_contains(gadget_of(object), static_cast<int32_t>(test->gpht_X),
                                       static_cast<int32_t>(test->gpht_Y))
                   ? GMR_GADGETHIT
                   : 0;
    }
    case GM_RENDER: {
        const auto* draw = reinterpret_cast<gpRender*>(message);
        // The render port is used only when the context's window has no port of its own.
        draw_field(object, draw->gpr_Context, draw->gpr_RPort);
        return 0;
    }
    case GM_GOACTIVE:
        return go_active(object, *reinterpret_cast<gpInput*>(message));
    case GM_HANDLEINPUT:
        return handle_input(object, *reinterpret_cast<gpInput*>(message));
    case GM_GOINACTIVE:
        return go_inactive(object, *reinterpret_cast<gpGoInactive*>(message));
    case GM_POINTERTEST:
        // A read-only field answers 0 to the pointer test instead of asking its superclass.
        if (is_read_only(*string_data(object)))
            return 0;
        return DoSuperMethodA(cl, object, message);
    case GM_ERASEEXCLUSION:
        return erase_exclusion(object, *reinterpret_cast<gpEraseExclusion*>(message));
    case GM_POPUPCLOSED: {
        const auto* closed = reinterpret_cast<gpPopupClosed*>(message);
        const auto* item = reinterpret_cast<const MenuItem*>(closed->gppc_Word);
        // Only items of the menu built here run editing commands. Items of a caller's menu go to
        // the superclass.
        if (item == nullptr || string_gadget_input().context_menu == nullptr ||
            item->mi_Menu != string_gadget_input().context_menu)
            return DoSuperMethodA(cl, object, message);
        return run_command(object, closed->gppc_Context, item->mi_ID);
    }
    case GM_POPUPQUERY:
        return reinterpret_cast<uintptr_t>(popup_menu(object));
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupStrGClass() noexcept
{
    // The class record stored here is the one string_data reads the instance data through.
    osmark::built_in_classes().string =
        setup_public_class("strgclass", "gadgetclass", sizeof(StringGadgetData), dispatch_string);
}

}
