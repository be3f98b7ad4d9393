// The system images that sysiclass draws: one process-wide table of 56 entries, each
// a frame (a symbol drawn by a frame program), bitmaps by image state, or empty.
#ifndef OSMARK_GUI_CLASSES_SYSTEM_IMAGES_H
#define OSMARK_GUI_CLASSES_SYSTEM_IMAGES_H

#include "osmark/bitmaps.h"
#include "osmark/frames.h"
#include "osmark/images.h"

#include <cstdint>

namespace osmark {

enum class SystemImageKind : uint32_t {
    Empty = 0,   // nothing is drawn
    BitMaps = 1, // a bitmap for each image state
    Frame = 2    // a frame drawn in the image's box
};

// Entry flags of a bitmap entry; without any the bitmap is centred at its natural size
// and cut to the box.
constexpr uint32_t kSystemImageStretch = 0x1; // stretched over the box
constexpr uint32_t kSystemImageFit = 0x2;     // fitted inside, keeping its aspect ratio
constexpr uint32_t kSystemImagePattern = 0x4; // tiled over the box

constexpr int kSystemImageStates = 7;

struct SystemImageState {
    BitMap* bitmap; // NULL: the state draws the bitmap of state 0
    Colour transparent;
    uint32_t flags;         // kSystemImage*
    uint32_t pattern_flags; // BltPattern's flags
};

struct SystemImage {
    SystemImageKind kind;
    Frame* frame;
    SystemImageState states[kSystemImageStates];
};

// Fills the table unless it is filled already; the library's unload frees what the
// frames hold. When memory runs out the table stays empty and the next call tries
// again.
void fill_system_images();

// The entry of an index from 0 to SYSTEM_IMAGE_COUNT - 1.
const SystemImage& system_image(int32_t which);

}

#endif
