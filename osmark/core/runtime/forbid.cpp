// The library lock: one recursive critical section that guards the few tables that
// threads share (the per-thread error table, the message queue, the message ports,
// window closing).
//
// The lock exists from start-up step 2 on. Before, the library runs on its loading
// thread alone, and Forbid and Permit do nothing. At unload it is kept, not deleted: a
// program's own threads may still post messages or set codes while its main thread exits
// and the library's clean-ups run, and a lock that went away then would let them into
// the queue's lists together (a POSIX mutex holds nothing that needs giving back).

#include "osmark/locks.h"

#include "core/runtime/startup_steps.h"
#include "osmark/library.h"
#include "platform/sync.h"

#include <atomic>

namespace {

CRITICAL_SECTION g_library_lock;
std::atomic<bool> g_library_lock_exists{false};

}

namespace osmark {

void InitialiseForbid()
{
    // Once only: a library started again in the same process (after an unload) finds
    // its lock still there, which threads may hold.
    if (g_library_lock_exists.load())
        return;
    InitializeCriticalSection(&g_library_lock);
    g_library_lock_exists.store(true);
}

}

extern "C" {

OSMARK_API void Forbid(void) noexcept
{
    if (g_library_lock_exists.load())
        EnterCriticalSection(&g_library_lock);
}

OSMARK_API void Permit(void) noexcept
{
    if (g_library_lock_exists.load())
        LeaveCriticalSection(&g_library_lock);
}
}
