/*
 * "draggclass": a framed button (frbuttonclass) that the user moves with the mouse. A
 * press grabs it; while the button is held a drag box follows the pointer within the
 * limits, shown as an exclusive-or outline in the window (mode 0), as a small borderless
 * window that carries the gadget's picture (mode 1) or not at all (mode 2); the release
 * moves the gadget to where the box was left. Moves are told by the notify method with
 * GA_ID, GA_Left and GA_Top (interim while dragging, final at the release and when
 * GA_Left or GA_Top is set).
 *
 * Boxes are RectangleBox records in window coordinates, right and bottom exclusive. The
 * drag window is opened at the first mode-1 drag, hidden between drags and closed with
 * the gadget. One drag runs at a time in the process. GUI thread only.
 *
 * Attributes: N creation, S set and update; get answers none of them.
 */
#ifndef OSMARK_DRAG_GADGETS_H
#define OSMARK_DRAG_GADGETS_H

#include "osmark/api.h"
#include "osmark/images.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"

OSMARK_BEGIN_DECLS

#define DGA_Freedom 0x80033001u        /* NS: DRAGFREE_* (horizontal) */
#define DGA_DragMode 0x80033002u       /* NS: DRAGMODE_* (outline) */
#define DGA_DragLeftOffset 0x80033003u /* NS: the box's left from the gadget's; -1: client's 0 */
#define DGA_DragTopOffset 0x80033004u  /* NS: likewise the top */
#define DGA_DragWidth 0x80033005u      /* NS: the box's width; -1: to the client's right */
#define DGA_DragHeight 0x80033006u     /* NS: likewise the height */
#define DGA_DragLeftEdge 0x80033007u   /* NS: limits; -1: the client area's edge */
#define DGA_DragTopEdge 0x80033008u
#define DGA_DragRightEdge 0x80033009u
#define DGA_DragBottomEdge 0x8003300Au
#define DGA_DragImage 0x8003300Bu /* NS: what the drag window shows (the render); not owned */
#define DGA_DragFunc 0x8003300Cu  /* NS: a DragOutlineFunc; NULL the built-in one */

#define DRAGFREE_HORIZ 2u
#define DRAGFREE_VERT 4u
#define DRAGFREE_BOTH 6u

#define DRAGMODE_OUTLINE 0u
#define DRAGMODE_WINDOW 1u
#define DRAGMODE_NONE 2u

/* Draws (old NULL), moves or removes (new NULL) the outline of the drag box in the
 * port; limits are the drag's limits. Called with the pointer hidden and the port's area
 * pattern set to the built-in picture 8. */
typedef void (*DragOutlineFunc)(RastPort* rp, const RectangleBox* old_box,
                                const RectangleBox* new_box, const RectangleBox* limits);

/* Flags of a drag gadget. */
#define DGF_CLASSPOINTER 0x1u /* the pointer follows the freedom */

/* The instance data of draggclass. */
typedef struct DragGadgetData {
    int32_t dgd_LeftOffset;
    int32_t dgd_TopOffset;
    int32_t dgd_DragWidth;
    int32_t dgd_DragHeight;
    int32_t dgd_LeftEdge;
    int32_t dgd_TopEdge;
    int32_t dgd_RightEdge;
    int32_t dgd_BottomEdge;
    uint8_t dgd_Freedom;
    uint8_t dgd_DragMode;
    uint16_t dgd_Flags; /* DGF_* */
    DragOutlineFunc dgd_DrawFunc;
    Window* dgd_DragWindow; /* NULL before the first mode-1 drag */
    uint32_t dgd_Dragging;
    Image* dgd_DragImage;
    void* dgd_SavedRender; /* the render while the drag window shows it */
} DragGadgetData;

OSMARK_END_DECLS

#endif
