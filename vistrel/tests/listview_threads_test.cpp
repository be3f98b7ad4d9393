// Worker threads of the list-view control's users, built by the contract of the thread
// class: a loop that takes requests by Direction, handles them and posts them back to the
// control, which raises OnThreadCallBack on the GUI thread.

#include "framework/sysutils.h"
#include "listview/common/thread_manager.h"
#include "listview/control/listview.h"
#include "platform/handles.h"
#include "platform/threads.h"
#include "platform/timing.h"
#include "platform/user_messages.h"
#include "test_support/hang_bound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <thread>
#include <vector>

namespace listview_threads_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// How often each request of a test was freed, by ID.
using FreedCounts = std::map<DWORD, std::atomic<int>>;

// A request that adds one to the map under its ID each time it is destroyed; with no map it counts
// nothing.
class CountedRequest : public TLqCommonThreadRequest {
public:
    CountedRequest(DWORD id, FreedCounts* freed) : m_freed(freed) { SetID(id); }
    ~CountedRequest() override
    {
        if (m_freed != nullptr)
            (*m_freed)[ID()].fetch_add(1);
    }
    // Handling does no work and always reports success.
    bool HandleRequest() override { return true; }

private:
    FreedCounts* m_freed;
};

// The work loop of the contract: waits on Event until it is terminated, takes requests by
// Direction, handles them and posts each to its window.
class Worker : public TLqCommonThread {
public:
    // The event that gone points to is set by the destructor, so a test can tell when the object
    // is really freed.
    explicit Worker(bool suspended, HANDLE* gone = nullptr)
        : TLqCommonThread(suspended), m_gone(gone)
    {
    }

    // The loop ignores Terminate and waits for this event instead (nullptr: it does not).
    HANDLE stubborn = nullptr;
    // Raised inside the loop when set.
    bool raise = false;
    // These are atomic because the worker thread writes them and the test thread reads them.
    std::atomic<int> executes{0};
    std::atomic<bool> ole_seen{false};
    std::atomic<bool> terminated_seen{false};

    // The request is appended while the list is locked, and then the event is triggered to wake a
    // loop that may be waiting on it.
    void add(TLqCommonThreadRequest* request)
    {
        RequestList()->LockList()->Add(request);
        RequestList()->UnlockList();
        TriggerEvent();
    }

protected:
    ~Worker() override
    {
        if (m_gone != nullptr)
            SetEvent(*m_gone);
    }
    // A loop that stops when asked gets as long as a busy machine may take to run it; a
    // stubborn one is not waited for.
    DWORD ForceTerminateWait() const override
    {
        // ForceTerminate does not wait for a stubborn loop; any other loop is given the hang
        // bound.
        return stubborn != nullptr ? 0 : static_cast<DWORD>(test_support::kHangMilliseconds);
    }

    void Execute() override
    {
        executes.fetch_add(1);
        // Records whether OLE is set up inside the loop; a test checks that it is no longer set up
        // once the loop has ended.
        ole_seen.store(OLEInitialized());
        // The throw comes before the loop, and a test shows that the thread still ends and frees
        // itself.
        if (raise)
            throw EAbort(QStringLiteral("the loop failed"));
        if (stubborn != nullptr) {
            // This waits on the test's own event rather than Event(), so Terminate cannot wake it.
            WaitForSingleObject(stubborn, INFINITE);
            return;
        }
        for (;;) {
            // Reset before looking at the flag and the list, so that a request or a
            // Terminate that comes meanwhile sets it again.
            ResetEvent(Event());
            if (Terminated())
                break;
            if (TLqCommonThreadRequest* request = take()) {
                request->HandleRequest();
                // The ID is posted as wParam and the request itself as lParam; the handler on the
                // GUI thread reads both back and releases the request.
                PostMessageW(request->Window()->Handle(), request->CallbackWndMessage(),
                             request->ID(), reinterpret_cast<LPARAM>(request));
                continue;
            }
            // Sleeps until TriggerEvent or Terminate sets the event again.
            WaitForSingleObject(Event(), INFINITE);
        }
        // Reached only through the Terminated break.
        terminated_seen.store(true);
    }

private:
    // Prioritize is called through the list's first request before the pick. FIFO takes index 0
    // and the other direction takes the last index: with IDs 50 to 99 queued, 99 comes out first.
    TLqCommonThreadRequest* take()
    {
        TList* list = RequestList()->LockList();
        TLqCommonThreadRequest* request = nullptr;
        if (list->Count() > 0) {
            static_cast<TLqCommonThreadRequest*>(list->First())->Prioritize(list);
            const int index = Direction() == etdFirstInFirstOut ? 0 : list->Count() - 1;
            request = static_cast<TLqCommonThreadRequest*>(list->Items(index));
            list->Delete(index);
        }
        RequestList()->UnlockList();
        return request;
    }

    HANDLE* m_gone;
};

// Waits until the worker's thread has ended.
void wait_finished(Worker& worker, HANDLE handle)
{
    // The handle is taken before the thread ends, because Handle() returns null afterwards.
    WaitForSingleObject(handle, INFINITE);
    EXPECT_TRUE(worker.Finished());
    EXPECT_FALSE(worker.Running());
    EXPECT_EQ(worker.Handle(), nullptr) << "the handle goes with the thread";
}

TEST(ThreadRequests, ANewRequestCarriesTheCallbackMessageAndMiddlePriorityAndAssignCopiesItsData)
{
    CountedRequest source(7, nullptr);
    // A new request has the message 0x8164, priority 50, no window and no remaining requests.
    EXPECT_EQ(source.CallbackWndMessage(), 0x8164u);
    EXPECT_EQ(source.Priority(), 50);
    EXPECT_EQ(source.Window(), nullptr);
    EXPECT_EQ(source.RemainingRequests(), 0);
    source.SetPriority(3);
    source.SetTag(11);
    source.SetItem(&source);
    source.SetRemainingRequests(4);
    source.SetCallbackWndMessage(0x8200);
    // The source's reference count is made nonzero, so a copy that shows 0 proves the count was
    // not copied.
    source.AddRef();

    CountedRequest copy(0, nullptr);
    copy.Assign(&source);
    EXPECT_EQ(copy.ID(), 7u);
    EXPECT_EQ(copy.Priority(), 3);
    EXPECT_EQ(copy.Tag(), 11);
    EXPECT_EQ(copy.Item(), &source);
    EXPECT_EQ(copy.RemainingRequests(), 4);
    EXPECT_EQ(copy.CallbackWndMessage(), 0x8200u);
    EXPECT_EQ(copy.RefCount(), 0) << "the count is not copied";

    TStringList other;
    // A string list is not a request, so Assign leaves the copy as it was.
    copy.Assign(&other);
    EXPECT_EQ(copy.ID(), 7u) << "another kind of source is ignored";
}

TEST(ThreadRequests, TwoThreadsReleasingTheLastTwoReferencesFreeTheRequestOnce)
{
    // In each of the 200 rounds, the latch releases both threads together, so the two Release
    // calls race; the request must be destroyed exactly once.
    for (int round = 0; round < 200; ++round) {
        FreedCounts freed;
        auto* request = new CountedRequest(1, &freed);
        request->AddRef();
        request->AddRef();
        std::latch start(2);
        std::thread other([&] {
            start.arrive_and_wait();
            request->Release();
        });
        start.arrive_and_wait();
        request->Release();
        other.join();
        ASSERT_EQ(freed[1].load(), 1) << "round " << round;
    }
    FreedCounts freed;
    (new CountedRequest(2, &freed))->Release();
    EXPECT_EQ(freed[2].load(), 1) << "a request never referenced goes with its first release";
}

TEST(Threads, ASuspendedThreadRunsNothingUntilResumedAndTerminateResumesIt)
{
    {
        auto* worker = new Worker(true);
        const HANDLE handle = worker->Handle();
        EXPECT_TRUE(worker->Suspended());
        EXPECT_FALSE(worker->Running());
        // SuspendThread returns the previous count: 1 means the platform thread was created
        // suspended. ResumeThread then returns 2 and brings the count back to 1.
        EXPECT_EQ(SuspendThread(handle), 1u) << "the platform thread has not started";
        EXPECT_EQ(ResumeThread(handle), 2u);
        EXPECT_EQ(worker->executes.load(), 0);
        worker->Resume();
        EXPECT_FALSE(worker->Suspended());
        worker->Resume();
        worker->Terminate();
        wait_finished(*worker, handle);
        EXPECT_EQ(worker->executes.load(), 1);
        EXPECT_TRUE(worker->ole_seen.load()) << "the loop runs with OLE";
        EXPECT_FALSE(worker->OLEInitialized()) << "given up after the loop";
        // Objects are freed with Destroy, because the destructor is protected.
        worker->Destroy();
    }
    {
        auto* worker = new Worker(true);
        const HANDLE handle = worker->Handle();
        // Terminate on a suspended thread resumes it, so the loop runs once and sees Terminated.
        worker->Terminate();
        EXPECT_FALSE(worker->Suspended());
        wait_finished(*worker, handle);
        EXPECT_EQ(worker->executes.load(), 1);
        EXPECT_TRUE(worker->terminated_seen.load());
        worker->Destroy();
    }
}

