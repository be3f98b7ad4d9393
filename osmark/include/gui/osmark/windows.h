/*
 * Osmark's windows: records that the library keeps over platform windows. A caller
 * opens one from a tag list (OpenWindowTagList), draws into its raster port, hangs
 * gadgets and menus on it, reads its input as queued messages (osmark/messages.h) made
 * by the library's window procedure, and closes it with CloseWindow_.
 *
 * Besides the open list, windows form three relations: owned windows (popups that stay
 * above their owner), child windows (inside a parent's client area) and help groups.
 * Closing a window detaches it with every window it owns and every child: those leave
 * the open list for the stale list, hidden, until they are closed themselves or the
 * library unloads. Only an open window is valid (IsWindowValid); a stale one is still
 * found by its platform handle.
 *
 * Opening never shows a window: WindowVisibleState shows it. Boxes are in screen
 * coordinates (a child window's in its parent's client coordinates); right and bottom
 * of a RECT are exclusive. Calls given a NULL window do nothing and answer 0 (but
 * WindowLimits, which answers 1). Everything here runs on the thread that owns the
 * windows, but CloseWindow_, which takes the library lock (Forbid), since other threads
 * may be reading the message queue.
 */
#ifndef OSMARK_WINDOWS_H
#define OSMARK_WINDOWS_H

#include "osmark/api.h"
#include "osmark/modules.h"
#include "osmark/raster_ports.h"
#include "osmark/tags.h"
#include "platform/gdi.h"
#include "platform/user_windows.h"
#include "platform/win_types.h"

OSMARK_BEGIN_DECLS

struct Menu;
struct Gadget;
struct Pointer;
struct BitMap;
struct IDCMPMsg;
struct Window;
struct SizingMsg;

/* Called to repaint a damaged window. */
typedef void (*WindowRefreshFunc)(struct Window* window);
/* Message, filter and change functions: called with the window and a message; a filter
 * that answers non-zero takes the message. */
typedef uintptr_t (*WindowMessageFunc)(struct Window* window, struct IDCMPMsg* message);
/* Asked before a system command (kind WINDOW_SYSCOMMAND_*); 0 refuses it. */
typedef uintptr_t (*WindowSysCommandFunc)(struct Window* window, uint32_t kind);
/* Called while the window is sized or moved (changed 0 before, 1 after the change); the
 * record's box and flags go back into the request; 0 stops the system's own handling. */
typedef uintptr_t (*WindowSizingFunc)(struct Window* window, uint32_t changed,
                                      struct SizingMsg* sizing);

typedef struct Window {
    struct Window* win_Next; /* the open list, or once closed the stale list */
    int32_t win_Left;        /* outer box */
    int32_t win_Top;
    int32_t win_Width;
    int32_t win_Height;
    int32_t win_ClientWidth;
    int32_t win_ClientHeight;
    int32_t win_MinWidth;  /* 100 */
    int32_t win_MinHeight; /* 20 */
    int32_t win_MaxWidth;  /* -1: no limit (compared unsigned) */
    int32_t win_MaxHeight;
    int16_t win_BorderLeft; /* from the outer box to the client area */
    int16_t win_BorderTop;
    int16_t win_BorderRight;
    int16_t win_BorderBottom;
    uint32_t win_Flags; /* WFLG_* */
    struct Menu* win_MenuStrip;
    struct Menu* win_PopupMenuStrip;
    struct Menu* win_ShownPopupMenu;
    char* win_Title;     /* the window's own copy, or NULL */
    RastPort* win_RPort; /* where drawing goes: win_OwnRPort, or the backing bitmap's port */
    struct Gadget* win_FirstGadget;
    struct Window* win_Owner;
    struct Window* win_Parent;
    struct Window* win_FirstChild;
    struct Window* win_NextSibling;
    uint32_t win_IDCMPFlags; /* the message classes the window reports */
    WindowRefreshFunc win_RefreshFunc;
    WindowMessageFunc win_MessageFunc;
    WindowMessageFunc win_FilterFunc;
    WindowMessageFunc win_ChangeFunc;
    WindowSysCommandFunc win_SysCommandFunc;
    WindowSizingFunc win_SizingFunc;
    uintptr_t win_UserData;
    void* win_Object;
    struct Pointer* win_Pointer;
    RastPort* win_OwnRPort; /* the port over the window's device context */
    struct BitMap* win_BackingBitMap;
    uint32_t win_Flags2; /* WFLG2_* */
    uint32_t win_HelpGroup;
    int32_t win_DamageLeft; /* the last painted area, client coordinates */
    int32_t win_DamageTop;
    int32_t win_DamageRight;
    int32_t win_DamageBottom;
    HWND win_Handle;
} Window;

