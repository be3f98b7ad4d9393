// The message queue: merging of position-like messages, the fixed pool of 100 records,
// looking without taking, per-thread reading, waiting with a hook, the copies of tag
// and file lists that queued messages own, and the calls around the queue.

#include "osmark/memory.h"
#include "osmark/messages.h"
#include "osmark/requesters.h"
#include "osmark/tags.h"
#include "osmark/testing.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/shell_api.h"
#include "platform/sync.h"
#include "platform/user_input.h"
#include "test_support/hang_bound.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace messages_tests {

namespace {

using window_test::drain;
using window_test::OpenWindowGuard;
using window_test::pending_of;

// Both SetUp and TearDown drain the queue, so each test starts and ends with nothing pending.
// TearDown switches allocation failures off before draining, so a test that stops between turning
// them on and off does not carry them into the next test.
class Messages : public ::testing::Test {
protected:
    void SetUp() override { drain(); }
    void TearDown() override
    {
        osmark_testing_fail_allocations(0, 0);
        drain();
    }

    // Starts from a zeroed message, so every field not set here, such as the address and thread,
    // is zero. The tests use mouse X as a marker that tells which of two posts survived.
    static IDCMPMsg message_of(Window* window, uint32_t message_class, uint32_t code,
                               int32_t mouse_x = 0)
    {
        IDCMPMsg message{};
        message.im_Window = window;
        message.im_Class = message_class;
        message.im_Code = code;
        message.im_MouseX = mouse_x;
        return message;
    }

