// The classes that are not drawn: interconnections and models passing announcements on,
// notification functions, timers on the test clock, folder watches and thread objects.

#include "osmark/classes.h"
#include "osmark/lists.h"
#include "osmark/messages.h"
#include "osmark/notify_classes.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/user_paint.h"
#include "test_support/hang_bound.h"
#include "test_support/temp_folder.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace notify_classes_tests {

namespace {

using window_test::drain;
using window_test::OpenWindowGuard;

// An object disposed of at the end of the test.
struct ObjectGuard {
    // The guard owns what it is built with and disposes of it when it goes out of scope. Objects
    // that another object or a callback disposes of are kept out of guards.
    Object* object;
    ~ObjectGuard() { DisposeObject(object); }
    Object* get() const { return object; }
};

// kLevel is the tag most tests map or read. kOther is never mapped, so it shows which tags pass
// through unchanged.
constexpr Tag kLevel = 0x81000001u;
constexpr Tag kOther = 0x81000002u;

// What the notification functions heard: the function data of each, and the level.
struct Heard {
    uintptr_t who;
    uintptr_t level;
    uintptr_t value;
};

// A function-local list, so that record() can reach it without captured state. SetUp empties it
// before every test.
std::vector<Heard>& heard()
{
    static std::vector<Heard> calls;
    return calls;
}

uintptr_t record(Object* /*object*/, TagItem* tags, uintptr_t data)
{
    // GetTagData falls back to 0, so a tag missing from the announcement shows up as 0.
    heard().push_back(Heard{data, GetTagData(kLevel, 0, tags), GetTagData(NTFA_Value, 0, tags)});
    return 0;
}

Object* recorder(uintptr_t who)
{
    // A notification object that calls record() with who as its data. Tests tell the recorders
    // apart by that number.
    return NewObject(nullptr, "notifyclass", NTFA_Function, record, NTFA_FunctionData, who);
}

uintptr_t announce(Object* object, GadgetContext* context = nullptr)
{
    // Every announcement carries kLevel 42 and kOther 7; tests look for 42 wherever kLevel was
    // mapped to another tag.
    TagItem tags[] = {{kLevel, 42}, {kOther, 7}, {TagEnd, 0}};
    UpdateMsg notify{OM_NOTIFY, tags, context, 0};
    // The result is whatever the method returns. Several tests expect 0 from cycles and from
    // objects disposed of mid-pass.
    return DoMethodA(object, reinterpret_cast<Msg*>(&notify));
}

class NotifyClasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        heard().clear();
        drain();
    }
    void TearDown() override
    {
        // Dispatches what is still queued or due before draining, so nothing from this test
        // reaches the next one.
        ProcessMsgs();
        drain();
    }
};

TEST_F(NotifyClasses, AnInterconnectionToTheQueuePostsTheMappedCode)
{
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_AttrNotify));
    // Renames kLevel to ICNA_Code, which is how the posted message's im_Code comes to be 42.
    const TagItem map[] = {{kLevel, ICNA_Code}, {TagEnd, 0}};
    // ICTARGET_QUEUE sends the announcement to the message queue of the window found in the
    // context's gc_Window. That window must accept IDCMP_AttrNotify, as it does here.
    const ObjectGuard ic{NewObject(nullptr, "icclass", ICNA_Target, ICTARGET_QUEUE, ICNA_Map, map,
                                   ICNA_UserData, 5)};
    ASSERT_NE(ic.get(), nullptr);
    uintptr_t value = 0;
    ASSERT_EQ(GetAttr(ICNA_UserData, ic.get(), &value), 1);
    EXPECT_EQ(value, 5u);
    GadgetContext context{};
    context.gc_Window = window.get();
    announce(ic.get(), &context);
    // A second announcement queues a second message, so the second GetMsg below has one to hand
    // out.
    announce(ic.get(), &context);
    IDCMPMsg message{};
    GetMsg(&message, window.get());
    EXPECT_EQ(message.im_Class, IDCMP_AttrNotify);
    EXPECT_EQ(message.im_Code, 42u);
    // im_Address carries the tag list after mapping. The renamed tag and the unmapped kOther are
    // both in it.
    const auto* tags = reinterpret_cast<const TagItem*>(message.im_Address);
    EXPECT_EQ(GetTagData(ICNA_Code, 0, tags), 42u);
    // Unmapped tags are kept.
    EXPECT_EQ(GetTagData(kOther, 0, tags), 7u);
    // The next GetMsg frees that list and hands out the next one.
    GetMsg(&message, window.get());
    EXPECT_NE(message.im_Address, 0u);
}

