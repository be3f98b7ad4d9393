// The item walkers: StepDXFDrawing, StepDXFBlock, StepDXFItemType and
// StepDXFInsertion, with the placed copies they hand to callbacks.
//
// Copies of POINT, LINE, ARC, ELLIPSE, RAY and XLINE members and the segments of split
// polylines are built in the walker's own template; TEXT, SPLINE and whole POLYLINE
// copies carry trailing data and are AllocVec blocks (CopyItem without a pool), freed
// as soon as the callback returns.

#include "halvern/walkers.h"

#include <cmath>

#include "dxf/dxf_entity_parser.h"
#include "geometry/geometry_internal.h"
#include "model/item_internal.h"
#include "model/item_types.h"
#include "walk/polyline_segments.h"
#include "walk/walker_engine.h"
#include "walk/walker_placement.h"
#include "osmark/memory.h"

using halvern::ItemKind;

namespace {

using halvern::walk::WalkResult;

// An AllocVec copy of an item, freed when it goes out of scope.
class HeapCopy {
public:
    // CopyItem without a pool gives an AllocVec copy or null, and every user checks get().
    explicit HeapCopy(const ItemRec& source) noexcept : m_item(CopyItem(&source, nullptr)) {}
    // The copy is freed when the report method returns, so callbacks must not keep it.
    ~HeapCopy() { FreeVec(m_item); }
    // Not copyable, so each copy is freed exactly once.
    HeapCopy(const HeapCopy&) = delete;
    HeapCopy& operator=(const HeapCopy&) = delete;
    ItemRec* get() const noexcept { return m_item; }

private:
    ItemRec* m_item;
};

// Turns each item a walk hands it into one or more callback calls. Members are replaced by placed
// copies that carry the inherited colour and layer, and the stored source is kept in dxf_StepItem.
class StepVisitor {
public:
    StepVisitor(DXFDrawingRec& drawing, int32_t mode, DXFStepCallback callback, void* user) noexcept
        : m_drawing(drawing), m_mode(mode), m_callback(callback), m_user(user)
    {
    }

    WalkResult top_item(ItemRec& item)
    {
        // Top-level items (and their segments) keep their own colour and layer.
        m_inherited = halvern::walk::Attributes{item.it_Header.ih_Colour, item.it_Header.ih_Layer};
        // Top-level polylines are split unless whole polylines were asked for. A null placement
        // keeps their segments in drawing coordinates.
        if (item.it_Header.ih_ItemType == DXFItemPolyline && m_mode != DXFWalkWholePolylines)
            return split_polyline(nullptr, item, nullptr);
        return report(nullptr, item, item);
    }

    WalkResult block_item(ItemRec* insert, ItemRec& block, const DXFBlockStackFrame&)
    {
        // The BLOCK item is reported as it stands, together with the INSERT being expanded.
        return report(insert, block, block);
    }

