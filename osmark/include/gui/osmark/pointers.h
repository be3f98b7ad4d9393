/*
 * Mouse pointers and popup windows.
 *
 * A Pointer is a record over a platform cursor, registered under a numeric id in one
 * process-wide list (newest first). The library registers the system pointers below at
 * start-up; callers add their own. A pointer may carry an overlay function that draws a
 * picture into the window under the mouse (reversibly: drawing it twice removes it).
 * ShowPointer hides and shows the pointer with nesting; drawing code hides it while it
 * draws.
 *
 * A popup is a borderless window of the platform class "GUIPopup" that stays in front of
 * its owner without being activated, and closes itself when it would be activated, gets
 * or loses the focus, or is clicked; mouse moves over it reach its owner.
 *
 * Everything here belongs to the GUI thread; ShowPointer alone takes the library lock.
 * Calls given a NULL pointer or window, or a window that is no popup, do nothing and
 * answer 0 or NULL.
 */
#ifndef OSMARK_POINTERS_H
#define OSMARK_POINTERS_H

#include "osmark/api.h"
#include "osmark/raster_ports.h"
#include "osmark/tags.h"
#include "osmark/windows.h"
#include "platform/user_windows.h"

OSMARK_BEGIN_DECLS

/* Draws the overlay at (x, y) of the window's port, inside box (the client area);
 * called again with the same arguments to remove it. */
typedef void (*PointerOverlayFunc)(RastPort* rp, int32_t x, int32_t y, const RectangleBox* box);

typedef struct Pointer {
    uint32_t pt_Flags; /* POINTERF_* */
    HCURSOR pt_Cursor; /* NULL: the pointer is invisible */
    int32_t pt_HotX;
    int32_t pt_HotY;
    uintptr_t pt_UserData;
    Colour pt_TransparentColour; /* 0xFFFFFF for the system pointers */
    PointerOverlayFunc pt_Overlay;
} Pointer;

#define POINTERF_OWNCURSOR 0x1u /* the cursor is destroyed with the pointer */
#define POINTERF_FREE 0x2u      /* FreePointer frees the record */

/*
 * What AllocPointer makes a pointer of, and what GetPointerData tells of one. For
 * AllocPointer the planes are the cursor's xor-plane (colour) and and-plane (mask), one
 * bit per pixel in rows of whole 16-bit words, the most significant bit first. From
 * GetPointerData they are the pixels of a 32-bit BitMap (colour) and of a 1-bit mask
 * BitMap (mask, 1 where the screen shows through), each an AllocVec block that the
 * caller frees with FreeVec.
 */
typedef struct PointerData {
    int32_t pd_HotX;
    int32_t pd_HotY;
    int32_t pd_Width;
    int32_t pd_Height;
    void* pd_ColourPlane;
    void* pd_MaskPlane;
    uintptr_t pd_UserData;
    Colour pd_TransparentColour;
    PointerOverlayFunc pd_Overlay;
} PointerData;

/* One registration: the list's entry. */
typedef struct PointerEntry {
    struct PointerEntry* pe_Next;
    int32_t pe_ID;
    Pointer* pe_Pointer;
} PointerEntry;

/* The system pointers' ids. */
enum PointerID {
    POINTER_ARROW = 0,
    POINTER_DEFAULT = -1,
    POINTER_CROSS = -2,
    POINTER_TEXT = -3,
    POINTER_SIZENESW = -4,
    POINTER_SIZENS = -5,
    POINTER_SIZENWSE = -6,
    POINTER_SIZEWE = -7,
    POINTER_UPARROW = -8,
    POINTER_WAIT = -9,
    POINTER_FORBIDDEN = -10,
    POINTER_BACKGROUND = -11,
    POINTER_HELP = -12,
    POINTER_NONE = -13,
    POINTER_SIZEALL = -14,
    POINTER_PEN = -15, /* the file of the user's registry value "NWPen" */
    POINTER_SPLITV = -16,
    POINTER_SPLITH = -17,
    POINTER_UPDOWNBAR = -18,
    POINTER_LEFTRIGHTBAR = -19,
    POINTER_MOVEHOLLOW = -20,
    POINTER_SPLITVBAR = -21,
    POINTER_SPLITHBAR = -22,
    POINTER_MOVE = -23,
    POINTER_HANDOPEN = -24,
    POINTER_HANDCLOSED = -25,
    POINTER_HANDPOINTING = -26,
    POINTER_CROSSHAIR = -27,
    POINTER_CROSSHAIRCIRCLE = -28
};

