// The seams of Osmark's windows and graphics that tests read and set
// (osmark/testing.h): the counters of the services the core calls, and the requesters'
// last texts, scripted answer and test hook.

#include "osmark/gui_services.h"

#include "gui/gui_counters.h"
#include "osmark/testing.h"

#include <cstdio>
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
