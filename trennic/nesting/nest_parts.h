// The parts that a nest places: each part file, found through the caller's callback,
// becomes a block of the nest's drawing.
#ifndef TRENNIC_NESTING_NEST_PARTS_H
#define TRENNIC_NESTING_NEST_PARTS_H

#include <cstdint>

#include "halvern/drawing.h"
#include "halvern/items.h"
#include "trennic/elements.h"
#include "trennic/nesting.h"

namespace trennic {

// Makes the block of the part that a placed-part record (current layout, its state
// read as stored, 15 already turned into 2) names, when the record places a block
// (kinds 8, 9 and 10), its state is neither deleted nor 8 and the drawing does not know
// the block yet: the callback answers the part file (nothing more without an answer
// or a callback), the part is loaded as QX_LoadGeometry loads it, and its items are
// copied (CopyPartItem) between a BLOCK at the origin and an ENDBLK; a name that holds
// the byte 0x01 has its block mirrored (MirrorPartBlock). A part file that cannot be
// opened or read, or whose arrays multiply beyond kMostPartItems, gives an empty
// block. 0, or -1 when memory fails (in the part's load too).
int32_t LoadNestPart(DXFDrawingRec& drawing, const QXElementRec& record,
                     QXPartPathCallback callback);

// No part's block is made of more items than the walk over the part passes: a small
// part file whose arrays multiply into billions of items would fill the memory and
// never end. Such a part counts as one that cannot be read.
constexpr int64_t kMostPartItems = 1'000'000;

// What CopyPartItem works with: the nest's drawing, the part's drawing, the part's
// lower-left corner, the result (0, or -1 once memory failed; the walk then stops), and
// the items the walk passed so far (it stops with too_many beyond kMostPartItems).
struct PartCopy {
    DXFDrawingRec* nest;
    const DXFDrawingRec* part;
    double left;
    double bottom;
    int32_t result = 0;
    int64_t visited = 0;
    bool too_many = false;
};

// The callback of the walk over a part's drawing (user: a PartCopy): a copy of each
// POINT, LINE, ARC and TEXT goes into the nest's dxf_BlockItemBuffer, on the nest's
// layer of the same name (made when missing; "0" for an item whose layer the part's
// table lacks), moved so that the part's lower-left corner lies at the origin, with a
// new id of the nest's drawing. Other types are passed over.
int32_t CopyPartItem(ItemRec* insert, ItemRec* item, void* user);

// Mirrors the block whose BLOCK item is at block_index, called name, left-right about
// the vertical line through the centre of its extents; dxf_DrwgSize is kept.
void MirrorPartBlock(DXFDrawingRec& drawing, const char* name, int32_t block_index);

}

#endif