TEST_F(NotifyClasses, AModelPassesToEachMemberThenToItsOwnTarget)
{
    const ObjectGuard first{recorder(1)};
    const ObjectGuard second{recorder(2)};
    const ObjectGuard own{recorder(3)};
    // The model's own target is the third recorder. The members added below each lead to one of
    // the other two.
    Object* model = NewObject(nullptr, "modelclass", ICNA_Target, own.get());
    ASSERT_NE(model, nullptr);
    // The interconnections made inline are held only by the model, and disposing of the model at
    // the end takes them with it.
    DoMethod(model, OM_ADDMEMBER, NewObject(nullptr, "icclass", ICNA_Target, first.get()));
    DoMethod(model, OM_ADDMEMBER, NewObject(nullptr, "icclass", ICNA_Target, second.get()));
    announce(model);
    // Members are reached in the order they were added, and the model's own target comes last,
    // with the tags unchanged.
    ASSERT_EQ(heard().size(), 3u);
    EXPECT_EQ(heard()[0].who, 1u);
    EXPECT_EQ(heard()[1].who, 2u);
    EXPECT_EQ(heard()[2].who, 3u);
    EXPECT_EQ(heard()[2].level, 42u);
    // Disposing of the model disposes of its members too (the leak check would tell).
    DisposeObject(model);
}

TEST_F(NotifyClasses, InterconnectionCyclesEnd)
{
    const ObjectGuard counter{recorder(9)};
    // A member whose target is its own model, and two objects that target each other.
    Object* model = NewObject(nullptr, "modelclass", ICNA_Target, counter.get());
    // This member leads straight back into the model, so announcing the model re-enters it through
    // the member.
    Object* member = NewObject(nullptr, "icclass", ICNA_Target, model);
    DoMethod(model, OM_ADDMEMBER, member);
    announce(model);
    // Two calls in all, not one per trip round the loop, so the re-entry is cut short.
    EXPECT_EQ(heard().size(), 2u);
    // Also disposes of the member, which belongs to the model.
    DisposeObject(model);
    const ObjectGuard a{NewObject(nullptr, "icclass")};
    const ObjectGuard b{NewObject(nullptr, "icclass", ICNA_Target, a.get())};
    // a had no target when made. Setting it now closes the loop a → b → a, and the announcement
    // must still return.
    SetAttrs(a.get(), nullptr, ICNA_Target, b.get());
    EXPECT_EQ(announce(a.get()), 0u);
}

// The object that the disposing functions below dispose of, once.
Object* g_doomed = nullptr;

void dispose_doomed()
{
    // The global is cleared before the dispose. Any second call then finds null, and the test
    // checks for null to learn that the dispose took place.
    Object* doomed = g_doomed;
    g_doomed = nullptr;
    DisposeObject(doomed);
}

// A notification function in shape: it disposes of g_doomed when a target object is told.
uintptr_t dispose_by_notification(Object*, TagItem*, uintptr_t)
{
    dispose_doomed();
    return 0;
}

// A window message function in shape, set on the window below.
uintptr_t dispose_by_message(Window*, IDCMPMsg*)
{
    dispose_doomed();
    return 0;
}

TEST_F(NotifyClasses, AnObjectDisposedWhilePassingOnIsLeftAlone)
{
    const ObjectGuard disposing{
        NewObject(nullptr, "notifyclass", NTFA_Function, dispose_by_notification)};
    const ObjectGuard listening{recorder(2)};
    // The window accepts IDCMP_AttrNotify and calls dispose_by_message. The queue row expects that
    // call to happen during the announcement itself.
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_AttrNotify, WA_MessageFunc,
                                      static_cast<WindowMessageFunc>(dispose_by_message)));
    GadgetContext context{};
    context.gc_Window = window.get();
    struct Row {
        const char* what;
        // make gets the disposing object and the listening recorder. Only the model row with
        // members routes announcements to the recorder.
        Object* (*make)(Object* disposer, Object* later);
    };
    const Row rows[] = {
        {"an interconnection whose target disposes of it",
         [](Object* disposer, Object*) {
             return NewObject(nullptr, "icclass", ICNA_Target, disposer);
         }},
        {"an interconnection to a window whose message function disposes of it",
         [](Object*, Object*) {
             return NewObject(nullptr, "icclass", ICNA_Target, ICTARGET_QUEUE);
         }},
        {"a model whose own target disposes of it",
         [](Object* disposer, Object*) {
             return NewObject(nullptr, "modelclass", ICNA_Target, disposer);
         }},
        {"a model whose first member's target disposes of it",
         [](Object* disposer, Object* later) {
             Object* model = NewObject(nullptr, "modelclass", ICNA_Target, later);
             DoMethod(model, OM_ADDMEMBER, NewObject(nullptr, "icclass", ICNA_Target, disposer));
             DoMethod(model, OM_ADDMEMBER, NewObject(nullptr, "icclass", ICNA_Target, later));
             return model;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        heard().clear();
        // Each row builds a fresh object to be disposed of, since the previous row's object is
        // gone.
        g_doomed = row.make(disposing.get(), listening.get());
        ASSERT_NE(g_doomed, nullptr);
        EXPECT_EQ(announce(g_doomed, &context), 0u);
        EXPECT_EQ(g_doomed, nullptr) << "disposed of";
        // In the last row the second member and the model's own target lead to the recorder. An
        // empty list shows the pass stopped as soon as the model was gone.
        EXPECT_TRUE(heard().empty()) << "a model disposed of passes nothing more on";
    }
}

// A model of three members whose first member's target changes the member list while the
// model passes an announcement on. What the members' targets heard is counted; a walk that
// passed the limit stands for one that would not end, and is ended by taking the member it
// is stuck on into a list of its own.
namespace changing {

// What member 0's target does to the model, on its first call only.
enum class Change {
    RemoveNext,
    RemoveAndDisposeNext,
    RemoveItself,
    MoveItselfToTheEnd,
    AddMember,
    RemoveEvery,
};

constexpr size_t kMembers = 3;
// The fourth object is made like the others but joins the model only in the AddMember row.
constexpr size_t kAdded = kMembers; // the index of a member added during the pass
// Total target calls beyond which the walk counts as endless; three members and one own target
// need far fewer.
constexpr int kLimit = 50;

// One state per row. The arrays have a slot for the added member, and heard counts calls per
// target index. parked is the list that stuck members are moved into.
struct State {
    Change change = Change::RemoveNext;
    bool changed = false;
    Object* model = nullptr;
    Object* members[kMembers + 1] = {};
    Object* targets[kMembers + 1] = {};
    int heard[kMembers + 1] = {};
    int total = 0;
    List parked{};
};
// change_members is a plain function pointer, so it reaches the row's state through this global.
State* g_state = nullptr;

void remove_member(size_t index, bool dispose)
{
    // A reference, so disposing of a member also nulls its slot. The cleanup then skips it.
    Object*& member = g_state->members[index];
    DoMethod(g_state->model, OM_REMMEMBER, member);
    if (dispose) {
        DisposeObject(member);
        member = nullptr;
    }
}

// who is the NTFA_FunctionData given when the target was made, which is the member's index.
uintptr_t change_members(Object*, TagItem*, uintptr_t who)
{
    State& state = *g_state;
    ++state.heard[who];
    // The total is bumped before the check, so any member parked here has pushed total past
    // kLimit. The test's EXPECT_LE on total then fails, while the walk still ends.
    if (++state.total > kLimit) {
        DoMethod(state.members[who], OM_REMOVE);
        DoMethod(state.members[who], OM_ADDTAIL, &state.parked);
        return 0;
    }
    // Only the first call of member 0's target changes anything; later calls, its own included,
    // just count.
    if (who != 0 || state.changed)
        return 0;
    state.changed = true;
    switch (state.change) {
    case Change::RemoveNext:
        remove_member(1, false);
        break;
    case Change::RemoveAndDisposeNext:
        remove_member(1, true);
        break;
    case Change::RemoveItself:
        remove_member(0, false);
        break;
    case Change::MoveItselfToTheEnd:
        remove_member(0, false);
        DoMethod(state.model, OM_ADDMEMBER, state.members[0]);
        break;
    case Change::AddMember:
        DoMethod(state.model, OM_ADDMEMBER, state.members[kAdded]);
        break;
    case Change::RemoveEvery:
        // Member 0 removes itself and both others, all from inside its own target's call.
        for (size_t index = 0; index < kMembers; ++index)
            remove_member(index, false);
        break;
    }
    return 0;
}

}

TEST_F(NotifyClasses, AModelWhoseMembersChangeDuringAPassEndsItAndTellsEachMemberAtMostOnce)
{
    using namespace changing;
    struct Row {
        const char* what;
        Change change;
        int heard[kMembers]; // by each of the three first members' targets
        bool in_model[kMembers];
    };
    // Traced: removing member 1 while member 0's target runs gives {1, 0, 1}. Member 0 moved to
    // the end is still told only once. After every member is removed, only member 0 was heard.
    const Row rows[] = {
        {"removes the next member", Change::RemoveNext, {1, 0, 1}, {true, false, true}},
        {"removes and disposes of the next member",
         Change::RemoveAndDisposeNext,
         {1, 0, 1},
         {true, false, true}},
        {"removes itself", Change::RemoveItself, {1, 1, 1}, {false, true, true}},
        {"moves itself to the end", Change::MoveItselfToTheEnd, {1, 1, 1}, {true, true, true}},
        {"adds a member", Change::AddMember, {1, 1, 1}, {true, true, true}},
        {"removes every member", Change::RemoveEvery, {1, 0, 0}, {false, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        State state;
        state.change = row.change;
        NewList(&state.parked);
        g_state = &state;
        const ObjectGuard own{recorder(9)};
        state.model = NewObject(nullptr, "modelclass", ICNA_Target, own.get());
        ASSERT_NE(state.model, nullptr);
        // Makes kMembers + 1 targets and interconnections, but adds only the first three to the
        // model.
        for (size_t index = 0; index <= kMembers; ++index) {
            state.targets[index] = NewObject(nullptr, "notifyclass", NTFA_Function, change_members,
                                             NTFA_FunctionData, index);
            state.members[index] = NewObject(nullptr, "icclass", ICNA_Target, state.targets[index]);
            ASSERT_NE(state.members[index], nullptr);
            if (index < kMembers)
                DoMethod(state.model, OM_ADDMEMBER, state.members[index]);
        }
        // Clears what the previous row's own target heard; change_members never writes to heard().
        heard().clear();
        EXPECT_EQ(announce(state.model), 0u);
        EXPECT_LE(state.total, kLimit) << "the pass ended";
        for (size_t index = 0; index < kMembers; ++index)
            EXPECT_EQ(state.heard[index], row.heard[index]) << "member " << index;
        EXPECT_LE(state.heard[kAdded], 1) << "a member added during the pass";
        // The model's own target is the only recorder here, and it must hear the announcement
        // exactly once, even after its members changed.
        ASSERT_EQ(heard().size(), 1u) << "the model's own target, after its members";
        EXPECT_EQ(heard()[0].level, 42u);

        // The members left out of the model (parked ones too) are the test's to dispose of.
        Node* cursor = state.parked.lh_Head;
        while (Object* parked = NextObject(&cursor))
            DoMethod(parked, OM_REMOVE);
        // Members taken out of the model, and not already disposed of, are disposed of here. Those
        // still in the model go with it below.
        for (size_t index = 0; index < kMembers; ++index) {
            if (state.members[index] != nullptr && !row.in_model[index])
                DisposeObject(state.members[index]);
        }
        // The added member belongs to the model only when it was added.
        if (row.change != Change::AddMember)
            DisposeObject(state.members[kAdded]);
        DisposeObject(state.model);
        // Targets go after the model and its members, which pointed at them.
        for (Object* target : state.targets)
            DisposeObject(target);
        g_state = nullptr;
    }
}

TEST_F(NotifyClasses, ANotificationFunctionHearsTheMappedTags)
{
    // Renames kLevel to NTFA_Value. The function hears 42 as the value, while the object's own
    // NTFA_Value stays 3.
    const TagItem map[] = {{kLevel, NTFA_Value}, {TagEnd, 0}};
    const ObjectGuard notify{
        NewObject(nullptr, "notifyclass", NTFA_Function, record, NTFA_Map, map, NTFA_Value, 3)};
    announce(notify.get());
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].value, 42u);
    uintptr_t value = 0;
    GetAttr(NTFA_Value, notify.get(), &value);
    EXPECT_EQ(value, 3u);
    // NTM_WAIT on a plain notification object answers -2, the same answer a folder watch with no
    // watches gives.
    EXPECT_EQ(DoMethod(notify.get(), NTM_WAIT, 0, 0), static_cast<uintptr_t>(-2));
}

// ---- Timers --------------------------------------------------------------------------------

// Moves the test clock on and dispatches what fell due.
void let_time_pass(uint32_t milliseconds)
{
    // Only the test clock moves; nothing sleeps. ProcessMsgs then runs the timers that fell due.
    platform::test::AdvanceClock(milliseconds);
    ProcessMsgs();
}

uintptr_t stopped(Object* timer)
{
    // Zero if the attribute is not returned.
    uintptr_t value = 0;
    GetAttr(TMRA_Stopped, timer, &value);
    return value;
}

TEST_F(NotifyClasses, AOneShotTimerNotifiesOnceAndCanBeStartedAgain)
{
    const ObjectGuard timer{NewObject(nullptr, "timerclass", TMRA_Interval, 100, TMRA_OneShot, 1,
                                      NTFA_Function, record, NTFA_FunctionData, 1, NTFA_Value, 9)};
    ASSERT_NE(timer.get(), nullptr);
    EXPECT_EQ(stopped(timer.get()), 0u);
    // 99 ms is one short, and the next 1 ms brings it to exactly 100, when the notification comes.
    let_time_pass(99);
    EXPECT_TRUE(heard().empty());
    let_time_pass(1);
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].value, 9u);
    // A one-shot timer stops itself after notifying, and 500 ms more brings nothing.
    EXPECT_EQ(stopped(timer.get()), TIMER_STOPPED);
    let_time_pass(500);
    EXPECT_EQ(heard().size(), 1u);
    // Clearing TMRA_Stopped restarts it, and a full 100 ms later it notifies a second time.
    SetAttrs(timer.get(), nullptr, TMRA_Stopped, 0);
    EXPECT_EQ(stopped(timer.get()), 0u);
    let_time_pass(100);
    EXPECT_EQ(heard().size(), 2u);
}

TEST_F(NotifyClasses, ANewIntervalKeepsAStoppedTimerStoppedAndRestartsARunningOne)
{
    const ObjectGuard timer{NewObject(nullptr, "timerclass", TMRA_Interval, 100, TMRA_Stopped, 1,
                                      NTFA_Function, record)};
    // A new interval on a stopped timer is stored, but the timer is not started.
    SetAttrs(timer.get(), nullptr, TMRA_Interval, 50);
    uintptr_t interval = 0;
    GetAttr(TMRA_Interval, timer.get(), &interval);
    EXPECT_EQ(interval, 50u);
    EXPECT_EQ(stopped(timer.get()), TIMER_STOPPED);
    let_time_pass(200);
    EXPECT_TRUE(heard().empty());
    SetAttrs(timer.get(), nullptr, TMRA_Stopped, 0);
    let_time_pass(40);
    // A new interval starts the count again.
    SetAttrs(timer.get(), nullptr, TMRA_Interval, 50);
    // Only 40 ms since the reset, though 80 since the start. The old count was thrown away, so
    // nothing is heard yet.
    let_time_pass(40);
    EXPECT_TRUE(heard().empty());
    let_time_pass(10);
    EXPECT_EQ(heard().size(), 1u);
    // Not one-shot, so it keeps notifying every 50 ms.
    let_time_pass(50);
    EXPECT_EQ(heard().size(), 2u);
}

TEST_F(NotifyClasses, TimersMadeAndDisposedOnTwoThreadsAtOnceKeepTheTableWhole)
{
    // Timers run on the thread that makes them, and every one stands in one table.
    Class* timers = ObtainClass("timerclass");
    ASSERT_NE(timers, nullptr);
    // Atomic because both worker threads may count failures.
    std::atomic<int> not_made{0};
    const auto churn = [timers, &not_made] {
        std::vector<Object*> made;
        // Each thread makes and disposes of 40 rounds of 25 stopped timers, 1000 in all.
        for (int round = 0; round < 40; ++round) {
            for (int i = 0; i < 25; ++i) {
                // Made from the class pointer obtained above, with no class name.
                Object* timer = NewObject(timers, nullptr, TMRA_Stopped, 1);
                if (timer == nullptr)
                    ++not_made;
                else
                    made.push_back(timer);
            }
            for (Object* timer : made)
                DisposeObject(timer);
            made.clear();
        }
    };
    std::thread first(churn);
    std::thread second(churn);
    first.join();
    second.join();
    EXPECT_EQ(not_made.load(), 0);
    // The table still tells this thread's timer.
    const ObjectGuard timer{NewObject(nullptr, "timerclass", TMRA_Interval, 100, TMRA_OneShot, 1,
                                      NTFA_Function, record, NTFA_FunctionData, 1)};
    // A timer made on this thread after the churn must still fall due on this thread's clock.
    let_time_pass(100);
    EXPECT_EQ(heard().size(), 1u);
}

// ---- Folder watches ------------------------------------------------------------------------

intptr_t wait_for(Object* watcher, uintptr_t index)
{
    // Index 0 waits for any watch; a nonzero index waits for that one. The last argument is the
    // wait time, 0 here.
    return static_cast<intptr_t>(DoMethod(watcher, NTM_WAIT, index, 0));
}

TEST_F(NotifyClasses, AFolderWatchAnswersWhichWatchChanged)
{
    test_support::TempFolder folder;
    test_support::TempFolder other;
    const ObjectGuard watcher{NewObject(nullptr, "filenotifyclass")};
    ASSERT_NE(watcher.get(), nullptr);
    // -2 while there are no watches. -1 below means nothing has changed.
    EXPECT_EQ(wait_for(watcher.get(), 0), -2);
    EXPECT_EQ(DoMethod(watcher.get(), FNM_ADDWATCH, other.path().c_str(), WATCH_FILENAMES), 0u);
    // Watches are numbered from 1 in the order they are added: other is 1 and folder is 2.
    EXPECT_EQ(DoMethod(watcher.get(), FNM_ADDWATCH, folder.path().c_str(), WATCH_FILENAMES), 0u);
    EXPECT_EQ(wait_for(watcher.get(), 0), -1);
    folder.write("new.txt", "x");
    // The answer is the number of the watch that changed.
    EXPECT_EQ(wait_for(watcher.get(), 0), 2);
    // Re-armed by the wait for any.
    EXPECT_EQ(wait_for(watcher.get(), 0), -1);
    folder.write("again.txt", "x");
    // A wait for one watch leaves it signalled.
    EXPECT_EQ(wait_for(watcher.get(), 2), 2);
    EXPECT_EQ(wait_for(watcher.get(), 2), 2);
    EXPECT_EQ(wait_for(watcher.get(), 1), -1);
    // There is no watch 3, so the answer is -2, as with no watches at all.
    EXPECT_EQ(wait_for(watcher.get(), 3), -2);
    EXPECT_EQ(DoMethod(watcher.get(), FNM_REMOVEWATCH, folder.path().c_str()), 0u);
    EXPECT_EQ(DoMethod(watcher.get(), FNM_REMOVEWATCH, other.path().c_str()), 0u);
    // With both watches removed, the watcher answers as it did before any were added.
    EXPECT_EQ(wait_for(watcher.get(), 0), -2);
}

TEST_F(NotifyClasses, FolderWatchesRefuseEmptyAndMissingFolders)
{
    test_support::TempFolder folder;
    const ObjectGuard watcher{NewObject(nullptr, "filenotifyclass")};
    // A refused watch returns 1; a watch that is taken returns 0.
    EXPECT_EQ(DoMethod(watcher.get(), FNM_ADDWATCH, "", WATCH_FILENAMES), 1u);
    EXPECT_EQ(
        DoMethod(watcher.get(), FNM_ADDWATCH, folder.path("missing").c_str(), WATCH_FILENAMES), 1u);
    EXPECT_EQ(DoMethod(watcher.get(), FNM_REMOVEWATCH, ""), 1u);
    EXPECT_EQ(wait_for(watcher.get(), 0), -2);
}

// ---- Threads -------------------------------------------------------------------------------

uintptr_t attribute(Object* object, uint32_t tag)
{
    // Zero if the attribute is not returned.
    uintptr_t value = 0;
    GetAttr(tag, object, &value);
    return value;
}

// Atomics, because the thread object's function writes these while the test thread reads them.
struct Worker {
    std::atomic<bool> started{false};
    std::atomic<bool> painted{false};
    std::atomic<uintptr_t> seen_exit_code{0};
};

// Runs until asked to stop and the caller's window has been repainted meanwhile.
uint32_t run_until_stopped(Object* thread, void* argument)
{
    auto& worker = *static_cast<Worker*>(argument);
    worker.started = true;
    // Both conditions must hold. The stop request alone is not enough; the test's window must also
    // have been repainted.
    while (attribute(thread, THRA_Stop) == 0 || !worker.painted)
        std::this_thread::yield();
    return 17;
}

uint32_t return_quickly(Object* /*thread*/, void* argument)
{
    static_cast<Worker*>(argument)->started = true;
    return 5;
}

// The refresh function gets only the window, so it reaches the worker through this global.
Worker* g_painting_worker = nullptr;

void note_painted(Window* window)
{
    RECT area{};
    // The refresh is begun and ended before the flag is set.
    BeginRefresh(window, &area);
    EndRefresh(window, &area);
    if (g_painting_worker != nullptr)
        g_painting_worker->painted = true;
}

uintptr_t hear_end(Hook* hook, void* /*object*/, void* message)
{
    const auto* ended = static_cast<const ThreadEndedMsg*>(message);
    // h_Data carries the Worker pointer set by the test, and only a THM_ENDED message records the
    // exit code.
    auto* worker = reinterpret_cast<Worker*>(hook->h_Data);
    if (ended->MethodID == THM_ENDED)
        worker->seen_exit_code = ended->tem_ExitCode;
    return 0;
}

TEST_F(NotifyClasses, DisposingARunningThreadAsksItToStopAndWaitsWhileWindowsPaint)
{
    Worker worker;
    g_painting_worker = &worker;
    OpenWindowGuard window(OpenWindow(WA_RefreshFunc, note_painted));
    // The window is shown and its first paint dispatched; the flag is then reset so that only a
    // later repaint counts.
    WindowVisibleState(window.get(), WINDOW_SHOW);
    ProcessMsgs();
    worker.painted = false;
    Hook hook{};
    hook.h_Entry = hear_end;
    hook.h_Data = reinterpret_cast<uintptr_t>(&worker);
    Object* thread = NewObject(nullptr, "threadclass", THRA_Function, run_until_stopped,
                               THRA_Argument, &worker, THRA_Hook, &hook);
    ASSERT_NE(thread, nullptr);
    while (!worker.started)
        std::this_thread::yield();
    EXPECT_EQ(attribute(thread, THRA_ExitCode), THREAD_RUNNING);
    EXPECT_NE(attribute(thread, THRA_ThreadID), 0u);
    // A running thread cannot be held: nothing changes.
    SetAttrs(thread, nullptr, THRA_Suspend, 1);
    EXPECT_EQ(attribute(thread, THRA_Suspend), 0u);
    // A wait without time: timed out, or (when messages were waiting and were dispatched)
    // the still-active code; never an exit code.
    ThreadWaitMsg wait{THM_WAIT, 0, 0};
    // A wait time of 0.
    DoMethodA(thread, reinterpret_cast<Msg*>(&wait));
    EXPECT_TRUE(wait.twm_Result == static_cast<uintptr_t>(-1) ||
                wait.twm_Result == THREAD_STILL_ACTIVE);
    // Marks the window for repainting. The thread function returns only after that paint, so
    // DisposeObject must let windows paint while it waits for the thread, or this test would never
    // end.
    InvalidateRect(window->win_Handle, nullptr, FALSE);
    DisposeObject(thread);
    EXPECT_TRUE(worker.painted);
    // The hook heard the end, with the 17 that run_until_stopped returned.
    EXPECT_EQ(worker.seen_exit_code, 17u);
    g_painting_worker = nullptr;
}

TEST_F(NotifyClasses, AThreadStartedHeldRunsOnceLetGo)
{
    Worker worker;
    const ObjectGuard thread{NewObject(nullptr, "threadclass", THRA_Function, return_quickly,
                                       THRA_Argument, &worker, THRA_Suspend, 1)};
    // Held from the start, so the function has not run yet.
    EXPECT_EQ(attribute(thread.get(), THRA_Suspend), 1u);
    EXPECT_FALSE(worker.started);
    SetAttrs(thread.get(), nullptr, THRA_Suspend, 0);
    EXPECT_EQ(attribute(thread.get(), THRA_Suspend), 0u);
    // The largest wait time, so this waits until the function has returned 5.
    ThreadWaitMsg wait{THM_WAIT, 0xFFFFFFFFu, 0};
    DoMethodA(thread.get(), reinterpret_cast<Msg*>(&wait));
    EXPECT_EQ(wait.twm_Result, 5u);
    EXPECT_TRUE(worker.started);
    EXPECT_EQ(attribute(thread.get(), THRA_ExitCode), 5u);
    // The lock is there from the start, and recursive.
    EXPECT_EQ(DoMethod(thread.get(), THM_TRYLOCK), 1u);
    EXPECT_EQ(DoMethod(thread.get(), THM_TRYLOCK), 1u);
    DoMethod(thread.get(), THM_UNLOCK);
    DoMethod(thread.get(), THM_UNLOCK);
}

TEST_F(NotifyClasses, AThreadDisposedWhileHeldEndsWithoutRunning)
{
    Worker worker;
    Object* thread = NewObject(nullptr, "threadclass", THRA_Function, return_quickly, THRA_Argument,
                               &worker, THRA_Suspend, 1);
    ASSERT_NE(thread, nullptr);
    // The system thread exists while the thread is still held.
    const auto id = static_cast<uint32_t>(attribute(thread, THRA_ThreadID));
    ASSERT_NE(id, 0u);
    // On Linux, each thread of the process has an entry under /proc/self/task named by its id; the
    // entry going away shows the system thread has ended.
    const std::string task = "/proc/self/task/" + std::to_string(id);
    ASSERT_EQ(access(task.c_str(), F_OK), 0);
    DisposeObject(thread);
    // The system thread goes once it has left its start, however late a busy machine
    // lets it run; bounded by the hang bound, so a thread left waiting for ever fails the
    // test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(test_support::kHangMilliseconds);
    while (access(task.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_NE(access(task.c_str(), F_OK), 0);
    // The function never ran, as the thread was disposed of while still held.
    EXPECT_FALSE(worker.started);
}

TEST_F(NotifyClasses, AThreadThatDisposesOfItselfLeavesNoObject)
{
    Worker worker;
    Hook hook{};
    hook.h_Entry = hear_end;
    hook.h_Data = reinterpret_cast<uintptr_t>(&worker);
    // Started held: the worker could otherwise free the object before its class is read.
    Object* thread = NewObject(nullptr, "threadclass", THRA_Function, return_quickly, THRA_Argument,
                               &worker, THRA_Hook, &hook, THRA_AutoDispose, 1, THRA_Suspend, 1);
    ASSERT_NE(thread, nullptr);
    Class* cl = OBJECT_CLASS(thread);
    // The class's live count before the thread runs. A change in it shows that the worker disposed
    // of the object.
    const uint32_t alive = cl->cl_ObjectCount;
    SetAttrs(thread, nullptr, THRA_Suspend, 0);
    // The object goes on the worker once the hook has heard the end.
    while (std::atomic_ref<uint32_t>(cl->cl_ObjectCount).load() == alive)
        std::this_thread::yield();
    // The hook heard the exit code before the object went.
    EXPECT_EQ(worker.seen_exit_code, 5u);
}

}

}
