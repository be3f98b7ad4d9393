// The seams of osmark/testing.h: calls of the windows' services that tests count
// (RefreshAllWindows, PeekMsg, ProcessMsgs), counted where the calls are made, and the
// requesters' seams.
#ifndef OSMARK_GUI_GUI_COUNTERS_H
#define OSMARK_GUI_GUI_COUNTERS_H

#include "osmark/testing.h"

#include <cstdint>

namespace osmark {

enum class GuiCall {
    RefreshAllWindows,
    PeekMsg,
    ProcessMsgs
};

// Counts one call; from any thread.
void count_gui_call(GuiCall call) noexcept;

// The requesters' seams: every requester notes its title, formatted body and button
// texts for tests to read, and asks whether a scripted answer or a test hook lets it
// run without a display.
void note_requester(const char* title, const char* body, const char* buttons) noexcept;
struct RequesterSeam {
    bool scripted;
    int32_t answer;
    OsmarkRequesterHook hook;
    void* hook_data;
};
RequesterSeam requester_seam() noexcept;

}

#endif
