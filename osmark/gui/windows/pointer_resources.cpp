// The library's own cursor resources: 32 by 32 one-bit cursors drawn here and registered
// with the platform under the library's module, so that they load as any module's
// cursor resources do.
//
// Each is drawn as black strokes; a white rim around them keeps them visible on dark
// ground. The cross-hair with a circle inverts the screen instead, without a rim.

#include "gui/windows/pointer_resources.h"

#include "osmark/library.h"
#include "platform/user_cursors.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kSide = 32;
constexpr int kStride = kSide / 8; // whole 16-bit words: 32 pixels are 4 bytes

enum class Ink : uint8_t {
    None,
    Black,
    Invert
};

class Canvas {
public:
    void dot(int x, int y, Ink ink = Ink::Black)
    {
        if (x >= 0 && x < kSide && y >= 0 && y < kSide)
            m_ink[static_cast<size_t>(y * kSide + x)] = ink;
    }
    void hline(int x0, int x1, int y, Ink ink = Ink::Black)
    {
        for (int x = x0; x <= x1; ++x)
            dot(x, y, ink);
    }
    void vline(int x, int y0, int y1, Ink ink = Ink::Black)
    {
        for (int y = y0; y <= y1; ++y)
            dot(x, y, ink);
    }
    void box(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            hline(x0, x1, y);
    }
    // A solid arrow head with its point at (x, y), pointing along (dx, dy) (one of the
    // four directions), size pixels deep.
    void head(int x, int y, int dx, int dy, int size)
    {
        for (int step = 0; step < size; ++step) {
            const int cx = x - dx * step;
            const int cy = y - dy * step;
            if (dx != 0)
                vline(cx, cy - step, cy + step);
            else
                hline(cx - step, cx + step, cy);
        }
    }
    void circle(int cx, int cy, int radius, Ink ink)
    {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (std::abs(d - radius * radius) <= radius)
                    dot(x, y, ink);
            }
        }
    }

    // The planes of the picture: black strokes with a white rim one pixel wide around
    // them, inverting strokes as they are, the rest transparent.
    void planes(uint8_t* and_plane, uint8_t* xor_plane) const
    {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const Ink ink = at(x, y);
                const bool black = ink == Ink::Black;
                const bool invert = ink == Ink::Invert;
                const bool rim = ink == Ink::None && next_to_black(x, y);
                const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
                uint8_t& and_byte = and_plane[y * kStride + x / 8];
                uint8_t& xor_byte = xor_plane[y * kStride + x / 8];
                if (!black && !rim)
                    and_byte |= bit;
                if (rim || invert)
                    xor_byte |= bit;
            }
        }
    }

private:
    Ink at(int x, int y) const
    {
        if (x < 0 || x >= kSide || y < 0 || y >= kSide)
            return Ink::None;
        return m_ink[static_cast<size_t>(y * kSide + x)];
    }
    bool next_to_black(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (at(x + dx, y + dy) == Ink::Black)
                    return true;
            }
        }
        return false;
    }

    std::array<Ink, kSide * kSide> m_ink{};
};

// Two lines (or one thick bar) across the middle at x = 15, with arrows to both sides;
// vertical turns it round for a split of panes one above the other.
Canvas split(bool vertical, bool thick_bar)
{
    Canvas canvas;
    const auto hline = [&](int x0, int x1, int y) {
        vertical ? canvas.vline(y, x0, x1) : canvas.hline(x0, x1, y);
    };
    const auto vline = [&](int x, int y0, int y1) {
        vertical ? canvas.hline(y0, y1, x) : canvas.vline(x, y0, y1);
    };
    if (thick_bar) {
        for (int x = 13; x <= 17; ++x)
            vline(x, 6, 24);
    } else {
        vline(13, 6, 24);
        vline(17, 6, 24);
    }
    hline(5, 11, 15);
    hline(19, 25, 15);
    if (vertical) {
        canvas.head(15, 4, 0, -1, 4);
        canvas.head(15, 26, 0, 1, 4);
    } else {
        canvas.head(4, 15, -1, 0, 4);
        canvas.head(26, 15, 1, 0, 4);
    }
    return canvas;
}

// A double arrow with a bar at its start: left and right through (10, 8), or up and
// down through (8, 10).
Canvas bar_arrow(bool vertical)
{
    Canvas canvas;
    if (vertical) {
        canvas.hline(3, 13, 1);
        canvas.vline(8, 3, 19);
        canvas.head(8, 3, 0, -1, 4);
        canvas.head(8, 19, 0, 1, 4);
    } else {
        canvas.vline(1, 3, 13);
        canvas.hline(3, 19, 8);
        canvas.head(3, 8, -1, 0, 4);
        canvas.head(19, 8, 1, 0, 4);
    }
    return canvas;
}

// Arrows to the four sides of (cx, cy), each reach pixels long; gap pixels around the
// centre left out (a hollow centre).
Canvas four_way(int cx, int cy, int reach, int gap)
{
    Canvas canvas;
    canvas.hline(cx - reach, cx - gap, cy);
    canvas.hline(cx + gap, cx + reach, cy);
    canvas.vline(cx, cy - reach, cy - gap);
    canvas.vline(cx, cy + gap, cy + reach);
    canvas.head(cx - reach, cy, -1, 0, 4);
    canvas.head(cx + reach, cy, 1, 0, 4);
    canvas.head(cx, cy - reach, 0, -1, 4);
    canvas.head(cx, cy + reach, 0, 1, 4);
    return canvas;
}

Canvas cross_hair(bool circled)
{
    Canvas canvas;
    const Ink ink = circled ? Ink::Invert : Ink::Black;
    canvas.hline(0, 18, 9, ink);
    canvas.vline(9, 0, 18, ink);
    if (circled)
        canvas.circle(9, 9, 6, Ink::Invert);
    return canvas;
}

// A hand: the palm, and the fingers up (open), folded (closed) or the first alone
// (pointing, from its tip at (1, 0)).
Canvas hand(int fingers_up)
{
    Canvas canvas;
    if (fingers_up == 1) {
        canvas.box(0, 0, 2, 10);
        canvas.box(0, 10, 10, 20);
        canvas.box(3, 8, 10, 10);
        return canvas;
    }
    canvas.box(2, 8, 13, 18);
    if (fingers_up == 4) {
        for (const int x : {2, 5, 8, 11})
            canvas.box(x, 1, x + 1, 8);
        canvas.box(14, 9, 16, 12); // the thumb
    } else {
        for (const int x : {2, 5, 8, 11})
            canvas.box(x, 5, x + 1, 8);
    }
    return canvas;
}

struct Resource {
    uint32_t id;
    int hot_x;
    int hot_y;
    Canvas (*draw)();
};

constexpr Resource kResources[] = {
    {101, 15, 15, [] { return split(false, false); }},
    {102, 15, 14, [] { return split(true, false); }},
    {103, 10, 8, [] { return bar_arrow(false); }},
    {104, 8, 10, [] { return bar_arrow(true); }},
    {105, 11, 11, [] { return four_way(11, 11, 10, 3); }},
    {106, 15, 15, [] { return split(false, true); }},
    {107, 15, 15, [] { return split(true, true); }},
    {109, 15, 15, [] { return four_way(15, 15, 13, 0); }},
    {112, 9, 9, [] { return cross_hair(true); }},
    {113, 7, 10, [] { return hand(0); }},
    {114, 1, 0, [] { return hand(1); }},
    {115, 9, 9, [] { return cross_hair(false); }},
    {116, 7, 10, [] { return hand(4); }},
};

}

namespace osmark {

void register_pointer_resources() noexcept
{
    for (const Resource& resource : kResources) {
        uint8_t and_plane[kStride * kSide] = {};
        uint8_t xor_plane[kStride * kSide] = {};
        resource.draw().planes(and_plane, xor_plane);
        // A resource that cannot be registered loads as the arrow.
        (void)platform_register_cursor(Instance, resource.id, resource.hot_x, resource.hot_y, kSide,
                                       kSide, and_plane, xor_plane);
    }
}

}
