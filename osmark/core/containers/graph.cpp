// Graph: keyed nodes with out-edges, numbered depth-first or breadth-first from a
// start node and walked edge by edge in that order.

#include "osmark/graph.h"

#include "core/runtime/make_error.h"
#include "osmark/errors.h"
#include "osmark/memory.h"
#include "osmark/strings.h"

#include <new>
#include <vector>

// Nodes form a singly linked list in the order they were added. start, breadth, walking, walk_node
// and walk_edge make up the cursor that GraphMark resets and GraphFirst and GraphNext move.
// compare, duplicate and free_key handle every key.
struct Graph {
    GraphNode* first;
    GraphNode* last;
    GraphNode* start; // of the last marking; NULL when never marked
    int32_t breadth;  // order of the last marking
    // Stays false until the first GraphFirst or GraphNext after a marking. end_walk clears it
    // again, so the next GraphNext starts over.
    bool walking;
    // The node whose out-edges are being reported.
    GraphNode* walk_node;
    GraphEdge* walk_edge; // the edge last reported from walk_node; NULL before its first
    GraphCompareFunc compare;
    GraphFreeFunc free_key;
    uintptr_t user_data;
    GraphDuplicateFunc duplicate;
};

namespace {

// These default handlers treat keys as NUL-terminated strings. GraphCreate uses each one in place
// of a null handler, independently of the others.
int32_t compare_strings(const void* a, const void* b)
{
    return StrCmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

void* duplicate_string(const void* key)
{
    return StrDup(static_cast<const char*>(key));
}

void free_string(void* key)
{
    FreeVec(key);
}

// The source-site default argument is evaluated at the call site, so the recorded error names the
// caller. The code is returned so callers can write return fail(...).
int32_t fail(int32_t code, platform::SourceSite where = platform::SourceSite::current())
{
    osmark::set_io_error(code, where);
    return code;
}

// A linear search by the graph's compare function, so each add costs one pass over all nodes.
GraphNode* find_node(const Graph* graph, const void* key)
{
    for (GraphNode* node = graph->first; node != nullptr; node = node->gn_Next) {
        if (graph->compare(node->gn_Key, key) == 0)
            return node;
    }
    return nullptr;
}

// A node that is not linked into the graph yet; 0, or the code of the failure.
[[nodiscard]] int32_t make_node(Graph* graph, const void* key, GraphNode** made)
{
    auto* node = static_cast<GraphNode*>(AllocVec(sizeof(GraphNode)));
    if (node == nullptr)
        return osmark::make_error(IoErrNoMemory);
    // The graph owns the copied key, which free_node releases through free_key. A failed copy is
    // reported as IoErrObjectNotFound.
    node->gn_Key = graph->duplicate(key);
    if (node->gn_Key == nullptr) {
        FreeVec(node);
        return fail(IoErrObjectNotFound);
    }
    node->gn_Next = nullptr;
    node->gn_FirstEdge = nullptr;
    node->gn_HasIncoming = 0;
    node->gn_Visited = 0;
    node->gn_OnPath = 0;
    node->gn_Link = nullptr;
    node->gn_Depth = 0;
    *made = node;
    return 0;
}

// Null is accepted so that GraphAdd's rollback can pass nodes it may not have made. Only the
// node's out-edges are freed. Edges in other nodes that point at it are left alone.
void free_node(Graph* graph, GraphNode* node)
{
    if (node == nullptr)
        return;
    for (GraphEdge* edge = node->gn_FirstEdge; edge != nullptr;) {
        GraphEdge* next = edge->ge_Next;
        FreeVec(edge);
        edge = next;
    }
    graph->free_key(node->gn_Key);
    FreeVec(node);
}

// Appending at the tail keeps the insertion order that GraphRoot and GraphWalk follow.
void append_node(Graph* graph, GraphNode* node)
{
    if (graph->last != nullptr)
        graph->last->gn_Next = node;
    else
        graph->first = node;
    graph->last = node;
}

// The node of key, made and linked when missing; 0, or the code of the failure.
[[nodiscard]] int32_t find_or_make_node(Graph* graph, const void* key, GraphNode** found)
{
    *found = find_node(graph, key);
    if (*found != nullptr)
        return 0;
    const int32_t code = make_node(graph, key, found);
    if (code == 0)
        append_node(graph, *found);
    return code;
}

// The edge from source to target, or NULL; *last receives the last out-edge.
GraphEdge* find_edge(const GraphNode* source, const GraphNode* target, GraphEdge** last)
{
    *last = nullptr;
    // When the edge is found, *last holds the edge before it, or NULL. When it is missing, *last
    // is the tail, where GraphAdd appends.
    for (GraphEdge* edge = source->gn_FirstEdge; edge != nullptr; edge = edge->ge_Next) {
        if (edge->ge_Target == target)
            return edge;
        *last = edge;
    }
    return nullptr;
}

// Edge kinds are not reset here. Each marking overwrites the kinds of the edges it reaches.
void clear_marks(Graph* graph)
{
    for (GraphNode* node = graph->first; node != nullptr; node = node->gn_Next) {
        node->gn_Visited = 0;
        node->gn_OnPath = 0;
        node->gn_Link = nullptr;
        node->gn_Depth = 0;
    }
}

void enter(GraphNode* node, GraphNode* link, int32_t depth)
{
    node->gn_Visited = 1;
    node->gn_OnPath = 1;
    node->gn_Link = link;
    node->gn_Depth = depth;
}

// Depth-first numbering with an explicit stack, so that a long chain of nodes cannot
// exhaust the thread's stack. Throws std::bad_alloc.
void mark_depth_first(GraphNode* start)
{
    // next_edge is the next out-edge of node that has not been tried yet.
    struct Frame {
        GraphNode* node;
        GraphEdge* next_edge;
    };
    std::vector<Frame> path;
    enter(start, nullptr, 0);
    path.push_back({start, start->gn_FirstEdge});
    while (!path.empty()) {
        // The reference is used only before the push_back below, which may reallocate the vector.
        Frame& frame = path.back();
        GraphEdge* edge = frame.next_edge;
        GraphNode* node = frame.node;
        if (edge == nullptr) {
            node->gn_OnPath = 0;
            path.pop_back();
            continue;
        }
        frame.next_edge = edge->ge_Next;
        GraphNode* target = edge->ge_Target;
        // A target still on the current path closes a cycle. For example, with A to B and B to A,
        // B's edge to A is a back edge. A target that is already finished gives a cross edge.
        if (target->gn_OnPath != 0) {
            edge->ge_Kind = GraphEdgeBack;
        } else if (target->gn_Visited == 0) {
            edge->ge_Kind = GraphEdgeTree;
            // gn_Link records the tree parent, which step_depth_first later climbs back to.
            enter(target, node, node->gn_Depth + 1);
            path.push_back({target, target->gn_FirstEdge});
        } else {
            edge->ge_Kind = GraphEdgeCross;
        }
    }
}

// Breadth-first numbering after the depth-first one (which found the back edges).
// The queue is the chain of links itself: each node joins it at the tail.
void mark_breadth_first(Graph* graph, GraphNode* start)
{
    // Clearing OnPath and the links lets gn_Link be reused as the queue's next pointer. After this
    // pass it no longer names the depth-first parent.
    clear_marks(graph);
    start->gn_Visited = 1;
    GraphNode* tail = start;
    // The loop ends at the tail, whose link is still NULL. For example, with S to A, S to B and A
    // to B, the queue is S, A, B at depths 0, 1, 1, and A to B becomes a cross edge.
    for (GraphNode* node = start; node != nullptr; node = node->gn_Link) {
        for (GraphEdge* edge = node->gn_FirstEdge; edge != nullptr; edge = edge->ge_Next) {
            GraphNode* target = edge->ge_Target;
            if (target->gn_Visited == 0) {
                // An edge that reaches a new node becomes a tree edge even if the depth-first pass
                // called it back. An edge to a node already queued keeps Back or becomes Cross.
                edge->ge_Kind = GraphEdgeTree;
                target->gn_Visited = 1;
                target->gn_Depth = node->gn_Depth + 1;
                tail->gn_Link = target;
                tail = target;
            } else if (edge->ge_Kind != GraphEdgeBack) {
                edge->ge_Kind = GraphEdgeCross;
            }
        }
    }
}

bool walk_arguments_present(const Graph* graph, const void* const* key, const int32_t* depth,
                            const int32_t* kind)
{
    return graph != nullptr && key != nullptr && depth != nullptr && kind != nullptr;
}

void report(const void** key, int32_t* depth, int32_t* kind, const void* key_value,
            int32_t depth_value, int32_t kind_value)
{
    *key = key_value;
    *depth = depth_value;
    *kind = kind_value;
}

// A null key with depth and kind 0 signals the end. Clearing walking makes the following GraphNext
// restart from the start node.
void end_walk(Graph* graph, const void** key, int32_t* depth, int32_t* kind)
{
    graph->walking = false;
    graph->walk_node = nullptr;
    graph->walk_edge = nullptr;
    report(key, depth, kind, nullptr, 0, 0);
}

void start_walk(Graph* graph, const void** key, int32_t* depth, int32_t* kind)
{
    graph->walking = true;
    graph->walk_node = graph->start;
    graph->walk_edge = nullptr;
    // The first report is the start node itself, at depth 0 and kind 0. Its out-edges follow.
    report(key, depth, kind, graph->start->gn_Key, 0, 0);
}

// The edge after the cursor in depth-first order: when a node has no further edge the
// walk climbs to its tree parent and goes on after the tree edge to it.
void step_depth_first(Graph* graph, const void** key, int32_t* depth, int32_t* kind)
{
    GraphNode* node = graph->walk_node;
    // A NULL walk_edge means the node was just entered, so its first edge comes next.
    GraphEdge* edge = graph->walk_edge != nullptr ? graph->walk_edge->ge_Next : node->gn_FirstEdge;
    while (edge == nullptr) {
        GraphNode* parent = node->gn_Link;
        // Running out of edges at the start node, or at a node without a tree parent, ends the
        // walk.
        if (node == graph->start || parent == nullptr) {
            end_walk(graph, key, depth, kind);
            return;
        }
        GraphEdge* last = nullptr;
        // Climbing resumes after the parent's tree edge to this node. For example, with S to A and
        // A to B, B has no edges, A has none after the edge to B, S has none after the edge to A,
        // and the walk ends.
        GraphEdge* tree_edge = find_edge(parent, node, &last);
        if (tree_edge == nullptr) {
            end_walk(graph, key, depth, kind);
            return;
        }
        edge = tree_edge->ge_Next;
        node = parent;
    }
    // The reported depth is the depth of the edge's source plus one.
    report(key, depth, kind, edge->ge_Target->gn_Key, node->gn_Depth + 1, edge->ge_Kind);
    // Only the edge that reached its target descends; an edge added since the marking
    // carries no kind of its own and must not lead the walk into a loop.
    if (edge->ge_Kind == GraphEdgeTree && edge->ge_Target->gn_Link == node) {
        // The target becomes the cursor with no edge yet, so the next call reports its first
        // out-edge.
        graph->walk_node = edge->ge_Target;
        graph->walk_edge = nullptr;
    } else {
        graph->walk_node = node;
        graph->walk_edge = edge;
    }
}

// The edge after the cursor in breadth-first order: every out-edge of each reached
// node, node after node along the breadth-first chain.
void step_breadth_first(Graph* graph, const void** key, int32_t* depth, int32_t* kind)
{
    GraphNode* node = graph->walk_node;
    GraphEdge* edge = graph->walk_edge != nullptr ? graph->walk_edge->ge_Next : node->gn_FirstEdge;
    while (edge == nullptr) {
        // After a breadth-first marking, gn_Link is the next node in queue order, so this moves to
        // the next reached node.
        node = node->gn_Link;
        if (node == nullptr) {
            end_walk(graph, key, depth, kind);
            return;
        }
        edge = node->gn_FirstEdge;
    }
    report(key, depth, kind, edge->ge_Target->gn_Key, node->gn_Depth + 1, edge->ge_Kind);
    graph->walk_node = node;
    graph->walk_edge = edge;
}

}

extern "C" {

OSMARK_API Graph* GraphCreate(GraphCompareFunc compare, GraphDuplicateFunc duplicate,
                              GraphFreeFunc free_key, uintptr_t user_data) noexcept
{
    auto* graph = static_cast<Graph*>(AllocVec(sizeof(Graph)));
    if (graph == nullptr)
        return nullptr;
    graph->first = nullptr;
    graph->last = nullptr;
    graph->start = nullptr;
    graph->breadth = 0;
    graph->walking = false;
    graph->walk_node = nullptr;
    graph->walk_edge = nullptr;
    // A null compare, free_key or duplicate is replaced by the string handler of the same role.
    graph->compare = compare != nullptr ? compare : compare_strings;
    graph->free_key = free_key != nullptr ? free_key : free_string;
    graph->user_data = user_data;
    graph->duplicate = duplicate != nullptr ? duplicate : duplicate_string;
    return graph;
}

OSMARK_API int32_t GraphAdd(Graph* graph, const void* from, const void* to) noexcept
{
    // to may be NULL, which adds only the from node.
    if (graph == nullptr || from == nullptr)
        return fail(IoErrRequiredArgMissing);
    // New nodes are linked only once everything they need exists, so a failure leaves
    // the graph as it was.
    GraphNode* from_node = find_node(graph, from);
    GraphNode* new_from = nullptr;
    if (from_node == nullptr) {
        if (const int32_t code = make_node(graph, from, &new_from))
            return code;
        from_node = new_from;
    }
    GraphNode* new_to = nullptr;
    if (to != nullptr) {
        GraphNode* to_node = find_node(graph, to);
        // When from and to are the same new key, this reuses the node just made, so a self-loop
        // does not create two nodes.
        if (to_node == nullptr && new_from != nullptr && graph->compare(new_from->gn_Key, to) == 0)
            to_node = new_from;
        if (to_node == nullptr) {
            if (const int32_t code = make_node(graph, to, &new_to)) {
                free_node(graph, new_from);
                return code;
            }
            to_node = new_to;
        }
        GraphEdge* last = nullptr;
        // An edge that already exists is not added again, and the call still returns 0.
        if (find_edge(from_node, to_node, &last) == nullptr) {
            auto* edge = static_cast<GraphEdge*>(AllocVec(sizeof(GraphEdge)));
            if (edge == nullptr) {
                free_node(graph, new_to);
                free_node(graph, new_from);
                return osmark::make_error(IoErrNoMemory);
            }
            edge->ge_Next = nullptr;
            edge->ge_Target = to_node;
            // A new edge is marked as a tree edge until the next GraphMark sets its real kind.
            // step_depth_first therefore checks gn_Link before descending along it.
            edge->ge_Kind = GraphEdgeTree;
            if (last != nullptr)
                last->ge_Next = edge;
            else
                from_node->gn_FirstEdge = edge;
            // This flag is never cleared, so a node stays out of GraphRoot's count once any edge
            // has pointed at it.
            to_node->gn_HasIncoming = 1;
        }
    }
    // The from node is appended before the to node, keeping the order in which the keys were
    // given.
    if (new_from != nullptr)
        append_node(graph, new_from);
    if (new_to != nullptr)
        append_node(graph, new_to);
    return 0;
}

OSMARK_API const void* GraphRoot(Graph* graph, uint32_t n) noexcept
{
    if (graph == nullptr) {
        fail(IoErrRequiredArgMissing);
        return nullptr;
    }
    // n counts roots from 1, so n = 0 never matches. For example, with nodes A, B and C where only
    // B has an incoming edge, n = 2 returns C.
    uint32_t seen = 0;
    for (const GraphNode* node = graph->first; node != nullptr; node = node->gn_Next) {
        if (node->gn_HasIncoming == 0 && ++seen == n)
            return node->gn_Key;
    }
    return nullptr;
}

OSMARK_API int32_t GraphMark(Graph* graph, const void* start, int32_t breadth) noexcept
{
    if (graph == nullptr || start == nullptr)
        return fail(IoErrRequiredArgMissing);
    clear_marks(graph);
    graph->breadth = breadth;
    graph->walking = false;
    graph->walk_node = nullptr;
    graph->walk_edge = nullptr;
    GraphNode* start_node = nullptr;
    // A missing start key is added as a new node, and it stays even if the marking below fails.
    if (const int32_t code = find_or_make_node(graph, start, &start_node))
        return code;
    graph->start = start_node;
    try {
        // The depth-first pass always runs first, because the breadth-first pass keeps the back
        // edges it found.
        mark_depth_first(start_node);
    } catch (const std::bad_alloc&) {
        // Clearing start makes GraphFirst and GraphNext report IoErrObjectNotFound until a marking
        // succeeds.
        clear_marks(graph);
        graph->start = nullptr;
        return fail(IoErrNoMemory);
    }
    if (breadth != 0)
        mark_breadth_first(graph, start_node);
    return 0;
}

OSMARK_API int32_t GraphFirst(Graph* graph, const void** key, int32_t* depth,
                              int32_t* kind) noexcept
{
    if (!walk_arguments_present(graph, key, depth, kind))
        return fail(IoErrRequiredArgMissing);
    if (graph->start == nullptr)
        return fail(IoErrObjectNotFound);
    // Always restarts from the start node, even in the middle of a walk.
    start_walk(graph, key, depth, kind);
    return 0;
}

OSMARK_API int32_t GraphNext(Graph* graph, const void** key, int32_t* depth, int32_t* kind) noexcept
{
    if (!walk_arguments_present(graph, key, depth, kind))
        return fail(IoErrRequiredArgMissing);
    if (graph->start == nullptr)
        return fail(IoErrObjectNotFound);
    // With no walk in progress this acts like GraphFirst. Once the end has been reported, the next
    // call starts a new walk.
    if (!graph->walking)
        start_walk(graph, key, depth, kind);
    else if (graph->breadth != 0)
        step_breadth_first(graph, key, depth, kind);
    else
        step_depth_first(graph, key, depth, kind);
    return 0;
}

OSMARK_API int32_t GraphWalk(Graph* graph, GraphWalkFunc callback) noexcept
{
    if (graph == nullptr || callback == nullptr)
        return fail(IoErrRequiredArgMissing);
    // Visits every node in insertion order, marked or not. The callback receives the visited flag,
    // the link (the tree parent or the next node in the queue) and the first out-edge. Returning 0
    // from it stops the loop.
    for (GraphNode* node = graph->first; node != nullptr; node = node->gn_Next) {
        if (callback(graph, node->gn_Key, node->gn_Visited, node->gn_Link, node->gn_FirstEdge) == 0)
            break;
    }
    return 0;
}

OSMARK_API int32_t GraphDelete(Graph* graph) noexcept
{
    if (graph == nullptr)
        return fail(IoErrRequiredArgMissing);
    // Each node's key is released through free_key and its out-edges with it, and then the graph
    // itself is freed.
    for (GraphNode* node = graph->first; node != nullptr;) {
        GraphNode* next = node->gn_Next;
        free_node(graph, node);
        node = next;
    }
    FreeVec(graph);
    return 0;
}
}
