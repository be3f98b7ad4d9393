// Joining of stacked single-line TEXT items into one TEXT, in every block definition
// and among the top-level items.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "filter/filter_passes.h"
#include "geometry/geometry_internal.h"
#include "osmark/strings.h"

namespace halvern {

namespace {

// Texts on these layers (any letter case) mark machining features, not captions.
constexpr const char* kSpecialLayers[] = {"RIVETS", "TABS", "MJOINTS", "LEADINS", "BEND_LINES"};

// One TEXT taking part in a join.
struct JoinRecord {
    // Set once the record has started a search or been taken into a run. Visited records are
    // skipped both as starts and as candidates.
    bool visited;
    int32_t order; // 0 unassigned, positive below the first text, negative above it
    // The drawing's TEXT item. After a join it is flagged DXFItemExcluded.
    ItemRec* item;
    // Copies of the text's point, height and rotation, taken when the sets are collected.
    Point3DRec point;
    double height;
    double rotation;
};

// A bad layer index, a missing table or layer, or an unnamed layer counts as not special, so such
// a text stays joinable.
bool on_special_layer(const DXFDrawingRec& drawing, const ItemRec& item) noexcept
{
    const LayerTableRec& layers = drawing.dxf_LayerTable;
    const int32_t index = item.it_Header.ih_Layer;
    if (index < 0 || index >= layers.lt_N || layers.lt_Layers == nullptr ||
        layers.lt_Layers[index] == nullptr || layers.lt_Layers[index]->ld_Name == nullptr)
        return false;
    for (const char* name : kSpecialLayers) {
        if (StriCmp(layers.lt_Layers[index]->ld_Name, name) == 0)
            return true;
    }
    return false;
}

// Texts excluded by an earlier join are left out, so a joined run's originals never join again.
bool joinable(const DXFDrawingRec& drawing, const ItemRec* item) noexcept
{
    return item != nullptr && item->it_Header.ih_ItemType == DXFItemText &&
           (item->it_Header.ih_Flags & DXFItemExcluded) == 0 && !on_special_layer(drawing, *item);
}

// Joins the texts of one set: one block definition, or the top-level items. Records belong to the
// caller, and m_run is reused for each start.
class TextJoiner {
public:
    TextJoiner(DXFFilterContext& context, std::vector<JoinRecord>& records)
        : m_context(context), m_options(context.options), m_records(records)
    {
    }

    void join()
    {
        if (m_records.size() < 2)
            return;
        for (JoinRecord& r : m_records) {
            if (r.visited)
                continue;
            r.visited = true;
            // search accepts only candidates with order 0. Numbers left from the previous start's
            // searches are cleared so those texts can be found again.
            for (JoinRecord& other : m_records) {
                if (!other.visited)
                    other.order = 0;
            }
            r.order = 0;
            m_run.clear();
            m_run.push_back(&r);
            // Below the start (rotation minus a quarter turn) the orders count 1, 2, 3...; above
            // it they count -1, -2.... For example, one text above and one below give orders -1,
            // 0, 1.
            search(r, r.rotation - kHalfPi, 1);
            search(r, r.rotation + kHalfPi, -1);
            if (m_run.size() > 1)
                make_joined();
            // Every member is marked visited even when no join was made, so it starts no run of
            // its own.
            for (JoinRecord* record : m_run)
                record->visited = true;
        }
    }

private:
    // Follows the stack from r in the direction, numbering the texts found step by
    // step and adding them to the run.
    void search(const JoinRecord& r, double direction, int32_t step)
    {
        // Each find moves current to its meeting point, so the stack is followed text by text
        // rather than measured from r.
        Point3DRec current = r.point;
        int32_t next = step;
        for (;;) {
            JoinRecord* winner = nullptr;
            Point3DRec winner_point{};
            double winner_distance = 0.0;
            for (JoinRecord& candidate : m_records) {
                // order 0 also excludes texts already numbered in this search. r itself is
                // visited.
                if (candidate.visited || candidate.order != 0 ||
                    candidate.item->it_Header.ih_Layer != r.item->it_Header.ih_Layer)
                    continue;
                // Rotations are compared as raw values, not folded around the circle, with both
                // bounds strict.
                const double turn = candidate.rotation - r.rotation;
                if (!(turn > -m_options.join_angle_tolerance &&
                      turn < m_options.join_angle_tolerance))
                    continue;
                // The stack runs from the current point in the direction only: a text
                // on the other side belongs to the other search.
                Point3DRec meeting{};
                if (DXFIntersectRayRay(&current, direction, 0, &candidate.point, candidate.rotation,
                                       0, &meeting) == 0)
                    continue;
                // The meeting must lie within join_offset (plus 1e-6) of the candidate's insertion
                // point along its baseline.
                if (!(DXFPointDistance(&meeting, &candidate.point) - m_options.join_offset <
                      kTolerance))
                    continue;
                const double distance = DXFPointDistance(&current, &meeting);
                // A later candidate wins only when nearer by more than 1e-6, so near ties go to
                // the first in record order.
                if (winner == nullptr || distance < winner_distance - kTolerance) {
                    winner = &candidate;
                    winner_point = meeting;
                    winner_distance = distance;
                }
            }
            // The stack ends when nothing lies on the ray or when the nearest step exceeds
            // join_spacing.
            if (winner == nullptr || !(winner_distance - m_options.join_spacing < kTolerance))
                return;
            winner->order = next;
            next += step;
            current = winner_point;
            m_run.push_back(winner);
        }
    }

