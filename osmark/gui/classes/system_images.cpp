// The system-image table: symbols (arrows, check marks, media symbols, lines, window
// buttons, charts) as frames whose programs draw the symbol into any box, and
// patterns as 16 by 16 one-bit masks tiled over the box.
//
// Every symbol frame has two programs: NORMAL draws the symbol in the button text
// colour, DISABLED embosses it (the highlight colour one pixel right and down, the
// shadow colour over it). The other states fall back to one of the two. Symbols are
// laid out in percent of the box, so they scale with it.

#include "gui/classes/system_images.h"

#include "gui/graphics/frames_internal.h"
#include "osmark/exit_list.h"
#include "osmark/library.h"
#include "osmark/memory.h"

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <numbers>
#include <string>
#include <vector>

namespace {

using osmark::SystemImage;
using osmark::SystemImageKind;

constexpr uint32_t kSystemFrameId = 512;
constexpr uint32_t kPaletteSize = 20;

// Palette entries the programs use.
constexpr int kHighlightPen = 0;
constexpr int kShadowPen = 3;
constexpr int kTextPen = 6;

constexpr Colour kPalette[kPaletteSize] = {
    0x80000014, 0x80000015, 0x80000016, 0x80000010, 0x8000000F, 0x8000000F, 0x80000012,
    0x8000000F, 0x8000000F, 0x80000012, 0x8000000F, 0x8000000F, 0x80000012, 0x8000000F,
    0x8000000F, 0x80000012, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
};

// Writes frame command lines of a symbol, every coordinate moved by a shift of whole
// pixels right and down (for the embossed copy).
class SymbolWriter {
public:
    SymbolWriter(std::vector<uint8_t>& records, int shift) : m_records(records), m_shift(shift) {}

    void pen(int index)
    {
        command("AP " + std::to_string(index));
        command("BP " + std::to_string(index));
        command("PD");
    }
    // A filled polygon and an open polyline, points in percent of the box (x, y pairs).
    void fill(std::initializer_list<int> points) { polygon(points, true); }
    void lines(std::initializer_list<int> points) { polygon(points, false); }
    void rectangle(int x0, int y0, int x1, int y1)
    {
        lines({x0, y0, x1, y0, x1, y1, x0, y1, x0, y0});
    }
    // An ellipse in a box given in percent, as a polygon of sixteen sides.
    void ellipse(int x0, int y0, int x1, int y1, bool filled)
    {
        constexpr int kSides = 16;
        std::vector<int> points;
        for (int i = 0; i <= kSides; ++i) {
            const double angle = 2.0 * std::numbers::pi * i / kSides;
            points.push_back(
                static_cast<int>(std::lround((x0 + x1) / 2.0 + (x1 - x0) / 2.0 * std::cos(angle))));
            points.push_back(
                static_cast<int>(std::lround((y0 + y1) / 2.0 + (y1 - y0) / 2.0 * std::sin(angle))));
        }
        polygon_of(points, filled);
    }
    // Bars of a thickness in pixels across the middle of the box, one line per pixel
    // (a line leaves out its end point, the far edge of the box).
    void horizontal_bar(int thickness)
    {
        for (int row = -thickness / 2; row < thickness - thickness / 2; ++row) {
            command("PU");
            command("M 0 6 " + at(0) + " " + at(row) + " 0");
            command("PD");
            command("M 0 8 " + at(0) + " " + at(row) + " 0");
        }
    }
    void vertical_bar(int thickness)
    {
        for (int column = -thickness / 2; column < thickness - thickness / 2; ++column) {
            command("PU");
            command("M 0 7 " + at(column) + " " + at(0) + " 0");
            command("PD");
            command("M 0 9 " + at(column) + " " + at(0) + " 0");
        }
    }
    // A line of a thickness from the bottom-left to the top-right corner, kept inside
    // the box by half its thickness.
    void diagonal(int thickness)
    {
        const int inset = thickness / 2;
        width(thickness);
        command("PU");
        command("M 0 4 " + at(inset) + " " + at(-1 - inset) + " 0");
        command("PD");
        command("M 0 2 " + at(-1 - inset) + " " + at(inset) + " 0");
        width(1);
    }
    void width(int pixels) { command("PW " + std::to_string(pixels)); }
    void dashed(bool on) { command(on ? "DP 0x33333333" : "DP -1"); }

private:
    std::string at(int offset) const { return std::to_string(offset + m_shift); }

    void polygon(std::initializer_list<int> points, bool filled)
    {
        polygon_of(std::vector<int>(points), filled);
    }
    // The box runs from the top-left pixel to the bottom-right one.
    void polygon_of(const std::vector<int>& points, bool filled)
    {
        std::string line = "P 0 1 " + at(0) + " " + at(0) + " 3 " + at(-1) + " " + at(-1) +
                           (filled ? " 2 " : " 0 ") + std::to_string(points.size() / 2);
        for (const int value : points)
            line += " " + std::to_string(value);
        command(line);
    }
    void command(const std::string& line)
    {
        osmark::graphics::parse_frame_command(line.c_str(), m_records);
    }

    std::vector<uint8_t>& m_records;
    int m_shift;
};

using Symbol = void (*)(SymbolWriter&);

struct SystemFrame {
    int which;
    const char* name;
    Symbol symbol;
};

// clang-format off
const SystemFrame kSystemFrames[] = {
    {0, "Arrow Left Frame", [](SymbolWriter& w) { w.fill({25, 50, 70, 15, 70, 85}); }},
    {1, "Arrow Up Frame", [](SymbolWriter& w) { w.fill({50, 25, 85, 70, 15, 70}); }},
    {2, "Arrow Right Frame", [](SymbolWriter& w) { w.fill({75, 50, 30, 15, 30, 85}); }},
    {3, "Arrow Down Frame", [](SymbolWriter& w) { w.fill({50, 75, 15, 30, 85, 30}); }},
    {4, "CheckBox Frame", [](SymbolWriter& w) {
        w.width(2);
        w.lines({15, 50, 40, 80, 85, 15});
        w.width(1);
    }},
    {6, "CrossBox Frame", [](SymbolWriter& w) {
        w.rectangle(0, 0, 100, 100);
        w.lines({20, 20, 80, 80});
        w.lines({80, 20, 20, 80});
    }},
    {9, "MX", [](SymbolWriter& w) {
        w.ellipse(0, 0, 100, 100, false);
        w.ellipse(30, 30, 70, 70, true);
    }},
    {10, "Popup", [](SymbolWriter& w) {
        w.fill({20, 25, 80, 25, 50, 60});
        w.fill({20, 75, 80, 75, 80, 90, 20, 90});
    }},
    {12, "Dot", [](SymbolWriter& w) { w.ellipse(25, 25, 75, 75, true); }},
    {13, "Play", [](SymbolWriter& w) { w.fill({25, 15, 80, 50, 25, 85}); }},
    {14, "Pause", [](SymbolWriter& w) {
        w.fill({25, 15, 42, 15, 42, 85, 25, 85});
        w.fill({58, 15, 75, 15, 75, 85, 58, 85});
    }},
    {15, "Rewind", [](SymbolWriter& w) {
        w.fill({50, 15, 10, 50, 50, 85});
        w.fill({90, 15, 50, 50, 90, 85});
    }},
    {16, "Fast Forward", [](SymbolWriter& w) {
        w.fill({10, 15, 50, 50, 10, 85});
        w.fill({50, 15, 90, 50, 50, 85});
    }},
    {17, "Dot", [](SymbolWriter& w) { w.ellipse(25, 25, 75, 75, true); }},
    {18, "Skip Back", [](SymbolWriter& w) {
        w.fill({15, 15, 27, 15, 27, 85, 15, 85});
        w.fill({85, 15, 30, 50, 85, 85});
    }},
    {19, "Skip Forward", [](SymbolWriter& w) {
        w.fill({15, 15, 70, 50, 15, 85});
        w.fill({73, 15, 85, 15, 85, 85, 73, 85});
    }},
    {22, "Cross Frame", [](SymbolWriter& w) {
        w.width(2);
        w.lines({10, 10, 90, 90});
        w.lines({90, 10, 10, 90});
        w.width(1);
    }},
    {23, "Box Frame", [](SymbolWriter& w) { w.rectangle(0, 0, 100, 100); }},
    {33, "Oval", [](SymbolWriter& w) { w.ellipse(0, 15, 100, 85, false); }},
    {38, "Select", [](SymbolWriter& w) {
        w.dashed(true);
        w.rectangle(0, 0, 100, 100);
        w.dashed(false);
    }},
    {39, "Horizontal Line 1", [](SymbolWriter& w) { w.horizontal_bar(1); }},
    {40, "Horizontal Line 2", [](SymbolWriter& w) { w.horizontal_bar(2); }},
    {41, "Horizontal Line 3", [](SymbolWriter& w) { w.horizontal_bar(3); }},
    {42, "Horizontal Line 4", [](SymbolWriter& w) { w.horizontal_bar(4); }},
    {43, "Vertical Line 1", [](SymbolWriter& w) { w.vertical_bar(1); }},
    {44, "Vertical Line 2", [](SymbolWriter& w) { w.vertical_bar(2); }},
    {45, "Vertical Line 3", [](SymbolWriter& w) { w.vertical_bar(3); }},
    {46, "Vertical Line 4", [](SymbolWriter& w) { w.vertical_bar(4); }},
    {47, "Line 1", [](SymbolWriter& w) { w.diagonal(1); }},
    {48, "Line 2 Frame", [](SymbolWriter& w) { w.diagonal(2); }},
    {49, "Line 3", [](SymbolWriter& w) { w.diagonal(3); }},
    {50, "Line 4", [](SymbolWriter& w) { w.diagonal(4); }},
    {51, "Restore", [](SymbolWriter& w) {
        w.rectangle(30, 0, 100, 70);
        w.rectangle(0, 30, 70, 100);
    }},
    {52, "Minimise", [](SymbolWriter& w) { w.fill({15, 80, 85, 80, 85, 100, 15, 100}); }},
    {53, "Maximise", [](SymbolWriter& w) {
        w.rectangle(0, 0, 100, 100);
        w.fill({0, 0, 100, 0, 100, 15, 0, 15});
    }},
    {54, "Trend Up", [](SymbolWriter& w) { w.lines({0, 90, 35, 50, 60, 65, 100, 10}); }},
    {55, "Trend Down", [](SymbolWriter& w) { w.lines({0, 10, 35, 50, 60, 35, 100, 90}); }},
};
// clang-format on
constexpr size_t kFrameCount = std::size(kSystemFrames);

// Patterns: 16 by 16 one-bit masks whose rows alternate between two values.
struct SystemPattern {
    int which;
    uint16_t even_rows;
    uint16_t odd_rows;
};

constexpr SystemPattern kSystemPatterns[] = {
    {7, 0xBBBB, 0xEEEE},  // dot grid, one pixel in four
    {8, 0x5555, 0xAAAA},  // checkerboard
    {20, 0xAAAA, 0xAAAA}, // vertical lines
    {21, 0xFFFF, 0x0000}, // horizontal lines
    {24, 0xAAAA, 0x0000}, // dots
};
constexpr size_t kPatternCount = std::size(kSystemPatterns);
constexpr int kPatternSize = 16;
constexpr size_t kMaskRowBytes = 4;

// The system-image table with the frames and patterns it points to, filled on first use
// and released at unload. The patterns are static records without the allocators' tag:
// FreeBitMap leaves them alone. GUI thread only (gui/gui_thread.h), where the images
// that use it draw.
struct SystemImages {
    std::array<SystemImage, SYSTEM_IMAGE_COUNT> table;
    bool filled;
    bool cleanup_registered;
    Frame frames[kFrameCount];
    uint8_t pattern_rows[kPatternCount][kPatternSize * kMaskRowBytes];
    BitMap patterns[kPatternCount];
};

SystemImages& system_image_set()
{
    constinit static SystemImages filled{};
    return filled;
}

void free_frame_programs()
{
    for (Frame& frame : system_image_set().frames) {
        for (uint8_t*& program : frame.fr_Programs) {
            FreeVec(program);
            program = nullptr;
        }
    }
}

void clear_table()
{
    for (SystemImage& entry : system_image_set().table) {
        entry = SystemImage{};
        for (osmark::SystemImageState& state : entry.states)
            state.transparent = ColourNone;
    }
}

void release_system_images()
{
    free_frame_programs();
    clear_table();
    system_image_set().filled = false;
}

// At unload; a later fill registers it again.
void unload_system_images()
{
    release_system_images();
    system_image_set().cleanup_registered = false;
}

uint8_t* compile_symbol(Symbol symbol, bool disabled)
{
    std::vector<uint8_t> records;
    if (!disabled) {
        SymbolWriter normal(records, 0);
        normal.pen(kTextPen);
        symbol(normal);
    } else {
        SymbolWriter highlight(records, 1);
        highlight.pen(kHighlightPen);
        symbol(highlight);
        SymbolWriter shadow(records, 0);
        shadow.pen(kShadowPen);
        symbol(shadow);
    }
    return osmark::graphics::compile_frame_program(records);
}

[[nodiscard]] bool make_frame(Frame& frame, const SystemFrame& description)
{
    std::memset(&frame, 0, sizeof frame);
    frame.fr_ID = kSystemFrameId;
    frame.fr_Name = const_cast<char*>(description.name);
    frame.fr_PaletteCount = kPaletteSize;
    frame.fr_Palette = const_cast<Colour*>(kPalette);
    frame.fr_Programs[FRAME_NORMAL] = compile_symbol(description.symbol, false);
    frame.fr_Programs[FRAME_DISABLED] = compile_symbol(description.symbol, true);
    return frame.fr_Programs[FRAME_NORMAL] != nullptr &&
           frame.fr_Programs[FRAME_DISABLED] != nullptr;
}

void make_pattern(BitMap& bitmap, uint8_t* rows, const SystemPattern& description)
{
    for (int row = 0; row < kPatternSize; ++row) {
        const uint16_t bits = (row % 2) == 0 ? description.even_rows : description.odd_rows;
        uint8_t* at = rows + static_cast<size_t>(row) * kMaskRowBytes;
        at[0] = static_cast<uint8_t>(bits >> 8);
        at[1] = static_cast<uint8_t>(bits & 0xFF);
        at[2] = 0;
        at[3] = 0;
    }
    bitmap = BitMap{BMF_MASK, kPatternSize, kPatternSize, rows, {0, 0, 0, 0}};
}

[[nodiscard]] bool fill_table()
{
    SystemImages& images = system_image_set();
    clear_table();
    for (size_t i = 0; i < kFrameCount; ++i) {
        if (!make_frame(images.frames[i], kSystemFrames[i]))
            return false;
        SystemImage& entry = images.table[static_cast<size_t>(kSystemFrames[i].which)];
        entry.kind = SystemImageKind::Frame;
        entry.frame = &images.frames[i];
    }
    for (size_t i = 0; i < kPatternCount; ++i) {
        make_pattern(images.patterns[i], images.pattern_rows[i], kSystemPatterns[i]);
        SystemImage& entry = images.table[static_cast<size_t>(kSystemPatterns[i].which)];
        entry.kind = SystemImageKind::BitMaps;
        entry.states[0] = osmark::SystemImageState{&images.patterns[i],
                                                   BitMapTransparentColour(&images.patterns[i]),
                                                   osmark::kSystemImagePattern, 0};
    }
    return true;
}

}

namespace osmark {

void fill_system_images()
{
    SystemImages& images = system_image_set();
    if (images.filled)
        return;
    if (!images.cleanup_registered) {
        AddExitProc(&LibraryExitList, unload_system_images);
        images.cleanup_registered = true;
    }
    bool filled = false;
    try {
        filled = fill_table();
    } catch (const std::bad_alloc&) {
        filled = false;
    }
    if (!filled) {
        release_system_images();
        return;
    }
    images.filled = true;
}

const SystemImage& system_image(int32_t which)
{
    return system_image_set().table[static_cast<size_t>(which)];
}

}
