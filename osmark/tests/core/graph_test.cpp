/*
 * Tests a directed graph keyed by caller pointers. GraphAdd adds an edge and creates either node
 * as needed. GraphMark walks out from a start node and records depths, visited flags, first links
 * and edge kinds, which GraphFirst and GraphNext then replay step by step and GraphWalk reports
 * per node. StringGraph builds graphs with the default string keys, and walk collects a replay as
 * Steps for comparison. CountingKeys supplies integer keys with counting copy and release hooks;
 * they check that failed additions, including failed allocations, leave the node set as it was and
 * release what they copied.
 */
#include "osmark/errors.h"
#include "osmark/graph.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace graph_tests {

namespace {

using Edges = std::vector<std::pair<const char*, const char*>>;

// A graph with the default string keys, deleted at the end of the test.
struct StringGraph {
    // Set in the member initialiser so the constructor's GraphAdd calls already have a graph; the
    // NULL key operations select the default string keys.
    Graph* graph = GraphCreate(nullptr, nullptr, nullptr, 0);

    explicit StringGraph(const Edges& edges = {})
    {
        // Edges are added in list order, and each addition must succeed.
        for (const auto& [from, to] : edges)
            EXPECT_EQ(GraphAdd(graph, from, to), 0);
    }
    ~StringGraph() { GraphDelete(graph); }
    // Copying is deleted because each copy's destructor would delete the same graph.
    StringGraph(const StringGraph&) = delete;
    StringGraph& operator=(const StringGraph&) = delete;
};

// One replayed step: the node key, compared as a string, the depth from the start node, and the
// kind of edge that reached it.
struct Step {
    std::string key;
    int32_t depth;
    int32_t kind;
    bool operator==(const Step&) const = default;
};

// Lets gtest print differing Step vectors readably.
std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << "(" << step.key << ", " << step.depth << ", " << step.kind << ")";
}

// GraphFirst, then GraphNext until the key is NULL (bounded, so a looping walk fails).
std::vector<Step> walk(Graph* graph)
{
    std::vector<Step> steps;
    // The out-parameters start at values a step must overwrite. A finished walk reports a NULL key
    // with depth and kind 0.
    const void* key = nullptr;
    int32_t depth = -1;
    int32_t kind = -1;
    EXPECT_EQ(GraphFirst(graph, &key, &depth, &kind), 0);
    // The bound of 1000 steps turns a walk that never reaches a NULL key into a failure instead of
    // a hang.
    for (int guard = 0; key != nullptr && guard < 1000; ++guard) {
        steps.push_back({static_cast<const char*>(key), depth, kind});
        EXPECT_EQ(GraphNext(graph, &key, &depth, &kind), 0);
    }
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(kind, 0);
    return steps;
}

const Edges kCycle = {{"A", "B"}, {"B", "C"}, {"C", "A"}};
// A reaches D along two paths, and D closes a cycle back to A.
const Edges kDiamond = {{"A", "B"}, {"A", "C"}, {"B", "D"}, {"C", "D"}, {"D", "A"}};

TEST(Graph, WalksFollowTheMarkingOrder)
{
    struct Case {
        const char* name;
        const Edges* edges;
        const char* start;
        int32_t breadth;
        std::vector<Step> steps;
    };
    // In these expectations, kind 0 is the step that first reaches a node, and 1 is a second path
    // to a node reached elsewhere. Kind 2 is an edge back to a node on the path from the start,
    // such as C to A in the cycle at depth 3. Depth-first goes down B to D before C, while
    // breadth-first lists both depth-1 nodes first. A repeated node takes its parent's depth plus
    // one.
    const Case cases[] = {
        {"cycle depth-first",
         &kCycle,
         "A",
         0,
         {{"A", 0, 0}, {"B", 1, 0}, {"C", 2, 0}, {"A", 3, 2}}},
        {"cycle breadth-first",
         &kCycle,
         "A",
         1,
         {{"A", 0, 0}, {"B", 1, 0}, {"C", 2, 0}, {"A", 3, 2}}},
        {"cycle from B", &kCycle, "B", 0, {{"B", 0, 0}, {"C", 1, 0}, {"A", 2, 0}, {"B", 3, 2}}},
        {"diamond depth-first",
         &kDiamond,
         "A",
         0,
         {{"A", 0, 0}, {"B", 1, 0}, {"D", 2, 0}, {"A", 3, 2}, {"C", 1, 0}, {"D", 2, 1}}},
        {"diamond breadth-first",
         &kDiamond,
         "A",
         1,
         {{"A", 0, 0}, {"B", 1, 0}, {"C", 1, 0}, {"D", 2, 0}, {"D", 2, 1}, {"A", 3, 2}}},
        {"diamond from D reaches all",
         &kDiamond,
         "D",
         0,
         {{"D", 0, 0}, {"A", 1, 0}, {"B", 2, 0}, {"D", 3, 2}, {"C", 2, 0}, {"D", 3, 2}}},
        {"diamond from C breadth-first",
         &kDiamond,
         "C",
         1,
         {{"C", 0, 0}, {"D", 1, 0}, {"A", 2, 0}, {"B", 3, 0}, {"C", 3, 2}, {"D", 4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringGraph g(*c.edges);
        EXPECT_EQ(GraphMark(g.graph, c.start, c.breadth), 0);
        EXPECT_EQ(walk(g.graph), c.steps);
        // A finished walk starts again from the start node.
        EXPECT_EQ(walk(g.graph), c.steps);
    }
}

TEST(Graph, NextWithoutAWalkStartsOne)
{
    StringGraph g(kCycle);
    GraphMark(g.graph, "A", 0);
    const void* key = nullptr;
    int32_t depth = -1;
    int32_t kind = -1;
    // GraphNext with no walk in progress acts as GraphFirst and reports A at depth 0; the
    // following call moves on to B.
    EXPECT_EQ(GraphNext(g.graph, &key, &depth, &kind), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(key)), "A");
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(GraphNext(g.graph, &key, &depth, &kind), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(key)), "B");
}

TEST(Graph, MarkingRecordsVisitsLinksAndKinds)
{
    StringGraph g(kDiamond);
    EXPECT_EQ(GraphAdd(g.graph, "E", "A"), 0); // E is not reachable from A
    ASSERT_EQ(GraphMark(g.graph, "A", 0), 0);
    struct Seen {
        std::string key;
        int32_t visited;
        std::string link;
        std::string edges; // target and kind per out-edge
    };
    std::vector<Seen> seen;
    // The callback must be captureless to convert to GraphWalk's function type, so results leave
    // it through a static pointer.
    static std::vector<Seen>* collected;
    collected = &seen;
    // GraphWalk visits every node, reachable or not, here in the order listed below. visited is 1
    // only for nodes reached by marking, link is the node a node was first reached from, and each
    // out-edge carries the kind marking gave it. So the unreached E shows visited 0, no link and
    // kind 0.
    EXPECT_EQ(GraphWalk(g.graph,
                        [](Graph*, const void* key, int32_t visited, GraphNode* link,
                           GraphEdge* edge) -> int32_t {
                            Seen s{static_cast<const char*>(key), visited,
                                   link != nullptr ? static_cast<const char*>(link->gn_Key) : "-",
                                   ""};
                            for (; edge != nullptr; edge = edge->ge_Next)
                                s.edges += static_cast<const char*>(edge->ge_Target->gn_Key) +
                                           std::to_string(edge->ge_Kind);
                            collected->push_back(s);
                            return 1;
                        }),
              0);
    ASSERT_EQ(seen.size(), 5u);
    const Seen expected[] = {{"A", 1, "-", "B0C0"},
                             {"B", 1, "A", "D0"},
                             {"C", 1, "A", "D1"},
                             {"D", 1, "B", "A2"},
                             {"E", 0, "-", "A0"}};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(seen[i].key, expected[i].key);
        EXPECT_EQ(seen[i].visited, expected[i].visited);
        EXPECT_EQ(seen[i].link, expected[i].link);
        EXPECT_EQ(seen[i].edges, expected[i].edges);
    }

    int calls = 0;
    static int* counter;
    counter = &calls;
    // The callback returns 1 on its first call and 0 on its second, and a zero return ends
    // GraphWalk there, so exactly two calls happen.
    GraphWalk(g.graph, [](Graph*, const void*, int32_t, GraphNode*, GraphEdge*) -> int32_t {
        return ++*counter < 2;
    });
    EXPECT_EQ(calls, 2);
}

