// The tree gadget: rows of the visible nodes as nodes are inserted, expanded, collapsed,
// removed and sorted; the walks; the caller's hooks; the indentation, lines and knobs;
// clicks on knobs and text. Driven without a window (a NULL gadget context changes the
// data only); the list part's hooks are called as the list's drawing and input call them.

#include "gui/classes/list_gadget_internal.h"
#include "image_test_support.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/list_gadgets.h"
#include "osmark/messages.h"
#include "osmark/testing.h"
#include "osmark/tree_gadgets.h"
#include "osmark/windows.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tree_gadget_tests {

namespace {

using image_test_support::attribute;
using image_test_support::Canvas;
using image_test_support::ObjectPtr;
using osmark::list::ListData;
using Node = TreeGadgetNode;

// kWhite is the background pen the painter fills with; kBlack is the ink the knob check expects
// inside a knob.
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0x000000;

// Passes pointers and hook functions as tag and message words.
uintptr_t word(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// The caller's tags come first, then place 10, 10, size 300 x 200 and TagEnd; a failed creation
// leaves an empty ObjectPtr, which SetUp checks.
ObjectPtr make_tree(std::vector<TagItem> tags = {})
{
    tags.push_back({GA_Left, 10});
    tags.push_back({GA_Top, 10});
    tags.push_back({GA_Width, 300});
    tags.push_back({GA_Height, 200});
    tags.push_back({TagEnd, 0});
    return ObjectPtr(NewObjectA(nullptr, "treegclass", tags.data()));
}

// Closes the list with TagEnd and sends OM_SET with a null context, returning the class's answer.
uintptr_t set(Object* object, std::vector<TagItem> tags)
{
    tags.push_back({TagEnd, 0});
    SetMsg message{OM_SET, tags.data(), nullptr};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// The list part's data inside the tree; the tests read rows, cells, hooks and the top row straight
// from it.
ListData& list_of(Object* tree)
{
    return *osmark::list::list_data(tree);
}

// position is TREEPOS_FIRST, TREEPOS_LAST, TREEPOS_SORTED or the address of a sibling to insert
// after. The answer is the new node, or null when the tree refuses the parent or the sibling.
Node* insert(Object* tree, Node* parent, uintptr_t position, const char* text, uint32_t flags = 0)
{
    tmInsert message{TM_INSERT, nullptr, parent, position, word(text), flags};
    return reinterpret_cast<Node*>(DoMethodA(tree, reinterpret_cast<Msg*>(&message)));
}

// Adds the node after its parent's last child, or after the last top-level node when parent is
// null.
Node* append(Object* tree, Node* parent, const char* text, uint32_t flags = 0)
{
    return insert(tree, parent, TREEPOS_LAST, text, flags);
}

// The index word is 0, so the node field chooses the target. result, when given, gets 1 after
// expanding, 0 after collapsing and -1 for a node without children, and is left unwritten when
// nothing changes. The answer is 0 on success and 1 for a node not in the tree.
uintptr_t expand(Object* tree, Node* node, intptr_t action, intptr_t* result = nullptr)
{
    tmExpand message{TM_EXPAND, nullptr, node, 0, action, result};
    return DoMethodA(tree, reinterpret_cast<Msg*>(&message));
}

// The start node goes in through answer, and the node found comes back through the same variable.
Node* walk(Object* tree, Node* start, intptr_t mode)
{
    Node* answer = start;
    tmGetNode message{TM_GETNODE, nullptr, mode, &answer};
    DoMethodA(tree, reinterpret_cast<Msg*>(&message));
    return answer;
}

// "(none)" stands for a null node, so tables can expect a missing answer as text.
std::string text_of(const Node* node)
{
    return node != nullptr ? reinterpret_cast<const char*>(node->tgn_Value) : "(none)";
}

// The list's rows, by the text of each row's node.
std::vector<std::string> rows(Object* tree)
{
    std::vector<std::string> result;
    const ListData& list = list_of(tree);
    for (int32_t i = 0; i < list.entry_count; ++i)
        result.push_back(text_of(reinterpret_cast<const Node*>(list.entries[i]->le_Value)));
    return result;
}

// What the caller's render hook was handed for each row drawn.
struct RenderCall {
    // Copied out of the cell, so it stays valid after the row's drawing ends.
    std::string text;
    int32_t cell_left;
    // lce_Extra of the tree cell, which carries the node's state bits to the caller's hook.
    uintptr_t extra;
};
// Filled by record_render; each test clears it before the drawing it means to count.
std::vector<RenderCall> g_renders;

// Records only cell 0, the tree column, with its value, its left edge after the indentation, and
// its extra word.
void record_render(Object*, ListRenderInfo*, ListCell* cells, uintptr_t)
{
    g_renders.push_back(
        {reinterpret_cast<const char*>(cells[0].lce_Value), cells[0].lce_Left, cells[0].lce_Extra});
}

// Draws one row as the list's row drawing does: the cells filled through the columns
// hook, then the render hook, into a canvas.
class RowPainter {
public:
    // A 300 x 20 canvas, one row high with room to spare below the 16-pixel cell.
    explicit RowPainter(Object* tree) : m_tree(tree), m_canvas(300, 20) {}

    // cell_left is where the tree cell begins; the tree's own rendering moves the caller's text
    // past the indentation from there.
    void paint(int32_t row, int32_t cell_left = 4)
    {
        ListData& list = list_of(m_tree);
        // Asks the tree, through its columns hook, for the row's cell values before the cell's box
        // is set.
        osmark::list::fill_cell_values(m_tree, list, row);
        ListCell& cell = list.cells[0];
        cell.lce_Left = cell_left;
        cell.lce_Top = 0;
        cell.lce_Right = 280;
        cell.lce_Bottom = 16;
        cell.lce_DataColumn = 0;
        Colour pens[LIST_PENS] = {};
        pens[LISTPEN_BACK] = kWhite;
        ListRenderInfo info{};
        info.lri_RPort = m_canvas.port();
        info.lri_Pens = pens;
        info.lri_FirstColumn = 0;
        info.lri_ColumnCount = 1;
        info.lri_PatternColour = ColourNone;
        info.lri_Row = row;
        // The tree's render hook draws indentation, lines and knobs into the canvas and then calls
        // record_render with lce_Left moved past them; the tests read both results.
        list.hooks.render(m_tree, &info, list.cells, list.user_data);
    }
    const Canvas& canvas() const { return m_canvas; }

private:
    Object* m_tree;
    Canvas m_canvas;
};

// Whether anything but the background shows in column x from y0 to y1.
bool drawn(const Canvas& canvas, int32_t x, int32_t y0, int32_t y1)
{
    // Both ends are included, so y0 to y1 covers y1 - y0 + 1 pixels.
    for (int32_t y = y0; y <= y1; ++y) {
        if (canvas.at(x, y) != kWhite)
            return true;
    }
    return false;
}

// The knob of a row's node whose indentation ends at right: "+", "-" or "" (none).
std::string knob(const Canvas& canvas, int32_t right)
{
    // Row 8 is the middle of the 16-pixel cell, where a knob's centre lies.
    constexpr int32_t middle = 8;
    // A knob's box is expected to cover right - 14 on the middle row and right - 6 four rows
    // above; white at either means no knob there.
    if (canvas.at(right - 14, middle) == kWhite || canvas.at(right - 6, middle - 4) == kWhite)
        return "";
    // The knob's centre is at right - 10; a centre that is not black gives "?", so a broken knob
    // cannot pass as "+" or "-".
    if (canvas.at(right - 10, middle) != kBlack)
        return "?";
    // Black two rows above the centre is the vertical stroke that makes "+"; without it the knob
    // reads "-".
    return canvas.at(right - 10, middle - 2) == kBlack ? "+" : "-";
}

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_renders.clear();
        // Every tree in these tests hands its drawn rows to record_render.
        m_tree = make_tree({{LISTGA_RenderHook, word(reinterpret_cast<void*>(record_render))}});
        ASSERT_NE(m_tree, nullptr);
    }
    Object* tree() const { return m_tree.get(); }

    ObjectPtr m_tree;
};

TEST_F(TreeTest, ChildrenOfACollapsedParentBecomeRowsOnlyWhileItIsExpanded)
{
    // P's children stay hidden until P is expanded, since no node is given TREENODE_EXPANDED.
    Node* p = append(tree(), nullptr, "P");
    append(tree(), nullptr, "Q");
    for (const char* text : {"A", "B", "C"})
        append(tree(), p, text);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "Q"}));
    EXPECT_EQ(p->tgn_Flags & TREENODE_CHILDREN, TREENODE_CHILDREN);
    set(tree(), {{TREEGA_Flags, TREEF_TOPKNOBS}});
    RowPainter painter(tree());
    const int32_t right = 4 + 18;
    std::string knobs;
    painter.paint(0);
    knobs += knob(painter.canvas(), right);

    // -9 is a value expand never writes, so a change shows the result was set.
    intptr_t result = -9;
    expand(tree(), p, TREEACT_EXPAND, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "A", "B", "C", "Q"}));
    painter.paint(0);
    knobs += knob(painter.canvas(), right);

    expand(tree(), p, TREEACT_COLLAPSE, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "Q"}));
    painter.paint(0);
    knobs += knob(painter.canvas(), right);
    // P collapsed, expanded, then collapsed again: "+", "-", "+".
    EXPECT_EQ(knobs, "+-+");
}