/* Window flags (win_Flags). */
#define WFLG_SIZEGADGET 0x1u
#define WFLG_DRAGBAR 0x2u
#define WFLG_CLOSEGADGET 0x8u
#define WFLG_SIMPLE_REFRESH 0x40u
#define WFLG_SUPER_BITMAP 0x80u
#define WFLG_BACKDROP 0x100u
#define WFLG_REPORTMOUSE 0x200u
#define WFLG_BORDERLESS 0x400u
#define WFLG_VISIBLE 0x800u
#define WFLG_LOCKED 0x1000u
#define WFLG_ACTIVE 0x2000u
#define WFLG_CHILD 0x4000u
#define WFLG_IN_REFRESH 0x20000u
#define WFLG_TRANSPARENT 0x40000u
#define WFLG_SIZEFRAME 0x80000u
#define WFLG_TOOLWINDOW 0x100000u
#define WFLG_TRAYICON 0x200000u
#define WFLG_BUFFERING 0x800000u
#define WFLG_CLIPCHILDREN 0x1000000u
#define WFLG_CLIPSIBLINGS 0x2000000u
#define WFLG_FOLLOWOWNER 0x4000000u
#define WFLG_NOACTIVATE 0x8000000u

/* Second flags (win_Flags2). */
#define WFLG2_GADGETHELP 0x1u
#define WFLG2_HELPGROUP 0x2u
#define WFLG2_POPUPSHOWN 0x4u
#define WFLG2_BACKINGVALID 0x8u
#define WFLG2_OWNBIGICON 0x10u
#define WFLG2_OWNSMALLICON 0x20u
#define WFLG2_TRAYICON 0x40u

/* Window tags; a tag not listed is ignored. The defaults are an empty list's. */
#define WA_Left 0x80000064u        /* outer left (100) */
#define WA_Top 0x80000065u         /* outer top (100) */
#define WA_Width 0x80000066u       /* outer width (200) */
#define WA_Height 0x80000067u      /* outer height (200) */
#define WA_Gadgets 0x80000068u     /* a chain of gadgets to attach */
#define WA_Title 0x80000069u       /* copied; sets WFLG_DRAGBAR */
#define WA_MinWidth 0x8000006Au    /* 100 */
#define WA_MinHeight 0x8000006Bu   /* 20 */
#define WA_MaxWidth 0x8000006Cu    /* -1 */
#define WA_MaxHeight 0x8000006Du   /* -1 */
#define WA_InnerWidth 0x8000006Eu  /* client width; WA_Left then places the client area */
#define WA_InnerHeight 0x8000006Fu /* client height */
#define WA_SizeGadget 0x80000070u
#define WA_DragBar 0x80000071u
#define WA_CloseGadget 0x80000072u
#define WA_BackDrop 0x80000073u
#define WA_Borderless 0x80000074u
#define WA_AutoAdjust 0x80000075u /* non-zero: kept on the desktop */
#define WA_ClassName 0x80000076u  /* a registered platform class (GUISimple, GUISmart) */
#define WA_IDCMP 0x80000077u      /* message classes (0) */
#define WA_BackFill 0x80000078u   /* 0 the default hook, 1 none, else a Hook */
#define WA_RefreshFunc 0x80000079u
#define WA_MessageFunc 0x8000007Au
#define WA_Owner 0x8000007Bu /* used only when it is an open window */
#define WA_SmartRefresh 0x8000007Cu
#define WA_SimpleRefresh 0x8000007Du
#define WA_NoCareRefresh 0x8000007Eu /* without a refresh function: damage accepted */
#define WA_HelpGroup 0x8000007Fu
#define WA_HelpGroupWindow 0x80000080u
#define WA_Object 0x80000081u
#define WA_ReportMouse 0x80000082u
#define WA_ChangeFunc 0x80000083u
#define WA_Transparent 0x80000084u
#define WA_SizeFrame 0x80000085u
#define WA_Parent 0x80000086u /* used only when open and no owner was taken */
#define WA_ToolWindow 0x80000087u
#define WA_FilterFunc 0x80000088u
#define WA_SuperBitMap 0x80000089u
#define WA_ClipChildren 0x8000008Au
#define WA_ClipSiblings 0x8000008Bu
#define WA_SysCommandFunc 0x8000008Cu
#define WA_FollowOwner 0x8000008Du
#define WA_SizingFunc 0x8000008Eu
#define WA_MenuStrip 0x8000008Fu
#define WA_DropFiles 0x80000090u /* message class IDCMP_FilesDropped on or off */
#define WA_BigIcon 0x80000091u   /* a BitMap */
#define WA_SmallIcon 0x80000092u
#define WA_TrayIcon 0x80000093u