TEST(Graph, RootsAreNodesWithoutIncomingEdges)
{
    StringGraph cycle(kCycle);
    // Every node of a cycle has an incoming edge, so there is no first root.
    EXPECT_EQ(GraphRoot(cycle.graph, 1), nullptr);

    // A NULL target adds Z as a node with no edges. Roots are numbered from 1, with Z before W,
    // and both 0 and 3, past the two roots, give NULL.
    StringGraph g(Edges{{"X", "Y"}, {"Z", nullptr}, {"W", "X"}});
    struct Case {
        uint32_t n;
        const char* key;
    };
    const Case cases[] = {{0, nullptr}, {1, "Z"}, {2, "W"}, {3, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const void* key = GraphRoot(g.graph, c.n);
        if (c.key == nullptr)
            EXPECT_EQ(key, nullptr);
        else
            EXPECT_EQ(std::string(static_cast<const char*>(key)), c.key);
    }
}

TEST(Graph, EdgesAreAddedOnce)
{
    StringGraph g(Edges{{"A", "B"}, {"A", "B"}, {"A", "A"}, {"B", nullptr}});
    GraphMark(g.graph, "A", 0);
    // The second A-B edge is dropped, and the self-edge A-A shows up as kind 2 at depth 1. B with
    // a NULL target adds no edge.
    EXPECT_EQ(walk(g.graph), (std::vector<Step>{{"A", 0, 0}, {"B", 1, 0}, {"A", 1, 2}}));

    // A node made by GraphMark becomes part of the graph.
    EXPECT_EQ(GraphMark(g.graph, "Q", 1), 0);
    // Marking from Q replaces the earlier marking, and Q has no edges, so the walk is just Q.
    EXPECT_EQ(walk(g.graph), (std::vector<Step>{{"Q", 0, 0}}));
}

TEST(Graph, EdgeAddedAfterMarkingDoesNotLoopTheWalk)
{
    StringGraph g(Edges{{"A", "B"}});
    GraphMark(g.graph, "A", 0);
    EXPECT_EQ(GraphAdd(g.graph, "B", "A"), 0);
    // The B-to-A edge added after marking has no kind of its own. The walk follows it once as a
    // plain step to A at depth 2, then ends instead of circling.
    EXPECT_EQ(walk(g.graph), (std::vector<Step>{{"A", 0, 0}, {"B", 1, 0}, {"A", 2, 0}}));
}

TEST(Graph, NullArgumentsAndUnmarkedGraphs)
{
    StringGraph g(kCycle);
    const void* key = nullptr;
    int32_t depth = 0;
    int32_t kind = 0;
    struct Case {
        const char* name;
        int32_t result;
        int32_t expected;
    };
    // Every call runs while the array is built, in listed order, before any expectation. The first
    // two run before the graph has been marked.
    const Case cases[] = {
        {"first before marking", GraphFirst(g.graph, &key, &depth, &kind), IoErrObjectNotFound},
        {"next before marking", GraphNext(g.graph, &key, &depth, &kind), IoErrObjectNotFound},
        {"add to NULL", GraphAdd(nullptr, "A", "B"), IoErrRequiredArgMissing},
        {"add NULL from", GraphAdd(g.graph, nullptr, "B"), IoErrRequiredArgMissing},
        {"mark NULL", GraphMark(nullptr, "A", 0), IoErrRequiredArgMissing},
        {"mark NULL start", GraphMark(g.graph, nullptr, 0), IoErrRequiredArgMissing},
        {"first NULL key", GraphFirst(g.graph, nullptr, &depth, &kind), IoErrRequiredArgMissing},
        {"next NULL depth", GraphNext(g.graph, &key, nullptr, &kind), IoErrRequiredArgMissing},
        {"next NULL kind", GraphNext(g.graph, &key, &depth, nullptr), IoErrRequiredArgMissing},
        {"walk NULL", GraphWalk(nullptr, nullptr), IoErrRequiredArgMissing},
        {"walk NULL callback", GraphWalk(g.graph, nullptr), IoErrRequiredArgMissing},
        {"delete NULL", GraphDelete(nullptr), IoErrRequiredArgMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    IoErr();
    // GraphRoot returns a key pointer, so its error code is read through IoErr.
    EXPECT_EQ(GraphRoot(nullptr, 1), nullptr);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
}

// Integer keys carried in the key pointer, with operations that count their calls.
struct CountingKeys {
    static inline int duplicates = 0;
    static inline int frees = 0;
    static inline bool refuse = false;

    // Keys are compared as the integer values they carry, not by anything they point to.
    static int32_t compare(const void* a, const void* b)
    {
        const auto left = reinterpret_cast<uintptr_t>(a);
        const auto right = reinterpret_cast<uintptr_t>(b);
        return left < right ? -1 : left > right ? 1 : 0;
    }
    // The copy returns the same value. refuse makes copying fail with NULL, which GraphAdd and
    // GraphMark report as IoErrObjectNotFound.
    static void* duplicate(const void* key)
    {
        if (refuse)
            return nullptr;
        ++duplicates;
        return const_cast<void*>(key);
    }
    // Counts releases so the test can compare them with the copies made.
    static void release(void*) { ++frees; }
};

const void* int_key(uintptr_t value)
{
    return reinterpret_cast<const void*>(value);
}

uint32_t node_count(Graph* graph)
{
    // The counter is static because the captureless callback cannot capture it, and it is reset on
    // every call. The callback returns nonzero each time, so the walk counts every node.
    static uint32_t count;
    count = 0;
    GraphWalk(graph, [](Graph*, const void*, int32_t, GraphNode*, GraphEdge*) -> int32_t {
        return ++count > 0;
    });
    return count;
}

TEST(Graph, CallerKeyOperationsAreUsedAndFailuresChangeNothing)
{
    CountingKeys::duplicates = 0;
    CountingKeys::frees = 0;
    Graph* graph =
        GraphCreate(CountingKeys::compare, CountingKeys::duplicate, CountingKeys::release, 77);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(GraphAdd(graph, int_key(1), int_key(2)), 0);
    EXPECT_EQ(GraphAdd(graph, int_key(2), int_key(1)), 0);
    // Each key was copied once, when its node was created; the second addition created no node.
    EXPECT_EQ(CountingKeys::duplicates, 2);

    CountingKeys::refuse = true;
    IoErr();
    EXPECT_EQ(GraphAdd(graph, int_key(1), int_key(3)), IoErrObjectNotFound);
    EXPECT_EQ(IoErr(), IoErrObjectNotFound);
    EXPECT_EQ(GraphMark(graph, int_key(9), 0), IoErrObjectNotFound);
    CountingKeys::refuse = false;
    // Neither failure left a node behind: only 1 and 2 remain.
    EXPECT_EQ(node_count(graph), 2u);

    // Each allocation of an addition of two new nodes and an edge fails in turn, once and
    // from there on: the addition either succeeds whole or leaves the graph as it was,
    // having released the keys it had copied.
    uintptr_t key = 10;
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<uint32_t> {
            const uint32_t nodes_before = node_count(graph);
            const int frees_before = CountingKeys::frees;
            // Each attempt uses two fresh keys, so every addition must create two nodes and one
            // edge.
            key += 2;
            const int32_t result =
                arm([&] { return GraphAdd(graph, int_key(key), int_key(key + 1)); });
            if (result == 0)
                return node_count(graph) - nodes_before;
            EXPECT_EQ(result, IoErrNoMemory);
            EXPECT_EQ(node_count(graph), nodes_before);
            // The test expects one release per key copy made before the failing allocation,
            // counted as arm.point() capped at two.
            const uint32_t copied = arm.point() >= 2 ? 2 : arm.point();
            EXPECT_EQ(CountingKeys::frees - frees_before, static_cast<int>(copied));
            return std::nullopt;
        },
        {test_support::NewFails::No, UINT32_MAX, UINT32_MAX, false});
    EXPECT_EQ(GraphDelete(graph), 0);
    // After deletion every copied key has been released exactly once.
    EXPECT_EQ(CountingKeys::frees, CountingKeys::duplicates);
}

// Marking must not need stack in proportion to the depth of the graph: a long chain
// is marked on a thread with a small stack.
TEST(Graph, LongChainIsMarkedOnASmallStack)
{
    constexpr uintptr_t kLength = 10000;
    Graph* graph =
        GraphCreate(CountingKeys::compare, CountingKeys::duplicate, CountingKeys::release, 0);
    // Edges i-1 to i are added from the end backwards, so the chain from 1 to 10000 is built tail
    // first.
    for (uintptr_t i = kLength; i > 1; --i)
        ASSERT_EQ(GraphAdd(graph, int_key(i - 1), int_key(i)), 0);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 256 KiB over the 10000-node chain leaves about 26 bytes of stack per node.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    static int32_t result;
    // result is static because the captureless thread function cannot capture it; -99 would remain
    // if GraphMark never ran.
    result = -99;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      result = GraphMark(static_cast<Graph*>(argument), int_key(1), 0);
                      return nullptr;
                  },
                  graph),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(result, 0);

    const void* key = nullptr;
    int32_t depth = 0;
    int32_t kind = 0;
    GraphFirst(graph, &key, &depth, &kind);
    int32_t deepest = 0;
    while (key != nullptr) {
        deepest = depth;
        GraphNext(graph, &key, &depth, &kind);
    }
    // The last step's depth is 9999, the chain length less one, so the whole chain was marked and
    // replayed.
    EXPECT_EQ(deepest, static_cast<int32_t>(kLength - 1));
    GraphDelete(graph);
}

}

}