    WalkResult member(ItemRec* insert, ItemRec& member, const DXFBlockStackFrame& frame)
    {
        // In blocks-only mode, only BLOCK items reach the callback.
        if (m_mode == DXFWalkBlocksOnly)
            return WalkResult::Continue;
        const DXFMatrixRec& placement = frame.bs_Placement;
        // Copies carry the colour and layer the member inherits from its INSERT.
        m_inherited = halvern::walk::effective_attributes(m_drawing, frame, member.it_Header);
        // ENDBLK, the types that have no placement and numbers that name no type arrive
        // as they are.
        if (!halvern::is_item_type(member.it_Header.ih_ItemType))
            return report(insert, member, member);
        switch (halvern::item_kind(member.it_Header.ih_ItemType)) {
        case ItemKind::Point:
            // The whole PointRec is copied, then only pt_Point is mapped.
            start_template(member, DXFItemPoint, sizeof(PointRec));
            m_template.it_Point = member.it_Point;
            m_template.it_Point.pt_Point =
                halvern::walk::map_point(placement, member.it_Point.pt_Point);
            return report(insert, m_template, member);
        case ItemKind::Line:
            // Only the ends are mapped. Any other LineRec field stays as start_template cleared
            // it.
            start_template(member, DXFItemLine, sizeof(LineRec));
            m_template.it_Line.ln_Start =
                halvern::walk::map_point(placement, member.it_Line.ln_Start);
            m_template.it_Line.ln_End = halvern::walk::map_point(placement, member.it_Line.ln_End);
            return report(insert, m_template, member);
        case ItemKind::Arc:
            start_template(member, DXFItemArc, sizeof(ArcRec));
            // place_arc gets the whole template. By split_polyline's comment, an arc under unequal
            // scales comes out as an ELLIPSE.
            halvern::walk::place_arc(placement, member.it_Arc, m_template);
            return report(insert, m_template, member);
        case ItemKind::Ellipse:
            start_template(member, DXFItemEllipse, sizeof(EllipseRec));
            halvern::walk::place_ellipse(placement, member.it_Ellipse, m_template.it_Ellipse);
            return report(insert, m_template, member);
        case ItemKind::Ray:
        case ItemKind::XLine:
            // RAY and XLINE share RayRec, and each keeps its own type.
            start_template(member, member.it_Header.ih_ItemType, sizeof(RayRec));
            place_ray(placement, member.it_Ray, m_template.it_Ray);
            return report(insert, m_template, member);
        // TEXT and SPLINE carry trailing data, so they are placed in a heap copy, not in the
        // template.
        case ItemKind::Text:
            return report_text(insert, member, placement);
        case ItemKind::Spline:
            return report_spline(insert, member, placement);
        case ItemKind::Polyline:
            // Only a similarity passes a whole polyline on. Otherwise, even in whole mode, the
            // polyline is split into segments.
            if (m_mode == DXFWalkWholePolylines && halvern::walk::is_similarity(placement))
                return report_whole_polyline(insert, member, placement);
            return split_polyline(insert, member, &placement);
        case ItemKind::Block:
        case ItemKind::EndBlock:
        case ItemKind::Insert:
        case ItemKind::Face:
        case ItemKind::HeadOnly:
        case ItemKind::Composite:
            // These kinds are reported unplaced, as below.
            break;
        }
        return report(insert, member, member);
    }

private:
    WalkResult report(ItemRec* insert, ItemRec& item, ItemRec& source)
    {
        // dxf_StepItem points at the stored source, not at the copy. Every result but DXFStepStop
        // continues the walk.
        m_drawing.dxf_StepItem = &source;
        return m_callback(insert, &item, m_user) == DXFStepStop ? WalkResult::Stop
                                                                : WalkResult::Continue;
    }

    // The template takes the head of the item it stands for, with its own type and size.
    void start_template(const ItemRec& source, int32_t type, size_t payload)
    {
        // Cleared each time, so nothing from the previous copy leaks into this one.
        m_template = ItemRec{};
        m_template.it_Header = source.it_Header;
        m_template.it_Header.ih_ItemType = type;
        // The size is the head plus the payload of the new type.
        m_template.it_Header.ih_ItemSize = static_cast<int32_t>(halvern::kItemHeadSize + payload);
        inherit(m_template);
    }

    void inherit(ItemRec& copy) const
    {
        copy.it_Header.ih_Colour = m_inherited.colour;
        copy.it_Header.ih_Layer = m_inherited.layer;
    }

    static void place_ray(const DXFMatrixRec& placement, const RayRec& ray, RayRec& out)
    {
        out.ry_Base = halvern::walk::map_point(placement, ray.ry_Base);
        Point3DRec direction = halvern::walk::map_vector(placement, ray.ry_Direction);
        const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                        direction.z * direction.z);
        // A zero, infinite or NaN length gives the direction (0,1,0). Otherwise the direction is
        // normalised. Example: (3,4,0) has length 5 and becomes (0.6,0.8,0).
        if (length < halvern::kTolerance || !std::isfinite(length))
            direction = Point3DRec{0.0, 1.0, 0.0};
        else
            direction =
                Point3DRec{direction.x / length, direction.y / length, direction.z / length};
        out.ry_Direction = direction;
    }

