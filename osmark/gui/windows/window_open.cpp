// Opening and closing windows: the window tags, the platform styles they ask for, the
// two window classes of the library, the raster port and the backing bitmap of a
// super-bitmap window, detaching a closed window with its owned windows and children,
// and the clean-up at unload.

#include "core/runtime/debug_flags.h"
#include "core/runtime/make_error.h"
#include "gui/windows/later_parts.h"
#include "gui/windows/windows_internal.h"
#include "osmark/bitmaps.h"
#include "osmark/clipboard.h"
#include "osmark/exit_list.h"
#include "osmark/fonts.h"
#include "osmark/library.h"
#include "osmark/locks.h"
#include "osmark/memory.h"
#include "osmark/pointers.h"
#include "osmark/strings.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user_desktop.h"
#include "platform/user_icons.h"
#include "platform/user_paint.h"
#include "platform/shell_api.h"
#include "gui/gui_thread.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace osmark::windows;

// The names of the platform classes registered through CreateWindowClass, made with the
// first and deleted at unload. GUI thread only (gui/gui_thread.h), like every window.
struct WindowClassNames {
    // Null until CreateWindowClass first registers a class; that call creates the vector, and
    // clean_up_windows deletes it and sets the pointer back to null.
    std::vector<std::string>* names;
};

WindowClassNames& window_class_names()
{
    // A plain pointer lets the holder be constant-initialised, so it exists before any constructor
    // runs and needs no destructor at unload.
    constinit static WindowClassNames names{nullptr};
    return names;
}

// What the tags ask for beyond the record's own fields.
struct OpenRequest {
    // Set by WA_InnerWidth and reset by WA_Width, so whichever of the two comes last decides
    // whether win_Width is the client width.
    bool inner_width = false;
    bool inner_height = false;
    // False by default, so a window is simple-refresh unless a nonzero WA_SmartRefresh comes after
    // any nonzero WA_SimpleRefresh.
    bool smart = false;
    bool no_care = false;
    bool auto_adjust = false;
    bool super_bitmap = false;
    // Taken from the tag data and read only by window_class_for during the same open.
    const char* class_name = nullptr;
    // Passed unchanged to InstallRastPortHook for the window's own raster port.
    uintptr_t backfill = 0;
    // Not yet checked here: styles_for keeps the owner only if it is an open window, and otherwise
    // tries the parent.
    Window* owner = nullptr;
    Window* parent = nullptr;
    Menu* menu = nullptr;
    // Handed to SetWindowTitleBitMap once the platform window exists; each stays null unless its
    // tag is given.
    BitMap* big_icon = nullptr;
    BitMap* small_icon = nullptr;
    BitMap* tray_icon = nullptr;
    // The title could not be copied: a window without it would pass for the one asked
    // for, so opening fails instead.
    bool title_lost = false;
};

void set_flag(uint32_t& flags, uint32_t flag, uintptr_t on)
{
    // Any nonzero tag data sets the flag and zero clears it, so a tag can also take off a flag set
    // by default or by an earlier tag.
    flags = on != 0 ? flags | flag : flags & ~flag;
}

// The refresh function of a window that takes its damage without drawing.
void accept_damage(Window* window)
{
    RECT rect{};
    // Installed by OpenWindowTagList only for a WA_NoCareRefresh window that names no refresh
    // function of its own.
    BeginRefresh(window, &rect);
    EndRefresh(window, &rect);
}

