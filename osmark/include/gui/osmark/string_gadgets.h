/*
 * "strgclass": a one-line text entry field, a gadget object whose special info is the
 * StringSpecial at the head of its instance data, so that EditStringGadget
 * (osmark/gadget_input.h) does the editing. In integer mode (STRINGA_LongVal) and
 * real-number mode (STRINGA_FloatVal) the field shows and reports a number; otherwise it
 * reports its text. A change of the value is told by the notify method with GA_ID and
 * the value: after a set or update that changed the text, interim after each key that
 * changed it, and final when the field goes inactive.
 *
 * A field of fewer than 1024 characters shares the process-wide undo and work buffers
 * below with every other such field (one field is active at a time); a larger one has
 * no undo. The class owns the buffer that it allocates (without STRINGA_Buffer) and its
 * copies of the character sets; a caller's buffer stays the caller's and must hold
 * STRINGA_MaxChars + 1 bytes. The right-click menu offers Undo, Cut, Copy, Paste,
 * Delete and Select All. GUI thread only.
 *
 * Attributes: N creation, S set and update, G get.
 */
#ifndef OSMARK_STRING_GADGETS_H
#define OSMARK_STRING_GADGETS_H

#include "osmark/api.h"
#include "osmark/gadgets.h"

OSMARK_BEGIN_DECLS

#define STRINGA_MaxChars 0x80032001u         /* N: the field's size, terminator included (128) */
#define STRINGA_Buffer 0x80032002u           /* N: the caller's buffer */
#define STRINGA_UndoBuffer 0x80032003u       /* accepted and ignored */
#define STRINGA_WorkBuffer 0x80032004u       /* accepted and ignored */
#define STRINGA_BufferPos 0x80032005u        /* NSG: the cursor */
#define STRINGA_DispPos 0x80032006u          /* NS: the first character shown */
#define STRINGA_Font 0x80032008u             /* NS: a TextFont (the system font) */
#define STRINGA_FrontPen 0x80032009u         /* NS: Colour of the text */
#define STRINGA_BackPen 0x8003200Au          /* NS */
#define STRINGA_ActiveFrontPen 0x8003200Bu   /* NS: colours while active */
#define STRINGA_ActiveBackPen 0x8003200Cu    /* NS */
#define STRINGA_EditHook 0x8003200Du         /* NS: a Hook (osmark/gadget_input.h) */
#define STRINGA_EditModes 0x8003200Eu        /* NS: STREDIT_* */
#define STRINGA_ReplaceMode 0x8003200Fu      /* NS: overwrite on or off */
#define STRINGA_NoFilterMode 0x80032011u     /* accepted and ignored */
#define STRINGA_FixedFieldMode 0x80032010u   /* NS: non-zero fixed field and overwrite */
#define STRINGA_Justification 0x80032012u    /* NS: STRJUSTIFY_* */
#define STRINGA_LongVal 0x80032013u          /* NSG: int32_t; get only in integer mode */
#define STRINGA_TextVal 0x80032014u          /* NSG: the text (get: the buffer) */
#define STRINGA_FloatVal 0x80032015u         /* NSG: a double*; get writes through it */
#define STRINGA_ExitHelp 0x80032016u         /* accepted and ignored */
#define STRINGA_SelectedFrontPen 0x80032017u /* NS: colours of the selection */
#define STRINGA_SelectedBackPen 0x80032018u  /* NS */
#define STRINGA_SelectOnHit 0x80032019u      /* NS: activation selects the whole text */
#define STRINGA_Precision 0x8003201Au        /* NS: digits after the point (6) */
#define STRINGA_SelectPos 0x8003201Bu        /* NSG: the other end of the selection */
#define STRINGA_StaySelected 0x8003201Cu     /* NS: the selection shows while inactive */
#define STRINGA_RemoveZeros 0x8003201Du      /* N: real numbers without trailing zeros */
#define STRINGA_MaskChar 0x8003201Eu         /* NSG: shown for every character (0 none) */
#define STRINGA_AcceptChars 0x8003201Fu      /* NS: copied; NULL none */
#define STRINGA_RejectChars 0x80032020u      /* NS: copied; NULL none */

#define STRJUSTIFY_LEFT 0u
#define STRJUSTIFY_RIGHT 1u
#define STRJUSTIFY_CENTER 2u

/* The modes word of the StringSpecial as the class uses it, beside STRMODE_INTEGER,
 * STRMODE_REAL and STRMODE_KEEPSELECTION. */
#define STRMODE_JUSTIFYMASK 0x3u
#define STRMODE_SELECTONHIT 0x40u
#define STRMODE_NOSELECTION 0x80u /* the selection is never shown */

/* Class flags of a field. */
#define SGF_OWNBUFFER 0x1u
#define SGF_REMOVEZEROS 0x2u
#define SGF_READONLY 0x4u

/* The instance data of strgclass. The StringSpecial's two spare words hold the
 * selection's text and background colours. */
typedef struct StringGadgetData {
    StringSpecial sgd_Special;
    uint32_t sgd_Flags; /* SGF_* */
    int32_t sgd_Precision;
    uint8_t sgd_MaskChar;
} StringGadgetData;

/* The shared undo and work buffers of fields of fewer than 1024 characters. */
#define STRING_SHARED_BUFFER_SIZE 1024
OSMARK_API extern char __UndoBuffer[STRING_SHARED_BUFFER_SIZE];
OSMARK_API extern char __WorkBuffer[STRING_SHARED_BUFFER_SIZE];

OSMARK_END_DECLS

#endif
