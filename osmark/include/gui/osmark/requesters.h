/*
 * Requesters: small modal windows with a formatted text and a row of push buttons. The
 * call returns when the user picks a button, presses a key that decides, closes the
 * window or the time-out runs out. EasyRequest (osmark/gui_services.h) is the common
 * form; TimedEasyRequest adds a time-out; RequestArgs and Request take a full
 * description and a mask of further message classes that end the requester.
 *
 * The body and the button texts ('|' between two buttons) are formats of the library's
 * formatter (osmark/format.h) whose arguments run on: the body takes the first ones,
 * the buttons those after them. Text and buttons are cut to a 4096-byte buffer (the
 * body first, so that the buttons stay whole).
 *
 * Answers: 1, 2, ... for the buttons in text order but the last, 0 for the last button,
 * for Escape, for the close gadget and for the time-out; -1 for a message of a class in
 * the caller's mask; -2 when the requester cannot be built. While it runs, the owner
 * window (when given) is locked. Without a display, or off the thread of the Qt
 * application, no window opens: the title and the body go to standard error and the
 * default button answers.
 */
#ifndef OSMARK_REQUESTERS_H
#define OSMARK_REQUESTERS_H

#include "osmark/api.h"

#include <stdint.h>

OSMARK_BEGIN_DECLS

struct Window;

typedef struct RequestDesc {
    uint32_t rd_Flags;         /* REQF_* */
    uint32_t rd_TimeOut;       /* interval ticks before the requester ends with 0 (REQF_TIMEOUT) */
    const char* rd_Title;      /* window title */
    const char* rd_Body;       /* format of the text */
    const char* rd_Buttons;    /* format of the button texts, separated by '|' */
    uint16_t rd_DefaultButton; /* index (from 0) of the button focused at the start */
    int32_t rd_X; /* in: added to the computed left; out: the window's left at the end */
    int32_t rd_Y; /* in: added to the computed top; out: the window's top at the end */
} RequestDesc;

#define REQF_CENTREMOUSE 0x1u  /* centred on the mouse position */
#define REQF_CENTRESCREEN 0x2u /* centred on the screen even when a window is given */
#define REQF_ORIGIN 0x4u       /* at (0, 0) */
#define REQF_TEXTRIGHT 0x10u   /* the text right-aligned */
#define REQF_TEXTCENTRE 0x20u  /* the text centred (neither: left-aligned) */
#define REQF_BORDERLESS 0x40u  /* no border, no close gadget */
#define REQF_TIMEOUT 0x80u     /* ends with 0 after rd_TimeOut ticks */

/* class_mask (may be NULL) points at IDCMP_* classes whose messages end the requester
 * with -1; the class that ended it is written back. arguments: the slots of the two
 * formats (NULL reads as slots of 0). */
OSMARK_API int32_t RequestArgs(struct Window* window, RequestDesc* description,
                               uint32_t* class_mask, const uintptr_t* arguments) OSMARK_NOEXCEPT;
/* RequestArgs with the printf-style arguments that follow. */
OSMARK_API int32_t Request(struct Window* window, RequestDesc* description, uint32_t* class_mask,
                           ...) OSMARK_NOEXCEPT;
/* EasyRequest with a time-out of ticks interval ticks. */
OSMARK_API int32_t TimedEasyRequest(struct Window* window, uint32_t ticks, const char* title,
                                    const char* body, const char* buttons, ...) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif
