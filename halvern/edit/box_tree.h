// A tree of axis-aligned boxes, built once, that finds every box holding a point or
// meeting an area. The boxes are split in halves by their centres, across the longer
// side of the box around them all, until a handful is left, and each node keeps the box
// around its own, so a query only descends where there can be something. Boxes are
// closed: a point on an edge is held, boxes that touch meet.
#ifndef HALVERN_EDIT_BOX_TREE_H
#define HALVERN_EDIT_BOX_TREE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace halvern {

class BoxTree {
public:
    struct Box {
        double min_x;
        double min_y;
        double max_x;
        double max_y;
        int32_t id;
    };

    // Takes the boxes in any order; their bounds must be numbers, min not above max.
    // Throws std::bad_alloc.
    explicit BoxTree(std::vector<Box> boxes) : m_boxes(std::move(boxes))
    {
        if (m_boxes.empty())
            return;
        // A balanced tree of n boxes in leaves of up to kLeafSize has fewer than 2n nodes.
        m_nodes.reserve(2 * (m_boxes.size() / kLeafSize + 1));
        build(0, static_cast<int32_t>(m_boxes.size()));
    }

    // Calls visit(id) for every box that holds (x, y), in no particular order.
    template <typename Visit>
    void for_each_holding(double x, double y, Visit&& visit) const
    {
        for_each_meeting(Box{x, y, x, y, -1}, visit);
    }

    // Calls visit(id) for every box that has a point in common with area, in no
    // particular order.
    template <typename Visit>
    void for_each_meeting(const Box& area, Visit&& visit) const
    {
        if (m_nodes.empty())
            return;
        // Each level of the descent leaves at most one sibling waiting.
        std::array<int32_t, 2 * kMostDepth> waiting{};
        size_t count = 0;
        waiting[count++] = 0;
        while (count > 0) {
            const Node& node = m_nodes[static_cast<size_t>(waiting[--count])];
            if (!meet(node.bounds, area))
                continue;
            if (node.left < 0) {
                for (int32_t k = node.first; k < node.first + node.count; ++k)
                    if (meet(m_boxes[static_cast<size_t>(k)], area))
                        visit(m_boxes[static_cast<size_t>(k)].id);
                continue;
            }
            waiting[count++] = node.right;
            waiting[count++] = node.left;
        }
    }

private:
    static constexpr int32_t kLeafSize = 8;
    // Halving from 2^31 boxes reaches a leaf in 31 steps.
    static constexpr size_t kMostDepth = 40;

    struct Node {
        Box bounds;
        int32_t first; // the node's boxes: m_boxes[first, first + count)
        int32_t count;
        int32_t left; // children, -1 for a leaf
        int32_t right;
    };

    static bool meet(const Box& a, const Box& b) noexcept
    {
        return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
    }

    // Makes the node of m_boxes[first, last) and returns its index.
    int32_t build(int32_t first, int32_t last)
    {
        Box bounds = m_boxes[static_cast<size_t>(first)];
        for (int32_t k = first + 1; k < last; ++k) {
            const Box& box = m_boxes[static_cast<size_t>(k)];
            bounds.min_x = std::min(bounds.min_x, box.min_x);
            bounds.min_y = std::min(bounds.min_y, box.min_y);
            bounds.max_x = std::max(bounds.max_x, box.max_x);
            bounds.max_y = std::max(bounds.max_y, box.max_y);
        }
        const auto index = static_cast<int32_t>(m_nodes.size());
        m_nodes.push_back(Node{bounds, first, last - first, -1, -1});
        if (last - first <= kLeafSize)
            return index;
        const auto begin = m_boxes.begin();
        const auto middle = first + (last - first) / 2;
        const bool by_x = bounds.max_x - bounds.min_x >= bounds.max_y - bounds.min_y;
        std::nth_element(begin + first, begin + middle, begin + last,
                         [by_x](const Box& a, const Box& b) {
                             return by_x ? a.min_x + a.max_x < b.min_x + b.max_x
                                         : a.min_y + a.max_y < b.min_y + b.max_y;
                         });
        const int32_t left = build(first, middle);
        const int32_t right = build(middle, last);
        m_nodes[static_cast<size_t>(index)].left = left;
        m_nodes[static_cast<size_t>(index)].right = right;
        return index;
    }

    std::vector<Box> m_boxes;
    std::vector<Node> m_nodes;
};

}

#endif
