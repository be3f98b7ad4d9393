/*
 * The message queue: input to Osmark's windows reaches callers as IDCMPMsg records in
 * one process-wide queue of 100 records. The window procedure turns platform messages
 * into them (unless a window's own functions take them), and callers read them per
 * window or per thread with GetMsg, PeekMsg and WaitMsg, which keep the platform
 * message loop of the calling thread running meanwhile. When every record is pending,
 * a new message replaces the oldest one.
 *
 * Position-like messages (sizes, refreshes, mouse moves, window changes, system changes,
 * help, ticks) replace a pending message of the same class, code and window in its
 * place, so a slow reader sees only the latest of each.
 *
 * Any thread may post and read; the queue is guarded by the library lock (Forbid). A
 * reader given no window reads the messages that its own thread posted.
 */
#ifndef OSMARK_MESSAGES_H
#define OSMARK_MESSAGES_H

#include "osmark/api.h"
#include "osmark/hooks.h"
#include "osmark/tags.h"

OSMARK_BEGIN_DECLS

struct Window;

typedef struct IDCMPMsg {
    struct IDCMPMsg* im_Succ; /* queue links */
    struct IDCMPMsg* im_Pred;
    uint32_t im_Reserved;  /* never set by the library */
    uint32_t im_Thread;    /* the posting thread (GetCurrentThreadId) */
    uint32_t im_Class;     /* one IDCMP_* bit */
    uint32_t im_Code;      /* by class */
    uint32_t im_Qualifier; /* QUALIFIER_* at the time of the message */
    uintptr_t im_Address;  /* by class: a gadget, a menu item, a tag list, ... */
    int32_t im_MouseX;     /* client coordinates of the window */
    int32_t im_MouseY;
    uint32_t im_Seconds;      /* the message time (ms since the system started) / 1000 */
    uint32_t im_Milliseconds; /* and its remainder */
    struct Window* im_Window;
} IDCMPMsg;

/* Message classes; a window reports those in its message classes (win_IDCMPFlags). */
#define IDCMP_FilesDropped 0x1u /* code: the number of files; address: a file list */
#define IDCMP_Resized 0x2u
#define IDCMP_Refresh 0x4u     /* code 1: repainted from the backing bitmap */
#define IDCMP_MouseButton 0x8u /* code MOUSECODE_*; address 1: a tray icon click */
#define IDCMP_MouseMoved 0x10u
#define IDCMP_GadgetPressed 0x20u /* address: the gadget */
#define IDCMP_GadgetReleased 0x40u
#define IDCMP_MenuSelect 0x80u /* code: the item's id; address: the MenuItem */
#define IDCMP_CloseRequest 0x100u
#define IDCMP_KeyCode 0x200u   /* code: the virtual-key code */
#define IDCMP_Activated 0x400u /* code 1 activated, 2 by a click */
#define IDCMP_Deactivated 0x800u
#define IDCMP_Character 0x1000u     /* code: the character */
#define IDCMP_WindowChanged 0x2000u /* code 0 moved, 2 resized */
#define IDCMP_SystemChange 0x4000u  /* code 1 system colours, 2 display settings */
#define IDCMP_HelpRequest 0x8000u   /* code 1: the help key, else a gadget's help code */
#define IDCMP_Tick 0x10000u         /* every 20 ms to the active window */
#define IDCMP_AttrNotify 0x20000u   /* address: a tag list */
#define IDCMP_Reserved 0x40000u     /* never posted by the library */

/* Codes of IDCMP_MouseButton; the wheel's distance is in the high 16 bits. */
enum MouseCode {
    MOUSECODE_LEFTUP = 1,
    MOUSECODE_LEFTDOWN = 2,
    MOUSECODE_RIGHTUP = 3,
    MOUSECODE_RIGHTDOWN = 4,
    MOUSECODE_MIDDLEUP = 5,
    MOUSECODE_MIDDLEDOWN = 6,
    MOUSECODE_WHEEL = 7
};

/* Codes of IDCMP_WindowChanged. */
#define WINDOWCHANGE_MOVED 0u
#define WINDOWCHANGE_RESIZED 2u