std::vector<std::string> g_expand_calls;
// Each call of the expand hook answers this value; 1 lets the change happen and 0 refuses it.
int32_t g_expand_answer = 1;

// Logs each hook call as "open" or "close" with the node's text.
int32_t record_expand(Object*, int32_t action, Node* node, uintptr_t)
{
    g_expand_calls.push_back((action == TREEEXPAND_OPEN ? "open " : "close ") + text_of(node));
    return g_expand_answer;
}

TEST_F(TreeTest, ExpandingADeepNodeOpensItsAncestorsFromTheTopDown)
{
    g_expand_calls.clear();
    g_expand_answer = 1;
    set(tree(), {{TREEGA_ExpandHook, word(reinterpret_cast<void*>(record_expand))}});
    Node* t = append(tree(), nullptr, "T");
    Node* u = append(tree(), t, "U");
    Node* v = append(tree(), u, "V");
    Node* w = append(tree(), v, "W");
    append(tree(), w, "X");
    append(tree(), nullptr, "Z");
    intptr_t result = -9;
    // Expanding W asks the hook for T, U, V and then W, from the top down; expand answers 0 and
    // result 1.
    EXPECT_EQ(expand(tree(), w, TREEACT_EXPAND, &result), 0u);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_expand_calls, (std::vector<std::string>{"open T", "open U", "open V", "open W"}));
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"T", "U", "V", "W", "X", "Z"}));

    // Already expanded: nothing is asked and no result is written.
    g_expand_calls.clear();
    result = -9;
    expand(tree(), w, TREEACT_EXPAND, &result);
    EXPECT_TRUE(g_expand_calls.empty());
    EXPECT_EQ(result, -9);

    // A refusing hook keeps the node as it was.
    g_expand_answer = 0;
    // TOGGLE on the expanded U asks to close it; the hook refuses, so result still says 1 and all
    // six rows stay.
    expand(tree(), u, TREEACT_TOGGLE, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rows(tree()).size(), 6u);
    g_expand_answer = 1;

    // Collapsing a node with expanded descendants removes all their rows; expanding it
    // again brings them back as they were.
    expand(tree(), u, TREEACT_COLLAPSE, &result);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"T", "U", "Z"}));
    // V keeps TREENODE_EXPANDED while hidden, without TREENODE_COLLAPSING, so expanding U again
    // brings back V's and W's rows.
    EXPECT_EQ(v->tgn_Flags & (TREENODE_EXPANDED | TREENODE_COLLAPSING), TREENODE_EXPANDED);
    expand(tree(), u, TREEACT_EXPAND, &result);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"T", "U", "V", "W", "X", "Z"}));
    // COLLAPSEDEEP with a null node leaves only the top-level rows T and Z, and EXPANDDEEP on T
    // then opens every level below it.
    expand(tree(), nullptr, TREEACT_COLLAPSEDEEP, nullptr);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"T", "Z"}));
    expand(tree(), t, TREEACT_EXPANDDEEP, &result);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"T", "U", "V", "W", "X", "Z"}));
    expand(tree(), t, TREEACT_COLLAPSEALL, nullptr);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"T", "Z"}));
    expand(tree(), t, TREEACT_EXPANDALL, nullptr);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"T", "U", "V", "W", "X", "Z"}));
}

TEST_F(TreeTest, ManyNewRowsGoInAtOnceInTheirVisibleOrder)
{
    Node* p = append(tree(), nullptr, "P");
    std::vector<std::string> expected{"P"};
    for (int i = 0; i < 14; ++i) {
        const std::string& text = expected.emplace_back("c" + std::to_string(i));
        // c3 is expanded before it has a child; c5 has a child but stays collapsed.
        Node* child = append(tree(), p, text.c_str(), i == 3 ? TREENODE_EXPANDED : 0);
        if (i == 3 || i == 5)
            append(tree(), child, i == 3 ? "c3.x" : "c5.x");
        if (i == 3)
            expected.emplace_back("c3.x");
    }
    append(tree(), nullptr, "Q");
    expected.emplace_back("Q");
    // One expand brings in the fourteen children plus c3.x, in tree order; c5.x stays hidden
    // because c5 is collapsed.
    expand(tree(), p, TREEACT_EXPAND);
    EXPECT_EQ(rows(tree()), expected);
}

// A small tree for the walks, expanded nodes marked *:
//   A* { A1 { A1a }  A2* { A2a* { A2a1 } } }  B { B1 }  C
struct Walks : TreeTest {
    void SetUp() override
    {
        // The fixture's nodes are built on top of a tree with the render hook from TreeTest.
        TreeTest::SetUp();
        a = append(tree(), nullptr, "A", TREENODE_EXPANDED);
        a1 = append(tree(), a, "A1");
        a1a = append(tree(), a1, "A1a");
        a2 = append(tree(), a, "A2", TREENODE_EXPANDED);
        a2a = append(tree(), a2, "A2a", TREENODE_EXPANDED);
        a2a1 = append(tree(), a2a, "A2a1");
        b = append(tree(), nullptr, "B");
        b1 = append(tree(), b, "B1");
        c = append(tree(), nullptr, "C");
    }
    // The nine nodes in full order: A, A1, A1a, A2, A2a, A2a1, B, B1, C.
    Node *a, *a1, *a1a, *a2, *a2a, *a2a1, *b, *b1, *c;
};

TEST_F(Walks, StepThroughTheVisibleAndTheFullOrder)
{
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"A", "A1", "A2", "A2a", "A2a1", "B", "C"}));
    struct Row {
        Node* Walks::*start;
        intptr_t mode;
        const char* expected;
    };
    // A mode of 0 or more picks by full-order index, so 4 gives A2a and 9, past the nine nodes,
    // gives none. The visible walks skip hidden nodes and give none from a hidden node such as B1,
    // the full walks pass through every node, and -6 finds nothing.
    const Row table[] = {
        {&Walks::a, 0, "A"},
        {&Walks::a, 4, "A2a"},
        {&Walks::a, 9, "(none)"},
        {&Walks::c, TREENODE_NONE, "(none)"},
        {&Walks::a1, TREENODE_NEXTVISIBLE, "A2"},
        {&Walks::a2a1, TREENODE_NEXTVISIBLE, "B"},
        {&Walks::b, TREENODE_NEXTVISIBLE, "C"},
        {&Walks::c, TREENODE_NEXTVISIBLE, "(none)"},
        {&Walks::b1, TREENODE_NEXTVISIBLE, "(none)"},
        {&Walks::b, TREENODE_PREVVISIBLE, "A2a1"},
        {&Walks::a2, TREENODE_PREVVISIBLE, "A1"},
        {&Walks::a1, TREENODE_PREVVISIBLE, "A"},
        {&Walks::a, TREENODE_PREVVISIBLE, "(none)"},
        {&Walks::b1, TREENODE_PREVVISIBLE, "(none)"},
        {&Walks::a1, TREENODE_NEXTFULL, "A1a"},
        {&Walks::a1a, TREENODE_NEXTFULL, "A2"},
        {&Walks::b1, TREENODE_NEXTFULL, "C"},
        {&Walks::c, TREENODE_NEXTFULL, "(none)"},
        {&Walks::a2, TREENODE_PREVFULL, "A1a"},
        {&Walks::c, TREENODE_PREVFULL, "B1"},
        {&Walks::b, TREENODE_PREVFULL, "A2a1"},
        {&Walks::a, TREENODE_PREVFULL, "(none)"},
        {&Walks::a, -6, "(none)"},
    };
    for (const Row& row : table) {
        // Each row names its start by a member pointer, read from this fixture.
        Node* start = this->*row.start;
        SCOPED_TRACE(text_of(start) + " mode " + std::to_string(row.mode));
        EXPECT_EQ(text_of(walk(tree(), start, row.mode)), row.expected);
    }
    // Every node's full-order index leads back to it.
    int32_t index = 0;
    // A walk from null with mode 0 gives the first node. Each node found must get its own
    // full-order index back from TM_INDEX, and the walk counts nine nodes.
    for (Node* node = walk(tree(), nullptr, 0); node != nullptr;
         node = walk(tree(), node, TREENODE_NEXTFULL), ++index) {
        intptr_t found = -9;
        tmIndex message{TM_INDEX, nullptr, node, &found};
        EXPECT_EQ(DoMethodA(tree(), reinterpret_cast<Msg*>(&message)), 0u);
        EXPECT_EQ(found, index) << text_of(node);
    }
    EXPECT_EQ(index, 9);
}

TEST_F(Walks, NodesThatAreNotInTheTreeAreRefusedAndChangeNothing)
{
    Node stranger{};
    // The stranger claims children, so only its absence from the tree can make the class refuse it
    // as a parent or as a node to expand.
    stranger.tgn_Flags = TREENODE_CHILDREN;
    const std::vector<std::string> before = rows(tree());
    intptr_t result = -9;

    EXPECT_EQ(insert(tree(), &stranger, TREEPOS_LAST, "x"), nullptr);
    EXPECT_EQ(insert(tree(), nullptr, reinterpret_cast<uintptr_t>(&stranger), "x"), nullptr);
    EXPECT_EQ(walk(tree(), &stranger, TREENODE_NEXTFULL), nullptr);
    // expand answers 1 for the stranger and leaves result at -9.
    EXPECT_EQ(expand(tree(), &stranger, TREEACT_EXPAND, &result), 1u);
    EXPECT_EQ(result, -9);
    // A null node with index 99, past the nine nodes, is refused the same way.
    tmExpand by_index{TM_EXPAND, nullptr, nullptr, 99, TREEACT_EXPAND, &result};
    EXPECT_EQ(DoMethodA(tree(), reinterpret_cast<Msg*>(&by_index)), 1u);
    tmRemove remove{TM_REMOVE, nullptr, 0, &stranger, 0};
    // TM_REMOVE of a stranger answers 0 and removes nothing; TM_INDEX answers 0 but writes -1.
    EXPECT_EQ(DoMethodA(tree(), reinterpret_cast<Msg*>(&remove)), 0u);
    tmIndex index{TM_INDEX, nullptr, &stranger, &result};
    EXPECT_EQ(DoMethodA(tree(), reinterpret_cast<Msg*>(&index)), 0u);
    EXPECT_EQ(result, -1);
    tmIndex no_pointer{TM_INDEX, nullptr, a, nullptr};
    // A null result pointer makes TM_INDEX answer 1, even for a node of the tree.
    EXPECT_EQ(DoMethodA(tree(), reinterpret_cast<Msg*>(&no_pointer)), 1u);
    tmSort sort{TM_SORT, nullptr, &stranger, 0, 0, 0};
    EXPECT_EQ(DoMethodA(tree(), reinterpret_cast<Msg*>(&sort)), 1u);

    // A node without children is left alone: -1 through the result.
    result = -9;
    EXPECT_EQ(expand(tree(), c, TREEACT_EXPAND, &result), 0u);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(c->tgn_Flags & TREENODE_EXPANDED, 0u);
    EXPECT_EQ(rows(tree()), before);
    // Mode 0 still gives A, so no node has moved.
    EXPECT_EQ(walk(tree(), a, 0), a);
    EXPECT_EQ(stranger.tgn_Node.tn_FirstChild, nullptr);
}

TEST_F(Walks, RemovingANodeTakesItsDescendantsAndTheirRows)
{
    // By index: A2 is node 3 in full order; the node found is written back.
    tmRemove message{TM_REMOVE, nullptr, 0, nullptr, 3};
    DoMethodA(tree(), reinterpret_cast<Msg*>(&message));
    // The index picked A2; its subtree A2a and A2a1 goes too, leaving A, A1, B and C as rows.
    EXPECT_EQ(message.tmr_Node, a2);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"A", "A1", "B", "C"}));
    EXPECT_EQ(text_of(walk(tree(), a1a, TREENODE_NEXTFULL)), "B");
    // The parent keeps its flag; inserting after the last inserted node still works.
    EXPECT_NE(a->tgn_Flags & TREENODE_CHILDREN, 0u);
    // Insertion after a sibling: D goes after C and E after D; D2, inserted after D, lands between
    // D and E.
    Node* d = insert(tree(), nullptr, reinterpret_cast<uintptr_t>(c), "D");
    Node* e = insert(tree(), nullptr, reinterpret_cast<uintptr_t>(d), "E");
    insert(tree(), nullptr, reinterpret_cast<uintptr_t>(d), "D2");
    insert(tree(), nullptr, TREEPOS_FIRST, "0");
    // A1b goes after A1 inside the expanded A, so it shows as a row.
    insert(tree(), a, reinterpret_cast<uintptr_t>(a1), "A1b");
    EXPECT_NE(e, nullptr);
    EXPECT_EQ(rows(tree()),
              (std::vector<std::string>{"0", "A", "A1", "A1b", "B", "C", "D", "D2", "E"}));
    // Clearing leaves neither rows nor nodes.
    lmContext clear{LM_CLEAR, nullptr};
    // LM_CLEAR empties the rows, and TREEGA_Root answers 0 afterwards.
    DoMethodA(tree(), reinterpret_cast<Msg*>(&clear));
    EXPECT_TRUE(rows(tree()).empty());
    EXPECT_EQ(attribute(tree(), TREEGA_Root), 0u);
    // A node appended to the cleared tree stands at depth 0.
    EXPECT_EQ(append(tree(), nullptr, "again")->tgn_Depth, 0);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"again"}));
}

int32_t refuse_marked(Object*, int32_t, Node* node, uintptr_t)
{
    // Refuses any node whose text is "refused" and lets every other node change.
    return text_of(node) == "refused" ? 0 : 1;
}

TEST_F(TreeTest, ExpandingScrollsSoThatTheNodeAndItsNewRowsShow)
{
    // The number of rows the 200-pixel list shows at once; the table's places and expected tops
    // are reckoned from it.
    const int32_t visible = osmark::list::visible_rows(tree(), list_of(tree()));
    ASSERT_GT(visible, 6);
    set(tree(), {{TREEGA_ExpandHook, word(reinterpret_cast<void*>(refuse_marked))}});
    struct Row {
        const char* what;
        int32_t row; // of the node expanded, with the top at 0
        int32_t children;
        int32_t top; // afterwards
    };
    const Row table[] = {
        {"all new rows fit below the node", 1, 3, 0},
        {"the last new rows would fall off", visible - 2, 5, 5},
        {"more new rows than fit: the node goes to the top", visible - 2, visible + 3, visible - 2},
        {"the node is below the view", visible + 4, 2, visible + 4 - visible + 1},
        {"the first row never scrolls", 0, visible + 3, 0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        lmContext clear{LM_CLEAR, nullptr};
        DoMethodA(tree(), reinterpret_cast<Msg*>(&clear));
        set(tree(), {{LISTGA_Top, 0}});
        std::vector<Node*> nodes;
        // Twice the visible rows plus ten top-level nodes, far more than fit, so scrolling has
        // room both ways.
        for (int32_t i = 0; i < 2 * visible + 10; ++i)
            nodes.push_back(append(tree(), nullptr, "n"));
        for (int32_t i = 0; i < row.children; ++i)
            append(tree(), nodes[static_cast<size_t>(row.row)], "c");
        // A node that is not shown opens (its parent refuses to) without moving the view
        // to the active entry.
        Node* refused = append(tree(), nullptr, "refused");
        append(tree(), append(tree(), refused, "hidden"), "below");
        // Marks an entry far below the view as active, so a scroll to the active entry would show
        // up as a change of top.
        list_of(tree()).entries[2 * visible]->le_Flags |= LISTENTRY_ACTIVE;
        expand(tree(), refused, TREEACT_EXPANDDEEP);
        // The refused node's expansion stays off screen, so the view must not move.
        EXPECT_EQ(list_of(tree()).top, 0);

        expand(tree(), nodes[static_cast<size_t>(row.row)], TREEACT_EXPAND);
        EXPECT_EQ(list_of(tree()).top, row.top);
    }
}

// ---- Sorting and the caller's hooks ------------------------------------------------------------

std::vector<uintptr_t> g_compared;

// Logs the first node of each comparison and orders by value text; LISTCOL_DESCENDING in state
// reverses the order.
int32_t by_value(Object*, int32_t, uint32_t state, uintptr_t a, uintptr_t b, uintptr_t)
{
    g_compared.push_back(a);
    const auto* first = reinterpret_cast<const Node*>(a);
    const auto* second = reinterpret_cast<const Node*>(b);
    const int order = std::string(reinterpret_cast<const char*>(first->tgn_Value))
                          .compare(reinterpret_cast<const char*>(second->tgn_Value));
    return (state & LISTCOL_DESCENDING) != 0 ? -order : order;
}

TEST_F(TreeTest, SortingReordersTheRowsOfTheSiblingsAndTheirDescendants)
{
    struct Row {
        const char* what;
        uintptr_t compare;
        uintptr_t state;
        std::vector<std::string> expected;
    };
    // LIST_HOOK_TEXT compares the nodes' values; a compare of the caller's gets the nodes
    // themselves and, with LISTCOL_DESCENDING, reverses every level.
    const Row table[] = {
        {"the list's text compare gets the values",
         LIST_HOOK_TEXT,
         0,
         {"a", "b", "b1", "b2", "b3", "c"}},
        {"a compare of the caller's gets the nodes, descending",
         word(reinterpret_cast<void*>(by_value)),
         LISTCOL_DESCENDING,
         {"c", "b", "b3", "b2", "b1", "a"}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        ObjectPtr sorted = make_tree({{LISTGA_CompareHook, row.compare}});
        Object* t = sorted.get();
        append(t, nullptr, "c");
        Node* b = append(t, nullptr, "b", TREENODE_EXPANDED);
        for (const char* text : {"b3", "b1", "b2"})
            append(t, b, text);
        append(t, nullptr, "a");
        // The row of b1 carries a mark through the sort.
        list_of(t).entries[3]->le_Flags |= LISTENTRY_MARKED;
        g_compared.clear();
        // TREESORT_ALL in the node field sorts every level and answers 0.
        tmSort message{TM_SORT, nullptr, reinterpret_cast<Node*>(TREESORT_ALL), 0, 0, row.state};
        EXPECT_EQ(DoMethodA(t, reinterpret_cast<Msg*>(&message)), 0u);
        EXPECT_EQ(rows(t), row.expected);
        for (int32_t i = 0; i < list_of(t).entry_count; ++i)
            EXPECT_EQ((list_of(t).entries[i]->le_Flags & LISTENTRY_MARKED) != 0,
                      rows(t)[static_cast<size_t>(i)] == "b1")
                << i;
        // Each node the caller's compare was handed must be a node of the tree. The text compare
        // never calls by_value, so its list stays empty.
        for (uintptr_t compared : g_compared) {
            intptr_t index = -1;
            tmIndex find{TM_INDEX, nullptr, reinterpret_cast<Node*>(compared), &index};
            DoMethodA(t, reinterpret_cast<Msg*>(&find));
            EXPECT_GE(index, 0);
        }
    }
}

TEST_F(TreeTest, SortingOneNodesChildrenUnderACollapsedParentAddsNoRows)
{
    ObjectPtr sorted = make_tree({{LISTGA_CompareHook, LIST_HOOK_TEXT}});
    Object* t = sorted.get();
    Node* p = append(t, nullptr, "p");
    for (const char* text : {"z", "y", "x"})
        append(t, p, text);
    tmSort message{TM_SORT, nullptr, p, 0, 0, 0};
    // Sorting the children of the collapsed p reorders them but adds no rows.
    DoMethodA(t, reinterpret_cast<Msg*>(&message));
    EXPECT_EQ(rows(t), (std::vector<std::string>{"p"}));
    expand(t, p, TREEACT_EXPAND);
    EXPECT_EQ(rows(t), (std::vector<std::string>{"p", "x", "y", "z"}));
    // Sorted insertion takes its place among the siblings.
    insert(t, p, TREEPOS_SORTED, "xx");
    insert(t, p, TREEPOS_SORTED, "a");
    insert(t, p, TREEPOS_SORTED, "zz");
    EXPECT_EQ(rows(t), (std::vector<std::string>{"p", "a", "x", "xx", "y", "z", "zz"}));
}

TEST_F(TreeTest, SortedInsertionAtTheTopLevelTakesItsPlaceBeforeTheFirstNodeToo)
{
    ObjectPtr sorted = make_tree({{LISTGA_CompareHook, LIST_HOOK_TEXT}});
    Object* t = sorted.get();
    append(t, nullptr, "m");
    for (const char* text : {"a", "x", "n", "0"})
        EXPECT_NE(insert(t, nullptr, TREEPOS_SORTED, text), nullptr) << text;
    EXPECT_EQ(rows(t), (std::vector<std::string>{"0", "a", "m", "n", "x"}));
    EXPECT_EQ(text_of(walk(t, nullptr, 0)), "0") << "the new first top-level node";
}

TEST_F(TreeTest, AListSortMessageSortsTheWholeTreeAndMarksTheColumn)
{
    ObjectPtr sorted = make_tree({{LISTGA_CompareHook, LIST_HOOK_TEXT}});
    Object* t = sorted.get();
    Node* b = append(t, nullptr, "b", TREENODE_EXPANDED);
    append(t, b, "b2");
    append(t, b, "b1");
    append(t, nullptr, "a");
    // LM_SORT on column 0, descending, sorts every level: b before a and b2 before b1.
    // LISTGA_SortState records the state.
    lmSort message{LM_SORT, nullptr, 0, LISTCOL_DESCENDING};
    EXPECT_EQ(DoMethodA(t, reinterpret_cast<Msg*>(&message)), 0u);
    EXPECT_EQ(rows(t), (std::vector<std::string>{"b", "b2", "b1", "a"}));
    EXPECT_EQ(attribute(t, LISTGA_SortState), LISTCOL_DESCENDING);
}

struct HookLog {
    std::vector<std::string> calls;
};
HookLog g_hooks;
// The user data word the hooks must be handed back; any other value shows up as "(wrong data)" in
// the log.
constexpr uintptr_t kCallerData = 0xC0FFEE;

// Copies the item into 8 bytes of the tree's pool as "<item>", and the copy becomes the node's
// value. snprintf cuts a longer item, keeping seven characters and the terminator.
uintptr_t log_construct(Object*, Pool* pool, uintptr_t item, uintptr_t user_data)
{
    g_hooks.calls.push_back("construct " + std::string(reinterpret_cast<const char*>(item)) +
                            (user_data == kCallerData ? "" : " (wrong data)"));
    auto* copy = static_cast<char*>(AllocVecPooled(pool, 8));
    std::snprintf(copy, 8, "<%s>", reinterpret_cast<const char*>(item));
    return word(copy);
}

// Frees the copy into the same pool that log_construct allocated it from.
void log_destruct(Object*, Pool* pool, uintptr_t value, uintptr_t user_data)
{
    g_hooks.calls.push_back("destruct " + std::string(reinterpret_cast<const char*>(value)) +
                            (user_data == kCallerData ? "" : " (wrong data)"));
    FreeVecPooled(pool, reinterpret_cast<void*>(value));
}

void log_measure(Object*, ListRenderInfo*, ListCell*, uintptr_t user_data, ListCellSize* size)
{
    g_hooks.calls.push_back(user_data == kCallerData ? "measure" : "measure (wrong data)");
    // Reports a fixed width, so the test can see the measure hook's answer come through.
    size->lcs_Width = 42;
}

void log_columns(Object*, uintptr_t value, uintptr_t* values, uintptr_t user_data)
{
    const auto* node = reinterpret_cast<const Node*>(value);
    g_hooks.calls.push_back("columns " +
                            std::string(reinterpret_cast<const char*>(node->tgn_Value)) +
                            (user_data == kCallerData ? "" : " (wrong data)"));
    // The node comes as the row's value, and its own value fills column 0.
    values[0] = node->tgn_Value;
}

TEST_F(TreeTest, TheCallersHooksGetTheCallersDataAndTheTreesPool)
{
    g_hooks.calls.clear();
    {
        ObjectPtr hooked =
            make_tree({{LISTGA_ConstructHook, word(reinterpret_cast<void*>(log_construct))},
                       {LISTGA_DestructHook, word(reinterpret_cast<void*>(log_destruct))},
                       {LISTGA_MeasureHook, word(reinterpret_cast<void*>(log_measure))},
                       {LISTGA_ColumnsHook, word(reinterpret_cast<void*>(log_columns))},
                       {LISTGA_UserData, kCallerData}});
        Object* t = hooked.get();
        EXPECT_EQ(attribute(t, LISTGA_ConstructHook), word(reinterpret_cast<void*>(log_construct)));
        EXPECT_EQ(attribute(t, LISTGA_UserData), kCallerData);
        // With no render hook given, the list's text_render is the render hook.
        EXPECT_EQ(attribute(t, LISTGA_RenderHook),
                  word(reinterpret_cast<void*>(osmark::list::text_render)));
        Node* p = append(t, nullptr, "p", TREENODE_EXPANDED);
        append(t, p, "q");
        // The rows show the constructed copies "<p>" and "<q>", not the texts inserted.
        EXPECT_EQ(rows(t), (std::vector<std::string>{"<p>", "<q>"}));
        ListData& list = list_of(t);
        // Filling row 1 calls the columns hook for q; the measure below is then the next call.
        osmark::list::fill_cell_values(t, list, 1);
        ListCellSize size{};
        list.hooks.measure(t, &list.render_info, list.cells, list.user_data, &size);
        EXPECT_EQ(size.lcs_Width, 42);
        // A set of the data alone reaches the hooks too.
        set(t, {{LISTGA_UserData, 7}});
        set(t, {{LISTGA_UserData, kCallerData}});
        // Index 1 in full order is q, so its value is destructed now; p's follows when the tree is
        // disposed at the end of the block.
        tmRemove remove{TM_REMOVE, nullptr, 0, nullptr, 1};
        DoMethodA(t, reinterpret_cast<Msg*>(&remove));
    }
    // The calls in order: one construct per insert, columns and measure for row 1, the destruct of
    // q on removal and that of p on disposal.
    EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"construct p", "construct q", "columns <q>",
                                                       "measure", "destruct <q>", "destruct <p>"}));
}

