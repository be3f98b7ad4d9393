// Worker threads of the list-view control's users: TLqCommonThread, a platform thread
// that runs an overridable work loop (Execute) with OLE initialised for it and a request
// list shared with the GUI thread, and TLqCommonThreadRequest, one unit of work.
//
// The contract between a work loop and a control: the loop takes requests from
// RequestList (each access inside LockList .. UnlockList), in Direction's order after
// letting Prioritize reorder them, runs HandleRequest on the worker, and posts the
// request to its Window's handle as message CallbackWndMessage with the request's ID in
// WParam and the request in LParam (the layout of TWMThreadRequest); the control raises
// OnThreadCallBack for it on the GUI thread, and whoever handles the callback releases
// the request. A loop waits on Event and returns once Terminated is set.
//
// A running thread cannot be stopped or frozen from outside here (platform/threads.h):
// Suspended := True on a thread that runs changes nothing, and ForceTerminate asks the
// loop to stop and waits a bounded time. A loop that goes on keeps its object alive:
// Destroy then leaves the object to the thread, which frees it when the loop returns.
#ifndef VISTREL_LISTVIEW_COMMON_THREAD_MANAGER_H
#define VISTREL_LISTVIEW_COMMON_THREAD_MANAGER_H

#include "framework/classes.h"
#include "platform/sync.h"
#include "platform/win_types.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace fw {
class TWinControl;
}

namespace vistrel::listview {

class TLqCommonThread;

// The message a control turns into OnThreadCallBack.
constexpr UINT kLqThreadCallbackMessage = 0x8164;

// How urgent a request is; its users decide what the number means (Prioritize).
using TLqCommonThreadPriority = int;

enum TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// Which request a loop takes next: the oldest, or the newest.
enum TLqCommonThreadDirection {
    etdFirstInFirstOut,
    etdFirstInLastOut
};

class TLqCommonThreadRequest : public fw::TPersistent {
public:
    // CallbackWndMessage 0x8164, Priority 50, everything else 0 or nil.
    TLqCommonThreadRequest();

    // Copies Window, ID, Item, RemainingRequests, CallbackWndMessage, Priority and Tag of
    // another request (not Thread, not the count); any other source is ignored.
    void Assign(fw::TPersistent* Source) override;
    // The work, run on the worker thread; what it answers is the loop's to use.
    virtual bool HandleRequest() = 0;
    // May reorder the pending requests (the list is locked); nothing by default.
    virtual void Prioritize(fw::TList* RequestList);

    // One reference more, from any thread.
    void AddRef() { m_ref_count.fetch_add(1); }
    // One reference less, from any thread; the request frees itself when none is left
    // (a request never referenced is freed by its first Release). Only the caller whose
    // decrement reached 0 frees it, so that two releasing threads never both do.
    void Release();
    LONG RefCount() const { return m_ref_count.load(); }

    DWORD ID() const { return m_id; }
    void SetID(DWORD value) { m_id = value; }
    TLqCommonThreadPriority Priority() const { return m_priority; }
    void SetPriority(TLqCommonThreadPriority value) { m_priority = value; }
    intptr_t Tag() const { return m_tag; }
    void SetTag(intptr_t value) { m_tag = value; }
    TLqCommonThread* Thread() const { return m_thread; }
    fw::TWinControl* Window() const { return m_window; }
    void SetWindow(fw::TWinControl* value) { m_window = value; }
    void* Item() const { return m_item; }
    void SetItem(void* value) { m_item = value; }
    int RemainingRequests() const { return m_remaining_requests; }
    void SetRemainingRequests(int value) { m_remaining_requests = value; }
    UINT CallbackWndMessage() const { return m_callback_wnd_message; }
    void SetCallbackWndMessage(UINT value) { m_callback_wnd_message = value; }

protected:
    // The thread that serves the request, for the request's own users.
    void SetThread(TLqCommonThread* thread) { m_thread = thread; }

private:
    friend class TLqCommonThread;

    DWORD m_id = 0;
    TLqCommonThreadPriority m_priority = 50;
    std::atomic<LONG> m_ref_count{0};
    intptr_t m_tag = 0;
    TLqCommonThread* m_thread = nullptr;
    fw::TWinControl* m_window = nullptr;
    void* m_item = nullptr;
    int m_remaining_requests = 0;
    UINT m_callback_wnd_message = kLqThreadCallbackMessage;
};

class TLqCommonThread : public fw::TObject {
public:
    // Makes the platform thread, waiting for Resume (CreateSuspended) or for
    // AfterConstruction. The lock and the event are made here, before any thread can ask
    // for them.
    explicit TLqCommonThread(bool CreateSuspended);
    // Starts a thread made running. A thread cannot start from the constructor: its loop
    // would run before the subclass is made. Whoever makes a thread with new calls this
    // once the constructor has returned (LqNewThread does both).
    virtual void AfterConstruction();

