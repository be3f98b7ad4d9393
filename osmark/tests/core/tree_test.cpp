/*
 * Tests the intrusive tree: NewTree, InsertTreeNode placement, RemoveTreeNode and the pre-order
 * WalkTree cursor, plus argument checks reported through IoErr. Forest owns a tree and eight Named
 * records whose TreeNode comes first, so name_of can cast a node back to its record to read its
 * letter. The walk helper renders a traversal as letter-and-depth pairs. children lists one
 * sibling chain and checks each node's parent link. Each test can then compare the tree's
 * structure as short strings.
 */
#include "osmark/errors.h"
#include "osmark/tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tree_tests {

namespace {

// A record with a tree node at its start, as callers embed it.
struct Named {
    // Must stay the first member, because name_of casts a TreeNode pointer straight to Named.
    TreeNode node{};
    char name = '?';
};

struct Forest {
    Tree tree{};
    // The records for a to h; operator[] indexes by offset from 'a', so only those letters are
    // valid.
    Named nodes[8];

    Forest()
    {
        NewTree(&tree);
        for (int i = 0; i < 8; ++i)
            nodes[i].name = static_cast<char>('a' + i);
    }
    TreeNode* operator[](char name) { return &nodes[name - 'a'].node; }
};

char name_of(const TreeNode* node)
{
    return reinterpret_cast<const Named*>(node)->name;
}

// The pre-order walk as names with depths, e.g. "a0 b1 c2".
std::string walk(Tree* tree)
{
    std::string text;
    // A null cursor starts at the first top-level node. WalkTree sets depth for each node it
    // returns, with the top level at 0.
    TreeNode* cursor = nullptr;
    int32_t depth = -1;
    for (TreeNode* node = WalkTree(tree, &cursor, &depth); node != nullptr;
         node = WalkTree(tree, &cursor, &depth)) {
        // WalkTree returns the same node it leaves in the cursor.
        EXPECT_EQ(node, cursor);
        if (!text.empty())
            text += ' ';
        text += name_of(node) + std::to_string(depth);
        // Stops a walk that cycles through bad links instead of growing the string without end.
        if (text.size() > 200)
            break;
    }
    return text;
}

std::string children(const TreeNode* parent, const Tree* tree)
{
    std::string names;
    // A null parent selects the top-level chain starting at tr_First, whose nodes must have null
    // parent links.
    const TreeNode* first = parent != nullptr ? parent->tn_FirstChild : tree->tr_First;
    for (const TreeNode* node = first; node != nullptr; node = node->tn_NextSibling) {
        names += name_of(node);
        EXPECT_EQ(node->tn_Parent, parent);
    }
    return names;
}

TEST(Tree, WalkIsPreOrderWithDepths)
{
    Forest f;
    // root with children x (with child y) and z.
    ASSERT_EQ(InsertTreeNode(&f.tree, nullptr, f['a'], TreeNodeLast), 0);
    ASSERT_EQ(InsertTreeNode(&f.tree, f['a'], f['b'], TreeNodeLast), 0);
    ASSERT_EQ(InsertTreeNode(&f.tree, f['b'], f['c'], TreeNodeLast), 0);
    ASSERT_EQ(InsertTreeNode(&f.tree, f['a'], f['d'], TreeNodeLast), 0);
    // b and d are a's children in insertion order and c is under b, giving depths 0, 1, 2, 1.
    EXPECT_EQ(walk(&f.tree), "a0 b1 c2 d1");

    // The walk ends with the cursor on the last node.
    TreeNode* cursor = f['d'];
    int32_t depth = 1;
    // There is nothing after the last node, and the cursor stays on d instead of being cleared.
    EXPECT_EQ(WalkTree(&f.tree, &cursor, &depth), nullptr);
    EXPECT_EQ(cursor, f['d']);

    // A climb of several levels, and more top-level nodes.
    ASSERT_EQ(InsertTreeNode(&f.tree, f['c'], f['e'], TreeNodeLast), 0);
    ASSERT_EQ(InsertTreeNode(&f.tree, nullptr, f['f'], TreeNodeLast), 0);
    ASSERT_EQ(InsertTreeNode(&f.tree, f['f'], f['g'], TreeNodeFirst), 0);
    // After e at depth 3 the walk climbs two levels to d at depth 1. g, inserted first under f,
    // comes right after f.
    EXPECT_EQ(walk(&f.tree), "a0 b1 c2 e3 d1 f0 g1");

    // Without a depth pointer the walk still moves.
    cursor = nullptr;
    // The depth pointer may be null.
    EXPECT_EQ(WalkTree(&f.tree, &cursor, nullptr), f['a']);
    EXPECT_EQ(WalkTree(&f.tree, &cursor, nullptr), f['b']);

    Tree empty;
    NewTree(&empty);
    EXPECT_EQ(walk(&empty), "");
}

TEST(Tree, InsertPlacesTheNodeAsAsked)
{
    struct Case {
        const char* name;
        uintptr_t (*where)(Forest&);
        const char* order;
    };
    // Each case inserts x under a, which already has children b, c and d, at TreeNodeFirst, at
    // TreeNodeLast or after a given sibling's address. An address that is not in a's child chain,
    // such as a itself or 12345, places x last.
    const Case cases[] = {
        {"first", [](Forest&) -> uintptr_t { return TreeNodeFirst; }, "xbcd"},
        {"last", [](Forest&) -> uintptr_t { return TreeNodeLast; }, "bcdx"},
        {"after the first sibling", [](Forest& f) { return reinterpret_cast<uintptr_t>(f['b']); },
         "bxcd"},
        {"after the last sibling", [](Forest& f) { return reinterpret_cast<uintptr_t>(f['d']); },
         "bcdx"},
        {"after a node of another chain",
         [](Forest& f) { return reinterpret_cast<uintptr_t>(f['a']); }, "bcdx"},
        {"after an unknown address", [](Forest&) -> uintptr_t { return 12345; }, "bcdx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forest f;
        InsertTreeNode(&f.tree, nullptr, f['a'], TreeNodeLast);
        for (char child : {'b', 'c', 'd'})
            InsertTreeNode(&f.tree, f['a'], f[child], TreeNodeLast);
        Named x;
        x.name = 'x';
        x.node.tn_NextSibling = f['h']; // stale links are replaced
        x.node.tn_Parent = f['h'];
        EXPECT_EQ(InsertTreeNode(&f.tree, f['a'], &x.node, c.where(f)), 0);
        EXPECT_EQ(children(f['a'], &f.tree), c.order);
    }

    // Into an empty chain every place makes the node the only child.
    for (uintptr_t where : {uintptr_t{TreeNodeFirst}, uintptr_t{TreeNodeLast}, uintptr_t{999}}) {
        SCOPED_TRACE(where);
        Forest f;
        InsertTreeNode(&f.tree, nullptr, f['a'], TreeNodeLast);
        // A stale sibling link on b must not pull c into a's chain.
        f['b']->tn_NextSibling = f['c'];
        EXPECT_EQ(InsertTreeNode(&f.tree, f['a'], f['b'], where), 0);
        EXPECT_EQ(children(f['a'], &f.tree), "b");
    }
}

TEST(Tree, RemoveKeepsTheChildrenWithTheNode)
{
    Forest f;
    for (char top : {'a', 'b', 'c'})
        InsertTreeNode(&f.tree, nullptr, f[top], TreeNodeLast);
    InsertTreeNode(&f.tree, f['b'], f['d'], TreeNodeLast);
    InsertTreeNode(&f.tree, f['b'], f['e'], TreeNodeLast);
    InsertTreeNode(&f.tree, f['e'], f['f'], TreeNodeLast);
    EXPECT_EQ(walk(&f.tree), "a0 b0 d1 e1 f2 c0");

    // Removing e takes it out of b's chain but keeps f as e's child, so the subtree stays whole.
    EXPECT_EQ(RemoveTreeNode(&f.tree, f['e']), 0);
    EXPECT_EQ(children(f['b'], &f.tree), "d");
    EXPECT_EQ(f['e']->tn_FirstChild, f['f']);
    EXPECT_EQ(RemoveTreeNode(&f.tree, f['a']), 0);
    EXPECT_EQ(children(nullptr, &f.tree), "bc");
    EXPECT_EQ(RemoveTreeNode(&f.tree, f['c']), 0);
    EXPECT_EQ(walk(&f.tree), "b0 d1");

    // A node that is not in its parent's chain leaves the chain alone.
    IoErr();
    // c is no longer in the top-level chain, so the call fails with IoErrObjectNotFound, both
    // returned and set for IoErr.
    EXPECT_EQ(RemoveTreeNode(&f.tree, f['c']), IoErrObjectNotFound);
    EXPECT_EQ(IoErr(), IoErrObjectNotFound);
    EXPECT_EQ(walk(&f.tree), "b0 d1");

    // A removed subtree can be inserted again elsewhere.
    EXPECT_EQ(InsertTreeNode(&f.tree, f['d'], f['e'], TreeNodeLast), 0);
    EXPECT_EQ(walk(&f.tree), "b0 d1 e2 f3");
}

TEST(Tree, NullArgumentsAreRejected)
{
    Forest f;
    TreeNode* cursor = nullptr;
    struct Case {
        const char* name;
        bool (*call)(Forest&, TreeNode*&); // true when the call answered as a failure
    };
    // Each case passes a null where one is required and expects the failure answer with
    // IoErrRequiredArgMissing set. Insert and remove answer -4 and walk answers nullptr.
    // NewTree(nullptr) only sets the error.
    const Case cases[] = {
        {"insert into NULL tree",
         [](Forest& t, TreeNode*&) { return InsertTreeNode(nullptr, nullptr, t['a'], 1) == -4; }},
        {"insert NULL node",
         [](Forest& t, TreeNode*&) { return InsertTreeNode(&t.tree, nullptr, nullptr, 1) == -4; }},
        {"remove from NULL tree",
         [](Forest& t, TreeNode*&) { return RemoveTreeNode(nullptr, t['a']) == -4; }},
        {"remove NULL node",
         [](Forest& t, TreeNode*&) { return RemoveTreeNode(&t.tree, nullptr) == -4; }},
        {"walk NULL cursor pointer",
         [](Forest& t, TreeNode*&) { return WalkTree(&t.tree, nullptr, nullptr) == nullptr; }},
        {"walk NULL tree at the start",
         [](Forest&, TreeNode*& c) { return WalkTree(nullptr, &c, nullptr) == nullptr; }},
        {"new NULL tree",
         [](Forest&, TreeNode*&) {
             NewTree(nullptr);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IoErr();
        EXPECT_TRUE(c.call(f, cursor));
        EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    }
    // None of the failing walks moved the shared cursor.
    EXPECT_EQ(cursor, nullptr);

    // Once a walk is under way the tree is not needed.
    InsertTreeNode(&f.tree, nullptr, f['a'], TreeNodeLast);
    InsertTreeNode(&f.tree, f['a'], f['b'], TreeNodeLast);
    cursor = f['a'];
    // Continuing from a, WalkTree reaches its child b through the node links alone, so the tree
    // may be null once the cursor is set.
    EXPECT_EQ(WalkTree(nullptr, &cursor, nullptr), f['b']);
}

}

}