// ---- Drawing and clicks ------------------------------------------------------------------------

TEST_F(TreeTest, TheTreeFlagsChooseTheOffsetTheLinesAndTheKnobs)
{
    Node* top = append(tree(), nullptr, "top", TREENODE_EXPANDED);
    Node* mid = append(tree(), top, "mid", TREENODE_EXPANDED);
    append(tree(), mid, "leaf");
    append(tree(), top, "last");
    struct Row {
        const char* what;
        uint32_t flags;
        std::vector<int32_t> text_left; // per row
        std::vector<std::string> knobs; // per row
        bool lines;
    };
    // text_left is cell_left 4 plus 18 per level, plus 18 more when TOPKNOBS or TOPLINES give the
    // top level its own column. Knobs show only on top and mid, the nodes with children, and only
    // where their level's flag asks for them.
    const Row table[] = {
        {"none", 0, {4, 22, 40, 22}, {"", "", "", ""}, false},
        {"top-level knobs", TREEF_TOPKNOBS, {22, 40, 58, 40}, {"-", "", "", ""}, false},
        {"nested knobs", TREEF_KNOBS, {4, 22, 40, 22}, {"", "-", "", ""}, false},
        {"everything",
         TREEF_LINES | TREEF_KNOBS | TREEF_TOPLINES | TREEF_TOPKNOBS,
         {22, 40, 58, 40},
         {"-", "-", "", ""},
         true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        set(tree(), {{TREEGA_Flags, row.flags}});
        for (int32_t r = 0; r < 4; ++r) {
            SCOPED_TRACE(r);
            g_renders.clear();
            RowPainter painter(tree());
            painter.paint(r);
            ASSERT_EQ(g_renders.size(), 1u);
            EXPECT_EQ(g_renders[0].cell_left, row.text_left[static_cast<size_t>(r)]);
            const int32_t right = g_renders[0].cell_left;
            // Knobs are looked for only when the text starts past 4, where indentation can hold
            // one.
            EXPECT_EQ(right > 4 ? knob(painter.canvas(), right) : "",
                      row.knobs[static_cast<size_t>(r)]);
            // The own connector's vertical line above the knob's place.
            EXPECT_EQ(right > 14 && drawn(painter.canvas(), right - 10, 0, 3), row.lines);
        }
    }
    // The leaf's row: the line of "mid", which has a later sibling, runs through it; the
    // line of "top", the last top-level node, does not.
    RowPainter painter(tree());
    painter.paint(2);
    // The leaf's text starts at 4 + 2 * 18 + 18 = 58. Column 30 (right - 28) lies in mid's
    // indentation and column 12 (right - 46) in top's.
    const int32_t right = 4 + 2 * 18 + 18;
    EXPECT_TRUE(drawn(painter.canvas(), right - 28, 12, 15));
    EXPECT_FALSE(drawn(painter.canvas(), right - 46, 0, 15));
    // The extra word of the tree cell says: has children, is expanded.
    g_renders.clear();
    painter.paint(0);
    painter.paint(2);
    // Row 0 is top, which has children and is expanded; row 2 is the leaf.
    EXPECT_EQ(g_renders[0].extra, 0x3u);
    EXPECT_EQ(g_renders[1].extra, 0x0u);
}

// A mouse button message at a window point and a time in milliseconds.
IDCMPMsg mouse_button(int32_t x, int32_t y, uint32_t code, uint32_t time, Window* window = nullptr)
{
    IDCMPMsg input{};
    input.im_Class = IDCMP_MouseButton;
    input.im_Code = code;
    input.im_MouseX = x;
    input.im_MouseY = y;
    // The time is split into seconds and milliseconds, for example 100000 into 100 s and 0 ms.
    input.im_Seconds = time / 1000;
    input.im_Milliseconds = time % 1000;
    input.im_Window = window;
    return input;
}

// A select hook of the caller's that remembers what reached it.
std::vector<int32_t> g_selected;
int32_t log_select(Object*, int32_t entry, int32_t, IDCMPMsg*, uintptr_t)
{
    g_selected.push_back(entry);
    // The answer 5 shows in the tests when a press was passed on to this hook.
    return 5;
}

TEST_F(TreeTest, AKnobClickTogglesAndATextClickGoesToTheCaller)
{
    set(tree(), {{LISTGA_SelectHook, word(reinterpret_cast<void*>(log_select))},
                 {TREEGA_Flags, TREEF_TOPKNOBS | TREEF_KNOBS},
                 {LISTGA_ColumnWidths, word("240")}});
    Node* p = append(tree(), nullptr, "P");
    Node* q = append(tree(), p, "Q");
    append(tree(), q, "R");
    append(tree(), nullptr, "S");
    ListData& list = list_of(tree());
    const int32_t left = osmark::list::inner_left(tree(), list);
    const int32_t top = osmark::list::entries_top(tree(), list);
    const int32_t pitch = osmark::list::row_pitch(list);
    // Each click moves the clock 5000 ms on, so presses count as separate unless the clock is
    // moved back.
    uint32_t clock = 100000;
    auto click = [&](int32_t x, int32_t row, uint32_t code = MOUSECODE_LEFTDOWN) {
        IDCMPMsg input = mouse_button(x, top + row * pitch + list.row_height / 2, code, clock);
        clock += 5000;
        return list.hooks.select(tree(), row, 0, &input, list.user_data);
    };
    // P's knob stands at left + 18 - 10 (the top-level offset, depth 0).
    g_selected.clear();
    // left + 5 is 3 pixels left of P's knob centre at left + 8. The click expands P, answers -1
    // and reaches no caller.
    EXPECT_EQ(click(left + 8 - 3, 0), -1);
    EXPECT_TRUE(g_selected.empty());
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "Q", "S"}));
    // Q's knob: depth 1, so 18 further right. 7 pixels off still hits it; 8 pixels off
    // misses it but stays in the indentation: no toggle, and not the caller's.
    EXPECT_EQ(click(left + 26 + 7, 1), -1);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "Q", "R", "S"}));
    EXPECT_EQ(click(left + 26 - 8, 1), -1);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "Q", "R", "S"}));
    EXPECT_TRUE(g_selected.empty());
    // The text goes to the caller's hook; a second press soon after toggles.
    EXPECT_EQ(click(left + 120, 1), 5);
    EXPECT_EQ(g_selected, (std::vector<int32_t>{1}));
    // Moving the clock back by 4800 puts the next press 200 ms after the last, and that double
    // press toggles Q closed.
    clock -= 4800;
    EXPECT_EQ(click(left + 120, 1), 5);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "Q", "S"}));
    // A right press on the text is the caller's only; other input is passed on too.
    EXPECT_EQ(click(left + 120, 0, MOUSECODE_RIGHTDOWN), 5);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "Q", "S"}));
    EXPECT_EQ(list.hooks.select(tree(), 2, 0, nullptr, list.user_data), 5);
    // The four calls so far: the two text presses, the right press and the null input.
    EXPECT_EQ(g_selected.size(), 4u);
    // A knob is hit even where the flags draw none; a leaf's indentation never toggles.
    set(tree(), {{TREEGA_Flags, 0}});
    // With no flags there is no top-level column, so Q's knob is at left + 18 - 10; the click
    // expands Q again.
    EXPECT_EQ(click(left + 18 - 10, 1), -1);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "Q", "R", "S"}));
    // Row 2 is the leaf R, so a click in its indentation changes nothing and answers -1.
    EXPECT_EQ(click(left + 36 - 10, 2), -1);
    EXPECT_EQ(rows(tree()), (std::vector<std::string>{"P", "Q", "R", "S"}));
    EXPECT_EQ(g_selected.size(), 4u);
}

