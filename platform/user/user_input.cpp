// Keyboard focus, activation, mouse capture, key state and the cursor.

#include "kernel/make_win32_error.h"
#include "qt/qt_backing.h"
#include "user/cursor_table.h"
#include "user/user_state.h"

#include <QtCore/QString>

#include <array>
#include <atomic>
#include <new>

namespace platform::user {
namespace {

// Global input state: the pointer, the cursor shown and the keys as they arrived.
struct InputState {
    // Screen position that GetCursorPos reports; GetCursorPos and SetCursorPos touch it under the
    // user lock.
    POINT cursor{0, 0};
    // One byte per virtual key in the layout set_key keeps: 0x80 while down, and 0x01 flipping on
    // each fresh press.
    BYTE async_keys[256] = {};
    // Set to 1 by each press in note_async_key and reset to 0 when GetAsyncKeyState reads that
    // key.
    BYTE pressed_since_asked[256] = {};
};

InputState& input_state()
{
    // Never deleted, so the state outlives static destruction at exit.
    static auto* state = new InputState;
    return *state;
}

// Atomic, so SetCursor and GetCursor work without the user lock; SetCursor swaps in the new handle
// and gets the old one back in one step.
std::atomic<HCURSOR> g_cursor{nullptr};

struct PredefinedCursor {
    CursorShape shape;
    WORD id; // the IDC_ number, or 0 for the named ones
    // Set only on entries whose id is 0; LoadCursorW compares it case-insensitively.
    const char16_t* name;
};

// Each handle is the address of its entry here, so the handles stay fixed for the program's life
// and shape_of maps them back by comparing addresses.
constexpr std::array<PredefinedCursor, 16> kCursors{{
    {CursorShape::Arrow, 32512, nullptr},
    {CursorShape::IBeam, 32513, nullptr},
    {CursorShape::Wait, 32514, nullptr},
    {CursorShape::Cross, 32515, nullptr},
    {CursorShape::UpArrow, 32516, nullptr},
    {CursorShape::SizeNWSE, 32642, nullptr},
    {CursorShape::SizeNESW, 32643, nullptr},
    {CursorShape::SizeWE, 32644, nullptr},
    {CursorShape::SizeNS, 32645, nullptr},
    {CursorShape::SizeAll, 32646, nullptr},
    {CursorShape::No, 32648, nullptr},
    {CursorShape::Hand, 32649, nullptr},
    {CursorShape::AppStarting, 32650, nullptr},
    {CursorShape::Help, 32651, nullptr},
    {CursorShape::HSplit, 0, u"HSPLIT"},
    {CursorShape::VSplit, 0, u"VSPLIT"},
}};

HCURSOR handle_of(const PredefinedCursor& record)
{
    return reinterpret_cast<HCURSOR>(const_cast<PredefinedCursor*>(&record));
}

// The generic key of a left or right one, which Win32's key state keeps as well.
int generic_key(int key)
{
    // Example: VK_RSHIFT maps to VK_SHIFT, so pressing either shift key also sets the generic
    // shift entry. Keys without a side pass through unchanged.
    switch (key) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return key;
    }
}

void set_key(BYTE* keys, int key, bool down)
{
    // Both the key and its generic key are updated. For a key that is its own generic key, the
    // same byte is visited twice, and the second pass changes nothing because 0x80 is already set
    // or already clear.
    for (const int k : {key, generic_key(key)}) {
        // Masking to the low byte keeps any int within the 256 entries.
        BYTE& state = keys[k & 0xFF];
        // A press toggles; a repeated press (already down) does not.
        if (down && (state & 0x80) == 0)
            state ^= 0x01;
        // Example: 0x00, press → 0x81; release → 0x01; press → 0x80; release → 0x00.
        state = static_cast<BYTE>(down ? state | 0x80 : state & ~0x80);
    }
}

HWND live(HWND handle)
{
    // A handle whose window is gone reads as NULL, so stale focus, capture or active entries are
    // never handed out.
    return handle != nullptr && window_of(handle) != nullptr ? handle : nullptr;
}

}

// ---- Shared with the rest of the user interface ---------------------------------------

void note_retrieved_input(ThreadQueue& queue, const QueuedMessage& message)
{
    // The thread's own key state follows the messages as the thread retrieves them, not the keys
    // as they arrived; this is what GetKeyState reads. A double-click counts as a press.
    const MSG& msg = message.msg;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        set_key(queue.key_state, static_cast<int>(msg.wParam), true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        set_key(queue.key_state, static_cast<int>(msg.wParam), false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        set_key(queue.key_state, VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        set_key(queue.key_state, VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        set_key(queue.key_state, VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        set_key(queue.key_state, VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        set_key(queue.key_state, VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        set_key(queue.key_state, VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

void note_async_key(int virtual_key, bool down)
{
    // Unlike a queue's key state, this global copy is updated as the keys arrive.
    InputState& state = input_state();
    set_key(state.async_keys, virtual_key, down);
    if (down) {
        // Both the specific and the generic key are marked, as set_key updates both.
        state.pressed_since_asked[virtual_key & 0xFF] = 1;
        state.pressed_since_asked[generic_key(virtual_key) & 0xFF] = 1;
    }
}

POINT cursor_position()
{
    return input_state().cursor;
}

void set_cursor_position(POINT point)
{
    input_state().cursor = point;
}

void forget_input_window(const Window& window)
{
    // Only the window's own queue is cleared. Each of focus, capture, active and cursor window is
    // reset only when it names this window.
    ThreadQueue& queue = *window.queue;
    if (queue.focus == window.handle)
        queue.focus = nullptr;
    if (queue.capture == window.handle)
        queue.capture = nullptr;
    if (queue.active == window.handle)
        queue.active = nullptr;
    if (queue.cursor_window == window.handle)
        queue.cursor_window = nullptr;
}

std::optional<CursorShape> shape_of(HCURSOR cursor)
{
    // Handles not made by handle_of, such as those from registered_cursor, give no shape.
    for (const PredefinedCursor& record : kCursors) {
        if (handle_of(record) == cursor)
            return record.shape;
    }
    return std::nullopt;
}

HCURSOR current_cursor()
{
    return g_cursor.load();
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API HWND SetFocus(HWND handle) noexcept
{
    HWND previous = nullptr;
    try {
        {
            // First pass, under the lock: check the target and compare it with the current focus.
            // NULL is allowed and means remove the focus.
            const UserLock lock(user_mutex());
            ThreadQueue& queue = current_queue();
            previous = live(queue.focus);
            if (handle != nullptr) {
                const Window* window = window_of(handle);
                // A dead window, a window of another thread, or a disabled one is refused with
                // NULL, and the focus stays where it was.
                if (window == nullptr || !is_owned_by_caller(*window))
                    return nullptr;
                if ((window->style & WS_DISABLED) != 0)
                    return nullptr;
            }
            // Setting the focus that a window already has sends no messages.
            if (handle == previous)
                return previous;
        }
        // Activation runs with the lock released, between the two passes.
        if (handle != nullptr)
            activate_window(handle);
        {
            // Activation may have moved the focus already.
            const UserLock lock(user_mutex());
            ThreadQueue& queue = current_queue();
            previous = live(queue.focus);
            if (handle == previous)
                return previous;
            queue.focus = handle;
        }
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Messages go out only after every lock is released. WM_KILLFOCUS goes to the old window with
    // the new one in wParam, then WM_SETFOCUS goes to the new one with the old one in wParam.
    backing_focus(handle);
    if (previous != nullptr)
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    // A WM_KILLFOCUS handler may have moved the focus again; WM_SETFOCUS is sent only if handle
    // still holds it.
    if (handle != nullptr && GetFocus() == handle)
        SendMessageW(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

PLATFORM_API HWND GetFocus(void) noexcept
{
    try {
        const UserLock lock(user_mutex());
        return live(current_queue().focus);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PLATFORM_API HWND GetActiveWindow(void) noexcept
{
    try {
        const UserLock lock(user_mutex());
        return live(current_queue().active);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PLATFORM_API HWND SetCapture(HWND handle) noexcept
{
    HWND previous = nullptr;
    try {
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        // Capture is refused with NULL for a dead window or one of another thread, and the old
        // capture is kept.
        if (window == nullptr || !is_owned_by_caller(*window))
            return nullptr;
        ThreadQueue& queue = current_queue();
        previous = live(queue.capture);
        queue.capture = handle;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The window losing capture gets WM_CAPTURECHANGED with the new holder in lParam. Setting
    // capture to the window that already has it sends nothing.
    if (previous != nullptr && previous != handle)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return previous;
}

PLATFORM_API BOOL ReleaseCapture(void) noexcept
{
    HWND previous = nullptr;
    try {
        const UserLock lock(user_mutex());
        ThreadQueue& queue = current_queue();
        previous = live(queue.capture);
        // Succeeds even when nothing had the capture. WM_CAPTURECHANGED goes only to a live
        // previous holder, with lParam 0.
        queue.capture = nullptr;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (previous != nullptr)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

PLATFORM_API HWND GetCapture(void) noexcept
{
    try {
        const UserLock lock(user_mutex());
        return live(current_queue().capture);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PLATFORM_API SHORT GetKeyState(int virtual_key) noexcept
{
    try {
        const UserLock lock(user_mutex());
        const BYTE state = current_queue().key_state[virtual_key & 0xFF];
        // Example: 0x81 (down, toggled) gives 0xFF81, a negative SHORT; 0x01 (up, toggled) gives
        // 1.
        return static_cast<SHORT>(((state & 0x80) != 0 ? 0xFF80 : 0) | (state & 0x01));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

PLATFORM_API SHORT GetAsyncKeyState(int virtual_key) noexcept
{
    const UserLock lock(user_mutex());
    InputState& state = input_state();
    const BYTE key = state.async_keys[virtual_key & 0xFF];
    // Reading clears the pressed-since bit. A key pressed and released between two calls gives
    // 0x0001 once, then 0; 0x8000 marks a key that is down now.
    const BYTE pressed = std::exchange(state.pressed_since_asked[virtual_key & 0xFF], BYTE{0});
    return static_cast<SHORT>(((key & 0x80) != 0 ? 0x8000 : 0) | pressed);
}

PLATFORM_API BOOL GetCursorPos(LPPOINT point) noexcept
{
    if (point == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const UserLock lock(user_mutex());
    *point = cursor_position();
    return TRUE;
}

PLATFORM_API BOOL SetCursorPos(int x, int y) noexcept
{
    {
        const UserLock lock(user_mutex());
        set_cursor_position(POINT{x, y});
    }
    // The backing cursor is moved after the lock is released; the call always reports TRUE.
    backing_cursor_position(POINT{x, y});
    return TRUE;
}

PLATFORM_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) noexcept
{
    if (name == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        for (const PredefinedCursor& record : kCursors) {
            // Integer names match only numbered entries, and string names only named ones.
            // "hsplit" finds the HSPLIT entry, but an integer never matches the entries whose id
            // is 0.
            if (IS_INTRESOURCE(name)) {
                if (record.id != 0 &&
                    record.id == static_cast<WORD>(reinterpret_cast<uintptr_t>(name)))
                    return handle_of(record);
            } else if (record.name != nullptr &&
                       QString::fromUtf16(name).compare(QString::fromUtf16(record.name),
                                                        Qt::CaseInsensitive) == 0) {
                return handle_of(record);
            }
        }
        // A cursor resource that the module registered.
        if (IS_INTRESOURCE(name)) {
            // An integer that no predefined cursor has is looked up among the instance's
            // registered cursors. A string that matched nothing gets no second look-up.
            if (HCURSOR registered = registered_cursor(
                    instance, static_cast<WORD>(reinterpret_cast<uintptr_t>(name)));
                registered != nullptr)
                return registered;
        }
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Nothing matched: reported as ERROR_INVALID_PARAMETER.
    platform::make_win32_error(ERROR_INVALID_PARAMETER);
    return nullptr;
}

PLATFORM_API HCURSOR SetCursor(HCURSOR cursor) noexcept
{
    // The cursor is stored even if showing it fails below, and previous comes back in every case.
    const HCURSOR previous = g_cursor.exchange(cursor);
    HWND window = nullptr;
    try {
        const UserLock lock(user_mutex());
        // It is shown on the calling thread's cursor window if that window is still alive; with
        // none, it is only stored.
        window = live(current_queue().cursor_window);
    } catch (const std::bad_alloc&) {
        return previous;
    }
    if (window != nullptr)
        backing_cursor(window, cursor);
    return previous;
}

PLATFORM_API HCURSOR GetCursor(void) noexcept
{
    return g_cursor.load();
}

PLATFORM_API UINT GetDoubleClickTime(void) noexcept
{
    // A fixed 500 milliseconds.
    return 500;
}
}
