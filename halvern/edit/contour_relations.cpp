// Where a point lies against a contour, and how two contours lie against each other;
// and the nesting of all the contours of a drawing.
//
// Inside and outside are decided by the parity of the crossings of the horizontal line
// through the point with the contour's items; the axis-line crossings count an end on
// the line only for the stretch that leaves it upward, so corners are counted once.
// A contour lies in one block run or among the entities, and the crossings are only
// looked for where the first contour of a test lies.
//
// The tests find a contour's items by scanning the item buffers, which is all a single
// test can do. The nesting asks about many pairs, so it indexes the items of every
// contour once and runs the very same tests over the index; and it only asks about the
// pairs where one contour's test point can lie inside the other (see DXFContourLevels).
#include "edit/chain_internal.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "edit/box_tree.h"
#include "halvern/item_intersections.h"
#include "geometry/item_geometry_internal.h"
#include "model/item_types.h"

namespace halvern {

namespace {

// ---------------------------------------------------------------------------------------
// Finding the items of a contour
//
// Both finders answer the same four questions, visiting items in buffer order, so that
// every test gives the same answer whichever finds its items.

// Scans the whole buffer on every question.
class ScannedItems {
public:
    // Calls visit(item) for every item of the contour in buffer; stops when visit returns
    // true and then returns true.
    template <typename Visit>
    bool any_item(const ItemBufferRec& buffer, int32_t contour, Visit&& visit) const noexcept
    {
        for (int32_t k = 0; k < buffer.ib_N; ++k) {
            const ItemRec* item = buffer.ib_Items[k];
            if (item != nullptr && item->it_Header.ih_ContourID == contour && visit(*item))
                return true;
        }
        return false;
    }

    int32_t first_item(const ItemBufferRec& buffer, int32_t contour) const noexcept
    {
        for (int32_t k = 0; k < buffer.ib_N; ++k) {
            const ItemRec* item = buffer.ib_Items[k];
            if (item != nullptr && item->it_Header.ih_ContourID == contour)
                return k;
        }
        return -1;
    }

    // The BLOCK at or before index, or 0 when there is none.
    int32_t block_before(const ItemBufferRec& buffer, int32_t index) const noexcept
    {
        int32_t start = index;
        while (start > 0 && (buffer.ib_Items[start] == nullptr ||
                             buffer.ib_Items[start]->it_Header.ih_ItemType != DXFItemBlock))
            --start;
        return start;
    }

    // Calls visit(item) for the items of the contour from start up to the first ENDBLK
    // at or after it (included), or to the end of the buffer.
    template <typename Visit>
    void for_each_in_run(const ItemBufferRec& buffer, int32_t start, int32_t contour,
                         Visit&& visit) const noexcept
    {
        for (int32_t k = start; k < buffer.ib_N; ++k) {
            const ItemRec* item = buffer.ib_Items[k];
            if (item == nullptr)
                continue;
            if (item->it_Header.ih_ContourID == contour)
                visit(*item);
            if (item->it_Header.ih_ItemType == DXFItemEndBlock)
                break;
        }
    }
};

// The item indices of every contour of the table in both buffers, and where the BLOCKs
// and ENDBLKs stand, found in one scan. Valid while the drawing's items and their
// contours stay as they are. Building it throws std::bad_alloc.
class IndexedItems {
public:
    explicit IndexedItems(const DXFDrawingRec& drawing)
        : m_blocks(drawing.dxf_BlockItemBuffer, drawing.dxf_ContourTable.ct_N),
          m_entities(drawing.dxf_ItemBuffer, drawing.dxf_ContourTable.ct_N)
    {
    }

    template <typename Visit>
    bool any_item(const ItemBufferRec& buffer, int32_t contour, Visit&& visit) const noexcept
    {
        const BufferIndex& index = of(buffer);
        for (const int32_t k : index.items_of(contour))
            if (visit(*buffer.ib_Items[k]))
                return true;
        return false;
    }

    int32_t first_item(const ItemBufferRec& buffer, int32_t contour) const noexcept
    {
        const auto items = of(buffer).items_of(contour);
        return items.empty() ? -1 : items.front();
    }

    int32_t block_before(const ItemBufferRec& buffer, int32_t index) const noexcept
    {
        const std::vector<int32_t>& blocks = of(buffer).blocks;
        const auto after = std::upper_bound(blocks.begin(), blocks.end(), index);
        return after == blocks.begin() ? 0 : *(after - 1);
    }

    template <typename Visit>
    void for_each_in_run(const ItemBufferRec& buffer, int32_t start, int32_t contour,
                         Visit&& visit) const noexcept
    {
        const BufferIndex& index = of(buffer);
        const auto end_block =
            std::lower_bound(index.end_blocks.begin(), index.end_blocks.end(), start);
        const int32_t last = end_block == index.end_blocks.end() ? buffer.ib_N - 1 : *end_block;
        const auto items = index.items_of(contour);
        for (auto k = std::lower_bound(items.begin(), items.end(), start);
             k != items.end() && *k <= last; ++k)
            visit(*buffer.ib_Items[*k]);
    }

private:
    struct Span {
        const int32_t* first;
        const int32_t* last;
        const int32_t* begin() const noexcept { return first; }
        const int32_t* end() const noexcept { return last; }
        bool empty() const noexcept { return first == last; }
        int32_t front() const noexcept { return *first; }
    };

    struct BufferIndex {
        BufferIndex(const ItemBufferRec& buffer, int32_t contours)
            : source(&buffer), offsets(static_cast<size_t>(std::max(contours, 0)) + 1, 0)
        {
            const auto is_listed = [&](const ItemRec* item) {
                return item != nullptr && item->it_Header.ih_ContourID >= 0 &&
                       item->it_Header.ih_ContourID < contours;
            };
            for (int32_t k = 0; k < buffer.ib_N; ++k)
                if (is_listed(buffer.ib_Items[k]))
                    ++offsets[static_cast<size_t>(buffer.ib_Items[k]->it_Header.ih_ContourID) + 1];
            for (size_t c = 1; c < offsets.size(); ++c)
                offsets[c] += offsets[c - 1];
            items.resize(static_cast<size_t>(offsets.back()));
            std::vector<int32_t> next(offsets.begin(), offsets.end() - 1);
            for (int32_t k = 0; k < buffer.ib_N; ++k) {
                const ItemRec* item = buffer.ib_Items[k];
                if (item == nullptr)
                    continue;
                if (is_listed(item))
                    items[static_cast<size_t>(
                        next[static_cast<size_t>(item->it_Header.ih_ContourID)]++)] = k;
                if (item->it_Header.ih_ItemType == DXFItemBlock)
                    blocks.push_back(k);
                else if (item->it_Header.ih_ItemType == DXFItemEndBlock)
                    end_blocks.push_back(k);
            }
        }

        Span items_of(int32_t contour) const noexcept
        {
            if (contour < 0 || static_cast<size_t>(contour) + 1 >= offsets.size())
                return Span{nullptr, nullptr};
            const int32_t* base = items.data();
            return Span{base + offsets[static_cast<size_t>(contour)],
                        base + offsets[static_cast<size_t>(contour) + 1]};
        }

        const ItemBufferRec* source;
        std::vector<int32_t> offsets; // contour c: items[offsets[c], offsets[c + 1])
        std::vector<int32_t> items;   // item indices, ascending for each contour
        std::vector<int32_t> blocks;  // indices of BLOCK items, ascending
        std::vector<int32_t> end_blocks;
    };

    const BufferIndex& of(const ItemBufferRec& buffer) const noexcept
    {
        return &buffer == m_blocks.source ? m_blocks : m_entities;
    }

    BufferIndex m_blocks;
    BufferIndex m_entities;
};

// ---------------------------------------------------------------------------------------
// Contour records

bool is_valid_contour(const DXFDrawingRec& drawing, int32_t index) noexcept
{
    const ContourTableRec& table = drawing.dxf_ContourTable;
    return index >= 0 && index < table.ct_N && table.ct_Contours != nullptr;
}

const ContourDataRec& record_of(const DXFDrawingRec& drawing, int32_t index) noexcept
{
    return drawing.dxf_ContourTable.ct_Contours[index];
}

bool has_extents(const ContourDataRec& contour) noexcept
{
    return !(is_zero(contour.cd_Min.x) && is_zero(contour.cd_Min.y) && is_zero(contour.cd_Max.x) &&
             is_zero(contour.cd_Max.y));
}

bool is_closed(const ContourDataRec& contour) noexcept
{
    return (contour.cd_Flags & 1u) == 0;
}

// The extents of two contours overlap (touching counts); false when either has none.
bool extents_overlap(const ContourDataRec& a, const ContourDataRec& b) noexcept
{
    if (!has_extents(a) || !has_extents(b))
        return false;
    return !(a.cd_Min.x - b.cd_Max.x >= kTolerance || a.cd_Max.x - b.cd_Min.x <= -kTolerance ||
             a.cd_Min.y - b.cd_Max.y >= kTolerance || a.cd_Max.y - b.cd_Min.y <= -kTolerance);
}

bool point_outside_extents(const ContourDataRec& contour, const Point3DRec& point) noexcept
{
    return contour.cd_Min.x - point.x >= kTolerance || contour.cd_Max.x - point.x <= -kTolerance ||
           contour.cd_Min.y - point.y >= kTolerance || contour.cd_Max.y - point.y <= -kTolerance;
}

// ---------------------------------------------------------------------------------------
// The tests, over either finder

// Where the items of one contour lie: the buffer, the index of the first of them and
// the index the parity scan starts from (the block run's BLOCK, or 0 for the entities).
struct ContourPlaceInfo {
    const ItemBufferRec* buffer = nullptr;
    int32_t first = -1;
    int32_t scan_start = 0;