// Reads the tags into the record and the request, in order: a later tag overrides an
// earlier one.
void read_tags(Window& window, OpenRequest& request, const TagItem* tags)
{
    // NextTagItem advances the cursor itself, so the loop needs no index; the cast only serves its
    // pointer-to-pointer parameter.
    auto* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        const uintptr_t data = item->ti_Data;
        switch (item->ti_Tag) {
        case WA_Left:
            window.win_Left = static_cast<int32_t>(data);
            break;
        case WA_Top:
            window.win_Top = static_cast<int32_t>(data);
            break;
        case WA_Width:
            window.win_Width = static_cast<int32_t>(data);
            request.inner_width = false;
            break;
        case WA_Height:
            window.win_Height = static_cast<int32_t>(data);
            request.inner_height = false;
            break;
        case WA_InnerWidth:
            window.win_Width = static_cast<int32_t>(data);
            request.inner_width = true;
            break;
        case WA_InnerHeight:
            window.win_Height = static_cast<int32_t>(data);
            request.inner_height = true;
            break;
        case WA_Gadgets:
            window.win_FirstGadget = reinterpret_cast<Gadget*>(data);
            break;
        case WA_Title:
            // A second WA_Title replaces the first, whose copy is freed here, and title_lost
            // reflects only the last title tag.
            FreeStr(window.win_Title);
            window.win_Title =
                data != 0 ? AllocStr(0, reinterpret_cast<const char*>(data)) : nullptr;
            request.title_lost = data != 0 && window.win_Title == nullptr;
            // Any title tag, even a null one, gives the window a drag bar, which a later
            // WA_DragBar with zero data can take away.
            window.win_Flags |= WFLG_DRAGBAR;
            break;
        case WA_MinWidth:
            window.win_MinWidth = static_cast<int32_t>(data);
            break;
        case WA_MinHeight:
            window.win_MinHeight = static_cast<int32_t>(data);
            break;
        case WA_MaxWidth:
            window.win_MaxWidth = static_cast<int32_t>(data);
            break;
        case WA_MaxHeight:
            window.win_MaxHeight = static_cast<int32_t>(data);
            break;
        case WA_SizeGadget:
            set_flag(window.win_Flags, WFLG_SIZEGADGET, data);
            break;
        case WA_DragBar:
            set_flag(window.win_Flags, WFLG_DRAGBAR, data);
            break;
        case WA_CloseGadget:
            set_flag(window.win_Flags, WFLG_CLOSEGADGET, data);
            break;
        case WA_BackDrop:
            set_flag(window.win_Flags, WFLG_BACKDROP, data);
            break;
        case WA_Borderless:
            set_flag(window.win_Flags, WFLG_BORDERLESS, data);
            break;
        case WA_AutoAdjust:
            request.auto_adjust = data != 0;
            break;
        case WA_ClassName:
            request.class_name = reinterpret_cast<const char*>(data);
            break;
        case WA_IDCMP:
            // Replaces the whole set, so a WA_DropFiles given before this tag loses its bit; given
            // after, it adds the bit to this set.
            window.win_IDCMPFlags = static_cast<uint32_t>(data);
            break;
        case WA_BackFill:
            request.backfill = data;
            break;
        case WA_RefreshFunc:
            window.win_RefreshFunc = reinterpret_cast<WindowRefreshFunc>(data);
            break;
        case WA_MessageFunc:
            window.win_MessageFunc = reinterpret_cast<WindowMessageFunc>(data);
            break;
        case WA_Owner:
            request.owner = reinterpret_cast<Window*>(data);
            break;
        case WA_SmartRefresh:
            if (data != 0)
                request.smart = true;
            break;
        case WA_SimpleRefresh:
            if (data != 0)
                request.smart = false;
            break;
        case WA_NoCareRefresh:
            request.no_care = data != 0;
            break;
        case WA_HelpGroup:
            window.win_HelpGroup = static_cast<uint32_t>(data);
            window.win_Flags2 |= WFLG2_HELPGROUP;
            break;
        case WA_HelpGroupWindow:
            // Only an open window has a group to join.
            if (const auto* other = reinterpret_cast<const Window*>(data);
                other != nullptr && IsWindowValid(other) != 0) {
                // The group number is copied as it is at the time of opening.
                window.win_HelpGroup = other->win_HelpGroup;
                window.win_Flags2 |= WFLG2_HELPGROUP;
            }
            break;
        case WA_Object:
            window.win_Object = reinterpret_cast<void*>(data);
            break;
        case WA_ReportMouse:
            set_flag(window.win_Flags, WFLG_REPORTMOUSE, data);
            break;
        case WA_ChangeFunc:
            window.win_ChangeFunc = reinterpret_cast<WindowMessageFunc>(data);
            break;
        case WA_Transparent:
            set_flag(window.win_Flags, WFLG_TRANSPARENT, data);
            break;
        case WA_SizeFrame:
            set_flag(window.win_Flags, WFLG_SIZEFRAME, data);
            break;
        case WA_Parent:
            request.parent = reinterpret_cast<Window*>(data);
            break;
        case WA_ToolWindow:
            set_flag(window.win_Flags, WFLG_TOOLWINDOW, data);
            break;
        case WA_FilterFunc:
            window.win_FilterFunc = reinterpret_cast<WindowMessageFunc>(data);
            break;
        case WA_SuperBitMap:
            request.super_bitmap = data != 0;
            break;
        case WA_ClipChildren:
            set_flag(window.win_Flags, WFLG_CLIPCHILDREN, data);
            break;
        case WA_ClipSiblings:
            set_flag(window.win_Flags, WFLG_CLIPSIBLINGS, data);
            break;
        case WA_SysCommandFunc:
            window.win_SysCommandFunc = reinterpret_cast<WindowSysCommandFunc>(data);
            break;
        case WA_FollowOwner:
            set_flag(window.win_Flags, WFLG_FOLLOWOWNER, data);
            break;
        case WA_SizingFunc:
            window.win_SizingFunc = reinterpret_cast<WindowSizingFunc>(data);
            break;
        case WA_MenuStrip:
            request.menu = reinterpret_cast<Menu*>(data);
            break;
        case WA_DropFiles:
            // The drop bit goes into the IDCMP flags, where OpenWindowTagList later looks for it
            // to call DragAcceptFiles.
            set_flag(window.win_IDCMPFlags, IDCMP_FilesDropped, data);
            break;
        case WA_BigIcon:
            request.big_icon = reinterpret_cast<BitMap*>(data);
            break;
        case WA_SmallIcon:
            request.small_icon = reinterpret_cast<BitMap*>(data);
            break;
        case WA_TrayIcon:
            request.tray_icon = reinterpret_cast<BitMap*>(data);
            break;
        default:
            break;
        }
    }
    // The record starts with WFLG_SIMPLE_REFRESH set, so a smart-refresh request has to take it
    // off once all tags are read.
    if (request.smart)
        window.win_Flags &= ~WFLG_SIMPLE_REFRESH;
}

struct Styles {
    DWORD style = 0;
    DWORD ex_style = 0;
};

Styles styles_for(Window& window, const OpenRequest& request)
{
    Styles styles;
    // An owner or parent that is not open is passed over: the window is top-level.
    if (request.owner != nullptr && IsWindowValid(request.owner) != 0) {
        styles.style |= WS_POPUP;
        window.win_Owner = request.owner;
    } else if (request.parent != nullptr && IsWindowValid(request.parent) != 0) {
        window.win_Flags |= WFLG_CHILD;
        window.win_Parent = request.parent;
    }
    // Read after the owner and parent are settled, since WFLG_CHILD may just have been added.
    const uint32_t flags = window.win_Flags;
    styles.style |= style_of_flags(flags);
    if ((flags & WFLG_BACKDROP) != 0)
        styles.style |= WS_MAXIMIZE;
    if ((flags & WFLG_CLIPCHILDREN) != 0)
        styles.style |= WS_CLIPCHILDREN;
    if ((flags & WFLG_CLIPSIBLINGS) != 0)
        styles.style |= WS_CLIPSIBLINGS;
    if ((flags & WFLG_TRANSPARENT) != 0)
        styles.ex_style |= WS_EX_TRANSPARENT;
    if ((flags & WFLG_TOOLWINDOW) != 0)
        styles.ex_style |= WS_EX_TOOLWINDOW;
    return styles;
}

// With an inner size the box given is the client area's: grown to the window's for
// that axis, its start not below 0.
void grow_inner_sizes(Window& window, const OpenRequest& request, const Styles& styles)
{
    // AdjustWindowRectEx grows a client rectangle to the outer one for the given styles and menu;
    // e.g. left 100 and inner width 200 with 8-pixel borders give left 92 and width 216. Only the
    // axes asked for take the result.
    if (!request.inner_width && !request.inner_height)
        return;
    RECT box{window.win_Left, window.win_Top, window.win_Left + window.win_Width,
             window.win_Top + window.win_Height};
    AdjustWindowRectEx(&box, styles.style, request.menu != nullptr ? TRUE : FALSE, styles.ex_style);
    if (request.inner_width) {
        // The start is clamped but the grown size kept, so a box pushed past 0 shifts rather than
        // shrinks.
        window.win_Left = std::max<int32_t>(box.left, 0);
        window.win_Width = box.right - box.left;
    }
    if (request.inner_height) {
        window.win_Top = std::max<int32_t>(box.top, 0);
        window.win_Height = box.bottom - box.top;
    }
}

// A minimum or maximum of 0 is the size; the size is the bound of what it breaks.
void settle_limits(Window& window)
{
    // Example: width 200 with minimum 0 and maximum 0 gives 200 for both; a minimum of 300 drops
    // to 200; a maximum of 150 rises to 200.
    const auto settle = [](int32_t size, int32_t& minimum, int32_t& maximum) {
        if (minimum == 0 || minimum > size)
            minimum = size;
        // Compared as unsigned, so the default maximum of -1 is never below the size and stays -1.
        if (maximum == 0 || static_cast<uint32_t>(maximum) < static_cast<uint32_t>(size))
            maximum = size;
    };
    settle(window.win_Width, window.win_MinWidth, window.win_MaxWidth);
    settle(window.win_Height, window.win_MinHeight, window.win_MaxHeight);
}

void keep_on_desktop(Window& window)
{
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    // For a start of 1800 and width 200 on a desktop 1920 wide, 2000 passes the edge and the start
    // moves to 1720; a width of 2000 becomes 1920 at start 0.
    const auto keep = [](int32_t& start, int32_t& size, int32_t end) {
        // Widened to 64 bits so a large start plus size cannot overflow.
        if (int64_t{start} + size <= end)
            return;
        if (size > end) {
            start = 0;
            size = end;
        } else {
            start = end - size;
        }
    };
    keep(window.win_Left, window.win_Width, desktop.right);
    keep(window.win_Top, window.win_Height, desktop.bottom);
}

bool is_registered(const char* name)
{
    // Before the first registration there is no list, so no name counts as registered.
    if (window_class_names().names == nullptr || name == nullptr)
        return false;
    // Names are matched without regard to case through StriCmp.
    return std::any_of(window_class_names().names->begin(), window_class_names().names->end(),
                       [&](const std::string& known) { return StriCmp(known.c_str(), name) == 0; });
}

// The platform class of the window: one that the caller names, else the library's own,
// registered on first use.
const char* window_class_for(const OpenRequest& request)
{
    if (request.class_name != nullptr)
        return request.class_name;
    // One class serves the smart-refresh windows and another the simple ones; the first window of
    // each kind registers it.
    const char* name = request.smart ? WINDOW_CLASS_SMART : WINDOW_CLASS_SIMPLE;
    if (is_registered(name))
        return name;
    const uint32_t style = request.smart ? WINDOW_CLASS_STYLE_SMART : WINDOW_CLASS_STYLE_SIMPLE;
    // A failed registration gives null, which OpenWindowTagList turns into a failed open.
    return CreateWindowClass(name, style, nullptr, nullptr, nullptr, nullptr) != 0 ? name : nullptr;
}

// The sizes and border distances that the platform gave the window.
void read_back_geometry(Window& window)
{
    RECT client{};
    // If the platform cannot report the client size, the requested size stands in for it.
    if (GetClientRect(window.win_Handle, &client) != FALSE) {
        window.win_ClientWidth = client.right - client.left;
        window.win_ClientHeight = client.bottom - client.top;
    } else {
        window.win_ClientWidth = window.win_Width;
        window.win_ClientHeight = window.win_Height;
    }
    RECT outer{};
    if (GetWindowRect(window.win_Handle, &outer) == FALSE)
        outer = RECT{window.win_Left, window.win_Top, window.win_Left + window.win_Width,
                     window.win_Top + window.win_Height};
    // The screen position of the client origin against the outer box gives each border; e.g. outer
    // left 92 and origin 100 give a left border of 8, and outer right 308 less 100 less a client
    // width of 200 gives a right border of 8.
    POINT origin{0, 0};
    ClientToScreen(window.win_Handle, &origin);
    window.win_BorderLeft = static_cast<int16_t>(origin.x - outer.left);
    window.win_BorderTop = static_cast<int16_t>(origin.y - outer.top);
    window.win_BorderRight = static_cast<int16_t>(outer.right - origin.x - window.win_ClientWidth);
    window.win_BorderBottom =
        static_cast<int16_t>(outer.bottom - origin.y - window.win_ClientHeight);
    // A child window's box is in its parent's client coordinates.
    if (window.win_Parent != nullptr)
        MapWindowPoints(nullptr, window.win_Parent->win_Handle, reinterpret_cast<POINT*>(&outer),
                        2);
    // From here the record holds the outer box the platform made, replacing what the tags asked
    // for.
    window.win_Left = outer.left;
    window.win_Top = outer.top;
    window.win_Width = outer.right - outer.left;
    window.win_Height = outer.bottom - outer.top;
}

void free_backing_bitmap(Window& window)
{
    // Only a super-bitmap window that got its bitmap has anything to free here.
    if (window.win_BackingBitMap == nullptr)
        return;
    // Not the port that BufferWindowArea may be lending the window: the window's own.
    const osmark::windows::KeptPorts kept = osmark::windows::kept_ports(&window);
    // A kept port other than the window's own is the one renew_backing_bitmap made on the backing
    // bitmap, and it goes before that bitmap.
    if (kept.rport != nullptr && kept.rport != kept.own_rport)
        FreeBitMapRastPort(kept.rport);
    // Drawing returns to the window's own port, so the kept port no longer names the freed
    // bitmap's port.
    kept.rport = kept.own_rport;
    FreeBitMap(window.win_BackingBitMap);
    window.win_BackingBitMap = nullptr;
}

// The window's own raster port with the DC it holds.
void free_own_port(Window& window)
{
    if (window.win_OwnRPort == nullptr)
        return;
    // The DC is taken before the port is freed and released against the handle, so this has to run
    // before DestroyWindow.
    HDC dc = window.win_OwnRPort->rp_OSHandle;
    FreeRastPort(window.win_OwnRPort);
    window.win_OwnRPort = nullptr;
    // win_RPort names the own port once opening succeeds, so it is cleared with it.
    window.win_RPort = nullptr;
    if (dc != nullptr)
        ReleaseDC(window.win_Handle, dc);
}

void free_window(Window* window)
{
    // Called both from a failed open, where the handle, ports and icons may not exist yet, and
    // from CloseWindow_ for a stale window.
    osmark::windows::forget_procedure_window(window);
    osmark::later::forget_pointer_window(window);
    osmark::later::forget_popup(window);
    FreeStr(window->win_Title);
    window->win_Title = nullptr;
    const uint32_t flags2 = window->win_Flags2;
    // TITLE_BITMAP_REMOVE goes only to the slots whose own-icon flag is set; the other slots get
    // null.
    SetWindowTitleBitMap(window, (flags2 & WFLG2_OWNBIGICON) != 0 ? TITLE_BITMAP_REMOVE : nullptr,
                         (flags2 & WFLG2_OWNSMALLICON) != 0 ? TITLE_BITMAP_REMOVE : nullptr,
                         (flags2 & WFLG2_TRAYICON) != 0 ? TITLE_BITMAP_REMOVE : nullptr);
    osmark::later::clear_menu_strip(window);
    osmark::later::clear_popup_menu_strip(window);
    // The text caret of a string gadget goes with its window.
    if (__CaretInfo.ci_Owner == window)
        SetCaret(nullptr, 0, 0);
    osmark::windows::return_lent_ports(window);
    // A window closed inside its refresh bracket takes the bracket's hidden pointer with it.
    if ((window->win_Flags & WFLG_IN_REFRESH) != 0)
        ShowPointer(1);
    // The backing bitmap goes before the own port, since free_backing_bitmap points the kept port
    // back at that own port.
    free_backing_bitmap(*window);
    free_own_port(*window);
    // A failed open may arrive here with no platform window.
    if (window->win_Handle != nullptr)
        DestroyWindow(window->win_Handle);
    // Matches the AllocVec of OpenWindowTagList; the record must not be used after this.
    FreeVec(window);
}

void unlink(Window*& head, Window* window)
{
    // Walking the link fields instead of the nodes lets the head be unlinked like any other; a
    // window not on the list is left alone.
    for (Window** link = &head; *link != nullptr; link = &(*link)->win_Next) {
        if (*link == window) {
            *link = window->win_Next;
            // Cleared so the window can be pushed onto another list without carrying the rest of
            // this one.
            window->win_Next = nullptr;
            return;
        }
    }
}

void unlink_child(Window* window)
{
    Window* parent = window->win_Parent;
    if (parent == nullptr)
        return;
    // Only the parent's chain changes; the window's own win_NextSibling is cleared later by
    // detach.
    for (Window** link = &parent->win_FirstChild; *link != nullptr;
         link = &(*link)->win_NextSibling) {
        if (*link == window) {
            *link = window->win_NextSibling;
            return;
        }
    }
}

Window* first_owned(const Window* owner)
{
    // Searched from the head each time, because detach takes each owned window off the open list,
    // so the loop in detach ends when none remain.
    for (Window* w = open_list(); w != nullptr; w = w->win_Next) {
        if (w->win_Owner == owner)
            return w;
    }
    return nullptr;
}

