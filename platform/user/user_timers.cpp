// Timers on the message clock: SetTimer, KillTimer, and the WM_TIMER messages that the
// queue makes of due timers.

#include "kernel/make_win32_error.h"
#include "user/user_state.h"

#include <algorithm>
#include <limits>
#include <new>

namespace platform::user {
namespace {

// Win32's bounds of a timer's period.
constexpr UINT kMinimumElapse = 10;
// The period is clamped into these bounds rather than refused: SetTimer with 0 or 1 runs every 10
// ms, and anything above 0x7FFFFFFF runs at 0x7FFFFFFF.
constexpr UINT kMaximumElapse = 0x7FFFFFFF;
// Thread timers (without a window) get ids from here up.
constexpr UINT_PTR kFirstThreadTimer = 0x7FF0;

// One SetTimer timer. A window timer has `window` set, while a thread timer has `window` NULL and
// is told apart by `queue`. `due` is a time on the message clock, and `procedure` travels in the
// WM_TIMER's lParam.
struct Timer {
    std::shared_ptr<ThreadQueue> queue;
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    uint64_t due = 0;
    TIMERPROC procedure = nullptr;
};

// A one-shot piece of work for a queue's thread. run_internal_timers erases it once it has run,
// and `key` names it within its queue so that starting it again replaces it.
struct InternalTimer {
    std::shared_ptr<ThreadQueue> queue;
    uintptr_t key = 0;
    uint64_t due = 0;
    std::function<void()> work;
};

// Both lists and the id counter are read and changed only under the user lock.
struct Timers {
    std::vector<Timer> timers;
    std::vector<InternalTimer> internal;
    UINT_PTR next_thread_timer = kFirstThreadTimer;
};

// Made on first use and never destroyed, so no destructor runs on it at exit.
Timers& timers()
{
    static Timers* all = new Timers;
    return *all;
}

// Window handles are never given out twice, so a window timer is found by (window, id) alone. A
// thread timer also needs the queue, because two threads may each hold a thread timer with the
// same id.
Timer* find_timer(const ThreadQueue* queue, HWND window, UINT_PTR id)
{
    for (Timer& timer : timers().timers) {
        if (timer.window == window && timer.id == id &&
            (window != nullptr || timer.queue.get() == queue))
            return &timer;
    }
    return nullptr;
}

// Hands out ids upward from kFirstThreadTimer and skips 0 and any id this queue already uses. For
// example, with the counter at 0x7FF0 and 0x7FF0 taken, it returns 0x7FF1 and leaves the counter
// at 0x7FF2.
UINT_PTR new_thread_timer_id(const ThreadQueue& queue)
{
    Timers& all = timers();
    for (;;) {
        const UINT_PTR id = all.next_thread_timer++;
        if (all.next_thread_timer == 0)
            all.next_thread_timer = kFirstThreadTimer;
        if (id != 0 && find_timer(&queue, nullptr, id) == nullptr)
            return id;
    }
}

// The hwnd filter of GetMessageW/PeekMessageW. NULL takes every timer and -1 only thread timers.
// Any other handle takes that window's timers only, not its children's.
bool passes(HWND window, HWND filter)
{
    if (filter == nullptr)
        return true;
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
        return window == nullptr;
    return window == filter;
}

}

// A range of 0 to 0 means no message filter; otherwise WM_TIMER must lie inside it. Among this
// queue's due timers the earliest wins, and a tie goes to the older timer. Without `remove`
// nothing changes, so the next look finds the same timer. With it, elapse 100, due 1000 and a look
// at 1350 give one message and a new due of 1450.
std::optional<MSG> take_due_timer(ThreadQueue& queue, HWND filter, UINT first, UINT last,
                                  bool remove)
{
    if (!(first == 0 && last == 0) && (WM_TIMER < first || WM_TIMER > last))
        return std::nullopt;
    const uint64_t now = clock_now();
    Timer* earliest = nullptr;
    for (Timer& timer : timers().timers) {
        if (timer.queue.get() != &queue || timer.due > now || !passes(timer.window, filter))
            continue;
        if (earliest == nullptr || timer.due < earliest->due)
            earliest = &timer;
    }
    if (earliest == nullptr)
        return std::nullopt;
    MSG message{};
    message.hwnd = earliest->window;
    message.message = WM_TIMER;
    message.wParam = earliest->id;
    message.lParam = reinterpret_cast<LPARAM>(earliest->procedure);
    // However late the queue looks, one WM_TIMER stands for all the periods missed.
    if (remove)
        earliest->due = now + earliest->elapse;
    return message;
}

// Covers internal timers as well, so a waiting thread also wakes for them. The answer may already
// lie in the past.
std::optional<uint64_t> next_timer_due(const ThreadQueue& queue)
{
    std::optional<uint64_t> due;
    for (const Timer& timer : timers().timers) {
        if (timer.queue.get() == &queue && (!due.has_value() || timer.due < *due))
            due = timer.due;
    }
    for (const InternalTimer& timer : timers().internal) {
        if (timer.queue.get() == &queue && (!due.has_value() || timer.due < *due))
            due = timer.due;
    }
    return due;
}

// Thread timers are looked up in the caller's queue, so another thread's thread timer is not found
// here.
bool timer_has_procedure(HWND window, UINT_PTR id, TIMERPROC procedure)
{
    const Timer* timer = find_timer(&current_queue(), window, id);
    return timer != nullptr && timer->procedure == procedure;
}

// Only SetTimer timers; the internal timers belong to queues, not windows.
void kill_window_timers(const Window& window)
{
    std::erase_if(timers().timers,
                  [&](const Timer& timer) { return timer.window == window.handle; });
}

// Erasing both kinds also drops their shared pointers to the queue.
void kill_queue_timers(const ThreadQueue& queue)
{
    std::erase_if(timers().timers, [&](const Timer& timer) { return timer.queue.get() == &queue; });
    std::erase_if(timers().internal,
                  [&](const InternalTimer& timer) { return timer.queue.get() == &queue; });
}

// Starting a key again replaces the old timer, which resets its due time to now plus `elapse`. The
// wake lets a waiting thread take the new due time into account.
void start_internal_timer(const std::shared_ptr<ThreadQueue>& queue, uintptr_t key, uint32_t elapse,
                          std::function<void()> work)
{
    const UserLock lock(user_mutex());
    Timers& all = timers();
    std::erase_if(all.internal, [&](const InternalTimer& timer) {
        return timer.queue == queue && timer.key == key;
    });
    all.internal.push_back(InternalTimer{queue, key, clock_now() + elapse, std::move(work)});
    queue->wake();
}

// The due work is moved out under the lock and run after it is released, because work may call API
// functions that take the lock. Work that starts a timer again gets a fresh entry, which is not
// run in this pass.
void run_internal_timers(ThreadQueue& queue)
{
    std::vector<std::function<void()>> due_work;
    {
        const UserLock lock(user_mutex());
        std::vector<InternalTimer>& internal = timers().internal;
        const uint64_t now = clock_now();
        for (auto it = internal.begin(); it != internal.end();) {
            if (it->queue.get() == &queue && it->due <= now) {
                due_work.push_back(std::move(it->work));
                it = internal.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::function<void()>& work : due_work)
        work();
}

}

using namespace platform::user;

extern "C" {

// A window timer may be set only on a window of the calling thread. A thread timer goes to the
// caller's own queue.
PLATFORM_API UINT_PTR SetTimer(HWND handle, UINT_PTR id, UINT elapse, TIMERPROC procedure) noexcept
{
    try {
        const UserLock lock(user_mutex());
        std::shared_ptr<ThreadQueue> queue;
        if (handle != nullptr) {
            const Window* window = window_of(handle);
            if (window == nullptr || !is_owned_by_caller(*window))
                return 0;
            queue = window->queue;
        } else {
            queue = current_queue_shared();
            // A queue taken down holds nothing: a timer in it would never be retrieved
            // by its thread, and never freed.
            if (!queue->alive) {
                platform::make_win32_error(ERROR_INVALID_THREAD_ID);
                return 0;
            }
        }
        elapse = std::clamp(elapse, kMinimumElapse, kMaximumElapse);
        const uint64_t due = clock_now() + elapse;
        // For a thread timer, an id of 0 or an id this thread lacks gets a fresh number instead.
        // SetTimer(NULL, 5, ...) without timer 5 therefore answers some other id. An existing id
        // restarts that timer.
        Timer* existing = find_timer(queue.get(), handle, id);
        if (handle == nullptr && (id == 0 || existing == nullptr))
            id = new_thread_timer_id(*queue);
        if (existing != nullptr && (handle != nullptr || existing->id == id)) {
            existing->elapse = elapse;
            existing->due = due;
            existing->procedure = procedure;
        } else {
            timers().timers.push_back(Timer{queue, handle, id, elapse, due, procedure});
        }
        queue->wake();
        // A window timer may have id 0; it answers 1 so that success stays nonzero.
        return id != 0 ? id : 1;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

// Any thread may kill a window's timer, while a thread timer can be killed only from the thread
// that set it. An unknown handle fails in window_of, which sets its own error.
PLATFORM_API BOOL KillTimer(HWND handle, UINT_PTR id) noexcept
{
    try {
        const UserLock lock(user_mutex());
        const ThreadQueue* queue = nullptr;
        if (handle != nullptr) {
            const Window* window = window_of(handle);
            if (window == nullptr)
                return FALSE;
            queue = window->queue.get();
        } else {
            queue = &current_queue();
        }
        std::vector<Timer>& all = timers().timers;
        const auto found = std::find_if(all.begin(), all.end(), [&](const Timer& timer) {
            return timer.window == handle && timer.id == id && timer.queue.get() == queue;
        });
        if (found == all.end()) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        all.erase(found);
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}
}
