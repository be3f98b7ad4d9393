// Frames: the built-in catalogue drawn on bitmap ports, program choice, fills, options,
// hit tests, palettes and margins; frame files read from a temporary folder.

#include "osmark/bitmaps.h"
#include "osmark/errors.h"
#include "osmark/frames.h"
#include "osmark/raster_ports.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace frames_tests {

namespace {

// Tests the frame catalogue functions directly on bitmap-backed raster ports: program choice by
// state and option, fills, the mask pass, palettes, margins, hit tests, and adding and removing
// frames. A Canvas owns a white bitmap and its port. The drawn helpers render one frame into a
// fresh 24x18 canvas inside kBox and return its pixels row by row, so two drawings compare as
// vectors. The file tests load frame text from a temporary folder and check the parsed Frame
// fields and compiled program records. They free each loaded frame by adding it under a spare id
// and removing it again. Tests that change the shared catalogue restore it before they end.
constexpr Colour kWhite = 0xFFFFFF;

// Owns a bitmap filled white and a raster port drawing into it. Copying is deleted so the two are
// freed exactly once.
struct Canvas {
    BitMap* bitmap;
    RastPort* rp;
    int32_t width;
    int32_t height;
    // Every pixel is set white before the port exists, so untouched pixels compare equal to
    // kWhite.
    Canvas(int32_t w, int32_t h) : bitmap(AllocBitMap(w, h, nullptr)), width(w), height(h)
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                SetBitMapPixel(bitmap, x, y, kWhite);
        rp = AllocBitMapRastPort(bitmap);
    }
    ~Canvas()
    {
        // The port is freed before the bitmap it draws into.
        FreeBitMapRastPort(rp);
        FreeBitMap(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    // Flushes first so queued drawing reaches the bitmap. Pixels come row by row, so x, y sits at
    // y * width + x, the form the 9 * 24 + 12 lookups below use.
    std::vector<Colour> pixels()
    {
        FlushRastPort(rp);
        std::vector<Colour> result;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                result.push_back(GetBitMapPixel(bitmap, x, y));
        return result;
    }
    // Flushes too, so a single read never misses queued drawing.
    Colour at(int32_t x, int32_t y)
    {
        FlushRastPort(rp);
        return GetBitMapPixel(bitmap, x, y);
    }
};

// On the 24x18 canvas the box leaves a two-pixel white border; it covers x 2 to 21 and y 2 to 15.
const SizeBox kBox{2, 2, 20, 14};

// Draws catalogue frame id through DrawFrameEdge on a fresh canvas and requires the answer 1.
std::vector<Colour> drawn(uint32_t id, uint32_t state, uint32_t options)
{
    Canvas canvas(24, 18);
    EXPECT_EQ(DrawFrameEdge(canvas.rp, &kBox, id, state, options), 1);
    return canvas.pixels();
}

// The same for a Frame struct that need not be in the catalogue, through DrawFrame.
std::vector<Colour> drawn(Frame* frame, uint32_t state, uint32_t options)
{
    Canvas canvas(24, 18);
    EXPECT_EQ(DrawFrame(canvas.rp, &kBox, frame, state, options), 1);
    return canvas.pixels();
}

// Also true for an empty vector.
bool all_white(const std::vector<Colour>& pixels)
{
    for (const Colour c : pixels)
        if (c != kWhite)
            return false;
    return true;
}

}

TEST(Frames, TheBuiltInCatalogue)
{
    // The built-in ids, with 0 and 7 first, as the walk below must meet them.
    const uint32_t ids[] = {0, 7, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const uint32_t id : ids) {
        const Frame* frame = GetFrame(id);
        ASSERT_NE(frame, nullptr) << id;
        EXPECT_EQ(frame->fr_Programs[FRAME_SELECT], nullptr);
        EXPECT_GE(frame->fr_PaletteCount, 20u);
    }
    EXPECT_STREQ(GetFrame(2)->fr_Name, "Button Frame");
    EXPECT_NE(GetFrame(10)->fr_Palette, GetFrame(2)->fr_Palette) << "each frame its own palette";
    int32_t margins[4] = {};
    EXPECT_EQ(FrameBoxMargins(6, margins), 1);
    EXPECT_EQ(std::vector<int32_t>(margins, margins + 4), (std::vector<int32_t>{4, 4, 4, 4}));
    // An unknown id fails with IoErr -12 yet still fills the margins with 1s. A null array fails
    // with -4.
    EXPECT_EQ(FrameBoxMargins(999, margins), 0);
    EXPECT_EQ(IoErr(), -12);
    EXPECT_EQ(std::vector<int32_t>(margins, margins + 4), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(FrameBoxMargins(2, nullptr), 0);
    EXPECT_EQ(IoErr(), -4);
    // static so the captureless callback can reach it.
    static std::vector<uint32_t> walked;
    walked.clear();
    // The data value 5 reaches every call, and callbacks answering 0 for each frame make the walk
    // answer 0.
    EXPECT_EQ(WalkFrames(
                  [](Frame* frame, uint32_t data) {
                      EXPECT_EQ(data, 5u);
                      walked.push_back(frame->fr_ID);
                      return 0;
                  },
                  5),
              0);
    ASSERT_GE(walked.size(), std::size(ids));
    EXPECT_EQ(walked[0], 0u) << "in the order of adding";
    EXPECT_EQ(walked[1], 7u);
    // A null callback answers -1. A callback's non-zero answer, 9 for frame 2, is what the walk
    // returns.
    EXPECT_EQ(WalkFrames(nullptr, 0), -1);
    EXPECT_EQ(WalkFrames([](Frame* frame, uint32_t) { return frame->fr_ID == 2 ? 9 : 0; }, 0), 9);
}

TEST(Frames, DrawFrameBoxFillsOnlyWithAColourAndRestoresTheFace)
{
    Canvas plain(24, 18);
    // ColourNone as the fill draws only the edges: the middle stays white and the corner is drawn.
    ASSERT_EQ(DrawFrameBox(plain.rp, &kBox, 7, 0, ColourNone), 1);
    EXPECT_EQ(plain.at(12, 9), kWhite) << "edges only";
    EXPECT_NE(plain.at(2, 2), kWhite);
    // Entry 4 must hold its old value after a filled draw, so the blue fill is not left in the
    // catalogue.
    const Colour face = GetFrame(7)->fr_Palette[4];
    Canvas filled(24, 18);
    ASSERT_EQ(DrawFrameBox(filled.rp, &kBox, 7, 0, 0x0000FF), 1);
    EXPECT_EQ(filled.at(12, 9), 0x0000FFu);
    EXPECT_EQ(GetFrame(7)->fr_Palette[4], face);
    // An unknown id answers 0 with -12, and a null port 0 with -4.
    EXPECT_EQ(DrawFrameBox(filled.rp, &kBox, 999, 0, 0), 0);
    EXPECT_EQ(IoErr(), -12);
    EXPECT_EQ(DrawFrameBox(nullptr, &kBox, 7, 0, 0), 0);
    EXPECT_EQ(IoErr(), -4);
}

TEST(Frames, ProgramChoiceFallsBackAsTheStatesSay)
{
    // The Button Frame has no disabled programs: disabled draws the normal ones.
    EXPECT_EQ(drawn(2, FRAMESTATE_DISABLED, 0x100F), drawn(2, 0, 0x100F));
    EXPECT_NE(drawn(2, FRAMESTATE_SELECTED, 0x100F), drawn(2, 0, 0x100F));
    // Disabled and selected on the CheckBox Frame: its DISABLED_SELECTED pair.
    Frame check = *GetFrame(10);
    Frame pair = check;
    pair.fr_Programs[FRAME_NORMAL] = check.fr_Programs[FRAME_DISABLED_SELECTED];
    pair.fr_Programs[FRAME_NORMAL_FILL] = check.fr_Programs[FRAME_DISABLED_SELECTED_FILL];
    const std::vector<Colour> expected = drawn(&pair, 0, 0x100F);
    EXPECT_EQ(drawn(10, FRAMESTATE_SELECTED | FRAMESTATE_DISABLED, 0x100F), expected);
    // Selected alone must not match, so the disabled bit is what picks the pair.
    EXPECT_NE(drawn(10, FRAMESTATE_SELECTED, 0x100F), expected);
}

TEST(Frames, FillAndEdgeOptions)
{
    // The Toolbar Button Frame's normal state is only its fill, which belongs to the left
    // edge.
    EXPECT_TRUE(all_white(drawn(14, 0, FRAMEOPT_FILL)));
    EXPECT_FALSE(all_white(drawn(14, 0, FRAMEOPT_FILL | FRAMEOPT_LEFT)));
    EXPECT_TRUE(all_white(drawn(14, 0, FRAMEOPT_EDGES)));
    // With EDGES alone the normal state draws nothing, but the indeterminate state does.
    EXPECT_FALSE(all_white(drawn(14, FRAMESTATE_INDETERMINATE, FRAMEOPT_EDGES)));
    // Fill without edges, edges without fill.
    const std::vector<Colour> fill = drawn(2, 0, FRAMEOPT_FILL);
    const std::vector<Colour> edges = drawn(2, 0, FRAMEOPT_EDGES);
    // The middle pixel (12, 9) of a fill-only drawing equals that of a full 0x100F drawing,
    // edges-only leaves it white, and fill-only leaves the corner (2, 2) white.
    EXPECT_EQ(fill[9 * 24 + 12], drawn(2, 0, 0x100F)[9 * 24 + 12]);
    EXPECT_EQ(edges[9 * 24 + 12], kWhite);
    EXPECT_EQ(fill[2 * 24 + 2], kWhite);
    // Only the top edge of the Box Frame: its commands of the other edges are moves.
    const std::vector<Colour> top = drawn(7, 0, FRAMEOPT_TOP);
    // Pixel (10, 2) on the top edge is drawn; (10, 15) on the bottom edge is not.
    EXPECT_NE(top[2 * 24 + 10], kWhite);
    EXPECT_EQ(top[15 * 24 + 10], kWhite);
}

namespace {

// Counts rpo_Draw calls; kept global so the captureless callback can reach it.
int g_draws = 0;

// Only rpo_Draw is set, with every other member zeroed and rpo_Size holding the struct's size.
RastPortOps counting_ops()
{
    RastPortOps ops{};
    ops.rpo_Size = sizeof(RastPortOps);
    ops.rpo_Draw = [](RastPort*, int32_t, int32_t) { ++g_draws; };
    return ops;
}

// Static storage, so the handler's pointer to these ops stays valid for every port made on it.
const RastPortOps kCountingOps = counting_ops();
RastPortHandler g_counting = {"counting", 0, nullptr, &kCountingOps};

}

TEST(Frames, TheMaskPassDrawsOnlyItsCommands)
{
    // A port on the counting handler, so each draw goes to the counter.
    RastPort* rp = AllocRastPort(&g_counting, nullptr, 0);
    // The Button Frame's normal program: four lines in the mask pass, four outside it.
    g_draws = 0;
    DrawFrameEdge(rp, &kBox, 2, 0, FRAMEOPT_EDGES);
    const int all = g_draws;
    g_draws = 0;
    DrawFrameEdge(rp, &kBox, 2, 0, FRAMEOPT_EDGES | FRAMEOPT_MASKPASS);
    // Of the 8 draws without the mask pass, the mask pass keeps 4.
    EXPECT_EQ(all, 8);
    EXPECT_EQ(g_draws, 4);
    FreeRastPort(rp);
}

TEST(Frames, AnchorsAndPalettes)
{
    Colour colours[3] = {};
    // Entries 3 to 5 of frame 10; colours[1] holds entry 4.
    EXPECT_EQ(GetFramePalette(10, 3, 3, colours), 3);
    EXPECT_EQ(colours[1], 0x80000005u);
    // Of 5 asked from 19, only entry 19 is copied. From 20 on none are, so frame 10 has 20
    // entries.
    EXPECT_EQ(GetFramePalette(10, 19, 5, colours), 1);
    EXPECT_EQ(GetFramePalette(10, 20, 5, colours), 0);
    // Count 0 with a null buffer answers 0. Count 1 with it answers -1 and sets IoErr -4.
    EXPECT_EQ(GetFramePalette(10, 0, 0, nullptr), 0);
    EXPECT_EQ(GetFramePalette(10, 0, 1, nullptr), -1);
    EXPECT_EQ(IoErr(), -4);
    EXPECT_EQ(SetFramePalette(999, 0, 1, colours), -1);
    EXPECT_EQ(IoErr(), -12);
    // Entry 4 of frame 0 is saved so the shared catalogue can be restored at the end, even after a
    // failed EXPECT.
    const Colour saved = GetFrame(0)->fr_Palette[4];
    const Colour green = 0x00FF00;
    EXPECT_EQ(SetFramePalette(0, 4, 1, &green), 1);
    // The None Frame fills its whole box, to the far edges (an offset of 0 on anchor 3).
    Canvas canvas(24, 18);
    DrawFrameEdge(canvas.rp, &kBox, 0, 0, FRAMEOPT_FILL);
    EXPECT_EQ(canvas.at(2, 2), green);
    // The fill reaches 21, 15, the last pixel of kBox, and stops before 22, 16.
    EXPECT_EQ(canvas.at(21, 15), green);
    EXPECT_EQ(canvas.at(22, 16), kWhite);
    EXPECT_EQ(SetFramePalette(0, 4, 1, &saved), 1);
}

TEST(Frames, PointInFrame)
{
    // Hits include 22, 16, one past the last pixel the fill draws, but not x 23 or x 1.
    EXPECT_EQ(PointInFrame(22, 16, &kBox, 2, 0, 0), 1) << "the far edges hit";
    EXPECT_EQ(PointInFrame(2, 2, &kBox, 2, 0, 0), 1);
    EXPECT_EQ(PointInFrame(23, 10, &kBox, 2, 0, 0), 0);
    EXPECT_EQ(PointInFrame(1, 10, &kBox, 2, 0, 0), 0);
    EXPECT_EQ(PointInFrame(5, 5, nullptr, 2, 0, 0), 0);
    EXPECT_EQ(IoErr(), -4);
    EXPECT_EQ(PointInFrame(5, 5, &kBox, 999, 0, 0), 0);
    EXPECT_EQ(IoErr(), -12);
}

// ---- Frame files ---------------------------------------------------------------------

namespace {

class FrameFileTest : public testing::Test {
protected:
    // Writes text under name in the fixture's temporary folder and returns the path. Binary mode
    // keeps \r\n line ends as written.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = m_folder.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Each load rewrites the same frame.txt. The Frame returned is not in the catalogue until
    // added, so each test frees it through free_unadded or adds it.
    Frame* load(const std::string& text) { return LoadFrame(write("frame.txt", text).c_str()); }

private:
    test_support::TempFolder m_folder;
};

// Reads a T at byte offset at with memcpy, so records need no alignment; byte order is the
// machine's own.
template <typename T>
T field(const uint8_t* record, size_t at)
{
    T value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

// The Box Frame as another program would write it.
std::string box_frame_file()
{
    // A version line, T with id 7 and a quoted name, a margin line, 20 palette lines (the first
    // with a ; comment), the NORMAL and NORMAL_FILL programs and #END, all with \r\n ends.
    std::string text =
        "$VER: boxframe 1.0\r\nT7 \"Box Frame\"\r\n#MARGIN\r\n1 1 1 1\r\n#PALETTE\r\n";
    const char* colours[] = {"0x80000014 ; 3-D highlight",
                             "0x80000015",
                             "0x80000016",
                             "0x80000010",
                             "0x8000000F",
                             "0x8000000F",
                             "0x80000012",
                             "0x8000000F",
                             "0x8000000F",
                             "0x80000012",
                             "0x8000000F",
                             "0x8000000F",
                             "0x80000012",
                             "0x8000000F",
                             "0x8000000F",
                             "0x80000012",
                             "0",
                             "0",
                             "0",
                             "0"};
    for (const char* colour : colours)
        text += std::string(colour) + "\r\n";
    text += "#NORMAL\r\nAP 1\r\nM 2 1 0 0 1\r\nPD\r\nM 2 2 -1 0 1\r\nM 3 3 -1 -1 1\r\n"
            "M 4 4 0 -1 1\r\nM 1 1 0 0 1\r\n#NORMAL_FILL\r\nAP 4\r\nBP 4\r\nPD\r\n"
            "R 0 1 1 1 3 -1 -1 3\r\n#END\r\n";
    return text;
}

// Returns at once for null, so a failed load can be passed straight in. An ASSERT here ends only
// this helper, not the test.
void free_unadded(Frame* frame)
{
    if (frame == nullptr)
        return;
    // Added and removed again, a loaded frame is freed with all it owns.
    const uint32_t id = 0xABCDEF01u;
    frame->fr_ID = id;
    // The id must be free, since AddFrame refuses an id already listed.
    Frame* previous = GetFrame(id);
    ASSERT_EQ(previous, nullptr);
    ASSERT_EQ(AddFrame(frame), 1);
    ASSERT_EQ(RemoveFrame(id), 1);
}

}

TEST_F(FrameFileTest, TheBoxFrameFileDrawsTheBuiltInsPixels)
{
    Frame* frame = load(box_frame_file());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->fr_ID, 7u);
    EXPECT_STREQ(frame->fr_Name, "Box Frame");
    // A loaded frame carries exactly FRAMEF_LOADED.
    EXPECT_EQ(frame->fr_Flags, FRAMEF_LOADED);
    EXPECT_EQ(frame->fr_PaletteCount, 20u);
    EXPECT_EQ(std::vector<int32_t>(frame->fr_Margins, frame->fr_Margins + 4),
              (std::vector<int32_t>{1, 1, 1, 1}));
    // Four option sets, each compared pixel by pixel with the built-in frame 7.
    for (const uint32_t options : {0x100Fu, 0x000Fu, 0x1000u, 0x0005u})
        EXPECT_EQ(drawn(frame, 0, options), drawn(7, 0, options)) << options;
    free_unadded(frame);
}

TEST_F(FrameFileTest, VersionsHeadersAndSections)
{
    // Cleared first so the -25 below is known to come from the load.
    SetIoErr(static_cast<IoErrCode>(0));
    // Version 2.0 is refused, while 1.0 and 1.7 load elsewhere in this test.
    EXPECT_EQ(load("$VER: x 2.0\nT1 a\n"), nullptr);
    EXPECT_EQ(IoErr(), -25);
    EXPECT_EQ(load("no version\nT1 a\n"), nullptr);
    EXPECT_EQ(IoErr(), -25);
    EXPECT_EQ(load("$VER: x 1.7\n; only a comment\n\n"), nullptr) << "no 'T' line";
    EXPECT_EQ(IoErr(), -25);
    // An empty file fails too; its error code is not checked.
    EXPECT_EQ(load(""), nullptr);

    // T0x10 reads as 16, and the name loses its outer spaces. The second #NORMAL and its PD are
    // ignored, and the empty #SELECTED still gets a program.
    Frame* bare = load("$VER: x 1.7\n  T0x10   a bare name  \n#NORMAL\n#NORMAL\nPD\n#SELECTED\n");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->fr_ID, 16u);
    EXPECT_STREQ(bare->fr_Name, "a bare name");
    ASSERT_NE(bare->fr_Programs[FRAME_NORMAL], nullptr);
    EXPECT_EQ(bare->fr_Programs[FRAME_NORMAL][0], 0) << "the first NORMAL, empty, stays";
    ASSERT_NE(bare->fr_Programs[FRAME_SELECTED], nullptr) << "an empty section is a program";
    EXPECT_EQ(bare->fr_Programs[FRAME_SELECTED][0], 0);
    // No DISABLED section gives a null program, and no #PALETTE a null palette.
    EXPECT_EQ(bare->fr_Programs[FRAME_DISABLED], nullptr);
    EXPECT_EQ(bare->fr_Palette, nullptr);
    free_unadded(bare);

    // The name runs from the first quote to the last one before the comment and keeps the quotes
    // between.
    Frame* quoted = load("$VER: x 1.0\nT 3 \"say \"hi\" there\" ; comment\n");
    ASSERT_NE(quoted, nullptr);
    EXPECT_STREQ(quoted->fr_Name, "say \"hi\" there");
    free_unadded(quoted);
    // A single double quote: the rest of the line, never a negative length.
    Frame* single = load("$VER: x 1.0\nT 3 \"open name\n");
    ASSERT_NE(single, nullptr);
    EXPECT_STREQ(single->fr_Name, "open name");
    free_unadded(single);
}

TEST_F(FrameFileTest, PalettesKeepAtMost256Entries)
{
    std::string text = "$VER: x 1.0\nT1 p\n#PALETTE\n";
    // 300 one-number lines, then a second #PALETTE section.
    for (int i = 0; i < 300; ++i)
        text += std::to_string(i) + "\n";
    text += "#PALETTE\n0xFF\n";
    Frame* frame = load(text);
    ASSERT_NE(frame, nullptr);
    // Only 256 entries are kept, the last being 255.
    EXPECT_EQ(frame->fr_PaletteCount, 256u);
    EXPECT_EQ(frame->fr_Palette[255], 255u);
    free_unadded(frame);
}

TEST_F(FrameFileTest, CommandsCompileIntoTheirRecords)
{
    // RR, A and P commands, an unknown XX and PW, with numbers in decimal, hex (0x64) and binary
    // (0b11).
    Frame* frame = load("$VER: x 1.0\nT1 c\n#NORMAL\nRR 0 1 1 1 3 -1 -1 2 2 3\nA 9 10 1 2 0 3 4 "
                        "4500 -9000 2\nP 1 1 0 0 3 0 0 1 2 50 0x64 10 0b11\nXX 1 2\nPW 3\n");
    ASSERT_NE(frame, nullptr);
    const uint8_t* record = frame->fr_Programs[FRAME_NORMAL];
    ASSERT_NE(record, nullptr);
    // The RR record is 40 bytes, its length in the first uint16_t, with command code 12 at byte 4.
    EXPECT_EQ(field<uint16_t>(record, 0), 40);
    EXPECT_EQ(record[4], 12);
    EXPECT_EQ(field<uint16_t>(record, 2), 0xC030) << "both flags, anchor 1, no edge";
    EXPECT_EQ(field<uint16_t>(record, 20), 0x90);
    EXPECT_EQ(field<int32_t>(record, 24), -1);
    EXPECT_EQ(field<int32_t>(record, 32), 2);
    EXPECT_EQ(field<int32_t>(record, 36), 2);
    // Each next record starts right after the previous one, at its length.
    record += 40;
    // A compiles to code 5.
    EXPECT_EQ(record[4], 5);
    EXPECT_EQ(field<uint16_t>(record, 2), 0x8030 | 0x01) << "edge 9 and anchor 10 count as 1";
    EXPECT_EQ(field<uint16_t>(record, 20), 0x00) << "anchor 0: the centre";
    EXPECT_EQ(field<int32_t>(record, 36), -9000);
    record += 40;
    // The P record is 35 plus 4 bytes. It has 2 at byte 32 and, from byte 33, 50, 0x64 = 100, 10
    // and 0b11 = 3.
    EXPECT_EQ(field<uint16_t>(record, 0), 35 + 4);
    EXPECT_EQ(record[4], 11);
    EXPECT_EQ(record[32], 2);
    EXPECT_EQ(std::vector<uint8_t>(record + 33, record + 37),
              (std::vector<uint8_t>{50, 100, 10, 3}));
    record += 39;
    EXPECT_EQ(record[4], 16) << "an unknown command is skipped";
    // PW compiles to code 16 with 3 at byte 10, in a 12-byte record.
    EXPECT_EQ(field<uint16_t>(record, 10), 3);
    record += 12;
    // A 0 where the next record would start ends the program.
    EXPECT_EQ(record[0], 0);
    free_unadded(frame);
}

TEST_F(FrameFileTest, FarCoordinatesDrawWhatFits)
{
    // Offsets at the ends of the 32-bit range move the anchored points past the range's
    // ends; spans and percentages reach further still. What lies on the port is drawn as
    // the same shape with near points would draw it.
    struct Case {
        const char* what;
        const char* far;
        const char* near; // the same shape within range; NULL: nothing to compare
    };
    const Case cases[] = {
        {"a filled rectangle over everything",
         "PD\nR 0 1 -2147483648 -2147483648 3 2147483647 "
         "2147483647 2",
         "PD\nR 0 1 -100 -100 3 100 100 2"},
        {"a line through the middle", "M 0 6 -2147483648 0 0\nPD\nM 0 8 2147483647 0 0",
         "M 0 6 -100 0 0\nPD\nM 0 8 100 0 0"},
        {"a rectangle outline from the far corners", "PD\nR 0 3 2147483647 2147483647 1 1 1 0",
         "PD\nR 0 3 100 100 1 1 1 0"},
        {"a polygon whose points are 255 % of a far span",
         "PD\nP 0 1 0 0 3 2147483647 2147483647 2 3 0 0 255 0 0 255", nullptr},
        {"a dithered fill and outline",
         "PD\nRD 0 1 -2147483648 0 3 2147483647 0 0 1 0 2\n"
         "RD 0 1 -2147483648 0 3 2147483647 0 0 1 0 0",
         nullptr},
        {"arcs and round corners",
         "PD\nA 0 1 -2147483648 -2147483648 3 2147483647 2147483647 0 "
         "36000 2\nA 0 4 -2147483648 0 2 2147483647 0 4500 9000 0\n"
         "RR 0 1 0 0 3 0 0 2147483647 -2147483648 2",
         nullptr},
    };
    // Wraps a program in a frame with palette entries 0 and 0xFF, with AP 0 and BP 0 set before
    // it.
    auto frame_of = [&](const char* program) {
        return load(std::string("$VER: far 1.0\nT1 far\n#PALETTE\n0\n0xFF\n#NORMAL\nAP 0\nBP 0\n") +
                    program + "\n");
    };
    for (const Case& c : cases) {
        Frame* far = frame_of(c.far);
        ASSERT_NE(far, nullptr) << c.what;
        // Cases with no near form only check that the far one loads and draws with the answer 1.
        const std::vector<Colour> far_pixels = drawn(far, 0, 0x100F);
        if (c.near != nullptr) {
            Frame* near = frame_of(c.near);
            ASSERT_NE(near, nullptr) << c.what;
            // A far shape must draw something, and the same pixels as its near form.
            EXPECT_FALSE(all_white(far_pixels)) << c.what;
            EXPECT_EQ(far_pixels, drawn(near, 0, 0x100F)) << c.what;
            free_unadded(near);
        }
        free_unadded(far);
    }
}

TEST_F(FrameFileTest, ALongDashedLineDrawsWhatIsVisibleInPhase)
{
    // Two dashed lines across the whole coordinate range, the second carrying on the
    // pattern position where the first ended. Drawn point by point they would take
    // seconds; only what lies on the port is walked.
    Frame* frame = load("$VER: dash 1.0\nT1 dash\n#PALETTE\n0\n0xFF\n#NORMAL\n"
                        "DM -2\nDP 0xF0F0F0F0\nAP 0\nBP 1\n"
                        "M 0 6 -2147483648 0 0\nPD\nM 0 8 2147483625 0 0\n"
                        "PU\nM 0 7 0 -2147483648 0\nPD\nM 0 9 0 2147483631 0\n");
    ASSERT_NE(frame, nullptr);
    const std::vector<Colour> pixels = drawn(frame, 0, 0x000F);
    // Freed at once; only the pixels are needed from here on.
    free_unadded(frame);
    // The box is 2, 2, 20, 14: the first line runs along y 9 from x 2 - 2^31 to 2^31 - 1
    // (22 + 2147483625), 2^32 - 3 points; the second down x 12 from y 2 - 2^31 to 2^31 - 1
    // (16 + 2147483631), starting at position (2^32 - 3) mod 32 = 29.
    auto dash = [](int64_t position) {
        return (position % 32) % 8 < 4 ? Colour{0} : Colour{0x0000FF};
    };
    // The lines cross the whole port, so all of row 9 and all of column 12 are expected, not just
    // the part inside kBox.
    std::vector<Colour> expected(24 * 18, kWhite);
    for (int64_t x = 0; x < 24; ++x)
        expected[static_cast<size_t>(9 * 24 + x)] = dash(x - (2 - 2147483648LL));
    // Written after the row, so (12, 9) takes the vertical line's colour, as the later line draws
    // over the first. At y 0 the position is 29 + 2^31 - 2: 27 mod 32, 3 mod 8, colour 0.
    for (int64_t y = 0; y < 18; ++y)
        expected[static_cast<size_t>(y * 24 + 12)] = dash(29 + y - (2 - 2147483648LL));
    EXPECT_EQ(pixels, expected);
}

TEST_F(FrameFileTest, AnAddedFrameHidesTheBuiltInForGood)
{
    // Kept so the built-in can be put back at the end.
    Frame* built_in = GetFrame(2);
    ASSERT_NE(built_in, nullptr);
    // A loaded frame with id 2 whose only program is SELECT.
    Frame* frame = load("$VER: x 1.0\nT2 \"Mine\"\n#SELECT\nAP 1\nPD\nR 0 1 0 0 8 0 0 3\n#END\n");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(AddFrame(frame), 1);
    EXPECT_EQ(GetFrame(2), frame);
    // Adding the same id again fails with -10.
    EXPECT_EQ(AddFrame(frame), 0);
    EXPECT_EQ(IoErr(), -10);
    // The SELECT shape: the box's top half only.
    EXPECT_EQ(PointInFrame(5, 4, &kBox, 2, 0, 0), 1);
    EXPECT_EQ(PointInFrame(5, 14, &kBox, 2, 0, 0), 0);
    // Removal takes id 2 out for good: GetFrame gives null, not the built-in, and a second removal
    // fails with -12.
    EXPECT_EQ(RemoveFrame(2), 1);
    EXPECT_EQ(GetFrame(2), nullptr);
    EXPECT_EQ(RemoveFrame(2), 0);
    EXPECT_EQ(IoErr(), -12);
    ASSERT_EQ(AddFrame(built_in), 1); // back for the other tests
    // A null frame fails with -4.
    EXPECT_EQ(AddFrame(nullptr), 0);
    EXPECT_EQ(IoErr(), -4);
}

}
