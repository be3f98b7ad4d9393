// DXFBuildBranchChains: the chain builder that follows branches where more than two ends
// meet.
//
// Where the two-run builder appends whatever candidate meets the chain's end first, this
// one first collects every candidate that could continue the chain and then chooses:
// a continuation whose far end leads on to other items beats one that ends there, an
// item that would only run back over the item just appended is never offered, and when
// nothing touches the end, items that overlap it (the end lies on them) may continue it.
// A chain that cannot grow at its end is turned round once and grows from its start.
//
// Every step of a chain asks which candidates meet its end, lead on from a choice's far
// end or overlap the last item; the builder indexes the candidates' ends, the lines their
// lines lie on and the centres of their arcs, so that it only looks at those that can,
// in the order of a look at them all. Without the memory for the index it looks at them
// all.
#include "edit/chain_internal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "edit/box_tree.h"

#include "geometry/item_geometry_internal.h"
#include "model/item_types.h"
#include "osmark/memory.h"
#include "osmark/owners.h"

namespace halvern {

namespace {

// ---------------------------------------------------------------------------------------
// Choices

// How a choice meets the chain's end.
inline constexpr int32_t kChoiceTouches = 1;  // one of its ends lies at the chain's end
inline constexpr int32_t kChoiceOverlaps = 2; // the chain's end lies on it

// One candidate that could continue the chain, kept by value in a PagedArray.
struct DXFChainChoice {
    int32_t candidate; // position in the candidates
    int32_t reverse;   // 1: the item must be reversed to continue the chain
    int32_t kind;      // kChoiceTouches or kChoiceOverlaps
};

// The pool a drawing without one is given, as callers have always found it after
// chaining (the overlap tests themselves need none).
inline constexpr uint32_t kOverlapPoolPuddle = 16384;
inline constexpr uint32_t kOverlapPoolThreshold = 16384;
// Initial room of the chain Array; it grows beyond when a chain is longer.
inline constexpr uint32_t kChainInitialCapacity = 50;

using osmark::ArrayOwner;
using osmark::PagedArrayOwner;

ItemRec* item_at(const Array* chain, uint32_t index) noexcept
{
    return reinterpret_cast<ItemRec*>(ArrayGet(chain, index));
}

int32_t direction_sign(int32_t direction) noexcept
{
    return direction >= 0 ? 1 : -1;
}

// ---------------------------------------------------------------------------------------
// The steps

// Which end of a candidate (start, end) meets point within t: *reverse 0 for the start,
// 1 for the end. When both do, the start only when it is nearer by at least 1e-6. false
// when neither meets it (*reverse unwritten).
bool DXFTouchingEnd(const Point3DRec& start, const Point3DRec& end, double t,
                    const Point3DRec& point, int32_t* reverse) noexcept
{
    const bool start_meets = DXFPointNear(start, point, t);
    const bool end_meets = DXFPointNear(end, point, t);
    if (!start_meets && !end_meets)
        return false;
    if (start_meets && end_meets) {
        const double start_distance = DXFPointDistance(&start, &point);
        const double end_distance = DXFPointDistance(&end, &point);
        *reverse = end_distance - start_distance >= kTolerance ? 0 : 1;
    } else {
        *reverse = start_meets ? 0 : 1;
    }
    return true;
}

// true when the other candidate meets far within t and its other end is not at near: far
// leads on through it.
bool DXFLeadsElsewhere(const DXFChainCandidate& other, const Point3DRec& far,
                       const Point3DRec& near, double t) noexcept
{
    int32_t reverse = 0;
    if (!DXFTouchingEnd(other.start, other.end, t, far, &reverse))
        return false;
    const Point3DRec& other_end = reverse != 0 ? other.start : other.end;
    return !DXFPointNear(other_end, near, t);
}

// true when every other candidate (used or not) that meets far within t has its other
// end at near: the far end of a choice then leads nowhere but back to where it began.
bool DXFEndLeadsOnlyTo(PagedArray* candidates, const Point3DRec& far, uint32_t own,
                       const Point3DRec& near, double t) noexcept
{
    const uint32_t count = PagedArrayGetCount(candidates);
    for (uint32_t i = 0; i < count; ++i)
        if (i != own && DXFLeadsElsewhere(*DXFCandidateAt(candidates, i), far, near, t))
            return false;
    return true;
}

// Arc angles in counter-clockwise order, normalised, so that an arc and its reversal
// compare equal.
std::pair<double, double> ccw_angles(const ArcRec& arc) noexcept
{
    const double start = DXFNormaliseAngle(arc.ar_Start);
    const double end = DXFNormaliseAngle(arc.ar_End);
    return direction_sign(arc.ar_Dir) > 0 ? std::pair{start, end} : std::pair{end, start};
}

bool same_polyline_vertices(const PolylineRec& a, const PolylineRec& b) noexcept
{
    const int32_t n = a.pl_NumVertices > 0 ? a.pl_NumVertices : 0;
    if (n != (b.pl_NumVertices > 0 ? b.pl_NumVertices : 0))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const VertexRec& p = a.pl_Vertices[i];
        const VertexRec& q = b.pl_Vertices[i];
        if (!is_equal(p.vx_Bulge, q.vx_Bulge) || DXFSamePoint(&p.vx_Point, &q.vx_Point) == 0)
            return false;
    }
    return true;
}

// Whether a, as DXFItemReverse would leave it, is b vertex for vertex: vertex i of the
// reversal is vertex n-1-i of a, carrying the negated bulge of the segment that now
// leaves it (a's vertex n-2-i), and the last one no bulge.
bool same_polyline_reversed(const PolylineRec& a, const PolylineRec& b) noexcept
{
    const int32_t n = a.pl_NumVertices > 0 ? a.pl_NumVertices : 0;
    if (n != (b.pl_NumVertices > 0 ? b.pl_NumVertices : 0))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const VertexRec& q = b.pl_Vertices[i];
        const double bulge = i + 1 < n ? -a.pl_Vertices[n - 2 - i].vx_Bulge : 0.0;
        if (!is_equal(bulge, q.vx_Bulge) ||
            DXFSamePoint(&a.pl_Vertices[n - 1 - i].vx_Point, &q.vx_Point) == 0)
            return false;
    }
    return true;
}

// true when the candidate, oriented to continue the chain (reversed when reverse is 1),
// would run back over last: it is last travelled the other way.
bool DXFSameItemReversed(const ItemRec& candidate, const ItemRec& last, int32_t reverse) noexcept
{
    const int32_t type = candidate.it_Header.ih_ItemType;
    if (type != last.it_Header.ih_ItemType)
        return false;
    switch (segment_kind(type)) {
    case SegmentKind::Line: {
        // Compared in either order, so the orientation does not matter.
        const LineRec& p = candidate.it_Line;
        const LineRec& q = last.it_Line;
        return (DXFSamePoint(&p.ln_Start, &q.ln_Start) != 0 &&
                DXFSamePoint(&p.ln_End, &q.ln_End) != 0) ||
               (DXFSamePoint(&p.ln_Start, &q.ln_End) != 0 &&
                DXFSamePoint(&p.ln_End, &q.ln_Start) != 0);
    }
    case SegmentKind::Arc: {
        // Compared by their counter-clockwise angles, which reversing does not change.
        const ArcRec& p = candidate.it_Arc;
        const ArcRec& q = last.it_Arc;
        const auto [p_start, p_end] = ccw_angles(p);
        const auto [q_start, q_end] = ccw_angles(q);
        return DXFSamePoint(&p.ar_Centre, &q.ar_Centre) != 0 &&
               is_equal(p.ar_Radius, q.ar_Radius) && is_equal(p_start, q_start) &&
               is_equal(p_end, q_end);
    }
    case SegmentKind::Polyline:
        // The candidate runs back over last when, turned the other way round from how it
        // would continue the chain, it is last vertex for vertex.
        return reverse == 0 ? same_polyline_reversed(candidate.it_Polyline, last.it_Polyline)
                            : same_polyline_vertices(candidate.it_Polyline, last.it_Polyline);
    case SegmentKind::None:
        break;
    }
    return false;
}

// Directions (normalised angles) of two lines that lie along one line: equal or
// opposite within 1e-6.
bool along_one_line(double direction_a, double direction_b) noexcept
{
    const double difference = std::fmod(std::fabs(direction_a - direction_b), kPi);
    return difference < kTolerance || kPi - difference < kTolerance;
}

bool line_overlap_continues(const LineRec& candidate, const LineRec& last, const Point3DRec& end,
                            int32_t* reverse) noexcept
{
    // Both senses of travel along one line count: the orientation rule below picks the
    // one that leads away from the chain.
    const double candidate_direction = DXFPointDirection(&candidate.ln_Start, &candidate.ln_End);
    const double last_direction = DXFPointDirection(&last.ln_Start, &last.ln_End);
    if (!along_one_line(candidate_direction, last_direction))
        return false;
    if (DXFPointOnSegment(&candidate.ln_Start, &candidate.ln_End, &end) == 0)
        return false;
    const double forward = (end.x - last.ln_Start.x) * (candidate.ln_End.x - end.x) +
                           (end.y - last.ln_Start.y) * (candidate.ln_End.y - end.y);
    *reverse = forward >= kTolerance ? 0 : 1;
    return true;
}

bool arc_overlap_continues(const ArcRec& candidate, const ArcRec& last, const Point3DRec& end,
                           int32_t* reverse) noexcept
{
    if (DXFSamePoint(&candidate.ar_Centre, &last.ar_Centre) == 0)
        return false;
    if (DXFPointOnArc(&candidate.ar_Centre, candidate.ar_Radius, candidate.ar_Start,
                      candidate.ar_End, candidate.ar_Dir, &end) == 0)
        return false;
    const double candidate_turn =
        DXFArcSweep(candidate.ar_Start, candidate.ar_End, candidate.ar_Dir) *
        direction_sign(candidate.ar_Dir);
    const double last_turn =
        DXFArcSweep(last.ar_Start, last.ar_End, last.ar_Dir) * direction_sign(last.ar_Dir);
    *reverse = candidate_turn * last_turn >= kTolerance ? 0 : 1;
    return true;
}

// The item itself, or for a POLYLINE its first segment as a LINE or ARC in segment; a
// polyline without a segment that can be made stands for itself.
const ItemRec& first_segment(const ItemRec& item, ItemRec& segment) noexcept
{
    if (item.it_Header.ih_ItemType != DXFItemPolyline ||
        polyline_segment_count(item.it_Polyline) == 0)
        return item;
    const SegmentEnds ends = polyline_segment_ends(item.it_Polyline, 1, Travel::Forward);
    return make_segment_item(ends, segment) ? segment : item;
}

// true when end, the chain's end, lies on the candidate, which runs along last there, so
// that the rest of the candidate continues the chain; *reverse says which way. A
// POLYLINE stands for its first segment.
bool DXFOverlapContinues(const ItemRec& candidate, const ItemRec& last, const Point3DRec& end,
                         int32_t* reverse) noexcept
{
    // The segments live here: the test needs no memory of its own.
    ItemRec candidate_segment{};
    ItemRec last_segment{};
    const ItemRec* c = &first_segment(candidate, candidate_segment);
    const ItemRec* l = &first_segment(last, last_segment);

    const int32_t type = c->it_Header.ih_ItemType;
    if (type != l->it_Header.ih_ItemType)
        return false;
    if (type == DXFItemLine)
        return line_overlap_continues(c->it_Line, l->it_Line, end, reverse);
    if (type == DXFItemArc)
        return arc_overlap_continues(c->it_Arc, l->it_Arc, end, reverse);
    return false;
}

// The position of the choice to take, or -1 when there is none. A choice whose far end
// continues elsewhere wins over one whose far end leads nowhere: an overlapping one at
// once, a touching one when its near end is the closest to end (ties keep the earlier).
// When no choice continues, the last one wins. leads_only_to(far, own, near) is
// DXFEndLeadsOnlyTo over the candidates.
template <typename LeadsOnlyTo>
int32_t DXFChooseContinuation(PagedArray* candidates, const Point3DRec& end, PagedArray* choices,
                              LeadsOnlyTo&& leads_only_to) noexcept
{
    int32_t picked = -1;
    bool continuing_seen = false;
    double best_distance = 0.0;
    const uint32_t count = PagedArrayGetCount(choices);
    for (uint32_t i = 0; i < count; ++i) {
        const auto& choice = *static_cast<const DXFChainChoice*>(PagedArrayGet(choices, i));
        const auto own = static_cast<uint32_t>(choice.candidate);
        const DXFChainCandidate& candidate = *DXFCandidateAt(candidates, own);
        const Point3DRec& near = choice.reverse != 0 ? candidate.end : candidate.start;
        const Point3DRec& far = choice.reverse != 0 ? candidate.start : candidate.end;
        if (leads_only_to(far, own, near)) {
            if (!continuing_seen)
                picked = static_cast<int32_t>(i);
            continue;
        }
        if (choice.kind == kChoiceOverlaps)
            return static_cast<int32_t>(i);
        const double distance = DXFPointDistance(&end, &near);
        if (!continuing_seen || best_distance - distance >= kTolerance) {
            picked = static_cast<int32_t>(i);
            best_distance = distance;
            continuing_seen = true;
        }
    }
    return picked;
}

// ---------------------------------------------------------------------------------------
// Where the candidates lie

// Coordinates beyond this are not put in the trees: the tests' arithmetic may overflow
// there. Such candidates are looked at on every search.
constexpr double kLargestIndexed = 1e100;

bool is_indexable(double value) noexcept
{
    return std::fabs(value) <= kLargestIndexed; // false for values that are not numbers
}

