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

#include <cstring>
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

HFONT make_font(LONG escapement)
{
    LOGFONTA record{};
    record.lfHeight = -14;
    record.lfEscapement = escapement;
    record.lfOrientation = escapement;
    std::strncpy(record.lfFaceName, "Arial", LF_FACESIZE - 1);
    return CreateFontIndirectA(&record);
}

// The surface's pixels as a picture: '.' white, '#' anything else.
std::string picture_of(const MemorySurface& surface)
{
    std::string picture;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x)
            picture += surface.at(x, y) == kWhitePixel ? '.' : '#';
        picture += '\n';
    }
    return picture;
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

// A clipped text that is turned, or drawn over an opaque background, cuts the DC's clip
// to its box for the while: whatever allocation fails, the DC's clip is as it was
// afterwards, whether the call answers TRUE or FALSE, and the DC draws the text as
// before once memory is back. The DC holds one clip, or two (a painter's clip and its
// cell, whose masks the text's box then has to share).
TEST(GdiUnderAllocationFailure, AClippedTextLeavesTheClipAsItWas)
{
    ASSERT_TRUE(test_support::new_follows_allocation_countdown());
    const struct {
        const char* name;
        LONG escapement;
        int background_mode;
    } texts[] = {
        {"turned", 300, TRANSPARENT},
        {"opaque", 0, OPAQUE},
        {"turned and opaque", 900, OPAQUE},
    };
    const struct {
        const char* name;
        bool earlier_clip;
    } clips[] = {{"one clip", false}, {"a clip after another", true}};
    const std::u16string text = u"Wgj Wgj";
    const RECT box{3, 2, 34, 22};
    for (const auto& drawn : texts) {
        HFONT font = make_font(drawn.escapement);
        ASSERT_NE(font, nullptr);
        {
            // The font's glyphs are made before the sweep, which counts the
            // allocations of each run alike.
            MemorySurface warm(40, 24);
            const HGDIOBJ old = SelectObject(warm.dc(), font);
            ExtTextOutW(warm.dc(), 8, 12, ETO_CLIPPED, &box, text.c_str(),
                        static_cast<UINT>(text.size()), nullptr);
            SelectObject(warm.dc(), old);
        }
        for (const auto& clip : clips) {
            SCOPED_TRACE(std::string(drawn.name) + ", " + clip.name);
            // The text drawn again in the same DC once memory is back, as the first run
            // draws it.
            std::optional<std::string> drawn_again;
            const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
                [&](test_support::FailureArming& arm) -> std::optional<std::string> {
                    MemorySurface surface(40, 24);
                    HDC dc = surface.dc();
                    const HGDIOBJ old = SelectObject(dc, font);
                    SetBkMode(dc, drawn.background_mode);
                    SetBkColor(dc, RGB(0, 0, 255));
                    if (clip.earlier_clip)
                        select_clip(dc, {{30, 18, 40, 24}});
                    select_clip(dc, {{0, 0, 40, 14}, {2, 14, 38, 24}});
                    const std::string before = drawn_through(surface);
                    surface.fill(kWhitePixel);
                    SetLastError(0);
                    const BOOL done = arm([&] {
                        return ExtTextOutW(dc, 8, 12, ETO_CLIPPED, &box, text.c_str(),
                                           static_cast<UINT>(text.size()), nullptr);
                    });
                    const std::string text_pixels = picture_of(surface);
                    EXPECT_EQ(drawn_through(surface), before) << "the DC's clip changed";
                    surface.fill(kWhitePixel);
                    ExtTextOutW(dc, 8, 12, ETO_CLIPPED, &box, text.c_str(),
                                static_cast<UINT>(text.size()), nullptr);
                    if (!drawn_again.has_value())
                        drawn_again = picture_of(surface);
                    EXPECT_EQ(picture_of(surface), *drawn_again) << "the text drawn again";
                    SelectObject(dc, old);
                    if (done == FALSE) {
                        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                        return std::nullopt;
                    }
                    return text_pixels;
                },
                kNewFails);
            EXPECT_GT(counts.failed, 0u);
        }
        DeleteObject(font);
    }
}
}
