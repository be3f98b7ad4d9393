// Contouring: loose lines and arcs chained into profiles, numbered and nested.

#include "osmark/contouring.h"

#include "geometry/curves.h"
#include "geometry/entity_boxes.h"
#include "geometry/entity_geometry.h"
#include "geometry/memory_watch.h"
#include "geometry/profile_store.h"
#include "geometry/tolerance.h"
#include "osmark/containment.h"
#include "osmark/lines_arcs.h"
#include "osmark/owners.h"
#include "osmark/profile_entities.h"
#include "osmark/profiles.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

using namespace osmark::geometry;

namespace {

constexpr uint32_t kRecordsPerPage = 100;

ContourNode& node_at(PagedArray* nodes, uint32_t index) noexcept
{
    return *static_cast<ContourNode*>(paged_record(nodes, index));
}

ContourCandidate& candidate_at(PagedArray* candidates, uint32_t index) noexcept
{
    return *static_cast<ContourCandidate*>(paged_record(candidates, index));
}

// Which end of a node meets the point within the tolerance: 0 its start, 1 its end
// (the nearer when both do), -1 neither.
int32_t end_match(const ContourNode& node, const Point2DRec& point, double tolerance) noexcept
{
    const bool start = points_equal(node.start, point, tolerance);
    const bool end = points_equal(node.end, point, tolerance);
    if (start && end)
        return beats(line_length(point, node.start), line_length(point, node.end)) ? 0 : 1;
    if (start)
        return 0;
    return end ? 1 : -1;
}

// The counter-clockwise pair of angles of an arc, through CorrectAngle.
struct CcwAngles {
    double first;
    double second;
};

CcwAngles ccw_angles(const Arc2DRec& arc) noexcept
{
    if (arc.direction >= 0)
        return CcwAngles{CorrectAngle(arc.start_angle), CorrectAngle(arc.end_angle)};
    return CcwAngles{CorrectAngle(arc.end_angle), CorrectAngle(arc.start_angle)};
}

// The same curve as the last entity: chaining it would run back over the chain.
bool is_duplicate(const ProfileEntityRec& e, const ProfileEntityRec& last) noexcept
{
    if (e.type != last.type)
        return false;
    if (is_line(e)) {
        const Line2DRec a = line_of(e);
        const Line2DRec b = line_of(last);
        return (points_equal(b.start, a.start) && points_equal(b.end, a.end)) ||
               (points_equal(b.start, a.end) && points_equal(b.end, a.start));
    }
    if (is_arc(e)) {
        const Arc2DRec a = arc_of(e);
        const Arc2DRec b = arc_of(last);
        const CcwAngles pa = ccw_angles(a);
        const CcwAngles pb = ccw_angles(b);
        return points_equal(a.centre, b.centre) && std::fabs(a.radius - b.radius) < kTolerance &&
               std::fabs(pa.first - pb.first) < kTolerance &&
               std::fabs(pa.second - pb.second) < kTolerance;
    }
    return false;
}

// Directions that lie along one line: equal or opposite.
bool along_one_line(double angle_a, double angle_b) noexcept
{
    const double difference = std::fabs(angle_a - angle_b);
    return is_near_zero(difference) || is_near(difference, kPi) || is_near(difference, kTwoPi);
}

// The candidate runs on along the last entity's line or circle through the chain end;
// reversed tells whether it must turn to run the chain's way.
bool continues(const ProfileEntityRec& e, const ProfileEntityRec& last, const Point2DRec& chain_end,
               uint32_t& reversed) noexcept
{
    if (e.type != last.type)
        return false;
    if (is_line(e)) {
        const Line2DRec a = line_of(e);
        const Line2DRec l = line_of(last);
        if (!along_one_line(line_angle(a.start, a.end), line_angle(l.start, l.end)) ||
            !point_on_line(a.start, a.end, chain_end))
            return false;
        const double ahead = (a.end.x - chain_end.x) * (chain_end.x - l.start.x) +
                             (a.end.y - chain_end.y) * (chain_end.y - l.start.y);
        reversed = ahead < kTolerance ? 1 : 0;
        return true;
    }
    if (is_arc(e)) {
        const Arc2DRec a = arc_of(e);
        const Arc2DRec l = arc_of(last);
        if (!points_equal(a.centre, l.centre) || !point_on_arc(a, chain_end))
            return false;
        const double turns =
            arc_angle(l.start_angle, l.end_angle, l.direction) * direction_sign(l.direction) *
            arc_angle(a.start_angle, a.end_angle, a.direction) * direction_sign(a.direction);
        reversed = turns < kTolerance ? 1 : 0;
        return true;
    }
    return false;
}

// Moves the start (at_start) or the end of an entity onto a point; an arc is fitted
// anew through its ends along its start tangent and stays as it was when that fails.
void move_end(ProfileEntityRec& e, bool at_start, const Point2DRec& point) noexcept
{
    if (is_line(e)) {
        if (at_start) {
            e.d1 = point.x;
            e.d2 = point.y;
        } else {
            e.d3 = point.x;
            e.d4 = point.y;
        }
        return;
    }
    if (!is_arc(e))
        return;
    const Arc2DRec arc = arc_of(e);
    const Point2DRec s = at_start ? point : arc_start(arc);
    const Point2DRec end = at_start ? arc_end(arc) : point;
    Point2DRec tangent{};
    ProfileEntityTangent(&e, 0.0, &tangent);
    Arc2DRec fitted{};
    if (!FitArc2PointsVector(&s, &end, &tangent, &fitted.centre, &fitted.radius,
                             &fitted.start_angle, &fitted.end_angle, &fitted.direction))
        return;
    e.d1 = fitted.centre.x;
    e.d2 = fitted.centre.y;
    e.d3 = fitted.radius;
    e.d4 = fitted.start_angle;
    e.d5 = fitted.end_angle;
    e.direction = fitted.direction;
}

// The end points of the nodes on a grid of cells, so that the nodes with an end that
// meets a point within the tolerance are found without a pass over every node. Ends
// that are not finite meet no point and stay off the grid.
class EndGrid {
public:
    // False when memory ran out: the grid then cannot tell (near answers false).
    bool build(PagedArray* nodes, double tolerance) noexcept
    {
        try {
            fill(nodes, tolerance);
            return true;
        } catch (const std::bad_alloc&) {
            m_columns = 0;
            return false;
        }
    }