TEST(Threads, ARunningThreadCannotBeSuspended)
{
    auto* worker = LqNewThread<Worker>(false);
    const HANDLE handle = worker->Handle();
    // Waits until Execute has been entered before trying to suspend.
    while (worker->executes.load() == 0)
        std::this_thread::yield();
    worker->SetSuspended(true);
    EXPECT_FALSE(worker->Suspended());
    worker->Terminate();
    wait_finished(*worker, handle);
    worker->Destroy();
}

TEST(Threads, AnUnfinishedThreadRefusesToGoAndAForcedOneMay)
{
    auto* worker = LqNewThread<Worker>(false);
    try {
        // Destroying a thread that is still running raises an assertion, and Free does the same.
        worker->Destroy();
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral(
            "The Thread must be terminated before destroying the TLqCommonThread object")))
            << error.Message().toStdString();
    }
    EXPECT_THROW(Free(worker), EAssertionFailed);
    // ForceTerminate asks the loop to stop and waits up to ForceTerminateWait; this loop obeys, so
    // it leaves Finished with no handle.
    worker->ForceTerminate();
    EXPECT_TRUE(worker->Finished());
    EXPECT_FALSE(worker->Running());
    EXPECT_EQ(worker->Handle(), nullptr);
    EXPECT_TRUE(worker->terminated_seen.load()) << "the loop was asked to stop and stopped";
    worker->Destroy();

    // One that never started is ended without running its loop.
    auto* never = new Worker(true);
    // A thread that was never resumed ends without Execute running.
    never->ForceTerminate();
    EXPECT_TRUE(never->Finished());
    EXPECT_EQ(never->executes.load(), 0);
    never->Destroy();
}

TEST(Threads, AForcedLoopThatGoesOnKeepsItsObjectUntilItReturns)
{
    HANDLE gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* worker = new Worker(true, &gone);
    worker->stubborn = release;
    worker->Resume();
    while (worker->executes.load() == 0)
        std::this_thread::yield();
    // With a wait of 0, the thread is reported Finished and Terminated while Execute is still
    // blocked. Destroy then leaves the object in place until setting release lets Execute return,
    // and only then is gone signalled.
    worker->ForceTerminate();
    EXPECT_TRUE(worker->Finished());
    EXPECT_TRUE(worker->Terminated());
    worker->Destroy();
    EXPECT_EQ(WaitForSingleObject(gone, 0), WAIT_TIMEOUT) << "nothing is freed under the loop";
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(gone, INFINITE), WAIT_OBJECT_0);
    CloseHandle(gone);
    CloseHandle(release);
}

TEST(Threads, ALoopThatRaisesStillEndsAndAThreadMayFreeItself)
{
    HANDLE gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* worker = new Worker(true, &gone);
    worker->raise = true;
    // No Destroy call follows: the exception ends Execute, and the object frees itself, which the
    // gone event shows.
    worker->SetFreeOnTerminate(true);
    worker->Resume();
    EXPECT_EQ(WaitForSingleObject(gone, INFINITE), WAIT_OBJECT_0);
    CloseHandle(gone);
}

TEST(Threads, PrioritiesMapBothWays)
{
    struct Row {
        TThreadPriority priority;
        int platform;
    };
    // Each priority is set, then checked both through the platform handle and through Priority.
    static constexpr Row kRows[] = {
        {tpIdle, THREAD_PRIORITY_IDLE},
        {tpLowest, THREAD_PRIORITY_LOWEST},
        {tpLower, THREAD_PRIORITY_BELOW_NORMAL},
        {tpNormal, THREAD_PRIORITY_NORMAL},
        {tpHigher, THREAD_PRIORITY_ABOVE_NORMAL},
        {tpHighest, THREAD_PRIORITY_HIGHEST},
        {tpTimeCritical, THREAD_PRIORITY_TIME_CRITICAL},
    };
    auto* worker = new Worker(true);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.priority);
        worker->SetPriority(row.priority);
        EXPECT_EQ(GetThreadPriority(worker->Handle()), row.platform);
        EXPECT_EQ(worker->Priority(), row.priority);
    }
    // 9 is not a priority, so the one before it stays.
    worker->SetPriority(static_cast<TThreadPriority>(9));
    EXPECT_EQ(worker->Priority(), tpTimeCritical) << "a value of no priority is ignored";
    // Once there is no thread, Priority reads tpNormal.
    worker->ForceTerminate();
    EXPECT_EQ(worker->Priority(), tpNormal) << "without a thread";
    worker->Destroy();
}

