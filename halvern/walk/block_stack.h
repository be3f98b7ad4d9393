// The levels of INSERT expansion: the drawing's stack of frames, the set-up of a level
// for one INSERT, its sequence of placements, and the visibility rules of walks.
#ifndef HALVERN_MODEL_BLOCK_STACK_H
#define HALVERN_MODEL_BLOCK_STACK_H

#include <cstdint>

#include "halvern/drawing.h"
#include "halvern/items.h"
#include "halvern/tables.h"
#include "halvern/walkers.h"

namespace halvern::walk {

// What a level inherits from the level that encloses it (or, for the outermost one,
// the base placement of the walk).
struct Enclosing {
    DXFMatrixRec placement; // the enclosing block's coordinates to drawing coordinates
    double rotation;        // sum of the rotations so far
    Point3DRec scale;       // product of the scales so far
    int32_t colour = 0;     // what a BYBLOCK INSERT takes (bs_Colour), 0 none
    int32_t layer = -1;     // what an INSERT on layer "0" takes (bs_Layer), -1 none
};

// The base placement of a walk: scales, then the rotation, then the offset. The
// walkers use none (identity); the bounds of the extents pass their own.
Enclosing base_enclosing(const Point3DRec& offset, const Point3DRec& scale,
                         double rotation) noexcept;
Enclosing identity_enclosing() noexcept;
// What the current placement of a frame hands to a level nested in it.
Enclosing enclosing_of(const DXFBlockStackFrame& frame) noexcept;
// The base placement for a top-level INSERT: the base's scale and rotation turn the
// block about its BLOCK item's base point, which keeps its place (offset added). Under
// the identity this is the base itself. Drawing, measuring and picking all start their
// expansions here, so that they agree.
Enclosing about_block_base(const DXFDrawingRec& drawing, const Enclosing& base,
                           const ItemRec& insert) noexcept;

// dxf_BlockStack of a drawing (or another stack of frames of the same form, whose
// owner frees it with FreeVec): frame(depth) is the frame of that level, the stack
// grown to hold it. Growing may move the frames, so a frame pointer is good only
// until the next call of frame(). NULL when the memory for the stack runs out.
class BlockStack {
public:
    explicit BlockStack(DXFDrawingRec& drawing) noexcept
        : m_drawing(drawing), m_storage(drawing.dxf_BlockStack)
    {
    }
    BlockStack(DXFDrawingRec& drawing, DXFBlockStackFrame*& storage) noexcept
        : m_drawing(drawing), m_storage(storage)
    {
    }
    // Inline: the expansion asks for its frame at every member it visits.
    DXFBlockStackFrame* frame(int32_t depth) noexcept
    {
        DXFBlockStackFrame* stack = m_storage;
        // Element 0 counts the frames that follow it.
        if (stack != nullptr && depth >= 0 && depth < stack[0].bs_Index)
            return &stack[depth + 1];
        return grown_frame(depth);
    }

private:
    DXFBlockStackFrame* grown_frame(int32_t depth) noexcept;

    DXFDrawingRec& m_drawing;
    DXFBlockStackFrame*& m_storage;
};

// Sets frame up for one INSERT and its first placement. false, with nothing to walk,
// when in_BlockIndex names no BLOCK item of dxf_BlockItemBuffer or the array has no
// cell.
[[nodiscard]] bool begin_level(const DXFDrawingRec& drawing, DXFBlockStackFrame& frame,
                               ItemRec* insert, const Enclosing& enclosing) noexcept;
// Moves frame to its next placement (and bs_Index back to the BLOCK item); false when
// its placements are done.
bool next_placement(DXFBlockStackFrame& frame) noexcept;

// Rectangular arrays (in_ArrayKind other than 2): the frame runs column by column
// (bs_Outer up to bs_OuterCount), row by row within a column (bs_Inner up to
// bs_InnerCount). Every cell is a translate of the first: the same plane part, moved
// by a column step and a row step.
bool is_rectangular(const DXFBlockStackFrame& frame) noexcept;
// Puts the frame on the cell of bs_Outer and bs_Inner: its placement, and bs_Index
// back to the BLOCK item.
void place_cell(DXFBlockStackFrame& frame) noexcept;
// Where the placement of the cell (column, row) puts the block's origin, in drawing
// coordinates, worked out as the walk would work it out.
Point3DRec cell_translation(const DXFBlockStackFrame& frame, int32_t column, int32_t row) noexcept;
// Writes the placement of frame into the placed block's BLOCK item.
void write_placement(ItemRec& block, const DXFBlockStackFrame& frame) noexcept;

// The layer is on and not frozen, the type is not hidden by dxf_ItemFlags and the item
// is not flagged hidden (the DXF reader hides invisible entities so).
bool is_visible(const DXFDrawingRec& drawing, const ItemRec& item) noexcept;
// is_visible, and with dxf_Flags bit 1 set the member belongs to a contour.
bool is_visible_member(const DXFDrawingRec& drawing, const ItemRec& item) noexcept;
// Layer "0": the entry of that name, or the table's unnamed entry 0 that items naming
// no layer are on. Inline, as the tests below: every member of a walk asks.
inline bool is_layer_zero(const DXFDrawingRec& drawing, int32_t layer) noexcept
{
    const LayerTableRec& layers = drawing.dxf_LayerTable;
    if (layer < 0 || layer >= layers.lt_N || layers.lt_Layers == nullptr ||
        layers.lt_Layers[layer] == nullptr)
        return false;
    const char* name = layers.lt_Layers[layer]->ld_Name;
    return name == nullptr || name[0] == '\0' || (name[0] == '0' && name[1] == '\0');
}

// is_visible_member of a member on layer "0" judged on the layer it inherits.
bool is_visible_member_on(const DXFDrawingRec& drawing, const ItemRec& item,
                          int32_t layer) noexcept;

// is_visible_member of a member of the frame's block, judged on the layer it takes
// (effective_attributes): a member on layer "0" is seen as its INSERT's layer lets it.
inline bool is_visible_member(const DXFDrawingRec& drawing, const ItemRec& item,
                              const DXFBlockStackFrame& frame) noexcept
{
    if (frame.bs_Layer < 0 || !is_layer_zero(drawing, item.it_Header.ih_Layer))
        return is_visible_member(drawing, item);
    return is_visible_member_on(drawing, item, frame.bs_Layer);
}

// The colour number and layer index a member of the frame's block is drawn with:
// BYBLOCK (0) takes bs_Colour when the level has one, layer "0" takes bs_Layer.
struct Attributes {
    int32_t colour;
    int32_t layer;
};
inline Attributes effective_attributes(const DXFDrawingRec& drawing,
                                       const DXFBlockStackFrame& frame,
                                       const ItemHeaderRec& head) noexcept
{
    Attributes attributes{head.ih_Colour, head.ih_Layer};
    if (attributes.colour == 0 && frame.bs_Colour != 0)
        attributes.colour = frame.bs_Colour;
    if (frame.bs_Layer >= 0 && is_layer_zero(drawing, attributes.layer))
        attributes.layer = frame.bs_Layer;
    return attributes;
}

}

#endif
