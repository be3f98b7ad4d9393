// Threads (platform/threads.h).
//
// A thread object is shared by its handle and by the thread itself, so that either may
// go first. The thread first publishes its id, then waits at a gate while it is
// suspended, then runs the function; its end is what waits see.

#include "platform/threads.h"

#include "kernel/kernel_object.h"
#include "kernel/make_win32_error.h"
#include "platform/sync.h"
#include "sync/wait_signals.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

namespace {

class ThreadObject final : public platform::KernelObject {
public:
    ThreadObject(PLATFORM_THREAD_START start, void* argument, bool suspended)
        : m_start(start), m_argument(argument), m_suspend_count(suspended ? 1 : 0)
    {
    }

    DWORD wait(DWORD milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        const auto ended = [&] { return m_ended; };
        if (milliseconds == INFINITE)
            m_changed.wait(lock, ended);
        else
            m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended);
        return m_ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    // On the new thread: publishes the id, waits while suspended, runs, ends.
    void run()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_id = GetCurrentThreadId();
            m_id_known = true;
        }
        m_changed.notify_all();
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_suspend_count == 0; });
            m_running = true;
        }
        const unsigned exit_code = m_start(m_argument);
        {
            const std::lock_guard lock(m_mutex);
            m_exit_code = exit_code;
            m_ended = true;
        }
        m_changed.notify_all();
        platform::notify_waiters();
    }

    DWORD wait_for_id()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_id_known; });
        return m_id;
    }

    DWORD resume()
    {
        DWORD previous = 0;
        {
            const std::lock_guard lock(m_mutex);
            previous = m_suspend_count;
            if (m_suspend_count > 0)
                --m_suspend_count;
        }
        m_changed.notify_all();
        return previous;
    }

    // The previous count, or none once the function has started.
    bool suspend(DWORD& previous)
    {
        const std::lock_guard lock(m_mutex);
        if (m_running)
            return false;
        previous = m_suspend_count++;
        return true;
    }

    DWORD exit_code()
    {
        const std::lock_guard lock(m_mutex);
        return m_ended ? m_exit_code : STILL_ACTIVE;
    }

private:
    PLATFORM_THREAD_START m_start;
    void* m_argument;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    DWORD m_suspend_count;
    DWORD m_id = 0;
    bool m_id_known = false;
    bool m_running = false;
    bool m_ended = false;
    DWORD m_exit_code = STILL_ACTIVE;
};

void* thread_main(void* data)
{
    // The thread's own share of the object, handed over by the creator.
    std::unique_ptr<std::shared_ptr<ThreadObject>> object(
        static_cast<std::shared_ptr<ThreadObject>*>(data));
    (*object)->run();
    return nullptr;
}

// Starts the thread detached; false (errno set) when it cannot be made.
bool start_thread(const std::shared_ptr<ThreadObject>& object, unsigned stack_size)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stack_size != 0 && stack_size > PTHREAD_STACK_MIN)
        pthread_attr_setstacksize(&attributes, stack_size);
    auto* share = new (std::nothrow) std::shared_ptr<ThreadObject>(object);
    int error = share == nullptr ? ENOMEM : 0;
    pthread_t thread{};
    if (error == 0)
        error = pthread_create(&thread, &attributes, thread_main, share);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete share;
        errno = error;
        return false;
    }
    return true;
}

}

extern "C" {

PLATFORM_API uintptr_t _beginthreadex(void* /*security*/, unsigned stack_size,
                                      PLATFORM_THREAD_START start, void* argument,
                                      unsigned init_flags, unsigned* thread_id) noexcept
{
    if (start == nullptr || (init_flags & ~CREATE_SUSPENDED) != 0) {
        errno = EINVAL;
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<ThreadObject> object;
    try {
        object =
            std::make_shared<ThreadObject>(start, argument, (init_flags & CREATE_SUSPENDED) != 0);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // The handle comes first: a thread that cannot be named is not started.
    HANDLE handle = platform::add_handle(object);
    if (handle == nullptr) {
        errno = ENOMEM;
        return 0;
    }
    if (!start_thread(object, stack_size)) {
        CloseHandle(handle);
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const DWORD id = object->wait_for_id();
    if (thread_id != nullptr)
        *thread_id = id;
    return reinterpret_cast<uintptr_t>(handle);
}

PLATFORM_API DWORD ResumeThread(HANDLE thread) noexcept
{
    const std::shared_ptr<ThreadObject> object = platform::object_of_kind<ThreadObject>(thread);
    if (object == nullptr)
        return static_cast<DWORD>(-1);
    return object->resume();
}

PLATFORM_API DWORD SuspendThread(HANDLE thread) noexcept
{
    const std::shared_ptr<ThreadObject> object = platform::object_of_kind<ThreadObject>(thread);
    if (object == nullptr)
        return static_cast<DWORD>(-1);
    DWORD previous = 0;
    if (!object->suspend(previous)) {
        platform::make_win32_error(ERROR_NOT_SUPPORTED);
        return static_cast<DWORD>(-1);
    }
    return previous;
}

PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) noexcept
{
    if (exit_code == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::shared_ptr<ThreadObject> object = platform::object_of_kind<ThreadObject>(thread);
    if (object == nullptr)
        return FALSE;
    *exit_code = object->exit_code();
    return TRUE;
}
}