TEST(Threads, FlushingAndDestroyingFreeTheListedRequests)
{
    FreedCounts freed;
    // The worker is never resumed, so its loop takes nothing and every added request stays listed
    // until it is flushed or destroyed.
    auto* worker = new Worker(true);
    worker->add(new CountedRequest(1, &freed));
    worker->add(new CountedRequest(2, &freed));
    worker->FlushRequestList();
    EXPECT_EQ(freed[1].load(), 1);
    EXPECT_EQ(freed[2].load(), 1);
    worker->add(new CountedRequest(3, &freed));
    worker->ForceTerminate();
    worker->Destroy();
    EXPECT_EQ(freed[3].load(), 1);
}

// Two workers serve 100 requests of one control, one taking the oldest first and one the
// newest first; every callback comes on the GUI thread through the control's event.
TEST(Threads, RequestsOfTwoWorkersReachTheControlOnTheGuiThreadInDirectionOrder)
{
    TOwned<TLqListview> lv{new TLqListview(nullptr)};
    lv->HandleNeeded();
    FreedCounts freed;
    // Every ID's counter is made up front, so the map gains no entries while requests are being
    // freed, and the final check covers all 100 IDs.
    for (DWORD id = 0; id < 100; ++id)
        freed[id];
    std::vector<DWORD> oldest_first_seen;
    std::vector<DWORD> newest_first_seen;
    const std::thread::id gui = std::this_thread::get_id();
    bool off_gui_thread = false;
    auto* oldest_first = new Worker(true);
    auto* newest_first = new Worker(true);
    oldest_first->SetDirection(etdFirstInFirstOut);
    // The default direction is first in, last out.
    EXPECT_EQ(newest_first->Direction(), etdFirstInLastOut);
    lv->OnThreadCallBack = [&](TCustomLqListview*, TWMThreadRequest& message) {
        off_gui_thread = off_gui_thread || std::this_thread::get_id() != gui;
        auto* request = static_cast<TLqCommonThreadRequest*>(message.Request);
        EXPECT_EQ(message.Msg, 0x8164u);
        EXPECT_EQ(static_cast<DWORD>(message.RequestID), request->ID());
        (request->ID() < 50 ? oldest_first_seen : newest_first_seen).push_back(request->ID());
        request->Release();
    };
    for (DWORD id = 0; id < 100; ++id) {
        auto* request = new CountedRequest(id, &freed);
        // The window is where the loop posts the request back to.
        request->SetWindow(lv.get());
        (id < 50 ? oldest_first : newest_first)->add(request);
    }
    // Both workers start only after all 50 of their requests are queued, so each sees its full
    // list and the order of its picks is fixed.
    oldest_first->Resume();
    newest_first->Resume();
    MSG message{};
    // Messages are pumped on this thread until all 100 callbacks have arrived.
    while (oldest_first_seen.size() + newest_first_seen.size() < 100 &&
           GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);

    EXPECT_FALSE(off_gui_thread);
    ASSERT_EQ(oldest_first_seen.size(), 50u);
    ASSERT_EQ(newest_first_seen.size(), 50u);
    for (DWORD i = 0; i < 50; ++i) {
        EXPECT_EQ(oldest_first_seen[i], i);
        // The newest-first worker gives 99, 98 and so on down to 50.
        EXPECT_EQ(newest_first_seen[i], 99 - i);
    }
    for (const auto& [id, count] : freed)
        EXPECT_EQ(count.load(), 1) << "request " << id;
    // Each worker is asked to stop, waited for through its platform handle, and then destroyed.
    for (Worker* worker : {oldest_first, newest_first}) {
        const HANDLE handle = worker->Handle();
        worker->Terminate();
        wait_finished(*worker, handle);
        worker->Destroy();
    }
}

}

}
