// The picture of a cursor that the platform makes itself (from planes, a resource or a
// cursor file), as opposed to the window system's own cursors, whose pictures are not
// known here.
#ifndef PLATFORM_USER_CURSOR_PICTURE_H
#define PLATFORM_USER_CURSOR_PICTURE_H

#include "platform/gdi.h"

#include <QtGui/QImage>

#include <cstdint>
#include <vector>

namespace platform::user {

struct CursorPicture {
    int width = 0;
    int height = 0;
    POINT hot{0, 0};
    // One byte per pixel, rows top down. and_plane 1: the screen shows through (or, with
    // xor_plane 1, is inverted); with and_plane 0, xor_plane 1 is white and 0 black.
    std::vector<uint8_t> and_plane;
    std::vector<uint8_t> xor_plane;
    // A colour cursor's picture (ARGB32, transparent where and_plane says); null for a
    // monochrome cursor, which its two planes describe.
    QImage colour;

    bool is_monochrome() const { return colour.isNull(); }
};

}

#endif
