/*
 * Gadgets: the controls in a window's client area, kept in the window's singly linked
 * list (win_FirstGadget). A plain gadget is a record that its caller fills (a boolean,
 * proportional or string gadget, driven by the window procedure itself); a custom
 * gadget is an object of a gadget class, whose record begins its instance data and
 * which gets every input as gadget methods sent to its class.
 *
 * A window never frees the gadgets in its list: they belong to their creator, and a
 * gadget is in at most one window's list at a time. The window procedure reads the
 * records on the GUI thread.
 */
#ifndef OSMARK_GADGETS_H
#define OSMARK_GADGETS_H

#include "osmark/api.h"
#include "osmark/classes.h"
#include "osmark/fonts.h"
#include "osmark/hooks.h"

OSMARK_BEGIN_DECLS

struct Menu;
struct Pointer;
struct TextAttr;

/* One gadget. A plain gadget uses the fields up to gg_Pointer; a gadget object is the
 * whole record, the rest belonging to its gadget class. Boxes are in window (client)
 * coordinates. */
typedef struct Gadget {
    struct Gadget* gg_NextGadget;
    int32_t gg_LeftEdge;
    int32_t gg_TopEdge;
    int32_t gg_Width;
    int32_t gg_Height;
    uint32_t gg_Flags;      /* GFLG_* */
    uint32_t gg_Activation; /* GACT_* */
    uint32_t gg_GadgetType; /* the low three bits: GTYP_* */
    uint32_t gg_GadgetID;
    uint32_t gg_TimerValue;
    void* gg_GadgetRender; /* an Image or Border; a proportional gadget's knob Image */
    void* gg_SelectRender;
    Class* gg_Class;      /* a custom gadget's true class: the methods go to it */
    void* gg_GadgetText;  /* a GUIText chain, a string or an image (GFLG_LABEL*) */
    void* gg_SpecialInfo; /* PropSpecial (GTYP_PROPGADGET), StringSpecial (GTYP_STRGADGET) */
    struct Pointer* gg_Pointer;
    int32_t gg_BoundsLeft; /* help hits and the refresh of hidden areas */
    int32_t gg_BoundsTop;
    int32_t gg_BoundsWidth;
    int32_t gg_BoundsHeight;
    uintptr_t gg_UserData;
    uintptr_t gg_ICMap;    /* interconnection map */
    uintptr_t gg_ICTarget; /* interconnection target; -1: the window */
    uintptr_t gg_ICSpecial;
    struct TextAttr* gg_TextAttr;
    uintptr_t gg_Hook[5]; /* a copy of the Hook given with the hook attribute */
    int32_t gg_Look;      /* 1: the system look */
    uint32_t gg_PrivateFlags;
    struct Menu* gg_PopupMenu;
} Gadget;

/* Kinds (gg_GadgetType & GTYP_KINDMASK). */
#define GTYP_KINDMASK 0x7u
#define GTYP_BOOLGADGET 1u
#define GTYP_PROPGADGET 2u
#define GTYP_STRGADGET 3u
#define GTYP_CUSTOMGADGET 4u

/* Flags (gg_Flags). */
#define GFLG_HIGHLIGHTMASK 0x3u
#define GFLG_GADGHCOMP 0x0u  /* selected: the box complemented */
#define GFLG_GADGHBOX 0x1u   /* selected: a box drawn round it */
#define GFLG_GADGHIMAGE 0x2u /* selected: the select render */
#define GFLG_GADGHNONE 0x3u
#define GFLG_GADGIMAGE 0x4u /* the renders are images, else Border chains */
#define GFLG_SELECTED 0x80u
#define GFLG_DISABLED 0x100u
#define GFLG_TABCYCLE 0x200u
#define GFLG_HIDDEN 0x400u
#define GFLG_GADGETHELP 0x800u
#define GFLG_LABELSTRING 0x1000u
#define GFLG_LABELIMAGE 0x2000u
#define GFLG_HOVER 0x10000u

/* Activation (gg_Activation). */
#define GACT_RELVERIFY 0x1u
#define GACT_IMMEDIATE 0x2u
#define GACT_FOLLOWMOUSE 0x8u
#define GACT_TOGGLESELECT 0x100u
#define GACT_TIMER 0x200u
#define GACT_ACTIVEGADGET 0x4000u
#define GACT_GROUPMEMBER 0x8000u

/* The special info of a proportional gadget. Pots run from 0 to 0xFFFFFFFF over the
 * knob's free travel; a body is the knob's share of the container (0xFFFFFFFF: all of
 * it). The container lies at the gadget's left and top plus the borders; the knob is the
 * gadget's render Image, placed inside the container. */
