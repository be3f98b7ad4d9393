// Reach boxes of profile entities and a grid of cells over a profile's boxes.

#include "geometry/entity_boxes.h"

#include "geometry/curves.h"
#include "geometry/entity_geometry.h"
#include "geometry/profile_store.h"
#include "geometry/tolerance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace osmark::geometry {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// An entity whose box covers more cells than this goes on the list of entities near
// everything: a long line across the profile would otherwise sit in a whole row.
constexpr double kMostCellsPerEntity = 16.0;

Rectangle2DRec padded(const Rectangle2DRec& box, double pad_x, double pad_y) noexcept
{
    return Rectangle2DRec{{box.min.x - pad_x, box.min.y - pad_y},
                          {box.max.x + pad_x, box.max.y + pad_y}};
}

void take_point(Rectangle2DRec& box, const Point2DRec& point) noexcept
{
    box.min.x = std::min(box.min.x, point.x);
    box.min.y = std::min(box.min.y, point.y);
    box.max.x = std::max(box.max.x, point.x);
    box.max.y = std::max(box.max.y, point.y);
}

// Rounding of the values the tests compute from coordinates of this size.
double rounding(const Rectangle2DRec& box) noexcept
{
    return 1e-9 * (std::fabs(box.min.x) + std::fabs(box.min.y) + std::fabs(box.max.x) +
                   std::fabs(box.max.y));
}

// A segment: the tests take points within the tolerance of its x range and, measured
// along y, of the line through it, so beyond an end a steep segment reaches its slope
// times the tolerance further in y.
Rectangle2DRec line_reach(const Line2DRec& line, double tolerance) noexcept
{
    Rectangle2DRec box{{line.start.x, line.start.y}, {line.start.x, line.start.y}};
    take_point(box, line.end);
    const double run = std::fabs(line.end.x - line.start.x);
    const double rise = std::fabs(line.end.y - line.start.y);
    const double pad = 2.0 * tolerance + rounding(box);
    return padded(box, pad, pad + 2.0 * tolerance * rise / std::max(run, kTolerance));
}

// An arc: its ends and the axis points on its sweep as the sweep test sees them (which
// takes a sweep of nearly nothing as a full circle), widened by the radial tolerance
// and by the stretch of circle that the angular tolerance adds at each end.
Rectangle2DRec arc_reach(const Arc2DRec& arc, double tolerance) noexcept
{
    const double radius = std::fabs(arc.radius);
    Rectangle2DRec box{{arc.centre.x - radius, arc.centre.y - radius},
                       {arc.centre.x + radius, arc.centre.y + radius}};
    if (arc.radius > 0.0) {
        const auto on_sweep = [&arc](double angle) {
            return angle_between(arc.start_angle, angle, arc.end_angle, arc.direction);
        };
        const Rectangle2DRec circle = box;
        const Point2DRec start = arc_point(arc, 0.0);
        box = Rectangle2DRec{{start.x, start.y}, {start.x, start.y}};
        take_point(box, arc_point(arc, 1.0));
        take_point(box, point_at_angle(arc.centre, arc.radius, arc.start_angle));
        take_point(box, point_at_angle(arc.centre, arc.radius, arc.end_angle));
        if (on_sweep(0.0) || on_sweep(kTwoPi))
            box.max.x = circle.max.x;
        if (on_sweep(kHalfPi))
            box.max.y = circle.max.y;
        if (on_sweep(kPi))
            box.min.x = circle.min.x;
        if (on_sweep(1.5 * kPi))
            box.min.y = circle.min.y;
    }
    const double pad = 2.0 * (tolerance + radius * kTolerance) + rounding(box) + 1e-9 * radius;
    return padded(box, pad, pad);
}

}

Rectangle2DRec entity_reach(const ProfileEntityRec& entity) noexcept
{
    const double tolerance = std::max(kTolerance, entity_accuracy());
    if (is_line(entity))
        return line_reach(line_of(entity), tolerance);
    if (is_arc(entity))
        return arc_reach(arc_of(entity), tolerance);
    return Rectangle2DRec{{-kInfinity, -kInfinity}, {kInfinity, kInfinity}};
}

bool EntityBoxes::build(const Profile& profile, bool pass_over_none) noexcept
{
    try {
        return fill(profile, pass_over_none);
    } catch (const std::bad_alloc&) {
        m_boxes.clear();
        m_columns = 0;
        m_rows = 0;
        return false;
    }
}

