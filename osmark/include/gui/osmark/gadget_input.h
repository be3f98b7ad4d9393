/*
 * Gadget input: the messages of the gadget methods that carry input, the functions that
 * send each gadget method to a custom gadget, activation and tab cycling, the notice of
 * a change in the system to every custom gadget, and the text editing of plain string
 * gadgets with its edit hook.
 *
 * A sender builds the window's GadgetContext and calls the gadget's class with the
 * gadget and the message; it does nothing and answers 0 unless the gadget is a custom
 * gadget with a class. Messages and contexts live on the sender's stack for the call
 * only: a gadget must not keep pointers to them. GUI thread only.
 */
#ifndef OSMARK_GADGET_INPUT_H
#define OSMARK_GADGET_INPUT_H

#include "osmark/api.h"
#include "osmark/gadgets.h"
#include "osmark/messages.h"

OSMARK_BEGIN_DECLS

struct Window;
struct Menu;

/* GM_GOACTIVE and GM_HANDLEINPUT: the input (NULL when the gadget is activated by a
 * call), the word a gadget may fill with the code of its gadget-released message, and
 * the mouse in window coordinates. */
typedef struct gpInput {
    uintptr_t MethodID;
    struct GadgetContext* gpi_Context;
    IDCMPMsg* gpi_IEvent;
    int32_t* gpi_Termination;
    intptr_t gpi_X;
    intptr_t gpi_Y;
} gpInput;

/* Answers of GM_GOACTIVE and GM_HANDLEINPUT: 0 the gadget stays (or becomes) active;
 * any other value ends its activity. */
#define GMR_MEACTIVE 0x0u
#define GMR_NOREUSE 0x2u     /* done */
#define GMR_REUSE 0x4u       /* done; the window uses the input again */
#define GMR_VERIFY 0x8u      /* done; a gadget-released message with the termination */
#define GMR_NEXTACTIVE 0x10u /* done; the next tab-cycle gadget becomes active */
#define GMR_PREVACTIVE 0x20u /* done; the previous one */

/* GM_HITTEST answers GMR_GADGETHIT on a hit; GM_POINTERTEST answers GMR_POINTERTAKEN
 * when the gadget applied its pointer. */
#define GMR_GADGETHIT 0x4u
#define GMR_POINTERTAKEN 0x8u

/* GM_SYSTEMCHANGE: the change code (GadgetChange, osmark/gui_services.h). */
typedef struct gpSystemChange {
    uintptr_t MethodID;
    struct GadgetContext* gpsc_Context;
    uintptr_t gpsc_Change;
    uintptr_t gpsc_Reserved; /* 0 */
} gpSystemChange;

/* GM_POPUPCLOSED: the popup menu the gadget supplied was closed. */
typedef struct gpPopupClosed {
    uintptr_t MethodID;
    struct GadgetContext* gppc_Context;
    uintptr_t gppc_Word; /* 0 */
} gpPopupClosed;

/* GM_POPUPQUERY: answers a popup Menu or NULL; a gadget that writes -1 into the result
 * word has handled the query itself. */
typedef struct gpPopupQuery {
    uintptr_t MethodID;
    struct GadgetContext* gppq_Context;
    intptr_t gppq_X;
    intptr_t gppq_Y;
    intptr_t* gppq_Result;
} gpPopupQuery;

/* ---- Senders ------------------------------------------------------------------------- */

OSMARK_API uintptr_t GadgetHitTest(struct Window* window, Gadget* gadget, int32_t x,
                                   int32_t y) OSMARK_NOEXCEPT;
/* Into the window's own raster port; 0 for a NULL window too. */
OSMARK_API uintptr_t GadgetRender(struct Window* window, Gadget* gadget,
                                  uint32_t mode) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t GadgetGoActive(struct Window* window, Gadget* gadget, IDCMPMsg* message,
                                    int32_t x, int32_t y, int32_t* termination) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t GadgetHandleInput(struct Window* window, Gadget* gadget, IDCMPMsg* message,
                                       int32_t x, int32_t y, int32_t* termination) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t GadgetGoInactive(struct Window* window, Gadget* gadget,
                                      uint32_t abort) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t GadgetHelpTest(struct Window* window, Gadget* gadget, int32_t x,
                                    int32_t y) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t GadgetLayout(struct Window* window, Gadget* gadget,
                                  uint32_t initial) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t GadgetPointerTest(struct Window* window, Gadget* gadget, int32_t x, int32_t y,
                                       uint32_t flags) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t GadgetEraseExclusion(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t GadgetPopupClosed(struct Window* window, Gadget* gadget,
                                       uintptr_t word) OSMARK_NOEXCEPT;
/* handled (may be NULL) is set to 1 when the gadget wrote -1 into the result word. */
OSMARK_API struct Menu* GadgetPopupQuery(struct Window* window, Gadget* gadget, int32_t x,
                                         int32_t y, int32_t* handled) OSMARK_NOEXCEPT;

/* GM_LAYOUT with initial 0 to every gadget of the window. */
OSMARK_API void RelayoutGadgets(struct Window* window) OSMARK_NOEXCEPT;

/* ---- Activation and tab cycling ---------------------------------------------------------- */

/* Makes a string or custom gadget of the window's list the active one: its active bit
 * (GACT_ACTIVEGADGET) or 0; 0 for a NULL argument, another kind or a foreign gadget,
 * the active gadget then unchanged. */
OSMARK_API uint32_t ActivateGadget(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
/* The next (previous) enabled tab-cycle gadget after (before) the gadget, wrapping round
 * the list; NULL when there is none. */
OSMARK_API Gadget* NextTabGadget(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;
OSMARK_API Gadget* PreviousTabGadget(struct Window* window, Gadget* gadget) OSMARK_NOEXCEPT;

/* ---- String editing ------------------------------------------------------------------------ */

/* The work record of one editing step, handed to an edit hook (the message points at
 * the command word, SGH_*). With a hook the step edits the work buffer and these
 * positions, and the hook's actions decide what is kept. */
typedef struct StringEditWork {
    struct Window* sew_Window;
    Gadget* sew_Gadget;
    StringSpecial* sew_StringInfo;
    IDCMPMsg* sew_IEvent; /* a copy of the input */
    char* sew_WorkBuffer;
    char* sew_PrevBuffer; /* the gadget's buffer */
    uint32_t sew_Modes;   /* the edit modes, STREDIT_* */
    uint32_t sew_RawKey;  /* the virtual key of a key-down; 0 for other input */
    uint16_t sew_Code;    /* the character or control code */
    uint32_t sew_Qualifier;
    uint16_t sew_BufferPos;
    uint16_t sew_NumChars;
    uint16_t sew_Anchor;
    uint32_t sew_Actions; /* SGA_* */
    uint16_t sew_EditOp;  /* EO_* */
} StringEditWork;

/* What the editor did. */
#define EO_NOOP 1u
#define EO_DELBACKWARD 2u
#define EO_DELFORWARD 3u
#define EO_MOVECURSOR 4u
#define EO_ENTER 5u
#define EO_UNDO 6u
#define EO_REPLACECHAR 7u
#define EO_INSERTCHAR 8u
#define EO_PASTE 10u
#define EO_CLEAR 12u

/* What is to be done; a hook may change them. */
#define SGA_USE 0x1u /* take the work buffer and its positions */
#define SGA_END 0x2u /* end the gadget's activity */
#define SGA_BEEP 0x4u
#define SGA_REUSE 0x8u /* with SGA_END: ended by escape */
#define SGA_REDISPLAY 0x10u
#define SGA_NEXTACTIVE 0x20u
#define SGA_PREVACTIVE 0x40u

/* The edit hook's commands. */
#define SGH_KEY 1u
#define SGH_CLICK 2u
#define SGH_MOVE 3u

/* Edits a string gadget's text by one input message (a character, a key-down, a left
 * press in the gadget, or a move with the left button held, qualifier 0x1000). result
 * (may be NULL) receives code, actions and the gadget when editing ends. -1 taken, the
 * gadget stays active; 0 not for this gadget (or no special info); 1 ended (Return,
 * Tab, a hook's end); 2 ended by Escape (or a hook's end with SGA_REUSE). */
OSMARK_API int32_t EditStringGadget(struct Window* window, Gadget* gadget, IDCMPMsg* message,
                                    uintptr_t* result) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif
