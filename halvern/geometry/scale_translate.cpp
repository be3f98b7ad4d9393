// DXFScale and DXFTranslate: one item scaled about the origin or moved, per item type.
//
// A negative factor is a point reflection through the origin scaled by |factor|, which
// in the plane is a half turn: lengths stay positive, angles of arcs and texts turn by
// pi, direction vectors reverse, and bulges (which a turn keeps) stay. The stored
// corners of polylines and splines follow their points, so that measuring the item by
// its corners stays right after it was moved.

#include "halvern/transform.h"

#include <cmath>
#include <utility>

#include "geometry/geometry_internal.h"
#include "model/item_types.h"
#include "walk/walker_placement.h"

using halvern::ItemKind;

namespace {

using halvern::kPi;

struct Offset {
    double dx;
    double dy;
    double dz;
};

// Composites hold their boundary curves as member items; deeper nesting than this is
// not something any producer makes.
constexpr int32_t kMaximumCompositeDepth = 8;
constexpr int32_t kCircularArray = 2;

void move(Point3DRec& point, const Offset& offset)
{
    point.x += offset.dx;
    point.y += offset.dy;
    point.z += offset.dz;
}

void scale(Point3DRec& point, double factor)
{
    point.x *= factor;
    point.y *= factor;
    point.z *= factor;
}

// The x and y corners of a box; z is not kept in them.
void move_corners(Point3DRec& min, Point3DRec& max, const Offset& offset)
{
    min.x += offset.dx;
    min.y += offset.dy;
    max.x += offset.dx;
    max.y += offset.dy;
}

void scale_corners(Point3DRec& min, Point3DRec& max, double factor)
{
    min.x *= factor;
    min.y *= factor;
    max.x *= factor;
    max.y *= factor;
    if (factor < 0.0) {
        std::swap(min.x, max.x);
        std::swap(min.y, max.y);
    }
}

double half_turned(double angle, double factor)
{
    return factor < 0.0 ? halvern::DXFNormaliseAngle(angle + kPi) : angle;
}

// An INSERT's point lies in the coordinates of its own extrusion: a block mirrored
// through an extrusion of (0, 0, -1) has its x axis running the other way. The move is
// taken into those coordinates, so that the placed block moves by the offset in the
// drawing as every other item does.
Offset in_insert_axes(const InsertRec& insert, const Offset& offset)
{
    DXFMatrixRec axes{};
    if (!halvern::walk::insert_axes(insert, axes))
        return offset;
    const auto& m = axes.m;
    const auto along = [&](int column) {
        return m[0][column] * offset.dx + m[1][column] * offset.dy + m[2][column] * offset.dz;
    };
    // X and Y are unit vectors; the direction is kept as given, so its length counts.
    const double direction_squared = m[0][2] * m[0][2] + m[1][2] * m[1][2] + m[2][2] * m[2][2];
    return Offset{along(0), along(1), along(2) / direction_squared};
}

bool is_full_circle(const ArcRec& arc)
{
    return halvern::is_equal(halvern::DXFArcSweep(arc.ar_Start, arc.ar_End, arc.ar_Dir),
                             halvern::kTwoPi);
}

template <typename Change>
void for_each_member(ItemBufferRec& list, Change change)
{
    for (int32_t i = 0; i < list.ib_N && list.ib_Items != nullptr; ++i) {
        if (list.ib_Items[i] != nullptr)
            change(*list.ib_Items[i]);
    }
}

// The member lists of a composite and its own surface points. Only the surface data of
// the composite's kind exists.
template <typename Change, typename ChangePoint>
void change_composite(CompositeRec& composite, Change change, ChangePoint change_point)
{
    switch (composite.cp_Kind) {
    case DXFCompositePlane:
        change_point(composite.cp_PlanePoint);
        for_each_member(composite.cp_List4, change);
        break;
    case DXFCompositeRevolution:
        change_point(composite.cp_AxisPoint);
        for_each_member(composite.cp_List3, change);
        break;
    case DXFCompositeRuled:
        for_each_member(composite.cp_List1, change);
        for_each_member(composite.cp_List2, change);
        break;
    case DXFCompositeBSpline:
        for (uint32_t u = 0; composite.cp_Points != nullptr && u < composite.cp_NumU; ++u) {
            for (uint32_t v = 0; composite.cp_Points[u] != nullptr && v < composite.cp_NumV; ++v)
                change_point(composite.cp_Points[u][v]);
        }
        break;
    default:
        break;
    }
    for_each_member(composite.cp_Outer, change);
    for (int32_t i = 0; composite.cp_Inner != nullptr && i < composite.cp_NumInner; ++i)
        for_each_member(composite.cp_Inner[i], change);
}

void translate_item(ItemRec& item, const Offset& offset, int32_t depth)
{
    if (!halvern::is_item_type(item.it_Header.ih_ItemType))
        return;
    switch (halvern::item_kind(item.it_Header.ih_ItemType)) {
    case ItemKind::Insert: {
        InsertRec& insert = item.it_Insert;
        const Offset own = in_insert_axes(insert, offset);
        if (insert.in_ArrayKind == kCircularArray) {
            move(insert.in_CircCentre, own);
            move(insert.in_CircFirst, own);
        } else {
            move(insert.in_Point, own);
        }
        break;
    }
    case ItemKind::Point:
        move(item.it_Point.pt_Point, offset);
        break;
    case ItemKind::Line:
        move(item.it_Line.ln_Start, offset);
        move(item.it_Line.ln_End, offset);
        break;
    case ItemKind::Arc:
        move(item.it_Arc.ar_Centre, offset);
        break;
    case ItemKind::Text:
        move(item.it_Text.tx_Point, offset);
        move(item.it_Text.tx_Point2, offset);
        break;
    case ItemKind::Polyline: {
        PolylineRec& polyline = item.it_Polyline;
        const int32_t count = halvern::walk::stored_vertex_count(item);
        for (int32_t i = 0; i < count; ++i)
            move(polyline.pl_Vertices[i].vx_Point, offset);
        move_corners(polyline.pl_Min, polyline.pl_Max, offset);
        break;
    }
    case ItemKind::Ellipse:
        move(item.it_Ellipse.el_Centre, offset);
        break;
    case ItemKind::Spline: {
        SplineRec& spline = item.it_Spline;
        const int32_t count = halvern::walk::stored_point_count(item);
        for (int32_t i = 0; i < count; ++i)
            move(spline.sp_Points[i], offset);
        move_corners(spline.sp_Min, spline.sp_Max, offset);
        break;
    }
    case ItemKind::Face:
        for (Point3DRec& corner : item.it_Face.fc_Corners)
            move(corner, offset);
        break;
    case ItemKind::Ray:
    case ItemKind::XLine:
        move(item.it_Ray.ry_Base, offset);
        break;
    case ItemKind::Composite: {
        if (depth >= kMaximumCompositeDepth)
            break;
        CompositeRec& composite = item.it_Composite;
        if (composite.cp_Kind == DXFCompositePlane)
            composite.cp_PlaneD += composite.cp_PlaneA * offset.dx +
                                   composite.cp_PlaneB * offset.dy +
                                   composite.cp_PlaneC * offset.dz;
        change_composite(
            composite, [&](ItemRec& member) { translate_item(member, offset, depth + 1); },
            [&](Point3DRec& point) { move(point, offset); });
        break;
    }
    case ItemKind::Block:
    case ItemKind::EndBlock:
    case ItemKind::HeadOnly:
        // BLOCK keeps its base point: its members are placed relative to it, and
        // moving it would move every insertion of the block.
        break;
    }
}

void scale_item(ItemRec& item, double factor, int32_t depth)
{
    const double size = std::fabs(factor);
    if (!halvern::is_item_type(item.it_Header.ih_ItemType))
        return;
    switch (halvern::item_kind(item.it_Header.ih_ItemType)) {
    case ItemKind::Block:
        // The base is part of every placement of the block's members: scaled with
        // them, it keeps each placed member where the scaled drawing has it.
        scale(item.it_Block.bk_Base, factor);
        break;
    case ItemKind::Insert: {
        InsertRec& insert = item.it_Insert;
        if (insert.in_ArrayKind == kCircularArray) {
            scale(insert.in_CircCentre, factor);
            scale(insert.in_CircFirst, factor);
            insert.in_CircRadius *= size;
        } else {
            scale(insert.in_Point, factor);
            insert.in_ColumnSpacing *= factor;
            insert.in_RowSpacing *= factor;
        }
        break;
    }
    case ItemKind::Point:
        scale(item.it_Point.pt_Point, factor);
        break;
    case ItemKind::Line:
        scale(item.it_Line.ln_Start, factor);
        scale(item.it_Line.ln_End, factor);
        break;
    case ItemKind::Arc: {
        ArcRec& arc = item.it_Arc;
        scale(arc.ar_Centre, factor);
        arc.ar_Radius *= size;
        if (!is_full_circle(arc)) {
            arc.ar_Start = half_turned(arc.ar_Start, factor);
            arc.ar_End = half_turned(arc.ar_End, factor);
        }
        break;
    }
    case ItemKind::Text: {
        TextRec& text = item.it_Text;
        scale(text.tx_Point, factor);
        scale(text.tx_Point2, factor);
        text.tx_Height *= size;
        text.tx_Rotation = half_turned(text.tx_Rotation, factor);
        break;
    }
    case ItemKind::Polyline: {
        PolylineRec& polyline = item.it_Polyline;
        const int32_t count = halvern::walk::stored_vertex_count(item);
        for (int32_t i = 0; i < count; ++i)
            scale(polyline.pl_Vertices[i].vx_Point, factor);
        scale_corners(polyline.pl_Min, polyline.pl_Max, factor);
        break;
    }
    case ItemKind::Ellipse: {
        // The minor axis follows the major one through the ratio.
        EllipseRec& ellipse = item.it_Ellipse;
        scale(ellipse.el_Centre, factor);
        scale(ellipse.el_MajorAxis, factor);
        ellipse.el_Angle = half_turned(ellipse.el_Angle, factor);
        break;
    }
    case ItemKind::Spline: {
        SplineRec& spline = item.it_Spline;
        const int32_t count = halvern::walk::stored_point_count(item);
        for (int32_t i = 0; i < count; ++i)
            scale(spline.sp_Points[i], factor);
        scale_corners(spline.sp_Min, spline.sp_Max, factor);
        if (factor < 0.0) {
            scale(spline.sp_StartTangent, -1.0);
            scale(spline.sp_EndTangent, -1.0);
        }
        break;
    }
    case ItemKind::Face:
        for (Point3DRec& corner : item.it_Face.fc_Corners)
            scale(corner, factor);
        break;
    case ItemKind::Ray:
    case ItemKind::XLine:
        scale(item.it_Ray.ry_Base, factor);
        if (factor < 0.0)
            scale(item.it_Ray.ry_Direction, -1.0);
        break;
    case ItemKind::Composite: {
        if (depth >= kMaximumCompositeDepth)
            break;
        CompositeRec& composite = item.it_Composite;
        if (composite.cp_Kind == DXFCompositePlane)
            composite.cp_PlaneD *= factor;
        change_composite(
            composite, [&](ItemRec& member) { scale_item(member, factor, depth + 1); },
            [&](Point3DRec& point) { scale(point, factor); });
        break;
    }
    case ItemKind::EndBlock:
    case ItemKind::HeadOnly:
        break;
    }
}

}

extern "C" {

HALVERN_API int32_t DXFScale(ItemRec* item, double factor) noexcept
{
    if (item != nullptr)
        scale_item(*item, factor, 0);
    return 0;
}

HALVERN_API int32_t DXFTranslate(ItemRec* item, double dx, double dy, double dz) noexcept
{
    if (item != nullptr)
        translate_item(*item, Offset{dx, dy, dz}, 0);
    return 0;
}
}