bool EntityBoxes::fill(const Profile& profile, bool pass_over_none)
{
    const uint32_t count = entity_count(profile);
    m_boxes.resize(count);
    m_columns = 0;
    m_rows = 0;
    m_cells.clear();
    m_everywhere.clear();
    m_bounds = Rectangle2DRec{{kInfinity, kInfinity}, {-kInfinity, -kInfinity}};
    const auto is_finite = [](const Rectangle2DRec& box) {
        return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.max.x) &&
               std::isfinite(box.max.y);
    };
    // Apart from every finite box (its minimum lies above any maximum), off the grid.
    const Rectangle2DRec nowhere{{kInfinity, kInfinity}, {-kInfinity, -kInfinity}};
    std::vector<bool> passed_over(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        const ProfileEntityRec& entity = *entity_at(profile, i);
        if (pass_over_none && entity.type == EntityTypeNone) {
            m_boxes[i] = nowhere;
            passed_over[i] = true;
            continue;
        }
        m_boxes[i] = entity_reach(entity);
        if (is_finite(m_boxes[i])) {
            take_point(m_bounds, m_boxes[i].min);
            take_point(m_bounds, m_boxes[i].max);
        }
    }
    const double width = m_bounds.max.x - m_bounds.min.x;
    const double height = m_bounds.max.y - m_bounds.min.y;
    // About one entity a cell; a handful of entities are cheaper to test one by one.
    if (count < 16 || !(width > 0.0) || !(height > 0.0) || !std::isfinite(width) ||
        !std::isfinite(height))
        return true;
    const auto side = static_cast<uint32_t>(std::sqrt(static_cast<double>(count)));
    m_columns = side;
    m_rows = side;
    m_cell_width = width / m_columns;
    m_cell_height = height / m_rows;
    std::vector<bool> in_cells(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        const Rectangle2DRec& box = m_boxes[i];
        if (passed_over[i])
            continue;
        if (!is_finite(box) || (box.max.x - box.min.x) * (box.max.y - box.min.y) >
                                   kMostCellsPerEntity * m_cell_width * m_cell_height) {
            m_everywhere.push_back(i);
            continue;
        }
        in_cells[i] = true;
    }
    m_cells.fill(static_cast<size_t>(m_columns) * m_rows, count, [&](uint32_t i, auto&& each) {
        if (!in_cells[i])
            return;
        uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        cell_range(m_boxes[i], x0, x1, y0, y1);
        for (uint32_t y = y0; y <= y1; ++y) {
            for (uint32_t x = x0; x <= x1; ++x)
                each(static_cast<size_t>(y) * m_columns + x);
        }
    });
    return true;
}

void EntityBoxes::cell_range(const Rectangle2DRec& box, uint32_t& x0, uint32_t& x1, uint32_t& y0,
                             uint32_t& y1) const noexcept
{
    x0 = grid_cell(box.min.x - m_bounds.min.x, m_cell_width, m_columns);
    x1 = grid_cell(box.max.x - m_bounds.min.x, m_cell_width, m_columns);
    y0 = grid_cell(box.min.y - m_bounds.min.y, m_cell_height, m_rows);
    y1 = grid_cell(box.max.y - m_bounds.min.y, m_cell_height, m_rows);
}

bool EntityBoxes::near(const Rectangle2DRec& box, uint32_t first,
                       std::vector<uint32_t>& out) const noexcept
{
    if (m_columns == 0 || std::isnan(box.min.x) || std::isnan(box.min.y) || std::isnan(box.max.x) ||
        std::isnan(box.max.y))
        return false;
    out.clear();
    if (boxes_apart(box, m_bounds)) {
        // Only the entities near everything can meet it.
        for (const uint32_t index : m_everywhere) {
            if (index >= first)
                out.push_back(index);
        }
        return true;
    }
    uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    cell_range(box, x0, x1, y0, y1);
    if (uint64_t{x1 - x0 + 1} * (y1 - y0 + 1) * 2 > uint64_t{m_columns} * m_rows)
        return false;
    try {
        for (uint32_t y = y0; y <= y1; ++y) {
            const size_t row = static_cast<size_t>(y) * m_columns;
            for (uint32_t k = m_cells.starts[row + x0]; k < m_cells.starts[row + x1 + 1]; ++k) {
                if (m_cells.entries[k] >= first)
                    out.push_back(m_cells.entries[k]);
            }
        }
        for (const uint32_t index : m_everywhere) {
            if (index >= first)
                out.push_back(index);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

}
