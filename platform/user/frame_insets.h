// The non-client ring that the platform itself draws around a window's client area:
// WM_NCCALCSIZE's default handling takes it off, AdjustWindowRectEx adds it back.
#ifndef PLATFORM_USER_FRAME_INSETS_H
#define PLATFORM_USER_FRAME_INSETS_H

#include "platform/win_types.h"

namespace platform::user {

// The widths of the non-client ring on each side.
struct Insets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The ring of a window of these styles: a top-level window's caption and sizing frame
// are the window manager's and lie outside its rectangle; children and popups draw
// their borders, edges and scroll bars inside it.
Insets frame_insets(DWORD style, DWORD ex_style);

}

#endif