    // One TEXT of the run from the topmost to the bottom text, before the topmost.
    void make_joined()
    {
        std::vector<JoinRecord*>& run = m_run;
        // Ascending order puts the topmost (most negative) first and the bottom text last; lines
        // are joined top to bottom.
        std::sort(run.begin(), run.end(),
                  [](const JoinRecord* a, const JoinRecord* b) { return a->order < b->order; });
        const JoinRecord& top = *run.front();
        const JoinRecord& bottom = *run.back();
        std::string text;
        for (const JoinRecord* record : run) {
            if (record != run.front())
                text += m_options.join_separator;
            const char* line = record->item->it_Text.tx_Text;
            text += line != nullptr ? line : "";
        }
        DXFDrawingRec& drawing = m_context.drawing;
        const ItemHeaderRec& head = top.item->it_Header;
        // An oversized text leaves the run unjoined, though its records are still marked visited
        // by join.
        if (text.size() >= static_cast<size_t>(INT32_MAX) / 2)
            return;
        // The extra byte holds the terminating nul. The string is stored right after the TextRec.
        ItemRec* joined =
            CreateItem(DXFItemText, static_cast<int32_t>(text.size()) + 1, head.ih_Layer,
                       head.ih_Colour, head.ih_LineType, drawing.dxf_Pool);
        if (joined == nullptr)
            throw std::bad_alloc();
        joined->it_Header.ih_Flags |= DXFItemJoined;
        TextRec& t = joined->it_Text;
        t.tx_Text = reinterpret_cast<char*>(&t + 1);
        std::memcpy(t.tx_Text, text.c_str(), text.size() + 1);
        // The joined text sits at the bottom text's point, with the top text's height, rotation
        // and oblique angle.
        t.tx_Point = bottom.item->it_Text.tx_Point;
        t.tx_Height = top.height;
        t.tx_Rotation = top.rotation;
        t.tx_Oblique = top.item->it_Text.tx_Oblique;
        // Extent estimate: n characters, each one height wide along the rotation, raised by one
        // height. A 5-character text at (0,0) with height 2 and rotation 0 gives (10, 2).
        const double n = static_cast<double>(text.size());
        t.tx_Point2 = Point3DRec{
            t.tx_Point.x + std::cos(t.tx_Rotation) * t.tx_Height * n,
            t.tx_Point.y + t.tx_Height + std::sin(t.tx_Rotation) * t.tx_Height * n, t.tx_Point.z};
        // An insert failure frees the new item and throws, and the throw is caught in
        // FilterJoinTexts.
        if (InsertItem(&drawing, top.item, joined) == 0) {
            FreeVecPooled(drawing.dxf_Pool, joined);
            throw std::bad_alloc();
        }
        for (JoinRecord* record : run)
            record->item->it_Header.ih_Flags |= DXFItemExcluded;
    }

    DXFFilterContext& m_context;
    const DXFFilterOptions& m_options;
    std::vector<JoinRecord>& m_records;
    std::vector<JoinRecord*> m_run; // r and the texts found from it
};

// A fresh record is unvisited with order 0.
JoinRecord record_of(ItemRec* item) noexcept
{
    const TextRec& text = item->it_Text;
    return JoinRecord{false, 0, item, text.tx_Point, text.tx_Height, text.tx_Rotation};
}

}

bool FilterJoinTexts(DXFFilterContext& context) noexcept
{
    const char* separator = context.options.join_separator;
    // An empty or missing separator means no joining, which counts as success.
    if (separator == nullptr || separator[0] == '\0')
        return true;
    DXFDrawingRec& drawing = context.drawing;
    try {
        // The sets first: joining inserts items, which moves the indexes.
        std::vector<std::vector<JoinRecord>> sets;
        const ItemBufferRec& blocks = drawing.dxf_BlockItemBuffer;
        // Tracks whether the scan is between a BLOCK and its ENDBLK. Texts outside any block in
        // the block buffer are ignored. Each BLOCK opens its own set, so texts join only within
        // one block.
        bool open = false;
        for (int32_t i = 0; i < blocks.ib_N; ++i) {
            ItemRec* item = blocks.ib_Items[i];
            if (item == nullptr)
                continue;
            if (item->it_Header.ih_ItemType == DXFItemBlock) {
                sets.emplace_back();
                open = true;
            } else if (item->it_Header.ih_ItemType == DXFItemEndBlock) {
                open = false;
            } else if (open && joinable(drawing, item)) {
                sets.back().push_back(record_of(item));
            }
        }
        // The last set holds the top-level items of the item buffer.
        sets.emplace_back();
        const ItemBufferRec& entities = drawing.dxf_ItemBuffer;
        for (int32_t i = 0; i < entities.ib_N; ++i) {
            if (joinable(drawing, entities.ib_Items[i]))
                sets.back().push_back(record_of(entities.ib_Items[i]));
        }
        for (std::vector<JoinRecord>& set : sets)
            TextJoiner(context, set).join();
    } catch (...) {
        // Memory ran out: the texts not yet joined stay as they are.
        return false;
    }
    return true;
}

}
