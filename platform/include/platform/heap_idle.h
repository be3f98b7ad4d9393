/*
 * The process heap's large blocks (platform/kernel.h) that a thread keeps after it freed
 * them, given back once the thread has been idle: for a thread that reads drawing after
 * drawing while its user is there and then waits for the user (the viewer's GUI thread).
 */
#ifndef PLATFORM_HEAP_IDLE_H
#define PLATFORM_HEAP_IDLE_H

#include "platform/api.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

/* Gives back every large block the calling thread keeps, as
 * platform_heap_release_thread_cache does, when the thread has neither kept nor taken
 * again such a block for at least idle_milliseconds; else gives back nothing. Returns
 * the bytes given back. No thread gives back another thread's blocks. */
PLATFORM_API SIZE_T platform_heap_release_idle_thread_cache(DWORD idle_milliseconds)
    PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif
