// "threadclass": runs a function on a worker thread of its own, with a recursive lock
// that code on either side can take.
//
// The flags word is shared by the worker (finished) and the caller (stop, suspended),
// so it is only changed and read atomically. The lock is made with the object: made on
// first use, two threads taking it at once could each make one.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"

#include "osmark/dates.h"
#include "osmark/errors.h"
#include "osmark/locks.h"
#include "osmark/messages.h"
#include "osmark/notify_classes.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/sync.h"
#include "platform/threads.h"

#include <atomic>

namespace {

constexpr uint32_t kSuspended = 0x1;
constexpr uint32_t kFinished = 0x2;
constexpr uint32_t kStopRequested = 0x4;
constexpr uint32_t kAutoDispose = 0x8;
constexpr uint32_t kLockMade = 0x10;

struct ThreadData {
    Object* object;
    uint32_t flags;
    HANDLE thread;
    uint32_t thread_id;
    uint32_t exit_code;
    ThreadFunction function;
    void* argument;
    Hook* hook;
    SectionSemaphore lock;
};

constexpr uint32_t kDayMilliseconds = 86400000;
constexpr uintptr_t kWaitFailed = static_cast<uintptr_t>(-1);

ThreadData* thread_data(Object* object)
{
    return static_cast<ThreadData*>(INST_DATA(osmark::built_in_classes().thread, object));
}

std::atomic_ref<uint32_t> flags_of(ThreadData* data)
{
    return std::atomic_ref<uint32_t>(data->flags);
}

bool has(ThreadData* data, uint32_t flag)
{
    return (flags_of(data).load() & flag) != 0;
}

void set_flag(ThreadData* data, uint32_t flag, bool on)
{
    if (on)
        flags_of(data).fetch_or(flag);
    else
        flags_of(data).fetch_and(~flag);
}

unsigned thread_start(void* argument)
{
    auto* object = static_cast<Object*>(argument);
    ThreadData* data = thread_data(object);
    RegisterIoErrThread();
    uint32_t exit_code = 0;
    if (data->function != nullptr)
        exit_code = data->function(object, data->argument);
    std::atomic_ref<uint32_t>(data->exit_code).store(exit_code);
    set_flag(data, kFinished, true);
    if (data->hook != nullptr) {
        ThreadEndedMsg ended{THM_ENDED, exit_code};
        CallHookA(data->hook, object, &ended);
    }
    if (has(data, kAutoDispose))
        DisposeObject(object);
    UnregisterIoErrThread();
    return exit_code;
}

uint32_t milliseconds_of_day()
{
    DateStampRec stamp{};
    DateStamp(&stamp);
    return stamp.ds_Time;
}

// Waits for the thread, dispatching the calling thread's messages meanwhile; the
// outcome as THM_WAIT gives it.
uintptr_t wait_for_thread(ThreadData* data, uint32_t timeout)
{
    const uint32_t start = milliseconds_of_day();
    uint32_t left = timeout;
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjects(1, &data->thread, FALSE, left, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeThread(data->thread, &code);
            return code;
        }
        if (result != WAIT_OBJECT_0 + 1)
            return kWaitFailed;
        ProcessMsgs();
        if (timeout == INFINITE)
            continue;
        uint32_t now = milliseconds_of_day();
        // Past midnight the day's milliseconds start again.
        if (now < start)
            now += kDayMilliseconds;
        const uint32_t spent = now - start;
        if (spent >= timeout) {
            DWORD code = 0;
            return GetExitCodeThread(data->thread, &code) ? code : kWaitFailed;
        }
        left = timeout - spent;
    }
}

void apply_thread_tags(ThreadData* data, const TagItem* tags, bool creating)
{
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        switch (item->ti_Tag) {
        case THRA_Suspend:
            if (creating) {
                set_flag(data, kSuspended, item->ti_Data != 0);
            } else if (item->ti_Data != 0) {
                // A thread that runs cannot be held here: then nothing changes.
                if (data->thread == nullptr ||
                    SuspendThread(data->thread) != static_cast<DWORD>(-1))
                    set_flag(data, kSuspended, true);
            } else {
                // The flag is cleared before the thread is let go: once it runs, a thread
                // that disposes of itself may free the object at any moment.
                const bool was_suspended = has(data, kSuspended);
                set_flag(data, kSuspended, false);
                const DWORD previous =
                    data->thread != nullptr ? ResumeThread(data->thread) : static_cast<DWORD>(1);
                if (previous != 1)
                    set_flag(data, kSuspended, was_suspended);
            }
            break;
        case THRA_Stop:
            set_flag(data, kStopRequested, true);
            break;
        case THRA_Hook:
            data->hook = reinterpret_cast<Hook*>(item->ti_Data);
            break;
        case THRA_AutoDispose:
            set_flag(data, kAutoDispose, item->ti_Data != 0);
            break;
        default:
            break;
        }
    }
}

