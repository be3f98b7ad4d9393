// The DC calls are noexcept: without memory they refuse with their failure value and
// ERROR_NOT_ENOUGH_MEMORY and leave the DC as it was, but never end the process. The
// test program's operator new fails by Osmark's allocation countdown
// (test_support/allocation_failure.h).

#include "osmark/testing.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user_paint.h"
#include "test_support/allocation_failure.h"
#include "test_support/allocation_sweep.h"
#include "test_support/memory_surface.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace gdi_memory_tests {

namespace {

using gdi_test::kWhitePixel;
using gdi_test::MemorySurface;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr uint32_t kRedPixel = 0x00FF0000;

const test_support::SweepOptions kNewFails{test_support::NewFails::Yes};

// The surface cleared to white, filled red where the DC's clip lets it, as a picture:
// '#' red, '.' white.
std::string drawn_through(MemorySurface& surface)
{
    surface.fill(kWhitePixel);
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT all{-100, -100, 100, 100};
    FillRect(surface.dc(), &all, red);
    DeleteObject(red);
    std::string picture;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x)
            picture += surface.at(x, y) == kRedPixel ? '#' : '.';
        picture += '\n';
    }
    return picture;
}

void select_clip(HDC dc, std::initializer_list<RECT> rects)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& rect : rects) {
        HRGN part = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    SelectClipRgn(dc, region);
    DeleteObject(region);
}

}

// RestoreDC puts back a clip whose mask must be made again: out of memory it refuses, the
// DC keeps the clip it has and the saved level stays to be restored later.
TEST(GdiUnderAllocationFailure, RestoreDCIsWholeOrChangesNothing)
{
    ASSERT_TRUE(test_support::new_follows_allocation_countdown());
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            MemorySurface surface(12, 4);
            HDC dc = surface.dc();
            select_clip(dc, {{0, 0, 2, 4}, {5, 1, 7, 3}});
            const int level = SaveDC(dc);
            EXPECT_NE(level, 0);
            // Two other clips after it, the second a pixel more than the saved one, so
            // that it takes the saved clip's mask and neither of the DC's two holds it.
            select_clip(dc, {{0, 0, 12, 4}});
            select_clip(dc, {{0, 0, 2, 4}, {5, 1, 7, 3}, {10, 0, 11, 1}});
            const std::string before = drawn_through(surface);
            SetLastError(0);
            if (arm([&] { return RestoreDC(dc, level); }) == FALSE) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                EXPECT_EQ(drawn_through(surface), before) << "the clip changed";
                EXPECT_TRUE(RestoreDC(dc, level)) << "the saved level went";
                return std::nullopt;
            }
            EXPECT_FALSE(RestoreDC(dc, level)) << "the saved level stayed";
            return drawn_through(surface);
        },
        kNewFails);
    EXPECT_GT(counts.failed, 0u);
}

// A bitmap of another size selected into a DC with a clip needs the clip's mask over its
// surface: out of memory the selection is refused and the DC keeps its bitmap and clip.
TEST(GdiUnderAllocationFailure, SelectingABitmapIsWholeOrChangesNothing)
{
    ASSERT_TRUE(test_support::new_follows_allocation_countdown());
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            MemorySurface surface(12, 4);
            HDC dc = surface.dc();
            select_clip(dc, {{0, 0, 2, 4}, {5, 1, 70, 3}});
            const BITMAPINFO info = [] {
                BITMAPINFO header{};
                header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
                header.bmiHeader.biWidth = 20;
                header.bmiHeader.biHeight = -3;
                header.bmiHeader.biPlanes = 1;
                header.bmiHeader.biBitCount = 32;
                header.bmiHeader.biCompression = BI_RGB;
                return header;
            }();
            void* bits = nullptr;
            HBITMAP other = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            EXPECT_NE(other, nullptr);
            const HGDIOBJ mine = GetCurrentObject(dc, OBJ_BITMAP);
            const std::string before = drawn_through(surface);
            SetLastError(0);
            const HGDIOBJ previous = arm([&] { return SelectObject(dc, other); });
            std::optional<std::string> output;
            if (previous == nullptr) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), mine);
                EXPECT_EQ(drawn_through(surface), before) << "the clip changed";
            } else {
                EXPECT_EQ(previous, mine);
                // What the clip lets through on the new bitmap, its pixels read back.
                HBRUSH red = CreateSolidBrush(kRed);
                const RECT all{-100, -100, 100, 100};
                FillRect(dc, &all, red);
                DeleteObject(red);
                GdiFlush();
                const auto* pixels = static_cast<const uint32_t*>(bits);
                output.emplace();
                for (int i = 0; i < 20 * 3; ++i)
                    *output += pixels[i] == kRedPixel ? '#' : '.';
                SelectObject(dc, mine);
            }
            DeleteObject(other);
            return output;
        },
        kNewFails);
    EXPECT_GT(counts.failed, 0u);
}

// The clip box is worked out on regions: out of memory it answers an error with an
// empty box, on which callers that bound their drawing by it draw nothing.
TEST(GdiUnderAllocationFailure, ClipBoxIsRightOrAnError)
{
    ASSERT_TRUE(test_support::new_follows_allocation_countdown());
    MemorySurface surface(12, 4);
    select_clip(surface.dc(), {{0, 1, 2, 4}, {5, 0, 7, 3}});
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            RECT box{1, 2, 3, 4};
            SetLastError(0);
            const int kind = arm([&] { return GetClipBox(surface.dc(), &box); });
            if (kind == RGN_ERROR) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                EXPECT_TRUE(box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0);
                return std::nullopt;
            }
            return std::to_string(kind) + ": " + std::to_string(box.left) + "," +
                   std::to_string(box.top) + "," + std::to_string(box.right) + "," +
                   std::to_string(box.bottom);
        },
        kNewFails);
    EXPECT_GT(counts.failed, 0u);
}
}
