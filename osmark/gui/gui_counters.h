// The seam counters of osmark/testing.h: calls of the windows' services that tests
// count (RefreshAllWindows, PeekMsg, ProcessMsgs), counted where the calls are made.
#ifndef OSMARK_GUI_GUI_COUNTERS_H
#define OSMARK_GUI_GUI_COUNTERS_H

#include <cstdint>

namespace osmark {

enum class GuiCall {
    RefreshAllWindows,
    PeekMsg,
    ProcessMsgs
};

// Counts one call; from any thread.
void count_gui_call(GuiCall call) noexcept;
// Counts one notice to the custom gadgets and keeps its change code.
void count_gadget_change(uint32_t change) noexcept;

}

#endif
