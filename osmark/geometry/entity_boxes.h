// Boxes of profile entities for the loops that test every entity of one profile against
// every entity of another: a pair whose boxes are apart cannot meet, so it is passed
// over before the costly intersection.
#ifndef OSMARK_GEOMETRY_ENTITY_BOXES_H
#define OSMARK_GEOMETRY_ENTITY_BOXES_H

#include "osmark/geometry_types.h"
#include "osmark/point_buffers.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace osmark::geometry {

// A box that holds every point the entity tests take as lying on the entity (within
// the entity accuracy, or the fixed tolerance where that is larger, and the angular
// tolerance of an arc's sweep): no intersection, overlap or scan-line crossing found
// with the entity lies outside it. An entity that is neither a line nor an arc gets a
// box of infinite extent; coordinates that are not numbers give one that is apart
// from nothing.
Rectangle2DRec entity_reach(const ProfileEntityRec& entity) noexcept;

// The boxes share no point. False when either holds a coordinate that is not a number.
inline bool boxes_apart(const Rectangle2DRec& a, const Rectangle2DRec& b) noexcept
{
    return a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y;
}

// The cell, 0 to cells - 1, of an offset from a grid's low edge, for cells of the given
// size: offsets beyond either edge fall in the edge cells, one that is not a number in
// the first. Never smaller for a larger offset.
inline uint32_t grid_cell(double offset, double size, uint32_t cells) noexcept
{
    const double index = std::floor(offset / size);
    if (!(index > 0.0))
        return 0;
    return index >= cells - 1 ? cells - 1 : static_cast<uint32_t>(index);
}

// Lists of item indices by cell: cell c holds entries[starts[c]] up to
// entries[starts[c + 1]], each list ascending.
struct CellLists {
    std::vector<uint32_t> starts;
    std::vector<uint32_t> entries;

    void clear() noexcept
    {
        starts.clear();
        entries.clear();
    }

    // Two passes over the items: count the entries of each cell, then place them.
    // cells_of(i, each) calls each(cell) for every cell of item i, the same cells in both
    // passes. Throws std::bad_alloc.
    template <typename CellsOf>
    void fill(size_t cell_count, uint32_t items, CellsOf&& cells_of)
    {
        std::vector<uint32_t> counts(cell_count + 1, 0);
        for (uint32_t i = 0; i < items; ++i)
            cells_of(i, [&](size_t cell) { ++counts[cell + 1]; });
        starts.assign(counts.size(), 0);
        for (size_t c = 1; c < counts.size(); ++c)
            starts[c] = starts[c - 1] + counts[c];
        entries.resize(starts.back());
        std::vector<uint32_t> filled(starts.begin(), starts.end() - 1);
        for (uint32_t i = 0; i < items; ++i)
            cells_of(i, [&](size_t cell) { entries[filled[cell]++] = i; });
    }
};

// The reach boxes of a profile's entities, by index, and a grid of cells over them that
// finds the few entities near a box without looking at them all.
class EntityBoxes {
public:
    // The boxes of the profile's entities as they are now; false when memory ran out,
    // and the boxes then find every entity. With pass_over_none, an entity of no type
    // (one dropped from the working copy) gets a box apart from every finite box and
    // is near no box: for loops to which such an entity means nothing.
    bool build(const Profile& profile, bool pass_over_none = false) noexcept;

    uint32_t size() const noexcept { return static_cast<uint32_t>(m_boxes.size()); }
    const Rectangle2DRec& box(uint32_t index) const noexcept { return m_boxes[index]; }

    // The indices from first on, in ascending order, of the entities whose boxes may
    // meet the box (some whose boxes are apart may be among them), into out. False when
    // the grid cannot tell (no grid, a box that is not a number or covers most cells,
    // memory ran out): every entity from first on is a candidate then.
    bool near(const Rectangle2DRec& box, uint32_t first, std::vector<uint32_t>& out) const noexcept;

private:
    [[nodiscard]] bool fill(const Profile& profile, bool pass_over_none);
    // The columns x0 to x1 and rows y0 to y1 of the cells the box covers, clamped to the
    // grid.
    void cell_range(const Rectangle2DRec& box, uint32_t& x0, uint32_t& x1, uint32_t& y0,
                    uint32_t& y1) const noexcept;

    std::vector<Rectangle2DRec> m_boxes;
    // Cells of the grid row by row. Entities too large for the grid, or without a finite
    // box, are in m_everywhere. No cells: every entity is near every box.
    Rectangle2DRec m_bounds{};
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    double m_cell_width = 0.0;
    double m_cell_height = 0.0;
    CellLists m_cells;
    std::vector<uint32_t> m_everywhere;
};

// ProfileProfileEntityIntersect of the profile and the entity, with the profile's boxes
// (or, without them, through every entity); scratch is working memory.
int32_t profile_entity_intersect(const Profile& profile, const EntityBoxes* boxes,
                                 const ProfileEntityRec& entity, int32_t all, int32_t exclude_ends,
                                 PointBuffer output, std::vector<uint32_t>& scratch) noexcept;
// PointInProfile of the point, with the profile's boxes (or without them); crossings
// is a working buffer.
bool point_in_profile(const Profile& profile, const EntityBoxes* boxes, const Point2DRec& point,
                      PointBuffer crossings, std::vector<uint32_t>& scratch) noexcept;

// Calls visit(index) for the indices from first below count, ascending, of the entities
// whose boxes may meet the box, until visit returns false; indices at or beyond the
// boxes (entities added since they were built) are always visited. The order is that
// of a plain loop over every index, so a loop that stops at its first find, or whose
// output keeps an order, gives what the plain loop gave.
template <typename Visit>
void visit_near(const EntityBoxes& boxes, const Rectangle2DRec& box, uint32_t first, uint32_t count,
                std::vector<uint32_t>& scratch, Visit&& visit) noexcept
{
    const uint32_t boxed = boxes.size() < count ? boxes.size() : count;
    if (boxes.near(box, first, scratch)) {
        for (const uint32_t index : scratch) {
            if (index >= boxed)
                break;
            if (!boxes_apart(box, boxes.box(index)) && !visit(index))
                return;
        }
    } else {
        for (uint32_t index = first; index < boxed; ++index) {
            if (!boxes_apart(box, boxes.box(index)) && !visit(index))
                return;
        }
    }
    for (uint32_t index = boxed > first ? boxed : first; index < count; ++index) {
        if (!visit(index))
            return;
    }
}

}

#endif