/* The platform classes of the library's windows, and their class styles. */
#define WINDOW_CLASS_SIMPLE "GUISimple"
#define WINDOW_CLASS_SMART "GUISmart"
#define WINDOW_CLASS_STYLE_SIMPLE 0x4003u
#define WINDOW_CLASS_STYLE_SMART 0x4803u

/* Kinds of the system-command function. */
#define WINDOW_SYSCOMMAND_POPUP 2u
#define WINDOW_SYSCOMMAND_SIZE 3u /* size, minimise, maximise, restore, default */
#define WINDOW_SYSCOMMAND_MOVE 4u

/* The record of the sizing function. */
typedef struct SizingMsg {
    struct Window* sm_Window;
    struct Window* sm_Other; /* the window it is placed behind, or NULL */
    int32_t sm_Left;         /* the proposed box, screen coordinates */
    int32_t sm_Top;
    int32_t sm_Right;
    int32_t sm_Bottom;
    uint32_t sm_Flags;  /* SIZING_* */
    uint32_t sm_Reason; /* SIZING_REASON_* */
} SizingMsg;

#define SIZING_SAMESIZE 0x1u
#define SIZING_SAMEPOSITION 0x2u
#define SIZING_SAMESTACKING 0x4u
#define SIZING_NOACTIVATE 0x8u

enum SizingReason {
    SIZING_REASON_NONE = 0,
    SIZING_REASON_MOVE = 1,
    SIZING_REASON_BOTTOM = 2,
    SIZING_REASON_BOTTOMLEFT = 3,
    SIZING_REASON_BOTTOMRIGHT = 4,
    SIZING_REASON_LEFT = 5,
    SIZING_REASON_RIGHT = 6,
    SIZING_REASON_TOP = 7,
    SIZING_REASON_TOPLEFT = 8,
    SIZING_REASON_TOPRIGHT = 9
};

/* Sent with gadget methods: the window, its port and the window's box; the rest 0. */
typedef struct GadgetContext {
    Window* gc_Window;
    RastPort* gc_RPort;
    int32_t gc_Left;
    int32_t gc_Top;
    int32_t gc_Width;
    int32_t gc_Height;
    uintptr_t gc_Reserved[6];
} GadgetContext;

/* ---- Opening and closing -------------------------------------------------------------- */

/* Opens a window, hidden; tags may be NULL for every default. NULL when the record,
 * the platform class or window, or the raster port cannot be made. */
OSMARK_MUST_CHECK OSMARK_API Window* OpenWindowTagList(const TagItem* tags) OSMARK_NOEXCEPT;
/* Detaches an open window (with the windows it owns and its children) and frees it;
 * frees a stale one; leaves any other pointer alone. Always 1. */
OSMARK_API int32_t CloseWindow_(Window* window) OSMARK_NOEXCEPT;
/* Registers a platform class (name UTF-8) with the own-DC style added to class_style,
 * the library's window procedure unless one is given, and the icons given, else the
 * program's, else the system's application icon. 1, or 0 when it fails. */
OSMARK_MUST_CHECK OSMARK_API int32_t CreateWindowClass(const char* name, uint32_t class_style,
                                                       HBRUSH background, HICON icon,
                                                       HICON small_icon,
                                                       WNDPROC procedure) OSMARK_NOEXCEPT;

/* ---- Lookups ---------------------------------------------------------------------------- */

/* The newest open window, or NULL. */
OSMARK_API Window* GetFirstWindow(void) OSMARK_NOEXCEPT;
/* 1 for an open window, else 0. */
OSMARK_API int32_t IsWindowValid(const Window* window) OSMARK_NOEXCEPT;
/* The open, else the stale, window of a platform handle, or NULL. */
OSMARK_API Window* FindWindowFromHandle(HWND handle) OSMARK_NOEXCEPT;
/* The open window whose current raster port is rp, or NULL. */
OSMARK_API Window* GetWindowFromRastPort(const RastPort* rp) OSMARK_NOEXCEPT;

/* Flags of the point lookups. */
#define WINDOWPOINT_SELF 0x2u /* the window found, no child lookup */
#define WINDOWPOINT_SKIPINVISIBLE 0x4u
#define WINDOWPOINT_SKIPLOCKED 0x8u
#define WINDOWPOINT_SKIPTRANSPARENT 0x10u

/* The library window at a screen point: with WINDOWPOINT_SELF the top-level window
 * there, else its child window there (GetChildWindowFromPoint); NULL when none. */
OSMARK_API Window* GetWindowFromPoint(const POINT* point, uint32_t flags) OSMARK_NOEXCEPT;
/* The library window of the child at a client point of the window (the window itself
 * when no child that the flags keep is there; with WINDOWPOINT_SELF the window). */
OSMARK_API Window* GetChildWindowFromPoint(Window* window, const POINT* point,
                                           uint32_t flags) OSMARK_NOEXCEPT;

/* Flags of WalkWindows. */
#define WALKWINDOWS_NOOWNED 0x1u
#define WALKWINDOWS_NOCHILDREN 0x2u
#define WALKWINDOWS_VISIBLE 0x4u
#define WALKWINDOWS_UNLOCKED 0x8u
#define WALKWINDOWS_OPAQUE 0x10u

/* Answers non-zero to stop the walk. */
typedef int32_t (*WalkWindowsFunc)(Window* window, void* data);
/* Calls function for the windows collected (window NULL: the top-level windows without
 * owner; else the windows it owns and its descendants, each child before its own
 * descendants), those that are still open when their turn comes. The first non-zero
 * answer, 0 when all answered 0, -1 for a window that is not open or when memory runs
 * out. */
OSMARK_API int32_t WalkWindows(Window* window, uint32_t flags, WalkWindowsFunc function,
                               void* data) OSMARK_NOEXCEPT;

/* ---- Position, size and stacking ------------------------------------------------------- */

/* None of these restacks or activates, but WindowToFront and ActivateWindow. */
OSMARK_API void MoveWindow_(Window* window, int32_t left, int32_t top) OSMARK_NOEXCEPT;
/* A negative width or height keeps the current one; the size is held to the limits. */
OSMARK_API void SizeWindow(Window* window, int32_t width, int32_t height) OSMARK_NOEXCEPT;
/* A negative width or height counts as 0, then as SizeWindow. */
OSMARK_API void ChangeWindowBox(Window* window, int32_t left, int32_t top, int32_t width,
                                int32_t height) OSMARK_NOEXCEPT;
/* Stores each non-zero limit that the current size keeps to; 0 when one was refused. */
OSMARK_API int32_t WindowLimits(Window* window, int32_t min_width, int32_t min_height,
                                int32_t max_width, int32_t max_height) OSMARK_NOEXCEPT;
OSMARK_API void WindowToFront(Window* window, int32_t force) OSMARK_NOEXCEPT;
OSMARK_API void WindowToBack(Window* window) OSMARK_NOEXCEPT;
/* Places other directly behind window. */
OSMARK_API void MoveWindowInFrontOf(Window* window, Window* other) OSMARK_NOEXCEPT;
OSMARK_API void ActivateWindow(Window* window) OSMARK_NOEXCEPT;
/* Moves the window under a new parent (NULL: top-level). */
OSMARK_API void SetChildParent(Window* window, Window* parent) OSMARK_NOEXCEPT;
/* Gives the window the child's client size, then lays the child over its client area
 * with the child's borders outside (ResizeClientToWindow). */
OSMARK_API void ResizeWindowToClient(Window* window, Window* child) OSMARK_NOEXCEPT;
OSMARK_API void ResizeClientToWindow(Window* window, Window* child) OSMARK_NOEXCEPT;
/* Turns a client box into the outer box of a window of the flags (WFLG_*): left and
 * top not below 0, width and height the outer size. NULL pointers stand for 0, 0, 100,
 * 100. */
OSMARK_API void AdjustWindowCoords(uint32_t flags, int32_t* left, int32_t* top, int32_t* width,
                                   int32_t* height, int32_t has_menu) OSMARK_NOEXCEPT;

/* ---- Title and icons -------------------------------------------------------------------- */