    // The tests read the messages back after this returns and the local is gone, so PutMsg must
    // keep its own record of the message.
    static void put(Window* window, uint32_t message_class, uint32_t code, int32_t mouse_x = 0)
    {
        IDCMPMsg message = message_of(window, message_class, code, mouse_x);
        PutMsg(&message);
    }
};

// Each row posts the row's class with mouse X 1, then a close request, then a second message of
// the row's class, code and window with mouse X 2. If the two merge, the second takes the first
// one's place: two are pending, the first now has X 2, and it is still ahead of the close request.
// Otherwise three are pending and the first keeps X 1.
TEST_F(Messages, PositionLikeMessagesMergeInPlaceAndOthersQueue)
{
    OpenWindowGuard window(OpenWindowTagList(nullptr));
    OpenWindowGuard other(OpenWindowTagList(nullptr));
    struct Row {
        const char* what;
        uint32_t message_class;
        uint32_t second_code;
        Window* second_window;
        size_t pending;
    };
    // A pending count of 2 means the two messages merged and 3 means they queued apart. For
    // example, Resized(X=1), CloseRequest, Resized(X=2) becomes Resized(X=2), CloseRequest.
    const Row rows[] = {
        {"two resizes: one, at the first's place", IDCMP_Resized, 0, window.get(), 2},
        {"ticks merge too", IDCMP_Tick, 0, window.get(), 2},
        {"another code", IDCMP_WindowChanged, 2, window.get(), 3},
        {"another window", IDCMP_Resized, 0, other.get(), 3},
        {"mouse buttons never merge", IDCMP_MouseButton, 0, window.get(), 3},
        {"the reserved class merges", IDCMP_Reserved, 0, window.get(), 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        drain();
        put(window.get(), row.message_class, 0, 1);
        put(window.get(), IDCMP_CloseRequest, 0);
        put(row.second_window, row.message_class, row.second_code, 2);
        // The first window's messages come before the other window's. In the "another window" row
        // this keeps indexes 0 and 1 on the first window, and the other window's resize comes
        // third.
        std::vector<IDCMPMsg> pending = pending_of(window.get());
        const std::vector<IDCMPMsg> others = pending_of(other.get());
        pending.insert(pending.end(), others.begin(), others.end());
        ASSERT_EQ(pending.size(), row.pending);
        EXPECT_EQ(pending[0].im_Class, row.message_class);
        const bool merged = row.pending == 2;
        EXPECT_EQ(pending[0].im_MouseX, merged ? 2 : 1) << "the later one's data";
        EXPECT_EQ(pending[1].im_Class, IDCMP_CloseRequest);
    }
}

// One hundred file-drop messages fill the pool. The 101st must push out the oldest (X=0) together
// with its file-list copy and store a copy of its own.
TEST_F(Messages, TheHundredAndFirstMessageDropsTheOldestWithItsFileList)
{
    OpenWindowGuard window(OpenWindowTagList(nullptr));
    const char* names[] = {"/a.dxf"};
    TagItem* list = nullptr;
    {
        // The caller's own list: the queue keeps copies.
        std::vector<TagItem> items = {{FILELIST_File, reinterpret_cast<uintptr_t>(names[0])},
                                      {TagEnd, 0}};
        IDCMPMsg message{};
        message.im_Window = window.get();
        message.im_Class = IDCMP_FilesDropped;
        message.im_Code = 1;
        // Mouse X numbers the posts 0 to 99. Every post hands over the same caller-owned list.
        for (int i = 0; i < 100; ++i) {
            message.im_MouseX = i;
            message.im_Address = reinterpret_cast<uintptr_t>(items.data());
            PutMsg(&message);
        }
        // The count is taken only once the queue is full, because before that each post adds one
        // live copy. From here on, a post that frees one list and copies one leaves the count
        // unchanged.
        uint32_t live_full = 0;
        osmark_testing_allocation_counts(&live_full, nullptr);
        message.im_MouseX = 100;
        message.im_Address = reinterpret_cast<uintptr_t>(items.data());
        PutMsg(&message);
        uint32_t live_after = 0;
        osmark_testing_allocation_counts(&live_after, nullptr);
        EXPECT_EQ(live_after, live_full) << "one list freed, one copied";
        // Keeps the address of the caller's list after the vector is gone. It is only compared
        // against and never read through.
        list = items.data();
    }
    const std::vector<IDCMPMsg> pending = pending_of(window.get());
    ASSERT_EQ(pending.size(), 100u);
    // X 0 was the oldest, so X 1 now comes first.
    EXPECT_EQ(pending.front().im_MouseX, 1) << "the oldest went";
    EXPECT_EQ(pending.back().im_MouseX, 100);
    for (const IDCMPMsg& queued : pending) {
        ASSERT_NE(queued.im_Address, reinterpret_cast<uintptr_t>(list)) << "never the poster's";
        const auto* copy = reinterpret_cast<const TagItem*>(queued.im_Address);
        ASSERT_EQ(copy[0].ti_Tag, FILELIST_File);
        EXPECT_STREQ(reinterpret_cast<const char*>(copy[0].ti_Data), "/a.dxf");
        EXPECT_EQ(copy[1].ti_Tag, TagEnd);
        // The copy sits inside a block whose header lies FILELIST_TAGS_OFFSET bytes before the
        // tags. The expected length is that offset, plus two TagItems (the file and the end), plus
        // 7 bytes for "/a.dxf": six characters and the terminating zero.
        const auto* header = reinterpret_cast<const FileListHeader*>(
            reinterpret_cast<const char*>(copy) - FILELIST_TAGS_OFFSET);
        EXPECT_EQ(header->fl_Length, FILELIST_TAGS_OFFSET + 2 * sizeof(TagItem) + 7);
    }
}

TEST_F(Messages, LookingLeavesTheMessageAndItsDataLastsUntilTheNextTake)
{
    OpenWindowGuard window(OpenWindowTagList(nullptr));
    TagItem tags[] = {{0x80050003u, 17}, {TagEnd, 0}};
    IDCMPMsg notify = message_of(window.get(), IDCMP_AttrNotify, 0);
    notify.im_Address = reinterpret_cast<uintptr_t>(tags);
    PutMsg(&notify);
    put(window.get(), IDCMP_CloseRequest, 0);

    IDCMPMsg first{};
    IDCMPMsg again{};
    // A class of 0 matches any message, and a last argument of 0 leaves the message queued.
    // Looking twice therefore gives the same first message both times.
    ASSERT_EQ(PeekMsg(&first, window.get(), 0, 0), 1);
    ASSERT_EQ(PeekMsg(&again, window.get(), 0, 0), 1);
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0) << "the same message twice";
    EXPECT_EQ(first.im_Class, IDCMP_AttrNotify);
    // Selecting by class skips the AttrNotify ahead of it. Both messages still stay queued, which
    // the two GetMsg calls below rely on.
    EXPECT_EQ(PeekMsg(&again, window.get(), IDCMP_CloseRequest, 0), 1) << "by class";
    EXPECT_EQ(again.im_Class, IDCMP_CloseRequest);

    IDCMPMsg taken{};
    GetMsg(&taken, window.get());
    ASSERT_EQ(taken.im_Class, IDCMP_AttrNotify);
    // GetMsg hands out the queue's own copy of the tag list, not the poster's array.
    EXPECT_NE(taken.im_Address, reinterpret_cast<uintptr_t>(tags));
    EXPECT_EQ(GetTagData(0x80050003u, 0, reinterpret_cast<TagItem*>(taken.im_Address)), 17u)
        << "valid until the next take";
    // The current thread both posted and took this message.
    EXPECT_EQ(taken.im_Thread, GetCurrentThreadId());
    GetMsg(&taken, window.get());
    EXPECT_EQ(taken.im_Class, IDCMP_CloseRequest);
    // A last argument of 1 removes what it finds. With both messages taken, the look finds nothing
    // and returns 0.
    EXPECT_EQ(PeekMsg(&taken, window.get(), 0, 1), 0);
}

// The main thread posts code 1 with no window. The other thread then posts code 2 and takes with
// no window. It must get its own newer message and not the older one from the main thread, and
// that older one must be left for the main thread alone.
TEST_F(Messages, AReaderWithoutAWindowSeesOnlyWhatItsThreadPosted)
{
    put(nullptr, IDCMP_CloseRequest, 1);
    IDCMPMsg theirs{};
    std::thread other([&] {
        IDCMPMsg message{};
        message.im_Class = IDCMP_CloseRequest;
        message.im_Code = 2;
        PutMsg(&message);
        GetMsg(&theirs, nullptr);
    });
    // The join comes before the checks, so `theirs` is read only after the other thread has
    // written it.
    other.join();
    EXPECT_EQ(theirs.im_Code, 2u);
    EXPECT_NE(theirs.im_Thread, GetCurrentThreadId());
    IDCMPMsg mine{};
    ASSERT_EQ(PeekMsg(&mine, nullptr, 0, 1), 1);
    EXPECT_EQ(mine.im_Code, 1u);
    EXPECT_EQ(PeekMsg(&mine, nullptr, 0, 1), 0);
}

// Records each hook call's window and mask. `answer` is what the hook returns, and it decides
// whether the wait ends.
struct HookLog {
    std::vector<std::pair<void*, uintptr_t>> calls;
    uintptr_t answer = 0;
};

// h_Data carries the HookLog. The third argument arrives as a pointer but holds the class mask, so
// it is stored as an integer.
uintptr_t log_wait(Hook* hook, void* window, void* mask)
{
    auto& log = *reinterpret_cast<HookLog*>(hook->h_Data);
    log.calls.emplace_back(window, reinterpret_cast<uintptr_t>(mask));
    return log.answer;
}

TEST_F(Messages, WaitingAsksItsHookBeforeEachLook)
{
    OpenWindowGuard window(OpenWindowTagList(nullptr));
    put(window.get(), IDCMP_CloseRequest, 0);
    HookLog log;
    Hook hook{};
    hook.h_Entry = log_wait;
    hook.h_Data = reinterpret_cast<uintptr_t>(&log);

    log.answer = 1;
    // The hook is asked before the first look. A nonzero answer ends the wait with 0 even though a
    // matching close request is already queued.
    EXPECT_EQ(WaitMsg(window.get(), IDCMP_CloseRequest, &hook), 0) << "the hook ends the wait";
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].first, window.get());
    EXPECT_EQ(log.calls[0].second, IDCMP_CloseRequest);
    log.answer = 0;
    // With the hook answering 0, the look happens, finds the queued close request and returns 1.
    EXPECT_EQ(WaitMsg(window.get(), IDCMP_CloseRequest, &hook), 1);
    EXPECT_EQ(pending_of(window.get()).size(), 1u) << "left queued";
    // Mask 0 and no hook: any class matches and no hook is called.
    EXPECT_EQ(WaitMsg(window.get(), 0, nullptr), 1);
}

