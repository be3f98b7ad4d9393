// Texts drawn again from the coverage kept for them must give the pixels that drawing
// them afresh gives, wherever they land and however they are cut.

#include "gdi/gdi_raster.h"
#include "platform/internal/text_masks.h"
#include "test_support/memory_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace gdi_text_masks_tests {

namespace {

using gdi_test::kWhitePixel;
using gdi_test::MemorySurface;

// The defaults ask for antialiased Arial at 13 pixels, and scenes change only the leading fields;
// for example {-20, DEFAULT_QUALITY} sets height and quality and keeps normal weight with no
// italic. A negative height asks GDI for the character height rather than the cell height.
struct FontAsked {
    LONG height = -13;
    BYTE quality = ANTIALIASED_QUALITY;
    LONG weight = FW_NORMAL;
    BYTE italic = 0;
};

// Draws with a font made for the call, then puts the DC's font back.
void with_font(HDC dc, const FontAsked& asked, const std::function<void()>& draw)
{
    // Value-initialising the record leaves every field not set here at zero. Copying at most
    // LF_FACESIZE - 1 characters keeps the face name's last byte at that zero.
    LOGFONTA record{};
    record.lfHeight = asked.height;
    record.lfWeight = asked.weight;
    record.lfItalic = asked.italic;
    record.lfQuality = asked.quality;
    std::strncpy(record.lfFaceName, "Arial", LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&record);
    // A failed ASSERT returns from with_font alone, so the scene goes on without this text ever
    // being drawn.
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    draw();
    // The old font is selected back first, so the created font is no longer in the DC when it is
    // deleted.
    SelectObject(dc, old);
    DeleteObject(font);
}

void text(HDC dc, int x, int y, const std::string& what)
{
    // The point is read through the DC's current text alignment and window origin, which some
    // scenes change.
    EXPECT_TRUE(TextOutA(dc, x, y, what.c_str(), static_cast<int>(what.size())));
}

// The cut rectangle is in logical coordinates, and options can add further ETO flags to
// ETO_CLIPPED. No spacing array is passed, so GDI uses the font's own advances.
void clipped_text(HDC dc, int x, int y, RECT cut, const std::u16string& what, UINT options = 0)
{
    EXPECT_TRUE(ExtTextOutW(dc, x, y, ETO_CLIPPED | options, &cut, what.c_str(),
                            static_cast<UINT>(what.size()), nullptr));
}

// The name goes into SCOPED_TRACE, so a failure names the scene that broke.
struct Scene {
    const char* name;
    std::function<void(HDC)> draw;
};

// The surface is 160 by 80 pixels; the default font is antialiased Arial at 13 pixels,
// as the list view draws its cells.
const std::vector<Scene>& scenes()
{
    // The list is built once on first call, and every later call returns the same scenes.
    static const std::vector<Scene> all = {
        {"the same text at two places",
         [](HDC dc) {
             with_font(dc, {}, [&] {
                 text(dc, 10, 10, "drawing_12.dxf");
                 text(dc, 11, 37, "drawing_12.dxf");
             });
         }},
        {"cut by the surface's edges",
         [](HDC dc) {
             with_font(dc, {}, [&] {
                 // On the 160 by 80 surface the first copy loses its top and left, and the second
                 // loses its right and bottom.
                 text(dc, -7, -5, "Wgj_2026");
                 text(dc, 130, 70, "Wgj_2026");
             });
         }},
        {"wholly beyond each edge of the surface, and a pixel within it",
         [](HDC dc) {
             with_font(dc, {}, [&] {
                 text(dc, 40, 30, "Wgj_2026");
                 // These four land just past an edge: x 161 and y 81 are one past the last column
                 // and row, 159 and 79.
                 text(dc, -200, 30, "Wgj_2026");
                 text(dc, 40, -60, "Wgj_2026");
                 text(dc, 161, 30, "Wgj_2026");
                 text(dc, 40, 81, "Wgj_2026");
                 // With the default top-left alignment these two start on the last column and the
                 // last row, so only a sliver of each shows.
                 text(dc, 159, 50, "Wgj_2026");
                 text(dc, 40, 79, "Wgj_2026");
             });
         }},
        {"a clip region through the glyphs",
         [](HDC dc) {
             // The clip spans columns 20 to 46 and rows 14 to 20, so it slices through the glyphs
             // of text placed at (12, 10).
             IntersectClipRect(dc, 20, 14, 47, 21);
             with_font(dc, {}, [&] { text(dc, 12, 10, "Wgj_2026"); });
         }},
        {"a clip of one rectangle around the text, and ones that cut its last rows",
         [](HDC dc) {
             IntersectClipRect(dc, 2, 2, 158, 40);
             with_font(dc, {}, [&] { text(dc, 10, 10, "drawing_12.dxf"); });
             for (int i = 0; i < 5; ++i) {
                 // Each pass drops the clip region before setting a new one. The bottoms 52, 54,
                 // 56, 58 and 60 then cut fewer of the last rows of the copies at x 4, 35, 66, 97
                 // and 128.
                 SelectClipRgn(dc, nullptr);
                 IntersectClipRect(dc, 0, 0, 160, 52 + 2 * i);
                 with_font(dc, {}, [&] { text(dc, 4 + 31 * i, 44, "Wgj"); });
             }
         }},
        {"ETO_CLIPPED through the glyphs, alone and within a clip region",
         [](HDC dc) {
             with_font(dc, {}, [&] {
                 clipped_text(dc, 12, 10, RECT{15, 12, 60, 20}, u"Wgj_2026 KB");
                 // The exclusion stays in force for the second call only, so that text meets both
                 // its cut rectangle and a clip region.
                 ExcludeClipRect(dc, 30, 40, 40, 80);
                 clipped_text(dc, 12, 40, RECT{15, 42, 150, 80}, u"Wgj_2026 KB");
             });
         }},
        {"a cut that clips everything away",
         [](HDC dc) {
             with_font(dc, {}, [&] {
                 text(dc, 5, 5, "visible");
                 // Left 40 lies past right 20, so the rectangle is empty and nothing of "hidden"
                 // may show.
                 clipped_text(dc, 12, 30, RECT{40, 30, 20, 50}, u"hidden");
             });
         }},
        {"smooth and plain fonts, bold italic reaching past the cell",
         [](HDC dc) {
             with_font(dc, {-20, DEFAULT_QUALITY}, [&] { text(dc, 4, 4, "Wig"); });
             with_font(dc, {-20, DEFAULT_QUALITY}, [&] {
                 clipped_text(dc, 60, 4, RECT{62, 8, 90, 30}, u"Wig");
             });
             // Positional fields give height -18, antialiased quality, bold weight and italic. The
             // slant carries the glyphs beyond their cells.
             with_font(dc, {-18, ANTIALIASED_QUALITY, FW_BOLD, 1},
                       [&] { text(dc, 20, 40, "fj/Wavy"); });
         }},
        {"alignments",
         [](HDC dc) {
             with_font(dc, {}, [&] {
                 // TA_RIGHT | TA_BOTTOM makes (150, 30) the text's bottom-right corner. TA_CENTER
                 // | TA_BASELINE then centres the next text on x 80, with its baseline on y 60.
                 SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
                 text(dc, 150, 30, "right, bottom");
                 SetTextAlign(dc, TA_CENTER | TA_BASELINE);
                 text(dc, 80, 60, "centre, baseline");
             });
         }},
        {"an opaque background, cut and whole",
         [](HDC dc) {
             // These settings override the transparent mode and colour set in drawn, so each text
             // fills its background box. The clipped call fills only inside its cut.
             SetBkMode(dc, OPAQUE);
             SetBkColor(dc, RGB(200, 220, 255));
             SetTextColor(dc, RGB(120, 0, 0));
             with_font(dc, {}, [&] {
                 text(dc, 5, 5, "opaque");
                 clipped_text(dc, 5, 40, RECT{10, 42, 40, 60}, u"opaque");
             });
         }},
        {"a window origin",
         [](HDC dc) {
             // In the default mapping mode a device point is the logical point minus the origin,
             // so (3, 25) lands at (33, 8). The cut rectangle moves with it.
             SetWindowOrgEx(dc, -30, 17, nullptr);
             with_font(dc, {}, [&] {
                 text(dc, 3, 25, "origin");
                 clipped_text(dc, 3, 45, RECT{5, 47, 40, 60}, u"origin");
             });
         }},
        {"over a background that changes under the text, then over plain ones",
         [](HDC dc) {
             HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
             HGDIOBJ old = SelectObject(dc, grey);
             // The grey band covers rows 40 to 79. Text at y 32 straddles row 40, text at y 5 lies
             // on white, and text at y 55 lies on grey; the last copy also changes colour.
             PatBlt(dc, 0, 40, 160, 40, PATCOPY);
             SelectObject(dc, old);
             DeleteObject(grey);
             with_font(dc, {}, [&] {
                 text(dc, 10, 32, "half and half");
                 text(dc, 10, 5, "half and half");
                 text(dc, 10, 55, "half and half");
                 SetTextColor(dc, RGB(0, 120, 0));
                 text(dc, 80, 60, "half and half");
             });
         }},
        {"a pixel of another colour under either end of the text's first row, and its last",
         [](HDC dc) {
             // Where the text's coverage lies, found by drawing it alone.
             MemorySurface alone(160, 80);
             // The same surface size, fill, mode and colour as in drawn, so the ink box found here
             // matches the text in the real scene.
             alone.fill(kWhitePixel);
             SetBkMode(alone.dc(), TRANSPARENT);
             SetTextColor(alone.dc(), RGB(20, 40, 200));
             with_font(alone.dc(), {}, [&] { text(alone.dc(), 10, 4, "drawing_12.dxf"); });
             const RECT box = alone.ink(kWhitePixel);
             // The box must end above row 24, so copies shifted by 25 rows never overlap each
             // other.
             ASSERT_LT(box.bottom, 24);
             // The box's right and bottom are its last pixels.
             const POINT spots[] = {
                 {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}};
             int shift = 0;
             for (const POINT spot : spots) {
                 // Each odd pixel is set before its text is drawn over it. The spots are the
                 // top-left, top-right and bottom-right of the ink box, moved down with each copy.
                 SetPixelV(dc, spot.x, spot.y + shift, RGB(250, 250, 240));
                 with_font(dc, {}, [&] { text(dc, 10, 4 + shift, "drawing_12.dxf"); });
                 shift += 25;
             }
         }},
        {"the text changes, then the font",
         [](HDC dc) {
             // The second text differs by one character at the same place, and the last two differ
             // only in height and then quality, so masks kept for one must not be reused for
             // another.
             with_font(dc, {}, [&] { text(dc, 10, 10, "abc 10:41"); });
             with_font(dc, {}, [&] { text(dc, 10, 10, "abd 10:41"); });
             with_font(dc, {-14}, [&] { text(dc, 10, 40, "abd 10:41"); });
             with_font(dc, {-14, DEFAULT_QUALITY}, [&] { text(dc, 80, 40, "abd 10:41"); });
         }},
    };
    return all;
}

std::vector<uint32_t> drawn(const Scene& scene, bool keep_masks)
{
    // The flag is set before the scene draws and set back to true afterwards, whatever it was.
    // Each call starts from a fresh white surface, so state a scene changes does not carry over.
    platform::keep_text_masks(keep_masks);
    MemorySurface surface(160, 80);
    surface.fill(kWhitePixel);
    SetBkMode(surface.dc(), TRANSPARENT);
    SetTextColor(surface.dc(), RGB(20, 40, 200));
    scene.draw(surface.dc());
    platform::keep_text_masks(true);
    return surface.snapshot();
}

}

// Each scene drawn the long way, then twice from kept masks (the first draw may make
// them, the second finds them), pixel for pixel.
TEST(TextMasks, DrawAsTextsDrawnAfresh)
{
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const std::vector<uint32_t> afresh = drawn(scene, false);
        // The count of white pixels must fall short of the pixel count, so at least one pixel was
        // drawn.
        EXPECT_NE(std::count(afresh.begin(), afresh.end(), kWhitePixel),
                  static_cast<long>(afresh.size()))
            << "the scene shows";
        // The first masked draw may create the masks and the second may reuse them, and each must
        // match the fresh draw exactly.
        EXPECT_EQ(drawn(scene, true), afresh);
        EXPECT_EQ(drawn(scene, true), afresh) << "drawn again";
    }
}

// Smooth glyphs blend by the level of each pixel, channel by channel rounded to the
// nearest, four pixels at a time where the row allows: every level over bright, dark and
// mixed pixels, rows of every length up to beyond four, with and without a clip.
TEST(GlyphBlend, MixesEachChannelByTheLevel)
{
    using platform::gdi::Surface;
    // The colour's channels are 0xD2, 0x64 and 0x0A. At level 128 over white, red becomes (210 *
    // 128 + 255 * 127 + 127) / 255 = 232.
    constexpr uint32_t kColour = 0x00D2640Au;
    constexpr uint32_t kAlpha = 0xFF000000u;
    // The third pixel carries 0x7F in its top byte. Blended pixels replace that byte with kAlpha,
    // while untouched pixels keep it.
    const uint32_t belows[] = {0x00FFFFFFu, 0x00000000u, 0x7F13C8F0u, 0x0080FF01u};
    const auto expected = [&](uint32_t below, uint32_t level) {
        uint32_t mixed = kAlpha;
        // Shifts 0, 8 and 16 cover the three colour channels. Adding 127 before dividing by 255
        // rounds to the nearest value.
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t t = (kColour >> shift) & 0xFFu;
            const uint32_t b = (below >> shift) & 0xFFu;
            mixed |= ((t * level + b * (255 - level) + 127) / 255) << shift;
        }
        return mixed;
    };
    for (const uint32_t below : belows) {
        for (const bool clipped : {false, true}) {
            for (int width = 1; width <= 9; ++width) {
                SCOPED_TRACE(testing::Message() << std::hex << below << std::dec << " width "
                                                << width << (clipped ? " clipped" : ""));
                // Row r holds levels r to r + 2, so that every level meets every column.
                std::vector<uint32_t> pixels(static_cast<size_t>(256 * width), below);
                std::vector<uint8_t> mask(pixels.size());
                std::vector<uint8_t> clip(pixels.size());
                for (size_t i = 0; i < mask.size(); ++i) {
                    // Level is row plus i % 3. The cast wraps 256 and 257 to 0 and 1 in the last
                    // rows.
                    mask[i] = static_cast<uint8_t>(i / static_cast<size_t>(width) + i % 3);
                    // Every fifth pixel is clipped out, and so stays as it was when the clip is in
                    // use.
                    clip[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : 1);
                }
                Surface surface;
                surface.top_row = pixels.data();
                // Stride equals width, so pixel rows lie packed like the mask rows. Passing a null
                // clip blends without one.
                surface.stride = width;
                surface.width = width;
                surface.height = 256;
                surface.alpha = kAlpha;
                surface.clip = clipped ? clip.data() : nullptr;
                platform::gdi::blend_mask(surface, mask.data(), width, 0, 0, width, 256, kColour);
                int wrong = 0;
                for (size_t i = 0; i < pixels.size(); ++i) {
                    // A pixel must stay unchanged where its level is zero or, when clipped, its
                    // clip byte is zero.
                    const bool kept = mask[i] == 0 || (clipped && clip[i] == 0);
                    const uint32_t want = kept ? below : expected(below, mask[i]);
                    // Every mismatch is counted, but only the first three are reported, so one bad
                    // row cannot flood the log.
                    if (pixels[i] != want && ++wrong <= 3)
                        ADD_FAILURE() << "pixel " << i << " level " << int(mask[i]) << ": "
                                      << std::hex << pixels[i] << " not " << want;
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

}