// ---- In a window -------------------------------------------------------------------------------

// A subclass of the tree that records the change reports the tree sends itself.
std::vector<std::string> g_changes;
Class* g_recording_class = nullptr;

// Logs each TM_EXPANDED report with its node and parent, then passes every message on to the tree,
// so behaviour is unchanged.
uintptr_t recording_dispatch(Class* cl, Object* object, Msg* message)
{
    if (message->MethodID == TM_EXPANDED) {
        const auto* changed = reinterpret_cast<const tmExpanded*>(message);
        g_changes.push_back(text_of(changed->tme_Node) + " under " + text_of(changed->tme_Parent) +
                            (changed->tm_Context != nullptr ? "" : " (no context)"));
    }
    return DoSuperMethodA(cl, object, message);
}

class TreeInWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A nameless subclass of treegclass whose dispatcher is replaced with the recording one.
        g_recording_class = MakeClass(nullptr, "treegclass", nullptr, 0);
        if (g_recording_class != nullptr)
            g_recording_class->cl_Dispatcher = recording_dispatch;
    }
    static void TearDownTestSuite() { FreeClass(g_recording_class); }

    void SetUp() override
    {
        ASSERT_NE(m_window.get(), nullptr);
        ASSERT_NE(g_recording_class, nullptr);
        const TagItem tags[] = {{GA_Left, 10},
                                {GA_Top, 10},
                                {GA_Width, 300},
                                {GA_Height, 200},
                                {LISTGA_RowHeight, 16},
                                {LISTGA_RenderHook, word(reinterpret_cast<void*>(record_render))},
                                {TREEGA_Flags, TREEF_TOPKNOBS | TREEF_KNOBS},
                                {TagEnd, 0}};
        // Made from the recording subclass, so reports that the tree sends to itself pass through
        // recording_dispatch.
        m_tree.reset(NewObjectA(g_recording_class, nullptr, tags));
        ASSERT_NE(m_tree, nullptr);
        AddGadget(m_window.get(), reinterpret_cast<Gadget*>(m_tree.get()),
                  static_cast<uint32_t>(-1));
        // The context gives the tree a window and a port to draw into, unlike the null context
        // used elsewhere.
        m_context.gc_Window = m_window.get();
        m_context.gc_RPort = m_window->win_RPort;
        m_context.gc_Width = m_window->win_ClientWidth;
        m_context.gc_Height = m_window->win_ClientHeight;
        g_renders.clear();
        g_changes.clear();
    }
    void TearDown() override
    {
        RemoveGadget(m_window.get(), reinterpret_cast<Gadget*>(m_tree.get()));
        m_tree.reset();
    }
    // The rows drawn, each once, in order.
    std::vector<std::string> drawn() const
    {
        std::vector<std::string> texts;
        for (const RenderCall& call : g_renders)
            texts.push_back(call.text);
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        return texts;
    }

    window_test::OpenWindowGuard m_window{OpenWindowTagList(nullptr)};
    ObjectPtr m_tree;
    GadgetContext m_context{};
};