typedef struct PropSpecial {
    uint16_t Flags; /* PROP_* */
    uint32_t HorizPot;
    uint32_t VertPot;
    uint32_t HorizBody;
    uint32_t VertBody;
    int32_t CWidth; /* the container */
    int32_t CHeight;
    uint32_t HPotRes; /* the pot distance of one page */
    uint32_t VPotRes;
    uint16_t LeftBorder;
    uint16_t TopBorder;
} PropSpecial;

#define PROP_AUTOKNOB 0x1u /* the knob is sized and placed from pots and bodies */
#define PROP_FREEHORIZ 0x2u
#define PROP_FREEVERT 0x4u
#define PROP_KNOBHIT 0x100u

/* The special info of a string gadget. */
typedef struct StringSpecial {
    char* Buffer;
    char* UndoBuffer;
    uint16_t BufferPos;
    int16_t MaxChars; /* the buffer's size, terminator included */
    int16_t DispPos;  /* the first character shown */
    uint16_t Anchor;  /* the other end of the selection */
    uint16_t UndoPos;
    uint16_t UndoAnchor;
    uint16_t NumChars;
    int16_t MarginX;
    int16_t MarginY;
    uint32_t Modes; /* STRMODE_* */
    struct TextFont* Font;
    uint32_t TextColour;
    uint32_t BackColour;
    uint32_t ActiveTextColour;
    uint32_t ActiveBackColour;
    uintptr_t Reserved[2];
    uint32_t EditModes; /* STREDIT_* */
    const char* Accept; /* the characters typed in insert mode must be in it (or NULL) */
    const char* Reject; /* and must not be in it */
    Hook* EditHook;
    char* WorkBuffer; /* at least the buffer's size */
} StringSpecial;

#define STRMODE_INTEGER 0x10u
#define STRMODE_REAL 0x20u
#define STRMODE_KEEPSELECTION 0x100u
#define STREDIT_FIXEDFIELD 0x1u
#define STREDIT_OVERWRITE 0x2u

/* Gadget methods: the first word of a method message is the id, the second the
 * GadgetContext. */
enum GadgetMethod {
    GM_HITTEST = 0,
    GM_RENDER = 1,
    GM_GOACTIVE = 2,
    GM_HANDLEINPUT = 3,
    GM_GOINACTIVE = 4,
    GM_HELPTEST = 5,
    GM_LAYOUT = 6,
    GM_POINTERTEST = 8,
    GM_ERASEEXCLUSION = 9,
    GM_SYSTEMCHANGE = 10,
    GM_POPUPCLOSED = 11,
    GM_POPUPQUERY = 12
};

/* GM_HITTEST and GM_HELPTEST: a point in window coordinates. */
typedef struct gpHitTest {
    uintptr_t MethodID;
    struct GadgetContext* gpht_Context;
    intptr_t gpht_X;
    intptr_t gpht_Y;
    uintptr_t gpht_Reserved; /* 0 */
} gpHitTest;

/* GM_RENDER: what is to be drawn (GREDRAW_*), into the port. */
#define GREDRAW_REDRAW 1u /* everything */
#define GREDRAW_UPDATE 2u /* after a change of state or contents */
#define GREDRAW_HOVER 3u  /* the hover flag changed */
typedef struct gpRender {
    uintptr_t MethodID;
    struct GadgetContext* gpr_Context;
    RastPort* gpr_RPort;
    uintptr_t gpr_Redraw;
} gpRender;

/* GM_POINTERTEST: flags 0 the pointer is over the gadget, 1 elsewhere (or the gadget is
 * being removed). */
typedef struct gpPointerTest {
    uintptr_t MethodID;
    struct GadgetContext* gppt_Context;
    intptr_t gppt_X;
    intptr_t gppt_Y;
    uintptr_t gppt_Flags;
} gpPointerTest;

/* GM_LAYOUT: initial 1 when the gadget joins a window, 0 when the window's size changed. */
typedef struct gpLayout {
    uintptr_t MethodID;
    struct GadgetContext* gpl_Context;
    uintptr_t gpl_Initial;
} gpLayout;

/* GM_GOINACTIVE: abort 1 when another party ends the gadget's activity. */
typedef struct gpGoInactive {
    uintptr_t MethodID;
    struct GadgetContext* gpgi_Context;
    uintptr_t gpgi_Abort;
} gpGoInactive;

/* GM_ERASEEXCLUSION. */
typedef struct gpEraseExclusion {
    uintptr_t MethodID;
    struct GadgetContext* gpee_Context;
    uintptr_t gpee_Reserved;
} gpEraseExclusion;

/* ---- Gadget lists ------------------------------------------------------------------ */

struct Window;
struct RastPort;
struct BitMap;