/* Qualifier bits (GetKeyQualifiers). */
#define QUALIFIER_SHIFT 0x3u
#define QUALIFIER_CONTROL 0xCu
#define QUALIFIER_ALT 0x30u
#define QUALIFIER_NUMLOCK 0x200u
#define QUALIFIER_CAPSLOCK 0x400u
#define QUALIFIER_SCROLLLOCK 0x800u
#define QUALIFIER_LEFTBUTTON 0x1000u
#define QUALIFIER_MIDDLEBUTTON 0x2000u
#define QUALIFIER_RIGHTBUTTON 0x4000u

/*
 * The file list of IDCMP_FilesDropped: one AllocVec block of a FileListHeader, the tag
 * list of {FILELIST_File, name} items ended by TagEnd, then the names (UTF-8, each
 * NUL-terminated) in drop order. A message's address points at the tag list.
 */
#define FILELIST_File 0x80000090u
typedef struct FileListHeader {
    uint32_t fl_Length; /* bytes of the whole block */
} FileListHeader;
/* Where the tag list begins in the block: behind the header, aligned for tag items. */
#define FILELIST_TAGS_OFFSET \
    ((sizeof(FileListHeader) + sizeof(uintptr_t) - 1) / sizeof(uintptr_t) * sizeof(uintptr_t))

/* Queues a copy of the message, stamped with the calling thread; a tag list
 * (IDCMP_AttrNotify) or file list (IDCMP_FilesDropped) is copied too. */
OSMARK_API void PutMsg(IDCMPMsg* message) OSMARK_NOEXCEPT;
/* Stamps the message; the window's filter function may take it, else its message
 * function, else the queue. Nothing for a NULL window or message. */
OSMARK_API void SendMsg(struct Window* window, IDCMPMsg* message) OSMARK_NOEXCEPT;
/* The calls that dispatch the thread's platform messages (GetMsg, PeekMsg, WaitMsg,
 * ProcessMsgs) look past a quit message (WM_QUIT) to the messages behind it and leave it
 * pending for the thread's own loop, once, as they return. */
/* Waits for the oldest message of the window (NULL: posted by the calling thread) and
 * copies it into message. Its tag list or file list stays valid until the next GetMsg
 * or removing PeekMsg anywhere in the process. A window that is closed, before the wait or
 * by what the wait dispatches, ends it with no message: class 0, the rest cleared; so does
 * a thread whose platform queue was taken down (code that runs at exit), where no
 * message can come. */
OSMARK_API void GetMsg(IDCMPMsg* message, struct Window* window) OSMARK_NOEXCEPT;
/* Copies the oldest message of the window (NULL: of the calling thread) whose class is
 * in class_mask (0: any), taking it off the queue when remove is set; dispatches the
 * platform messages waiting meanwhile, without waiting. 1 when one was found, else 0. */
OSMARK_API int32_t PeekMsg(IDCMPMsg* message, struct Window* window, uint32_t class_mask,
                           int32_t remove) OSMARK_NOEXCEPT;
/* Waits until a message of the window (or thread) in the mask is pending (it stays
 * queued): 1. Calls the hook, when given, as hook(hook, window, mask) before each look:
 * a non-zero answer returns 0. A window that is closed, before the wait or by what the
 * wait dispatches, ends it with 0; so does a thread whose platform queue was taken down
 * (code that runs at exit), where no message can come. */
OSMARK_API int32_t WaitMsg(struct Window* window, uint32_t class_mask, Hook* hook) OSMARK_NOEXCEPT;
/* Calls function for every pending message, oldest first, under the library lock; its
 * answers are ignored. */
typedef int32_t (*WalkMsgsFunc)(IDCMPMsg* message, void* data);
OSMARK_API void WalkMsgs(WalkMsgsFunc function, void* data) OSMARK_NOEXCEPT;
/* Dispatches every platform message waiting for the calling thread; never waits. 0. */
OSMARK_API int32_t ProcessMsgs(void) OSMARK_NOEXCEPT;
/* Sets the window's message classes; it takes dropped files exactly while they hold
 * IDCMP_FilesDropped. 0 for a NULL window, else 1. */
OSMARK_API int32_t ModifyIDCMP(struct Window* window, uint32_t classes) OSMARK_NOEXCEPT;
/* The qualifiers of the keyboard and mouse buttons now. */
OSMARK_API uint32_t GetKeyQualifiers(void) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif
