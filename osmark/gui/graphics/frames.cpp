// Frames: the catalogue with its built-in frames, the program interpreter with its mask
// layers, hit tests, margins and palettes.

#include "core/runtime/make_error.h"
#include "frames_internal.h"
#include "graphics_internal.h"
#include "osmark/banded_fills.h"
#include "osmark/blits.h"
#include "osmark/exit_list.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace osmark::graphics {
namespace {

// ---- Built-in frames ----------------------------------------------------------------

constexpr uint32_t kPaletteSize = 20;
// The base palette for the built-in frames. InitialiseFrames copies it into each built-in's own
// palette and then applies that frame's changes, so a change to one frame's palette never touches
// this table or another frame.
constexpr Colour kStandardPalette[kPaletteSize] = {
    0x80000014, 0x80000015, 0x80000016, 0x80000010, 0x8000000F, 0x8000000F, 0x80000012,
    0x8000000F, 0x8000000F, 0x80000012, 0x8000000F, 0x8000000F, 0x80000012, 0x8000000F,
    0x8000000F, 0x80000012, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
};

// The programs, as frame-file command lines separated by semicolons.
constexpr const char* kPrograms[] = {
    /* B1 */ "AP 4; BP 4; PD; R 0 1 0 0 3 0 0 3",
    /* B2 */ "AP 1; M 2 1 0 0 1; PD; M 2 2 -1 0 1; M 3 3 -1 -1 1; M 4 4 0 -1 1; M 1 1 0 0 1",
    /* B3 */ "AP 4; BP 4; PD; R 0 1 1 1 3 -1 -1 3",
    /* B4 */ "AP 0; M 2 1 0 0 1; PD; M 2 2 -1 0 1; M 3 3 -1 -1 1; M 4 4 0 -1 1; M 1 1 0 0 1",
    /* B5 */ "AP 7; BP 7; PD; R 0 1 1 1 3 -1 -1 3",
    /* B6 */
    "AP 0; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -1 0 1; AP 1; M 3 3 -1 -1 1; M 4 4 -1 -1 1",
    /* B7 */
    "AP 1; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -1 0 1; AP 0; M 3 3 -1 -1 1; M 4 4 -1 -1 1",
    /* B8 */
    "AP 2; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -1 0 1; AP 1; M 3 3 -1 -1 1; M 4 4 -1 -1 1; PU; "
    "AP 0; M 1 4 1 -3 0; PD; M 1 1 1 1 0; M 2 2 -2 1 0; AP 3; M 3 3 -2 -2 0; M 4 4 0 -2 0",
    /* B9 */
    "AP 1; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -1 0 1; AP 2; M 3 3 -1 -1 1; M 4 4 -1 -1 1; PU; "
    "AP 3; M 1 4 1 -3 0; PD; M 1 1 1 1 0; M 2 2 -2 1 0; AP 0; M 3 3 -2 -2 0; M 4 4 0 -2 0",
    /* B10 */
    "AP 3; M 1 4 1 -3 1; PD; M 1 1 1 1 1; M 2 2 -2 1 1; PU; M 3 2 -1 0 1; PD; M 3 3 -1 -1 1; "
    "M 4 4 -1 -1 1; PU; AP 0; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -2 0 1; M 3 3 -2 -2 1; "
    "M 4 4 0 -2 1",
    /* B11 */
    "AP 0; M 1 4 1 -3 1; PD; M 1 1 1 1 1; M 2 2 -2 1 1; PU; M 3 2 -1 0 1; PD; M 3 3 -1 -1 1; "
    "M 4 4 -1 -1 1; PU; AP 3; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -2 0 1; M 3 3 -2 -2 1; "
    "M 4 4 0 -2 1",
    /* B12 */
    "AP 0; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -1 0 1; AP 1; M 3 3 -1 -1 1; M 4 4 -1 -1 1; PU; "
    "AP 1; M 1 4 2 -4 1; PD; M 1 1 2 2 1; M 2 2 -3 2 1; AP 2; M 3 3 -3 -3 1; M 4 4 1 -3 1; PU; "
    "AP 3; M 1 4 3 -5 0; PD; M 1 1 3 3 0; M 2 2 -4 3 0; AP 0; M 3 3 -4 -4 0; M 4 4 2 -4 0",
    /* B13 */ "AP 4; BP 4; PD; R 0 1 3 3 3 -3 -3 3",
    /* B14 */
    "AP 20; M 1 4 0 -1 1; PD; M 1 1 0 0 1; M 2 2 -1 0 1; M 3 3 -1 -1 1; M 4 4 0 -1 1; PU; AP 2; "
    "M 1 4 1 -3 1; PD; M 1 1 1 1 1; M 2 2 -2 1 1; AP 1; M 3 3 -2 -2 1; M 4 4 0 -2 1; PU; AP 0; "
    "M 1 4 2 -4 0; PD; M 1 1 2 2 0; M 2 2 -3 2 0; AP 3; M 3 3 -3 -3 0; M 4 4 1 -3 0",
    /* B15 */ "AP 4; BP 4; PD; R 0 1 2 2 3 -2 -2 3",
    /* B16 */
    "AP 20; M 1 4 0 -1 1; PD; M 1 1 0 0 1; M 2 2 -1 0 1; M 3 3 -1 -1 1; M 4 4 0 -1 1; PU; AP 1; "
    "M 1 4 1 -3 1; PD; M 1 1 1 1 1; M 2 2 -2 1 1; AP 2; M 3 3 -2 -2 1; M 4 4 0 -2 1; PU; AP 3; "
    "M 1 4 2 -4 0; PD; M 1 1 2 2 0; M 2 2 -3 2 0; AP 0; M 3 3 -3 -3 0; M 4 4 1 -3 0",
    /* B17 */ "AP 7; BP 7; PD; R 0 1 2 2 3 -2 -2 3",
    /* B18 */
    "AP 0; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -1 0 1; AP 1; M 3 3 -1 -1 1; M 4 4 -1 -1 1; PU; "
    "AP 2; M 1 4 2 -4 1; PD; M 1 1 2 2 1; M 2 2 -3 2 1; AP 1; M 3 3 -3 -3 1; M 4 4 1 -3 1; PU; "
    "AP 0; M 1 4 3 -5 0; PD; M 1 1 3 3 0; M 2 2 -4 3 0; AP 3; M 3 3 -4 -4 0; M 4 4 2 -4 0",
    /* B19 */ "AP 7; BP 7; PD; R 0 1 3 3 3 -3 -3 3",
    /* B20 */
    "AP 1; M 1 4 1 -3 1; PD; M 1 1 1 1 1; M 2 2 -2 1 1; PU; M 3 2 -1 0 1; PD; M 3 3 -1 -1 1; "
    "M 4 4 -1 -1 1; PU; AP 0; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -2 0 1; M 3 3 -2 -2 1; "
    "M 4 4 0 -2 1",
    /* B21 */
    "AP 0; M 1 4 1 -3 1; PD; M 1 1 1 1 1; M 2 2 -2 1 1; PU; M 3 2 -1 0 1; PD; M 3 3 -1 -1 1; "
    "M 4 4 -1 -1 1; PU; AP 1; M 1 4 0 -2 1; PD; M 1 1 0 0 1; M 2 2 -2 0 1; M 3 3 -2 -2 1; "
    "M 4 4 0 -2 1",
    /* B22 */
    "AP 7; BP 7; PD; R 0 1 1 1 3 -1 -1 3; AP 9; BP 9; "
    "P 0 1 3 3 3 -4 -4 3 6 100 0 100 43 43 100 0 72 0 44 43 72",
    /* B23 */ "AP 10; BP 10; PD; R 0 1 1 1 3 -1 -1 3",
    /* B24 */
    "AP 10; BP 10; PD; R 0 1 1 1 3 -1 -1 3; AP 12; BP 12; "
    "P 0 1 3 3 3 -4 -4 3 6 100 0 100 43 43 100 0 72 0 44 43 72",
    /* B25 */
    "PD; AP 3; A 1 1 0 0 3 0 0 4500 18000 1; AP 0; A 3 1 0 0 3 0 0 22500 18000 1; AP 1; "
    "A 1 1 1 1 3 -1 -1 4500 18000 0; AP 2; A 3 1 1 1 3 -1 -1 22500 18000 0",
    /* B26 */ "AP 4; BP 4; PD; A 0 1 1 1 3 -1 -1 0 36000 3",
    /* B27 */
    "AP 7; BP 7; PD; A 0 1 1 1 3 -1 -1 0 36000 3; AP 9; BP 9; A 0 1 4 4 3 -4 -4 0 36000 3",
    /* B28 */ "AP 10; BP 10; PD; A 0 1 1 1 3 -1 -1 0 36000 3",
    /* B29 */
    "AP 10; BP 10; PD; A 0 1 1 1 3 -1 -1 0 36000 3; AP 12; BP 12; A 0 1 4 4 3 -4 -4 0 36000 3",
    /* B30 */ "",
    /* B31 */ "AP 4; BP 4; PD; R 1 1 0 0 3 0 0 3",
    /* B32 */ "AP 13; BP 13; PD; R 0 1 1 1 3 -1 -1 3",
    /* B33 */
    "AP 2; M 1 4 2 -1 1; PD; M 1 4 0 -3 1; M 1 1 0 2 1; M 1 1 1 2 1; M 1 1 1 1 1; M 1 1 2 1 1; "
    "M 1 1 2 0 1; M 2 2 -3 0 1; M 3 2 -1 2 1; M 3 2 -1 3 1; AP 1; M 3 3 -1 -3 1; M 3 3 -3 -1 1; "
    "M 4 4 2 -1 1; PU; AP 0; M 1 4 1 -3 0; PD; M 1 1 1 3 0; M 1 1 3 1 0; M 2 2 -2 1 0; PU; AP 3; "
    "M 3 2 -3 2 0; PD; M 3 2 -2 2 0; M 3 3 -2 -3 0; M 3 3 -3 -3 0; M 3 3 -3 -2 0; M 4 4 2 -2 0; "
    "M 4 4 2 -4 0",
    /* B34 */ "AP 4; BP 4; PD; RR 0 1 1 1 3 -1 -1 2 2 3",
    /* B35 */
    "AP 1; M 1 4 2 -1 1; PD; M 1 4 0 -3 1; M 1 1 0 2 1; M 1 1 1 2 1; M 1 1 1 1 1; M 1 1 2 1 1; "
    "M 1 1 2 0 1; M 2 2 -3 0 1; M 3 2 -1 2 1; M 3 2 -1 3 1; AP 2; M 3 3 -1 -3 1; M 3 3 -3 -1 1; "
    "M 4 4 2 -1 1; PU; AP 3; M 1 4 1 -3 0; PD; M 1 1 1 3 0; M 1 1 3 1 0; M 2 2 -2 1 0; PU; AP 0; "
    "M 3 2 -3 2 0; PD; M 3 2 -2 2 0; M 3 3 -2 -3 0; M 3 3 -3 -3 0; M 3 3 -3 -2 0; M 4 4 2 -2 0; "
    "M 4 4 2 -4 0",
    /* B36 */ "AP 7; BP 7; PD; RR 0 1 1 1 3 -1 -1 2 2 3",
};
// Sizes the compiled array. A BuiltIn's program number n refers to compiled[n - 1], so B1 is
// compiled[0] and 0 in a slot means no program.
constexpr int kProgramCount = static_cast<int>(std::size(kPrograms));

// One palette entry that InitialiseFrames overwrites in a built-in's palette copy.
struct PaletteChange {
    int index;
    Colour colour;
};

// The static description from which InitialiseFrames fills a Frame record in the catalogue's
// built_in array.
struct BuiltIn {
    uint32_t id;
    const char* name;
    // Copied into every entry of the frame's fr_Margins.
    int32_t margin;
    // Program numbers (B1 is 1) of the slots, 0 for none.
    std::array<int, FRAME_SLOTS> programs;
    // Applied in order. An index at or past kPaletteSize raises the frame's palette count to index
    // + 1, which the extra palette column makes room for.
    std::array<PaletteChange, 7> changes; // index -1 ends
};

// Marks the end of a change list; an index of -1 stops the loop in InitialiseFrames.
constexpr PaletteChange kNoChange{-1, 0};
constexpr std::array<PaletteChange, 7> kStandard = {kNoChange, kNoChange, kNoChange, kNoChange,
                                                    kNoChange, kNoChange, kNoChange};
// Shared by the CheckBox and MX frames, whose programs use these entries for their marks.
constexpr std::array<PaletteChange, 7> kCheckMarks = {
    PaletteChange{4, 0x80000005}, PaletteChange{5, 0x80000005},  PaletteChange{7, 0x80000005},
    PaletteChange{8, 0x80000005}, PaletteChange{12, 0x80000011}, PaletteChange{13, 0x80000005},
    PaletteChange{14, 0x80000005}};

// Slots: NORMAL, NORMAL_FILL, SELECTED, SELECTED_FILL, DISABLED, DISABLED_FILL,
// INDETERMINATE, INDETERMINATE_FILL, DISABLED_SELECTED, DISABLED_SELECTED_FILL, the two
// DISABLED_INDETERMINATE slots and SELECT.
const BuiltIn kBuiltIns[] = {
    {0, "None Frame", 0, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {7, "Box Frame", 1, {2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {1, "Default Frame", 1, {6, 3, 7, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {2, "Button Frame", 2, {8, 3, 9, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {3, "Ridge Frame", 2, {10, 3, 11, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {4, "An Icon drop Box", 4, {12, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {5,
     "Button Frame With Black Border",
     3,
     {14, 15, 16, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {PaletteChange{20, 0x00000000}, kNoChange, kNoChange, kNoChange, kNoChange, kNoChange,
      kNoChange}},
    {6,
     "Button Frame With Recessed Outer Frame",
     4,
     {18, 13, 12, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     kStandard},
    {8, "Knob Frame", 2, {8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {9, "String Frame", 2, {20, 3, 21, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {10, "CheckBox Frame", 2, {9, 3, 9, 22, 9, 23, 0, 0, 9, 24, 0, 0, 0}, kCheckMarks},
    {11, "MX Frame", 2, {25, 26, 25, 27, 25, 28, 0, 0, 25, 29, 0, 0, 0}, kCheckMarks},
    {12, "List Frame", 2, {8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {13, "Cycle Frame", 2, {8, 3, 9, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {14, "Toolbar Button Frame", 1, {30, 31, 7, 5, 0, 0, 6, 32, 0, 0, 0, 0, 0}, kStandard},
    {15, "Round Button Frame", 2, {33, 34, 35, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kStandard},
    {16,
     "Proportional Container Frame",
     2,
     {8, 3, 9, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {PaletteChange{5, 0x80000015}, PaletteChange{8, 0x80000015}, PaletteChange{11, 0x80000015},
      PaletteChange{14, 0x80000015}, kNoChange, kNoChange, kNoChange}},
};
// Sizes the built_in and built_in_palettes arrays; kBuiltIns and those arrays share an index.
constexpr size_t kBuiltInCount = std::size(kBuiltIns);

// The frame catalogue: the frames added, the static records of the built-in frames,
// each with a palette of its own (the Button Frame With Black Border has one entry more),
// and the compiled programs they draw with. Made at start-up and freed at unload; used on
// the GUI thread, where everything that draws frames runs, and nothing takes a lock.
struct FrameCatalogue {
    // Null before InitialiseFrames and after free_frame_catalogue. Every lookup treats null as an
    // empty catalogue, and AddFrame then refuses.
    std::vector<Frame*>* frames;
    // Storage for the built-in records added to frames. A null fr_Name means InitialiseFrames
    // never filled that entry.
    Frame built_in[kBuiltInCount];
    // kPaletteSize + 1 columns, so a change at index 20 (the Black Border frame) fits.
    Colour built_in_palettes[kBuiltInCount][kPaletteSize + 1];
    // Each entry is shared by every built-in slot that names that program number, and is freed
    // once in free_frame_catalogue.
    uint8_t* compiled[kProgramCount];
};

// The constinit function-local static is zero-initialised without running code, so calls before
// InitialiseFrames see null pointers rather than an uninitialised object.
FrameCatalogue& frame_catalogue()
{
    constinit static FrameCatalogue made{};
    return made;
}

// ---- Catalogue ------------------------------------------------------------------------

Frame* find_frame(uint32_t id)
{
    // A linear search that returns the first match. Since AddFrame removes any frame with the same
    // id before adding, at most one entry has a given id.
    if (frame_catalogue().frames == nullptr)
        return nullptr;
    for (Frame* frame : *frame_catalogue().frames) {
        if (frame != nullptr && frame->fr_ID == id)
            return frame;
    }
    return nullptr;
}

// Erases the entry before freeing it, so the vector never holds a freed pointer. Only
// FRAMEF_LOADED frames are freed; built-ins and other frames are just unlinked. Returns true on
// the first match.
bool take_out(uint32_t id)
{
    FrameCatalogue& catalogue = frame_catalogue();
    if (catalogue.frames == nullptr)
        return false;
    for (auto it = catalogue.frames->begin(); it != catalogue.frames->end(); ++it) {
        Frame* frame = *it;
        if (frame != nullptr && frame->fr_ID == id) {
            catalogue.frames->erase(it);
            if ((frame->fr_Flags & FRAMEF_LOADED) != 0)
                free_loaded_frame(frame);
            return true;
        }
    }
    return false;
}

// Runs from the library exit list. Each pass removes the front: take_out searches from the
// beginning, so the frame it finds for the front's id is the front itself. Null entries, which
// take_out cannot match, are erased directly, so the loop always shrinks the vector.
void free_frame_catalogue()
{
    FrameCatalogue& catalogue = frame_catalogue();
    if (catalogue.frames == nullptr)
        return;
    while (!catalogue.frames->empty()) {
        Frame* first = catalogue.frames->front();
        if (first == nullptr)
            catalogue.frames->erase(catalogue.frames->begin());
        else
            take_out(first->fr_ID);
    }
    // Nulling the pointer lets later calls see an empty catalogue and lets a new InitialiseFrames
    // build it again.
    delete catalogue.frames;
    catalogue.frames = nullptr;
    for (uint8_t*& program : catalogue.compiled) {
        FreeVec(program);
        program = nullptr;
    }
}

// ---- Drawing ----------------------------------------------------------------------------

template <typename T>
T field(const uint8_t* record, size_t at)
{
    // memcpy reads a field from the byte records at any offset, with no alignment or aliasing
    // requirement.
    T value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

// An area in the coordinates of the port being drawn on: the caller's port, or a layer map whose
// origin is the box's top-left.
struct Box {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;

    // The anchored point plus the command's offsets. Offsets come from files as they
    // stand: the sum is taken in 64 bits and held to the coordinate range.
    void anchor(uint16_t word, int32_t dx, int32_t dy, int32_t& x, int32_t& y) const
    {
        const int64_t l = left;
        const int64_t t = top;
        int64_t ax;
        int64_t ay;
        // The high nibble of the anchor word picks the reference point: 0x30, 0x60, 0x90 and 0xC0
        // are the corners clockwise from top-left, 0x10, 0x20, 0x40 and 0x80 are the middles of
        // the left, top, right and bottom edges, and anything else is the centre. For example, box
        // {10, 20, 100, 50} with 0x90 and offsets -1, -1 gives (109, 69).
        switch (word & 0xF0) {
        case 0x30:
            ax = l, ay = t;
            break;
        case 0x60:
            ax = l + width, ay = t;
            break;
        case 0x90:
            ax = l + width, ay = t + height;
            break;
        case 0xC0:
            ax = l, ay = t + height;
            break;
        case 0x10:
            // Integer halving truncates, so a height of 5 puts the middle at top + 2.
            ax = l, ay = t + height / 2;
            break;
        case 0x20:
            ax = l + width / 2, ay = t;
            break;
        case 0x40:
            ax = l + width, ay = t + height / 2;
            break;
        case 0x80:
            ax = l + width / 2, ay = t + height;
            break;
        // Covers 0x00 and the combinations not listed, such as 0x50, all of which anchor at the
        // centre.
        default:
            ax = l + width / 2, ay = t + height / 2;
            break;
        }
        x = clamp_coordinate(ax + dx);
        y = clamp_coordinate(ay + dy);
    }
};

// Mask and image maps of one DrawFrame or PointInFrame call, made on first use.
struct LayerMaps {
    // Kept outside ProgramRun so the fill and edge runs of one call reuse the same bitmaps. Both
    // are freed when the LayerMaps leaves scope, after all runs.
    BitMap* mask = nullptr;
    BitMap* image = nullptr;
    ~LayerMaps()
    {
        FreeBitMap(mask);
        FreeBitMap(image);
    }
};

// Interprets one compiled program. Commands draw on m_target, which is the caller's port until a
// mask start switches it to the mask map and a mask end switches it to the image map; finish_layer
// composites the layer and switches back.
class ProgramRun {
public:
    // The caller's port and box are kept apart from the target and box, which change while a layer
    // is open, so finish_layer can restore them.
    ProgramRun(RastPort* rp, const Box& box, const Frame& frame, uint32_t options, LayerMaps& maps)
        : m_caller(rp), m_target(rp), m_caller_box(box), m_box(box), m_frame(frame),
          m_options(options), m_maps(maps)
    {
    }

    // Each record starts with a 16-bit size at offset 0, followed by the anchor word at 2 and the
    // opcode at 4. A zero first byte or a size under 10 ends the program, which also stops a zero
    // size from looping on the same record.
    void run(const uint8_t* program)
    {
        // Starts the pen at the box's top-left, so a line drawn before any move begins there.
        Move(m_target, m_box.left, m_box.top);
        const uint8_t* at = program;
        for (;;) {
            if (at[0] == 0)
                break;
            const uint16_t size = field<uint16_t>(at, 0);
            if (size < 10)
                break;
            command(at);
            at += size;
        }
        // Flushes a filled polygon still being collected and composites a layer left open by the
        // program.
        fill_polygon();
        finish_layer();
    }

private:
    // While masking, index 0 gives black and any other index gives white on a mask cleared to
    // white. Otherwise an index outside the palette, or a missing palette, gives black: with a
    // palette count of 20, index 20 is black, and only the Black Border frame's count of 21 makes
    // it a real entry.
    Colour palette_colour(int index) const
    {
        if (m_masking)
            return index == 0 ? 0x000000u : 0xFFFFFFu;
        return static_cast<uint32_t>(index) < m_frame.fr_PaletteCount &&
                       m_frame.fr_Palette != nullptr
                   ? m_frame.fr_Palette[index]
                   : 0x000000u;
    }
    // Points come from filled moves. Fewer than three points (six integers) are discarded without
    // drawing, and the list is cleared either way.
    void fill_polygon()
    {
        if (m_points.size() >= 6)
            AreaPoly(m_target, static_cast<int32_t>(m_points.size() / 2), m_points.data());
        m_points.clear();
    }
    // The low nibble is the command's edge mask. Zero means the command draws whenever the pen is
    // down; otherwise it must share a bit with the options under FRAMEOPT_EDGES. In a mask pass
    // only commands flagged FRAMECMD_MASKPASS draw.
    bool drawn(uint16_t anchor_word) const
    {
        const uint16_t edges = anchor_word & 0x0F;
        return m_pen_down && (edges == 0 || (edges & m_options & FRAMEOPT_EDGES) != 0) &&
               ((m_options & FRAMEOPT_MASKPASS) == 0 || (anchor_word & FRAMECMD_MASKPASS) != 0);
    }

    // Any opcode other than a move first fills the polygon collected so far, so that polygon is
    // drawn with the pens and mode in force while its points were collected, before this command
    // can change them.
    void command(const uint8_t* record)
    {
        const uint8_t opcode = record[4];
        const uint16_t anchor_word = field<uint16_t>(record, 2);
        const bool filled = (anchor_word & FRAMECMD_FILLED) != 0;
        if (opcode != OpMove)
            fill_polygon();
        int32_t x1 = 0;
        int32_t y1 = 0;
        int32_t x2 = 0;
        int32_t y2 = 0;
        // The second point has its own anchor word at 20 and offsets at 24 and 28, so a shape can
        // run from one anchor point to another.
        auto both_points = [&] {
            m_box.anchor(anchor_word, field<int32_t>(record, 12), field<int32_t>(record, 16), x1,
                         y1);
            m_box.anchor(field<uint16_t>(record, 20), field<int32_t>(record, 24),
                         field<int32_t>(record, 28), x2, y2);
        };
        switch (opcode) {
        case OpPenUp:
            m_pen_down = false;
            break;
        case OpPenDown:
            m_pen_down = true;
            break;
        // Draws whatever the pen state or edge mask. The colour index is the low byte of the word
        // at 20.
        case OpPixel:
            m_box.anchor(anchor_word, field<int32_t>(record, 12), field<int32_t>(record, 16), x1,
                         y1);
            SetRPPixel(m_target, x1, y1, palette_colour(field<uint16_t>(record, 20) & 0xFF));
            break;
        // A move that does not draw just moves the pen. A drawn filled move adds a polygon point.
        // A drawn unfilled move first flushes any polygon, then draws a line.
        case OpMove:
            m_box.anchor(anchor_word, field<int32_t>(record, 12), field<int32_t>(record, 16), x1,
                         y1);
            if (!drawn(anchor_word)) {
                Move(m_target, x1, y1);
            } else if (filled) {
                // Caps the polygon at 512 integers, which is 256 points; further points are
                // dropped.
                if (m_points.size() < 512) {
                    m_points.push_back(x1);
                    m_points.push_back(y1);
                }
            } else {
                fill_polygon();
                Draw(m_target, x1, y1);
            }
            break;
        // A record under 40 bytes lacks the two angle fields at 32 and 36 and is skipped. The
        // width and height passed are the second point minus the first, added in 64 bits.
        case OpArc:
            if (!drawn(anchor_word) || field<uint16_t>(record, 0) < 40)
                break;
            both_points();
            (filled ? AreaArc : DrawArc)(m_target, x1, y1, add_coordinates(x2, -int64_t{x1}),
                                         add_coordinates(y2, -int64_t{y1}),
                                         field<int32_t>(record, 32), field<int32_t>(record, 36));
            break;
        case OpRect: {
            if (!drawn(anchor_word))
                break;
            both_points();
            // The rectangle runs from the first anchored point to the second.
            const RectangleBox rect{x1, y1, x2, y2};
            (filled ? AreaRect : DrawRect)(m_target, &rect);
            break;
        }
        case OpRoundRect:
            if (!drawn(anchor_word) || field<uint16_t>(record, 0) < 40)
                break;
            both_points();
            (filled ? AreaRectRound : DrawRectRound)(
                m_target, x1, y1, x2, y2, field<int32_t>(record, 32), field<int32_t>(record, 36));
            break;
        // Needs 35 bytes to reach the two palette indices at 32 and 33 and the byte at 34, which
        // picks 5 when zero and 6 otherwise as the last dither argument. Unfilled, it draws a
        // plain outline.
        case OpDitherRect: {
            if (!drawn(anchor_word) || field<uint16_t>(record, 0) < 35)
                break;
            both_points();
            const RectangleBox rect{x1, y1, x2, y2};
            if (filled) {
                const Colour colours[2] = {palette_colour(record[32]), palette_colour(record[33])};
                DitherRastPort(m_target, &rect, colours, 2, record[34] == 0 ? 5u : 6u);
            } else {
                DrawRect(m_target, &rect);
            }
            break;
        }
        // The point count is at byte 32 and the percentage pairs start at 33. The record must be
        // at least 35 + 2 × count bytes, so six points need 47.
        case OpPolygon: {
            if (!drawn(anchor_word) || field<uint16_t>(record, 0) < 35)
                break;
            both_points();
            const uint8_t count = record[32];
            if (field<uint16_t>(record, 0) < 35u + 2u * count)
                break;
            // Percentages up to 255 reach 2.55 times the span: the points are placed in
            // 64 bits and held to the coordinate range.
            auto placed = [](int32_t from, int32_t to, uint8_t percent) {
                // For example, from 10 to 110 at 43 percent gives 10 + trunc(43 × 100 / 100) = 53.
                const double span = static_cast<double>(int64_t{to} - from);
                return add_coordinates(from,
                                       static_cast<int64_t>(std::trunc(percent * span / 100.0)));
            };
            // Allocated for each polygon command; a bad_alloc here reaches the catch in DrawFrame
            // or PointInFrame.
            std::vector<int32_t> points(2u * count);
            for (uint8_t i = 0; i < count; ++i) {
                points[2u * i] = placed(x1, x2, record[33 + 2 * i]);
                points[2u * i + 1] = placed(y1, y2, record[34 + 2 * i]);
            }
            (filled ? AreaPoly : DrawPoly)(m_target, count, points.data());
            break;
        }
        // The palette index is the byte at 10. While masking it resolves to black or white.
        case OpAPen:
            SetAPen(m_target, palette_colour(record[10]));
            break;
        case OpBPen:
            SetBPen(m_target, palette_colour(record[10]));
            break;
        // Ignored while masking, so the mask is drawn only with the pens that palette_colour gives
        // it.
        case OpDrawMode:
            if (!m_masking)
                SetDrMd(m_target, field<int32_t>(record, 12));
            break;
        case OpLinePattern:
            if (!m_masking)
                SetDrPt(m_target, static_cast<uint32_t>(field<int32_t>(record, 12)));
            break;
        // Applies on a mask port too, so mask strokes have the same width as image strokes.
        case OpPenWidth:
            SetPenWidth(m_target, field<uint16_t>(record, 10));
            break;
        // Closes any earlier layer first, so layers never nest.
        case OpMaskStart:
            start_mask();
            break;
        // Ignored unless a mask start succeeded, so a stray mask end or a failed allocation leaves
        // drawing on the current target.
        case OpMaskEnd:
            if (m_masking)
                end_mask();
            break;
        default:
            break; // unknown opcodes do nothing
        }
    }

    // If the box is empty or an allocation fails, returns after finish_layer has reset the target
    // to the caller, so the commands that follow draw unmasked. The mask bitmap is allocated once
    // for each LayerMaps and reused by later layers. Clearing it to white with black pens means
    // only drawn pixels mark the mask, and the box moves to the origin because the map is only the
    // box's size.
    void start_mask()
    {
        finish_layer();
        if (m_caller_box.width <= 0 || m_caller_box.height <= 0)
            return;
        if (m_maps.mask == nullptr)
            m_maps.mask = AllocBitMask(static_cast<uint32_t>(m_caller_box.width),
                                       static_cast<uint32_t>(m_caller_box.height), nullptr);
        if (m_maps.mask == nullptr)
            return;
        if (m_mask_port == nullptr)
            m_mask_port = AllocBitMapRastPort(m_maps.mask);
        if (m_mask_port == nullptr)
            return;
        m_target = m_mask_port;
        m_box = Box{0, 0, m_caller_box.width, m_caller_box.height};
        m_masking = true;
        SetAPen(m_target, 0);
        SetBPen(m_target, 0);
        SetRast(m_target, 0xFFFFFF);
    }

    // The box on the caller's port, where a layer's image comes from and goes back to.
    RectangleBox caller_area() const
    {
        return RectangleBox{m_caller_box.left, m_caller_box.top,
                            add_coordinates(m_caller_box.left, m_caller_box.width),
                            add_coordinates(m_caller_box.top, m_caller_box.height)};
    }

    // Gives the image port the caller's pens, mode and pattern and copies in the caller's pixels
    // under the box, so the commands that follow draw over what is already there. m_box stays at
    // the origin. If an allocation fails, drawing stays on the mask with masking still on.
    void end_mask()
    {
        if (m_maps.image == nullptr)
            m_maps.image = AllocBitMap(m_caller_box.width, m_caller_box.height, nullptr);
        if (m_maps.image == nullptr)
            return;
        if (m_image_port == nullptr)
            m_image_port = AllocBitMapRastPort(m_maps.image);
        if (m_image_port == nullptr)
            return;
        SetAPen(m_image_port, GetAPen(m_caller));
        SetBPen(m_image_port, GetBPen(m_caller));
        SetDrMd(m_image_port, GetDrMd(m_caller));
        SetDrPt(m_image_port, GetDrPt(m_caller));
        const RectangleBox whole{0, 0, m_caller_box.width, m_caller_box.height};
        const RectangleBox there = caller_area();
        ClipBlit(m_image_port, &whole, m_caller, &there, 0xCC0020);
        m_target = m_image_port;
        m_masking = false;
    }

    // Draws a pending image layer through its mask; a mask without an image is dropped.
    void finish_layer()
    {
        // First combines the mask into the image with the raster op. The ports are freed before
        // the final blit, which works from the bitmaps that LayerMaps still owns, and that blit
        // draws the image back into the caller's area through the mask. The target, box and
        // masking flag are then reset to the caller's.
        fill_polygon();
        if (m_mask_port == nullptr && m_image_port == nullptr)
            return;
        const RectangleBox whole{0, 0, m_caller_box.width, m_caller_box.height};
        if (m_image_port != nullptr && m_mask_port != nullptr)
            ClipBlit(m_image_port, &whole, m_mask_port, &whole, 0x220326);
        if (m_mask_port != nullptr)
            FreeBitMapRastPort(m_mask_port);
        const bool image = m_image_port != nullptr;
        if (m_image_port != nullptr)
            FreeBitMapRastPort(m_image_port);
        m_mask_port = nullptr;
        m_image_port = nullptr;
        if (image) {
            const RectangleBox there = caller_area();
            BltBitMapRastPortMask(m_caller, &there, m_maps.image, &whole, m_maps.mask);
        }
        m_target = m_caller;
        m_box = m_caller_box;
        m_masking = false;
    }

    RastPort* m_caller;
    RastPort* m_target;
    Box m_caller_box;
    Box m_box;
    const Frame& m_frame;
    uint32_t m_options;
    LayerMaps& m_maps;
    // Starts up, so nothing draws until a pen-down command. Each ProgramRun begins with it up, so
    // the fill and edge programs do not share pen state.
    bool m_pen_down = false;
    bool m_masking = false;
    RastPort* m_mask_port = nullptr;
    RastPort* m_image_port = nullptr;
    // Pending filled-polygon coordinates as x, y pairs, flushed by fill_polygon.
    std::vector<int32_t> m_points;
};

// Returns an edge slot; DrawFrame uses slot + 1 for the matching fill. Indeterminate wins over
// selected. A disabled state falls back first to FRAME_DISABLED and then to the enabled slot for
// the state. For example, the Box Frame disabled and selected has no DISABLED_SELECTED or DISABLED
// program, so it gets FRAME_SELECTED (program 4).
int choose_slot(const Frame& frame, uint32_t state)
{
    const bool disabled = (state & FRAMESTATE_DISABLED) != 0;
    const bool indeterminate = (state & FRAMESTATE_INDETERMINATE) != 0;
    const bool selected = (state & FRAMESTATE_SELECTED) != 0;
    auto present = [&](int slot) { return frame.fr_Programs[slot] != nullptr; };
    int slot;
    if (!disabled) {
        slot = indeterminate ? FRAME_INDETERMINATE : selected ? FRAME_SELECTED : FRAME_NORMAL;
    } else {
        slot = indeterminate ? FRAME_DISABLED_INDETERMINATE
               : selected    ? FRAME_DISABLED_SELECTED
                             : FRAME_DISABLED;
        if (!present(slot)) {
            slot = FRAME_DISABLED;
            if (!present(slot))
                slot = indeterminate ? FRAME_INDETERMINATE
                       : selected    ? FRAME_SELECTED
                                     : FRAME_DISABLED;
        }
    }
    // Only the edge slot is checked here; DrawFrame checks the fill slot on its own.
    return present(slot) ? slot : FRAME_NORMAL;
}

// Replaces the first palette entries when FRAMEOPT_BLACKWHITE is given, with one fixed colour per
// index.
constexpr Colour kBlackWhitePalette[kPaletteSize] = {
    0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000,
    0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF,
    0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
};

// On a miss, sets IoErrObjectNotFound and leaves frame null.
bool has_catalogue(uint32_t id, Frame*& frame)
{
    frame = find_frame(id);
    if (frame == nullptr) {
        set_io_error(IoErrObjectNotFound);
        return false;
    }
    return true;
}

}

// Splits the text at semicolons and strips leading spaces from each piece, skipping blank pieces;
// parse_frame_command appends each command's record bytes. For example, "AP 4; BP 4" yields "AP 4"
// and "BP 4". Text with no commands passes an empty record list to compile_frame_program. A
// bad_alloc from the string or vector reaches the caller.
uint8_t* compile_frame_text(const char* text)
{
    std::vector<uint8_t> records;
    const char* at = text;
    while (*at != '\0') {
        const char* end = std::strchr(at, ';');
        const size_t length = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
        std::string line(at, length);
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos)
            parse_frame_command(line.c_str() + first, records);
        at += length;
        if (*at == ';')
            ++at;
    }
    return compile_frame_program(records);
}

// Reads the static record and ignores whether it is still in the catalogue, so it finds built-ins
// that have been replaced or removed, as long as InitialiseFrames filled them.
const Frame* built_in_frame(uint32_t id)
{
    for (size_t i = 0; i < kBuiltInCount; ++i) {
        if (kBuiltIns[i].id == id && frame_catalogue().built_in[i].fr_Name != nullptr)
            return &frame_catalogue().built_in[i];
    }
    return nullptr;
}

}

using namespace osmark::graphics;

extern "C" {

// Does nothing while a catalogue exists. The exit procedure is registered as soon as the vector
// exists, so a failure further on still has its programs and vector freed at unload. Programs are
// compiled before the frames are filled because the frames point at them; if compiling runs out of
// memory, no built-in is added.
OSMARK_API void InitialiseFrames(void) noexcept
{
    if (frame_catalogue().frames != nullptr)
        return;
    try {
        frame_catalogue().frames = new std::vector<Frame*>;
    } catch (const std::bad_alloc&) {
        return;
    }
    AddExitProc(&LibraryExitList, free_frame_catalogue);
    try {
        for (int p = 0; p < kProgramCount; ++p)
            frame_catalogue().compiled[p] = compile_frame_text(kPrograms[p]);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (size_t i = 0; i < kBuiltInCount; ++i) {
        const BuiltIn& built_in = kBuiltIns[i];
        Frame& frame = frame_catalogue().built_in[i];
        // Zeroing leaves the offsets and flags at zero. With FRAMEF_LOADED clear, take_out never
        // frees a built-in.
        std::memset(&frame, 0, sizeof frame);
        Colour* palette = frame_catalogue().built_in_palettes[i];
        std::copy(std::begin(kStandardPalette), std::end(kStandardPalette), palette);
        uint32_t count = kPaletteSize;
        // For example, the Black Border frame's change at index 20 raises the count to 21, while
        // the Proportional Container Frame's changes at 5, 8, 11 and 14 leave it at 20.
        for (const PaletteChange& change : built_in.changes) {
            if (change.index < 0)
                break;
            palette[change.index] = change.colour;
            count = std::max(count, static_cast<uint32_t>(change.index) + 1);
        }
        frame.fr_ID = built_in.id;
        frame.fr_Name = const_cast<char*>(built_in.name);
        frame.fr_PaletteCount = count;
        frame.fr_Palette = palette;
        for (int slot = 0; slot < FRAME_SLOTS; ++slot) {
            const int program = built_in.programs[static_cast<size_t>(slot)];
            frame.fr_Programs[slot] =
                program > 0 ? frame_catalogue().compiled[program - 1] : nullptr;
        }
        std::fill(std::begin(frame.fr_Margins), std::end(frame.fr_Margins), built_in.margin);
        // Start-up has nobody to tell: a frame the catalogue cannot take is not found
        // by GetFrame, which every drawer of frames expects for unknown ids.
        (void)AddFrame(&frame);
    }
}

// The pointer stays owned by the catalogue; removing or replacing a loaded frame frees it.
OSMARK_API Frame* GetFrame(uint32_t id) noexcept
{
    return find_frame(id);
}

// Adding the same pointer twice fails with IoErrObjectExists. A different frame with the same id
// replaces the old one, which take_out unlinks, and frees if it was loaded, before the new one is
// appended, so ids stay unique.
OSMARK_API int32_t AddFrame(Frame* frame) noexcept
{
    FrameCatalogue& catalogue = frame_catalogue();
    if (frame == nullptr || catalogue.frames == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    if (std::find(catalogue.frames->begin(), catalogue.frames->end(), frame) !=
        catalogue.frames->end()) {
        osmark::set_io_error(IoErrObjectExists);
        return 0;
    }
    take_out(frame->fr_ID);
    try {
        catalogue.frames->push_back(frame);
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
        return 0;
    }
    return 1;
}

OSMARK_API int32_t RemoveFrame(uint32_t id) noexcept
{
    if (!take_out(id)) {
        osmark::set_io_error(IoErrObjectNotFound);
        return 0;
    }
    return 1;
}

// Walks a copy so the callback may add or remove frames. Frames removed earlier in the walk are
// skipped, and frames added during it are not visited. A nonzero answer stops the walk and is
// returned. An empty catalogue returns -1 without setting an error.
OSMARK_API int32_t WalkFrames(WalkFramesFunc callback, uint32_t data) noexcept
{
    FrameCatalogue& catalogue = frame_catalogue();
    if (callback == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return -1;
    }
    if (catalogue.frames == nullptr)
        return -1;
    std::vector<Frame*> snapshot;
    try {
        snapshot = *catalogue.frames;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (Frame* frame : snapshot) {
        // Frames removed by an earlier callback are skipped.
        if (frame == nullptr || std::find(catalogue.frames->begin(), catalogue.frames->end(),
                                          frame) == catalogue.frames->end())
            continue;
        if (const int32_t answer = callback(frame, data); answer != 0)
            return answer;
    }
    return 0;
}

// For an unknown id, writes four entries of 1 and returns 0, so margins must have room for four
// values.
OSMARK_API int32_t FrameBoxMargins(uint32_t id, int32_t* margins) noexcept
{
    if (margins == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    Frame* frame = nullptr;
    if (!has_catalogue(id, frame)) {
        std::fill(margins, margins + 4, 1);
        return 0;
    }
    std::copy(std::begin(frame->fr_Margins), std::end(frame->fr_Margins), margins);
    return 1;
}

// A count of 0 returns 0 before any check. The copy is clipped to the palette: with 20 entries,
// first 18 and count 5 copy 2 and return 2. A first index past the end returns 0 without an error,
// and an unknown id returns -1.
OSMARK_API int32_t GetFramePalette(uint32_t id, uint32_t first, uint32_t count,
                                   Colour* colours) noexcept
{
    if (count == 0)
        return 0;
    if (colours == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return -1;
    }
    Frame* frame = nullptr;
    if (!has_catalogue(id, frame))
        return -1;
    if (first >= frame->fr_PaletteCount || frame->fr_Palette == nullptr)
        return 0;
    const uint32_t n = std::min(count, frame->fr_PaletteCount - first);
    std::copy_n(frame->fr_Palette + first, n, colours);
    return static_cast<int32_t>(n);
}

// Clipped in the same way as GetFramePalette. It writes into the frame's own palette; for a
// built-in that is its copy in the catalogue, so the change lasts for later draws.
OSMARK_API int32_t SetFramePalette(uint32_t id, uint32_t first, uint32_t count,
                                   const Colour* colours) noexcept
{
    if (count == 0)
        return 0;
    if (colours == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return -1;
    }
    Frame* frame = nullptr;
    if (!has_catalogue(id, frame))
        return -1;
    if (first >= frame->fr_PaletteCount || frame->fr_Palette == nullptr)
        return 0;
    const uint32_t n = std::min(count, frame->fr_PaletteCount - first);
    std::copy_n(colours, n, frame->fr_Palette + first);
    return static_cast<int32_t>(n);
}

OSMARK_API int32_t DrawFrame(RastPort* rp, const SizeBox* box, Frame* frame, uint32_t state,
                             uint32_t options) noexcept
{
    if (rp == nullptr || box == nullptr || frame == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    // Shifts the box by the frame's offsets; PointInFrame subtracts the same offsets.
    const Box anchor_box{add_coordinates(box->sb_Left, frame->fr_XOffset),
                         add_coordinates(box->sb_Top, frame->fr_YOffset), box->sb_Width,
                         box->sb_Height};
    // Substitute palettes over the first entries for the call.
    Colour saved_palette[kPaletteSize];
    // FRAMEOPT_SHADOW replaces up to 4 entries with one colour, and FRAMEOPT_BLACKWHITE, which
    // wins when both are given, replaces up to 20 with the black-and-white table. Both are limited
    // by the palette count, so a 21-entry palette keeps index 20. The originals are saved here and
    // restored after drawing.
    const uint32_t substituted =
        (options & (FRAMEOPT_SHADOW | FRAMEOPT_BLACKWHITE)) != 0 && frame->fr_Palette != nullptr
            ? std::min(frame->fr_PaletteCount,
                       (options & FRAMEOPT_BLACKWHITE) != 0 ? kPaletteSize : 4u)
            : 0;
    std::copy_n(frame->fr_Palette, substituted, saved_palette);
    for (uint32_t i = 0; i < substituted; ++i)
        frame->fr_Palette[i] =
            (options & FRAMEOPT_BLACKWHITE) != 0 ? kBlackWhitePalette[i] : 0x80000010u;
    // The programs change pens, pattern, mode and width; these saved values are put back after
    // drawing so the caller's port is left as it was.
    const Colour a_pen = GetAPen(rp);
    const Colour b_pen = GetBPen(rp);
    const uint32_t pattern = GetDrPt(rp);
    const int32_t mode = GetDrMd(rp);
    const uint16_t width = GetPenWidth(rp);
    const int slot = choose_slot(*frame, state);
    {
        LayerMaps maps;
        try {
            // The fill runs before the edges so the edges are drawn over it. Each run gets a fresh
            // ProgramRun but shares the maps.
            if ((options & FRAMEOPT_FILL) != 0 && frame->fr_Programs[slot + 1] != nullptr)
                ProgramRun(rp, anchor_box, *frame, options, maps).run(frame->fr_Programs[slot + 1]);
            if ((options & FRAMEOPT_EDGES) != 0 && frame->fr_Programs[slot] != nullptr)
                ProgramRun(rp, anchor_box, *frame, options, maps).run(frame->fr_Programs[slot]);
        } catch (const std::bad_alloc&) {
            // Out of memory is reported only through the error code; the pens and palette are
            // still restored and the call returns 1.
            osmark::set_io_error(IoErrNoMemory);
        }
    }
    SetAPen(rp, a_pen);
    SetBPen(rp, b_pen);
    SetDrPt(rp, pattern);
    SetDrMd(rp, mode);
    SetPenWidth(rp, width);
    std::copy_n(saved_palette, substituted, frame->fr_Palette);
    return 1;
}

// Looks up the frame by id; an unknown id returns 0 with IoErrObjectNotFound set by has_catalogue.
OSMARK_API int32_t DrawFrameEdge(RastPort* rp, const SizeBox* box, uint32_t id, uint32_t state,
                                 uint32_t options) noexcept
{
    if (rp == nullptr || box == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    Frame* frame = nullptr;
    if (!has_catalogue(id, frame))
        return 0;
    return DrawFrame(rp, box, frame, state, options);
}

// The colour stands in for palette entry 4 for one draw with edges and fill, and the entry is then
// restored. ColourNone, or a palette with fewer than five entries, draws only the edges.
OSMARK_API int32_t DrawFrameBox(RastPort* rp, const SizeBox* box, uint32_t id, uint32_t state,
                                Colour colour) noexcept
{
    if (rp == nullptr || box == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    Frame* frame = nullptr;
    if (!has_catalogue(id, frame))
        return 0;
    if (colour == ColourNone || frame->fr_PaletteCount < 5 || frame->fr_Palette == nullptr)
        return DrawFrame(rp, box, frame, state, FRAMEOPT_EDGES);
    const Colour face = frame->fr_Palette[4];
    frame->fr_Palette[4] = colour;
    const int32_t result = DrawFrame(rp, box, frame, state, FRAMEOPT_EDGES | FRAMEOPT_FILL);
    frame->fr_Palette[4] = face;
    return result;
}

OSMARK_API int32_t PointInFrame(int32_t x, int32_t y, const SizeBox* box, uint32_t id,
                                uint32_t /*reserved*/, uint32_t options) noexcept
{
    // Clears the error first, so a 0 result with no error code means a miss, while a nonzero code
    // means the test failed.
    SetIoErr(static_cast<IoErrCode>(0));
    if (box == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    Frame* frame = nullptr;
    if (!has_catalogue(id, frame))
        return 0;
    // For example, box left 10, width 100 and a zero offset: x 110 gives rx 100, which equals the
    // width and counts as inside. Both bounds are inclusive.
    const int64_t rx = int64_t{x} - box->sb_Left - frame->fr_XOffset;
    const int64_t ry = int64_t{y} - box->sb_Top - frame->fr_YOffset;
    if (rx < 0 || ry < 0 || rx > box->sb_Width || ry > box->sb_Height)
        return 0;
    // A frame without a select program is hit anywhere in its box.
    if (frame->fr_Programs[FRAME_SELECT] == nullptr)
        return 1;
    // A point on the far edge lies outside the mask and counts as a hit.
    if (rx == box->sb_Width || ry == box->sb_Height)
        return 1;
    BitMap* mask = AllocBitMask(static_cast<uint32_t>(box->sb_Width),
                                static_cast<uint32_t>(box->sb_Height), nullptr);
    RastPort* port = mask != nullptr ? AllocBitMapRastPort(mask) : nullptr;
    if (port == nullptr) {
        FreeBitMap(mask);
        osmark::set_io_error(IoErrNoMemory);
        return 0;
    }
    // Same setup as a mask layer: the map is cleared to white and the pens set to black, so the
    // select program runs in box coordinates with the edges option forced, and any pixel it marks
    // reads as not white.
    SetRast(port, 0xFFFFFF);
    SetAPen(port, 0);
    SetBPen(port, 0);
    {
        LayerMaps maps;
        try {
            ProgramRun(port, Box{0, 0, box->sb_Width, box->sb_Height}, *frame,
                       options | FRAMEOPT_EDGES, maps)
                .run(frame->fr_Programs[FRAME_SELECT]);
        } catch (const std::bad_alloc&) {
            osmark::set_io_error(IoErrNoMemory);
        }
    }
    FreeBitMapRastPort(port);
    // Read after the port is freed, because the bitmap itself is freed only on the next line.
    const Colour pixel = GetBitMapPixel(mask, static_cast<int32_t>(rx), static_cast<int32_t>(ry));
    FreeBitMap(mask);
    return pixel != 0xFFFFFFu ? 1 : 0;
}
}