    bool found() const noexcept { return buffer != nullptr; }
};

// The block items are searched first, then the entities.
template <typename Items>
ContourPlaceInfo locate(const DXFDrawingRec& drawing, const Items& items, int32_t contour) noexcept
{
    ContourPlaceInfo place;
    const ItemBufferRec& blocks = drawing.dxf_BlockItemBuffer;
    int32_t first = items.first_item(blocks, contour);
    if (first >= 0) {
        place.buffer = &blocks;
        place.first = first;
        place.scan_start = items.block_before(blocks, first);
        return place;
    }
    first = items.first_item(drawing.dxf_ItemBuffer, contour);
    if (first >= 0) {
        place.buffer = &drawing.dxf_ItemBuffer;
        place.first = first;
        place.scan_start = 0;
    }
    return place;
}

template <typename Items>
bool items_cross(const Items& items, const ItemBufferRec& buffer, int32_t i, int32_t j) noexcept
{
    return items.any_item(buffer, i, [&](const ItemRec& a) {
        return items.any_item(buffer, j,
                              [&](const ItemRec& b) { return DXFIntersect(&a, &b, nullptr) > 0; });
    });
}

template <typename Items>
bool contours_intersect(const DXFDrawingRec& drawing, const Items& items, int32_t i,
                        int32_t j) noexcept
{
    const ItemBufferRec& blocks = drawing.dxf_BlockItemBuffer;
    if (items.first_item(blocks, i) >= 0)
        return items_cross(items, blocks, i, j);
    return items_cross(items, drawing.dxf_ItemBuffer, i, j);
}

int32_t compare_x(const void* a, const void* b)
{
    const double xa = static_cast<const Point3DRec*>(a)->x;
    const double xb = static_cast<const Point3DRec*>(b)->x;
    if (is_equal(xa, xb))
        return 0;
    return xa < xb ? -1 : 1;
}

template <typename Items>
int32_t inside_by_parity(const Items& items, int32_t start, const ItemBufferRec* buffer,
                         DXFPointBufferRec* points, int32_t contour,
                         const Point3DRec* point) noexcept
{
    if (buffer == nullptr || points == nullptr || point == nullptr || start < 0)
        return 0;
    DXFPointBufferSetCount(points, 0);
    items.for_each_in_run(*buffer, start, contour,
                          [&](const ItemRec& item) { DXFIntersectY(point->y, &item, points); });
    const int32_t count = DXFPointBufferGetCount(points);
    if (count == 0)
        return 0;
    DXFPointBufferSort(points, 0, static_cast<uint32_t>(count), compare_x);
    for (int32_t k = 0; k < count; k += 2) {
        const double first = points->pb_Points[k].x;
        if (first - point->x >= kTolerance || k + 1 >= count)
            return 0;
        const double second = points->pb_Points[k + 1].x;
        if (point->x > first - kTolerance && point->x < second + kTolerance)
            return 1;
    }
    return 0;
}

// The point that stands for contour i in a test against another: the end of its first
// item that has one. false when there is none.
template <typename Items>
bool test_point(const Items& items, const ContourPlaceInfo& place, int32_t i,
                Point3DRec& test) noexcept
{
    return place.found() && items.any_item(*place.buffer, i, [&](const ItemRec& item) {
        return DXFItemEnd(&item, &test) != 0;
    });
}

template <typename Items>
int32_t contour_inside(const DXFDrawingRec* drawing, const Items& items, DXFPointBufferRec* points,
                       int32_t i, int32_t j) noexcept
{
    if (drawing == nullptr || points == nullptr)
        return 0;
    const ContourPlaceInfo place = locate(*drawing, items, i);
    Point3DRec test{};
    if (!test_point(items, place, i, test))
        return 0;
    return inside_by_parity(items, place.scan_start, place.buffer, points, j, &test);
}

template <typename Items>
int32_t contour_relation(const DXFDrawingRec* drawing, const Items& items,
                         DXFPointBufferRec* points, int32_t i, int32_t j) noexcept
{
    if (drawing == nullptr || !is_valid_contour(*drawing, i) || !is_valid_contour(*drawing, j))
        return 0;
    const ContourDataRec& a = record_of(*drawing, i);
    const ContourDataRec& b = record_of(*drawing, j);
    if (!extents_overlap(a, b))
        return 0;
    if (contours_intersect(*drawing, items, i, j))
        return 1;
    if (is_closed(b) && contour_inside(drawing, items, points, i, j) != 0)
        return 2;
    if (is_closed(a) && contour_inside(drawing, items, points, j, i) != 0)
        return 3;
    return 0;
}

bool point_on_items(const ItemBufferRec& buffer, int32_t contour, const Point3DRec& point) noexcept
{
    return ScannedItems{}.any_item(
        buffer, contour, [&](const ItemRec& item) { return DXFPointOnItem(&item, &point) != 0; });
}

// ---------------------------------------------------------------------------------------
// Sample points

Point3DRec middle(const Point3DRec& a, const Point3DRec& b) noexcept
{
    return Point3DRec{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0};
}

// The middle of polyline segment k (from vertex k-1 to vertex k).
Point3DRec polyline_segment_middle(const PolylineRec& polyline, int32_t k) noexcept
{
    const VertexRec& first = polyline.pl_Vertices[k - 1];
    const VertexRec& second = polyline.pl_Vertices[k];
    ItemRec arc{};
    if (is_zero(first.vx_Bulge) || CreateBulgeArc(&first, &second, &arc) == 0)
        return middle(first.vx_Point, second.vx_Point);
    const ArcRec& a = arc.it_Arc;
    const double sweep = DXFArcSweep(a.ar_Start, a.ar_End, a.ar_Dir);
    return arc_point(a, a.ar_Start + sweep / 2.0 * a.ar_Dir);
}

// Samples of items that give exactly three: start, middle, end (phase 0, 1, 2).
bool three_point_sample(const ItemRec& item, int32_t phase, Point3DRec& out) noexcept
{
    switch (curve_kind(item.it_Header.ih_ItemType)) {
    case CurveKind::Line: {
        const LineRec& line = item.it_Line;
        out = phase == 0   ? line.ln_Start
              : phase == 1 ? middle(line.ln_Start, line.ln_End)
                           : line.ln_End;
        return true;
    }
    case CurveKind::Arc: {
        const ArcRec& arc = item.it_Arc;
        const double sweep = DXFArcSweep(arc.ar_Start, arc.ar_End, arc.ar_Dir);
        const double angle = phase == 0   ? arc.ar_Start
                             : phase == 1 ? arc.ar_Start + sweep / 2.0 * arc.ar_Dir
                                          : arc.ar_End;
        out = arc_point(arc, angle);
        return true;
    }
    case CurveKind::Ellipse: {
        const EllipseRec& ellipse = item.it_Ellipse;
        const double sweep = DXFArcSweep(ellipse.el_Start, ellipse.el_End, ellipse.el_Dir);
        const double t = phase == 0   ? ellipse.el_Start
                         : phase == 1 ? ellipse.el_Start + sweep / 2.0 * ellipse.el_Dir
                                      : ellipse.el_End;
        out = ellipse_point(ellipse, t, EllipseHeight::Centre);
        return true;
    }
    case CurveKind::Point:
    case CurveKind::Polyline:
    case CurveKind::Spline:
    case CurveKind::None:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Nesting
//
// Contour i lies inside contour j (relation 2) only when j is closed and the parity test
// puts i's test point inside j, which needs crossings of j's items with the horizontal
// line through the point on both sides of it. Crossings are found only on LINEs, ARCs
// and the segments of POLYLINEs, and lie within the box of a line's ends or of an arc's
// whole circle; so the point lies within the box of those, widened by the test's 1e-6
// and by rounding. The nesting asks only about the pairs in which one contour's test
// point lies in the other's box: no pair it leaves out can be found one inside the other.

// Coordinates beyond this are not boxed: the crossings' arithmetic may overflow there,
// and a contour that reaches so far may hold any point.
constexpr double kLargestBoxed = 1e100;

// Where the parity test can put a point inside a closed contour.
class ParityBox {
public:
    void fold_item(const ItemRec& item) noexcept
    {
        switch (segment_kind(item.it_Header.ih_ItemType)) {
        case SegmentKind::Line:
            fold(item.it_Line.ln_Start.x, item.it_Line.ln_Start.y);
            fold(item.it_Line.ln_End.x, item.it_Line.ln_End.y);
            return;
        case SegmentKind::Arc:
            fold_circle(item.it_Arc.ar_Centre, item.it_Arc.ar_Radius);
            return;
        case SegmentKind::Polyline: {
            // The segments as the crossings see them.
            const PolylineRec& polyline = item.it_Polyline;
            const int32_t count = polyline_segment_count(polyline);
            for (int32_t k = 1; k <= count; ++k) {
                ItemRec segment{};
                if (make_segment_item(polyline_segment_ends(polyline, k, Travel::Forward), segment))
                    fold_item(segment);
            }
            return;
        }
        case SegmentKind::None:
            return; // no crossings
        }
    }

    bool holds_nothing() const noexcept { return !m_unbounded && m_min_x > m_max_x; }
    bool holds_everything() const noexcept { return m_unbounded; }

    // The box widened by the parity test's tolerance and well beyond the rounding of the
    // crossings (a few units in the last place of the coordinates).
    BoxTree::Box widened(int32_t id) const noexcept
    {
        const double largest = std::max(
            {std::fabs(m_min_x), std::fabs(m_max_x), std::fabs(m_min_y), std::fabs(m_max_y)});
        const double margin = 1e-5 + 1e-9 * largest;
        return BoxTree::Box{m_min_x - margin, m_min_y - margin, m_max_x + margin, m_max_y + margin,
                            id};
    }

private:
    void fold(double x, double y) noexcept
    {
        if (!(std::fabs(x) <= kLargestBoxed && std::fabs(y) <= kLargestBoxed)) {
            m_unbounded = true; // also for values that are not numbers
            return;
        }
        m_min_x = std::min(m_min_x, x);
        m_min_y = std::min(m_min_y, y);
        m_max_x = std::max(m_max_x, x);
        m_max_y = std::max(m_max_y, y);
    }

    void fold_circle(const Point3DRec& centre, double radius) noexcept
    {
        const double r = std::fabs(radius);
        if (!(r <= kLargestBoxed)) {
            m_unbounded = true;
            return;
        }
        fold(centre.x - r, centre.y - r);
        fold(centre.x + r, centre.y + r);
    }

    double m_min_x = HUGE_VAL;
    double m_min_y = HUGE_VAL;
    double m_max_x = -HUGE_VAL;
    double m_max_y = -HUGE_VAL;
    bool m_unbounded = false;
};

// What the nesting knows of one contour.
struct NestingProbe {
    enum class Holds {
        Nothing,
        InBox,
        Everything
    };

    bool has_point = false; // the contour has extents and a test point
    Point3DRec point{};
    Holds holds = Holds::Nothing; // where it can hold other contours' test points
    BoxTree::Box box{};           // for Holds::InBox
};

bool is_finite(const Point3DRec& point) noexcept
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// Whether the holder can have point inside it. A point that is not a number may fall
// anywhere.
bool may_hold(const NestingProbe& holder, const Point3DRec& point) noexcept
{
    switch (holder.holds) {
    case NestingProbe::Holds::Nothing:
        return false;
    case NestingProbe::Holds::Everything:
        return true;
    case NestingProbe::Holds::InBox:
        break;
    }
    if (!is_finite(point))
        return true;
    const BoxTree::Box& box = holder.box;
    return point.x >= box.min_x && point.x <= box.max_x && point.y >= box.min_y &&
           point.y <= box.max_y;
}

class Nesting {
public:
    // Throws std::bad_alloc.
    Nesting(DXFDrawingRec& drawing, DXFPointBufferRec* points)
        : m_drawing(drawing), m_points(points), m_items(drawing),
          m_probes(static_cast<size_t>(drawing.dxf_ContourTable.ct_N)), m_holders(make_probes())
    {
    }

    // The same levels as counting, over every pair i < j, relation 2 for i and 3 for j.
    void count_levels()
    {
        ContourDataRec* contours = m_drawing.dxf_ContourTable.ct_Contours;
        std::vector<int32_t> holders;
        for (int32_t i = 0; i < count(); ++i) {
            const NestingProbe& probe = m_probes[static_cast<size_t>(i)];
            if (!probe.has_point)
                continue;
            find_holders(probe.point, holders);
            for (const int32_t j : holders) {
                // A pair met from both sides is asked about from the lower index.
                if (j == i || (j < i && is_met_from(j, i)))
                    continue;
                const int32_t low = std::min(i, j);
                const int32_t high = std::max(i, j);
                const int32_t relation = relation_of(low, high);
                if (relation == 2)
                    ++contours[low].cd_ContourLevel;
                else if (relation == 3)
                    ++contours[high].cd_ContourLevel;
            }
        }
    }

    // The parent of each contour above level 0: the first contour in index order one
    // level lower that holds it.
    void find_parents()
    {
        ContourDataRec* contours = m_drawing.dxf_ContourTable.ct_Contours;
        std::vector<int32_t> holders;
        for (int32_t i = 0; i < count(); ++i) {
            ContourDataRec& contour = contours[i];
            const NestingProbe& probe = m_probes[static_cast<size_t>(i)];
            if (contour.cd_ContourLevel == 0 || !probe.has_point)
                continue;
            find_holders(probe.point, holders);
            std::sort(holders.begin(), holders.end());
            for (const int32_t j : holders) {
                if (contours[j].cd_ContourLevel + 1 == contour.cd_ContourLevel &&
                    relation_of(i, j) == 2) {
                    contour.cd_ParentContourID = j;
                    break;
                }
            }
        }
    }

private:
    int32_t count() const noexcept { return static_cast<int32_t>(m_probes.size()); }

    int32_t relation_of(int32_t i, int32_t j) const noexcept
    {
        return contour_relation(&m_drawing, m_items, m_points, i, j);
    }

    // Whether the contour i's test point is looked for in contour j.
    bool is_met_from(int32_t i, int32_t j) const noexcept
    {
        const NestingProbe& probe = m_probes[static_cast<size_t>(i)];
        return probe.has_point && may_hold(m_probes[static_cast<size_t>(j)], probe.point);
    }

    // Fills the probes; returns the tree of the holders' boxes.
    BoxTree make_probes()
    {
        const ItemBufferRec* buffers[] = {&m_drawing.dxf_BlockItemBuffer,
                                          &m_drawing.dxf_ItemBuffer};
        std::vector<BoxTree::Box> boxes;
        for (int32_t i = 0; i < count(); ++i) {
            const ContourDataRec& contour = record_of(m_drawing, i);
            NestingProbe& probe = m_probes[static_cast<size_t>(i)];
            if (!has_extents(contour))
                continue; // in no relation
            probe.has_point = test_point(m_items, locate(m_drawing, m_items, i), i, probe.point);
            if (!is_closed(contour))
                continue;
            ParityBox box;
            for (const ItemBufferRec* buffer : buffers)
                m_items.any_item(*buffer, i, [&](const ItemRec& item) {
                    box.fold_item(item);
                    return false;
                });
            if (box.holds_everything()) {
                probe.holds = NestingProbe::Holds::Everything;
                m_everywhere.push_back(i);
            } else if (!box.holds_nothing()) {
                probe.holds = NestingProbe::Holds::InBox;
                probe.box = box.widened(i);
                boxes.push_back(probe.box);
            }
        }
        return BoxTree(std::move(boxes));
    }

    // The contours that may hold the point, in no particular order.
    void find_holders(const Point3DRec& point, std::vector<int32_t>& holders) const
    {
        holders.clear();
        if (!is_finite(point)) {
            for (int32_t j = 0; j < count(); ++j)
                if (m_probes[static_cast<size_t>(j)].holds != NestingProbe::Holds::Nothing)
                    holders.push_back(j);
            return;
        }
        m_holders.for_each_holding(point.x, point.y, [&](int32_t j) { holders.push_back(j); });
        holders.insert(holders.end(), m_everywhere.begin(), m_everywhere.end());
    }

    DXFDrawingRec& m_drawing;
    DXFPointBufferRec* m_points;
    IndexedItems m_items;
    std::vector<NestingProbe> m_probes;
    std::vector<int32_t> m_everywhere; // contours that may hold any point
    BoxTree m_holders;                 // the others that may hold some
};

// Every pair, each test scanning the buffers: for when there is no memory for the index.
void nest_pairwise(DXFDrawingRec& drawing, DXFPointBufferRec* points) noexcept
{
    ContourTableRec& table = drawing.dxf_ContourTable;
    const ScannedItems items;
    for (int32_t i = 0; i < table.ct_N; ++i) {
        for (int32_t j = i + 1; j < table.ct_N; ++j) {
            const int32_t relation = contour_relation(&drawing, items, points, i, j);
            if (relation == 2)
                ++table.ct_Contours[i].cd_ContourLevel;
            else if (relation == 3)
                ++table.ct_Contours[j].cd_ContourLevel;
        }
    }
    for (int32_t i = 0; i < table.ct_N; ++i) {
        ContourDataRec& contour = table.ct_Contours[i];
        if (contour.cd_ContourLevel == 0)
            continue;
        for (int32_t j = 0; j < table.ct_N; ++j) {
            if (table.ct_Contours[j].cd_ContourLevel + 1 == contour.cd_ContourLevel &&
                contour_relation(&drawing, items, points, i, j) == 2) {
                contour.cd_ParentContourID = j;
                break;
            }
        }
    }
}

}

// ---------------------------------------------------------------------------------------
// Exported within the library

int32_t DXFItemSamplePoint(int32_t* part, const ItemRec* item, int32_t* phase,
                           Point3DRec* out) noexcept
{
    if (part == nullptr || item == nullptr || phase == nullptr || out == nullptr || *part < 0 ||
        *phase < 0)
        return 0;
    switch (curve_kind(item->it_Header.ih_ItemType)) {
    case CurveKind::Point:
        if (*phase > 0)
            return 0;
        *out = item->it_Point.pt_Point;
        ++*phase;
        return 1;
    case CurveKind::Spline: {
        const SplineRec& spline = item->it_Spline;
        if (*phase > 0 || spline.sp_NumPoints <= 0)
            return 0;
        *out = spline.sp_Points[spline.sp_NumPoints - 1];
        ++*phase;
        return 1;
    }
    case CurveKind::Polyline: {
        // part is the vertex reached; phase 0 gives the middle of the segment leading
        // to it, phase 1 the vertex itself. Vertex 0 has no segment before it.
        const PolylineRec& polyline = item->it_Polyline;
        if (*part >= polyline.pl_NumVertices)
            return 0;
        if (*part == 0) {
            *out = polyline.pl_Vertices[0].vx_Point;
            *part = 1;
            *phase = 0;
            return 1;
        }
        if (*phase == 0) {
            *out = polyline_segment_middle(polyline, *part);
            *phase = 1;
            return 1;
        }
        *out = polyline.pl_Vertices[*part].vx_Point;
        ++*part;
        *phase = 0;
        return 1;
    }
    case CurveKind::Line:
    case CurveKind::Arc:
    case CurveKind::Ellipse:
    case CurveKind::None:
        break;
    }
    if (*phase > 2 || !three_point_sample(*item, *phase, *out))
        return 0;
    ++*phase;
    return 1;
}

int32_t DXFContoursIntersect(const DXFDrawingRec* drawing, int32_t i, int32_t j) noexcept
{
    if (drawing == nullptr)
        return 0;
    return contours_intersect(*drawing, ScannedItems{}, i, j) ? 1 : 0;
}

int32_t DXFPointOnContour(const DXFDrawingRec* drawing, const Point3DRec* point, int32_t i) noexcept
{
    if (drawing == nullptr || point == nullptr)
        return 0;
    const ItemBufferRec& blocks = drawing->dxf_BlockItemBuffer;
    if (ScannedItems{}.first_item(blocks, i) >= 0)
        return point_on_items(blocks, i, *point) ? 1 : 0;
    return point_on_items(drawing->dxf_ItemBuffer, i, *point) ? 1 : 0;
}

int32_t DXFPointInsideByParity(int32_t start, const ItemBufferRec* buffer,
                               DXFPointBufferRec* points, int32_t contour,
                               const Point3DRec* point) noexcept
{
    return inside_by_parity(ScannedItems{}, start, buffer, points, contour, point);
}

int32_t DXFPointInContour(const DXFDrawingRec* drawing, DXFPointBufferRec* points,
                          const Point3DRec* point, int32_t i) noexcept
{
    if (drawing == nullptr || point == nullptr || !is_valid_contour(*drawing, i))
        return 0;
    const ContourDataRec& contour = record_of(*drawing, i);
    if (point_outside_extents(contour, *point) || !has_extents(contour))
        return 0;
    if (DXFPointOnContour(drawing, point, i) != 0)
        return 1;
    const ContourPlaceInfo place = locate(*drawing, ScannedItems{}, i);
    if (!place.found())
        return 0;
    return DXFPointInsideByParity(place.scan_start, place.buffer, points, i, point) != 0 ? 2 : 0;
}

int32_t DXFContourInside(const DXFDrawingRec* drawing, DXFPointBufferRec* points, int32_t i,
                         int32_t j) noexcept
{
    return contour_inside(drawing, ScannedItems{}, points, i, j);
}

int32_t DXFContourInsideAndOutside(const DXFDrawingRec* drawing, DXFPointBufferRec* points,
                                   int32_t i, int32_t j) noexcept
{
    if (drawing == nullptr || points == nullptr)
        return 0;
    const ScannedItems items;
    const ContourPlaceInfo place = locate(*drawing, items, i);
    if (!place.found())
        return 0;
    bool inside = false;
    bool outside = false;
    items.any_item(*place.buffer, i, [&](const ItemRec& item) {
        int32_t part = 0;
        int32_t phase = 0;
        Point3DRec sample{};
        while (DXFItemSamplePoint(&part, &item, &phase, &sample) != 0) {
            if (DXFPointOnContour(drawing, &sample, j) != 0)
                continue;
            if (DXFPointInsideByParity(place.scan_start, place.buffer, points, j, &sample) != 0)
                inside = true;
            else
                outside = true;
            if (inside && outside)
                return true;
        }
        return false;
    });
    return inside && outside ? 1 : 0;
}

int32_t DXFContourRelation(const DXFDrawingRec* drawing, DXFPointBufferRec* points, int32_t i,
                           int32_t j) noexcept
{
    return contour_relation(drawing, ScannedItems{}, points, i, j);
}

int32_t DXFContoursCross(const DXFDrawingRec* drawing, DXFPointBufferRec* points, int32_t i,
                         int32_t j) noexcept
{
    if (drawing == nullptr || !is_valid_contour(*drawing, i) || !is_valid_contour(*drawing, j))
        return 0;
    if (!extents_overlap(record_of(*drawing, i), record_of(*drawing, j)))
        return 0;
    return DXFContoursIntersect(drawing, i, j) != 0 &&
                   DXFContourInsideAndOutside(drawing, points, i, j) != 0
               ? 1
               : 0;
}

void DXFContourLevels(DXFDrawingRec* drawing, DXFPointBufferRec* points) noexcept
{
    // Without the point buffer no contour is found inside another.
    if (drawing == nullptr || points == nullptr)
        return;
    ContourTableRec& table = drawing->dxf_ContourTable;
    if (table.ct_N <= 0 || table.ct_Contours == nullptr)
        return;
    try {
        Nesting nesting(*drawing, points);
        nesting.count_levels();
        nesting.find_parents();
        return;
    } catch (const std::bad_alloc&) {
    }
    // Start again the slow way, which needs no memory.
    for (int32_t i = 0; i < table.ct_N; ++i) {
        table.ct_Contours[i].cd_ContourLevel = 0;
        table.ct_Contours[i].cd_ParentContourID = -1;
    }
    nest_pairwise(*drawing, points);
}
}