// A quit message is no message of the library: a wait for the window's next message goes
// on past it, sleeping until the platform has its next message (a thread timer's, whose
// procedure queues the window's close request), and ends with the window's message.
Window*& window_of_the_timer()
{
    // A timer procedure gets no data pointer of its own, so the window it posts for is kept here.
    static Window* window = nullptr;
    return window;
}

void queue_close_request(HWND /*window*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/)
{
    // The timer is killed before anything is posted, so its procedure runs once.
    KillTimer(nullptr, id);
    IDCMPMsg message{};
    message.im_Class = IDCMP_CloseRequest;
    message.im_Window = window_of_the_timer();
    PutMsg(&message);
}

TEST_F(Messages, TakingGoesOnPastAQuitMessage)
{
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_CloseRequest, TagEnd));
    window_of_the_timer() = window.get();
    // The quit is queued before GetMsg starts, so GetMsg meets it before the timer's message,
    // which comes about 10 ms later.
    PostQuitMessage(5);
    // A thread timer with no window: SetTimer returns the id it chose, or 0 when it fails.
    ASSERT_NE(SetTimer(nullptr, 0, 10, queue_close_request), 0u);
    IDCMPMsg message{};
    GetMsg(&message, window.get());
    EXPECT_EQ(message.im_Class, IDCMP_CloseRequest);
    EXPECT_EQ(message.im_Window, window.get());
}

// Nor for a wait or a look: the paints and the timers' ticks, which the platform hands out
// after a quit, still come, the wait (or a loop of looks) ends with the window's refresh or
// tick, and the quit stays for the thread's own loop, once. Each look moves the test clock
// on, so that the window's timer falls due; the looks are counted, and a wait that turns on
// the spot ends at the bound.
constexpr int kLookBound = 1000;

// h_Data points at an int that counts looks. Each look moves the test clock on by 20 ms so that
// due timers fire. The wait ends on the 1001st look.
uintptr_t count_look(Hook* hook, void* /*window*/, void* /*mask*/)
{
    int& looks = *reinterpret_cast<int*>(hook->h_Data);
    ++looks;
    platform::test::AdvanceClock(20);
    return looks > kLookBound ? 1 : 0;
}

