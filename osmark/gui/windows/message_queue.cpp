// The message queue: 100 static records on a free and a pending list, posting with
// merging of position-like messages, taking per window or per thread while the
// platform's message loop keeps running, and the data (tag lists, file lists) that
// queued messages own.

#include "gui/gui_counters.h"
#include "gui/gui_thread.h"
#include "gui/windows/windows_internal.h"
#include "osmark/exit_list.h"
#include "osmark/library.h"
#include "osmark/lists.h"
#include "osmark/locks.h"
#include "osmark/memory.h"
#include "osmark/gui_services.h"
#include "platform/shell_api.h"
#include "platform/sync.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr size_t kRecordCount = 100;

// The queue. Every record is on exactly one of the two lists; the lists and the data
// of the last message handed out (freed when the next one is taken, so that a caller can
// read it until then) are touched only under the library lock (Forbid), since any thread
// posts and takes messages. ready is set once, at start-up before any other thread, and
// read without the lock.
struct MessageQueue {
    IDCMPMsg records[kRecordCount];
    List free;
    List pending;
    bool ready;
    TagItem* handed_tags;
    void* handed_files;
};

MessageQueue& message_queue()
{
    constinit static MessageQueue messages{};
    return messages;
}

Node* node_of(IDCMPMsg* record)
{
    return reinterpret_cast<Node*>(record);
}

IDCMPMsg* record_of(Node* node)
{
    return reinterpret_cast<IDCMPMsg*>(node);
}

// Holds the library lock for a scope.
class ForbidScope {
public:
    ForbidScope() { Forbid(); }
    ~ForbidScope() { Permit(); }
    ForbidScope(const ForbidScope&) = delete;
    ForbidScope& operator=(const ForbidScope&) = delete;
};

constexpr uint32_t kMergedClasses = IDCMP_Resized | IDCMP_Refresh | IDCMP_MouseMoved |
                                    IDCMP_WindowChanged | IDCMP_SystemChange | IDCMP_HelpRequest |
                                    IDCMP_Tick | IDCMP_Reserved;

void* file_list_block(uintptr_t address)
{
    return reinterpret_cast<char*>(address) - FILELIST_TAGS_OFFSET;
}

// Frees what a queued record owns. Under the lock.
void free_data(IDCMPMsg& record)
{
    if (record.im_Address == 0)
        return;
    if (record.im_Class == IDCMP_AttrNotify)
        FreeTagItems(reinterpret_cast<TagItem*>(record.im_Address));
    else if (record.im_Class == IDCMP_FilesDropped)
        FreeVec(file_list_block(record.im_Address));
    record.im_Address = 0;
}

// Gives the record copies of the data its address points at. A copy that cannot be
// made leaves the address 0: a queued message never points at its poster's data.
void copy_data(IDCMPMsg& record)
{
    if (record.im_Address == 0)
        return;
    if (record.im_Class == IDCMP_AttrNotify) {
        record.im_Address = reinterpret_cast<uintptr_t>(
            CloneTagItems(reinterpret_cast<TagItem*>(record.im_Address)));
    } else if (record.im_Class == IDCMP_FilesDropped) {
        record.im_Address = reinterpret_cast<uintptr_t>(
            osmark::windows::copy_file_list(reinterpret_cast<const TagItem*>(record.im_Address)));
    }
}

// Copies a caller's message into a record, keeping the record's own words as asked.
void copy_into(IDCMPMsg& record, const IDCMPMsg& message)
{
    IDCMPMsg* const successor = record.im_Succ;
    IDCMPMsg* const predecessor = record.im_Pred;
    std::memcpy(&record, &message, sizeof record);
    record.im_Succ = successor;
    record.im_Pred = predecessor;
}

bool is_merged(uint32_t message_class)
{
    return (message_class & kMergedClasses) != 0 && (message_class & (message_class - 1)) == 0;
}

// Whether the record is one the reader asks for. Under the lock.
bool matches(const IDCMPMsg& record, const Window* window, uint32_t thread, uint32_t mask)
{
    if (window != nullptr ? record.im_Window != window : record.im_Thread != thread)
        return false;
    return mask == 0 || (record.im_Class & mask) != 0;
}

// The oldest pending record the reader asks for, or NULL. Under the lock.
IDCMPMsg* find_pending(const Window* window, uint32_t mask)
{
    const uint32_t thread = GetCurrentThreadId();
    for (Node* node = message_queue().pending.lh_Head; node->ln_Succ != nullptr;
         node = node->ln_Succ) {
        if (matches(*record_of(node), window, thread, mask))
            return record_of(node);
    }
    return nullptr;
}

void free_handed_data()
{
    MessageQueue& queue = message_queue();
    FreeTagItems(queue.handed_tags);
    queue.handed_tags = nullptr;
    FreeVec(queue.handed_files);
    queue.handed_files = nullptr;
}

// Steps 3 to 5 of taking a record: copy it out, keep its data for the caller until the
// next take, lay out the gadgets of a resized window, and free the record. Under the
// lock.
void hand_out(IDCMPMsg& record, IDCMPMsg* message)
{
    MessageQueue& queue = message_queue();
    if (message != nullptr)
        std::memcpy(message, &record, sizeof record);
    if (record.im_Address != 0) {
        if (record.im_Class == IDCMP_AttrNotify)
            queue.handed_tags = reinterpret_cast<TagItem*>(record.im_Address);
        else if (record.im_Class == IDCMP_FilesDropped)
            queue.handed_files = file_list_block(record.im_Address);
    }
    const bool resized =
        record.im_Class == IDCMP_Resized ||
        (record.im_Class == IDCMP_WindowChanged && record.im_Code == WINDOWCHANGE_RESIZED);
    if (resized && IsWindowValid(record.im_Window) != 0)
        osmark::windows::lay_out_gadgets(record.im_Window, record.im_Window->win_FirstGadget, 0);
    record.im_Address = 0;
    Remove(node_of(&record));
    AddHead(&queue.free, node_of(&record));
}

// A window that a wait is for: once it is closed (by what the wait dispatches, or before
// the wait began) no message of it comes any more, and the wait ends; a window closed
// meanwhile is known as closed whatever is opened at its address after it. Only the GUI
// thread, which owns the windows, closes them from what it dispatches, and only it may
// watch them: another thread's wait goes on as before.
class AwaitedWindow {
public:
    explicit AwaitedWindow(const Window* window)
    {
        if (window != nullptr && osmark::on_gui_thread())
            m_watch.emplace(window);
    }
    // Whether messages of the window may still come.
    bool may_send() const { return !m_watch.has_value() || m_watch->open(); }

private:
    std::optional<osmark::windows::CloseWatch> m_watch;
};

// A quit message met by a look or a wait of the library's: held aside while the call
// lasts, and put back for the thread's own loop, once, as it ends. The platform hands a
// quit out before the paints and the timers' ticks: put back at once, it would stand in
// front of them again at every look, and a wait for a refresh or a tick, or a loop of
// looks for one, would turn on the spot for good.
class HeldQuit {
public:
    HeldQuit() = default;
    ~HeldQuit()
    {
        if (m_held)
            PostQuitMessage(m_code);
    }
    HeldQuit(const HeldQuit&) = delete;
    HeldQuit& operator=(const HeldQuit&) = delete;

    void hold(WPARAM code)
    {
        m_held = true;
        m_code = static_cast<int>(code);
    }

    // Takes platform messages of the thread without waiting, holding a quit, and
    // dispatches the first other one; false when none is waiting.
    bool dispatch_one()
    {
        MSG platform_message{};
        while (PeekMessageW(&platform_message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (platform_message.message == WM_QUIT) {
                hold(platform_message.wParam);
                continue;
            }
            TranslateMessage(&platform_message);
            DispatchMessageW(&platform_message);
            return true;
        }
        return false;
    }

    // Dispatches every platform message of the thread waiting now; a quit is held.
    void dispatch_waiting()
    {
        while (dispatch_one()) {
        }
    }

private:
    bool m_held = false;
    int m_code = 0;
};

// After a quit message, which a wait for the library's messages does not take for one:
// whether the thread's queue may still get a message. Waits, as the platform's wait for
// a message would have, until one is there; false when the queue was taken down (code
// that runs at exit after the thread's own clean-up), where none can come any more.
bool more_may_come()
{
    MSG platform_message{};
    return PeekMessageW(&platform_message, nullptr, 0, 0, PM_NOREMOVE) != FALSE ||
           WaitMessage() != FALSE;
}

void clean_up_msgs()
{
    const ForbidScope lock;
    free_handed_data();
    while (Node* node = RemHead(&message_queue().pending)) {
        free_data(*record_of(node));
        AddTail(&message_queue().free, node);
    }
}

}

