// Arithmetic on window coordinates. Positions and sizes are 32-bit and callers may hand
// any value (a rectangle read from a hand-edited settings file, a point far off the
// screens): sums and differences are made in 64 bits and held to the 32-bit range, so
// that an edge or a point beyond either end of the range stops at that end.
#ifndef PLATFORM_USER_WINDOW_COORDINATES_H
#define PLATFORM_USER_WINDOW_COORDINATES_H

#include "platform/win_types.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::user {

constexpr int clamp_coordinate(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// a + b and a - b, held to the range.
constexpr int add_coordinates(int a, int b)
{
    return clamp_coordinate(int64_t{a} + b);
}
constexpr int subtract_coordinates(int a, int b)
{
    return clamp_coordinate(int64_t{a} - b);
}

// The extent from one edge to the other (to - from), held to the range; negative when
// the edges are the wrong way round.
constexpr int coordinate_span(int from, int to)
{
    return subtract_coordinates(to, from);
}

// The rectangle at (x, y) of cx by cy, a negative size taken as 0. Its right and
// bottom edges stop at the end of the range, so its width and height always fit.
constexpr RECT rect_at(int x, int y, int cx, int cy)
{
    return RECT{x, y, add_coordinates(x, std::max(cx, 0)), add_coordinates(y, std::max(cy, 0))};
}

}

#endif