// The ways of waiting for the window's message of the class: true when it came.
bool wait_with_wait_msg(Window* window, uint32_t awaited)
{
    int looks = 0;
    Hook hook{};
    hook.h_Entry = count_look;
    hook.h_Data = reinterpret_cast<uintptr_t>(&looks);
    // WaitMsg leaves the message queued, so exactly one pending message means the awaited message
    // came and nothing else came with it.
    return WaitMsg(window, awaited, &hook) == 1 && pending_of(window).size() == 1;
}

bool look_with_peek_msg(Window* window, uint32_t awaited)
{
    // Up to 1001 removing looks for the awaited class, with the clock moved on between them.
    for (int looks = 0; looks <= kLookBound; ++looks) {
        IDCMPMsg message{};
        if (PeekMsg(&message, window, awaited, 1) != 0)
            return message.im_Class == awaited;
        platform::test::AdvanceClock(20);
    }
    return false;
}

bool dispatch_with_process_msgs(Window* window, uint32_t awaited)
{
    for (int looks = 0; looks <= kLookBound; ++looks) {
        // Dispatches the platform's messages. Once anything is queued for the window, the row
        // passes only if that is the awaited message alone.
        ProcessMsgs();
        if (const std::vector<IDCMPMsg> pending = pending_of(window); !pending.empty())
            return pending.size() == 1 && pending[0].im_Class == awaited;
        platform::test::AdvanceClock(20);
    }
    return false;
}

// GetMsg has no hook to move the clock while it waits: the tick falls due before it begins.
bool take_with_get_msg(Window* window, uint32_t awaited)
{
    platform::test::AdvanceClock(20);
    // Starts zeroed, so a GetMsg that ends without a message leaves class 0 and fails the check.
    IDCMPMsg message{};
    GetMsg(&message, window);
    return message.im_Class == awaited;
}

