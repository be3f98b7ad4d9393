// The main window's placement as the settings file keeps it, and the rules that keep the
// window on the desktop.
//
// The settings file is a text file that users edit by hand: its numbers may be anything a
// 32-bit integer holds. The rules work in 64 bits, so that a rectangle far beyond the
// desktop is brought onto it instead of overflowing on the way.
#ifndef VISTREL_UNITS_WINDOW_PLACEMENT_H
#define VISTREL_UNITS_WINDOW_PLACEMENT_H

#include "framework/types.h"

#include <QtCore/QString>

namespace fw {
class TIniFile;
}

namespace vistrel {

// A window's rectangle as its left and top corner and its size, in pixels.
struct TWindowBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TWindowBounds&) const = default;
};

// What the settings keep: the restored rectangle and the state (0 normal, 1 minimised,
// 2 maximised; other values are kept as read).
struct TWindowPlacement {
    TWindowBounds Bounds;
    int WinState = 0;
};

// Reads "Left", "Top", "Width", "Height" and "WinState" of "Display Management". A key that is missing or no
// integer gives its default: 0 for the corner and the state, DefaultWidth and
// DefaultHeight for the size, which a width or height of 0 or less gives too (such a
// window could not be seen).
TWindowPlacement ReadWindowPlacement(const fw::TIniFile& Settings, int DefaultWidth,
                                     int DefaultHeight);

// Keeps a window on a desktop of DesktopWidth by DesktopHeight pixels. Frame is the
// window manager's frame around the window (its thickness on each side: Left, Top, Right,
// Bottom), which lies outside the window's bounds and is kept on the desktop with it. On
// the framed rectangle, in this order:
//  - a left edge before the desktop or within 10 pixels of its right end goes to 0;
//  - a top edge before the desktop or within 10 pixels of its bottom goes to 0; when the
//    top stays, a window wider than the desktop becomes 50 pixels narrower than it;
//  - a window higher than the desktop becomes 50 pixels lower than it;
//  - a window reaching past the right or the bottom end is cut there.
TWindowBounds FitToDesktop(const TWindowBounds& Bounds, int DesktopWidth, int DesktopHeight,
                           const fw::TRect& Frame);

}

#endif