/* Copies the title (NULL: none) and shows it, also as the tip of a tray icon. */
OSMARK_API void SetWindowTitle(Window* window, const char* title) OSMARK_NOEXCEPT;
/* Each argument a BitMap to make the icon of, TITLE_BITMAP_REMOVE to remove that icon,
 * or NULL to leave it. */
#ifdef __cplusplus
#define TITLE_BITMAP_REMOVE (reinterpret_cast<struct BitMap*>(static_cast<uintptr_t>(1)))
#else
#define TITLE_BITMAP_REMOVE ((struct BitMap*)(uintptr_t)1)
#endif
OSMARK_API void SetWindowTitleBitMap(Window* window, struct BitMap* big, struct BitMap* small,
                                     struct BitMap* tray) OSMARK_NOEXCEPT;
/* Mode 1 minimises, 2 restores, others ask; 1 when minimised afterwards. */
OSMARK_API int32_t IconifyWindow(Window* window, int32_t mode) OSMARK_NOEXCEPT;
OSMARK_API void ZipWindow(Window* window) OSMARK_NOEXCEPT;

/* ---- Visibility, locking and refresh ----------------------------------------------------- */

/* Commands of WindowVisibleState; WINDOW_NOACTIVATE selects the form without activation. */
enum WindowVisibleCommand {
    WINDOW_ISVISIBLE = 0,
    WINDOW_SHOW = 1,
    WINDOW_HIDE = 2,
    WINDOW_MINIMISE = 3,
    WINDOW_MAXIMISE = 4,
    WINDOW_RESTORE = 5
};
#define WINDOW_NOACTIVATE 0x80000000u
/* WFLG_VISIBLE afterwards for commands 0 to 5; for others the platform's visibility. */
OSMARK_API uint32_t WindowVisibleState(Window* window, uint32_t command) OSMARK_NOEXCEPT;
/* Disables the window and keeps only refresh messages; the message classes it had, or 0
 * when it was locked already. */
OSMARK_API uint32_t LockWindow(Window* window) OSMARK_NOEXCEPT;
/* With non-zero classes, enables a locked window and gives it those classes. */
OSMARK_API void UnlockWindow(Window* window, uint32_t classes) OSMARK_NOEXCEPT;
/* Reports mouse moves or not; answers the window. */
OSMARK_API Window* ReportMouse(Window* window, int32_t on) OSMARK_NOEXCEPT;
/* Marks a client rectangle (NULL: all) for repainting with erase; now: at once. */
OSMARK_API void RefreshWindowArea(Window* window, const RECT* rect, int32_t now) OSMARK_NOEXCEPT;

/*
 * The refresh bracket of a refresh function. BeginRefresh puts the damaged area (port
 * coordinates) into rect, clips the window's raster port to it, erases it and draws the
 * gadgets that meet it (a super-bitmap window whose backing picture is valid is neither
 * erased nor drawn: its picture is copied); the caller then draws, and EndRefresh, given
 * the same rectangle, drops the clip (and, the first time, makes the backing picture of
 * a super-bitmap window valid and shows it). Called again before EndRefresh,
 * BeginRefresh validates the damage and answers an empty rectangle.
 */
OSMARK_API void BeginRefresh(Window* window, RECT* rect) OSMARK_NOEXCEPT;
OSMARK_API void EndRefresh(Window* window, const RECT* rect) OSMARK_NOEXCEPT;

/* ---- Coordinates and bounds -------------------------------------------------------------- */

/* Maps points from one window's client coordinates to another's (NULL: the screen). */
OSMARK_API void TranslateWindowPoints(Window* from, Window* to, POINT* points,
                                      uint32_t count) OSMARK_NOEXCEPT;
/* The outer box in screen coordinates (NULL: the desktop's). */
OSMARK_API void GetWindowBounds(Window* window, RECT* rect) OSMARK_NOEXCEPT;
/* The client box at the origin (NULL: the desktop's client box). */
OSMARK_API void GetWindowInnerBounds(Window* window, RECT* rect) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

/* OpenWindow(tag, value, ...): OpenWindowTagList over the inline tags. In C the list
 * must end with TagEnd; in C++ the twin ends it itself. */
#ifdef __cplusplus
template <typename... Words>
inline Window* OpenWindow(Words... words) noexcept
{
    TagItem items[osmark_inline_tag_count<Words...>];
    return OpenWindowTagList(osmark_inline_tags(items, words...));
}
#else
#define OpenWindow(...) OpenWindowTagList((const TagItem*)(const uintptr_t[]){__VA_ARGS__})
#endif

#endif
