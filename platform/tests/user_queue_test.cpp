// The message queue: order of retrieval, WM_QUIT, WM_PAINT and WM_TIMER, timers on the
// test clock, messages between threads, key translation, and the queue of a thread that
// is ending.

#include "platform/closure_timer.h"
#include "platform/handles.h"
#include "platform/qt.h"
#include "platform/sync.h"
#include "test_support/child_process.h"
#include "test_support/hang_bound.h"
#include "user_test_support.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace user_queue_tests {

namespace {

using user_test::Recorded;
using user_test::recorder;
using user_test::WindowTest;

std::vector<UINT> retrieve_all(HWND window_filter = nullptr)
{
    std::vector<UINT> order;
    MSG message{};
    while (PeekMessageW(&message, window_filter, 0, 0, PM_REMOVE)) {
        order.push_back(message.message);
        if (message.message != WM_QUIT)
            DispatchMessageW(&message);
    }
    return order;
}

TEST_F(WindowTest, AMessagePostedDuringDispatchComesAfterTheCurrentOne)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    std::vector<WPARAM> handled;
    recorder().handlers[{window, WM_USER}] = [&handled](HWND w, UINT, WPARAM wparam, LPARAM) {
        handled.push_back(wparam);
        if (wparam == 1)
            PostMessageW(w, WM_USER, 3, 0);
        return LRESULT{0};
    };
    PostMessageW(window, WM_USER, 1, 0);
    PostMessageW(window, WM_USER, 2, 0);
    pump();
    EXPECT_EQ(handled, (std::vector<WPARAM>{1, 2, 3}));
}

TEST_F(WindowTest, RetrievalOrderIsPostedThenQuitThenPaintThenTimer)
{
    HWND window = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 20});
    pump(); // the first paint
    platform::test::AdvanceClock(0);
    ASSERT_NE(SetTimer(window, 1, 10, nullptr), 0u);
    platform::test::AdvanceClock(10);
    InvalidateRect(window, nullptr, FALSE);
    PostMessageW(window, WM_USER, 0, 0);
    PostQuitMessage(3);
    PostMessageW(window, WM_USER + 1, 0, 0);

    MSG message{};
    std::vector<UINT> order;
    for (int i = 0; i < 3; ++i) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        order.push_back(message.message);
        if (message.message == WM_QUIT) {
            EXPECT_EQ(result, FALSE);
            EXPECT_EQ(message.wParam, 3u);
        } else {
            EXPECT_EQ(result, TRUE);
            DispatchMessageW(&message);
        }
    }
    order.push_back(GetMessageW(&message, nullptr, 0, 0) ? message.message : 0);
    DispatchMessageW(&message);
    order.push_back(GetMessageW(&message, nullptr, 0, 0) ? message.message : 0);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_QUIT, WM_PAINT, WM_TIMER}));
    KillTimer(window, 1);
}

TEST_F(WindowTest, TimersFollowTheTestClockWithOnePendingMessage)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    platform::test::AdvanceClock(0);
    ASSERT_EQ(SetTimer(window, 7, 50, nullptr), 7u);
    const auto timers = [] {
        std::vector<UINT> all = retrieve_all();
        return std::count(all.begin(), all.end(), static_cast<UINT>(WM_TIMER));
    };
    EXPECT_EQ(timers(), 0);
    platform::test::AdvanceClock(49);
    EXPECT_EQ(timers(), 0);
    platform::test::AdvanceClock(1);
    EXPECT_EQ(timers(), 1);
    EXPECT_EQ(recorder().of(WM_TIMER).back().wparam, 7u);
    EXPECT_EQ(timers(), 0);
    platform::test::AdvanceClock(500); // ten periods late: still one message
    EXPECT_EQ(timers(), 1);
    ASSERT_TRUE(KillTimer(window, 7));
    platform::test::AdvanceClock(100);
    EXPECT_EQ(timers(), 0);
    EXPECT_FALSE(KillTimer(window, 7));
}

std::atomic<int> g_timer_calls{0};
void count_timer(HWND, UINT message, UINT_PTR, DWORD)
{
    if (message == WM_TIMER)
        ++g_timer_calls;
}

TEST_F(WindowTest, TimerProceduresAndThreadTimers)
{
    g_timer_calls = 0;
    platform::test::AdvanceClock(0);
    const UINT_PTR thread_timer = SetTimer(nullptr, 0, 20, count_timer);
    ASSERT_NE(thread_timer, 0u);
    platform::test::AdvanceClock(20);
    retrieve_all();
    EXPECT_EQ(g_timer_calls.load(), 1);
    // A made-up WM_TIMER does not call whatever its lParam points to.
    MSG forged{};
    forged.message = WM_TIMER;
    forged.wParam = 999;
    forged.lParam = reinterpret_cast<LPARAM>(count_timer);
    DispatchMessageW(&forged);
    EXPECT_EQ(g_timer_calls.load(), 1);
    EXPECT_TRUE(KillTimer(nullptr, thread_timer));
}

TEST_F(WindowTest, ClosureTimersRestartStopAndMayKillThemselves)
{
    platform::test::AdvanceClock(0);
    int fired = 0;
    const UINT_PTR id = platform::SetClosureTimer(0, 100, [&] { ++fired; });
    ASSERT_NE(id, 0u);
    platform::test::AdvanceClock(90);
    retrieve_all();
    EXPECT_EQ(platform::SetClosureTimer(id, 100, [&] { fired += 10; }), id);
    platform::test::AdvanceClock(90);
    retrieve_all();
    EXPECT_EQ(fired, 0) << "restarted, the period begins again";
    platform::test::AdvanceClock(10);
    retrieve_all();
    EXPECT_EQ(fired, 10);
    EXPECT_TRUE(platform::KillClosureTimer(id));
    platform::test::AdvanceClock(500);
    retrieve_all();
    EXPECT_EQ(fired, 10);
    EXPECT_FALSE(platform::KillClosureTimer(id));
    EXPECT_EQ(platform::SetClosureTimer(id, 100, [] {}), 0u) << "no longer running";
    EXPECT_EQ(platform::SetClosureTimer(0, 100, nullptr), 0u);

    // A closure that stops its own timer runs to its end, holding what it captured.
    UINT_PTR self = 0;
    auto kept = std::make_shared<int>(7);
    int seen = 0;
    self = platform::SetClosureTimer(0, 20, [&self, &seen, kept] {
        EXPECT_TRUE(platform::KillClosureTimer(self));
        seen = *kept;
    });
    ASSERT_NE(self, 0u);
    kept.reset();
    platform::test::AdvanceClock(50);
    retrieve_all();
    EXPECT_EQ(seen, 7);
    EXPECT_FALSE(platform::KillClosureTimer(self));
}

TEST_F(WindowTest, FiltersSelectWindowAndRange)
{
    HWND a = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    HWND b = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    PostMessageW(a, WM_USER, 0, 0);
    PostMessageW(b, WM_USER + 5, 0, 0);
    PostMessageW(nullptr, WM_APP, 0, 0);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 5));
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_USER + 1, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(message.hwnd, b);
    ASSERT_TRUE(
        PeekMessageW(&message, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_APP));
    EXPECT_EQ(message.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, a);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(b);
    EXPECT_EQ(GetMessageW(&message, b, 0, 0), -1);
}

TEST_F(WindowTest, MessagesFromOtherThreads)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    std::thread::id handled_on;
    recorder().handlers[{window, WM_USER}] = [&handled_on](HWND, UINT, WPARAM wparam, LPARAM) {
        handled_on = std::this_thread::get_id();
        return static_cast<LRESULT>(wparam * 2);
    };
    LRESULT sent_result = 0;
    std::thread other([&] {
        sent_result = SendMessageW(window, WM_USER, 21, 0);
        PostMessageW(window, WM_USER + 1, 0, 0);
    });
    // The sent message is handled on this thread while it waits for its queue.
    MSG message{};
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    other.join();
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(sent_result, 42);
    EXPECT_EQ(handled_on, std::this_thread::get_id());

    std::thread poster([&] { PostMessageW(window, WM_USER + 2, 0, 0); });
    ASSERT_TRUE(WaitMessage());
    poster.join();
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 2));
}

TEST_F(WindowTest, WaitsForObjectsWakeForMessagesOfTheQueue)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread poster([window] { PostMessageW(window, WM_USER, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE),
              static_cast<DWORD>(WAIT_OBJECT_0));
    poster.join();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_KEY),
              static_cast<DWORD>(WAIT_TIMEOUT));
    pump();
}

TEST_F(WindowTest, TranslatedKeysTypeCharactersAheadOfLaterInput)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    const LPARAM key_data = 0x001E0001;
    PostMessageW(window, WM_KEYDOWN, VK_SHIFT, 0);
    PostMessageW(window, WM_KEYDOWN, 'A', key_data);
    PostMessageW(window, WM_KEYUP, 'A', key_data);
    PostMessageW(window, WM_KEYUP, VK_SHIFT, 0);
    PostMessageW(window, WM_KEYDOWN, 'B', key_data);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0); // not yet retrieved
    std::vector<std::pair<UINT, WPARAM>> seen;
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        seen.emplace_back(message.message, message.wParam);
        if (message.message == WM_KEYDOWN && message.wParam == 'A') {
            EXPECT_LT(GetKeyState(VK_SHIFT), 0);
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    const std::vector<std::pair<UINT, WPARAM>> expected{
        {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'},
        {WM_KEYUP, VK_SHIFT},   {WM_KEYDOWN, 'B'}, {WM_CHAR, 'b'},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(recorder().of(WM_CHAR).front().lparam, key_data);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_FALSE(TranslateMessage(&message)); // the last one was a WM_CHAR
}

// Runs a check as its thread ends, after the thread's queue was taken down when it was
// made before the queue (thread-local objects end in the reverse order of their making).
struct AtThreadEnd {
    bool (*check)() = nullptr;
    std::atomic<bool>* held = nullptr;
    ~AtThreadEnd()
    {
        if (check != nullptr)
            *held = check();
    }
};

// Runs the check on a thread whose queue was taken down, in a child process: 0 when it
// held, 1 when not; a wait that never ends is ended by the child's watchdog past the hang
// bound (-1).
int on_a_queue_taken_down(bool (*check)())
{
    return test_support::run_in_child([check] {
        alarm(test_support::kHangMilliseconds / 1000);
        std::atomic<bool> held{false};
        std::thread ending([check, &held] {
            thread_local AtThreadEnd at_end;
            at_end.check = check;
            at_end.held = &held;
            MSG message{};
            (void)PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // makes the queue, after
        });
        ending.join();
        return held ? 0 : 1;
    });
}

// Code that runs on a thread after its queue was taken down (a library's clean-up at
// exit, say) waits for a message that nothing can send any more: each wait ends at once,
// saying so, and the queue takes nothing that could end one. A wait for an object still
// waits for the object.
TEST(QueueTakenDown, AWaitForItsNextMessageEndsAtOnce)
{
    struct Row {
        const char* what;
        bool (*check)();
    };
    const Row rows[] = {
        {"GetMessageW answers as for a quit",
         [] {
             MSG message{};
             return GetMessageW(&message, nullptr, 0, 0) == FALSE && message.message == WM_QUIT;
         }},
        {"WaitMessage fails",
         [] {
             SetLastError(0);
             return WaitMessage() == FALSE && GetLastError() == ERROR_INVALID_THREAD_ID;
         }},
        {"a wait for input alone fails",
         [] {
             SetLastError(0);
             return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT) ==
                        WAIT_FAILED &&
                    GetLastError() == ERROR_INVALID_THREAD_ID;
         }},
        {"no thread timer is made",
         [] {
             MSG message{};
             return SetTimer(nullptr, 0, 10, nullptr) == 0 &&
                    GetMessageW(&message, nullptr, 0, 0) == FALSE;
         }},
        {"no quit is kept",
         [] {
             PostQuitMessage(3);
             MSG message{};
             return GetQueueStatus(QS_ALLINPUT) == 0 &&
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT) == WAIT_TIMEOUT &&
                    GetMessageW(&message, nullptr, 0, 0) == FALSE && message.wParam == 0;
         }},
        {"a wait for input with a limit runs out",
         [] {
             return MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT) == WAIT_TIMEOUT;
         }},
        {"a wait for an object and input still waits for the object",
         [] {
             HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
             std::thread releaser([semaphore] { ReleaseSemaphore(semaphore, 1, nullptr); });
             const DWORD woke =
                 MsgWaitForMultipleObjects(1, &semaphore, FALSE, INFINITE, QS_ALLINPUT);
             releaser.join();
             return woke == WAIT_OBJECT_0 && CloseHandle(semaphore) != FALSE;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(on_a_queue_taken_down(row.check), 0);
    }
}

// A forked child has the parent's queue code: a wait there for input and nothing else
// wakes for the message the child posts to itself (it waited for ever, no input ever
// counting), and its watchdog ends it past the hang bound if not.
TEST(QueueInAForkedChild, AWaitForInputWakesForAMessagePosted)
{
    const int status = test_support::run_in_child([] {
        alarm(test_support::kHangMilliseconds / 1000);
        if (PostMessageW(nullptr, WM_USER, 0, 0) == FALSE)
            return 1;
        return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE) ==
                       WAIT_OBJECT_0
                   ? 0
                   : 2;
    });
    EXPECT_EQ(status, 0);
}

}

}
