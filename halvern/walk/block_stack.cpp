// Levels of INSERT expansion: the frame stack, the set-up of a level and its
// placements, rectangular or circular.

#include "walk/block_stack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/geometry_internal.h"
#include "walk/walker_placement.h"
#include "osmark/memory.h"

namespace halvern::walk {

namespace {

// Frames made at the first expansion of a drawing; deeper nesting grows the stack.
constexpr int64_t kInitialFrames = 16;
// The in_ArrayKind value that selects a circular array; every other value is laid out as a
// rectangular one.
constexpr int32_t kCircularArray = 2;

// The count lives in bs_Index of element 0, and the frames of the levels follow it. A null stack
// or a negative count reads as no capacity, so grown_frame allocates.
int32_t stack_capacity(const DXFBlockStackFrame* stack)
{
    return stack != nullptr ? std::max(stack[0].bs_Index, 0) : 0;
}

// bs_Insert is not checked here. begin_level sets it before any call that reaches this.
const InsertRec& insert_of(const DXFBlockStackFrame& frame)
{
    return frame.bs_Insert->it_Insert;
}

bool is_circular(const DXFBlockStackFrame& frame)
{
    return insert_of(frame).in_ArrayKind == kCircularArray;
}

// The placement of the current cell: its translation in the INSERT's own coordinates,
// then the whole chain of enclosing placements.
void compute_placement(DXFBlockStackFrame& frame)
{
    // The translation is worked out per array kind, then turned into a local matrix and chained
    // onto the enclosing placement.
    const InsertRec& insert = insert_of(frame);
    Point3DRec translation{};
    double rotation = 0.0;
    if (is_circular(frame)) {
        // Cell 0 sits exactly on in_CircFirst. Every later cell sits at the centre plus the radius
        // along bs_DirCos and bs_DirSin, which next_placement turns by one step per cell. Example:
        // centre (0,0), radius 10 and direction (0,1) give (0,10).
        if (frame.bs_Inner == 0) {
            translation = insert.in_CircFirst;
        } else {
            translation.x = insert.in_CircCentre.x + insert.in_CircRadius * frame.bs_DirCos;
            translation.y = insert.in_CircCentre.y + insert.in_CircRadius * frame.bs_DirSin;
            translation.z = insert.in_CircFirst.z;
        }
        // The block's base point is added here, as begin_rectangular adds it into bs_RowStart for
        // rectangular arrays.
        translation.x += frame.bs_Base.x;
        translation.y += frame.bs_Base.y;
        translation.z += frame.bs_Base.z;
        // Each cell turns one in_CircStep further than the one before it. Example: a rotation of
        // 10 and a step of 30, in the record's angle units, give 100 at cell 3.
        rotation = insert.in_CircRotation + frame.bs_Inner * insert.in_CircStep;
    } else {
        // Offsets by multiplication, so that far cells of big arrays do not drift.
        translation.x = frame.bs_RowStart.x + frame.bs_Outer * frame.bs_OuterStep.x +
                        frame.bs_Inner * frame.bs_InnerStep.x;
        translation.y = frame.bs_RowStart.y + frame.bs_Outer * frame.bs_OuterStep.y +
                        frame.bs_Inner * frame.bs_InnerStep.y;
        // The row and column steps are two-dimensional, so every rectangular cell keeps the row
        // start's z.
        translation.z = frame.bs_RowStart.z;
        rotation = insert.in_Rotation;
    }
    double c = 1.0;
    double s = 0.0;
    // The cosine and sine of the cell's own rotation. They are reused below when the total
    // rotation equals it.
    snapped_cos_sin(rotation, c, s);
    // Only the INSERT's own scale enters here, because the enclosing scales are already inside
    // bs_Enclosing. The extrusion matrix is passed only when insert_axes produced one.
    const DXFMatrixRec cell = local_placement(
        insert.in_Scale, c, s, translation, frame.bs_MatrixValid != 0 ? &frame.bs_Matrix : nullptr);
    // After this, bs_Placement takes the block's coordinates straight to drawing coordinates,
    // through this cell and every enclosing level.
    frame.bs_Placement = compose(frame.bs_Enclosing, cell);
    // The last column of the placement is where the block's origin lands, and cell_translation
    // returns this value.
    frame.bs_Translation = Point3DRec{frame.bs_Placement.m[0][3], frame.bs_Placement.m[1][3],
                                      frame.bs_Placement.m[2][3]};
    frame.bs_Rotation = frame.bs_EnclosingRotation + rotation;
    // Without an enclosing rotation (every top-level INSERT of a plain draw) the sum is
    // the cell's own rotation, bit for bit: its cosine and sine are known already.
    if (std::memcmp(&frame.bs_Rotation, &rotation, sizeof rotation) == 0) {
        frame.bs_Cos = c;
        frame.bs_Sin = s;
    } else {
        // With an enclosing rotation, the sum needs its own cosine and sine.
        snapped_cos_sin(frame.bs_Rotation, frame.bs_Cos, frame.bs_Sin);
    }
}

// Checks the bounds and a non-null entry before lt_Layers is read at that index.
bool is_layer_index(const DXFDrawingRec& drawing, int32_t layer)
{
    const LayerTableRec& layers = drawing.dxf_LayerTable;
    return layer >= 0 && layer < layers.lt_N && layers.lt_Layers != nullptr &&
           layers.lt_Layers[layer] != nullptr;
}

// What the members of a level inherit from its INSERT. Its layer, unless that is layer
// "0", which hands on the enclosing level's; an index past the table hands on no layer
// at all (no layer test, no layer colour), as it means for any item. Its colour
// resolved to a number: its own palette colour, the enclosing level's for BYBLOCK, and
// for BYLAYER (or any number outside the palette) the colour of the layer it is on
// after inheriting.
void inherit_attributes(const DXFDrawingRec& drawing, DXFBlockStackFrame& frame,
                        const ItemHeaderRec& head, const Enclosing& enclosing)
{
    int32_t layer = head.ih_Layer;
    // The enclosing layer can be -1, as it is under identity_enclosing.
    if (is_layer_zero(drawing, layer))
        layer = enclosing.layer;
    // A negative layer, or one that is still layer "0", gives -1. Example: a top-level INSERT on
    // layer "0" gets -1, and one on layer 5 keeps 5.
    frame.bs_Layer = layer >= 0 && !is_layer_zero(drawing, layer) ? layer : -1;

    const int32_t own = head.ih_Colour;
    int32_t colour = 0;
    if (own >= 1 && own <= 255) {
        colour = own;
    } else if (own == 0) {
        // BYBLOCK takes the enclosing colour, which is 0 when no level supplies one.
        colour = enclosing.colour;
    } else {
        // The colour is looked up on the inherited layer, or on the INSERT's own layer when it
        // inherited none. Example: own colour 256 on a layer whose colour is 3 gives 3.
        const int32_t on = frame.bs_Layer >= 0 ? frame.bs_Layer : head.ih_Layer;
        if (is_layer_index(drawing, on)) {
            const uint32_t number = drawing.dxf_LayerTable.lt_Layers[on]->ld_Colour;
            if (number >= 1 && number <= 255)
                colour = static_cast<int32_t>(number);
        }
    }
    // A layer colour outside 1..255, or an unusable layer, leaves 0.
    frame.bs_Colour = colour;
}

[[nodiscard]] bool begin_rectangular(DXFBlockStackFrame& frame)
{
    const InsertRec& insert = insert_of(frame);
    // With no rows or no columns, begin_level reports nothing to walk.
    if (insert.in_Rows <= 0 || insert.in_Columns <= 0)
        return false;
    // Rows are the inner counter and columns the outer one, so the walk runs down the rows of one
    // column before it moves to the next column.
    frame.bs_InnerCount = insert.in_Rows;
    frame.bs_OuterCount = insert.in_Columns;
    double c = 1.0;
    double s = 0.0;
    snapped_cos_sin(insert.in_RowAngle, c, s);
    frame.bs_InnerStep = Point2DRec{insert.in_RowSpacing * c, insert.in_RowSpacing * s};
    snapped_cos_sin(insert.in_ColumnAngle, c, s);
    frame.bs_OuterStep = Point2DRec{insert.in_ColumnSpacing * c, insert.in_ColumnSpacing * s};
    // This is the position of cell (0,0) before placement: the insertion point plus the block's
    // base point.
    frame.bs_RowStart =
        Point3DRec{insert.in_Point.x + frame.bs_Base.x, insert.in_Point.y + frame.bs_Base.y,
                   insert.in_Point.z + frame.bs_Base.z};
    return true;
}

[[nodiscard]] bool begin_circular(DXFBlockStackFrame& frame)
{
    const InsertRec& insert = insert_of(frame);
    // A count of zero or less leaves the array without a cell.
    if (insert.in_CircCount <= 0)
        return false;
    const double step = insert.in_CircStep;
    // The rotation per cell is built from the step's size. A step below -kTolerance flips the
    // sine, so the direction turns the other way.
    frame.bs_StepAngle = std::fabs(step);
    frame.bs_StepCos = std::cos(frame.bs_StepAngle);
    frame.bs_StepSin = std::sin(frame.bs_StepAngle);
    if (step <= -kTolerance)
        frame.bs_StepSin = -frame.bs_StepSin;
    // The angle of the first cell as seen from the centre. Example: centre (0,0) and first cell
    // (0,10) give π/2, so the direction is (0,1).
    const double first_angle = std::atan2(insert.in_CircFirst.y - insert.in_CircCentre.y,
                                          insert.in_CircFirst.x - insert.in_CircCentre.x);
    frame.bs_DirCos = std::cos(first_angle);
    frame.bs_DirSin = std::sin(first_angle);
    return true;
}

}

Enclosing base_enclosing(const Point3DRec& offset, const Point3DRec& scale,
                         double rotation) noexcept
{
    double c = 1.0;
    double s = 0.0;
    snapped_cos_sin(rotation, c, s);
    // No extrusion matrix is passed, and colour and layer keep their defaults of 0 and -1.
    return Enclosing{local_placement(scale, c, s, offset, nullptr), rotation, scale};
}

Enclosing identity_enclosing() noexcept
{
    // Zero rotation and unit scale, so nested levels multiply and add from neutral values.
    return Enclosing{identity_placement(), 0.0, Point3DRec{1.0, 1.0, 1.0}};
}

Enclosing enclosing_of(const DXFBlockStackFrame& frame) noexcept
{
    // Hands the accumulated placement, rotation, scale, colour and layer of the current cell to a
    // nested level.
    return Enclosing{frame.bs_Placement, frame.bs_Rotation, frame.bs_Scale, frame.bs_Colour,
                     frame.bs_Layer};
}

Enclosing about_block_base(const DXFDrawingRec& drawing, const Enclosing& base,
                           const ItemRec& insert) noexcept
{
    const ItemBufferRec& blocks = drawing.dxf_BlockItemBuffer;
    const int32_t index = insert.it_Insert.in_BlockIndex;
    // An INSERT that names no BLOCK item gets the base unchanged.
    if (index < 0 || index >= blocks.ib_N || blocks.ib_Items == nullptr)
        return base;
    const ItemRec* block = blocks.ib_Items[index];
    if (block == nullptr || block->it_Header.ih_ItemType != DXFItemBlock)
        return base;
    Enclosing moved = base;
    const Point3DRec& point = block->it_Block.bk_Base;
    // The translation is moved by the point minus its image. Example: with scale 2 and no
    // rotation, a base point (1,0,0) has the image (2,0,0), so x moves by -1 and the point lands
    // on itself plus the offset.
    const Point3DRec image = map_vector(base.placement, point);
    moved.placement.m[0][3] += point.x - image.x;
    moved.placement.m[1][3] += point.y - image.y;
    moved.placement.m[2][3] += point.z - image.z;
    return moved;
}

DXFBlockStackFrame* BlockStack::grown_frame(int32_t depth) noexcept
{
    // A negative depth has no frame.
    if (depth < 0)
        return nullptr;
    DXFBlockStackFrame* stack = m_storage;
    const int32_t capacity = stack_capacity(stack);
    if (depth < capacity)
        return &stack[depth + 1];

    // The first allocation is sized by the number of block identifiers plus one, capped at
    // kInitialFrames. Later growth doubles, and always reaches depth+1. Example: 3 blocks, depth 0
    // gives 4 frames; depth 4 then gives 8.
    const int64_t blocks = std::max(m_drawing.dxf_BlockIdentifierBuffer.bib_N, 0);
    const int64_t first = std::min<int64_t>(blocks + 1, kInitialFrames);
    const int64_t wanted =
        std::max<int64_t>(int64_t{depth} + 1, capacity == 0 ? first : int64_t{capacity} * 2);
    // One more frame than levels: element 0 counts them.
    const int64_t bytes = (wanted + 1) * int64_t{sizeof(DXFBlockStackFrame)};
    // Frame counts past INT32_MAX, or byte counts that AllocVec's 32-bit size cannot take, fail
    // with null.
    if (wanted > INT32_MAX || bytes > UINT32_MAX)
        return nullptr;
    auto* grown = static_cast<DXFBlockStackFrame*>(AllocVec(static_cast<uint32_t>(bytes)));
    if (grown == nullptr)
        return nullptr;
    // Zeroed so that new frames start empty.
    std::memset(static_cast<void*>(grown), 0, static_cast<size_t>(bytes));
    // Element 0 and the old frames are copied, so earlier frame pointers point into the freed
    // block.
    if (stack != nullptr)
        std::memcpy(static_cast<void*>(grown), stack,
                    static_cast<size_t>(capacity + 1) * sizeof(DXFBlockStackFrame));
    grown[0].bs_Index = static_cast<int32_t>(wanted);
    FreeVec(stack);
    // m_storage refers to the owner's pointer, so the owner sees the moved stack.
    m_storage = grown;
    return &grown[depth + 1];
}

bool begin_level(const DXFDrawingRec& drawing, DXFBlockStackFrame& frame, ItemRec* insert,
                 const Enclosing& enclosing) noexcept
{
    // The same checks as about_block_base, but here a bad index ends the level.
    if (insert == nullptr)
        return false;
    const ItemBufferRec& blocks = drawing.dxf_BlockItemBuffer;
    const int32_t index = insert->it_Insert.in_BlockIndex;
    if (index < 0 || index >= blocks.ib_N || blocks.ib_Items == nullptr)
        return false;
    const ItemRec* block = blocks.ib_Items[index];
    if (block == nullptr || block->it_Header.ih_ItemType != DXFItemBlock)
        return false;

    // Reset so that no counter, matrix flag or attribute from an earlier INSERT at this depth
    // remains.
    frame = DXFBlockStackFrame{};
    frame.bs_Insert = insert;
    frame.bs_BlockIndex = index;
    frame.bs_Base = block->it_Block.bk_Base;
    const InsertRec& record = insert->it_Insert;
    // The scales multiply down the levels. Example: a scale of 2 inside an enclosing 3 gives 6.
    frame.bs_Scale =
        Point3DRec{record.in_Scale.x * enclosing.scale.x, record.in_Scale.y * enclosing.scale.y,
                   record.in_Scale.z * enclosing.scale.z};
    frame.bs_EnclosingRotation = enclosing.rotation;
    frame.bs_Enclosing = enclosing.placement;
    inherit_attributes(drawing, frame, insert->it_Header, enclosing);
    // An extrusion along the world z axis, or one without a direction, places nothing.
    if (insert_axes(record, frame.bs_Matrix))
        frame.bs_MatrixValid = 1;
    // Frames of either kind start at counter 0, which the reset above ensures.
    const bool has_cells = is_circular(frame) ? begin_circular(frame) : begin_rectangular(frame);
    if (!has_cells)
        return false;
    // Places the first cell, and sets bs_Index as next_placement does for every later cell.
    compute_placement(frame);
    frame.bs_Index = frame.bs_BlockIndex;
    return true;
}

bool next_placement(DXFBlockStackFrame& frame) noexcept
{
    if (is_circular(frame)) {
        // Stops after in_CircCount cells.
        if (frame.bs_Inner + 1 >= insert_of(frame).in_CircCount)
            return false;
        ++frame.bs_Inner;
        const double c = frame.bs_DirCos;
        const double s = frame.bs_DirSin;
        // Turns the direction by one step through the angle-sum formulas. Example: (1,0) turned by
        // a quarter turn (cos 0, sin 1) becomes (0,1).
        frame.bs_DirCos = c * frame.bs_StepCos - s * frame.bs_StepSin;
        frame.bs_DirSin = s * frame.bs_StepCos + c * frame.bs_StepSin;
    } else if (frame.bs_Inner + 1 < frame.bs_InnerCount) {
        ++frame.bs_Inner;
    } else {
        // Runs down the rows, then moves to the next column. Example: 3 columns of 2 rows visit
        // (0,0),(0,1),(1,0),(1,1),(2,0),(2,1) as (outer, inner).
        if (frame.bs_Outer + 1 >= frame.bs_OuterCount)
            return false;
        frame.bs_Inner = 0;
        ++frame.bs_Outer;
    }
    compute_placement(frame);
    frame.bs_Index = frame.bs_BlockIndex;
    return true;
}

bool is_rectangular(const DXFBlockStackFrame& frame) noexcept
{
    return !is_circular(frame);
}

void place_cell(DXFBlockStackFrame& frame) noexcept
{
    // The caller sets bs_Outer and bs_Inner first.
    compute_placement(frame);
    frame.bs_Index = frame.bs_BlockIndex;
}

Point3DRec cell_translation(const DXFBlockStackFrame& frame, int32_t column, int32_t row) noexcept
{
    // Works on a copy, so the frame keeps its current cell and placement.
    DXFBlockStackFrame cell = frame;
    cell.bs_Outer = column;
    cell.bs_Inner = row;
    compute_placement(cell);
    return cell.bs_Translation;
}

void write_placement(ItemRec& block, const DXFBlockStackFrame& frame) noexcept
{
    BlockRec& record = block.it_Block;
    // Callbacks that read the BLOCK item see the current cell's placement, with the accumulated
    // scale and total rotation.
    record.bk_Offset = frame.bs_Translation;
    record.bk_Scale = frame.bs_Scale;
    record.bk_Rotation = frame.bs_Rotation;
    record.bk_Cos = frame.bs_Cos;
    record.bk_Sin = frame.bs_Sin;
}

bool is_visible(const DXFDrawingRec& drawing, const ItemRec& item) noexcept
{
    const ItemHeaderRec& head = item.it_Header;
    // The item's own hidden flag wins over everything else.
    if ((head.ih_Flags & DXFItemHidden) != 0)
        return false;
    const LayerTableRec& layers = drawing.dxf_LayerTable;
    // An off or frozen layer hides the item. A layer index outside the table hides nothing.
    if (head.ih_Layer >= 0 && head.ih_Layer < layers.lt_N && layers.lt_Layers != nullptr) {
        const LayerDataRec* layer = layers.lt_Layers[head.ih_Layer];
        if (layer != nullptr && (layer->ld_Flags & (DXFLayerOff | DXFLayerFrozen)) != 0)
            return false;
    }
    const int32_t type = head.ih_ItemType;
    // Type numbers outside the flag slots are never hidden by type.
    return type < 0 || type >= DXF_ITEM_TYPE_SLOTS ||
           (drawing.dxf_ItemFlags[type] & DXF_ITEM_TYPE_HIDDEN) == 0;
}

bool is_visible_member(const DXFDrawingRec& drawing, const ItemRec& item) noexcept
{
    // In contour-only drawing, a negative ih_ContourID marks an item outside every contour.
    if ((drawing.dxf_Flags & DXFDrawContoursOnly) != 0 && item.it_Header.ih_ContourID < 0)
        return false;
    return is_visible(drawing, item);
}

bool is_visible_member_on(const DXFDrawingRec& drawing, const ItemRec& item, int32_t layer) noexcept
{
    // Judged as if it lay on the inherited layer: is_visible reads only the head.
    ItemRec probe;
    probe.it_Header = item.it_Header;
    // Only the layer changes, so the item's own flags and type still count.
    probe.it_Header.ih_Layer = layer;
    return is_visible_member(drawing, probe);
}

}
