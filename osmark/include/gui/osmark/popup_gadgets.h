/*
 * Popup gadgets:
 *   "popupgclass"     a framed button that opens something when pressed: by default its
 *                     popup menu (GA_PopupMenu), or whatever its open hook opens;
 *   "popuplistgclass" a button that opens a borderless window holding a list gadget
 *                     ("listgclass") below or beside it. An entry is chosen with the
 *                     mouse, the arrow keys, Return or the wheel, and reported by the
 *                     notify method as LISTGA_Clicked (final); with GA_RelVerify the
 *                     owner window gets a gadget-released message whose code is the
 *                     entry.
 *
 * The popup list's window is opened at the first opening, never activated, follows its
 * owner, is only hidden between openings and is closed with the gadget. The list
 * attributes and the list methods (50 to 64) given to a popup list go to its list.
 *
 * Boxes are RectangleBox records in window coordinates, right and bottom exclusive.
 * Hooks are called as hook(hook, object, message): the open hook of a popupgclass
 * object with the gadget and the open message answers non-zero when it opened; its close
 * hook's non-zero answer keeps the popup open. A popup list calls the caller's hooks
 * with its list object instead. GUI thread only.
 *
 * Attributes: N creation, S set (and update), G get.
 */
#ifndef OSMARK_POPUP_GADGETS_H
#define OSMARK_POPUP_GADGETS_H

#include "osmark/api.h"
#include "osmark/classes.h"
#include "osmark/raster_ports.h"

OSMARK_BEGIN_DECLS

/* POPUPA_Toggle non-zero (the default): a press on the open button closes the popup;
 * 0: the button is disabled while the popup is open. POPUPA_Width and POPUPA_Height of 0
 * take the gadget's; a popup list's height counts rows, 0 as many as it has entries. */
#define POPUPA_OpenHook 0x80041001u    /* NS: a Hook, copied; NULL leaves the copy */
#define POPUPA_CloseHook 0x80041002u   /* NS: likewise, for closing */
#define POPUPA_Toggle 0x80041003u      /* NS */
#define POPUPA_Place 0x80041004u       /* NSG: POPUPPLACE_* bits */
#define POPUPA_Width 0x80041005u       /* NSG */
#define POPUPA_Height 0x80041006u      /* NSG */
#define POPUPA_DoubleClick 0x80041007u /* popup list NS: a double click chooses */
#define POPUPA_Left 0x80041008u        /* NS: fixed left of the popup box; 0 none */
#define POPUPA_Top 0x80041009u         /* NS: fixed top of the popup box; 0 none */

/* POPUPA_Place: the side (left, right, above; none of them: below), then along the
 * other axis where the popup starts or ends (none of them: centred on the gadget). */
#define POPUPPLACE_LEFT 0x1u
#define POPUPPLACE_RIGHT 0x2u
#define POPUPPLACE_ABOVE 0x4u
#define POPUPPLACE_START 0x20u
#define POPUPPLACE_END 0x80u

/* Popup methods. */
enum PopupMethod {
    PM_OPEN = 90,  /* pmOpen; 0 */
    PM_CLOSE = 91, /* pmClose; the close hook's answer (non-zero: still open), else 0 */
    PM_BOX = 92    /* pmBox; 0 */
};

typedef struct pmOpen {
    uintptr_t MethodID;
    struct GadgetContext* pm_Context;
} pmOpen;

typedef struct pmClose {
    uintptr_t MethodID;
    struct GadgetContext* pm_Context;
    uintptr_t pmc_Accept; /* a popup list takes its marked entry as the choice */
} pmClose;

typedef struct pmBox {
    uintptr_t MethodID;
    struct GadgetContext* pm_Context;
    RectangleBox* pmb_Box; /* filled */
} pmBox;

OSMARK_END_DECLS

#endif
