// Popup windows: borderless windows of the class "GUIPopup" in front of an owner, kept
// on one list (newest first), and their window procedure, which closes a popup as soon
// as it would be activated, gains or loses the focus, or is clicked, and passes the
// mouse moving over it on to its owner.

#include "osmark/pointers.h"

#include "osmark/exit_list.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/memory.h"
#include "platform/user_messages.h"
#include "platform/user_paint.h"
#include "gui/gui_thread.h"
#include "gui/windows/later_parts.h"

namespace {

struct PopupRec {
    PopupRec* next;
    Window* window;
};

// The open popups, newest first. GUI thread only (gui/gui_thread.h): the popup calls
// check it.
struct PopupList {
    PopupRec* head;
};

PopupList& popup_list()
{
    constinit static PopupList list{nullptr};
    return list;
}

PopupRec** link_of(const Window* window)
{
    for (PopupRec** link = &popup_list().head; *link != nullptr; link = &(*link)->next) {
        if ((*link)->window == window)
            return link;
    }
    return nullptr;
}

void release_all_popups()
{
    while (popup_list().head != nullptr)
        ReleasePopup(popup_list().head->window);
}

// The popup's mouse point (lParam) in the owner's client coordinates.
LPARAM point_for_owner(const Window* popup, const Window* owner, LPARAM lparam)
{
    POINT point{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
    MapWindowPoints(popup->win_Handle, owner->win_Handle, &point, 1);
    return MAKELPARAM(point.x, point.y);
}

LRESULT paint(Window* window, HWND handle)
{
    PAINTSTRUCT painting{};
    // Only the damage box is wanted; a paint that cannot begin leaves it empty.
    (void)BeginPaint(handle, &painting);
    EndPaint(handle, &painting);
    window->win_DamageLeft = painting.rcPaint.left;
    window->win_DamageTop = painting.rcPaint.top;
    window->win_DamageRight = painting.rcPaint.right;
    window->win_DamageBottom = painting.rcPaint.bottom;
    if (window->win_RefreshFunc != nullptr)
        window->win_RefreshFunc(window);
    return 0;
}

LRESULT popup_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    Window* window = FindWindowFromHandle(handle);
    if (window == nullptr || IsWindowValid(window) == 0)
        return DefWindowProcW(handle, message, wparam, lparam);
    switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        return 0;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        ReleasePopup(window);
        return 0;
    case WM_PAINT:
        return paint(window, handle);
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
    case WM_MOUSEMOVE: {
        Window* owner = window->win_Owner;
        if (owner == nullptr || IsWindowValid(owner) == 0)
            return DefWindowProcW(handle, message, wparam, lparam);
        if (message == WM_MOUSEMOVE)
            lparam = point_for_owner(window, owner, lparam);
        return SendMessageW(owner->win_Handle, message, wparam, lparam);
    }
    default:
        return DefWindowProcW(handle, message, wparam, lparam);
    }
}

}

namespace osmark::later {

void forget_popup(const Window* window)
{
    // Closed without ReleasePopup: another window opened after it is not taken for it.
    if (PopupRec** link = link_of(window); link != nullptr) {
        PopupRec* record = *link;
        *link = record->next;
        FreeVec(record);
    }
}

}

extern "C" {

OSMARK_API void InitialisePopups(void) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    popup_list().head = nullptr;
    // Without the class ObtainPopup fails when it opens a popup, and says so there.
    (void)CreateWindowClass(POPUP_CLASS, POPUP_CLASS_STYLE, nullptr, nullptr, nullptr,
                            popup_procedure);
    AddExitProc(&LibraryExitList, release_all_popups);
}

OSMARK_API Window* ObtainPopup(Window* owner, const RectangleBox* box, WindowRefreshFunc refresh,
                               void* object, uintptr_t user_data, const TagItem* tags) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (box == nullptr)
        return nullptr;
    auto* record = static_cast<PopupRec*>(AllocVec(sizeof(PopupRec)));
    if (record == nullptr)
        return nullptr;
    const TagItem window_tags[] = {
        {WA_Left, static_cast<uintptr_t>(box->x0)},
        {WA_Top, static_cast<uintptr_t>(box->y0)},
        {WA_Width, static_cast<uintptr_t>(box->x1 - box->x0)},
        {WA_Height, static_cast<uintptr_t>(box->y1 - box->y0)},
        {WA_Transparent, 0},
        {WA_CloseGadget, 0},
        {WA_DragBar, 0},
        {WA_SizeGadget, 0},
        {WA_Borderless, 1},
        {WA_Owner, reinterpret_cast<uintptr_t>(owner)},
        {WA_RefreshFunc, reinterpret_cast<uintptr_t>(refresh)},
        {WA_Object, reinterpret_cast<uintptr_t>(object)},
        {WA_IDCMP, 0xFFFFFFFFu},
        {WA_ClassName, reinterpret_cast<uintptr_t>(POPUP_CLASS)},
        {WA_SmartRefresh, 1},
        {tags != nullptr ? TagMore : TagEnd, reinterpret_cast<uintptr_t>(tags)},
    };
    Window* window = OpenWindowTagList(window_tags);
    if (window == nullptr) {
        FreeVec(record);
        return nullptr;
    }
    window->win_Flags |= WFLG_NOACTIVATE | WFLG_FOLLOWOWNER;
    window->win_UserData = user_data;
    *record = PopupRec{popup_list().head, window};
    popup_list().head = record;
    return window;
}

OSMARK_API void ReleasePopup(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    PopupRec** link = window != nullptr ? link_of(window) : nullptr;
    if (link == nullptr)
        return;
    PopupRec* record = *link;
    *link = record->next;
    FreeVec(record);
    CloseWindow_(window);
}

OSMARK_API uint32_t ShowPopup(Window* window, int32_t show) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || link_of(window) == nullptr)
        return 0;
    if (show == 0)
        return WindowVisibleState(window, WINDOW_HIDE);
    if (window->win_Owner != nullptr && IsWindowValid(window->win_Owner) != 0)
        MoveWindowInFrontOf(window, window->win_Owner);
    return WindowVisibleState(window, WINDOW_NOACTIVATE | WINDOW_SHOW);
}

OSMARK_API int32_t IsPopup(const Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return window != nullptr && link_of(window) != nullptr ? 1 : 0;
}
}