    // The indices, ascending and each once, of the nodes that may have an end meeting
    // the point (a superset of those that do), into out. False when the grid cannot
    // tell (no grid, a point that is not finite, a tolerance that covers most cells):
    // every node is a candidate then.
    bool near(const Point2DRec& point, std::vector<uint32_t>& out) const noexcept
    {
        if (m_columns == 0 || !std::isfinite(point.x) || !std::isfinite(point.y))
            return false;
        // A point meets another only where the computed difference of each coordinate
        // is within the tolerance, so the exact difference is under twice it; the
        // margin adds room for the rounding of point minus margin.
        const double margin_x = 4.0 * m_tolerance + 1e-12 * std::fabs(point.x);
        const double margin_y = 4.0 * m_tolerance + 1e-12 * std::fabs(point.y);
        const uint32_t x0 = column(point.x - margin_x);
        const uint32_t x1 = column(point.x + margin_x);
        const uint32_t y0 = row(point.y - margin_y);
        const uint32_t y1 = row(point.y + margin_y);
        if (uint64_t{x1 - x0 + 1} * (y1 - y0 + 1) * 2 > uint64_t{m_columns} * m_rows)
            return false;
        try {
            out.clear();
            for (uint32_t y = y0; y <= y1; ++y) {
                const size_t cells = static_cast<size_t>(y) * m_columns;
                out.insert(out.end(), m_cells.entries.begin() + m_cells.starts[cells + x0],
                           m_cells.entries.begin() + m_cells.starts[cells + x1 + 1]);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return true;
    }

private:
    uint32_t column(double x) const noexcept
    {
        return grid_cell(x - m_min.x, m_cell_width, m_columns);
    }
    uint32_t row(double y) const noexcept { return grid_cell(y - m_min.y, m_cell_height, m_rows); }

    void fill(PagedArray* nodes, double tolerance)
    {
        m_columns = 0;
        m_tolerance = tolerance;
        const uint32_t count = PagedArrayGetCount(nodes);
        const auto finite = [](const Point2DRec& p) {
            return std::isfinite(p.x) && std::isfinite(p.y);
        };
        Point2DRec max{-HUGE_VAL, -HUGE_VAL};
        m_min = Point2DRec{HUGE_VAL, HUGE_VAL};
        uint32_t ends = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const ContourNode& node = node_at(nodes, i);
            for (const Point2DRec* end : {&node.start, &node.end}) {
                if (!finite(*end))
                    continue;
                m_min = Point2DRec{std::min(m_min.x, end->x), std::min(m_min.y, end->y)};
                max = Point2DRec{std::max(max.x, end->x), std::max(max.y, end->y)};
                ++ends;
            }
        }
        // A handful of nodes are as quickly tested one by one.
        if (ends < 32)
            return;
        const auto side = static_cast<uint32_t>(std::sqrt(static_cast<double>(ends)));
        const double width = max.x - m_min.x;
        const double height = max.y - m_min.y;
        const uint32_t columns = width > 0.0 ? side : 1;
        const uint32_t rows = height > 0.0 ? side : 1;
        m_cell_width = width > 0.0 ? width / columns : 1.0;
        m_cell_height = height > 0.0 ? height / rows : 1.0;
        m_columns = columns;
        m_rows = rows;
        m_cells.fill(static_cast<size_t>(columns) * rows, count, [&](uint32_t i, auto&& each) {
            const ContourNode& node = node_at(nodes, i);
            for (const Point2DRec* end : {&node.start, &node.end}) {
                if (finite(*end))
                    each(static_cast<size_t>(row(end->y)) * columns + column(end->x));
            }
        });
    }

    double m_tolerance = 0.0;
    Point2DRec m_min{};
    double m_cell_width = 1.0;
    double m_cell_height = 1.0;
    // Cells row by row, holding the nodes with an end in them. No columns: no grid.
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    CellLists m_cells;
};

// Calls visit(index) for the indices, ascending, of the nodes of which an end may meet
// the point (through the grid, or every node when it cannot tell), until visit returns
// false.
template <typename Visit>
void visit_ends_near(const EndGrid* grid, uint32_t node_count, const Point2DRec& point,
                     std::vector<uint32_t>& scratch, Visit&& visit) noexcept
{
    if (grid != nullptr && grid->near(point, scratch)) {
        for (const uint32_t index : scratch) {
            if (index < node_count && !visit(index))
                return;
        }
        return;
    }
    for (uint32_t index = 0; index < node_count; ++index) {
        if (!visit(index))
            return;
    }
}

// The built-in chooser: of the candidates whose far end leads on (another entity goes
// on from it to somewhere other than back to the joining end), an end match nearest the
// chain end, or at once one that continues the last entity; a candidate whose far end
// is a dead end only while none leads on, the last such one. grid, when given, finds
// the nodes at a far end.
int32_t choose_builtin(PagedArray* candidates, PagedArray* nodes, const Point2DRec* chain_end,
                       double tolerance, ContourCandidate* choice, const EndGrid* grid,
                       std::vector<uint32_t>& scratch) noexcept
{
    const uint32_t node_count = PagedArrayGetCount(nodes);
    bool chosen = false;
    bool leading_seen = false;
    double best = HUGE_VAL;
    for (uint32_t i = 0, count = PagedArrayGetCount(candidates); i < count; ++i) {
        const ContourCandidate candidate = candidate_at(candidates, i);
        const ContourNode& node = node_at(nodes, candidate.node_index);
        const Point2DRec& joining = candidate.reversed != 0 ? node.end : node.start;
        const Point2DRec& far = candidate.reversed != 0 ? node.start : node.end;
        bool leads_on = false;
        visit_ends_near(grid, node_count, far, scratch, [&](uint32_t j) {
            if (j == candidate.node_index)
                return true;
            const ContourNode& other = node_at(nodes, j);
            const int32_t match = end_match(other, far, tolerance);
            if (match < 0)
                return true;
            const Point2DRec& other_end = match == 0 ? other.end : other.start;
            leads_on = !points_equal(other_end, joining, tolerance);
            return !leads_on;
        });
        if (!leads_on) {
            if (!leading_seen) {
                *choice = candidate;
                chosen = true;
            }
            continue;
        }
        if (candidate.kind == ContourContinues) {
            *choice = candidate;
            return 1;
        }
        if (candidate.kind != ContourEndMatch)
            return 0;
        const double distance = line_length(*chain_end, joining);
        if (!leading_seen || beats(distance, best)) {
            *choice = candidate;
            best = distance;
        }
        leading_seen = true;
        chosen = true;
    }
    return chosen ? 1 : 0;
}

class Chainer {
public:
    Chainer(const Profile& source, ContourChooser chooser, double tolerance, bool snap,
            Profiles* result) noexcept
        : source_(source), chooser_(chooser), tolerance_(tolerance), snap_(snap), result_(result)
    {
    }

