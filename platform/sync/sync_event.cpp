// Events of one process (platform/threads.h): a flag behind a lock and a condition
// variable.

#include "platform/threads.h"

#include "kernel/kernel_object.h"
#include "kernel/make_win32_error.h"
#include "platform/kernel.h"
#include "sync/wait_signals.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace {

// A manual-reset event stays signalled until ResetEvent, and every waiter passes. An automatic one
// lets one waiter through per set. m_mutex guards m_signalled, and waits sleep on m_changed.
class EventObject final : public platform::KernelObject {
public:
    EventObject(bool manual_reset, bool signalled)
        : m_manual_reset(manual_reset), m_signalled(signalled)
    {
    }

    DWORD wait(DWORD milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        // The predicate rechecks the flag after every wakeup, so a spurious wakeup does not end
        // the wait.
        const auto signalled = [&] { return m_signalled; };
        if (milliseconds == INFINITE)
            m_changed.wait(lock, signalled);
        else
            m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled);
        // The flag decides the result, not the clock, so an event set right at the deadline still
        // counts as signalled.
        if (!m_signalled)
            return WAIT_TIMEOUT;
        // An automatic event lets this one waiter through.
        if (!m_manual_reset)
            m_signalled = false;
        return WAIT_OBJECT_0;
    }

    void set(bool signalled)
    {
        {
            // The lock is released before the notify, so woken waiters do not block at once on a
            // mutex the notifier still holds.
            const std::lock_guard lock(m_mutex);
            m_signalled = signalled;
        }
        // A reset wakes no one; waiters sleep on until the next set.
        if (!signalled)
            return;
        // Every waiter wakes. For an automatic event the first to retake the lock clears the flag,
        // and the others see it false and sleep again.
        m_changed.notify_all();
        // A wait for several objects sleeps on the process-wide signal.
        platform::notify_waiters();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_manual_reset;
    bool m_signalled;
};

BOOL set_event(HANDLE event, bool signalled)
{
    const std::shared_ptr<EventObject> object = platform::object_of_kind<EventObject>(event);
    if (object == nullptr)
        return FALSE;
    object->set(signalled);
    return TRUE;
}

}

extern "C" {

PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES /*attributes*/, BOOL manual_reset,
                                 BOOL initial_state, LPCWSTR name) noexcept
{
    // Named events are refused; a null or empty name counts as unnamed.
    if (name != nullptr && name[0] != 0) {
        platform::make_win32_error(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    try {
        const HANDLE handle = platform::add_handle(
            std::make_shared<EventObject>(manual_reset != FALSE, initial_state != FALSE));
        // On failure add_handle returns null with the last error already set, so only success sets
        // it here.
        if (handle != nullptr)
            SetLastError(ERROR_SUCCESS);
        return handle;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API BOOL SetEvent(HANDLE event) noexcept
{
    return set_event(event, true);
}

PLATFORM_API BOOL ResetEvent(HANDLE event) noexcept
{
    return set_event(event, false);
}
}