// The candidates' ends (the copies the candidates hold) and the first segments of their
// items, for the searches of the builder. The ends never change; an item changes only
// once its candidate is used, and the overlap search only cares for free candidates.
// Building it throws std::bad_alloc; searching allocates nothing.
class CandidateIndex {
public:
    CandidateIndex(PagedArray* candidates, ItemRec* const* items, int32_t item_count)
        : m_ends(end_boxes(candidates))
    {
        index_segments(candidates, items, item_count);
        // Room for every result, so that no search needs memory.
        m_found.reserve(2 * static_cast<size_t>(PagedArrayGetCount(candidates)) + 1);
    }

    // The candidates (used or not) with an end that may lie within t of point: a
    // superset of those DXFPointNear finds, ascending, each once. Valid until the next
    // search.
    const std::vector<uint32_t>& ends_near(const Point3DRec& point, double t) noexcept
    {
        m_found.clear();
        // Wider than t by the rounding of the differences that DXFPointNear takes.
        const double reach = t + 1e-9 * (t + std::max(std::fabs(point.x), std::fabs(point.y)));
        const BoxTree::Box area{point.x - reach, point.y - reach, point.x + reach, point.y + reach,
                                -1};
        m_ends.for_each_meeting(area,
                                [&](int32_t k) { m_found.push_back(static_cast<uint32_t>(k)); });
        m_found.insert(m_found.end(), m_far_ends.begin(), m_far_ends.end());
        return sorted_found();
    }

    // The free candidates that DXFOverlapContinues may accept against last, whose first
    // segment is given, at the chain's end: LINEs along the same line through the end,
    // ARCs about the same centre. A superset, ascending, each once. Valid until the next
    // search.
    const std::vector<uint32_t>& may_overlap(const ItemRec& last_segment,
                                             const Point3DRec& end) noexcept
    {
        m_found.clear();
        if (last_segment.it_Header.ih_ItemType == DXFItemLine) {
            const LineRec& line = last_segment.it_Line;
            const double key = line_key(line);
            if (!std::isnan(key)) {
                // Directions that agree within 1e-6, or differ by pi within it: past
                // either end of [0, pi) the key comes round and the normal turns over,
                // so the offset changes its sign.
                const double offset = line_offset(key, end);
                lines_between(key - kKeyReach, key + kKeyReach, offset, end);
                if (key - kKeyReach < 0.0)
                    lines_between(key - kKeyReach + kPi, kPi, -offset, end);
                if (key + kKeyReach >= kPi)
                    lines_between(0.0, key + kKeyReach - kPi, -offset, end);
                m_found.insert(m_found.end(), m_far_lines.begin(), m_far_lines.end());
            }
        } else if (last_segment.it_Header.ih_ItemType == DXFItemArc) {
            const Point3DRec& centre = last_segment.it_Arc.ar_Centre;
            const double reach = 1e-5 + 1e-9 * std::max(std::fabs(centre.x), std::fabs(centre.y));
            m_arc_centres.for_each_meeting(
                BoxTree::Box{centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach,
                             -1},
                [&](int32_t k) { m_found.push_back(static_cast<uint32_t>(k)); });
            m_found.insert(m_found.end(), m_far_arcs.begin(), m_far_arcs.end());
        }
        return sorted_found();
    }

private:
    const std::vector<uint32_t>& sorted_found() noexcept
    {
        std::sort(m_found.begin(), m_found.end());
        m_found.erase(std::unique(m_found.begin(), m_found.end()), m_found.end());
        return m_found;
    }

    // An end that is not a number is near nothing.
    std::vector<BoxTree::Box> end_boxes(PagedArray* candidates)
    {
        std::vector<BoxTree::Box> boxes;
        const uint32_t count = PagedArrayGetCount(candidates);
        boxes.reserve(2 * static_cast<size_t>(count));
        for (uint32_t k = 0; k < count; ++k) {
            const DXFChainCandidate& c = *DXFCandidateAt(candidates, k);
            for (const Point3DRec& end : {c.start, c.end}) {
                if (is_indexable(end.x) && is_indexable(end.y))
                    boxes.push_back(
                        BoxTree::Box{end.x, end.y, end.x, end.y, static_cast<int32_t>(k)});
                else if (std::isfinite(end.x) && std::isfinite(end.y))
                    m_far_ends.push_back(k);
            }
        }
        return boxes;
    }

    // A line's direction folded into [0, pi): lines along one line have keys within
    // 1e-6 of each other, counted round the end of the range. NaN for none.
    static double line_key(const LineRec& line) noexcept
    {
        const double key = std::fmod(DXFPointDirection(&line.ln_Start, &line.ln_End), kPi);
        return key < 0.0 ? key + kPi : key;
    }

    // Where the line of direction key through point lies across that direction: the
    // point along the normal (-sin, cos). Lines along one line have nearly the same
    // offset, parallel lines apart have offsets apart.
    static double line_offset(double key, const Point3DRec& point) noexcept
    {
        return -std::sin(key) * point.x + std::cos(key) * point.y;
    }

    // How far the offset of a line may lie from the offset through point of a line
    // whose key is within kKeyReach and which holds the point (DXFPointOnSegment): the
    // point's distance from the line (a few times 1e-6), the turn of the normal between
    // the two keys (under 2e-6 per unit of the point's coordinates) and rounding.
    static double offset_reach(const Point3DRec& point) noexcept
    {
        const double size = std::fabs(point.x) + std::fabs(point.y);
        return 1e-5 + 2e-6 * size;
    }

    void lines_between(double low, double high, double offset, const Point3DRec& end) noexcept
    {
        // An end whose offset is no number, or too far out, is looked for on every line
        // of those directions.
        double reach = offset_reach(end);
        if (!is_indexable(offset) || !is_indexable(reach)) {
            offset = 0.0;
            reach = HUGE_VAL;
        }
        m_lines.for_each_meeting(BoxTree::Box{low, offset - reach, high, offset + reach, -1},
                                 [&](int32_t k) { m_found.push_back(static_cast<uint32_t>(k)); });
    }

    // Only the LINE or ARC that a free candidate's item is, or a POLYLINE starts with,
    // can overlap the chain's end: the lines by the line they lie on, the arcs by their
    // centre.
    void index_segments(PagedArray* candidates, ItemRec* const* items, int32_t item_count)
    {
        std::vector<BoxTree::Box> lines;
        std::vector<BoxTree::Box> centres;
        const uint32_t count = PagedArrayGetCount(candidates);
        for (uint32_t k = 0; k < count; ++k) {
            const DXFChainCandidate& c = *DXFCandidateAt(candidates, k);
            if (c.flags != kCandidateFree || c.index < 0 || c.index >= item_count ||
                items[c.index] == nullptr)
                continue;
            ItemRec segment{};
            const ItemRec& first = first_segment(*items[c.index], segment);
            if (first.it_Header.ih_ItemType == DXFItemLine) {
                // By the line each lies on: its direction, and its offset with the
                // rounding of the offset as its height.
                const double key = line_key(first.it_Line);
                if (std::isnan(key))
                    continue;
                const Point3DRec& start = first.it_Line.ln_Start;
                const double offset = line_offset(key, start);
                const double rounding = 1e-12 * (std::fabs(start.x) + std::fabs(start.y));
                if (is_indexable(offset) && is_indexable(rounding))
                    lines.push_back(BoxTree::Box{key, offset - rounding, key, offset + rounding,
                                                 static_cast<int32_t>(k)});
                else
                    m_far_lines.push_back(k);
            } else if (first.it_Header.ih_ItemType == DXFItemArc) {
                // A centre that is not a number is the same as no other.
                const Point3DRec& centre = first.it_Arc.ar_Centre;
                if (is_indexable(centre.x) && is_indexable(centre.y))
                    centres.push_back(BoxTree::Box{centre.x, centre.y, centre.x, centre.y,
                                                   static_cast<int32_t>(k)});
                else if (std::isfinite(centre.x) && std::isfinite(centre.y))
                    m_far_arcs.push_back(k);
            }
        }
        m_lines = BoxTree(std::move(lines));
        m_arc_centres = BoxTree(std::move(centres));
    }

    // Keys of lines along one line differ by less than 1e-6; the rest is rounding.
    static constexpr double kKeyReach = 1e-5;

    std::vector<uint32_t> m_far_ends; // ends too far out to be indexed
    std::vector<uint32_t> m_far_arcs; // arc centres too far out to be indexed
    BoxTree m_ends;
    std::vector<uint32_t> m_far_lines;            // lines too far out to be indexed
    BoxTree m_lines{std::vector<BoxTree::Box>{}}; // (key, offset) of the lines
    BoxTree m_arc_centres{std::vector<BoxTree::Box>{}};
    std::vector<uint32_t> m_found;
};

// ---------------------------------------------------------------------------------------
// The builder