    // false when memory failed: the chains found may then lack entities or take other
    // ways, and the run stopped there.
    bool run() noexcept
    {
        const osmark::PagedArrayOwner nodes(PagedArrayCreate(sizeof(ContourNode), kRecordsPerPage));
        const osmark::PagedArrayOwner candidates(
            PagedArrayCreate(sizeof(ContourCandidate), kRecordsPerPage));
        const osmark::ProfileOwner chain(ProfileCreate());
        if (nodes == nullptr || candidates == nullptr || chain == nullptr)
            return false;
        nodes_ = nodes.get();
        candidates_ = candidates.get();
        chain_ = chain.get();
        const uint32_t total = entity_count(source_);
        uint32_t consumed = 0;
        for (uint32_t i = 0; i < total; ++i) {
            ContourNode node{i, 0, 0, {}, {}};
            const ProfileEntityRec& e = *entity_at(source_, i);
            if (!entity_point(e, 0.0, node.start) || !entity_point(e, 1.0, node.end)) {
                node.used = 1; // no line or arc: nothing to chain
                ++consumed;
            }
            if (PagedArrayAdd(nodes_, &node) < 0)
                return false;
        }
        has_grid_ = grid_.build(nodes_, tolerance_);
        while (consumed < total && !out_of_memory_) {
            consumed += start_or_collect();
            if (!open_ || out_of_memory_)
                break;
            consumed += extend();
        }
        // The last entity may extend a chain that then has nowhere to go.
        if (open_ && !out_of_memory_)
            finish_chain();
        return !out_of_memory_;
    }

private:
    const ProfileEntityRec& entity_of(const ContourNode& node) const noexcept
    {
        return *entity_at(source_, node.entity_index);
    }

