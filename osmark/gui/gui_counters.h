// The seam counters of osmark/testing.h: calls of the windows' services that tests
// count (RefreshAllWindows, PeekMsg, ProcessMsgs), counted where the calls are made.
#ifndef OSMARK_GUI_GUI_COUNTERS_H
#define OSMARK_GUI_GUI_COUNTERS_H

namespace osmark {

enum class GuiCall {
    RefreshAllWindows,
    PeekMsg,
    ProcessMsgs
};

// Counts one call; from any thread.
void count_gui_call(GuiCall call) noexcept;

}

#endif