// A timed requester waits for its own window's ticks; its looks are counted too, and one
// that outlives the bound is closed.
bool wait_in_a_timed_requester(Window* /*window*/, uint32_t /*awaited*/)
{
    int looks = 0;
    // The hook counts each look the requester makes. Past the bound it sends WM_CLOSE to the
    // requester window and returns; otherwise it moves the clock on.
    osmark_testing_requester_hook(
        [](Window* requester, void* data) {
            if (++*static_cast<int*>(data) > kLookBound) {
                SendMessageW(requester->win_Handle, WM_CLOSE, 0, 0);
                return;
            }
            platform::test::AdvanceClock(20);
        },
        &looks);
    const int32_t answer = TimedEasyRequest(nullptr, 3, "Wait", "Soon", "Ok");
    // The hook is cleared before returning, so no later requester calls it with a pointer to this
    // function's local `looks`.
    osmark_testing_requester_hook(nullptr, nullptr);
    // The look count tells a requester that ended within the bound from one closed at the bound.
    return answer == 0 && looks <= kLookBound;
}

void make_refresh_due(Window* window)
{
    // Makes a paint due for the window, which the wait should turn into IDCMP_Refresh.
    RefreshWindowArea(window, nullptr, 0);
}

// The active window's interval timer ticks.
void make_tick_due(Window* window)
{
    // SendMessageW delivers at once, so the window is active before the quit is posted.
    SendMessageW(window->win_Handle, WM_ACTIVATE, WA_ACTIVE, 0);
}

TEST_F(Messages, WaitingGoesOnPastAQuitMessageAndLeavesItForTheThreadsLoop)
{
    // `make_due` makes the awaited message due, and `wait` is one of the ways of waiting above.
    struct Row {
        const char* what;
        uint32_t awaited;
        void (*make_due)(Window* window);
        bool (*wait)(Window* window, uint32_t awaited);
    };
    const Row rows[] = {
        {"WaitMsg, a refresh", IDCMP_Refresh, make_refresh_due, wait_with_wait_msg},
        {"WaitMsg, a tick", IDCMP_Tick, make_tick_due, wait_with_wait_msg},
        {"PeekMsg, a refresh", IDCMP_Refresh, make_refresh_due, look_with_peek_msg},
        {"PeekMsg, a tick", IDCMP_Tick, make_tick_due, look_with_peek_msg},
        {"ProcessMsgs, a refresh", IDCMP_Refresh, make_refresh_due, dispatch_with_process_msgs},
        {"ProcessMsgs, a tick", IDCMP_Tick, make_tick_due, dispatch_with_process_msgs},
        {"GetMsg, a refresh", IDCMP_Refresh, make_refresh_due, take_with_get_msg},
        {"GetMsg, a tick", IDCMP_Tick, make_tick_due, take_with_get_msg},
        {"TimedEasyRequest, its ticks", IDCMP_Tick, make_tick_due, wait_in_a_timed_requester},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The window takes only the awaited class.
        OpenWindowGuard window(OpenWindow(WA_IDCMP, row.awaited, TagEnd));
        ASSERT_NE(window.get(), nullptr);
        WindowVisibleState(window.get(), WINDOW_SHOW);
        // Showing the window brings its own messages. They are dispatched and drained, so the wait
        // can succeed only on the message that make_due makes due after this.
        ProcessMsgs();
        drain();
        row.make_due(window.get());
        PostQuitMessage(7);
        EXPECT_TRUE(row.wait(window.get(), row.awaited));
        MSG quit{};
        // PM_REMOVE takes the quit out. The second look then checks that it was put back once and
        // not twice.
        const BOOL kept = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        EXPECT_NE(kept, FALSE) << "the quit is kept";
        if (kept != FALSE) {
            EXPECT_EQ(quit.wParam, 7u);
        }
        EXPECT_EQ(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE), FALSE)
            << "and put back once";
        // Clears what the row left before the window guard closes the window and the next row
        // opens another.
        drain();
    }
}

// A wait on a window that what the wait dispatches closes: the window's filter closes it as
// it hears the close request, and, in half the rows, opens the next window, which with the
// sanitizer's quarantine off takes the closed one's address. No message of the closed
// window can come any more: the wait ends with none. A wait that went on would go on for
// ever; a timer at the hang bound then hands it a message at the closed window's address,
// so that the test fails there rather than hanging.
struct ClosingWait {
    Window* window = nullptr;
    bool reopen = false;
    Window* next = nullptr;
    bool bound_reached = false;
    bool closed = false;
    int hook_calls_after_close = 0;
};