namespace osmark::windows {

TagItem* make_file_list(const std::vector<const char*>& names)
{
    size_t size = FILELIST_TAGS_OFFSET + (names.size() + 1) * sizeof(TagItem);
    for (const char* name : names)
        size += std::strlen(name != nullptr ? name : "") + 1;
    // The block's length is a 32-bit word.
    if (size > UINT32_MAX)
        return nullptr;
    auto* block = static_cast<char*>(AllocVec(static_cast<uint32_t>(size)));
    if (block == nullptr)
        return nullptr;
    reinterpret_cast<FileListHeader*>(block)->fl_Length = static_cast<uint32_t>(size);
    auto* tags = reinterpret_cast<TagItem*>(block + FILELIST_TAGS_OFFSET);
    char* text = reinterpret_cast<char*>(tags + names.size() + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        const char* name = names[i] != nullptr ? names[i] : "";
        const size_t length = std::strlen(name) + 1;
        std::memcpy(text, name, length);
        tags[i] = TagItem{FILELIST_File, reinterpret_cast<uintptr_t>(text)};
        text += length;
    }
    tags[names.size()] = TagItem{TagEnd, 0};
    return tags;
}

TagItem* copy_file_list(const TagItem* list)
{
    try {
        std::vector<const char*> names;
        auto* cursor = const_cast<TagItem*>(list);
        while (const TagItem* item = NextTagItem(&cursor)) {
            if (item->ti_Tag == FILELIST_File)
                names.push_back(reinterpret_cast<const char*>(item->ti_Data));
        }
        return make_file_list(names);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void free_file_list(TagItem* list)
{
    if (list != nullptr)
        FreeVec(file_list_block(reinterpret_cast<uintptr_t>(list)));
}

Filtered filter_message(Window* window, IDCMPMsg* message)
{
    const WindowMessageFunc filter = window->win_FilterFunc;
    if (filter == nullptr)
        return Filtered::Passed;
    const CloseWatch watch(window);
    const uintptr_t answer = filter(window, message);
    if (watch.closed())
        return Filtered::WindowClosed;
    return answer != 0 ? Filtered::Taken : Filtered::Passed;
}

void drop_window_messages(const Window* window)
{
    // Windows open before the queue is made (the library's own, at start-up).
    if (!message_queue().ready)
        return;
    const ForbidScope lock;
    for (Node* node = message_queue().pending.lh_Head; node->ln_Succ != nullptr;) {
        Node* next = node->ln_Succ;
        IDCMPMsg& record = *record_of(node);
        if (record.im_Window == window) {
            free_data(record);
            Remove(node);
            AddHead(&message_queue().free, node);
        }
        node = next;
    }
}

}

extern "C" {

OSMARK_API void InitialiseMsgs(void) noexcept
{
    MessageQueue& queue = message_queue();
    {
        const ForbidScope lock;
        NewList(&queue.free);
        NewList(&queue.pending);
        for (IDCMPMsg& record : queue.records)
            AddTail(&queue.free, node_of(&record));
        queue.ready = true;
    }
    AddExitProc(&LibraryExitList, clean_up_msgs);
}

OSMARK_API void PutMsg(IDCMPMsg* message) noexcept
{
    MessageQueue& queue = message_queue();
    if (message == nullptr || !queue.ready)
        return;
    const ForbidScope lock;
    message->im_Thread = GetCurrentThreadId();
    if (is_merged(message->im_Class)) {
        for (Node* node = queue.pending.lh_Head; node->ln_Succ != nullptr; node = node->ln_Succ) {
            IDCMPMsg& found = *record_of(node);
            if (found.im_Class != message->im_Class || found.im_Code != message->im_Code ||
                found.im_Window != message->im_Window)
                continue;
            const uint32_t reserved = found.im_Reserved;
            const uint32_t thread = found.im_Thread;
            copy_into(found, *message);
            found.im_Reserved = reserved;
            found.im_Thread = thread;
            return;
        }
    }
    if (IsListEmpty(&queue.free)) {
        Node* oldest = RemHead(&queue.pending);
        free_data(*record_of(oldest));
        AddTail(&queue.free, oldest);
    }
    IDCMPMsg& record = *record_of(RemHead(&queue.free));
    copy_into(record, *message);
    copy_data(record);
    AddTail(&queue.pending, node_of(&record));
}

OSMARK_API void SendMsg(Window* window, IDCMPMsg* message) noexcept
{
    if (window == nullptr || message == nullptr)
        return;
    message->im_Thread = GetCurrentThreadId();
    using osmark::windows::Filtered;
    if (osmark::windows::filter_message(window, message) != Filtered::Passed)
        return;
    if (window->win_MessageFunc != nullptr) {
        window->win_MessageFunc(window, message);
        return;
    }
    PutMsg(message);
}

OSMARK_API void GetMsg(IDCMPMsg* message, Window* window) noexcept
{
    if (!message_queue().ready)
        return;
    {
        const ForbidScope lock;
        free_handed_data();
    }
    const AwaitedWindow awaited(window);
    // The wait goes on past a quit, which is left for the thread's own loop.
    HeldQuit quit;
    for (;;) {
        {
            const ForbidScope lock;
            if (IDCMPMsg* found = find_pending(window, 0); found != nullptr) {
                hand_out(*found, message);
                return;
            }
            // A closed window's wait ends with no message.
            if (!awaited.may_send()) {
                if (message != nullptr)
                    *message = IDCMPMsg{};
                return;
            }
        }
        // The lock is never held while waiting for the platform.
        MSG platform_message{};
        const BOOL got = GetMessageW(&platform_message, nullptr, 0, 0);
        if (got == 0 && !more_may_come()) {
            // The thread's queue was taken down (code at exit): no message can come.
            if (message != nullptr)
                *message = IDCMPMsg{};
            return;
        }
        if (got == 0)
            quit.hold(platform_message.wParam);
        if (got == 0 || got == -1)
            continue;
        TranslateMessage(&platform_message);
        DispatchMessageW(&platform_message);
    }
}

OSMARK_API int32_t PeekMsg(IDCMPMsg* message, Window* window, uint32_t class_mask,
                           int32_t remove) noexcept
{
    osmark::count_gui_call(osmark::GuiCall::PeekMsg);
    if (!message_queue().ready)
        return 0;
    if (remove != 0) {
        const ForbidScope lock;
        free_handed_data();
    }
    HeldQuit quit;
    for (;;) {
        {
            const ForbidScope lock;
            if (IDCMPMsg* found = find_pending(window, class_mask); found != nullptr) {
                if (remove == 0) {
                    if (message != nullptr)
                        std::memcpy(message, found, sizeof *found);
                } else {
                    hand_out(*found, message);
                }
                return 1;
            }
        }
        if (!quit.dispatch_one())
            return 0;
    }
}

OSMARK_API int32_t WaitMsg(Window* window, uint32_t class_mask, Hook* hook) noexcept
{
    if (!message_queue().ready)
        return 0;
    const AwaitedWindow awaited(window);
    HeldQuit quit;
    for (;;) {
        // The hook is not handed a window that what the wait dispatched closed.
        if (!awaited.may_send())
            return 0;
        if (hook != nullptr &&
            CallHookA(hook, window, reinterpret_cast<void*>(uintptr_t{class_mask})) != 0)
            return 0;
        {
            const ForbidScope lock;
            if (find_pending(window, class_mask) != nullptr)
                return 1;
            if (!awaited.may_send())
                return 0;
        }
        // The thread's queue was taken down (code at exit): no message can come.
        if (WaitMessage() == FALSE)
            return 0;
        quit.dispatch_waiting();
    }
}

OSMARK_API void WalkMsgs(WalkMsgsFunc function, void* data) noexcept
{
    if (function == nullptr || !message_queue().ready)
        return;
    const ForbidScope lock;
    for (Node* node = message_queue().pending.lh_Head; node->ln_Succ != nullptr;) {
        Node* next = node->ln_Succ;
        function(record_of(node), data);
        node = next;
    }
}

OSMARK_API int32_t ProcessMsgs(void) noexcept
{
    osmark::count_gui_call(osmark::GuiCall::ProcessMsgs);
    HeldQuit quit;
    quit.dispatch_waiting();
    return 0;
}

OSMARK_API int32_t ModifyIDCMP(Window* window, uint32_t classes) noexcept
{
    if (window == nullptr)
        return 0;
    window->win_IDCMPFlags = classes;
    if (window->win_Handle != nullptr)
        DragAcceptFiles(window->win_Handle, (classes & IDCMP_FilesDropped) != 0 ? TRUE : FALSE);
    return 1;
}

OSMARK_API uint32_t GetKeyQualifiers(void) noexcept
{
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    const auto toggled = [](int key) { return (GetKeyState(key) & 0x0001) != 0; };
    uint32_t qualifiers = 0;
    if (down(VK_SHIFT))
        qualifiers |= QUALIFIER_SHIFT;
    if (down(VK_CONTROL))
        qualifiers |= QUALIFIER_CONTROL;
    if (down(VK_MENU))
        qualifiers |= QUALIFIER_ALT;
    if (toggled(VK_NUMLOCK))
        qualifiers |= QUALIFIER_NUMLOCK;
    if (toggled(VK_CAPITAL))
        qualifiers |= QUALIFIER_CAPSLOCK;
    if (toggled(VK_SCROLL))
        qualifiers |= QUALIFIER_SCROLLLOCK;
    if (down(VK_LBUTTON))
        qualifiers |= QUALIFIER_LEFTBUTTON;
    if (down(VK_MBUTTON))
        qualifiers |= QUALIFIER_MIDDLEBUTTON;
    if (down(VK_RBUTTON))
        qualifiers |= QUALIFIER_RIGHTBUTTON;
    return qualifiers;
}
}