    WalkResult report_text(ItemRec* insert, ItemRec& member, const DXFMatrixRec& placement)
    {
        const HeapCopy copy(member);
        // A failed copy skips this member silently.
        if (copy.get() == nullptr)
            return WalkResult::Continue;
        inherit(*copy.get());
        halvern::walk::place_text(placement, copy.get()->it_Text);
        return report(insert, *copy.get(), member);
    }

    WalkResult report_spline(ItemRec* insert, ItemRec& member, const DXFMatrixRec& placement)
    {
        const HeapCopy copy(member);
        if (copy.get() == nullptr)
            return WalkResult::Continue;
        inherit(*copy.get());
        SplineRec& spline = copy.get()->it_Spline;
        // Each point is mapped in place, and the x-y box is rebuilt from the mapped points.
        const int32_t count = halvern::walk::stored_point_count(*copy.get());
        for (int32_t i = 0; i < count; ++i) {
            Point3DRec& point = spline.sp_Points[i];
            point = halvern::walk::map_point(placement, point);
            // The box is only two-dimensional, so the z of the first corner is 0.
            const Point3DRec corner{point.x, point.y, 0.0};
            // The first point sets both corners, and later points widen them.
            if (i == 0)
                spline.sp_Min = spline.sp_Max = corner;
            spline.sp_Min.x = std::fmin(spline.sp_Min.x, point.x);
            spline.sp_Min.y = std::fmin(spline.sp_Min.y, point.y);
            spline.sp_Max.x = std::fmax(spline.sp_Max.x, point.x);
            spline.sp_Max.y = std::fmax(spline.sp_Max.y, point.y);
        }
        // Tangents are directions, so they use map_vector, not map_point.
        spline.sp_StartTangent = halvern::walk::map_vector(placement, spline.sp_StartTangent);
        spline.sp_EndTangent = halvern::walk::map_vector(placement, spline.sp_EndTangent);
        return report(insert, *copy.get(), member);
    }

    WalkResult report_whole_polyline(ItemRec* insert, ItemRec& member,
                                     const DXFMatrixRec& placement)
    {
        const HeapCopy copy(member);
        if (copy.get() == nullptr)
            return WalkResult::Continue;
        inherit(*copy.get());
        PolylineRec& polyline = copy.get()->it_Polyline;
        const int32_t count = halvern::walk::stored_vertex_count(*copy.get());
        // A similarity keeps every arc's sweep; a mirror reverses its sense.
        const double sense = halvern::walk::is_mirroring(placement) ? -1.0 : 1.0;
        for (int32_t i = 0; i < count; ++i) {
            VertexRec& vertex = polyline.pl_Vertices[i];
            vertex.vx_Point = halvern::walk::map_point(placement, vertex.vx_Point);
            // A mirrored placement negates each bulge, so every arc keeps its shape.
            vertex.vx_Bulge *= sense;
        }
        // The corners are recomputed from the moved vertices.
        halvern::DXFPolylineCorners(polyline.pl_Vertices, count, &polyline.pl_Min,
                                    &polyline.pl_Max);
        return report(insert, *copy.get(), member);
    }

    // One LINE or ARC per segment (an ELLIPSE for an arc under unequal scales). A
    // callback result of 2 ends this polyline only.
    WalkResult split_polyline(ItemRec* insert, ItemRec& polyline, const DXFMatrixRec* placement)
    {
        // Records DXFStepStop, so the whole walk ends. DXFStepEndPolyline only stops the segments
        // of this polyline.
        bool stopped = false;
        const auto report_segment = [&](const halvern::walk::PolylineSegment& segment) {
            if (segment.is_arc) {
                start_template(polyline, DXFItemArc, sizeof(ArcRec));
                // A top-level polyline keeps the segment's arc unplaced.
                if (placement != nullptr)
                    halvern::walk::place_arc(*placement, segment.arc, m_template);
                else
                    m_template.it_Arc = segment.arc;
            } else {
                start_template(polyline, DXFItemLine, sizeof(LineRec));
                LineRec& line = m_template.it_Line;
                line.ln_Start = segment.start;
                line.ln_End = segment.end;
                if (placement != nullptr) {
                    line.ln_Start = halvern::walk::map_point(*placement, line.ln_Start);
                    line.ln_End = halvern::walk::map_point(*placement, line.ln_End);
                }
            }
            // Every segment is reported with the polyline as its source.
            m_drawing.dxf_StepItem = &polyline;
            const int32_t result = m_callback(insert, &m_template, m_user);
            stopped = result == DXFStepStop;
            // Returning false ends the run over this polyline's segments.
            return !stopped && result != DXFStepEndPolyline;
        };
        halvern::walk::for_each_polyline_segment(polyline, report_segment);
        // DXFStepEndPolyline is not passed on, so the walk goes on with the next item.
        return stopped ? WalkResult::Stop : WalkResult::Continue;
    }

    DXFDrawingRec& m_drawing;
    int32_t m_mode;
    DXFStepCallback m_callback;
    void* m_user;
    // Reused for every placed copy, so a template item is valid only during its callback.
    ItemRec m_template{};
    // Set by top_item and member before any copy is made.
    halvern::walk::Attributes m_inherited{0, 0};
};

// StepDXFItemType's filter in front of the caller's callback.
struct TypeFilter {
    int32_t type;
    DXFStepCallback callback;
    void* user;
};

int32_t filter_by_type(ItemRec* insert, ItemRec* item, void* user)
{
    const auto* filter = static_cast<const TypeFilter*>(user);
    const int32_t type = item->it_Header.ih_ItemType;
    // A request for INSERT also lets BLOCK items through. Every other item is skipped with
    // DXFStepContinue.
    const bool wanted =
        type == filter->type || (filter->type == DXFItemInsert && type == DXFItemBlock);
    return wanted ? filter->callback(insert, item, filter->user) : DXFStepContinue;
}

constexpr int32_t kCircularArray = 2;

bool names_block(const DXFDrawingRec& drawing, int32_t index)
{
    const ItemBufferRec& blocks = drawing.dxf_BlockItemBuffer;
    return index >= 0 && index < blocks.ib_N && blocks.ib_Items != nullptr &&
           blocks.ib_Items[index] != nullptr &&
           blocks.ib_Items[index]->it_Header.ih_ItemType == DXFItemBlock;
}

// Hands one placement to the callback; true when it asks to stop.
bool place(DXFPlacementCallback callback, ItemRec* insert, const Point3DRec& position,
           const Point3DRec& scales, double rotation, void* user)
{
    // The callback gets copies, so changing them leaves the caller's values untouched.
    Point3DRec reported_position = position;
    Point3DRec reported_scales = scales;
    return callback(insert, &reported_position, &reported_scales, rotation, user) == DXFStepStop;
}

// Lists the same cells as a circular frame, without any frame or enclosing placement, using the
// INSERT's own scale.
void list_circular(ItemRec* insert, const Point3DRec& base, DXFPlacementCallback callback,
                   void* user)
{
    const InsertRec& record = insert->it_Insert;
    const double step = record.in_CircStep;
    const double step_cos = std::cos(std::fabs(step));
    const double step_sin =
        step <= -halvern::kTolerance ? -std::sin(std::fabs(step)) : std::sin(std::fabs(step));
    const double first = std::atan2(record.in_CircFirst.y - record.in_CircCentre.y,
                                    record.in_CircFirst.x - record.in_CircCentre.x);
    double c = std::cos(first);
    double s = std::sin(first);
    // Cell 0 is in_CircFirst plus the base point. Each later cell is the centre plus the turned
    // radius plus the base, at the first cell's z.
    Point3DRec position{record.in_CircFirst.x + base.x, record.in_CircFirst.y + base.y,
                        record.in_CircFirst.z + base.z};
    for (int32_t j = 0; j < record.in_CircCount; ++j) {
        // The rotation grows by one step per cell, as in compute_placement.
        if (place(callback, insert, position, record.in_Scale, record.in_CircRotation + j * step,
                  user))
            return;
        const double turned_c = c * step_cos - s * step_sin;
        s = s * step_cos + c * step_sin;
        c = turned_c;
        position.x = record.in_CircCentre.x + record.in_CircRadius * c + base.x;
        position.y = record.in_CircCentre.y + record.in_CircRadius * s + base.y;
    }
}

