// The frames of the looks: for each of the looks 10, 11, 20, 30 and 40 a frame for every
// frame id 0 to 16, named and shaped after the catalogue's built-in frame of the id.
// Looks 10 and 11 draw the catalogue's bevels in the 3-D system colours; 30 the same
// with a selected state in the selection colour; 20 flat black-and-white outlines; 40
// flat outlines in the shadow colour with the selection colour.

#include "gui/classes/frame_images.h"
#include "gui/graphics/frames_internal.h"
#include "osmark/memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace {

using osmark::kLookFrameCount;

constexpr int kSetCount = 5;
constexpr int32_t kSetLooks[kSetCount] = {10, 11, 20, 30, 40};
constexpr uint32_t kMaxPalette = 24;

constexpr Colour kWindowColour = 0x80000005;
constexpr Colour kSelectionColour = 0x8000000D;
constexpr Colour kSelectionTextColour = 0x8000000E;
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0x000000;

// A palette where every entry is black or white: light entries white, dark ones black,
// the selected fill black under white text.
constexpr Colour kBlackWhite[20] = {
    kWhite, kBlack, kWhite, kBlack, kWhite, kWhite, kBlack, kBlack, kBlack, kWhite,
    kWhite, kWhite, kBlack, kWhite, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack,
};

// Programs of the looks' own, as frame-file command lines. Palette entry 3 is the
// shadow colour (black in the black-and-white set), 7 the selected fill, 20 black.
constexpr const char* kOutline =
    "M 2 1 0 0 1; PD; M 2 2 -1 0 1; M 3 3 -1 -1 1; M 4 4 0 -1 1; M 1 1 0 0 1; PU";
constexpr const char* kInnerOutline =
    "M 2 1 1 1 0; PD; M 2 2 -2 1 0; M 3 3 -2 -2 0; M 4 4 1 -2 0; M 1 1 1 1 0; PU";
constexpr const char* kInsetOutline =
    "M 2 1 2 2 0; PD; M 2 2 -3 2 0; M 3 3 -3 -3 0; M 4 4 2 -3 0; M 1 1 2 2 0; PU";

enum OwnProgram {
    kFlat = 1,       // one line round the box
    kDoubleFlat,     // a line round the box and one two pixels inside
    kFlatRidge,      // a dark line round the box, a light one inside it
    kBlackBorder,    // a black line round the box, a shadow line inside it
    kDropShadow,     // a line round the box less one pixel, a shadow right and below
    kFlatCircle,     // an ellipse round the box
    kFlatRound,      // a rounded line round the box
    kSelectedBorder, // two lines round the box in the selected fill
    kFaceFill,       // the whole box in the face colour
    kOwnProgramCount = kFaceFill
};

std::string own_program_text(int program)
{
    const std::string outline = kOutline;
    switch (program) {
    case kFlat:
        return "AP 3; " + outline;
    case kDoubleFlat:
        return "AP 3; " + outline + "; " + kInsetOutline;
    case kFlatRidge:
        return "AP 3; " + outline + "; AP 0; " + kInnerOutline;
    case kBlackBorder:
        return "AP 20; " + outline + "; AP 3; " + kInnerOutline;
    case kDropShadow:
        return "AP 3; M 2 1 0 0 1; PD; M 2 2 -2 0 1; M 3 3 -2 -2 1; M 4 4 0 -2 1; M 1 1 0 0 1; "
               "PU; M 3 2 -1 1 1; PD; M 3 3 -1 -1 1; M 4 4 1 -1 1";
    case kFlatCircle:
        return "AP 3; PD; A 0 1 0 0 3 0 0 0 36000 1";
    case kFlatRound:
        return "AP 3; PD; RR 0 1 0 0 3 0 0 6 6 1";
    case kSelectedBorder:
        return "AP 7; " + outline + "; " + kInnerOutline;
    case kFaceFill:
        return "AP 4; BP 4; PD; R 0 1 0 0 3 0 0 3";
    default:
        return "";
    }
}

// A slot's program: > 0 one of the looks' own, 0 none, < 0 the namesake's program of
// slot -value - 1.
constexpr int8_t N = -1 - FRAME_NORMAL;
constexpr int8_t NF = -1 - FRAME_NORMAL_FILL;
constexpr int8_t S = -1 - FRAME_SELECTED;
constexpr int8_t SF = -1 - FRAME_SELECTED_FILL;
constexpr int8_t DF = -1 - FRAME_DISABLED_FILL;
constexpr int8_t IF = -1 - FRAME_INDETERMINATE_FILL;
constexpr int8_t DSF = -1 - FRAME_DISABLED_SELECTED_FILL;

using Slots = std::array<int8_t, FRAME_SLOTS>;
constexpr Slots kNamesake = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13};

struct LookFrame {
    int32_t margin;
    Slots slots;
};
using LookSet = std::array<LookFrame, kLookFrameCount>;

constexpr LookSet bevelled_set(int32_t last_margin, Slots last_slots)
{
    constexpr int32_t kMargins[16] = {0, 1, 2, 2, 4, 3, 4, 1, 2, 2, 2, 2, 2, 2, 1, 2};
    LookSet set{};
    for (size_t id = 0; id < 16; ++id)
        set[id] = LookFrame{kMargins[id], kNamesake};
    set[16] = LookFrame{last_margin, last_slots};
    return set;
}

// Looks 10 and 11: the catalogue's bevels; the proportional container is a plain face.
constexpr LookSet kClassicSet = bevelled_set(0, Slots{0, kFaceFill});
// Look 30: the bevels with a bevelled container.
constexpr LookSet kSelectionSet = bevelled_set(2, kNamesake);

constexpr LookSet kBlackWhiteSet = {{
    {0, kNamesake},
    {1, {kFlat, NF, kFlat, SF}},
    {1, {kFlat, NF, kFlat, SF}},
    {2, {kFlatRidge, NF, kFlatRidge, SF}},
    {3, {kDoubleFlat, NF}},
    {2, {kBlackBorder, NF, kBlackBorder, SF}},
    {3, {kDoubleFlat, NF, kDoubleFlat, SF}},
    {1, {kFlat, NF, kFlat, SF}},
    {1, {kFlat, NF}},
    {1, {kFlat, NF, kFlat, NF}},
    {1, {kFlat, NF, kFlat, SF, kFlat, DF, 0, 0, kFlat, DSF}},
    {1, {kFlatCircle, NF, kFlatCircle, SF, kFlatCircle, DF, 0, 0, kFlatCircle, DSF}},
    {1, {kFlat, NF}},
    {2, {kDropShadow, NF, kDropShadow, SF}},
    {1, {N, NF, kFlat, SF, 0, 0, kFlat, IF}},
    {2, {kFlatRound, NF, kFlatRound, SF}},
    {2, {kFlat, NF}},
}};

constexpr LookSet kFlatSet = {{
    {0, kNamesake},
    {1, {kFlat, NF, kFlat, SF}},
    {1, {kFlat, NF, kFlat, SF}},
    {2, kNamesake},
    {3, {kDoubleFlat, NF}},
    {2, {kBlackBorder, NF, kBlackBorder, SF}},
    {3, {kDoubleFlat, NF, kDoubleFlat, SF}},
    {1, {kFlat, NF, kFlat, SF}},
    {1, {kFlat, NF}},
    {2, {kFlat, NF, kSelectedBorder, NF}},
    {1, {kFlat, NF, kFlat, SF, kFlat, DF, 0, 0, kFlat, DSF}},
    {2, {kFlatCircle, NF, kFlatCircle, SF, kFlatCircle, DF, 0, 0, kFlatCircle, DSF}},
    {1, {kFlat, NF}},
    {2, {kFlat, NF, kFlat, SF}},
    {1, {N, NF, kFlat, SF, 0, 0, kFlat, IF}},
    {2, {kFlatRound, NF, kFlatRound, SF}},
    {2, {kFlat, NF}},
}};

enum class Colours {
    Classic,
    Selection,
    BlackWhite
};

struct SetDescription {
    const LookSet* frames;
    Colours colours;
};
constexpr SetDescription kSets[kSetCount] = {
    {&kClassicSet, Colours::Classic},       {&kClassicSet, Colours::Classic},
    {&kBlackWhiteSet, Colours::BlackWhite}, {&kSelectionSet, Colours::Selection},
    {&kFlatSet, Colours::Selection},
};

// The looks' frames with their palettes and the programs of their own that they draw
// with, made together by the frame image class's set-up and freed by its clean-up. GUI
// thread only (gui/gui_thread.h), like every image that draws with them.
struct LookFrameSets {
    Frame frames[kSetCount][kLookFrameCount];
    Colour palettes[kSetCount][kLookFrameCount][kMaxPalette];
    uint8_t* own_programs[kOwnProgramCount + 1];
    bool made;
};

LookFrameSets& look_sets()
{
    constinit static LookFrameSets made{};
    return made;
}

void make_palette(int set, int32_t id, const Frame& namesake, Frame& frame)
{
    Colour* palette = look_sets().palettes[set][id];
    const uint32_t count = std::min(namesake.fr_PaletteCount, kMaxPalette);
    std::copy_n(namesake.fr_Palette, count, palette);
    Colours colours = kSets[set].colours;
    // The black-and-white container of the looks with a selection colour.
    if (colours == Colours::Selection && id == 16)
        colours = Colours::BlackWhite;
    if (colours == Colours::BlackWhite) {
        for (uint32_t i = 0; i < count; ++i)
            palette[i] = i < std::size(kBlackWhite) ? kBlackWhite[i] : kBlack;
    } else {
        // Text fields, check marks, lists and cycle gadgets stand on the window colour.
        if (id >= 9 && id <= 13) {
            for (const uint32_t entry : {4u, 5u, 7u, 8u, 13u, 14u})
                palette[entry] = kWindowColour;
        }
        if (colours == Colours::Selection) {
            palette[7] = kSelectionColour;
            palette[8] = kSelectionColour;
            palette[9] = kSelectionTextColour;
        }
    }
    frame.fr_PaletteCount = count;
    frame.fr_Palette = palette;
}

[[nodiscard]] bool make_frame(int set, int32_t id)
{
    const Frame* namesake = osmark::graphics::built_in_frame(static_cast<uint32_t>(id));
    if (namesake == nullptr || namesake->fr_Palette == nullptr)
        return false;
    const LookFrame& description = (*kSets[set].frames)[static_cast<size_t>(id)];
    Frame& frame = look_sets().frames[set][id];
    std::memset(&frame, 0, sizeof frame);
    frame.fr_ID = static_cast<uint32_t>(id);
    frame.fr_Name = namesake->fr_Name;
    make_palette(set, id, *namesake, frame);
    for (int slot = 0; slot < FRAME_SLOTS; ++slot) {
        const int program = description.slots[static_cast<size_t>(slot)];
        frame.fr_Programs[slot] = program > 0   ? look_sets().own_programs[program]
                                  : program < 0 ? namesake->fr_Programs[-program - 1]
                                                : nullptr;
    }
    std::fill(std::begin(frame.fr_Margins), std::end(frame.fr_Margins), description.margin);
    return true;
}

int set_of(int32_t look)
{
    for (int set = 0; set < kSetCount; ++set) {
        if (kSetLooks[set] == look)
            return set;
    }
    return -1;
}

}

namespace osmark {

bool make_look_frame_sets() noexcept
{
    LookFrameSets& sets = look_sets();
    if (sets.made)
        return true;
    try {
        for (int program = 1; program <= kOwnProgramCount; ++program) {
            sets.own_programs[program] =
                graphics::compile_frame_text(own_program_text(program).c_str());
            if (sets.own_programs[program] == nullptr) {
                free_look_frame_sets();
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        free_look_frame_sets();
        return false;
    }
    for (int set = 0; set < kSetCount; ++set) {
        for (int32_t id = 0; id < kLookFrameCount; ++id) {
            if (!make_frame(set, id)) {
                free_look_frame_sets();
                return false;
            }
        }
    }
    sets.made = true;
    return true;
}

void free_look_frame_sets() noexcept
{
    look_sets().made = false;
    for (uint8_t*& program : look_sets().own_programs) {
        FreeVec(program);
        program = nullptr;
    }
}

Frame* look_frame(int32_t look, int32_t id) noexcept
{
    if (!look_sets().made || id < 0 || id >= kLookFrameCount)
        return nullptr;
    const int set = set_of(look == 11 ? 11 : GetBaseLook(look));
    return set < 0 ? nullptr : &look_sets().frames[set][id];
}

Frame* look_11_fallback(int32_t look, int32_t id) noexcept
{
    if (look != 11 || look_frame(11, id) == nullptr)
        return nullptr;
    return look_frame(GetBaseLook(11), id);
}

}
