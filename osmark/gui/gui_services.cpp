// The services of Osmark's windows and graphics that the core relies on, where their
// own parts are not built yet: the notice to custom gadgets reaches none, and the
// requester, having no display, tells standard error and answers its last button. Also
// the seam counters that tests read (osmark/testing.h).

#include "osmark/gui_services.h"

#include "core/runtime/make_error.h"
#include "gui/gui_counters.h"
#include "osmark/format.h"
#include "osmark/memory.h"
#include "osmark/testing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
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
char g_last_requester_body[1024] = "";
char g_last_requester_buttons[256] = "";

int32_t count_buttons(const char* buttons)
{
    if (buttons == nullptr || buttons[0] == '\0')
        return 0;
    int32_t count = 1;
    for (const char* c = buttons; *c != '\0'; ++c) {
        if (*c == '|')
            ++count;
    }
    return count;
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

}

extern "C" {

uint32_t osmark_count_gadget_change(uint32_t change) noexcept
{
    const std::lock_guard lock(g_lock);
    ++g_counters.broadcast_gadget_change;
    g_counters.last_gadget_change = change;
    return 0;
}

OSMARK_API int32_t EasyRequest(struct Window* /*window*/, const char* title, const char* format,
                               const char* buttons, ...) noexcept
{
    const std::lock_guard lock(g_lock);
    ++g_counters.easy_request;
    if (format == nullptr || count_buttons(buttons) == 0)
        return osmark::make_error(-2);
    std::snprintf(g_last_requester_title, sizeof g_last_requester_title, "%s",
                  title != nullptr ? title : "");
    std::snprintf(g_last_requester_buttons, sizeof g_last_requester_buttons, "%s", buttons);
    // The arguments are C variable arguments, so the formatter reads each with the C
    // type of its conversion; the body is cut to the buffer and always terminated.
    struct BodyText {
        char* buffer;
        size_t count;
    } body{g_last_requester_body, 0};
    const PutCharFunc store = [](char character, void* data) {
        auto& text = *static_cast<BodyText*>(data);
        if (character != '\0' && text.count + 1 < sizeof g_last_requester_body)
            text.buffer[text.count++] = character;
    };
    va_list arguments;
    va_start(arguments, buttons);
    RawDoFmtVaList(store, &body, format, arguments);
    va_end(arguments);
    g_last_requester_body[body.count] = '\0';
    if (g_scripted_answer > kNoScriptedAnswer)
        return g_scripted_answer;
    std::fprintf(stderr, "%s: %s\n", title != nullptr ? title : "", g_last_requester_body);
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