/* Inserts count gadgets of the chain (negative: all) so that the first gets index
 * position (0 the head; past the end appends); the last inserted is linked to the
 * former successor, the rest of the chain stays outside. Custom gadgets are laid out
 * (GM_LAYOUT, initial 1); nothing is drawn. The index used, or -1 for a NULL window or
 * gadget or a count of 0. */
OSMARK_API int32_t AddGList(struct Window* window, Gadget* gadget, uint32_t position,
                            int32_t count) OSMARK_NOEXCEPT;
OSMARK_API int32_t AddGadget(struct Window* window, Gadget* gadget,
                             uint32_t position) OSMARK_NOEXCEPT;
/* Takes up to count gadgets out from the gadget (0: none): each active one goes
 * inactive, each hovered one loses its hover, each hears that the pointer left; the
 * run removed becomes a chain of its own. Nothing is erased. The gadget's index, or -1
 * for a NULL window or gadget, an empty list or a gadget not in it. */
OSMARK_API int32_t RemoveGList(struct Window* window, Gadget* gadget,
                               int32_t count) OSMARK_NOEXCEPT;
OSMARK_API int32_t RemoveGadget(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
/* Draws the gadgets from the gadget to the end of the list; count of them (0: none). */
OSMARK_API void RefreshGadgets(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
OSMARK_API void RefreshGList(struct Window* window, Gadget* gadget, uint32_t count) OSMARK_NOEXCEPT;

/* ---- Rendering ------------------------------------------------------------------------ */

/* Each draws one gadget into the window's own raster port, and nothing for a NULL
 * argument, a locked port or a hidden gadget. A disabled gadget is ghosted after. */
OSMARK_API void __RenderGadget(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
OSMARK_API void __RenderBooleanContainer(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
OSMARK_API void __RenderStringContainer(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
OSMARK_API void __RenderPropContainer(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
/* Redraws a proportional gadget's knob after its pots changed, filling only what the
 * old knob covered and the new one does not. */
OSMARK_API void __RenderPropMove(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
OSMARK_API void __RenderCustomContainer(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
/* Lays the one-in-four dot grid over the box (corners in any order): black dots, or
 * white ones when the colour converts to black. */
OSMARK_API void __GhostArea(struct RastPort* rp, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            Colour colour) OSMARK_NOEXCEPT;

/* Renders the window's contents from (x, y) into the bitmap through its refresh
 * function or message function: 1, or 0 with IoErr -4 (NULL window or bitmap) or -25
 * (neither function, or the window closed by the pointer's overlay as the pointer was
 * hidden), or 0 when no port can be made over the bitmap. */
OSMARK_API uint32_t BufferWindowArea(struct Window* window, int32_t x, int32_t y,
                                     struct BitMap* bitmap) OSMARK_NOEXCEPT;

/* ---- Proportional gadgets ------------------------------------------------------------- */

/* Stores the flags, pots and bodies of a proportional gadget, derives its page steps,
 * and, given a window, redraws the knob. A body of 0 counts as 1. count is not used. */
OSMARK_API void ModifyProp(struct Window* window, Gadget* gadget, uint32_t flags,
                           uint32_t horizontal_pot, uint32_t vertical_pot, uint32_t horizontal_body,
                           uint32_t vertical_body, int32_t count) OSMARK_NOEXCEPT;
/* The body and pot of a scroller over total lines of which visible are shown from top,
 * overlap lines kept on paging. */
OSMARK_API void __FindScrollerValues(uint32_t total, uint32_t visible, uint32_t top,
                                     uint32_t overlap, uint32_t* body,
                                     uint32_t* pot) OSMARK_NOEXCEPT;
/* The top line of a pot, to the nearest line. */
OSMARK_API uint32_t __FindScrollerTop(uint32_t total, uint32_t visible,
                                      uint32_t pot) OSMARK_NOEXCEPT;
/* The body and pot of a slider at level of levels. */
OSMARK_API void __FindSliderValues(uint32_t levels, uint32_t level, uint32_t* body,
                                   uint32_t* pot) OSMARK_NOEXCEPT;
/* The level of a pot, to the nearest level. */
OSMARK_API uint32_t __FindSliderLevel(uint32_t levels, uint32_t pot) OSMARK_NOEXCEPT;

/* ---- Gadget help ------------------------------------------------------------------------ */

/* The time the mouse rests before the first help message (999 ms) and before each
 * further one over another gadget (99 ms); each answers the previous value. */
OSMARK_API uint32_t SetGadgetHelpTime(uint32_t milliseconds) OSMARK_NOEXCEPT;
OSMARK_API uint32_t SetGadgetQuickHelpTime(uint32_t milliseconds) OSMARK_NOEXCEPT;
/* on 1 switches gadget help on, 0 off (other values nothing): for the window, and for a
 * window in a help group for every window of its group that follows it in the open
 * list. */
OSMARK_API void HelpControl(struct Window* window, uint32_t on) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif
