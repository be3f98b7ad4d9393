/*
 * Tests the platform layer's Win32-style threads, events, multi-object waits and per-thread OLE
 * initialisation. Each test thread runs run_work over a Work it shares with the test. The thread
 * writes its start count, id and priority into atomics and, when release is set, blocks on that
 * event so the test can act while it runs. Tests read results through GetExitCodeThread,
 * GetThreadPriority and the Work fields after waiting on the thread handle. SuspendThread and
 * TerminateThread are expected to fail with ERROR_NOT_SUPPORTED on a running thread.
 */
#include "platform/com.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "platform/timing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace threads_tests {
namespace {

// What a test thread does: counts its start, reads its own id and priority, and waits
// for the release event (when there is one) before it returns its exit code.
struct Work {
    // Written by the thread and read by the test, hence atomic; the test reads them after waiting
    // on the thread or spinning on runs.
    std::atomic<int> runs{0};
    std::atomic<DWORD> id{0};
    // Holds -100 until the thread stores what GetThreadPriority returned for itself.
    std::atomic<int> priority{-100};
    HANDLE release = nullptr;
    // Returned by run_work; the tests expect 7 unless the thread is terminated before it starts.
    DWORD exit_code = 7;
};

DWORD run_work(LPVOID parameter)
{
    auto* work = static_cast<Work*>(parameter);
    // runs is raised first, so a test spinning on it knows the thread has started before it
    // reaches the wait on release.
    work->runs.fetch_add(1);
    work->id.store(GetCurrentThreadId());
    work->priority.store(GetThreadPriority(GetCurrentThread()));
    if (work->release != nullptr)
        WaitForSingleObject(work->release, INFINITE);
    return work->exit_code;
}

DWORD exit_code_of(HANDLE thread)
{
    // A failed GetExitCodeThread fails the test and yields 0.
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    return code;
}

TEST(Threads, ASuspendedThreadRunsOnlyWhenItsSuspendCountReachesZero)
{
    Work work;
    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, 0, run_work, &work, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(thread), id);
    // Not started yet, so it can be suspended once more: two resumes are needed.
    EXPECT_EQ(SuspendThread(thread), 1u);
    EXPECT_EQ(ResumeThread(thread), 2u);
    // The count is back to 1, so the thread still has not run: the wait times out and the exit
    // code reads STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(exit_code_of(thread), STILL_ACTIVE);
    EXPECT_EQ(work.runs.load(), 0);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(work.runs.load(), 1);
    EXPECT_EQ(work.id.load(), id);
    EXPECT_EQ(exit_code_of(thread), 7u);
    // Resuming a thread that ended changes nothing.
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, ARunningThreadCanBeNeitherSuspendedNorTerminated)
{
    Work work;
    work.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(work.release, nullptr);
    const HANDLE thread = CreateThread(nullptr, 0, run_work, &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Spins until run_work has started; the thread then stays in the wait on release until
    // SetEvent below.
    while (work.runs.load() == 0)
        std::this_thread::yield();

    // Clearing the last error first keeps an older ERROR_NOT_SUPPORTED from passing the check.
    SetLastError(0);
    EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    SetLastError(0);
    EXPECT_FALSE(TerminateThread(thread, 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(exit_code_of(thread), STILL_ACTIVE);

    // The thread goes on and ends by returning.
    EXPECT_TRUE(SetEvent(work.release));
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(exit_code_of(thread), 7u);
    // Terminating a thread that has already ended succeeds but leaves its exit code at 7.
    EXPECT_TRUE(TerminateThread(thread, 3));
    EXPECT_EQ(exit_code_of(thread), 7u);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(work.release));
}

TEST(Threads, TerminatingAThreadThatNeverStartedEndsItWithoutRunningIt)
{
    Work work;
    const HANDLE thread = CreateThread(nullptr, 0, run_work, &work, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // The code given to TerminateThread becomes the thread's exit code, and run_work never runs,
    // so runs stays 0.
    EXPECT_TRUE(TerminateThread(thread, 42));
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(exit_code_of(thread), 42u);
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_EQ(work.runs.load(), 0);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, ThePriorityOfAnotherThreadIsTheOneItReadsItself)
{
    Work work;
    const HANDLE thread = CreateThread(nullptr, 0, run_work, &work, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    // Set before the thread starts; a value of 5 is refused and leaves HIGHEST in place.
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    EXPECT_FALSE(SetThreadPriority(thread, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(work.priority.load(), THREAD_PRIORITY_HIGHEST);
    // This thread's own priority is another's.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(CloseHandle(thread));
    // After CloseHandle the handle is unknown, so the call returns THREAD_PRIORITY_ERROR_RETURN.
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Threads, HandlesOfOtherKindsAndBadArgumentsAreRefused)
{
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    DWORD code = 0;
    // An event is not a thread and the current-thread pseudo-handle is not an event, so each call
    // below refuses the other kind.
    EXPECT_EQ(ResumeThread(event), static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GetExitCodeThread(event, &code));
    EXPECT_FALSE(TerminateThread(event, 0));
    EXPECT_EQ(GetThreadId(event), 0u);
    EXPECT_FALSE(SetEvent(GetCurrentThread()));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A named event is refused with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"named"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // GetCurrentThread's pseudo-handle resolves to this thread's id.
    EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(event));
}

TEST(Events, AManualEventLetsEveryWaiterThroughAnAutomaticOneOnlyOne)
{
    const HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    const HANDLE automatic = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(automatic, nullptr);
    // A manual event stays signalled across waits until ResetEvent; an automatic one is cleared by
    // the wait that takes it.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(automatic));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(manual));
    EXPECT_TRUE(CloseHandle(automatic));
}

TEST(Events, AWaitForSeveralObjectsWakesWhenAnotherThreadSetsAnEventOrEnds)
{
    Work work;
    work.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // idle is never set, so only the thread handle at index 1 can end the wait. It is signalled
    // once setter releases run_work and the thread returns.
    const HANDLE idle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread = CreateThread(nullptr, 0, run_work, &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    std::thread setter([&] { SetEvent(work.release); });
    const HANDLE objects[] = {idle, thread};
    EXPECT_EQ(MsgWaitForMultipleObjects(2, objects, FALSE, INFINITE, 0), WAIT_OBJECT_0 + 1);
    setter.join();
    EXPECT_EQ(exit_code_of(thread), 7u);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(idle));
    EXPECT_TRUE(CloseHandle(work.release));
}

TEST(Ole, EachThreadInitialisesItsOwn)
{
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    // OleInitialize counts per thread: a second call on this thread returns S_FALSE, while another
    // thread's first call returns S_OK.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    HRESULT other = E_UNEXPECTED;
    std::thread([&] {
        other = OleInitialize(nullptr);
        OleUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);
    int reserved = 0;
    // A non-null reserved argument is refused with E_INVALIDARG.
    EXPECT_EQ(OleInitialize(&reserved), E_INVALIDARG);
    OleUninitialize();
    OleUninitialize();
    OleUninitialize();
    // After the three OleUninitialize calls, OleInitialize returns S_OK again, so this thread
    // counts as uninitialised.
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
}

}
}
