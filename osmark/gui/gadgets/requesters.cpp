// Requesters: a modal window of framed buttons under a formatted text, run on the
// library's message queue until a button, a key, the close gadget, the time-out or a
// caller's message class ends it.

#include "osmark/requesters.h"

#include "core/runtime/make_error.h"
#include "gui/gadgets/gadgets_internal.h"
#include "gui/gui_counters.h"
#include "gui/gui_thread.h"
#include "gui/windows/windows_internal.h"
#include "osmark/blits.h"
#include "osmark/classes.h"
#include "osmark/format.h"
#include "osmark/formatted_text.h"
#include "osmark/gadgets.h"
#include "osmark/gui_services.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/messages.h"
#include "osmark/monitors.h"
#include "osmark/notify_classes.h"
#include "osmark/owners.h"
#include "osmark/windows.h"
#include "platform/user.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The text and the button texts share one buffer of this size, terminator included.
constexpr size_t kTextSize = 4096;
// Attribute notification, character, key code, close request, gadget released, refresh.
constexpr uint32_t kRequesterClasses = 0x21344;
// What one formatting pass keeps at most; longer output is counted, not kept.
constexpr size_t kFormatLimit = 1u << 20;

// Gadget attributes the requester gives its buttons.
constexpr uint32_t kGaLeft = 0x80030001u;
constexpr uint32_t kGaTop = 0x80030003u;
constexpr uint32_t kGaWidth = 0x80030005u;
constexpr uint32_t kGaHeight = 0x80030007u;
constexpr uint32_t kGaId = 0x80030010u;
constexpr uint32_t kGaRelVerify = 0x80030016u;
constexpr uint32_t kGaPrevious = 0x8003001Fu;
constexpr uint32_t kGaLabelImage = 0x80030023u;
constexpr uint32_t kGaImage = 0x8003002Du;

constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyLeft = 0x25;
constexpr uint32_t kKeyUp = 0x26;
constexpr uint32_t kKeyRight = 0x27;
constexpr uint32_t kKeyDown = 0x28;
constexpr uint32_t kEscape = 27;

// What the refresh function draws, kept in the window's user data.
struct Drawing {
    const char* text = nullptr;
    uint32_t length = 0;
    RectangleBox text_box{};
    Gadget* focused = nullptr;
};

// Formatter output collected in memory: the first kFormatLimit characters are kept,
// all are counted.
struct Collected {
    std::string text;
    size_t count = 0;
};

void collect(char character, void* data)
{
    auto& into = *static_cast<Collected*>(data);
    if (character == '\0')
        return;
    ++into.count;
    if (into.text.size() < kFormatLimit)
        into.text.push_back(character);
}

// The two formats' arguments: a slot array, or C variable arguments (read twice, so
// each pass formats from a copy).
class Arguments {
public:
    explicit Arguments(const uintptr_t* slots) : m_slots(slots) {}
    explicit Arguments(va_list* list) : m_list(list) {}

    void format(Collected& into, const char* format) const
    {
        if (m_list == nullptr) {
            RawDoFmtA(collect, &into, format, m_slots);
            return;
        }
        va_list copy;
        va_copy(copy, *m_list);
        RawDoFmtVaList(collect, &into, format, copy);
        va_end(copy);
    }

private:
    const uintptr_t* m_slots = nullptr;
    va_list* m_list = nullptr;
};

// The requester's texts: the alignment escape and the formatted body, then the button
// texts, all inside one kTextSize buffer.
struct Texts {
    char buffer[kTextSize] = {};
    uint32_t length = 0;        // of the text (escape and body)
    std::vector<char*> buttons; // each terminated inside the buffer
    std::string body_only;      // the body without the escape, for the seams
    std::string buttons_joined; // the button texts as formatted, for the seams
};

// Formats the body and then body and buttons together, so that the button formats take
// the arguments after the body's. The body is cut first, so that the buttons keep their
// room and the split between the two stays where the body ends; nothing is written past
// the buffer, whatever the arguments expand to.
void format_texts(const RequestDesc& description, const Arguments& arguments, Texts& texts)
{
    const char* escape = (description.rd_Flags & REQF_TEXTRIGHT) != 0    ? "\033r"
                         : (description.rd_Flags & REQF_TEXTCENTRE) != 0 ? "\033c"
                                                                         : "\033l";
    const std::string body_format =
        std::string(escape) + (description.rd_Body != nullptr ? description.rd_Body : "");
    Collected body;
    arguments.format(body, body_format.c_str());
    Collected whole;
    arguments.format(whole, (body_format + " " +
                             (description.rd_Buttons != nullptr ? description.rd_Buttons : ""))
                                .c_str());
    const size_t body_length = std::min(body.count, whole.text.size());
    const std::string button_part =
        whole.text.size() > body_length ? whole.text.substr(body_length + 1) : std::string();

    const size_t button_room = std::min(button_part.size(), kTextSize - 3);
    const size_t text_room = kTextSize - 2 - button_room;
    texts.length = static_cast<uint32_t>(std::min(body_length, text_room));
    std::memcpy(texts.buffer, whole.text.data(), texts.length);
    texts.buffer[texts.length] = '\0';
    char* buttons = texts.buffer + texts.length + 1;
    std::memcpy(buttons, button_part.data(), button_room);
    buttons[button_room] = '\0';
    texts.body_only.assign(texts.buffer + std::strlen(escape));
    texts.buttons_joined.assign(buttons);

    if (button_room == 0)
        return;
    for (char* start = buttons;;) {
        texts.buttons.push_back(start);
        char* bar = std::strchr(start, '|');
        if (bar == nullptr)
            break;
        *bar = '\0';
        start = bar + 1;
    }
}

// The answer of a requester that cannot be built.
int32_t unbuildable(platform::SourceSite where = platform::SourceSite::current())
{
    return osmark::make_error(-2, where);
}

// The id of button i of n: 1, 2, ... in text order, 0 for the last.
int32_t button_id(size_t index, size_t count)
{
    return index + 1 == count ? 0 : static_cast<int32_t>(index + 1);
}

void draw_focus(Window* window, const Drawing& drawing)
{
    if (drawing.focused == nullptr)
        return;
    const Gadget& button = *drawing.focused;
    const int32_t x0 = button.gg_LeftEdge + 5;
    const int32_t y0 = button.gg_TopEdge + 5;
    const int32_t x1 = button.gg_LeftEdge + button.gg_Width - 5;
    const int32_t y1 = button.gg_TopEdge + button.gg_Height - 5;
    if (x1 <= x0 || y1 <= y0)
        return;
    RastPort* rp = window->win_RPort;
    SetAPen(rp, 0);
    SetDrMd(rp, DrawModeTransparent);
    const RectangleBox edges[] = {
        {x0, y0, x1, y0 + 1}, {x0, y1 - 1, x1, y1}, {x0, y0, x0 + 1, y1}, {x1 - 1, y0, x1, y1}};
    for (const RectangleBox& edge : edges)
        BltPattern(rp, GetImage(8), &edge, 0xFFFFFF, 0);
}

RECT focus_area(const Drawing& drawing)
{
    const Gadget& button = *drawing.focused;
    return {button.gg_LeftEdge + 5, button.gg_TopEdge + 5, button.gg_LeftEdge + button.gg_Width - 5,
            button.gg_TopEdge + button.gg_Height - 5};
}

// Repaints the focus rectangle's area at once and draws the rectangle again.
void redraw_focus(Window* window, Drawing& drawing, Gadget* focused)
{
    if (drawing.focused != nullptr) {
        const RECT old = focus_area(drawing);
        drawing.focused = nullptr;
        RefreshWindowArea(window, &old, 1);
    }
    drawing.focused = focused;
    draw_focus(window, drawing);
}

void refresh_requester(Window* window)
{
    RECT damage{};
    BeginRefresh(window, &damage);
    if (const auto* drawing = reinterpret_cast<const Drawing*>(window->win_UserData);
        drawing != nullptr) {
        RastPort* rp = window->win_RPort;
        SetAPen(rp, 0);
        SetDrMd(rp, DrawModeTransparent);
        FText(rp, drawing->text, drawing->length, &drawing->text_box, FT_NOCONVERT);
        draw_focus(window, *drawing);
    }
    EndRefresh(window, &damage);
}

// Everything the requester makes, undone in the order it must be: the owner unlocked,
// the window closed, then the labels and buttons, then the frame.
class Parts {
public:
    Parts() = default;
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;
    ~Parts()
    {
        // Code called while the requester waits (another window's functions, a gadget's)
        // may close its owner or even its window: what is gone is not touched.
        if (owner != nullptr && locked && !owner_watch->closed()) {
            UnlockWindow(owner, owner_classes != 0 ? owner_classes : IDCMP_Refresh);
            if (owner_classes == 0)
                ModifyIDCMP(owner, 0);
        }
        if (window != nullptr && !window_watch->closed()) {
            if (description != nullptr) {
                description->rd_X = window->win_Left;
                description->rd_Y = window->win_Top;
            }
            window->win_UserData = 0;
            if (!buttons.empty())
                RemoveGList(window, buttons.front(), -1);
            CloseWindow_(window);
        }
        for (size_t i = 0; i < buttons.size(); ++i) {
            DisposeObject(labels[i]);
            DisposeObject(reinterpret_cast<Object*>(buttons[i]));
        }
        DisposeObject(frame);
    }

    Window* owner = nullptr;
    std::optional<osmark::windows::CloseWatch> owner_watch;
    bool locked = false;
    uint32_t owner_classes = 0;
    RequestDesc* description = nullptr;
    Window* window = nullptr;
    std::optional<osmark::windows::CloseWatch> window_watch;
    Object* frame = nullptr;
    std::vector<Object*> labels;
    std::vector<Gadget*> buttons;
};

void measure(RastPort* rp, const char* text, int32_t& width, int32_t& height)
{
    int32_t extent[2] = {0, 0};
    FTextExtent(rp, text, static_cast<uint32_t>(std::strlen(text)), extent, FT_NOCONVERT);
    width = extent[0];
    height = extent[1];
}

// The outer box centred over a box of the screen.
void centre_over(const RECT& over, int32_t width, int32_t height, int32_t& left, int32_t& top)
{
    left = over.left + (over.right - over.left - width) / 2;
    top = over.top + (over.bottom - over.top - height) / 2;
}