// Takes an open window off the open list with everything it owns and its children,
// onto the stale list, hidden and without messages. Under the library lock.
void detach(Window* window)
{
    // Taken off the open list first, so IsWindowValid already reports it closed to all that runs
    // below.
    unlink(open_list(), window);
    unlink_child(window);
    // What runs from here on (the windows hidden send messages to their functions) knows
    // that the window is no longer open.
    CloseWatch::note_close(window, false);
    // Owned windows are found by scanning the open list, and each is detached recursively with its
    // own owned windows and children.
    while (Window* owned = first_owned(window))
        detach(owned);
    // A valid child is removed from this chain by its own unlink_child; a child no longer open is
    // only skipped over, so the loop advances either way.
    while (Window* child = window->win_FirstChild) {
        if (IsWindowValid(child) != 0)
            detach(child);
        else
            window->win_FirstChild = child->win_NextSibling;
    }
    // Pushed on the stale list before hiding, so FindWindowFromHandle still finds it for messages
    // sent while it hides.
    window->win_Next = stale_list();
    stale_list() = window;
    // Hidden, the window passes the activation on: the functions that hear of it may close
    // this window for good, and its record is gone then.
    const CloseWatch watch(window);
    WindowVisibleState(window, WINDOW_HIDE);
    // If a function closed the window while it hid, the record is freed and nothing below may
    // touch it.
    if (watch.closed())
        return;
    window->win_Owner = nullptr;
    window->win_Parent = nullptr;
    window->win_FirstChild = nullptr;
    window->win_NextSibling = nullptr;
    // Marking the whole client area valid keeps the platform from asking a detached window to
    // paint.
    if (window->win_Handle != nullptr)
        ValidateRect(window->win_Handle, nullptr);
    drop_window_messages(window);
    forget_press(window);
}

void clean_up_windows()
{
    // Under the DebugWindows flag, windows left at unload are reported before they are closed.
    if (osmark::debug_flag_set(DebugWindows)) {
        if (open_list() != nullptr)
            MessageBoxA(nullptr, "There are still allocated windows", "Information", MB_OK);
        if (stale_list() != nullptr)
            MessageBoxA(nullptr, "There are still stale windows", "Information", MB_OK);
    }
    // Each CloseWindow_ detaches and frees the head window, so the loops end when both lists are
    // empty.
    while (Window* window = open_list())
        CloseWindow_(window);
    while (Window* window = stale_list())
        CloseWindow_(window);
    delete window_class_names().names;
    window_class_names().names = nullptr;
}

// An icon of the program's module by id: an icon resource, else a bitmap resource made
// into an icon, else the fallback, else the system's application icon.
HICON program_icon(uint32_t id, HICON fallback)
{
    // A null module name gives the program's executable rather than this library.
    const HMODULE program = GetModuleHandleA(nullptr);
    if (HICON icon = LoadIconW(program, MAKEINTRESOURCEW(id)); icon != nullptr)
        return icon;
    // The bitmap is freed right after the icon is made from it.
    if (BitMap* bitmap = LoadBitMapResource(program, id); bitmap != nullptr) {
        HICON icon = icon_of_bitmap(bitmap);
        FreeBitMap(bitmap);
        if (icon != nullptr)
            return icon;
    }
    // The system's application icon is the last resort.
    return fallback != nullptr ? fallback : LoadIconW(nullptr, IDI_APPLICATION);
}

}

namespace osmark::windows {

std::u16string utf16_of(const char* text)
{
    std::u16string result;
    if (text == nullptr)
        return result;
    // Unsigned bytes, so lead bytes above 0x7F compare as the numbers in the tests below.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        char32_t code = *p;
        int trail = 0;
        // The lead byte gives the count of trail bytes and keeps its payload bits; e.g. 0xC3 0xA9
        // keeps 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        if (code >= 0xF0 && code < 0xF8) {
            code &= 0x07;
            trail = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            trail = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            trail = 1;
        } else if (code >= 0x80) {
            // The trail count stays 0, so the stray byte is consumed alone.
            code = 0xFFFD; // a stray trail byte
        }
        ++p;
        for (; trail > 0; --trail) {
            // A byte that is not a trail byte, the terminator included, ends the sequence as
            // 0xFFFD without being consumed, so it is read again as a start of its own.
            if ((*p & 0xC0) != 0x80) {
                code = 0xFFFD;
                break;
            }
            code = (code << 6) | (*p++ & 0x3F);
        }
        // Values past the Unicode range and surrogate values become the replacement character.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        // Above the basic plane a surrogate pair is written: 0x1F600 less 0x10000 is 0xF600,
        // giving 0xD83D and 0xDC00.
        if (code >= 0x10000) {
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(code));
        }
    }
    return result;
}