ClosingWait& closing_wait()
{
    static ClosingWait current;
    return current;
}

// Filter: on a close request it closes the window from inside the dispatch and returns 1, which
// the sending test shows keeps the message from going further. Every other class returns 0 and
// passes on.
uintptr_t close_on_request(Window* window, IDCMPMsg* message)
{
    if (message->im_Class != IDCMP_CloseRequest)
        return 0;
    CloseWindow_(window);
    closing_wait().closed = true;
    if (closing_wait().reopen)
        closing_wait().next = OpenWindow(WA_IDCMP, IDCMP_CloseRequest, TagEnd);
    return 1;
}

// WaitMsg's hook: it reads the window it is handed, as a caller's hook may.
uintptr_t look_at_awaited_window(Hook* /*hook*/, void* object, void* /*message*/)
{
    if (closing_wait().closed)
        ++closing_wait().hook_calls_after_close;
    // The read is volatile so that it cannot be dropped, and a hook handed a closed window really
    // reads it.
    volatile uint32_t flags = static_cast<Window*>(object)->win_Flags;
    (void)flags;
    return 0;
}

// Runs only if the wait is still going at the hang bound. It records that, then posts a tick to
// the closed window's address, so a wait still on that address gets a message and returns.
void hang_bound_reached(HWND /*window*/, UINT /*message*/, UINT_PTR /*id*/, DWORD /*time*/)
{
    closing_wait().bound_reached = true;
    IDCMPMsg message{};
    message.im_Class = IDCMP_Tick;
    message.im_Window = closing_wait().window;
    PutMsg(&message);
}

TEST_F(Messages, WaitingOnAWindowThatACallBackClosesEnds)
{
    for (const bool get : {true, false}) {
        for (const bool reopen : {false, true}) {
            SCOPED_TRACE(std::string(get ? "GetMsg" : "WaitMsg") +
                         (reopen ? ", the next window opened" : ""));
            closing_wait() = ClosingWait{};
            closing_wait().reopen = reopen;
            Window* window =
                OpenWindow(WA_IDCMP, IDCMP_CloseRequest, WA_FilterFunc, close_on_request, TagEnd);
            ASSERT_NE(window, nullptr);
            closing_wait().window = window;
            // WM_CLOSE is posted rather than sent, so the close request, and with it the filter
            // that closes the window, is dispatched only inside the wait below.
            ASSERT_NE(PostMessageW(window->win_Handle, WM_CLOSE, 0, 0), FALSE);
            const UINT_PTR bound =
                SetTimer(nullptr, 0, test_support::kHangMilliseconds, hang_bound_reached);
            ASSERT_NE(bound, 0u);
            if (get) {
                // The message starts as mouse button code 7, so a GetMsg that ends with no message
                // is seen to clear it rather than leave it as it was.
                IDCMPMsg message = message_of(window, IDCMP_MouseButton, 7);
                GetMsg(&message, window);
                EXPECT_EQ(message.im_Class, 0u) << "no message";
                EXPECT_EQ(message.im_Window, nullptr);
            } else {
                Hook hook{{nullptr, nullptr}, look_at_awaited_window, nullptr, 0};
                // Mask 0 accepts any class. The result 0 means the wait ended without a message.
                EXPECT_EQ(WaitMsg(window, 0, &hook), 0);
                EXPECT_EQ(closing_wait().hook_calls_after_close, 0)
                    << "the hook was handed the closed window";
            }
            // The timer is killed before the checks, so it cannot fire during a later row.
            KillTimer(nullptr, bound);
            EXPECT_FALSE(closing_wait().bound_reached) << "the wait went on till the hang bound";
            if (reopen) {
                ASSERT_NE(closing_wait().next, nullptr);
                // The new window may have the closed one's address, and it must not have received
                // the close request or the bound's tick.
                EXPECT_TRUE(pending_of(closing_wait().next).empty());
                // Only the reopened window needs closing here. The first one was closed by the
                // filter.
                CloseWindow_(closing_wait().next);
            }
            drain();
        }
    }
}

