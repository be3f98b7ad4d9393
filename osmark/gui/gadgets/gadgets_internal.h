// What gadget help and image drawing give the window layer: the decision when a help
// message is due and the requesters' back-fill. All of it belongs to the GUI thread.
#ifndef OSMARK_GUI_GADGETS_GADGETS_INTERNAL_H
#define OSMARK_GUI_GADGETS_GADGETS_INTERNAL_H

#include "osmark/gadgets.h"
#include "osmark/hooks.h"
#include "osmark/windows.h"

#include <cstdint>

namespace osmark::gadgets {

// The timing of gadget help: what the mouse rests on and since when.
struct HelpState {
    void* object = nullptr; // the gadget or window under the mouse
    uint16_t code = 0;      // the help code a custom gadget answered
    bool shown = false;
    uint32_t time = 0; // of the last change, ms
    Window* window = nullptr;
};
// Whether a help message is due for the window at the time (ms); the state follows the
// mouse.
bool help_due(Window* window, uint32_t now, HelpState& state);

// The back-fill of requester windows: system colour 15.
Hook* requester_backfill_hook();

}

#endif