// Visits the cells in the same column-then-row order as the frames.
void list_rectangular(ItemRec* insert, const Point3DRec& base, DXFPlacementCallback callback,
                      void* user)
{
    const InsertRec& record = insert->it_Insert;
    double row_c = 0.0;
    double row_s = 1.0;
    halvern::walk::snapped_cos_sin(record.in_RowAngle, row_c, row_s);
    double column_c = 1.0;
    double column_s = 0.0;
    halvern::walk::snapped_cos_sin(record.in_ColumnAngle, column_c, column_s);
    const Point3DRec start{record.in_Point.x + base.x, record.in_Point.y + base.y,
                           record.in_Point.z + base.z};
    for (int32_t column = 0; column < record.in_Columns; ++column) {
        for (int32_t row = 0; row < record.in_Rows; ++row) {
            // Example: a column spacing of 10 with cosine 1 and sine 0, and a row spacing of 5
            // with cosine 0 and sine 1, put column 2, row 1 at the start plus (20,5).
            const Point3DRec position{start.x + column * record.in_ColumnSpacing * column_c +
                                          row * record.in_RowSpacing * row_c,
                                      start.y + column * record.in_ColumnSpacing * column_s +
                                          row * record.in_RowSpacing * row_s,
                                      start.z};
            // Every rectangular cell shares the INSERT's rotation.
            if (place(callback, insert, position, record.in_Scale, record.in_Rotation, user))
                return;
        }
    }
}

}

extern "C" {

HALVERN_API void StepDXFDrawing(DXFDrawingRec* drawing, int32_t mode, DXFStepCallback callback,
                                void* user) noexcept
{
    if (drawing == nullptr || callback == nullptr)
        return;
    // dxf_StepItem is cleared before and after the walk, so it is null outside it.
    drawing->dxf_StepItem = nullptr;
    StepVisitor visitor(*drawing, mode, callback, user);
    // The walk starts from the identity, so top-level placements use only each INSERT's own
    // values.
    halvern::walk::walk_drawing(*drawing, halvern::walk::identity_enclosing(), visitor);
    drawing->dxf_StepItem = nullptr;
}

HALVERN_API void StepDXFBlock(DXFDrawingRec* drawing, ItemRec* insert, int32_t mode,
                              DXFStepCallback callback, void* user) noexcept
{
    if (drawing == nullptr || insert == nullptr || callback == nullptr)
        return;
    drawing->dxf_StepItem = nullptr;
    StepVisitor visitor(*drawing, mode, callback, user);
    // Expands the one INSERT given, from the identity.
    halvern::walk::expand_insert(*drawing, insert, halvern::walk::identity_enclosing(), visitor);
    drawing->dxf_StepItem = nullptr;
}

HALVERN_API void StepDXFItemType(DXFDrawingRec* drawing, int32_t type, DXFStepCallback callback,
                                 void* user) noexcept
{
    // A null drawing is rejected inside StepDXFDrawing.
    if (callback == nullptr)
        return;
    TypeFilter filter{type, callback, user};
    // The walk runs in DXFWalkAll mode, so the filter judges each copy as the walk hands it on.
    StepDXFDrawing(drawing, DXFWalkAll, filter_by_type, &filter);
}

HALVERN_API void StepDXFInsertion(DXFDrawingRec* drawing, ItemRec* insert,
                                  DXFPlacementCallback callback, void* user) noexcept
{
    if (drawing == nullptr || insert == nullptr || callback == nullptr ||
        !names_block(*drawing, insert->it_Insert.in_BlockIndex))
        return;
    // Only the placements are listed; no member is visited. The base point is read from the BLOCK
    // item that names_block checked.
    const Point3DRec base =
        drawing->dxf_BlockItemBuffer.ib_Items[insert->it_Insert.in_BlockIndex]->it_Block.bk_Base;
    if (insert->it_Insert.in_ArrayKind == kCircularArray)
        list_circular(insert, base, callback, user);
    else
        list_rectangular(insert, base, callback, user);
}
}
