// What the image class tests share: a white bitmap canvas with a raster port, bitmaps
// of one colour or of a colour per pixel, image objects that dispose of themselves and
// the draw messages.
#ifndef OSMARK_TESTS_IMAGE_TEST_SUPPORT_H
#define OSMARK_TESTS_IMAGE_TEST_SUPPORT_H

#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/images.h"
#include "osmark/raster_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace image_test_support {

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kRed = 0x0000FF;
constexpr Colour kGreen = 0x00FF00;
constexpr Colour kBlue = 0xFF0000;

struct BitMapDeleter {
    void operator()(BitMap* bitmap) const { FreeBitMap(bitmap); }
};
using BitMapPtr = std::unique_ptr<BitMap, BitMapDeleter>;

struct ObjectDeleter {
    void operator()(Object* object) const { DisposeObject(object); }
};
using ObjectPtr = std::unique_ptr<Object, ObjectDeleter>;

inline BitMapPtr solid_bitmap(int32_t width, int32_t height, Colour colour)
{
    std::vector<Colour> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    return BitMapPtr(AllocBitMap(width, height, pixels.data()));
}

// A colour that names its pixel and is none of the greys that button blits recolour.
inline Colour coded(int32_t x, int32_t y)
{
    return 0x100000u | (static_cast<uint32_t>(y + 1) << 8) | static_cast<uint32_t>(x + 1);
}

inline BitMapPtr coded_bitmap(int32_t width, int32_t height)
{
    std::vector<Colour> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(coded(x, y));
    return BitMapPtr(AllocBitMap(width, height, pixels.data()));
}

// A box as an array, so that tests compare and print it.
inline std::array<int32_t, 4> corners(const RectangleBox& box)
{
    return {box.x0, box.y0, box.x1, box.y1};
}

// A bitmap of one colour (white unless given) with a port that draws into it.
class Canvas {
public:
    Canvas(int32_t width, int32_t height, Colour background = kWhite)
        : m_bitmap(solid_bitmap(width, height, background)), m_background(background),
          m_width(width), m_height(height)
    {
        m_port = AllocBitMapRastPort(m_bitmap.get());
    }
    ~Canvas() { FreeBitMapRastPort(m_port); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    RastPort* port() const { return m_port; }
    Colour at(int32_t x, int32_t y) const
    {
        FlushRastPort(m_port);
        return GetBitMapPixel(m_bitmap.get(), x, y);
    }
    std::vector<Colour> pixels() const
    {
        FlushRastPort(m_port);
        std::vector<Colour> result;
        for (int32_t y = 0; y < m_height; ++y)
            for (int32_t x = 0; x < m_width; ++x)
                result.push_back(GetBitMapPixel(m_bitmap.get(), x, y));
        return result;
    }
    // Whether nothing has been drawn: every pixel has the background colour.
    bool blank() const
    {
        for (const Colour colour : pixels())
            if (colour != m_background)
                return false;
        return true;
    }
    // The smallest box {x0, y0, x1, y1} (exclusive ends) around the pixels that are not
    // of the background colour; all zeros when there are none.
    std::array<int32_t, 4> drawn_box() const
    {
        RectangleBox box{m_width, m_height, 0, 0};
        const std::vector<Colour> all = pixels();
        for (int32_t y = 0; y < m_height; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                if (all[static_cast<size_t>(y * m_width + x)] == m_background)
                    continue;
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
        }
        return box.x1 == 0 ? std::array<int32_t, 4>{0, 0, 0, 0} : corners(box);
    }

private:
    BitMapPtr m_bitmap;
    Colour m_background;
    RastPort* m_port = nullptr;
    int32_t m_width;
    int32_t m_height;
};

inline uintptr_t draw(Object* image, RastPort* port, int32_t x, int32_t y,
                      uintptr_t state = ImageStateNormal, int32_t look = 0)
{
    ImageDrawMsg message = {IM_DRAW, port, x, y, state, look, 0, 0};
    return DoMethodA(image, reinterpret_cast<Msg*>(&message));
}

inline uintptr_t draw_framed(Object* image, RastPort* port, int32_t x, int32_t y, int32_t width,
                             int32_t height, uintptr_t state = ImageStateNormal)
{
    ImageDrawMsg message = {IM_DRAWFRAME, port, x, y, state, 0, width, height};
    return DoMethodA(image, reinterpret_cast<Msg*>(&message));
}

inline uintptr_t attribute(Object* image, uint32_t tag)
{
    uintptr_t value = 0xDEAD;
    EXPECT_EQ(GetAttr(tag, image, &value), 1) << std::hex << tag;
    return value;
}

}

#endif
