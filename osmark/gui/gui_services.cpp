// The seams of Osmark's windows and graphics that tests read and set
// (osmark/testing.h): the counters of the services the core calls, the requesters'
// last texts, scripted answer and test hook; and the GUI thread with the check of its
// rule (gui/gui_thread.h).

#include "osmark/gui_services.h"

#include "gui/gui_counters.h"
#include "gui/gui_thread.h"
#include "osmark/testing.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Below -2: no scripted answer.
constexpr int32_t kNoScriptedAnswer = -3;

// What tests read and set: the counters, the last requester's texts (the body as large
// as the requester's own text buffer), the scripted answer and the hooks. Any thread may
// ask or count at once: everything here is kept under the lock.
struct TestSeams {
    std::mutex lock;
    OsmarkGuiCounters counters;
    int32_t scripted_answer;
    char last_requester_title[256];
    char last_requester_body[4096];
    char last_requester_buttons[256];
    OsmarkRequesterHook requester_hook;
    void* requester_hook_data;
    OsmarkGuiThreadHook gui_thread_hook;
    void* gui_thread_hook_data;
};

TestSeams& seams()
{
    constinit static TestSeams state{{}, {},      kNoScriptedAnswer, "",      "",
                                     "", nullptr, nullptr,           nullptr, nullptr};
    return state;
}

// The GUI thread. Written at start-up, before the library can have started a thread, and
// at shut-down; read by every checked entry on whatever thread it runs, so atomic.
struct GuiThread {
    std::atomic<pthread_t> id;
};

GuiThread& gui_thread()
{
    constinit static GuiThread thread{};
    return thread;
}

void copy_text(char* target, size_t size, const char* text)
{
    std::snprintf(target, size, "%s", text != nullptr ? text : "");
}

}

namespace osmark {

void count_gui_call(GuiCall call) noexcept
{
    const std::lock_guard lock(seams().lock);
    switch (call) {
    case GuiCall::RefreshAllWindows:
        ++seams().counters.refresh_all_windows;
        break;
    case GuiCall::PeekMsg:
        ++seams().counters.peek_msg;
        break;
    case GuiCall::ProcessMsgs:
        ++seams().counters.process_msgs;
        break;
    }
}

void note_requester(const char* title, const char* body, const char* buttons) noexcept
{
    const std::lock_guard lock(seams().lock);
    ++seams().counters.easy_request;
    copy_text(seams().last_requester_title, sizeof seams().last_requester_title, title);
    copy_text(seams().last_requester_body, sizeof seams().last_requester_body, body);
    copy_text(seams().last_requester_buttons, sizeof seams().last_requester_buttons, buttons);
}

void claim_gui_thread() noexcept
{
    gui_thread().id.store(pthread_self(), std::memory_order_relaxed);
}

bool on_gui_thread() noexcept
{
    return pthread_equal(pthread_self(), gui_thread().id.load(std::memory_order_relaxed)) != 0;
}

void report_off_gui_thread(const char* function) noexcept
{
    OsmarkGuiThreadHook hook = nullptr;
    void* data = nullptr;
    {
        const std::lock_guard lock(seams().lock);
        hook = seams().gui_thread_hook;
        data = seams().gui_thread_hook_data;
    }
    if (hook != nullptr) {
        hook(function, data);
        return;
    }
    std::fprintf(stderr, "Osmark: %s called off the GUI thread\n", function);
    std::abort();
}

RequesterSeam requester_seam() noexcept
{
    const std::lock_guard lock(seams().lock);
    return {seams().scripted_answer > kNoScriptedAnswer, seams().scripted_answer,
            seams().requester_hook, seams().requester_hook_data};
}

}

extern "C" {

uint32_t osmark_count_gadget_change(uint32_t change) noexcept
{
    const std::lock_guard lock(seams().lock);
    ++seams().counters.broadcast_gadget_change;
    seams().counters.last_gadget_change = change;
    return 0;
}

OSMARK_TESTING_API void osmark_testing_gui_counters(OsmarkGuiCounters* counters) noexcept
{
    const std::lock_guard lock(seams().lock);
    if (counters != nullptr)
        *counters = seams().counters;
}

OSMARK_TESTING_API void osmark_testing_script_requester(int32_t answer) noexcept
{
    const std::lock_guard lock(seams().lock);
    seams().scripted_answer = answer;
}

OSMARK_TESTING_API void osmark_testing_requester_hook(OsmarkRequesterHook hook, void* data) noexcept
{
    const std::lock_guard lock(seams().lock);
    seams().requester_hook = hook;
    seams().requester_hook_data = data;
}

OSMARK_TESTING_API void osmark_testing_gui_thread_hook(OsmarkGuiThreadHook hook,
                                                       void* data) noexcept
{
    const std::lock_guard lock(seams().lock);
    seams().gui_thread_hook = hook;
    seams().gui_thread_hook_data = data;
}

OSMARK_TESTING_API const char* osmark_testing_last_requester_body(void) noexcept
{
    return seams().last_requester_body;
}

OSMARK_TESTING_API const char* osmark_testing_last_requester_title(void) noexcept
{
    return seams().last_requester_title;
}

OSMARK_TESTING_API const char* osmark_testing_last_requester_buttons(void) noexcept
{
    return seams().last_requester_buttons;
}
}