    void emit(Profile* profile) noexcept
    {
        if (profile != nullptr && ProfilesInsert(result_, -1, profile))
            return;
        ProfileDelete(profile);
        out_of_memory_ = true;
    }

    void append(Profile& profile, const ProfileEntityRec& e) noexcept
    {
        if (!append_entity(profile, e))
            out_of_memory_ = true;
    }

    void finish_chain() noexcept
    {
        emit(ProfileCopy(chain_));
        open_ = false;
    }

    // Entities that close on themselves become profiles, the first free one starts a
    // chain when none is open, the others that meet the chain end become candidates.
    // The first call passes over every node; nodes never close on themselves later (no
    // node changes and that pass took them all), so later calls start a chain with the
    // first free node and find the candidates through the grid, in node order as the
    // pass would. Answers the number of entities consumed.
    uint32_t start_or_collect() noexcept
    {
        if (!first_pass_done_) {
            first_pass_done_ = true;
            return first_pass();
        }
        uint32_t consumed = 0;
        PagedArrayClear(candidates_);
        const uint32_t count = PagedArrayGetCount(nodes_);
        if (!open_) {
            while (first_free_ < count && node_at(nodes_, first_free_).used != 0)
                ++first_free_;
            if (first_free_ == count)
                return 0;
            ContourNode& node = node_at(nodes_, first_free_);
            start_chain(node);
            ++consumed;
        }
        visit_ends_near(has_grid_ ? &grid_ : nullptr, count, chain_end_, scratch_, [&](uint32_t i) {
            const ContourNode& node = node_at(nodes_, i);
            if (node.used == 0)
                collect(node, i);
            return true;
        });
        return consumed;
    }

    void start_chain(ContourNode& node) noexcept
    {
        const ProfileEntityRec& e = entity_of(node);
        clear_entities(*chain_);
        append(*chain_, e);
        last_ = e;
        chain_start_ = node.start;
        chain_end_ = node.end;
        node.used = 1;
        open_ = true;
    }

    void collect(const ContourNode& node, uint32_t index) noexcept
    {
        const int32_t match = end_match(node, chain_end_, tolerance_);
        if (match >= 0 && !is_duplicate(entity_of(node), last_))
            add_candidate(index, static_cast<uint32_t>(match), ContourEndMatch);
    }

    // The pass over every node of the first call.
    uint32_t first_pass() noexcept
    {
        uint32_t consumed = 0;
        PagedArrayClear(candidates_);
        for (uint32_t i = 0, count = PagedArrayGetCount(nodes_); i < count; ++i) {
            ContourNode& node = node_at(nodes_, i);
            if (node.used != 0)
                continue;
            const ProfileEntityRec& e = entity_of(node);
            if (points_equal(node.start, node.end, tolerance_)) {
                Profile* own = ProfileCreate();
                if (own != nullptr)
                    append(*own, e);
                emit(own);
                node.used = 1;
                ++consumed;
            } else if (!open_) {
                start_chain(node);
                ++consumed;
            } else {
                collect(node, i);
            }
        }
        return consumed;
    }

    // Without one of its candidates the chain could take another way: the run stops.
    void add_candidate(uint32_t node_index, uint32_t reversed, uint32_t kind) noexcept
    {
        const ContourCandidate candidate{node_index, reversed, kind};
        if (PagedArrayAdd(candidates_, &candidate) < 0)
            out_of_memory_ = true;
    }

    // The chooser's answer, when it names one of the candidates.
    bool choose(ContourCandidate& chosen) noexcept
    {
        ContourCandidate answer{};
        const Point2DRec chain_end = chain_end_;
        const int32_t found = chooser_ != nullptr
                                  ? chooser_(candidates_, nodes_, &chain_end, tolerance_, &answer)
                                  : choose_builtin(candidates_, nodes_, &chain_end, tolerance_,
                                                   &answer, has_grid_ ? &grid_ : nullptr, scratch_);
        if (found == 0)
            return false;
        for (uint32_t i = 0, count = PagedArrayGetCount(candidates_); i < count; ++i) {
            const ContourCandidate& candidate = candidate_at(candidates_, i);
            if (candidate.node_index == answer.node_index &&
                candidate.reversed == answer.reversed) {
                chosen = candidate;
                return true;
            }
        }
        return false;
    }

    // Extends the open chain by the chosen candidate, closing it when it comes back to
    // its start; finishes it when there is none. Answers the entities consumed.
    uint32_t extend() noexcept
    {
        ContourCandidate chosen{};
        if (!choose(chosen)) {
            PagedArrayClear(candidates_);
            for (uint32_t i = 0, count = PagedArrayGetCount(nodes_); i < count; ++i) {
                const ContourNode& node = node_at(nodes_, i);
                uint32_t reversed = 0;
                if (node.used == 0 && continues(entity_of(node), last_, chain_end_, reversed) &&
                    !is_duplicate(entity_of(node), last_))
                    add_candidate(i, reversed, ContourContinues);
            }
            if (out_of_memory_)
                return 0;
            if (!choose(chosen)) {
                finish_chain();
                return 0;
            }
        }
        ContourNode& node = node_at(nodes_, chosen.node_index);
        ProfileEntityRec e = entity_of(node);
        if (chosen.reversed != 0)
            ProfileEntityReverse(&e);
        if (snap_ || chosen.kind == ContourContinues)
            move_end(e, true, chain_end_);
        node.used = 1;
        chain_end_ = chosen.reversed != 0 ? node.start : node.end;
        const bool start_on_e = point_on_entity(e, chain_start_);
        if (start_on_e || points_equal(chain_end_, chain_start_, tolerance_)) {
            if (snap_ || start_on_e)
                move_end(e, false, chain_start_);
            append(*chain_, e);
            finish_chain();
        } else {
            append(*chain_, e);
            last_ = e;
        }
        return 1;
    }

    const Profile& source_;
    // NULL: the built-in chooser, with the grid.
    ContourChooser chooser_;
    double tolerance_;
    bool snap_;
    Profiles* result_;
    PagedArray* nodes_ = nullptr;
    PagedArray* candidates_ = nullptr;
    Profile* chain_ = nullptr;
    bool open_ = false;
    bool out_of_memory_ = false;
    ProfileEntityRec last_{};
    Point2DRec chain_start_{};
    Point2DRec chain_end_{};
    EndGrid grid_;
    bool has_grid_ = false;
    bool first_pass_done_ = false;
    // Every node below it is used.
    uint32_t first_free_ = 0;
    std::vector<uint32_t> scratch_;
};

int32_t by_level_then_id(uintptr_t a, uintptr_t b)
{
    const Profile* pa = reinterpret_cast<const Profile*>(a);
    const Profile* pb = reinterpret_cast<const Profile*>(b);
    if (pa->level != pb->level)
        return pa->level < pb->level ? -1 : 1;
    if (pa->id != pb->id)
        return pa->id < pb->id ? -1 : 1;
    return 0;
}

void number_and_nest(Profiles* list) noexcept
{
    const uint32_t count = ProfilesCount(list);
    for (uint32_t i = 0; i < count; ++i) {
        Profile* p = ProfilesProfile(list, i);
        p->id = static_cast<int32_t>(i + 1);
        p->level = 0;
        p->parent_id = 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Profile* pi = ProfilesProfile(list, i);
        for (uint32_t j = i + 1; j < count; ++j) {
            Profile* pj = ProfilesProfile(list, j);
            const int32_t relation = ProfileInProfile(pi, pj);
            if (relation == ProfileFirstInside && ProfileOpen(pj) == 0)
                ++pi->level;
            else if (relation == ProfileSecondInside && ProfileOpen(pi) == 0)
                ++pj->level;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        Profile* p = ProfilesProfile(list, i);
        if (p->level == 0)
            continue;
        for (uint32_t j = 0; j < count; ++j) {
            Profile* q = ProfilesProfile(list, j);
            if (q->level == p->level - 1 && ProfileInProfile(p, q) == ProfileFirstInside) {
                p->parent_id = q->id;
                break;
            }
        }
    }
    ArraySort(list, 0, count, by_level_then_id);
}

}

extern "C" {

OSMARK_API Profiles* ProfileContour(const Profile* source, ContourChooser chooser, double tolerance,
                                    int32_t snap) noexcept
{
    Profiles* list = ProfilesCreate();
    if (list == nullptr)
        return nullptr;
    if (source == nullptr || entity_count(*source) == 0)
        return list;
    // The nesting's tests answer without telling of memory that failed them.
    const MemoryWatch watch;
    const bool chained =
        Chainer(*source, chooser, tolerance > 0.0 ? tolerance : kTolerance, snap != 0, list).run();
    if (chained)
        number_and_nest(list);
    if (!chained || watch.failed()) {
        // Chains with entities missing, or nested wrongly, would pass for the answer.
        ProfilesDelete(list);
        watch.fail();
        return nullptr;
    }
    watch.succeed();
    return list;
}
}