class BranchChainBuilder {
public:
    BranchChainBuilder(DXFDrawingRec* drawing, PagedArray* candidates, ItemRec* const* items,
                       int32_t item_count, double tolerance, int32_t snap, DXFProgressRec* progress,
                       DXFChainCallback callback, void* user) noexcept
        : m_drawing(drawing), m_candidates(candidates), m_items(items), m_item_count(item_count),
          m_tolerance(DXFChainTolerance(tolerance)), m_snap(snap != 0), m_progress(progress),
          m_callback(callback), m_user(user), m_count(PagedArrayGetCount(candidates))
    {
    }

    // false when a list could not be made; nothing has been changed then.
    bool prepare() noexcept;
    void run() noexcept;

private:
    DXFChainCandidate& candidate(uint32_t k) noexcept { return *DXFCandidateAt(m_candidates, k); }
    ItemRec* item_of(const DXFChainCandidate& c) const noexcept;
    ItemRec* last_item() const noexcept;
    void use(DXFChainCandidate& c) noexcept;

    bool scan(double t) noexcept;
    void scan_indexed(double t) noexcept;
    bool report_alone(DXFChainCandidate& c, ItemRec* item) noexcept;
    void start_chain(DXFChainCandidate& c, ItemRec* item) noexcept;
    void add_choice(uint32_t k, int32_t reverse, int32_t kind) noexcept;
    void collect_overlaps() noexcept;
    int32_t choose(double t) noexcept;
    bool take(const DXFChainChoice& choice) noexcept;
    void flip() noexcept;
    bool finish() noexcept;
    bool report(int32_t closed) noexcept;
    bool report_progress() noexcept;

    DXFDrawingRec* m_drawing;
    PagedArray* m_candidates;
    ItemRec* const* m_items;
    int32_t m_item_count;
    double m_tolerance;
    bool m_snap;
    DXFProgressRec* m_progress;
    DXFChainCallback m_callback;
    void* m_user;
    uint32_t m_count;

    PagedArrayOwner m_choices;
    ArrayOwner m_chain;
    ArrayOwner m_alone;                      // an item closed by itself, reported on its own
    std::unique_ptr<CandidateIndex> m_index; // none: every search looks at every candidate
    // Once a scan has been through all candidates, every item closed by itself has been
    // reported, and the first free candidate only moves on.
    bool m_scanned_all = false;
    uint32_t m_first_free = 0;
    uint32_t m_used = 0;
    bool m_in_progress = false;
    bool m_flipped = false;
    bool m_out_of_memory = false; // a choice found no room: the builder stops
    Point3DRec m_start{};
    Point3DRec m_end{};
};

ItemRec* BranchChainBuilder::item_of(const DXFChainCandidate& c) const noexcept
{
    if (c.index < 0 || c.index >= m_item_count)
        return nullptr;
    return m_items[c.index];
}

ItemRec* BranchChainBuilder::last_item() const noexcept
{
    return reinterpret_cast<ItemRec*>(ArrayLast(m_chain.get()));
}

void BranchChainBuilder::use(DXFChainCandidate& c) noexcept
{
    c.flags = kCandidateUsed;
    ++m_used;
}

bool BranchChainBuilder::prepare() noexcept
{
    m_choices.reset(PagedArrayCreate(sizeof(DXFChainChoice), static_cast<uint32_t>(m_item_count)));
    m_chain.reset(ArrayCreate());
    m_alone.reset(ArrayCreate());
    if (!m_choices || !m_chain || !m_alone)
        return false;
    const uint32_t room = std::min(static_cast<uint32_t>(m_item_count), kChainInitialCapacity);
    // One slot more than the items: an Array keeps a spare slot.
    if (ArraySetCapacity(m_chain.get(), room + 1) == 0 || ArraySetCapacity(m_alone.get(), 2) == 0)
        return false;
    if (m_drawing->dxf_Pool == nullptr)
        m_drawing->dxf_Pool = CreatePool(kOverlapPoolPuddle, kOverlapPoolThreshold);
    // Only free candidates take part; one whose item is missing can never be chained.
    for (uint32_t k = 0; k < m_count; ++k) {
        DXFChainCandidate& c = candidate(k);
        if (c.flags == kCandidateFree && item_of(c) == nullptr)
            c.flags = kCandidateUsed;
        if (c.flags != kCandidateFree)
            ++m_used;
    }
    try {
        m_index = std::make_unique<CandidateIndex>(m_candidates, m_items, m_item_count);
    } catch (const std::bad_alloc&) {
        m_index.reset();
    }
    return true;
}