void renew_backing_bitmap(Window* window)
{
    // Only a super-bitmap window without WFLG_SIMPLE_REFRESH keeps a backing bitmap.
    if ((window->win_Flags & (WFLG_SIMPLE_REFRESH | WFLG_SUPER_BITMAP)) != WFLG_SUPER_BITMAP)
        return;
    const BitMap* bitmap = window->win_BackingBitMap;
    // A bitmap that the client area has outgrown on either axis is replaced; a smaller client area
    // keeps the old one.
    if (bitmap != nullptr && (window->win_ClientWidth > bitmap->bm_Width ||
                              window->win_ClientHeight > bitmap->bm_Height))
        free_backing_bitmap(*window);
    if (window->win_BackingBitMap != nullptr)
        return;
    // Room to grow a little before the bitmap has to be made again.
    constexpr int32_t kSpare = 50;
    // With a client area of 300 by 200 the bitmap is 350 by 250, so it is kept until the width
    // passes 350 or the height 250.
    BitMap* made =
        AllocBitMap(window->win_ClientWidth + kSpare, window->win_ClientHeight + kSpare, nullptr);
    // On failure the window is left with a null win_BackingBitMap, even if an outgrown one was
    // freed above.
    if (made == nullptr)
        return;
    RastPort* port = AllocBitMapRastPort(made);
    if (port == nullptr) {
        FreeBitMap(made);
        return;
    }
    const KeptPorts kept = kept_ports(window);
    // The new port draws in the font of the window's own port.
    SetFont(port, GetFont(kept.own_rport));
    window->win_BackingBitMap = made;
    // Drawing now goes to the bitmap's port, through the kept port that free_backing_bitmap points
    // back later.
    kept.rport = port;
    // The fresh bitmap holds nothing yet, so its content is marked not valid.
    window->win_Flags2 &= ~WFLG2_BACKINGVALID;
}

}

extern "C" {

OSMARK_API Window* OpenWindowTagList(const TagItem* tags) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    auto* window = static_cast<Window*>(AllocVec(sizeof(Window)));
    if (window == nullptr)
        return nullptr;
    // Every field not set below starts at zero or null, which the null checks of free_window rely
    // on for a failed open.
    std::memset(window, 0, sizeof *window);
    window->win_Left = 100;
    window->win_Top = 100;
    window->win_Width = 200;
    window->win_Height = 200;
    window->win_MinWidth = 100;
    window->win_MinHeight = 20;
    // -1 is read as unsigned by settle_limits, so the default maximum is never lowered to the
    // size.
    window->win_MaxWidth = -1;
    window->win_MaxHeight = -1;
    window->win_Flags = WFLG_SIMPLE_REFRESH;

    OpenRequest request;
    // Order matters: the styles need the flags the tags set, the inner sizes need the styles, and
    // the limits and the desktop fit need the final size.
    read_tags(*window, request, tags);
    const Styles styles = styles_for(*window, request);
    if (request.no_care && window->win_RefreshFunc == nullptr)
        window->win_RefreshFunc = accept_damage;
    grow_inner_sizes(*window, request, styles);
    settle_limits(*window);
    if (request.auto_adjust)
        keep_on_desktop(*window);

    // Whatever was made goes again, icons included.
    const auto fail = [&]() -> Window* {
        // Frees the title copy and anything else made so far; free_window skips a null handle,
        // port and bitmap.
        free_window(window);
        return nullptr;
    };
    // A title tag whose copy failed makes the open fail before any platform window is made.
    if (request.title_lost)
        return fail();
    const char* class_name = window_class_for(request);
    if (class_name == nullptr)
        return fail();
    // utf16_of can throw while converting the class name or title; the handle then stays null and
    // the open fails below.
    try {
        // The platform window's owner or parent is the handle of whichever library window
        // styles_for kept.
        const Window* relative =
            window->win_Owner != nullptr ? window->win_Owner : window->win_Parent;
        window->win_Handle = CreateWindowExW(
            styles.ex_style, utf16_of(class_name).c_str(), utf16_of(window->win_Title).c_str(),
            styles.style, window->win_Left, window->win_Top, window->win_Width, window->win_Height,
            relative != nullptr ? relative->win_Handle : nullptr, nullptr, Instance, nullptr);
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
    }
    if (window->win_Handle == nullptr)
        return fail();
    // The platform shows a window made maximised; opening never shows one.
    if (IsWindowVisible(window->win_Handle) != FALSE)
        ShowWindow(window->win_Handle, SW_HIDE);
    if (request.big_icon != nullptr || request.small_icon != nullptr ||
        request.tray_icon != nullptr)
        SetWindowTitleBitMap(window, request.big_icon, request.small_icon, request.tray_icon);
    if (request.menu != nullptr)
        osmark::later::set_menu_strip(window, request.menu);
    // Read back after the menu is set, since a menu changes the client area.
    read_back_geometry(*window);
    if ((window->win_IDCMPFlags & IDCMP_FilesDropped) != 0)
        DragAcceptFiles(window->win_Handle, TRUE);

    HDC dc = GetDC(window->win_Handle);
    // The DC is held in the own port for the window's lifetime; classes made through
    // CreateWindowClass add CS_OWNDC, giving each window a DC of its own.
    window->win_OwnRPort = dc != nullptr ? AllocRastPort(RastPortHandlerOSWindow, dc, 0) : nullptr;
    if (window->win_OwnRPort == nullptr) {
        if (dc != nullptr)
            ReleaseDC(window->win_Handle, dc);
        return fail();
    }
    window->win_RPort = window->win_OwnRPort;
    InstallRastPortHook(window->win_OwnRPort, request.backfill);
    window->win_OwnRPort->rp_Width = window->win_ClientWidth;
    window->win_OwnRPort->rp_Height = window->win_ClientHeight;
    // The flags change first, because renew_backing_bitmap acts only on a super-bitmap window.
    if (request.super_bitmap) {
        const uint32_t before = window->win_Flags;
        window->win_Flags = (before & ~WFLG_SIMPLE_REFRESH) | WFLG_SUPER_BITMAP;
        renew_backing_bitmap(window);
        // Without a bitmap the two refresh bits go back to what they were, e.g.
        // WFLG_SIMPLE_REFRESH again for a window that did not ask for smart refresh.
        if (window->win_BackingBitMap == nullptr)
            window->win_Flags = (window->win_Flags & ~(WFLG_SIMPLE_REFRESH | WFLG_SUPER_BITMAP)) |
                                (before & (WFLG_SIMPLE_REFRESH | WFLG_SUPER_BITMAP));
    }

    // Listed only once everything else has succeeded, so each fail() above frees a window that no
    // list holds.
    window->win_Next = open_list();
    open_list() = window;
    // The newest child goes to the front of the parent's chain.
    if (Window* parent = window->win_Parent; parent != nullptr) {
        window->win_NextSibling = parent->win_FirstChild;
        parent->win_FirstChild = window;
    }
    // A gadget may close the window from its first layout: the record is gone then, and
    // the caller learns of a window that could not be opened, and that the open was
    // called off rather than short of memory.
    if (!lay_out_gadgets(window, window->win_FirstGadget, 1)) {
        osmark::set_io_error(IoErrCancelled);
        return nullptr;
    }
    return window;
}

