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

// Readers may ask from several threads at once: the counters and the last requester
// are kept under one lock.
constinit std::mutex g_lock;
OsmarkGuiCounters g_counters = {};
// Below -2: no scripted answer.
constexpr int32_t kNoScriptedAnswer = -3;
int32_t g_scripted_answer = kNoScriptedAnswer;
char g_last_requester_title[256] = "";
// As large as the requester's own text buffer.
char g_last_requester_body[4096] = "";
char g_last_requester_buttons[256] = "";
OsmarkRequesterHook g_requester_hook = nullptr;
void* g_requester_hook_data = nullptr;
OsmarkGuiThreadHook g_gui_thread_hook = nullptr;
void* g_gui_thread_hook_data = nullptr;

// Written at start-up, before the library can have started a thread, and at shut-down;
// read by every checked entry on whatever thread it runs.
constinit std::atomic<pthread_t> g_gui_thread{};

void copy_text(char* target, size_t size, const char* text)
{
    std::snprintf(target, size, "%s", text != nullptr ? text : "");
}

}

namespace osmark {

void count_gui_call(GuiCall call) noexcept
{
    const std::lock_guard lock(g_lock);
    switch (call) {
    case GuiCall::RefreshAllWindows:
        ++g_counters.refresh_all_windows;
        break;
    case GuiCall::PeekMsg:
        ++g_counters.peek_msg;
        break;
    case GuiCall::ProcessMsgs:
        ++g_counters.process_msgs;
        break;
    }
}

void note_requester(const char* title, const char* body, const char* buttons) noexcept
{
    const std::lock_guard lock(g_lock);
    ++g_counters.easy_request;
    copy_text(g_last_requester_title, sizeof g_last_requester_title, title);
    copy_text(g_last_requester_body, sizeof g_last_requester_body, body);
    copy_text(g_last_requester_buttons, sizeof g_last_requester_buttons, buttons);
}

void claim_gui_thread() noexcept
{
    g_gui_thread.store(pthread_self(), std::memory_order_relaxed);
}

bool on_gui_thread() noexcept
{
    return pthread_equal(pthread_self(), g_gui_thread.load(std::memory_order_relaxed)) != 0;
}

void report_off_gui_thread(const char* function) noexcept
{
    OsmarkGuiThreadHook hook = nullptr;
    void* data = nullptr;
    {
        const std::lock_guard lock(g_lock);
        hook = g_gui_thread_hook;
        data = g_gui_thread_hook_data;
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
    const std::lock_guard lock(g_lock);
    return {g_scripted_answer > kNoScriptedAnswer, g_scripted_answer, g_requester_hook,
            g_requester_hook_data};
}

}

extern "C" {

uint32_t osmark_count_gadget_change(uint32_t change) noexcept
{
    const std::lock_guard lock(g_lock);
    ++g_counters.broadcast_gadget_change;
    g_counters.last_gadget_change = change;
    return 0;
}

OSMARK_TESTING_API void osmark_testing_gui_counters(OsmarkGuiCounters* counters) noexcept
{
    const std::lock_guard lock(g_lock);
    if (counters != nullptr)
        *counters = g_counters;
}

OSMARK_TESTING_API void osmark_testing_script_requester(int32_t answer) noexcept
{
    const std::lock_guard lock(g_lock);
    g_scripted_answer = answer;
}

OSMARK_TESTING_API void osmark_testing_requester_hook(OsmarkRequesterHook hook, void* data) noexcept
{
    const std::lock_guard lock(g_lock);
    g_requester_hook = hook;
    g_requester_hook_data = data;
}

OSMARK_TESTING_API void osmark_testing_gui_thread_hook(OsmarkGuiThreadHook hook,
                                                       void* data) noexcept
{
    const std::lock_guard lock(g_lock);
    g_gui_thread_hook = hook;
    g_gui_thread_hook_data = data;
}

OSMARK_TESTING_API const char* osmark_testing_last_requester_body(void) noexcept
{
    return g_last_requester_body;
}

OSMARK_TESTING_API const char* osmark_testing_last_requester_title(void) noexcept
{
    return g_last_requester_title;
}

OSMARK_TESTING_API const char* osmark_testing_last_requester_buttons(void) noexcept
{
    return g_last_requester_buttons;
}
}