void BranchChainBuilder::run() noexcept
{
    while (m_used < m_count) {
        PagedArrayClear(m_choices.get());
        double t = kTolerance;
        if (!scan(t))
            return;
        if (PagedArrayGetCount(m_choices.get()) == 0) {
            t = m_tolerance;
            if (!scan(t))
                return;
        }
        if (!m_in_progress || m_out_of_memory)
            return;
        int32_t picked = choose(t);
        if (picked < 0) {
            collect_overlaps();
            if (m_out_of_memory)
                return;
            picked = choose(t);
        }
        if (picked >= 0) {
            const auto choice = *static_cast<const DXFChainChoice*>(
                PagedArrayGet(m_choices.get(), static_cast<uint32_t>(picked)));
            if (!take(choice))
                return;
        } else if (!m_flipped) {
            flip();
        } else if (!finish()) {
            return;
        }
    }
    if (m_in_progress)
        finish();
}

// One look at every free candidate: items closed by themselves are reported, the first
// other one starts a chain when none is in progress, and those that touch the chain's
// end within t become choices. false when the caller cancelled or a choice found no room.
bool BranchChainBuilder::scan(double t) noexcept
{
    if (m_index && m_scanned_all) {
        scan_indexed(t);
        return !m_out_of_memory;
    }
    for (uint32_t k = 0; k < m_count && !m_out_of_memory; ++k) {
        DXFChainCandidate& c = candidate(k);
        if (c.flags != kCandidateFree)
            continue;
        ItemRec* item = item_of(c);
        const int32_t type = item->it_Header.ih_ItemType;
        // ARCs are left out: a full circle is chained like any other item.
        const bool may_close_alone =
            type == DXFItemPolyline || type == DXFItemEllipse || type == DXFItemSpline;
        if (may_close_alone && DXFPointNear(c.start, c.end, kTolerance)) {
            if (!report_alone(c, item))
                return false;
            continue;
        }
        if (!m_in_progress) {
            start_chain(c, item);
            continue;
        }
        int32_t reverse = 0;
        if (DXFTouchingEnd(c.start, c.end, t, m_end, &reverse) &&
            !DXFSameItemReversed(*item, *last_item(), reverse))
            add_choice(k, reverse, kChoiceTouches);
    }
    m_scanned_all = true;
    return !m_out_of_memory;
}

// The scan once no item closed by itself is left: the first free candidate starts a
// chain when none is in progress (those before it are all used), and the free
// candidates that touch the chain's end become choices, in the order of the full scan.
void BranchChainBuilder::scan_indexed(double t) noexcept
{
    if (!m_in_progress) {
        while (m_first_free < m_count && candidate(m_first_free).flags != kCandidateFree)
            ++m_first_free;
        if (m_first_free == m_count)
            return;
        DXFChainCandidate& first = candidate(m_first_free);
        start_chain(first, item_of(first));
    }
    const ItemRec& last = *last_item();
    for (const uint32_t k : m_index->ends_near(m_end, t)) {
        const DXFChainCandidate& c = candidate(k);
        if (c.flags != kCandidateFree)
            continue;
        int32_t reverse = 0;
        if (DXFTouchingEnd(c.start, c.end, t, m_end, &reverse) &&
            !DXFSameItemReversed(*item_of(c), last, reverse))
            add_choice(k, reverse, kChoiceTouches);
    }
}

bool BranchChainBuilder::report_alone(DXFChainCandidate& c, ItemRec* item) noexcept
{
    use(c);
    if (m_snap)
        DXFMoveItemEnd(item, &c.start, kMoveItemEnd);
    ArrayClear(m_alone.get());
    (void)ArrayAdd(m_alone.get(), reinterpret_cast<uintptr_t>(item)); // room reserved at the start
    const int32_t closed = DXFChainLength(m_alone.get()) >= kTolerance ? 1 : 0;
    m_callback(m_drawing, m_alone.get(), closed, m_user);
    ArrayClear(m_alone.get());
    return report_progress();
}

void BranchChainBuilder::start_chain(DXFChainCandidate& c, ItemRec* item) noexcept
{
    use(c);
    ArrayClear(m_chain.get());
    (void)ArrayAdd(m_chain.get(), reinterpret_cast<uintptr_t>(item)); // room reserved at the start
    m_start = c.start;
    m_end = c.end;
    m_in_progress = true;
    m_flipped = false;
}

void BranchChainBuilder::add_choice(uint32_t k, int32_t reverse, int32_t kind) noexcept
{
    // Without one of its choices the chain could take another way: the builder stops
    // rather than go on with chains that differ.
    const DXFChainChoice choice{static_cast<int32_t>(k), reverse, kind};
    if (m_out_of_memory || PagedArrayAdd(m_choices.get(), &choice) >= 0)
        return;
    m_out_of_memory = true;
    DXFNoteMemoryFailure(m_progress);
}

void BranchChainBuilder::collect_overlaps() noexcept
{
    PagedArrayClear(m_choices.get());
    const ItemRec& last = *last_item();
    const auto offer = [&](uint32_t k) {
        const DXFChainCandidate& c = candidate(k);
        if (c.flags != kCandidateFree)
            return;
        const ItemRec& item = *item_of(c);
        int32_t reverse = 0;
        if (DXFOverlapContinues(item, last, m_end, &reverse) &&
            !DXFSameItemReversed(item, last, reverse))
            add_choice(k, reverse, kChoiceOverlaps);
    };
    if (m_index) {
        ItemRec segment{};
        for (const uint32_t k : m_index->may_overlap(first_segment(last, segment), m_end))
            offer(k);
        return;
    }
    for (uint32_t k = 0; k < m_count; ++k)
        offer(k);
}

int32_t BranchChainBuilder::choose(double t) noexcept
{
    return DXFChooseContinuation(m_candidates, m_end, m_choices.get(),
                                 [&](const Point3DRec& far, uint32_t own, const Point3DRec& near) {
                                     if (!m_index)
                                         return DXFEndLeadsOnlyTo(m_candidates, far, own, near, t);
                                     for (const uint32_t k : m_index->ends_near(far, t))
                                         if (k != own &&
                                             DXFLeadsElsewhere(candidate(k), far, near, t))
                                             return false;
                                     return true;
                                 });
}

// Appends the chosen candidate, closing the chain when it comes back to its start. false
// when the caller cancelled or the chain could not grow.
bool BranchChainBuilder::take(const DXFChainChoice& choice) noexcept
{
    DXFChainCandidate& c = candidate(static_cast<uint32_t>(choice.candidate));
    ItemRec* item = item_of(c);
    use(c);
    if (choice.reverse != 0)
        DXFItemReverse(item);
    // An overlapping item always starts exactly at the chain's end: its part behind the
    // end would run back over the chain.
    if (m_snap || choice.kind == kChoiceOverlaps)
        DXFMoveItemEnd(item, &m_end, kMoveItemStart);
    m_end = choice.reverse != 0 ? c.start : c.end;

    const bool start_on_item = DXFPointOnItem(item, &m_start) != 0;
    const bool closes = DXFPointNear(m_start, m_end, kTolerance) || start_on_item;
    if (closes && (m_snap || start_on_item))
        DXFMoveItemEnd(item, &m_start, kMoveItemEnd);
    if (ArrayAdd(m_chain.get(), reinterpret_cast<uintptr_t>(item)) < 0) {
        DXFNoteMemoryFailure(m_progress);
        return false;
    }
    if (!closes)
        return true;
    return report(DXFChainLength(m_chain.get()) >= kTolerance ? 1 : 0);
}

// Turns the chain round so that it grows from its start: every item reversed, the order
// reversed, start and end exchanged.
void BranchChainBuilder::flip() noexcept
{
    Array* chain = m_chain.get();
    const uint32_t n = ArrayGetCount(chain);
    for (uint32_t i = 0; i < n; ++i)
        DXFItemReverse(item_at(chain, i));
    for (uint32_t i = 0; i < n / 2; ++i)
        ArrayExchange(chain, i, n - 1 - i);
    std::swap(m_start, m_end);
    m_flipped = true;
}

bool BranchChainBuilder::finish() noexcept
{
    const bool closed = DXFPointNear(m_start, m_end, m_tolerance);
    if (m_snap && closed)
        DXFMoveItemEnd(last_item(), &m_start, kMoveItemEnd);
    return report(closed ? 1 : 0);
}

bool BranchChainBuilder::report(int32_t closed) noexcept
{
    m_callback(m_drawing, m_chain.get(), closed, m_user);
    ArrayClear(m_chain.get());
    m_in_progress = false;
    m_flipped = false;
    return report_progress();
}

bool BranchChainBuilder::report_progress() noexcept
{
    return DXFReportProgress(m_progress, static_cast<int32_t>(m_used),
                             static_cast<int32_t>(m_count)) == 0;
}

}

void DXFBuildBranchChains(DXFDrawingRec* drawing, PagedArray* candidates, ItemRec* const* items,
                          int32_t item_count, double tolerance, int32_t snap,
                          DXFProgressRec* progress, DXFChainCallback callback, void* user) noexcept
{
    if (drawing == nullptr || candidates == nullptr || items == nullptr || callback == nullptr)
        return;
    if (item_count <= 0 || PagedArrayGetCount(candidates) == 0)
        return;
    BranchChainBuilder builder(drawing, candidates, items, item_count, tolerance, snap, progress,
                               callback, user);
    if (builder.prepare())
        builder.run();
    else
        DXFNoteMemoryFailure(progress);
}

}