    // Ends the object. Raises EAssertionFailed "The Thread must be terminated before
    // destroying the TLqCommonThread object" unless Finished. A thread that ForceTerminate
    // could not stop still runs its loop: the object is then left to it and freed when the
    // loop returns. The requests still listed are freed with it.
    void Destroy();
    // Free without Destroy: the same assertion, and also while the loop still runs (the
    // object cannot go from under it).
    void BeforeDestruction() override;

    LONG AddRef() { return m_ref_count.fetch_add(1) + 1; }
    // Does not free the thread.
    LONG Release() { return m_ref_count.fetch_sub(1) - 1; }
    LONG RefCount() const { return m_ref_count.load(); }

    // Suspended := False.
    void Resume() { SetSuspended(false); }
    // Resumes a suspended thread (or starts one still waiting for AfterConstruction) so
    // that its loop sees the flag, sets Terminated and signals Event.
    virtual void Terminate();
    // Asks the loop to stop (a thread that never started is ended without running it)
    // and waits up to ForceTerminateWait for it; then Finished is True and Handle 0.
    void ForceTerminate();
    // Signals Event.
    void TriggerEvent();
    // Frees every request in the list, the last first.
    void FlushRequestList();
    // The object's own lock for its other shared data (recursive).
    void LockThread();
    void UnlockThread();

    bool FreeOnTerminate() const { return m_free_on_terminate.load(); }
    void SetFreeOnTerminate(bool value) { m_free_on_terminate.store(value); }
    // The platform thread's handle; 0 once the thread has ended or was given up.
    HANDLE Handle() const;
    bool OLEInitialized() const { return m_ole_initialized.load(); }
    HWND TargetWnd() const { return m_target_wnd.load(); }
    void SetTargetWnd(HWND value) { m_target_wnd.store(value); }
    DWORD ThreadID() const { return m_thread_id; }
    bool Terminated() const { return m_terminated.load(); }
    bool Suspended() const { return m_suspended.load(); }
    // Suspends or resumes the platform thread once. A thread that runs cannot be
    // suspended here: Suspended stays False.
    void SetSuspended(bool value);
    // The manual-reset event a loop waits on.
    HANDLE Event() const { return m_event; }
    fw::TThreadList* RequestList() const { return m_request_list.get(); }
    TLqCommonThreadDirection Direction() const { return m_direction.load(); }
    void SetDirection(TLqCommonThreadDirection value) { m_direction.store(value); }
    bool Running() const { return m_running.load(); }
    bool Finished() const { return m_finished.load(); }
    // The platform thread's priority; tpNormal for a value of no other priority (and
    // without a thread). Setting does nothing for values outside tpIdle .. tpTimeCritical.
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority value);

protected:
    // Through Destroy (or FreeOnTerminate) only.
    ~TLqCommonThread() override;

    // The work loop, on the worker thread. Exceptions it raises are swallowed.
    virtual void Execute() = 0;
    // Gives up OLE when BeforeExecute had it.
    virtual void AfterExecute();
    // OLE for the worker thread; OLEInitialized says whether it was had.
    virtual void BeforeExecute();
    // How long ForceTerminate waits for the loop, in milliseconds.
    virtual DWORD ForceTerminateWait() const { return 2000; }

private:
    static DWORD start_routine(LPVOID parameter);
    DWORD thread_procedure();
    // Marks the thread over: Handle (closed) 0, Running False, Finished True.
    void finish();
    // Starts the thread when it waits for AfterConstruction only.
    void start_if_pending();
    void free_request_list();

    std::atomic<bool> m_free_on_terminate{false};
    HANDLE m_handle = nullptr; // under m_life
    std::atomic<bool> m_ole_initialized{false};
    std::atomic<HWND> m_target_wnd{nullptr};
    DWORD m_thread_id = 0;
    std::function<DWORD()> m_stub;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_suspended{false};
    // Made running, not started before AfterConstruction.
    std::atomic<bool> m_start_pending{false};
    HANDLE m_event = nullptr;
    CRITICAL_SECTION m_critical_section;
    std::atomic<LONG> m_ref_count{0};
    std::unique_ptr<fw::TThreadList> m_request_list;
    std::atomic<TLqCommonThreadDirection> m_direction{etdFirstInLastOut};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_finished{false};

    // Who frees the object: the procedure runs from construction (a thread that may still
    // start) until it returns or the thread is ended before it started; Destroy during
    // that time leaves the object to it.
    mutable std::mutex m_life;
    bool m_procedure_pending = true;
    bool m_left_to_thread = false;
    bool m_destroying = false;
};

// Makes a thread and starts it unless it was made suspended.
template <typename Thread, typename... Args>
Thread* LqNewThread(Args&&... args)
{
    auto* thread = new Thread(std::forward<Args>(args)...);
    thread->AfterConstruction();
    return thread;
}

}

#endif