TEST_F(Messages, AListThatCannotBeCopiedIsNotCarried)
{
    OpenWindowGuard window(OpenWindowTagList(nullptr));
    // Longer than the tag pool's puddles, so that its copy needs memory of its own.
    std::vector<TagItem> tags(1000, TagItem{0x80050003u, 17});
    // TagEnd ends the list after 1000 entries.
    tags.push_back(TagItem{TagEnd, 0});
    TagItem files[] = {{FILELIST_File, reinterpret_cast<uintptr_t>("/a")}, {TagEnd, 0}};
    struct Row {
        const char* what;
        uint32_t message_class;
        TagItem* list;
    };
    const Row rows[] = {
        {"a tag list", IDCMP_AttrNotify, tags.data()},
        {"a file list", IDCMP_FilesDropped, files},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IDCMPMsg message = message_of(window.get(), row.message_class, 1);
        message.im_Address = reinterpret_cast<uintptr_t>(row.list);
        // Allocation failures are on only around PutMsg and are switched off before anything else
        // runs.
        osmark_testing_fail_allocations(0, 1000);
        PutMsg(&message);
        osmark_testing_fail_allocations(0, 0);
        const std::vector<IDCMPMsg> pending = pending_of(window.get());
        ASSERT_EQ(pending.size(), 1u) << "queued all the same";
        EXPECT_EQ(pending[0].im_Address, 0u) << "without the poster's data";
        drain();
    }
}

TEST_F(Messages, SendingGoesToTheFilterThenTheMessageFunctionThenTheQueue)
{
    // Static because captureless lambdas, which are needed to pass the callbacks as function
    // pointers, cannot capture. It is cleared so that a repeated run starts empty.
    static std::vector<std::string> seen;
    seen.clear();
    const auto filter = [](Window*, IDCMPMsg* message) -> uintptr_t {
        seen.push_back("filter");
        return message->im_Code == 1 ? 1 : 0;
    };
    const auto function = [](Window*, IDCMPMsg*) -> uintptr_t {
        seen.push_back("function");
        return 0;
    };
    OpenWindowGuard filtered(OpenWindow(WA_FilterFunc, static_cast<WindowMessageFunc>(filter),
                                        WA_MessageFunc, static_cast<WindowMessageFunc>(function)));
    OpenWindowGuard plain(OpenWindowTagList(nullptr));
    IDCMPMsg taken = message_of(filtered.get(), IDCMP_CloseRequest, 1);
    // The filter returns 1 for code 1, so this message never reaches the message function.
    SendMsg(filtered.get(), &taken);
    IDCMPMsg passed = message_of(filtered.get(), IDCMP_CloseRequest, 2);
    // Code 2 gets 0 from the filter and goes on to the message function. That function's 0 still
    // queues nothing for this window.
    SendMsg(filtered.get(), &passed);
    EXPECT_EQ(seen, (std::vector<std::string>{"filter", "filter", "function"}));
    // SendMsg writes the sending thread into the caller's own message.
    EXPECT_EQ(passed.im_Thread, GetCurrentThreadId());
    EXPECT_TRUE(pending_of(filtered.get()).empty());
    IDCMPMsg queued = message_of(plain.get(), IDCMP_CloseRequest, 3);
    // A window without the two functions gets the message queued.
    SendMsg(plain.get(), &queued);
    EXPECT_EQ(pending_of(plain.get()).size(), 1u);
    // A null window or a null message is ignored, and the queue stays at one message.
    SendMsg(nullptr, &queued);
    SendMsg(plain.get(), nullptr);
    EXPECT_EQ(pending_of(plain.get()).size(), 1u);
}

TEST_F(Messages, TakingAResizeLaysTheWindowsCustomGadgetsOut)
{
    Gadget gadget = window_test::custom_gadget(0, 0, 10, 10);
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &gadget));
    window_test::gadget_calls().clear();
    struct Row {
        const char* what;
        uint32_t message_class;
        uint32_t code;
        size_t layouts;
    };
    const Row rows[] = {
        {"resized", IDCMP_Resized, 0, 1},
        {"window changed: resized", IDCMP_WindowChanged, WINDOWCHANGE_RESIZED, 1},
        {"window changed: moved", IDCMP_WindowChanged, WINDOWCHANGE_MOVED, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The log is cleared for each row, so only the calls caused by this row's put and take are
        // counted.
        window_test::gadget_calls().clear();
        put(window.get(), row.message_class, row.code);
        IDCMPMsg message{};
        GetMsg(&message, window.get());
        ASSERT_EQ(window_test::gadget_calls().size(), row.layouts);
        if (row.layouts == 1) {
            EXPECT_EQ(window_test::gadget_calls()[0].method, GM_LAYOUT);
            // A word of 0 marks the layout as not the initial one.
            EXPECT_EQ(window_test::gadget_calls()[0].word, 0u) << "not initial";
            EXPECT_EQ(window_test::gadget_calls()[0].context.gc_Window, window.get());
        }
    }
}

