// Threads behind handles (platform/threads.h). Each thread is a detached POSIX thread
// that shares one state record with its handle's object: the thread waits at a start
// gate while its suspend count is above 0, runs its routine, and then marks the record
// ended, which signals the handle. Neither side outlives the record: both hold it.

#include "platform/threads.h"

#include "kernel/kernel_object.h"
#include "kernel/make_win32_error.h"
#include "kernel/thread_priority.h"
#include "platform/kernel.h"
#include "platform/timing.h"
#include "sync/wait_signals.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

namespace {

enum class Phase {
    // At the start gate: suspended, or not yet past the gate.
    Waiting,
    Running,
    Ended
};

struct ThreadState {
    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Waiting;
    DWORD suspend_count = 0;
    DWORD exit_code = STILL_ACTIVE;
    DWORD id = 0;
    bool id_known = false;
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;
};

// The pseudo handle of the calling thread (GetCurrentThread's).
HANDLE calling_thread_pseudo_handle()
{
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

class ThreadObject final : public platform::KernelObject {
public:
    explicit ThreadObject(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}

    DWORD wait(DWORD milliseconds) override
    {
        std::unique_lock lock(m_state->mutex);
        const auto ended = [&] { return m_state->phase == Phase::Ended; };
        if (milliseconds == INFINITE)
            m_state->changed.wait(lock, ended);
        else
            m_state->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended);
        return ended() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    ThreadState& state() const { return *m_state; }

private:
    std::shared_ptr<ThreadState> m_state;
};

// The calling thread's priority slot when CreateThread did not make it.
thread_local std::atomic<int> t_own_priority{THREAD_PRIORITY_NORMAL};
// The slot of a thread that CreateThread made: its state's.
thread_local std::atomic<int>* t_priority = nullptr;

void end_thread(ThreadState& state, std::unique_lock<std::mutex>& lock, DWORD exit_code)
{
    state.phase = Phase::Ended;
    state.exit_code = exit_code;
    lock.unlock();
    state.changed.notify_all();
    // A wait for several objects sleeps on the process-wide signal.
    platform::notify_waiters();
}

void thread_main(const std::shared_ptr<ThreadState>& state)
{
    t_priority = &state->priority;
    std::unique_lock lock(state->mutex);
    state->id = GetCurrentThreadId();
    state->id_known = true;
    state->changed.notify_all();
    state->changed.wait(lock,
                        [&] { return state->suspend_count == 0 || state->phase == Phase::Ended; });
    // Ended at the gate: TerminateThread set the exit code.
    if (state->phase == Phase::Ended)
        return;
    state->phase = Phase::Running;
    lock.unlock();
    DWORD exit_code = 0;
    try {
        exit_code = state->routine(state->parameter);
    } catch (...) {
        // A routine is C code; one that throws all the same ends its thread, not the
        // process.
        exit_code = static_cast<DWORD>(-1);
    }
    lock.lock();
    end_thread(*state, lock, exit_code);
}

std::shared_ptr<ThreadObject> thread_object(HANDLE thread)
{
    return platform::object_of_kind<ThreadObject>(thread);
}

}

namespace platform {

std::atomic<int>& current_thread_priority() noexcept
{
    return t_priority != nullptr ? *t_priority : t_own_priority;
}

bool set_thread_priority_of(HANDLE thread, int priority) noexcept
{
    const std::shared_ptr<ThreadObject> object = thread_object(thread);
    if (object == nullptr)
        return false;
    object->state().priority.store(priority);
    return true;
}

bool get_thread_priority_of(HANDLE thread, int& priority) noexcept
{
    const std::shared_ptr<ThreadObject> object = thread_object(thread);
    if (object == nullptr)
        return false;
    priority = object->state().priority.load();
    return true;
}

}

extern "C" {

PLATFORM_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES /*attributes*/, SIZE_T /*stack_size*/,
                                 LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                                 LPDWORD thread_id) noexcept
{
    if (routine == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        auto state = std::make_shared<ThreadState>();
        state->routine = routine;
        state->parameter = parameter;
        // Held at the gate until the handle exists: a thread that ended before its
        // handle was made would signal nobody.
        state->suspend_count = 1;
        const HANDLE handle = platform::add_handle(std::make_shared<ThreadObject>(state));
        if (handle == nullptr)
            return nullptr;
        try {
            std::thread(thread_main, state).detach();
        } catch (const std::system_error& error) {
            CloseHandle(handle);
            platform::make_win32_error(error.code().value() == EAGAIN
                                           ? ERROR_NOT_ENOUGH_MEMORY
                                           : platform_win32_error_from_errno(error.code().value()));
            return nullptr;
        }
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] { return state->id_known; });
        if (thread_id != nullptr)
            *thread_id = state->id;
        if ((flags & CREATE_SUSPENDED) == 0) {
            state->suspend_count = 0;
            lock.unlock();
            state->changed.notify_all();
        }
        SetLastError(ERROR_SUCCESS);
        return handle;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API uintptr_t _beginthreadex(void* /*security*/, unsigned stack_size,
                                      PLATFORM_THREAD_START start, void* argument,
                                      unsigned init_flags, unsigned* thread_id) noexcept
{
    if (start == nullptr || (init_flags & ~CREATE_SUSPENDED) != 0) {
        errno = EINVAL;
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The two start types are one on this platform: a DWORD is an unsigned int.
    static_assert(std::is_same_v<PLATFORM_THREAD_START, LPTHREAD_START_ROUTINE>);
    DWORD id = 0;
    const HANDLE handle = CreateThread(nullptr, stack_size, start, argument, init_flags, &id);
    if (handle == nullptr) {
        errno = ENOMEM;
        return 0;
    }
    if (thread_id != nullptr)
        *thread_id = id;
    return reinterpret_cast<uintptr_t>(handle);
}

PLATFORM_API DWORD ResumeThread(HANDLE thread) noexcept
{
    const std::shared_ptr<ThreadObject> object = thread_object(thread);
    if (object == nullptr)
        return static_cast<DWORD>(-1);
    ThreadState& state = object->state();
    std::unique_lock lock(state.mutex);
    if (state.phase != Phase::Waiting || state.suspend_count == 0)
        return 0;
    const DWORD before = state.suspend_count--;
    if (state.suspend_count == 0) {
        lock.unlock();
        state.changed.notify_all();
    }
    return before;
}

PLATFORM_API DWORD SuspendThread(HANDLE thread) noexcept
{
    const std::shared_ptr<ThreadObject> object = thread_object(thread);
    if (object == nullptr)
        return static_cast<DWORD>(-1);
    ThreadState& state = object->state();
    const std::lock_guard lock(state.mutex);
    // Once past the gate the thread may be anywhere in its routine: nothing can hold it.
    if (state.phase != Phase::Waiting || state.suspend_count == 0) {
        platform::make_win32_error(ERROR_NOT_SUPPORTED);
        return static_cast<DWORD>(-1);
    }
    return state.suspend_count++;
}

PLATFORM_API BOOL TerminateThread(HANDLE thread, DWORD exit_code) noexcept
{
    const std::shared_ptr<ThreadObject> object = thread_object(thread);
    if (object == nullptr)
        return FALSE;
    ThreadState& state = object->state();
    std::unique_lock lock(state.mutex);
    switch (state.phase) {
    case Phase::Ended:
        return TRUE;
    case Phase::Running:
        platform::make_win32_error(ERROR_NOT_SUPPORTED);
        return FALSE;
    case Phase::Waiting:
        // Released from the gate, the thread sees the end and returns without running
        // its routine.
        end_thread(state, lock, exit_code);
        return TRUE;
    }
    return FALSE;
}

PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) noexcept
{
    if (exit_code == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::shared_ptr<ThreadObject> object = thread_object(thread);
    if (object == nullptr)
        return FALSE;
    const std::lock_guard lock(object->state().mutex);
    *exit_code = object->state().exit_code;
    return TRUE;
}

PLATFORM_API DWORD GetThreadId(HANDLE thread) noexcept
{
    if (thread == calling_thread_pseudo_handle())
        return GetCurrentThreadId();
    const std::shared_ptr<ThreadObject> object = thread_object(thread);
    if (object == nullptr)
        return 0;
    const std::lock_guard lock(object->state().mutex);
    return object->state().id;
}
}