// Builds the requester into parts; false when it cannot be.
bool build(Window* owner, RequestDesc& description, uint32_t extra_classes, Texts& texts,
           Drawing& drawing, Parts& parts)
{
    const bool timed = (description.rd_Flags & REQF_TIMEOUT) != 0;
    const bool borderless = (description.rd_Flags & REQF_BORDERLESS) != 0;
    const TagItem window_tags[] = {
        {WA_Title, reinterpret_cast<uintptr_t>(description.rd_Title)},
        {WA_IDCMP, kRequesterClasses | (timed ? IDCMP_Tick : 0u) | extra_classes},
        {WA_SizeGadget, 0},
        {WA_BackFill, reinterpret_cast<uintptr_t>(osmark::gadgets::requester_backfill_hook())},
        {WA_Owner, reinterpret_cast<uintptr_t>(owner)},
        {WA_CloseGadget, borderless ? 0u : 1u},
        {WA_Borderless, borderless ? 1u : 0u},
        {WA_RefreshFunc, reinterpret_cast<uintptr_t>(&refresh_requester)},
        {TagEnd, 0}};
    Window* window = OpenWindowTagList(window_tags);
    if (window == nullptr)
        return false;
    parts.window = window;
    parts.window_watch.emplace(window);
    window->win_UserData = reinterpret_cast<uintptr_t>(&drawing);
    RastPort* rp = window->win_RPort;

    int32_t bw = 0;
    int32_t bh = 0;
    {
        int32_t extent[2] = {0, 0};
        FTextExtent(rp, texts.buffer, texts.length, extent, FT_NOCONVERT);
        bw = extent[0];
        bh = extent[1];
    }
    const auto n = static_cast<int32_t>(texts.buttons.size());
    int32_t mw = 0;
    int32_t mh = 0;
    for (const char* text : texts.buttons) {
        int32_t width = 0;
        int32_t height = 0;
        measure(rp, text[0] != '\0' ? text : " ", width, height);
        mw = std::max(mw, width);
        mh = std::max(mh, height);
    }
    const int32_t h = mh + 16;
    int32_t w = mw + 30;
    int32_t row = n > 0 ? n * (w + 6) - 6 : bw;
    if (row < bw) {
        w = (bw - 6 * n + 6) / n;
        row = bw;
    }
    const int32_t inner_width = row + 50;
    const int32_t inner_height = bh + h + 48;
    drawing.text = texts.buffer;
    drawing.length = texts.length;
    drawing.text_box.x0 = (row - bw) / 2 + 25;
    drawing.text_box.x1 = inner_width - drawing.text_box.x0;
    drawing.text_box.y0 = 16;
    drawing.text_box.y1 = bh + 16;

    if (n > 0) {
        // A missing class is reported by a requester: the parts must not ask for one.
        const TagItem frame_tags[] = {{IA_FrameType, 2}, {OBJA_NoRequester, 1}, {TagEnd, 0}};
        parts.frame = NewObjectA(nullptr, "frameiclass", frame_tags);
        if (parts.frame == nullptr)
            return false;
    }
    // Room for every part first: a list that cannot grow once a button is linked to
    // the one before it would leave that link to a disposed button.
    parts.labels.reserve(static_cast<size_t>(n));
    parts.buttons.reserve(static_cast<size_t>(n));
    Gadget* previous = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        const TagItem label_tags[] = {
            {IA_Data, reinterpret_cast<uintptr_t>(texts.buttons[static_cast<size_t>(i)])},
            {OBJA_NoRequester, 1},
            {TagEnd, 0}};
        // Owned here until the parts hold them.
        osmark::ObjectOwner label(NewObjectA(nullptr, "labeliclass", label_tags));
        if (label == nullptr)
            return false;
        const TagItem button_tags[] = {
            {kGaPrevious,
             reinterpret_cast<uintptr_t>(previous != nullptr ? &previous->gg_NextGadget : nullptr)},
            {kGaLeft, static_cast<uintptr_t>(25 + i * (w + 6))},
            {kGaTop, static_cast<uintptr_t>(bh + 36)},
            {kGaWidth, static_cast<uintptr_t>(w)},
            {kGaHeight, static_cast<uintptr_t>(h)},
            {kGaId,
             static_cast<uintptr_t>(button_id(static_cast<size_t>(i), static_cast<size_t>(n)))},
            {kGaLabelImage, reinterpret_cast<uintptr_t>(label.get())},
            {kGaImage, reinterpret_cast<uintptr_t>(parts.frame)},
            {kGaRelVerify, 1},
            {ICNA_Target, static_cast<uintptr_t>(-1)},
            {OBJA_NoRequester, 1},
            {TagEnd, 0}};
        osmark::ObjectOwner button(NewObjectA(nullptr, "frbuttonclass", button_tags));
        if (button == nullptr)
            return false;
        parts.labels.push_back(label.get());
        label.release();
        parts.buttons.push_back(reinterpret_cast<Gadget*>(button.get()));
        previous = reinterpret_cast<Gadget*>(button.release());
        if (i == description.rd_DefaultButton)
            drawing.focused = previous;
    }

    int32_t left = 0;
    int32_t top = 0;
    int32_t width = inner_width;
    int32_t height = inner_height;
    AdjustWindowCoords(window->win_Flags, &left, &top, &width, &height, 0);
    if ((description.rd_Flags & REQF_CENTREMOUSE) != 0) {
        POINT mouse{};
        if (MousePosition(&mouse, MOUSEPOSITION_READ) != 0) {
            left = mouse.x - width / 2;
            top = mouse.y - height / 2;
        } else {
            left = 50;
            top = 50;
        }
    } else if ((description.rd_Flags & REQF_ORIGIN) != 0) {
        left = 0;
        top = 0;
    } else {
        RECT over{};
        GetWindowBounds(
            owner != nullptr && (description.rd_Flags & REQF_CENTRESCREEN) == 0 ? owner : nullptr,
            &over);
        centre_over(over, width, height, left, top);
    }
    left = std::max(0, left + description.rd_X);
    top = std::max(0, top + description.rd_Y);
    ChangeWindowBox(window, left, top, width, height);

    if (!parts.buttons.empty())
        AddGList(window, parts.buttons.front(), 0, -1);
    WindowVisibleState(window, WINDOW_SHOW);
    WindowToFront(window, 1);
    SetAPen(rp, 0);
    SetDrMd(rp, DrawModeTransparent);
    SetBPen(rp, ColourSystem(15));
    if (owner != nullptr && (owner->win_Flags & WFLG_LOCKED) == 0) {
        parts.owner = owner;
        parts.owner_watch.emplace(owner);
        parts.owner_classes = LockWindow(owner);
        parts.locked = true;
    }
    return true;
}

size_t index_of_button(const std::vector<Gadget*>& buttons, const Gadget* button)
{
    const auto found = std::find(buttons.begin(), buttons.end(), button);
    return static_cast<size_t>(found - buttons.begin());
}

// A key that moves the focus: to the next button (to the first when none has it or
// after the last) or to the previous one (to the last from the first; to the first
// when none has it).
Gadget* moved_focus(const std::vector<Gadget*>& buttons, Gadget* focused, bool forward)
{
    if (buttons.empty())
        return nullptr;
    const size_t n = buttons.size();
    const size_t at = index_of_button(buttons, focused);
    if (at >= n)
        return buttons.front();
    if (forward)
        return buttons[(at + 1) % n];
    return buttons[(at + n - 1) % n];
}

// The button whose label's underscore key is the character, or n.
size_t underscore_button(const Parts& parts, uint32_t character)
{
    const int upper = std::toupper(static_cast<unsigned char>(character & 0xFF));
    for (size_t i = 0; i < parts.labels.size(); ++i) {
        uintptr_t key = 0;
        if (GetAttr(IA_Underscore, parts.labels[i], &key) != 0 && key != 0 &&
            std::toupper(static_cast<unsigned char>(key & 0xFF)) == upper)
            return i;
    }
    return parts.labels.size();
}

int32_t run(Parts& parts, Drawing& drawing, RequestDesc& description, uint32_t* class_mask,
            const osmark::RequesterSeam& seam)
{
    Window* window = parts.window;
    const size_t n = parts.buttons.size();
    int64_t ticks = description.rd_TimeOut;
    for (;;) {
        if (seam.hook != nullptr)
            seam.hook(window, seam.hook_data);
        else if (seam.scripted)
            return seam.answer;
        IDCMPMsg message{};
        // A requester whose window was closed under it is answered as cancelled.
        if (parts.window_watch->closed())
            return 0;
        GetMsg(&message, window);
        switch (message.im_Class) {
        case IDCMP_GadgetReleased:
            return static_cast<int32_t>(
                reinterpret_cast<const Gadget*>(message.im_Address)->gg_GadgetID);
        case IDCMP_CloseRequest:
            return 0;
        case IDCMP_KeyCode:
            if (message.im_Code == kKeyTab || message.im_Code == kKeyRight ||
                message.im_Code == kKeyDown)
                redraw_focus(window, drawing, moved_focus(parts.buttons, drawing.focused, true));
            else if (message.im_Code == kKeyLeft || message.im_Code == kKeyUp)
                redraw_focus(window, drawing, moved_focus(parts.buttons, drawing.focused, false));
            break;
        case IDCMP_Character:
            if (message.im_Code == 10 || message.im_Code == 13) {
                if (drawing.focused != nullptr)
                    return button_id(index_of_button(parts.buttons, drawing.focused), n);
            } else if (message.im_Code == kEscape) {
                return 0;
            } else if (const size_t i = underscore_button(parts, message.im_Code); i < n) {
                return button_id(i, n);
            }
            break;
        case IDCMP_Tick:
            if (--ticks <= 0)
                return 0;
            break;
        case IDCMP_AttrNotify:
            redraw_focus(window, drawing, drawing.focused);
            break;
        default:
            if (class_mask != nullptr && (message.im_Class & *class_mask) != 0) {
                *class_mask = message.im_Class;
                return -1;
            }
            break;
        }
    }
}

int32_t request(Window* window, RequestDesc* description, uint32_t* class_mask,
                const Arguments& arguments) noexcept
{
    if (description == nullptr)
        return unbuildable();
    try {
        Texts texts;
        format_texts(*description, arguments, texts);
        const char* title = description->rd_Title != nullptr ? description->rd_Title : "";
        osmark::note_requester(title, texts.body_only.c_str(), texts.buttons_joined.c_str());
        const osmark::RequesterSeam seam = osmark::requester_seam();
        const bool on_qt_thread = platform_on_qt_thread() != FALSE;
        const bool seamed = on_qt_thread && (seam.hook != nullptr || seam.scripted);
        if (!seamed && platform_message_boxes_are_dialogs() == FALSE) {
            if (seam.scripted)
                return seam.answer;
            // Nobody could answer a window here: tell standard error, answer the default.
            std::fprintf(stderr, "%s: %s\n", title, texts.body_only.c_str());
            const size_t n = texts.buttons.size();
            return n == 0 ? 0
                          : button_id(std::min<size_t>(description->rd_DefaultButton, n - 1), n);
        }
        // From here on the requester is a window of its own.
        OSMARK_GUI_THREAD_ONLY();
        Drawing drawing;
        Parts parts;
        parts.description = description;
        if (!build(window, *description, class_mask != nullptr ? *class_mask : 0u, texts, drawing,
                   parts))
            return unbuildable();
        return run(parts, drawing, *description, class_mask, seam);
    } catch (...) {
        // Short of memory for the texts or the parts' lists.
        return unbuildable();
    }
}

RequestDesc easy_description(Window* window, const char* title, const char* body,
                             const char* buttons)
{
    RequestDesc description{};
    description.rd_Flags =
        window != nullptr ? REQF_TEXTCENTRE : REQF_TEXTCENTRE | REQF_CENTRESCREEN;
    description.rd_Title = title;
    description.rd_Body = body;
    description.rd_Buttons = buttons;
    return description;
}

}

extern "C" {

OSMARK_API int32_t RequestArgs(Window* window, RequestDesc* description, uint32_t* class_mask,
                               const uintptr_t* arguments) noexcept
{
    return request(window, description, class_mask, Arguments(arguments));
}

OSMARK_API int32_t Request(Window* window, RequestDesc* description, uint32_t* class_mask,
                           ...) noexcept
{
    va_list list;
    va_start(list, class_mask);
    const int32_t answer = request(window, description, class_mask, Arguments(&list));
    va_end(list);
    return answer;
}

OSMARK_API int32_t EasyRequest(Window* window, const char* title, const char* body,
                               const char* buttons, ...) noexcept
{
    RequestDesc description = easy_description(window, title, body, buttons);
    va_list list;
    va_start(list, buttons);
    const int32_t answer = request(window, &description, nullptr, Arguments(&list));
    va_end(list);
    return answer;
}

OSMARK_API int32_t TimedEasyRequest(Window* window, uint32_t ticks, const char* title,
                                    const char* body, const char* buttons, ...) noexcept
{
    RequestDesc description = easy_description(window, title, body, buttons);
    description.rd_Flags |= REQF_TIMEOUT;
    description.rd_TimeOut = ticks;
    va_list list;
    va_start(list, buttons);
    const int32_t answer = request(window, &description, nullptr, Arguments(&list));
    va_end(list);
    return answer;
}
}