void build_thread(Object* created, ThreadData* data, const TagItem* tags)
{
    data->object = created;
    data->function = reinterpret_cast<ThreadFunction>(GetTagData(THRA_Function, 0, tags));
    data->argument = reinterpret_cast<void*>(GetTagData(THRA_Argument, 0, tags));
    apply_thread_tags(data, tags, true);
    InitialiseSectionSemaphore(&data->lock);
    set_flag(data, kLockMade, true);
    // The thread starts held, so that its handle and id are stored before it can run
    // (and perhaps dispose of the object itself).
    unsigned id = 0;
    const uintptr_t thread =
        _beginthreadex(nullptr, 0, thread_start, created, CREATE_SUSPENDED, &id);
    // A thread that cannot be started leaves no handle: waits on it fail.
    data->thread = reinterpret_cast<HANDLE>(thread);
    data->thread_id = thread != 0 ? id : 0;
    if (thread != 0 && !has(data, kSuspended))
        ResumeThread(data->thread);
}

uintptr_t dispose_thread(Class* cl, Object* object, Msg* message)
{
    ThreadData* data = thread_data(object);
    // The worker may still be calling its hook after its function returned: the object
    // goes only once the thread has ended (unless the worker disposes of it itself).
    const bool on_worker = data->thread_id != 0 && data->thread_id == GetCurrentThreadId();
    if (data->thread != nullptr && !has(data, kSuspended) && !on_worker) {
        if (!has(data, kFinished))
            set_flag(data, kStopRequested, true);
        wait_for_thread(data, INFINITE);
    }
    // A thread still held has not run: it would wait at its start until the process ends,
    // so it ends here without running its function.
    if (data->thread != nullptr && has(data, kSuspended))
        TerminateThread(data->thread, 0);
    if (data->thread != nullptr)
        CloseHandle(data->thread);
    data->thread = nullptr;
    if (has(data, kLockMade))
        DeleteSectionSemaphore(&data->lock);
    set_flag(data, kLockMade, false);
    return DoSuperMethodA(cl, object, message);
}

uintptr_t get_attribute(Class* cl, Object* object, GetAttrMsg* message)
{
    ThreadData* data = thread_data(object);
    uintptr_t value = 0;
    switch (message->gm_AttrID) {
    case THRA_ThreadID:
        value = data->thread_id;
        break;
    case THRA_Suspend:
        value = has(data, kSuspended) ? 1 : 0;
        break;
    case THRA_Stop:
        value = has(data, kStopRequested) ? 1 : 0;
        break;
    case THRA_ExitCode:
        value = has(data, kFinished) ? std::atomic_ref<uint32_t>(data->exit_code).load()
                                     : THREAD_RUNNING;
        break;
    default:
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(message));
    }
    if (message->gm_Storage != nullptr)
        *message->gm_Storage = value;
    return 1;
}

uintptr_t dispatch_thread(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<ThreadData>(
            cl, object, message, [](Object* created, ThreadData& data, TagItem* tags) {
                build_thread(created, &data, tags);
            });
    case OM_DISPOSE:
        return dispose_thread(cl, object, message);
    case OM_SET:
        DoSuperMethodA(cl, object, message);
        apply_thread_tags(thread_data(object), reinterpret_cast<SetMsg*>(message)->sm_AttrList,
                          false);
        return 0;
    case OM_GET:
        return get_attribute(cl, object, reinterpret_cast<GetAttrMsg*>(message));
    case THM_WAIT: {
        auto* wait = reinterpret_cast<ThreadWaitMsg*>(message);
        ThreadData* data = thread_data(object);
        wait->twm_Result = data->thread != nullptr
                               ? wait_for_thread(data, static_cast<uint32_t>(wait->twm_Timeout))
                               : kWaitFailed;
        return 0;
    }
    case THM_LOCK:
        ObtainSectionSemaphore(&thread_data(object)->lock);
        return 0;
    case THM_UNLOCK:
        DropSectionSemaphore(&thread_data(object)->lock);
        return 0;
    case THM_TRYLOCK:
        return static_cast<uintptr_t>(AttemptSectionSemaphore(&thread_data(object)->lock));
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupThreadClass() noexcept
{
    osmark::built_in_classes().thread =
        setup_public_class("threadclass", "rootclass", sizeof(ThreadData), dispatch_thread);
}

}
