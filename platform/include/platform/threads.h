/*
 * Threads of the platform layer: the subset of Win32 and its C runtime that the
 * libraries use to run work on a thread of its own.
 *
 * Provided here: _beginthreadex, ResumeThread, SuspendThread and GetExitCodeThread. A
 * thread handle is closed with CloseHandle and waited for with WaitForSingleObject or
 * (Msg)WaitForMultipleObjects (platform/handles.h): it is signalled once the thread's
 * function has returned. The thread runs whether or not its handle is still open.
 *
 * Linux cannot stop a thread that runs: a thread can be held only before its function
 * starts (CREATE_SUSPENDED, or SuspendThread before the first ResumeThread). Once it
 * runs, SuspendThread refuses with ERROR_NOT_SUPPORTED and changes nothing.
 */
#ifndef PLATFORM_THREADS_H
#define PLATFORM_THREADS_H

#include "platform/api.h"
#include "platform/handles.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259u
#endif
/* Creation flag: the thread waits before its function until ResumeThread. */
#define CREATE_SUSPENDED 0x00000004u
#ifndef ERROR_NOT_ENOUGH_MEMORY
#define ERROR_NOT_ENOUGH_MEMORY 8
#endif

typedef unsigned (*PLATFORM_THREAD_START)(void* argument);

/*
 * Starts a thread that calls start(argument); the function's result is the thread's
 * exit code. The stack size is a minimum (0: the system's default); security is
 * ignored. init_flags 0 or CREATE_SUSPENDED. *thread_id (when not NULL) receives the
 * thread's id, as GetCurrentThreadId gives it on the thread. Answers the thread's
 * handle, or 0 with errno and the last error set (ERROR_INVALID_PARAMETER for a NULL
 * start, ERROR_NOT_ENOUGH_MEMORY when no thread can be made).
 */
PLATFORM_API uintptr_t _beginthreadex(void* security, unsigned stack_size,
                                      PLATFORM_THREAD_START start, void* argument,
                                      unsigned init_flags, unsigned* thread_id) PLATFORM_NOEXCEPT;

/* Undoes one suspension: the previous suspend count (the thread starts when it reaches
 * 0), or (DWORD)-1 with ERROR_INVALID_HANDLE for a handle that is no thread. */
PLATFORM_API DWORD ResumeThread(HANDLE thread) PLATFORM_NOEXCEPT;
/* Adds one suspension to a thread that has not started yet and answers the previous
 * count; (DWORD)-1 with ERROR_NOT_SUPPORTED for a thread that runs or has ended (see
 * above), with ERROR_INVALID_HANDLE for a handle that is no thread. */
PLATFORM_API DWORD SuspendThread(HANDLE thread) PLATFORM_NOEXCEPT;
/* *exit_code: the function's result once it has returned, else STILL_ACTIVE. FALSE
 * with ERROR_INVALID_HANDLE for a handle that is no thread, with
 * ERROR_INVALID_PARAMETER for a NULL exit_code. */
PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif
