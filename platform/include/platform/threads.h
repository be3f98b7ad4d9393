/*
 * Threads and events of the platform layer: the subset of Win32 that worker threads use.
 *
 * Provided here: CreateThread (running or suspended) and the C runtime's _beginthreadex,
 * ResumeThread, SuspendThread,
 * TerminateThread, GetExitCodeThread and GetThreadId; events (CreateEventW, SetEvent,
 * ResetEvent). A thread's handle is signalled when the thread has ended and is waited
 * for with WaitForSingleObject or MsgWaitForMultipleObjects (platform/handles.h); every
 * handle here is closed with CloseHandle. The priority of any thread is set and read by
 * SetThreadPriority and GetThreadPriority (platform/timing.h).
 *
 * What POSIX threads cannot do. A running thread can be neither stopped nor frozen from
 * outside: SuspendThread and TerminateThread of a thread that runs its routine change
 * nothing and fail with ERROR_NOT_SUPPORTED; such a thread ends only by returning from
 * its routine. A thread made suspended has not run yet: it waits until ResumeThread
 * brings its suspend count to 0, may be suspended again before that, and
 * TerminateThread ends it without running its routine.
 */
#ifndef PLATFORM_THREADS_H
#define PLATFORM_THREADS_H

#include "platform/api.h"
#include "platform/handles.h"
#include "platform/sync.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

#ifndef ERROR_NOT_SUPPORTED
#define ERROR_NOT_SUPPORTED 50
#endif
#ifndef ERROR_NOT_ENOUGH_MEMORY
#define ERROR_NOT_ENOUGH_MEMORY 8
#endif
#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u

/* The routine a thread runs; what it returns is the thread's exit code. */
typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

/*
 * Starts a thread that runs routine(parameter), or, with CREATE_SUSPENDED in flags, makes
 * it with suspend count 1, waiting for ResumeThread. *thread_id (when not NULL) receives
 * its id (GetCurrentThreadId's inside it). The stack size and the security attributes
 * are accepted and left to the system. NULL on failure with the last error:
 * ERROR_INVALID_PARAMETER for a NULL routine, ERROR_NOT_ENOUGH_MEMORY, or the system's.
 */
PLATFORM_MUST_CHECK PLATFORM_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes,
                                                     SIZE_T stack_size,
                                                     LPTHREAD_START_ROUTINE routine,
                                                     LPVOID parameter, DWORD flags,
                                                     LPDWORD thread_id) PLATFORM_NOEXCEPT;

/* The C runtime's start of a thread: CreateThread's, with errno set as well on failure
 * (EINVAL for a NULL start or flags other than 0 and CREATE_SUSPENDED, ENOMEM) and the
 * handle answered as a number, 0 on failure. */
typedef unsigned (*PLATFORM_THREAD_START)(void* argument);
PLATFORM_MUST_CHECK PLATFORM_API uintptr_t _beginthreadex(void* security, unsigned stack_size,
                                                          PLATFORM_THREAD_START start,
                                                          void* argument, unsigned init_flags,
                                                          unsigned* thread_id) PLATFORM_NOEXCEPT;

/* Lowers the suspend count of a thread that has not started by one; at 0 it starts.
 * Returns the count before (0: the thread was running or has ended, nothing changed), or
 * (DWORD)-1 with ERROR_INVALID_HANDLE for a handle that is no thread. */
PLATFORM_API DWORD ResumeThread(HANDLE thread) PLATFORM_NOEXCEPT;
/* Raises the suspend count of a thread that has not started yet, and returns the count
 * before. (DWORD)-1 with ERROR_NOT_SUPPORTED for a thread that runs or has ended (see
 * above), ERROR_INVALID_HANDLE for a handle that is no thread. */
PLATFORM_API DWORD SuspendThread(HANDLE thread) PLATFORM_NOEXCEPT;
/* Ends a thread that has not started: its routine never runs, its exit code is
 * exit_code and its handle is signalled. TRUE also for a thread that has ended already
 * (its exit code stays). FALSE with ERROR_NOT_SUPPORTED for a thread that runs (see
 * above), ERROR_INVALID_HANDLE for a handle that is no thread. */
PLATFORM_API BOOL TerminateThread(HANDLE thread, DWORD exit_code) PLATFORM_NOEXCEPT;
/* The thread's exit code, or STILL_ACTIVE while it has not ended. FALSE with
 * ERROR_INVALID_HANDLE for a handle that is no thread, ERROR_INVALID_PARAMETER for NULL. */
PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) PLATFORM_NOEXCEPT;
/* The thread's id; 0 with ERROR_INVALID_HANDLE for a handle that is no thread. The
 * pseudo handle GetCurrentThread names the calling thread. */
PLATFORM_API DWORD GetThreadId(HANDLE thread) PLATFORM_NOEXCEPT;

/*
 * An event within this process: signalled or not. A manual-reset event stays signalled
 * until ResetEvent and lets every waiter through; an automatic one lets one waiter
 * through and is then reset. The name is not supported (only unnamed events are made:
 * a name fails with ERROR_NOT_SUPPORTED). NULL on failure with the last error.
 */
PLATFORM_MUST_CHECK PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes,
                                                     BOOL manual_reset, BOOL initial_state,
                                                     LPCWSTR name) PLATFORM_NOEXCEPT;
/* FALSE with ERROR_INVALID_HANDLE for a handle that is no event. */
PLATFORM_API BOOL SetEvent(HANDLE event) PLATFORM_NOEXCEPT;
PLATFORM_API BOOL ResetEvent(HANDLE event) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif
