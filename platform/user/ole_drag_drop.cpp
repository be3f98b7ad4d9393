// Drag and drop: registered drop targets and the drag loop. With a window system the
// drag is the window system's (qt/qt_drag.cpp); without one (tests on the offscreen
// platform) a modal loop of our own follows the pointer through the thread's queue.

#include "qt/qt_backing.h"
#include "qt/qt_drag.h"
#include "user/ole_drag.h"
#include "user/user_state.h"
#include "platform/drag_and_accessibility.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_windows.h"

#include <utility>

namespace platform::user {

ComRef<IDropTarget> drop_target_for(HWND window, HWND* registered)
{
    IDropTarget* target = nullptr;
    {
        const UserLock lock(user_mutex());
        for (const Window* record = window_of(window); record != nullptr; record = record->parent) {
            if (record->drop_target != nullptr) {
                target = record->drop_target;
                *registered = record->handle;
                break;
            }
        }
        // Counted under the lock: a revocation on another thread cannot free it between.
        if (target != nullptr)
            target->AddRef();
    }
    return ComRef<IDropTarget>::adopt(target);
}

DWORD drag_key_state()
{
    struct KeyBit {
        int key;
        DWORD bit;
    };
    static constexpr KeyBit kKeys[] = {
        {VK_LBUTTON, MK_LBUTTON}, {VK_RBUTTON, MK_RBUTTON}, {VK_MBUTTON, MK_MBUTTON},
        {VK_SHIFT, MK_SHIFT},     {VK_CONTROL, MK_CONTROL}, {VK_MENU, MK_ALT},
    };
    DWORD state = 0;
    for (const KeyBit& entry : kKeys) {
        if (GetKeyState(entry.key) < 0)
            state |= entry.bit;
    }
    return state;
}

DWORD default_effect(DWORD key_state, DWORD allowed)
{
    const bool control = (key_state & MK_CONTROL) != 0;
    const bool shift = (key_state & MK_SHIFT) != 0;
    const bool alt = (key_state & MK_ALT) != 0;
    DWORD wanted = DROPEFFECT_MOVE;
    if (control && shift)
        wanted = DROPEFFECT_LINK;
    else if (control)
        wanted = DROPEFFECT_COPY;
    else if (alt)
        wanted = DROPEFFECT_LINK;
    if ((allowed & wanted) != 0)
        return wanted;
    for (const DWORD other : {DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_LINK}) {
        if ((allowed & other) != 0)
            return other;
    }
    return DROPEFFECT_NONE;
}

void TargetTracker::move(HWND window, POINT point, DWORD key_state)
{
    HWND registered = nullptr;
    ComRef<IDropTarget> target = drop_target_for(window, &registered);
    const POINTL where{point.x, point.y};
    if (registered != m_window || target.get() != m_target.get()) {
        leave();
        if (!target)
            return;
        m_window = registered;
        m_target = std::move(target);
        DWORD effect = m_allowed;
        if (FAILED(m_target->DragEnter(m_data, key_state, where, &effect)))
            effect = DROPEFFECT_NONE;
        m_effect = effect & m_allowed;
        return;
    }
    if (!m_target)
        return;
    DWORD effect = m_allowed;
    if (FAILED(m_target->DragOver(key_state, where, &effect)))
        effect = DROPEFFECT_NONE;
    m_effect = effect & m_allowed;
}

void TargetTracker::leave()
{
    if (m_target)
        m_target->DragLeave();
    m_target = ComRef<IDropTarget>();
    m_window = nullptr;
    m_effect = DROPEFFECT_NONE;
}

bool TargetTracker::drop(POINT point, DWORD key_state, DWORD* effect)
{
    *effect = DROPEFFECT_NONE;
    if (!m_target || m_effect == DROPEFFECT_NONE) {
        leave();
        return false;
    }
    const ComRef<IDropTarget> target = std::move(m_target);
    m_window = nullptr;
    DWORD answer = m_allowed;
    if (FAILED(target->Drop(m_data, key_state, POINTL{point.x, point.y}, &answer)))
        answer = DROPEFFECT_NONE;
    *effect = answer & m_allowed;
    m_effect = DROPEFFECT_NONE;
    return true;
}

namespace {

constexpr char16_t kTrackerClass[] = u"PlatformDragTracker";

// The hidden window that holds the capture while a drag runs, so that the pointer's
// messages come to the drag and no window sees the mouse meanwhile.
class CaptureWindow {
public:
    CaptureWindow()
    {
        static const bool registered = [] {
            WNDCLASSEXW window_class{};
            window_class.cbSize = sizeof window_class;
            window_class.lpfnWndProc = DefWindowProcW;
            window_class.lpszClassName = kTrackerClass;
            return RegisterClassExW(&window_class) != 0;
        }();
        if (!registered)
            return;
        m_window = CreateWindowExW(0, kTrackerClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr);
        if (m_window != nullptr)
            SetCapture(m_window);
    }
    CaptureWindow(const CaptureWindow&) = delete;
    CaptureWindow& operator=(const CaptureWindow&) = delete;
    ~CaptureWindow()
    {
        if (m_window == nullptr)
            return;
        if (GetCapture() == m_window)
            ReleaseCapture();
        DestroyWindow(m_window);
    }

    HWND handle() const { return m_window; }
    bool has_capture() const { return m_window != nullptr && GetCapture() == m_window; }

private:
    HWND m_window = nullptr;
};

bool is_pointer_message(UINT message)
{
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL &&
           message != WM_MOUSEHWHEEL;
}

bool is_key_message(UINT message)
{
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

// Where a pointer message puts the pointer: its client point on the screen.
POINT screen_point(const MSG& message, POINT last)
{
    if (message.hwnd == nullptr)
        return last;
    POINT point{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
    if (!ClientToScreen(message.hwnd, &point))
        return last;
    return point;
}

void show_feedback(IDropSource* source, DWORD effect)
{
    if (source->GiveFeedback(effect) != DRAGDROP_S_USEDEFAULTCURSORS)
        return;
    SetCursor(LoadCursorW(nullptr, effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
}

// The modal loop without a window system. The pointer and the keys move only through
// the queue's input; an empty queue means that no more input can come (no user, no
// window system), so the drag ends there as cancelled instead of waiting for ever.
HRESULT drag_in_queue(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect)
{
    const CaptureWindow capture;
    if (!capture.has_capture())
        return E_OUTOFMEMORY;
    TargetTracker targets(data, allowed);
    POINT point{};
    GetCursorPos(&point);
    DWORD keys = drag_key_state();
    HRESULT answer = source->QueryContinueDrag(FALSE, keys);
    if (answer == S_OK) {
        targets.move(WindowFromPoint(point), point, keys);
        show_feedback(source, targets.effect());
    }
    while (answer == S_OK) {
        MSG message{};
        if (!capture.has_capture() || !PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            answer = DRAGDROP_S_CANCEL;
            break;
        }
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            answer = DRAGDROP_S_CANCEL;
            break;
        }
        const bool pointer = is_pointer_message(message.message);
        if (!pointer && !is_key_message(message.message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            continue;
        }
        const POINT last = point;
        if (pointer)
            point = screen_point(message, point);
        {
            const UserLock lock(user_mutex());
            set_cursor_position(point);
        }
        keys = drag_key_state();
        const bool escape = message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE;
        answer = source->QueryContinueDrag(escape ? TRUE : FALSE, keys);
        // A release where the pointer already was drops on the target as it answered
        // last; one elsewhere first finds the target there.
        const bool moved = point.x != last.x || point.y != last.y;
        if (answer == S_OK || (answer == DRAGDROP_S_DROP && moved)) {
            targets.move(WindowFromPoint(point), point, keys);
            if (answer == S_OK)
                show_feedback(source, targets.effect());
        }
    }
    if (answer == DRAGDROP_S_DROP) {
        if (!targets.drop(point, keys, effect))
            answer = DRAGDROP_S_CANCEL;
        return answer;
    }
    targets.leave();
    *effect = DROPEFFECT_NONE;
    return answer;
}

// One drag at a time per thread: a drag started inside another would fight it for
// the pointer.
thread_local bool t_dragging = false;

}

}

using namespace platform::user;

extern "C" {

PLATFORM_API HRESULT RegisterDragDrop(HWND handle, IDropTarget* target) noexcept
{
    {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr)
            return DRAGDROP_E_INVALIDHWND;
        if (target == nullptr)
            return E_INVALIDARG;
        if (window->drop_target != nullptr)
            return DRAGDROP_E_ALREADYREGISTERED;
        target->AddRef();
        window->drop_target = target;
    }
    backing_drop_target(handle, true);
    return S_OK;
}

PLATFORM_API HRESULT RevokeDragDrop(HWND handle) noexcept
{
    IDropTarget* target = nullptr;
    {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr)
            return DRAGDROP_E_INVALIDHWND;
        if (window->drop_target == nullptr)
            return DRAGDROP_E_NOTREGISTERED;
        target = std::exchange(window->drop_target, nullptr);
    }
    backing_drop_target(handle, false);
    target->Release();
    return S_OK;
}

PLATFORM_API HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowed,
                                LPDWORD effect) noexcept
{
    if (effect == nullptr)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (data == nullptr || source == nullptr)
        return E_INVALIDARG;
    if (t_dragging)
        return E_UNEXPECTED;
    t_dragging = true;
    HRESULT answer = E_UNEXPECTED;
    try {
        // The caller's references may be its only ones: they are kept for the drag.
        const ComRef<IDataObject> keep_data = ComRef<IDataObject>::share(data);
        const ComRef<IDropSource> keep_source = ComRef<IDropSource>::share(source);
        answer = qt_drag_available() ? qt_drag(data, source, allowed, effect)
                                     : drag_in_queue(data, source, allowed, effect);
    } catch (...) {
        // A source or target that throws ends the drag; nothing unwinds into the caller.
        *effect = DROPEFFECT_NONE;
        answer = E_UNEXPECTED;
    }
    t_dragging = false;
    return answer;
}
}
