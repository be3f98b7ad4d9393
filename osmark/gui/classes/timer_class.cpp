// "timerclass": announces its value (NTFA_Value) at intervals, as a notification object
// told it (OM_NOTIFY). Its platform timer is a thread timer of the thread that started
// it, so the announcements come while that thread dispatches its messages. Every timer
// object stands in one table, by which the timers' one callback finds them.
//
// Timers run on several threads, so the table is kept under a lock, and so is each
// timer's platform timer word, which the callback of another thread reads; its own
// thread writes that word only under the lock and reads it without.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/notify_classes_internal.h"

#include "osmark/array.h"
#include "osmark/exit_list.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/notify_classes.h"
#include "platform/user_input.h"

#include <mutex>
#include <vector>

namespace {

constexpr uint32_t kOneShot = 0x1;
constexpr uint32_t kStopped = 0x2;
constexpr uint32_t kDefaultInterval = 10000;

struct TimerData {
    Object* object = nullptr;
    uint32_t flags = 0;
    UINT_PTR timer = 0; // the platform's thread timer, 0 while none runs
    uint32_t interval = kDefaultInterval;
};

// The table of every timer object, made by the set-up and deleted at unload. Any thread
// that makes, disposes or dispatches timers touches it, under the lock.
struct TimerTable {
    std::mutex lock;
    Array* timers;
};

TimerTable& timer_table()
{
    constinit static TimerTable table{{}, nullptr};
    return table;
}

bool in_timer_table(const Object* object)
{
    TimerTable& table = timer_table();
    const std::lock_guard hold(table.lock);
    return table.timers != nullptr &&
           ArrayIndexOf(table.timers, reinterpret_cast<uintptr_t>(object)) >= 0;
}

TimerData* timer_data(Object* object)
{
    return static_cast<TimerData*>(INST_DATA(osmark::built_in_classes().timer, object));
}

void set_platform_timer(TimerData* data, UINT_PTR timer)
{
    const std::lock_guard hold(timer_table().lock);
    data->timer = timer;
}

void stop_platform_timer(TimerData* data)
{
    const UINT_PTR timer = data->timer;
    set_platform_timer(data, 0);
    if (timer != 0)
        KillTimer(nullptr, timer);
}

// The timers whose platform timer is timer.
std::vector<Object*> timers_due(UINT_PTR timer)
{
    std::vector<Object*> due;
    TimerTable& table = timer_table();
    const std::lock_guard hold(table.lock);
    if (table.timers == nullptr)
        return due;
    for (uint32_t i = 0; i < ArrayGetCount(table.timers); ++i) {
        auto* object = reinterpret_cast<Object*>(ArrayGet(table.timers, i));
        if (timer_data(object)->timer == timer)
            due.push_back(object);
    }
    return due;
}

void timer_fired(HWND /*window*/, UINT /*message*/, UINT_PTR timer, DWORD /*time*/)
{
    // A notification may dispose of timers: the ones due are collected first, and each
    // is told only while it is still in the table. The lock is not held while one is
    // told, since its notification may make or dispose of timers.
    std::vector<Object*> due;
    try {
        due = timers_due(timer);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (Object* object : due) {
        if (!in_timer_table(object))
            continue;
        TagItem value[] = {{NTFA_Value, osmark::notify::notify_value(object)}, {TagEnd, 0}};
        UpdateMsg notify{OM_NOTIFY, value, nullptr, 0};
        DoMethodA(object, reinterpret_cast<Msg*>(&notify));
        if (!in_timer_table(object))
            continue;
        TimerData* data = timer_data(object);
        if ((data->flags & kOneShot) != 0) {
            stop_platform_timer(data);
            data->flags |= kStopped;
        }
    }
}

void apply_timer_tags(TimerData* data, const TagItem* tags)
{
    bool stopped = (data->flags & kStopped) != 0;
    bool restart = false;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        switch (item->ti_Tag) {
        case TMRA_Interval:
            data->interval = static_cast<uint32_t>(item->ti_Data);
            restart = true;
            break;
        case TMRA_OneShot:
            data->flags = item->ti_Data != 0 ? data->flags | kOneShot : data->flags & ~kOneShot;
            break;
        case TMRA_Stopped:
            stopped = item->ti_Data != 0;
            break;
        case TMRA_Restart:
            restart = true;
            break;
        default:
            break;
        }
    }
    if (restart)
        stop_platform_timer(data);
    if (stopped) {
        stop_platform_timer(data);
        data->flags |= kStopped;
        return;
    }
    if (data->timer == 0)
        set_platform_timer(data, SetTimer(nullptr, 0, data->interval, timer_fired));
    data->flags &= ~kStopped;
}

void delete_timer_table()
{
    TimerTable& table = timer_table();
    const std::lock_guard hold(table.lock);
    ArrayDelete(table.timers);
    table.timers = nullptr;
}

bool add_to_timer_table(Object* object)
{
    TimerTable& table = timer_table();
    const std::lock_guard hold(table.lock);
    return table.timers != nullptr &&
           ArrayAdd(table.timers, reinterpret_cast<uintptr_t>(object)) >= 0;
}

void remove_from_timer_table(Object* object)
{
    TimerTable& table = timer_table();
    const std::lock_guard hold(table.lock);
    if (table.timers != nullptr)
        ArrayRemoveItem(table.timers, reinterpret_cast<uintptr_t>(object));
}

uintptr_t dispatch_timer(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<TimerData>(cl, object, message,
                                               [](Object* created, TimerData& data, TagItem* tags) {
                                                   data.object = created;
                                                   // Not in the table, a timer would never be told that its time came.
                                                   if (!add_to_timer_table(created))
                                                       return osmark::Parts::Missing;
                                                   apply_timer_tags(&data, tags);
                                                   return osmark::Parts::Made;
                                               });
    case OM_DISPOSE:
        stop_platform_timer(timer_data(object));
        remove_from_timer_table(object);
        return DoSuperMethodA(cl, object, message);
    case OM_SET:
        DoSuperMethodA(cl, object, message);
        apply_timer_tags(timer_data(object), reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return 0;
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        uintptr_t value = 0;
        if (get->gm_AttrID == TMRA_Interval)
            value = timer_data(object)->interval;
        else if (get->gm_AttrID == TMRA_Stopped)
            value = (timer_data(object)->flags & kStopped) != 0 ? TIMER_STOPPED : 0;
        else
            return DoSuperMethodA(cl, object, message);
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = value;
        return 1;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupTimerClass() noexcept
{
    // At start-up, before any other thread; the lock is taken all the same.
    {
        TimerTable& table = timer_table();
        const std::lock_guard hold(table.lock);
        table.timers = ArrayCreate();
        if (table.timers == nullptr)
            return;
    }
    AddExitProc(&LibraryExitList, delete_timer_table);
    osmark::built_in_classes().timer =
        setup_public_class("timerclass", "notifyclass", sizeof(TimerData), dispatch_timer);
}

}