OSMARK_API int32_t CloseWindow_(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // Forbid and Permit bracket the list changes under the library lock.
    Forbid();
    // An open window is detached onto the stale list and then, by the next test, freed in the same
    // call; a window already stale is only freed.
    if (is_on_list(open_list(), window))
        detach(window);
    // If a function closed the window while detach hid it, it is no longer on the stale list and
    // is not freed twice.
    if (is_on_list(stale_list(), window)) {
        unlink(stale_list(), window);
        // What runs with the window on the stack learns that it is gone before anything
        // else can take its address.
        CloseWatch::note_close(window, true);
        GadgetWalk::note_close(window);
        free_window(window);
    }
    Permit();
    // Returns 1 for any input, including null or a window on neither list.
    return 1;
}

OSMARK_API int32_t CreateWindowClass(const char* name, uint32_t class_style, HBRUSH background,
                                     HICON icon, HICON small_icon, WNDPROC procedure) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (name == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    try {
        const std::u16string class_name = utf16_of(name);
        WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        // CS_OWNDC is always added, which lets OpenWindowTagList keep the window's DC in its
        // raster port.
        record.style = class_style | CS_OWNDC;
        // Without a procedure the class uses the library's window_procedure.
        record.lpfnWndProc = procedure != nullptr ? procedure : window_procedure;
        record.hInstance = Instance;
        record.hbrBackground = background;
        // Each icon left null is taken from the program; the small one falls back to the big one.
        record.hIcon = icon != nullptr ? icon : program_icon(101, nullptr);
        record.hIconSm = small_icon != nullptr ? small_icon : program_icon(102, record.hIcon);
        record.lpszClassName = class_name.c_str();
        // A failed registration returns 0 without touching the list.
        if (RegisterClassExW(&record) == 0)
            return 0;
        // Noted before the list is made, so the exit procedure is added only by the call that made
        // the list.
        const bool first = window_class_names().names == nullptr;
        try {
            if (first)
                window_class_names().names = new std::vector<std::string>;
            // The UTF-8 name is stored, the form that is_registered compares against.
            window_class_names().names->emplace_back(name);
        } catch (const std::bad_alloc&) {
            // A class that the list does not know could never be registered again.
            UnregisterClassW(class_name.c_str(), Instance);
            osmark::set_io_error(IoErrNoMemory);
            return 0;
        }
        if (first)
            AddExitProc(&LibraryExitList, clean_up_windows);
        return 1;
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
        return 0;
    }
}
}
