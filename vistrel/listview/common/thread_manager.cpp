#include "listview/common/thread_manager.h"

#include "framework/sysutils.h"
#include "listview/common/object_helpers.h"
#include "platform/com.h"
#include "platform/handles.h"
#include "platform/threads.h"
#include "platform/timing.h"

#include <iterator>

namespace vistrel::listview {

namespace {

const char kUnit[] = "LQThreadManager";

// The platform's priorities in the order of TThreadPriority.
constexpr int kPlatformPriorities[] = {
    THREAD_PRIORITY_IDLE,          THREAD_PRIORITY_LOWEST,       THREAD_PRIORITY_BELOW_NORMAL,
    THREAD_PRIORITY_NORMAL,        THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
    THREAD_PRIORITY_TIME_CRITICAL,
};
static_assert(std::size(kPlatformPriorities) == tpTimeCritical + 1);

void assert_finished(bool finished)
{
    fw::Assert(finished,
               QStringLiteral(
                   "The Thread must be terminated before destroying the TLqCommonThread object"),
               kUnit, 0);
}

}

// ---- TLqCommonThreadRequest ----------------------------------------------------------------

TLqCommonThreadRequest::TLqCommonThreadRequest() = default;

void TLqCommonThreadRequest::Assign(fw::TPersistent* Source)
{
    const auto* source = dynamic_cast<const TLqCommonThreadRequest*>(Source);
    if (source == nullptr)
        return;
    m_window = source->m_window;
    m_id = source->m_id;
    m_item = source->m_item;
    m_remaining_requests = source->m_remaining_requests;
    m_callback_wnd_message = source->m_callback_wnd_message;
    m_priority = source->m_priority;
    m_tag = source->m_tag;
}

void TLqCommonThreadRequest::Prioritize(fw::TList* /*RequestList*/)
{
}

void TLqCommonThreadRequest::Release()
{
    // The count this call left decides: another thread's release cannot make both free.
    const LONG left = m_ref_count.fetch_sub(1) - 1;
    if (left > 0)
        return;
    m_ref_count.store(0);
    fw::Free(this);
}

// ---- TLqCommonThread -----------------------------------------------------------------------

TLqCommonThread::TLqCommonThread(bool CreateSuspended)
    : m_request_list(std::make_unique<fw::TThreadList>())
{
    InitializeCriticalSection(&m_critical_section);
    m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_stub = CreateCallbackStub(this, &TLqCommonThread::thread_procedure);
    m_suspended.store(CreateSuspended);
    DWORD id = 0;
    // Suspended at first in any case, so that the fields are in place before the
    // procedure reads them.
    m_handle = CreateThread(nullptr, 0, start_routine, &m_stub, CREATE_SUSPENDED, &id);
    m_thread_id = id;
    if (m_handle == nullptr) {
        // No thread will run: the object is over from the start.
        m_procedure_pending = false;
        m_suspended.store(false);
        m_finished.store(true);
        return;
    }
    m_start_pending.store(!CreateSuspended);
}

void TLqCommonThread::AfterConstruction()
{
    start_if_pending();
}

void TLqCommonThread::start_if_pending()
{
    if (m_start_pending.exchange(false)) {
        if (const HANDLE handle = Handle())
            ResumeThread(handle);
    }
}

TLqCommonThread::~TLqCommonThread()
{
    FreeCallbackStub(m_stub);
    if (m_handle != nullptr)
        CloseHandle(m_handle);
    if (m_event != nullptr)
        CloseHandle(m_event);
    DeleteCriticalSection(&m_critical_section);
    free_request_list();
}

void TLqCommonThread::Destroy()
{
    assert_finished(Finished());
    {
        const std::lock_guard lock(m_life);
        // ForceTerminate could not stop the loop: it still uses the object.
        if (m_procedure_pending) {
            m_left_to_thread = true;
            return;
        }
        m_destroying = true;
    }
    fw::Free(this);
}

void TLqCommonThread::BeforeDestruction()
{
    assert_finished(Finished());
    const std::lock_guard lock(m_life);
    if (m_destroying || !m_procedure_pending)
        return;
    // The loop still runs: the object stays, and goes when the loop returns.
    m_left_to_thread = true;
    assert_finished(false);
}

HANDLE TLqCommonThread::Handle() const
{
    const std::lock_guard lock(m_life);
    return m_handle;
}

DWORD TLqCommonThread::start_routine(LPVOID parameter)
{
    // A copy: the object (and its stub) may be freed by the procedure itself.
    const std::function<DWORD()> stub = *static_cast<const std::function<DWORD()>*>(parameter);
    return stub();
}

DWORD TLqCommonThread::thread_procedure()
{
    m_running.store(true);
    try {
        BeforeExecute();
    } catch (...) {
        // Without OLE the loop still runs.
    }
    try {
        Execute();
    } catch (...) {
        // A loop that raises ends its thread, not the program.
    }
    try {
        AfterExecute();
    } catch (...) {
    }
    finish();
    bool free_now = false;
    {
        const std::lock_guard lock(m_life);
        m_procedure_pending = false;
        free_now = m_left_to_thread || m_free_on_terminate.load();
        m_destroying = free_now;
    }
    if (free_now)
        fw::Free(this);
    return 0;
}

void TLqCommonThread::finish()
{
    // Finished before the handle goes: whoever saw the handle end sees the thread over.
    m_running.store(false);
    m_finished.store(true);
    HANDLE handle = nullptr;
    {
        const std::lock_guard lock(m_life);
        handle = std::exchange(m_handle, nullptr);
    }
    // The handle goes with the thread: nothing can be asked of an ended thread.
    if (handle != nullptr)
        CloseHandle(handle);
}

void TLqCommonThread::BeforeExecute()
{
    m_ole_initialized.store(SUCCEEDED(OleInitialize(nullptr)));
}

void TLqCommonThread::AfterExecute()
{
    if (m_ole_initialized.exchange(false))
        OleUninitialize();
}

void TLqCommonThread::Terminate()
{
    SetSuspended(false);
    m_terminated.store(true);
    TriggerEvent();
    start_if_pending();
}

void TLqCommonThread::ForceTerminate()
{
    const HANDLE handle = Handle();
    if (handle == nullptr)
        return;
    // A thread that never started is ended without running its loop; a running one can
    // only be asked to stop.
    const bool never_started = m_start_pending.exchange(false) || m_suspended.load();
    if (never_started && TerminateThread(handle, 0)) {
        const std::lock_guard lock(m_life);
        m_procedure_pending = false;
    } else {
        m_terminated.store(true);
        TriggerEvent();
        WaitForSingleObject(handle, ForceTerminateWait());
    }
    m_suspended.store(false);
    finish();
}

void TLqCommonThread::TriggerEvent()
{
    SetEvent(m_event);
}

void TLqCommonThread::SetSuspended(bool value)
{
    const HANDLE handle = Handle();
    if (value == m_suspended.load() || handle == nullptr)
        return;
    if (value) {
        if (SuspendThread(handle) != static_cast<DWORD>(-1))
            m_suspended.store(true);
        return;
    }
    // Cleared before the thread is let go: a thread that frees itself on terminating may
    // be gone as soon as it runs.
    m_suspended.store(false);
    if (ResumeThread(handle) == static_cast<DWORD>(-1))
        m_suspended.store(true);
}

TThreadPriority TLqCommonThread::Priority() const
{
    const int platform_priority = GetThreadPriority(Handle());
    for (int i = tpIdle; i <= tpTimeCritical; ++i) {
        if (kPlatformPriorities[i] == platform_priority)
            return static_cast<TThreadPriority>(i);
    }
    return tpNormal;
}

void TLqCommonThread::SetPriority(TThreadPriority value)
{
    if (value < tpIdle || value > tpTimeCritical)
        return;
    SetThreadPriority(Handle(), kPlatformPriorities[value]);
}

void TLqCommonThread::LockThread()
{
    EnterCriticalSection(&m_critical_section);
}

void TLqCommonThread::UnlockThread()
{
    LeaveCriticalSection(&m_critical_section);
}

void TLqCommonThread::FlushRequestList()
{
    fw::TList* list = m_request_list->LockList();
    try {
        for (int i = list->Count() - 1; i >= 0; --i) {
            auto* request = static_cast<TLqCommonThreadRequest*>(list->Items(i));
            list->Delete(i);
            fw::Free(request);
        }
    } catch (...) {
        m_request_list->UnlockList();
        throw;
    }
    m_request_list->UnlockList();
}

void TLqCommonThread::free_request_list()
{
    if (m_request_list == nullptr)
        return;
    FlushRequestList();
    m_request_list.reset();
}

}