TEST_F(TreeInWindow, ChangesDrawTheAffectedRowsAndReportEachOpenedNode)
{
    Object* t = m_tree.get();
    auto add = [&](Node* parent, const char* text) {
        tmInsert message{TM_INSERT, &m_context, parent, TREEPOS_LAST, word(text), 0};
        return reinterpret_cast<Node*>(DoMethodA(t, reinterpret_cast<Msg*>(&message)));
    };
    Node* a = add(nullptr, "A");
    Node* b = add(a, "B");
    Node* c = add(b, "C");
    add(c, "D");
    add(nullptr, "E");
    // Only A and E become rows, because B, C and D sit under the collapsed A.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"A", "E"}));

    g_renders.clear();
    intptr_t result = -9;
    tmExpand open{TM_EXPAND, &m_context, c, 0, TREEACT_EXPAND, &result};
    DoMethodA(t, reinterpret_cast<Msg*>(&open));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rows(t), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    // Each ancestor opened on the way is reported with its parent, from the top down; C is the
    // last, and D, which has no children, is never reported.
    EXPECT_EQ(g_changes, (std::vector<std::string>{"A under (none)", "B under A", "C under B"}));
    // Every row that came in was drawn, and the opened nodes' rows again for their knobs.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"A", "B", "C", "D"}));

    // Only reporting sends nothing and draws nothing.
    g_changes.clear();
    g_renders.clear();
    tmExpand report{TM_EXPAND, &m_context, c, 0, TREEACT_REPORT, &result};
    DoMethodA(t, reinterpret_cast<Msg*>(&report));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(g_changes.empty());
    EXPECT_TRUE(g_renders.empty());

    // A rendering of the whole gadget shows each row indented by its depth.
    gpRender render{GM_RENDER, &m_context, m_context.gc_RPort, GREDRAW_REDRAW};
    DoMethodA(t, reinterpret_cast<Msg*>(&render));
    ASSERT_EQ(g_renders.size(), 5u);
    // Each level moves the text 18 pixels right, and E, back at the top level, starts where A
    // does.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(g_renders[i].cell_left - g_renders[i - 1].cell_left, 18) << i;
    EXPECT_EQ(g_renders[4].cell_left, g_renders[0].cell_left);
}

TEST_F(TreeInWindow, ThePressesTheListTakesReachTheKnobsAndTheRows)
{
    Object* t = m_tree.get();
    Node* a = append(t, nullptr, "A");
    append(t, a, "B");
    append(t, nullptr, "C");
    ListData& list = list_of(t);
    // The top-level knob's centre: 10 pixels left of the end of the 18-pixel top-level column.
    const int32_t knob_x = list.cells[0].lce_Left + 18 - 10;
    const int32_t text_x = list.cells[0].lce_Left + 60;
    auto press = [&](int32_t x, int32_t row) {
        const int32_t y = osmark::list::entries_top(t, list) + row * osmark::list::row_pitch(list) +
                          list.row_height / 2;
        gpHitTest hit{GM_HITTEST, &m_context, x, y, 0};
        // The list must claim the press before GM_GOACTIVE is sent, and each press ends with
        // GM_GOINACTIVE.
        ASSERT_EQ(DoMethodA(t, reinterpret_cast<Msg*>(&hit)), GMR_GADGETHIT);
        IDCMPMsg event = mouse_button(x, y, MOUSECODE_LEFTDOWN, 0, m_window.get());
        int32_t termination = 0;
        gpInput message{GM_GOACTIVE, &m_context, &event, &termination, x, y};
        DoMethodA(t, reinterpret_cast<Msg*>(&message));
        gpGoInactive end{GM_GOINACTIVE, &m_context, 0};
        DoMethodA(t, reinterpret_cast<Msg*>(&end));
    };
    // The knob press expands A without marking its row and reports A.
    press(knob_x, 0);
    EXPECT_EQ(rows(t), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(list.entries[0]->le_Flags & LISTENTRY_MARKED, 0u);
    EXPECT_EQ(g_changes, (std::vector<std::string>{"A under (none)"}));
    // A press on B's text marks row 1.
    press(text_x, 1);
    EXPECT_EQ(list.entries[1]->le_Flags & LISTENTRY_MARKED, LISTENTRY_MARKED);
    // A second knob press collapses A, taking B's row away.
    press(knob_x, 0);
    EXPECT_EQ(rows(t), (std::vector<std::string>{"A", "C"}));
}

TEST_F(TreeInWindow, AnEditBoxInTheTreeColumnStartsAfterTheIndentation)
{
    Object* t = m_tree.get();
    Node* a = append(t, nullptr, "A", TREENODE_EXPANDED);
    append(t, a, "B");
    ListData& list = list_of(t);
    ASSERT_NE(list.edit_gadget, nullptr);
    // Only the left inset is set, to 2 pixels.
    const RectangleBox inset{2, 0, 0, 0};
    for (const int32_t row : {0, 1}) {
        SCOPED_TRACE(row);
        lmEdit message{LM_EDIT, &m_context, row, 0, &inset, nullptr};
        DoMethodA(t, reinterpret_cast<Msg*>(&message));
        // The top-level offset, 18 per level, the caller's inset, and the edit frame's
        // one pixel to the left.
        EXPECT_EQ(reinterpret_cast<Gadget*>(list.edit_gadget)->gg_LeftEdge,
                  list.cells[0].lce_Left + 18 + 18 * row + 2 - 1);
        gpGoInactive end{GM_GOINACTIVE, &m_context, 0};
        DoMethodA(t, reinterpret_cast<Msg*>(&end));
    }
    // The inset passed in comes back unchanged.
    EXPECT_EQ(inset.x0, 2);
}

}

}
