// The OS handler on bitmap ports: shared pens, dashed lines, exclusive-or fills, arcs,
// clipping and the pixels that reach the bitmap.

#include "osmark/bitmaps.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"
#include "platform/gdi.h"
#include "platform/gdi_support.h"
#include "platform/system_metrics.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace gdi_handler_tests {

namespace {

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kRed = 0x0000FF;

// A bitmap port over a new white bitmap; the bitmap is read after the port is freed.
struct BitmapPort {
    BitMap* bitmap;
    RastPort* rp;
    BitmapPort(int32_t width, int32_t height) : bitmap(AllocBitMap(width, height, nullptr))
    {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                SetBitMapPixel(bitmap, x, y, kWhite);
        }
        rp = AllocBitMapRastPort(bitmap);
    }
    ~BitmapPort()
    {
        FreeBitMapRastPort(rp);
        FreeBitMap(bitmap);
    }
    BitmapPort(const BitmapPort&) = delete;
    BitmapPort& operator=(const BitmapPort&) = delete;
    Colour at(int32_t x, int32_t y)
    {
        FlushRastPort(rp);
        return GetBitMapPixel(bitmap, x, y);
    }
    std::string row(int32_t y, int32_t width)
    {
        std::string text;
        for (int32_t x = 0; x < width; ++x) {
            const Colour c = at(x, y);
            text += c == kWhite ? '.' : c == 0 ? '#' : c == kRed ? 'r' : '?';
        }
        return text;
    }
};

}

TEST(GdiHandler, PortsWithOneAPenShareAGdiPenUntilBothAreFreed)
{
    BitMap* first_map = AllocBitMap(4, 4, nullptr);
    BitMap* second_map = AllocBitMap(4, 4, nullptr);
    RastPort* first = AllocBitMapRastPort(first_map);
    RastPort* second = AllocBitMapRastPort(second_map);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    SetAPen(first, 0x123456);
    SetAPen(second, 0x123456);
    HGDIOBJ pen = GetCurrentObject(GetRPHandle(first), OBJ_PEN);
    EXPECT_EQ(GetCurrentObject(GetRPHandle(second), OBJ_PEN), pen);
    LOGPEN record{};
    ASSERT_EQ(GetObjectA(pen, sizeof record, &record), static_cast<int>(sizeof record));
    EXPECT_EQ(record.lopnColor, 0x123456u);
    FreeBitMapRastPort(first);
    EXPECT_EQ(GetObjectA(pen, sizeof record, &record), static_cast<int>(sizeof record));
    FreeBitMapRastPort(second);
    EXPECT_EQ(GetObjectA(pen, sizeof record, &record), 0);
    FreeBitMap(first_map);
    FreeBitMap(second_map);
}

TEST(GdiHandler, PortsFreeEveryObjectTheyMade)
{
    const size_t before = platform_gdi_object_count();
    {
        BitmapPort port(8, 8);
        SetAPen(port.rp, 0x00ABCD);
        SetBPen(port.rp, 0x00DCBA);
        const RectangleBox box{0, 0, 4, 4};
        AreaRect(port.rp, &box);
        RectFill(port.rp, &box, 0x010203);
    }
    EXPECT_EQ(platform_gdi_object_count(), before);
}

TEST(GdiHandler, LinePatternDrawsFourOnFourOff)
{
    BitmapPort port(16, 2);
    SetABDrMd(port.rp, 0, kRed, -2);
    SetDrPt(port.rp, 0xF0F0F0F0u);
    Move(port.rp, 0, 0);
    Draw(port.rp, 16, 0);
    EXPECT_EQ(port.row(0, 16), "####rrrr####rrrr");
    SetDrMd(port.rp, -1);
    SetDrPt(port.rp, 0xF0F0F0F0u);
    Move(port.rp, 0, 1);
    Draw(port.rp, 16, 1);
    EXPECT_EQ(port.row(1, 16), "####....####....");
}

namespace {

// What the unclipped dashed walk paints: every point of LineDDA takes the pattern bit at
// the position (set: A pen '#', clear: B pen 'r' in opaque mode), the position moving on
// by one per point from one segment to the next. Points off the picture are dropped.
struct DashReference {
    std::vector<std::string> rows;
    uint32_t pattern;
    uint32_t position = 0;
    RECT visible;

    void segment(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        LineDDA(
            x0, y0, x1, y1,
            [](int x, int y, LPARAM data) {
                auto& self = *reinterpret_cast<DashReference*>(data);
                const uint32_t byte = (self.pattern >> (8 * (self.position / 8))) & 0xFFu;
                const bool set = ((byte >> (7 - self.position % 8)) & 1u) != 0;
                if (x >= self.visible.left && x < self.visible.right && y >= self.visible.top &&
                    y < self.visible.bottom)
                    self.rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = set ? '#' : 'r';
                self.position = (self.position + 1) % 32;
            },
            reinterpret_cast<LPARAM>(this));
    }
};

}

TEST(GdiHandler, DashedLinesClippedToThePortDrawTheWalksPixels)
{
    // Polylines on a 12 x 8 port that start off it, in every octant, with the pattern
    // position carried over from segments that never reach the port; some within a clip.
    struct Case {
        const char* what;
        std::vector<int32_t> points;
        uint32_t pattern;
        RectangleBox clip; // empty: no clip
    };
    const Case cases[] = {
        {"shallow, left to right", {-40, -3, 30, 6}, 0xF0F0F0F0u, {}},
        {"shallow, right to left", {50, 9, -20, 1}, 0xF0F0F0F0u, {}},
        {"steep, downwards", {-5, -60, 9, 20}, 0x0F3355CCu, {}},
        {"steep, upwards", {14, 45, 2, -30}, 0x0F3355CCu, {}},
        {"diagonal both ways", {-10, -10, 20, 20, 40, -20}, 0x12345678u, {}},
        {"horizontal and vertical", {-100, 4, 100, 4, 7, -50, 7, 50}, 0xAAAA0F0Fu, {}},
        {"segments off the port move the phase",
         {-90, -9, -20, -9, -13, 2, 25, 3},
         0x0000FFFFu,
         {}},
        {"a line that misses the port", {-30, 12, 40, 30, -5, 3, 20, 3}, 0xF0F0F0F0u, {}},
        {"within a clip", {-40, -3, 30, 6, 5, -20, 9, 30}, 0xE0E0E0E0u, {3, 2, 9, 6}},
    };
    constexpr int32_t kWidth = 12;
    constexpr int32_t kHeight = 8;
    for (const Case& c : cases) {
        BitmapPort port(kWidth, kHeight);
        SetABDrMd(port.rp, 0, kRed, -2);
        const bool clipped = c.clip.x1 > c.clip.x0;
        if (clipped)
            PushClipRect(port.rp, &c.clip, RegionOpIntersection);
        SetDrPt(port.rp, c.pattern);
        DashReference expected{std::vector<std::string>(kHeight, std::string(kWidth, '.')),
                               c.pattern, 0,
                               clipped ? RECT{c.clip.x0, c.clip.y0, c.clip.x1, c.clip.y1}
                                       : RECT{0, 0, kWidth, kHeight}};
        Move(port.rp, c.points[0], c.points[1]);
        for (size_t i = 2; i + 1 < c.points.size(); i += 2) {
            Draw(port.rp, c.points[i], c.points[i + 1]);
            expected.segment(c.points[i - 2], c.points[i - 1], c.points[i], c.points[i + 1]);
        }
        EXPECT_EQ(port.rp->rp_LinePtrnPos, expected.position) << c.what;
        std::vector<std::string> rows;
        for (int32_t y = 0; y < kHeight; ++y)
            rows.push_back(port.row(y, kWidth));
        EXPECT_EQ(rows, expected.rows) << c.what;
    }
}

TEST(GdiHandler, FarCoordinatesDrawWhatFits)
{
    // Sums of far coordinates (a box's right edge less one, a corner's width, an arc's
    // far corner, a fill's width) stay in range: what lies on the port is drawn.
    BitmapPort outline(6, 4);
    const RectangleBox far_left{3, 2, INT_MIN, INT_MIN};
    DrawRect(outline.rp, &far_left);
    EXPECT_EQ(outline.row(0, 6), "...#..");
    EXPECT_EQ(outline.row(2, 6), "####..");
    EXPECT_EQ(outline.row(3, 6), "......");

    BitmapPort inverted(6, 2);
    SetDrMd(inverted.rp, -3);
    const RectangleBox everything{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    RectFill(inverted.rp, &everything, 0xFFFFFF);
    EXPECT_EQ(inverted.row(0, 6), "######");
    EXPECT_EQ(inverted.row(1, 6), "######");

    BitmapPort curves(6, 6);
    SetBPen(curves.rp, 0);
    AreaRectRound(curves.rp, 0, 0, 6, 6, INT_MAX, INT_MAX);
    DrawArc(curves.rp, INT_MAX - 4, 0, 100, 100, 0, 9000);
    DrawArc(curves.rp, INT_MAX - 4, 0, INT_MAX, INT_MAX, 0, 36000);
    AreaArc(curves.rp, INT_MIN, INT_MIN, INT_MAX, -INT_MAX, 4500, 9000);
    EXPECT_EQ(curves.at(3, 3), 0u) << "the round rectangle's inside";
}

TEST(GdiHandler, ExclusiveOrFillTwiceRestores)
{
    BitmapPort port(6, 6);
    SetRPPixel(port.rp, 2, 2, 0x345678);
    const RectangleBox box{1, 1, 5, 5};
    SetDrMd(port.rp, -3);
    RectFill(port.rp, &box, 0x00FF00);
    EXPECT_NE(port.at(1, 1), kWhite);
    RectFill(port.rp, &box, 0x00FF00);
    EXPECT_EQ(port.at(1, 1), kWhite);
    EXPECT_EQ(port.at(2, 2), 0x345678u);
}

TEST(GdiHandler, ArcsAndFullEllipses)
{
    BitmapPort port(21, 21);
    SetAPen(port.rp, 0);
    // Start 0, sweep 90 degrees in a 20 x 20 box: counter-clockwise from the right-hand
    // point to the top point.
    DrawArc(port.rp, 0, 0, 20, 20, 0, 9000);
    FlushRastPort(port.rp);
    int32_t left = 21;
    int32_t bottom = 0;
    for (int32_t y = 0; y < 21; ++y) {
        for (int32_t x = 0; x < 21; ++x) {
            if (GetBitMapPixel(port.bitmap, x, y) == 0) {
                left = std::min(left, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_GE(left, 9);
    EXPECT_LE(bottom, 11);
    // Sweeps of whole turns draw the whole ellipse; width 0 draws nothing.
    BitmapPort full(21, 21);
    DrawArc(full.rp, 0, 0, 20, 20, 4500, -72000);
    EXPECT_EQ(full.at(0, 10), 0u);
    EXPECT_EQ(full.at(19, 10), 0u);
    BitmapPort none(21, 21);
    DrawArc(none.rp, 0, 0, 0, 20, 0, 36000);
    EXPECT_EQ(none.row(10, 21), std::string(21, '.'));
}

TEST(GdiHandler, ClipLevelsReachTheDevice)
{
    BitmapPort port(10, 4);
    const RectangleBox inside{2, 0, 5, 4};
    PushClipRect(port.rp, &inside, RegionOpIntersection);
    const RectangleBox all{0, 0, 10, 4};
    RectFill(port.rp, &all, 0);
    EXPECT_EQ(port.row(0, 10), "..###.....");
    RectangleBox area{};
    EXPECT_EQ(GetClipArea(port.rp, &area), 1);
    EXPECT_EQ(area.x0, 2);
    PopClipRegion(port.rp);
    RectFill(port.rp, &all, kRed);
    EXPECT_EQ(port.row(1, 10), "rrrrrrrrrr");
    // An intersection that empties the level: nothing drawable, the area the whole port.
    const RectangleBox away{20, 20, 30, 30};
    PushClipRect(port.rp, &away, RegionOpIntersection);
    EXPECT_EQ(GetClipArea(port.rp, &area), 1);
    EXPECT_EQ(area.x1, 10);
    RectFill(port.rp, &all, 0);
    EXPECT_EQ(port.row(1, 10), "rrrrrrrrrr");
}

// A clip that an intersection empties lets nothing through wherever the port's origin
// lies, also where the origin moves the port's area off the device; pushed and popped
// levels around it still clip as they did.
TEST(GdiHandler, AnEmptiedClipDrawsNothingAtAnyOrigin)
{
    constexpr int32_t kWidth = 20;
    const struct {
        int32_t x;
        int32_t y;
    } origins[] = {{0, 0},    {5, 0},   {-3, 0}, {19, 0}, {20, 0}, {100, 0},
                   {-100, 0}, {-20, 0}, {0, 1},  {0, -1}, {7, -30}};
    for (const auto& origin : origins) {
        SCOPED_TRACE("origin " + std::to_string(origin.x) + ", " + std::to_string(origin.y));
        BitmapPort port(kWidth, 1);
        SetRastPortOrigin(port.rp, origin.x, origin.y);
        // Boxes of port coordinates over the bitmap's columns.
        const auto columns = [&](int32_t first, int32_t end) {
            return RectangleBox{first - origin.x, -origin.y, end - origin.x, 1 - origin.y};
        };
        const RectangleBox all = columns(0, kWidth);
        const RectangleBox two_to_four = columns(2, 5);
        PushClipRect(port.rp, &two_to_four, RegionOpIntersection);
        RectFill(port.rp, &all, kRed);
        ASSERT_EQ(port.row(0, kWidth), "..rrr...............");
        const RectangleBox ten_to_twelve = columns(10, 13);
        EXPECT_EQ(InstallClipRect(port.rp, &ten_to_twelve, RegionOpIntersection), 0);
        RectFill(port.rp, &all, 0);
        EXPECT_EQ(port.row(0, kWidth), "..rrr...............") << "the emptied clip";
        // A level pushed on the empty one is empty too; popping it keeps the empty one.
        PushClipRect(port.rp, &all, RegionOpIntersection);
        RectFill(port.rp, &all, 0);
        PopClipRegion(port.rp);
        RectFill(port.rp, &all, 0);
        EXPECT_EQ(port.row(0, kWidth), "..rrr...............") << "a level on the emptied clip";
        // Without a clip the whole port is drawable again.
        PopClipRegion(port.rp);
        RectFill(port.rp, &all, 0);
        EXPECT_EQ(port.row(0, kWidth), std::string(kWidth, '#')) << "no clip";
    }
}

TEST(GdiHandler, ColourToRgbResolvesSystemColours)
{
    EXPECT_EQ(ColourToRGB(0x123456), 0x123456u);
    EXPECT_EQ(ColourToRGB(static_cast<int32_t>(0x80000005u)), GetSysColor(5));
    BitmapPort port(2, 1);
    SetRPPixel(port.rp, 0, 0, 0x80000005u);
    EXPECT_EQ(port.at(0, 0), GetSysColor(5));
    EXPECT_EQ(GetRPPixel(port.rp, 5, 5), ColourNone);
}

}
