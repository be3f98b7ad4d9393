/*
 * Reads the main window's saved rectangle and state from the settings and fits a framed rectangle
 * onto the desktop. All arithmetic runs in 64 bits, and each result is narrowed back to int.
 */
#include "units/window_placement.h"

#include "framework/inifiles.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vistrel {

namespace {

// A width of -5 with DefaultWidth 800 gives 800, and so does a width of 0.
int positive_or(int value, int fallback)
{
    return value > 0 ? value : fallback;
}

// A value outside int's range ends at the nearest bound instead of wrapping to the other sign.
int clamp_to_int(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

}

TWindowPlacement ReadWindowPlacement(const fw::TIniFile& Settings, int DefaultWidth,
                                     int DefaultHeight)
{
    const QString section = QStringLiteral("Display Management");
    TWindowPlacement placement;
    placement.Bounds.Left = Settings.ReadInteger(section, QStringLiteral("Left"), 0);
    placement.Bounds.Top = Settings.ReadInteger(section, QStringLiteral("Top"), 0);
    placement.Bounds.Width = positive_or(
        Settings.ReadInteger(section, QStringLiteral("Width"), DefaultWidth), DefaultWidth);
    placement.Bounds.Height = positive_or(
        Settings.ReadInteger(section, QStringLiteral("Height"), DefaultHeight), DefaultHeight);
    placement.WinState = Settings.ReadInteger(section, QStringLiteral("WinState"), 0);
    return placement;
}

TWindowBounds FitToDesktop(const TWindowBounds& Bounds, int DesktopWidth, int DesktopHeight,
                           const fw::TRect& Frame)
{
    // Every value below is a 32-bit value plus or minus a few others: 64 bits hold them.
    const int64_t desktop_width = DesktopWidth;
    const int64_t desktop_height = DesktopHeight;
    // The checks work on the framed rectangle. For Bounds {100, 50, 800, 600} and Frame {4, 30, 4,
    // 4}, left is 96, top 20, width 808 and height 634; the return takes the frame off again.
    int64_t left = int64_t{Bounds.Left} - Frame.Left;
    int64_t top = int64_t{Bounds.Top} - Frame.Top;
    int64_t width = int64_t{Bounds.Width} + Frame.Left + Frame.Right;
    int64_t height = int64_t{Bounds.Height} + Frame.Top + Frame.Bottom;
    // On a 1920-wide desktop a framed left of 1911 is at or past 1910, so it goes to 0, while 1909
    // stays.
    if (left < 0 || left >= desktop_width - 10)
        left = 0;
    if (top < 0 || top >= desktop_height - 10)
        top = 0;
    else if (width > desktop_width)
        width = desktop_width - 50;
    if (height > desktop_height)
        height = desktop_height - 50;
    // With a framed left of 1500 and width 808 on 1920 pixels, width becomes 420, so the frame's
    // right edge meets 1920; with a 4 + 4 frame the window itself is 412 wide.
    if (left + width > desktop_width)
        width = desktop_width - left;
    if (top + height > desktop_height)
        height = desktop_height - top;
    return TWindowBounds{clamp_to_int(left + Frame.Left), clamp_to_int(top + Frame.Top),
                         clamp_to_int(width - Frame.Left - Frame.Right),
                         clamp_to_int(height - Frame.Top - Frame.Bottom)};
}

}
