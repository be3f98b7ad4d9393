/*
 * The classes that are not drawn: "icclass" passes the attributes that an object
 * announces (OM_NOTIFY) on to a target object (OM_UPDATE) or to a window's message queue;
 * "modelclass" passes them to its member objects too; "notifyclass" calls a function;
 * "timerclass" announces its value at intervals; "filenotifyclass" watches folders; and
 * "threadclass" runs a function on a thread of its own, with a lock that code on either
 * side can take.
 *
 * Interconnection, model, notification, timer and folder-watch objects belong to the GUI
 * thread; a timer runs on the thread that started it, while that thread dispatches its
 * messages. A thread object's function (and its hook, and its disposal with
 * THRA_AutoDispose) runs on the worker; everything else on the caller's thread. Waits
 * for a thread keep the caller's windows alive by dispatching its messages.
 */
#ifndef OSMARK_NOTIFY_CLASSES_H
#define OSMARK_NOTIFY_CLASSES_H

#include "osmark/api.h"
#include "osmark/classes.h"
#include "osmark/hooks.h"
#include "osmark/tags.h"

OSMARK_BEGIN_DECLS

/* "icclass" (and gadgets). */
#define ICNA_Target 0x80050001u   /* target object; ICTARGET_QUEUE posts; new, set, get */
#define ICNA_Map 0x80050002u      /* tag-map list (MapTags) applied before passing on; new, set */
#define ICNA_Code 0x80050003u     /* read from a passed list: the code of a queued message */
#define ICNA_UserData 0x80050004u /* a word for the caller; new, set, get */

/* The target that posts IDCMP_AttrNotify messages instead. */
#ifdef __cplusplus
#define ICTARGET_QUEUE (reinterpret_cast<Object*>(static_cast<intptr_t>(-1)))
#else
#define ICTARGET_QUEUE ((Object*)(intptr_t)-1)
#endif

/* "threadclass". */
#define THRA_ThreadID 0x80050501u /* get */
#define THRA_Suspend \
    0x80050502u               /* new: start held; set: hold (not a running thread, which
                                       Linux cannot hold) or let go; get: 1 when held */
#define THRA_Stop 0x80050503u /* set: ask the function to stop; get: 1 when asked */
#define THRA_Hook 0x80050504u /* Hook called on the worker after the function */
#define THRA_ExitCode \
    0x80050505u                      /* get: the function's result once it returned, else
                                       THREAD_RUNNING */
#define THRA_Function 0x80050506u    /* new: ThreadFunction */
#define THRA_Argument 0x80050507u    /* new: its argument */
#define THRA_AutoDispose 0x80050508u /* the object disposes itself when the function ends */

#ifdef __cplusplus
#define THREAD_RUNNING (static_cast<uintptr_t>(-1))
#else
#define THREAD_RUNNING ((uintptr_t)-1)
#endif
/* What a wait (THM_WAIT) gives while the thread still runs when the time is up. */
#define THREAD_STILL_ACTIVE 259u

/* "notifyclass" and "timerclass". */
#define NTFA_Function 0x80051001u     /* NotifyFunction; new, set, get */
#define NTFA_Map 0x80051002u          /* tag-map list; new, set */
#define NTFA_Value 0x80051003u        /* a value; new, set, get; timers announce it */
#define NTFA_FunctionData 0x80051004u /* the function's third argument; new, set, get */
#define TMRA_Interval 0x80051101u     /* milliseconds (10000); set restarts the timer; get */
#define TMRA_OneShot 0x80051102u      /* the timer stops after it fired once */
#define TMRA_Stopped 0x80051103u      /* non-zero stops, 0 starts; get: TIMER_STOPPED or 0 */
#define TMRA_Restart 0x80051104u      /* any value starts the interval again */

#define TIMER_STOPPED 2u

/* The function of a thread object: its result is the thread's exit code. */
typedef uint32_t (*ThreadFunction)(Object* thread, void* argument);
/* The function of a notification object: called with the announced tags (mapped). */
typedef uintptr_t (*NotifyFunction)(Object* object, TagItem* tags, uintptr_t data);

/* Methods. */
enum NotifyClassMethod {
    THM_ENDED = 1105,      /* ThreadEndedMsg: what a thread object's hook receives */
    THM_WAIT = 1106,       /* ThreadWaitMsg: wait for the thread; answers 0 */
    THM_LOCK = 1107,       /* take the object's lock (recursive, by thread); answers 0 */
    THM_UNLOCK = 1108,     /* release it; answers 0 */
    THM_TRYLOCK = 1109,    /* take it when that can be done at once: 1 taken, else 0 */
    NTM_WAIT = 1280,       /* NotifyWaitMsg: wait for a watched folder to change */
    FNM_ADDWATCH = 1296,   /* WatchMsg: 0, or 1 for an empty path or a folder that cannot
                              be watched */
    FNM_REMOVEWATCH = 1297 /* WatchMsg (path only): 0, or 1 for an empty path */
};

typedef struct ThreadEndedMsg {
    uintptr_t MethodID;
    uintptr_t tem_ExitCode;
} ThreadEndedMsg;

/* twm_Result receives: the exit code once the thread ended; THREAD_STILL_ACTIVE when
 * the time ran out while messages were being dispatched; (uintptr_t)-1 when the wait
 * timed out or failed. */
typedef struct ThreadWaitMsg {
    uintptr_t MethodID;
    uintptr_t twm_Timeout; /* milliseconds, or 0xFFFFFFFF without limit */
    uintptr_t twm_Result;
} ThreadWaitMsg;

/* Answers the number (from 1, in the order they were added) of the watch that changed,
 * -1 when the time ran out, -2 when there is nothing to wait for (no watch, a number out
 * of range, a failed wait). Number 0 waits for any watch and re-arms the one that
 * changed; a number n waits for watch n alone and leaves it signalled. */
typedef struct NotifyWaitMsg {
    uintptr_t MethodID;
    uintptr_t nwm_Index;
    uintptr_t nwm_Timeout; /* milliseconds, or 0xFFFFFFFF without limit */
} NotifyWaitMsg;

/* Watch flags: the subtree and the changes watched for. */
#define WATCH_SUBTREE 0x1u
#define WATCH_FILENAMES 0x2u
#define WATCH_FOLDERNAMES 0x4u
#define WATCH_ATTRIBUTES 0x8u
#define WATCH_SIZES 0x10u
#define WATCH_LASTWRITE 0x20u
#define WATCH_LASTACCESS 0x40u

typedef struct WatchMsg {
    uintptr_t MethodID;
    const char* wm_Path;
    uintptr_t wm_Flags;
} WatchMsg;

OSMARK_END_DECLS

#endif