TEST_F(Messages, ModifyIDCMPTakesDroppedFilesWithTheirClass)
{
    OpenWindowGuard window(OpenWindowTagList(nullptr));
    const char* names[] = {"/a.dxf"};
    // Opened with no tags, the window does not accept dropped files, so the drop is refused.
    EXPECT_FALSE(platform_drop_files_for_testing(window->win_Handle, POINT{1, 1}, names, 1));
    // ModifyIDCMP replaces the flags as a whole, as the next check shows. It returns 1 for a
    // window and 0 for null.
    EXPECT_EQ(ModifyIDCMP(window.get(), IDCMP_FilesDropped | IDCMP_CloseRequest), 1);
    EXPECT_EQ(window->win_IDCMPFlags, IDCMP_FilesDropped | IDCMP_CloseRequest);
    EXPECT_TRUE(platform_drop_files_for_testing(window->win_Handle, POINT{1, 1}, names, 1));
    // Dispatches the accepted drop, so it is handled before the flags change again.
    ProcessMsgs();
    EXPECT_EQ(ModifyIDCMP(window.get(), 0), 1);
    EXPECT_FALSE(platform_drop_files_for_testing(window->win_Handle, POINT{1, 1}, names, 1));
    EXPECT_EQ(ModifyIDCMP(nullptr, 0), 0);
}

TEST_F(Messages, QualifiersFollowTheKeysAndButtonsHeld)
{
    struct Row {
        const char* what;
        int key;
        uint32_t qualifiers;
    };
    const Row rows[] = {
        {"shift", VK_SHIFT, QUALIFIER_SHIFT},
        {"control", VK_CONTROL, QUALIFIER_CONTROL},
        {"alt", VK_MENU, QUALIFIER_ALT},
        {"left button", VK_LBUTTON, QUALIFIER_LEFTBUTTON},
        {"middle button", VK_MBUTTON, QUALIFIER_MIDDLEBUTTON},
        {"right button", VK_RBUTTON, QUALIFIER_RIGHTBUTTON},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        platform::test::SetKeyState(row.key, true);
        // Lock bits are masked out because they follow the machine's lock state, not the key the
        // row presses.
        EXPECT_EQ(GetKeyQualifiers() &
                      ~(QUALIFIER_NUMLOCK | QUALIFIER_CAPSLOCK | QUALIFIER_SCROLLLOCK),
                  row.qualifiers);
        platform::test::SetKeyState(row.key, false);
    }
    // The caps lock state is read first, so the check holds whichever state it started in.
    const uint32_t caps = GetKeyQualifiers() & QUALIFIER_CAPSLOCK;
    platform::test::SetKeyState(VK_CAPITAL, true);
    platform::test::SetKeyState(VK_CAPITAL, false);
    EXPECT_EQ(GetKeyQualifiers() & QUALIFIER_CAPSLOCK, caps ^ QUALIFIER_CAPSLOCK)
        << "a lock toggles with each press";
}

TEST_F(Messages, WalkingVisitsThePendingMessagesOldestFirst)
{
    // Both messages are posted with no window, so the walk sees them in the order they were
    // posted.
    put(nullptr, IDCMP_CloseRequest, 1);
    put(nullptr, IDCMP_MouseButton, 2);
    std::vector<uint32_t> codes;
    WalkMsgs(
        [](IDCMPMsg* message, void* data) {
            static_cast<std::vector<uint32_t>*>(data)->push_back(message->im_Code);
            return 1;
        },
        &codes);
    EXPECT_EQ(codes, (std::vector<uint32_t>{1, 2})) << "answers are not read";
    // A null callback is accepted.
    WalkMsgs(nullptr, nullptr);
}

}

}