/* A pointer (not registered) with a cursor made from the data's planes when width,
 * height and both planes are given, else without one. NULL with -1 when memory runs
 * out, or with the translated system error when the cursor cannot be made. */
OSMARK_MUST_CHECK OSMARK_API Pointer* AllocPointer(const PointerData* data) OSMARK_NOEXCEPT;
/* Registers the pointer under id, ahead of earlier ones of that id; the entry, or NULL.
 * Registering does not hand over the pointer, but the library frees every pointer still
 * registered when it unloads. */
OSMARK_MUST_CHECK OSMARK_API PointerEntry* AddPointer(int32_t id, Pointer* pointer) OSMARK_NOEXCEPT;
/* Unregisters the newest entry of id; its pointer, or NULL. */
OSMARK_API Pointer* RemovePointer(int32_t id) OSMARK_NOEXCEPT;
/* The pointer of the newest entry of id, else the arrow (id 0), else NULL. */
OSMARK_MUST_CHECK OSMARK_API Pointer* ObtainPointer(int32_t id) OSMARK_NOEXCEPT;
/* A pointer over the module's cursor resource (a copy of the arrow when there is none),
 * registered under the resource id. NULL when memory runs out. */
OSMARK_MUST_CHECK OSMARK_API Pointer* LoadPointerResource(HINSTANCE module,
                                                          uint32_t id) OSMARK_NOEXCEPT;
/* Fills data from the pointer (see PointerData): 1, or 0 for a NULL argument. */
OSMARK_API int32_t GetPointerData(const Pointer* pointer, PointerData* data) OSMARK_NOEXCEPT;
/* Unregisters every entry of the pointer, destroys its own cursor and frees the record
 * when they are the pointer's (POINTERF_*). */
OSMARK_API void FreePointer(Pointer* pointer) OSMARK_NOEXCEPT;
/* Makes the pointer the one shown (its cursor, its overlay); NULL removes the overlay. */
OSMARK_API void ApplyPointer(Pointer* pointer) OSMARK_NOEXCEPT;
/* 0 hides, non-zero shows; the pointer shows while the count is 0 or more. Answers the
 * count. */
OSMARK_API int32_t ShowPointer(int32_t show) OSMARK_NOEXCEPT;

/*
 * A popup window over owner at box (screen coordinates, right and bottom exclusive),
 * hidden, that never becomes active and follows its owner. Its refresh function paints
 * it (the background is not erased first); object and user_data go to win_Object and
 * win_UserData; tags (may be NULL) add to or override the window tags. NULL when the
 * window cannot be made.
 */
OSMARK_MUST_CHECK OSMARK_API Window* ObtainPopup(Window* owner, const RectangleBox* box,
                                                 WindowRefreshFunc refresh, void* object,
                                                 uintptr_t user_data,
                                                 const TagItem* tags) OSMARK_NOEXCEPT;
/* Closes a popup. */
OSMARK_API void ReleasePopup(Window* window) OSMARK_NOEXCEPT;
/* Shows a popup (non-zero) in front of its owner without activating it, or hides it;
 * answers WindowVisibleState's answer, 0 for a window that is no popup. */
OSMARK_API uint32_t ShowPopup(Window* window, int32_t show) OSMARK_NOEXCEPT;
/* 1 when the window is an open popup, else 0. */
OSMARK_API int32_t IsPopup(const Window* window) OSMARK_NOEXCEPT;

/* The platform class of popups and its class style. */
#define POPUP_CLASS "GUIPopup"
#define POPUP_CLASS_STYLE 0x4800u

OSMARK_END_DECLS

#endif
