// "treegclass": a tree of caller items over the list gadget. The nodes live in the tree's
// pool; the list part holds the visible nodes themselves as its entries' values, so that
// list row r is the r-th visible node. The list part always runs with the tree's hooks;
// the caller's hooks are kept here and called from them.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/classes/list_gadget_internal.h"
#include "gui/windows/windows_internal.h"

#include "osmark/blits.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/list_gadgets.h"
#include "osmark/memory.h"
#include "osmark/monitors.h"
#include "osmark/numbers.h"
#include "osmark/raster_ports.h"
#include "osmark/tags.h"
#include "osmark/tree_gadgets.h"
#include "osmark/windows.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <unordered_map>
#include <vector>

namespace {

using osmark::NotifyingGadget;
using osmark::list::ListData;
using osmark::list::ListHooks;
using Node = TreeGadgetNode;

// Each depth level moves the tree column's text right by this many pixels; draw_lines,
// edit_method, tree_render and tree_select all place the text at text_offset + indent_step *
// depth, so a depth 2 node with top-level lines or knobs starts at 18 + 2 * 18 = 54.
constexpr int16_t kIndentStep = 18;
// Only used when TREEF_TOPLINES or TREEF_TOPKNOBS is set (see apply_tree_tags), to leave room left
// of top-level nodes for their lines and knobs; otherwise text_offset is 0.
constexpr int16_t kTopLevelOffset = 18;
// The default pen of the connector lines, copied into line_pen at creation.
constexpr Colour kLinePen = 0x80000010u;
// The data column whose cells get the indentation, lines and knobs; compared with each cell's
// lce_DataColumn.
constexpr int32_t kTreeColumn = 0;
// insert_method masks the caller's tmi_Flags with this, so only the low 16 bits reach a new node.
constexpr uint32_t kCallerFlags = 0xFFFFu;
// Rows up to this many are inserted one by one after an expansion, more as one array.
constexpr int32_t kSingleInsertLimit = 10;
// A press this close to a knob's centre (both directions, ends included) hits it.
constexpr int32_t kKnobReach = 7;

// The instance data of a tree object. The list part's hooks get its address as their user data, so
// it must stay where INST_DATA puts it for the object's life.
struct TreeData {
    // The TREEF_ flags as last set through TREEGA_Flags; they choose knobs and lines for top-level
    // and deeper nodes.
    uint32_t flags;
    Tree tree;
    int32_t tree_column;
    // Holds every node; the caller's construct and destruct hooks are handed it as well, and
    // dispose_tree deletes it after all nodes are removed.
    Pool* pool;
    int16_t indent_step;
    int16_t text_offset;
    Colour line_pen;
    // click_time, click_row and click_column describe only the last left press on a node's text;
    // tree_select resets them on every call, so a double click needs two such presses in a row.
    uint32_t click_time; // milliseconds
    int32_t click_row;
    int32_t click_column;
    // The node whose columns tree_columns last fetched; tree_render draws its lines and knob.
    // remove_node clears it when that node goes.
    Node* current;
    // last_inserted and last_parent speed up insert_method's append and in_tree's check;
    // remove_node clears them when their node goes.
    Node* last_inserted;
    Node* last_parent;
    ListHooks hooks; // the caller's, with the built-in sets resolved
    // Called before a node is expanded or collapsed; a zero answer refuses the change.
    TreeExpandFunc expand;
    uintptr_t user_data;
    // The tree object itself, handed to the caller's hooks in place of the list object.
    Object* self;
};

// Only valid for objects of the tree class or a subclass, as INST_DATA takes the tree class.
TreeData* tree_data(Object* object)
{
    return static_cast<TreeData*>(INST_DATA(osmark::built_in_classes().tree, object));
}

// install_own_hooks sets the list part's user data to the TreeData address, so the hooks cast it
// back here.
TreeData* data_of_hook(uintptr_t user_data)
{
    return reinterpret_cast<TreeData*>(user_data);
}

// The cast relies on tgn_Node being a node's first member, as the aggregate initialisation in
// insert_method lays it out.
Node* as_node(TreeNode* node)
{
    return reinterpret_cast<Node*>(node);
}

Node* first_child(const Node* node)
{
    return as_node(node->tgn_Node.tn_FirstChild);
}
Node* next_sibling(const Node* node)
{
    return as_node(node->tgn_Node.tn_NextSibling);
}
Node* parent_of(const Node* node)
{
    return as_node(node->tgn_Node.tn_Parent);
}
// A null parent stands for the top level, whose first node is tr_First.
Node* first_of(const TreeData& data, const Node* parent)
{
    return parent != nullptr ? first_child(parent) : as_node(data.tree.tr_First);
}
bool is_expanded(const Node* node)
{
    return (node->tgn_Flags & TREENODE_EXPANDED) != 0;
}
bool has_children(const Node* node)
{
    return (node->tgn_Flags & TREENODE_CHILDREN) != 0;
}
// An expanded flag alone does not mean rows are shown: a node needs at least one child too.
bool shows_children(const Node* node)
{
    return is_expanded(node) && first_child(node) != nullptr;
}

// Negative values sign-extend, so -1 becomes an all-ones word, as LISTGA_Top and LISTGA_SortColumn
// expect for signed values.
uintptr_t word(intptr_t value)
{
    return static_cast<uintptr_t>(value);
}

// Goes to the list class's handler directly, past dispatch_tree, so that the LM_CLEAR, LM_SORT and
// LM_EDIT sent from here do not loop back into the tree's own handlers.
uintptr_t list_method(Object* object, Msg* message)
{
    return DoSuperMethodA(osmark::built_in_classes().tree, object, message);
}
template <typename Message>
uintptr_t list_method(Object* object, Message& message)
{
    return list_method(object, reinterpret_cast<Msg*>(&message));
}

// ---- Orders ---------------------------------------------------------------------------------

// The next node in full pre-order.
Node* next_full(const Node* node)
{
    // A child comes first; otherwise it climbs to the nearest node, itself included, with a next
    // sibling. With A holding A1 and A2, then B: after A2 the climb reaches A, whose sibling B is
    // next.
    if (Node* child = first_child(node))
        return child;
    for (const Node* at = node; at != nullptr; at = parent_of(at)) {
        if (Node* next = next_sibling(at))
            return next;
    }
    return nullptr;
}

// The next visible node after a visible one.
Node* next_visible(const Node* node)
{
    // Like next_full, but descends only into nodes that show children; it assumes node itself is
    // visible, so its result is the next list row.
    if (shows_children(node))
        return first_child(node);
    for (const Node* at = node; at != nullptr; at = parent_of(at)) {
        if (Node* next = next_sibling(at))
            return next;
    }
    return nullptr;
}

// node must not be null.
Node* last_sibling(Node* node)
{
    while (next_sibling(node) != nullptr)
        node = next_sibling(node);
    return node;
}

// A linear walk from the first sibling; null when node is the first, so callers fall back to the
// parent.
Node* previous_sibling(const TreeData& data, const Node* node)
{
    Node* previous = nullptr;
    for (Node* at = first_of(data, parent_of(node)); at != nullptr && at != node;
         at = next_sibling(at))
        previous = at;
    return previous;
}

// The node at a full-order index, NULL past the end.
Node* node_at_index(const TreeData& data, intptr_t index)
{
    // Full-order indices count collapsed descendants too, unlike rows. Each call walks from the
    // start, so it is linear in index.
    if (index < 0)
        return nullptr;
    Node* node = as_node(data.tree.tr_First);
    for (intptr_t i = 0; node != nullptr && i < index; ++i)
        node = next_full(node);
    return node;
}

// Returns -1 for a pointer that is not in the tree, which in_tree relies on.
intptr_t index_of(const TreeData& data, const Node* wanted)
{
    intptr_t index = 0;
    for (Node* node = as_node(data.tree.tr_First); node != nullptr;
         node = next_full(node), ++index) {
        if (node == wanted)
            return index;
    }
    return -1;
}

// Whether a pointer is a node of the tree; nodes are never followed before this.
bool in_tree(const TreeData& data, const Node* wanted)
{
    // The two cached nodes are accepted without the full walk that index_of makes.
    if (wanted == nullptr)
        return false;
    if (wanted == data.last_inserted || wanted == data.last_parent)
        return true;
    return index_of(data, wanted) >= 0;
}

// The node's own flag does not count; a top-level node always answers true.
bool ancestors_expanded(const Node* node)
{
    for (const Node* at = parent_of(node); at != nullptr; at = parent_of(at)) {
        if (!is_expanded(at))
            return false;
    }
    return true;
}

// The list row of a node: -1 when it is not visible.
int32_t row_of(const TreeData& data, const Node* wanted)
{
    // Checking the ancestors first spares the walk for a hidden node, which could never be reached
    // by next_visible.
    if (!ancestors_expanded(wanted))
        return -1;
    int32_t row = 0;
    for (Node* node = as_node(data.tree.tr_First); node != nullptr;
         node = next_visible(node), ++row) {
        if (node == wanted)
            return row;
    }
    return -1;
}

// Row r is found by r steps of next_visible, the inverse of row_of; a negative row or one past the
// end gives null.
Node* node_at_row(const TreeData& data, intptr_t row)
{
    if (row < 0)
        return nullptr;
    Node* node = as_node(data.tree.tr_First);
    for (intptr_t i = 0; node != nullptr && i < row; ++i)
        node = next_visible(node);
    return node;
}

// The rows that a node's children take when it is expanded. A node that claims to be
// expanded with children but has none loses its expanded flag here.
int32_t rows_below(Node* node)
{
    // Counts every descendant shown when node is expanded, whatever node's own flag. With children
    // C1 (expanded, two leaf children) and C2, the count is 1 + 2 + 1 = 4.
    int32_t count = 0;
    for (Node* child = first_child(node); child != nullptr; child = next_sibling(child)) {
        ++count;
        if (has_children(child) && is_expanded(child)) {
            // The flag is repaired here so that later counts and walks agree with the rows
            // actually shown.
            if (first_child(child) == nullptr)
                child->tgn_Flags &= ~TREENODE_EXPANDED;
            else
                count += rows_below(child);
        }
    }
    return count;
}

// Marks or unmarks node and its whole subtree with TREENODE_COLLAPSING; collapse_node sets it
// around the expand hook's call and clears it afterwards.
void set_mark(Node* node, bool on)
{
    if (on)
        node->tgn_Flags |= TREENODE_COLLAPSING;
    else
        node->tgn_Flags &= ~TREENODE_COLLAPSING;
    for (Node* child = first_child(node); child != nullptr; child = next_sibling(child))
        set_mark(child, on);
}

// ---- Caller's hooks ---------------------------------------------------------------------------

// The built-in compare functions of the list compare entry values: a tree hands them the
// nodes' values, a caller's own compare the nodes.
int32_t compare_nodes(const TreeData& data, int32_t column, uint32_t state, const Node* a,
                      const Node* b)
{
    // The built-in functions are compared by address, so only text_compare and cell_compare
    // receive tgn_Value; any other function gets the node pointers as its two values.
    const ListCompareFunc compare = data.hooks.compare;
    if (compare == osmark::list::text_compare || compare == osmark::list::cell_compare)
        return compare(data.self, column, state, a->tgn_Value, b->tgn_Value, data.user_data);
    return compare(data.self, column, state, reinterpret_cast<uintptr_t>(a),
                   reinterpret_cast<uintptr_t>(b), data.user_data);
}

// Without an expand hook every change is allowed.
int32_t call_expand_hook(const TreeData& data, int32_t action, Node* node)
{
    return data.expand != nullptr ? data.expand(data.self, action, node, data.user_data) : 1;
}

// ---- Rows --------------------------------------------------------------------------------

void insert_row(Object* object, GadgetContext* context, Node* node, int32_t row)
{
    // The entry's value is the node itself; the list's construct hook, tree_construct, keeps it
    // and marks the node with TREENODE_ROW.
    lmInsertSingle message{LM_INSERTSINGLE, context, reinterpret_cast<uintptr_t>(node), row};
    list_method(object, message);
}

// Inserts count visible nodes from first on as rows from row on.
void insert_rows(Object* object, GadgetContext* context, Node* first, int32_t row, int32_t count)
{
    // A node past the visible end also stops the loops below, so fewer than count rows may go in.
    if (count <= 0 || first == nullptr)
        return;
    // Above the limit the rows go in with one LM_INSERTARRAY; below it, or when the array cannot
    // be had, one LM_INSERTSINGLE each.
    if (count > kSingleInsertLimit) {
        std::vector<uintptr_t> items;
        try {
            // One slot more than count for the terminating 0; a failed reserve leaves the capacity
            // short, which sends the insert down the single-row path.
            items.reserve(static_cast<size_t>(count) + 1);
        } catch (const std::bad_alloc&) {
            items.clear();
        }
        if (items.capacity() > static_cast<size_t>(count)) {
            Node* node = first;
            for (int32_t i = 0; i < count && node != nullptr; ++i, node = next_visible(node))
                items.push_back(reinterpret_cast<uintptr_t>(node));
            items.push_back(0);
            // The count passed excludes the terminating 0.
            lmInsertArray message{LM_INSERTARRAY, context, items.data(),
                                  static_cast<intptr_t>(items.size() - 1), row};
            list_method(object, message);
            return;
        }
    }
    // Each row inserted is told on by the list's model: what hears it may close the window
    // (the rows go on without it) or dispose of the tree (nothing more is inserted).
    const NotifyingGadget held(context, object);
    Node* node = first;
    for (int32_t i = 0; i < count && node != nullptr; ++i, node = next_visible(node)) {
        // Row row + i goes to the i-th visible node after first, keeping list row r equal to the
        // r-th visible node.
        insert_row(object, held.context(), node, row + i);
        if (held.gadget_freed())
            return;
    }
}

void remove_rows(Object* object, GadgetContext* context, int32_t row, int32_t count)
{
    // Removes count rows starting at row through the list's own handler.
    lmRemove message{LM_REMOVE, context, row, count};
    list_method(object, message);
}

void redraw_row(Object* object, GadgetContext* context, int32_t row)
{
    // Without a context nothing can be drawn, and row -1 means the node is not shown.
    if (context == nullptr || row < 0)
        return;
    lmRedraw message{LM_REDRAW, context, row, 1};
    list_method(object, message);
}

void set_top(Object* object, GadgetContext* context, int32_t top)
{
    // Goes through DoMethodA, so the tree's set_tree handles it and passes the top on to the list
    // part.
    TagItem tags[] = {{LISTGA_Top, word(top)}, {TagEnd, 0}};
    UpdateMsg message{OM_SET, tags, context, 0};
    DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// Brings an expanded node and as many of its new rows as fit into view.
void scroll_for(Object* object, GadgetContext* context, int32_t row, int32_t count)
{
    // A row outside the view is made visible; otherwise, when the new rows run past the last
    // visible row, the top moves. With top 0, 10 visible rows, row 5 and 8 new rows, 5 + 8 + 1 > 9
    // gives top max(0, 5 - 10 + 8 + 2) = 5; with 12 new rows, more than fit, the expanded row
    // itself becomes the top.
    ListData& list = *osmark::list::list_data(object);
    const int32_t top = list.top;
    const int32_t visible = osmark::list::visible_rows(object, list);
    if (row < top || row > top + visible) {
        lmMakeVisible message{LM_MAKEVISIBLE, context, row, 0};
        list_method(object, message);
    } else if (row != top && row + count + 1 > top + visible - 1) {
        set_top(object, context,
                count > visible - 1 ? row : std::max(0, row - visible + count + 2));
    }
}

// ---- Expansion ----------------------------------------------------------------------------

// The expand hook, and the rows that the list inserts, scrolls to and draws (its model tells
// the list's target), may close the window, and the rows go on without it, or dispose of
// the tree, and nothing more is done.
bool expand_node(Object* object, TreeData& data, GadgetContext* context, Node* node)
{
    const NotifyingGadget held(context, object);
    // The hook is asked before any flag changes, so a refusal leaves the node as it was.
    const bool allowed = call_expand_hook(data, TREEEXPAND_OPEN, node) != 0;
    if (held.gadget_freed() || !allowed)
        return false;
    // row_of and rows_below do not look at the node's own flag, so both can be taken before it is
    // set.
    const int32_t row = row_of(data, node);
    // Children of a hidden node get no rows, so nothing is counted for them.
    const int32_t count = ancestors_expanded(node) ? rows_below(node) : 0;
    node->tgn_Flags |= TREENODE_EXPANDED;
    // A node that is not shown has no row to insert after, to scroll to or to redraw.
    if (row < 0)
        return true;
    // The children's rows follow the node's own row, as they are the next visible nodes once it is
    // expanded.
    insert_rows(object, held.context(), first_child(node), row + 1, count);
    if (held.gadget_freed())
        return true;
    scroll_for(object, held.context(), row, count);
    if (held.gadget_freed())
        return true;
    redraw_row(object, held.context(), row);
    return true;
}

void collapse_node(Object* object, TreeData& data, GadgetContext* context, Node* node)
{
    // The row and the count are taken while the node is still expanded, since its descendants'
    // rows are about to go.
    const int32_t row = row_of(data, node);
    int32_t count = 0;
    if (ancestors_expanded(node)) {
        // The mark lets the expand hook see which nodes are going out of view.
        set_mark(node, true);
        count = rows_below(node);
    }
    const NotifyingGadget held(context, object);
    const bool allowed = call_expand_hook(data, TREEEXPAND_CLOSE, node) != 0;
    if (held.gadget_freed())
        return;
    // On refusal the flag and rows stay, and only the mark is taken off again.
    if (allowed) {
        node->tgn_Flags &= ~TREENODE_EXPANDED;
        if (row >= 0 && count > 0)
            remove_rows(object, held.context(), row + 1, count);
        if (held.gadget_freed())
            return;
        redraw_row(object, held.context(), row);
        if (held.gadget_freed())
            return;
    }
    set_mark(node, false);
}

// Without a context nothing is told; the message carries the parent and the node whose state may
// have changed.
void tell_changed(Object* object, GadgetContext* context, Node* node)
{
    if (context == nullptr)
        return;
    tmExpanded message{TM_EXPANDED, context, parent_of(node), node, 0};
    DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// A null result pointer, as the recursion passes for ancestors, makes this a no-op.
void write_result(intptr_t* result, intptr_t value)
{
    if (result != nullptr)
        *result = value;
}

// Expands a node after its collapsed ancestors, outermost first; each reports its change.
void open_node(Object* object, TreeData& data, GadgetContext* context, Node* node, intptr_t* result)
{
    // Recursion opens the outermost collapsed ancestor first, so each node's rows are inserted
    // below a row that already exists; ancestors get no result pointer, so only the asked node's
    // outcome is written.
    const NotifyingGadget held(context, object);
    if (Node* parent = parent_of(node); parent != nullptr && !is_expanded(parent)) {
        open_node(object, data, context, parent, nullptr);
        if (held.gadget_freed())
            return;
    }
    // An already expanded node is left alone: nothing is written to result and nothing is told.
    if (is_expanded(node))
        return;
    expand_node(object, data, held.context(), node);
    if (held.gadget_freed())
        return;
    // 0 when the expand hook refused, 1 when the node opened.
    write_result(result, is_expanded(node) ? 1 : 0);
    tell_changed(object, held.context(), node);
}

// A collapsed node is left alone and its result is not written.
void close_node(Object* object, TreeData& data, GadgetContext* context, Node* node,
                intptr_t* result)
{
    if (!is_expanded(node))
        return;
    const NotifyingGadget held(context, object);
    collapse_node(object, data, context, node);
    if (held.gadget_freed())
        return;
    write_result(result, is_expanded(node) ? 1 : 0);
    tell_changed(object, held.context(), node);
}

// Every node from first up to (not including) end in full order, while step answers true.
template <typename Step>
void for_each_in(Node* first, const Node* end, Step step)
{
    // Stops at end, at the tree's end or as soon as step answers false, which the callers do once
    // the tree has been disposed of.
    for (Node* node = first; node != nullptr && node != end;) {
        Node* next = next_full(node);
        if (!step(node))
            return;
        node = next;
    }
}

// The node after a node's last descendant in full order.
const Node* after_subtree(const Node* node)
{
    // The same climb as next_full without descending first; null when the subtree runs to the end
    // of the tree.
    for (const Node* at = node; at != nullptr; at = parent_of(at)) {
        if (Node* next = next_sibling(at))
            return next;
    }
    return nullptr;
}

// The node comes from the pointer, checked with in_tree, or else from the full-order index; when
// neither gives one, 1 is returned and nothing happens, even for the all actions.
uintptr_t expand_method(Object* object, TreeData& data, tmExpand& message)
{
    Node* node = message.tmx_Node;
    if (node == nullptr)
        node = node_at_index(data, message.tmx_Index);
    else if (!in_tree(data, node))
        node = nullptr;
    if (node == nullptr)
        return 1;
    GadgetContext* context = message.tm_Context;
    const intptr_t action = message.tmx_Action;
    // Each node's expand hook and rows may close the window (the rest goes on without it)
    // or dispose of the tree (the rest is not done).
    const NotifyingGadget held(context, object);
    auto expand_if_closed = [&](Node* each) {
        if (has_children(each) && !is_expanded(each))
            expand_node(object, data, held.context(), each);
        return !held.gadget_freed();
    };
    auto collapse_if_open = [&](Node* each) {
        if (is_expanded(each))
            collapse_node(object, data, held.context(), each);
        return !held.gadget_freed();
    };
    // The all actions go over the whole tree whatever the node; the result is not written.
    if (action == TREEACT_EXPANDALL) {
        for_each_in(as_node(data.tree.tr_First), nullptr, expand_if_closed);
        return 0;
    }
    if (action == TREEACT_COLLAPSEALL) {
        for_each_in(as_node(data.tree.tr_First), nullptr, collapse_if_open);
        return 0;
    }
    // A node without children cannot change, so the result is -1.
    if (!has_children(node)) {
        write_result(message.tmx_Result, -1);
        return 0;
    }
    switch (action) {
    case TREEACT_EXPAND:
        open_node(object, data, context, node, message.tmx_Result);
        break;
    case TREEACT_COLLAPSE:
        close_node(object, data, context, node, message.tmx_Result);
        break;
    case TREEACT_TOGGLE:
        if (is_expanded(node))
            close_node(object, data, context, node, message.tmx_Result);
        else
            open_node(object, data, context, node, message.tmx_Result);
        break;
    // Descendants are expanded first while the node is collapsed: they are hidden, so they get no
    // rows of their own; open_node then inserts them all under the node in one count from
    // rows_below.
    case TREEACT_EXPANDDEEP:
        if (Node* child = first_child(node))
            for_each_in(child, after_subtree(node), expand_if_closed);
        if (!held.gadget_freed())
            open_node(object, data, held.context(), node, message.tmx_Result);
        break;
    // Descendants collapse first, removing their own rows where shown, and the node last.
    case TREEACT_COLLAPSEDEEP:
        if (Node* child = first_child(node))
            for_each_in(child, after_subtree(node), collapse_if_open);
        if (!held.gadget_freed())
            close_node(object, data, held.context(), node, message.tmx_Result);
        break;
    default:
        // Any other action only reports whether the node is expanded.
        write_result(message.tmx_Result, is_expanded(node) ? 1 : 0);
        break;
    }
    return 0;
}

// ---- Insertion and removal -------------------------------------------------------------------

int32_t sort_column(Object* object)
{
    // Asks the list part, which keeps the sort column; that column is handed on to the compare
    // function.
    uintptr_t column = 0;
    GetAttrMsg get{OM_GET, LISTGA_SortColumn, &column};
    list_method(object, get);
    return static_cast<int32_t>(static_cast<intptr_t>(column));
}

// The node goes before the first sibling that compares greater, so among equal ones it comes last.
// Siblings 1, 3, 3, 5 and a new 3: 5 is the first greater, so the node goes after the second 3.
// With no compare function or no greater sibling, it goes last.
void place_sorted(Object* object, TreeData& data, Node* parent, Node* node)
{
    TreeNode* parent_link = parent != nullptr ? &parent->tgn_Node : nullptr;
    Node* before = nullptr;
    if (data.hooks.compare != nullptr) {
        const int32_t column = sort_column(object);
        Node* previous = nullptr;
        for (Node* at = first_of(data, parent); at != nullptr; at = next_sibling(at)) {
            if (compare_nodes(data, column, 0, at, node) > 0) {
                before = at;
                break;
            }
            previous = at;
        }
        if (before != nullptr) {
            const uintptr_t where = previous != nullptr ? reinterpret_cast<uintptr_t>(previous)
                                                        : static_cast<uintptr_t>(TreeNodeFirst);
            InsertTreeNode(&data.tree, parent_link, &node->tgn_Node, where);
            return;
        }
    }
    InsertTreeNode(&data.tree, parent_link, &node->tgn_Node, TreeNodeLast);
}

// position is TREEPOS_FIRST, TREEPOS_LAST, TREEPOS_SORTED or a node of the tree to insert after; a
// parent or after-node that is not in the tree gives 0 with nothing made. On success the new node
// is returned.
uintptr_t insert_method(Object* object, TreeData& data, const tmInsert& message)
{
    Node* parent = message.tmi_Parent;
    const uintptr_t position = message.tmi_Position;
    if (parent != nullptr && !in_tree(data, parent))
        return 0;
    const bool place =
        position == TREEPOS_FIRST || position == TREEPOS_LAST || position == TREEPOS_SORTED;
    if (!place && !in_tree(data, reinterpret_cast<Node*>(position)))
        return 0;
    auto* node = static_cast<Node*>(AllocVecPooled(data.pool, sizeof(Node)));
    if (node == nullptr)
        return 0;
    // With a construct hook the caller's item is turned into the node's value; without one the
    // item itself is kept.
    const uintptr_t value =
        data.hooks.construct != nullptr
            ? data.hooks.construct(object, data.pool, message.tmi_Item, data.user_data)
            : message.tmi_Item;
    *node = Node{{nullptr, nullptr, nullptr},
                 value,
                 static_cast<uint32_t>(message.tmi_Flags) & kCallerFlags,
                 parent != nullptr ? parent->tgn_Depth + 1 : 0};
    TreeNode* parent_link = parent != nullptr ? &parent->tgn_Node : nullptr;
    // The parent is marked as having children even while collapsed, so its knob shows.
    if (parent != nullptr)
        parent->tgn_Flags |= TREENODE_CHILDREN;
    auto* after = reinterpret_cast<Node*>(position);
    if (position == TREEPOS_SORTED) {
        place_sorted(object, data, parent, node);
    } else if (!place && after == data.last_inserted && parent_of(after) == parent) {
        // Appending after the node just inserted needs no search for the sibling.
        node->tgn_Node.tn_Parent = parent_link;
        node->tgn_Node.tn_NextSibling = after->tgn_Node.tn_NextSibling;
        after->tgn_Node.tn_NextSibling = &node->tgn_Node;
    } else {
        InsertTreeNode(&data.tree, parent_link, &node->tgn_Node, position);
    }
    data.last_inserted = node;
    data.last_parent = parent;
    // row_of also checks the further ancestors, so a node under an expanded but hidden parent gets
    // no row.
    if (parent == nullptr || is_expanded(parent)) {
        const int32_t row = row_of(data, node);
        if (row >= 0)
            insert_row(object, message.tm_Context, node, row);
    }
    return reinterpret_cast<uintptr_t>(node);
}

// False when the tree was disposed of meanwhile: the list's model tells the new count to the
// list's target, the caller's, which may do it (or close the window: the rows go on
// without it).
bool remove_node(Object* object, TreeData& data, GadgetContext* context, Node* node)
{
    // Children go first, so every row is removed before the node holding it leaves the tree and
    // row_of can still find it.
    const NotifyingGadget held(context, object);
    while (Node* child = first_child(node)) {
        if (!remove_node(object, data, held.context(), child))
            return false;
    }
    // TREENODE_ROW is set by tree_construct when the list makes an entry for the node and cleared
    // by tree_destruct, so a node without it has no row to remove, as after clear_tree's LM_CLEAR.
    if ((node->tgn_Flags & TREENODE_ROW) != 0) {
        const int32_t row = row_of(data, node);
        if (row >= 0)
            remove_rows(object, held.context(), row, 1);
        if (held.gadget_freed())
            return false;
    }
    // The node is unlinked before the caller's destruct hook sees its value, and freed only after
    // it.
    RemoveTreeNode(&data.tree, &node->tgn_Node);
    if (data.hooks.destruct != nullptr)
        data.hooks.destruct(object, data.pool, node->tgn_Value, data.user_data);
    // The cached pointers must not outlive the node, or in_tree and tree_render would follow freed
    // memory.
    if (data.last_inserted == node)
        data.last_inserted = nullptr;
    if (data.last_parent == node)
        data.last_parent = nullptr;
    if (data.current == node)
        data.current = nullptr;
    FreeVecPooled(data.pool, node);
    return true;
}

// By index, the node found (perhaps null) is written back into the message; a pointer not in the
// tree removes nothing. The answer is always 0.
uintptr_t remove_method(Object* object, TreeData& data, tmRemove& message)
{
    Node* node = message.tmr_Node;
    if (node == nullptr) {
        node = node_at_index(data, message.tmr_Index);
        message.tmr_Node = node;
    } else if (!in_tree(data, node)) {
        return 0;
    }
    if (node != nullptr)
        remove_node(object, data, message.tm_Context, node);
    return 0;
}

// An empty tree does nothing and sends no LM_CLEAR. The rows go first in one LM_CLEAR; the nodes
// then have no rows left, so remove_node removes only them, with no context to draw into.
uintptr_t clear_tree(Object* object, TreeData& data, GadgetContext* context)
{
    if (data.tree.tr_First == nullptr)
        return 0;
    // The list's model tells its target of the rows cleared: the caller's, which may dispose
    // of the tree.
    const NotifyingGadget held(nullptr, object);
    lmContext clear{LM_CLEAR, context};
    list_method(object, clear);
    if (held.gadget_freed())
        return 0;
    while (Node* node = as_node(data.tree.tr_First)) {
        if (!remove_node(object, data, nullptr, node))
            return 0;
    }
    data.last_inserted = nullptr;
    data.last_parent = nullptr;
    return 0;
}

// ---- Navigation ----------------------------------------------------------------------------

// The last node in full order below a node (the node itself without children); with
// visible_only, descending only into expanded nodes.
Node* last_descendant(Node* node, bool visible_only)
{
    // Without visible_only the descent ignores expansion, giving the node just before the next one
    // in full order.
    while (first_child(node) != nullptr && (!visible_only || is_expanded(node)))
        node = last_sibling(first_child(node));
    return node;
}

// The previous node is the previous sibling's last descendant or else the parent: before B, whose
// previous sibling A has last child A2, comes A2. The visible modes give null when the parent is
// collapsed, as node then has no row to step from.
Node* step_from(const TreeData& data, Node* node, intptr_t mode)
{
    Node* parent = parent_of(node);
    switch (mode) {
    case TREENODE_PREVVISIBLE:
    case TREENODE_PREVFULL: {
        const bool visible_only = mode == TREENODE_PREVVISIBLE;
        if (visible_only && parent != nullptr && !is_expanded(parent))
            return nullptr;
        Node* previous = previous_sibling(data, node);
        return previous != nullptr ? last_descendant(previous, visible_only) : parent;
    }
    case TREENODE_NEXTVISIBLE:
        if (parent != nullptr && !is_expanded(parent))
            return nullptr;
        return next_visible(node);
    case TREENODE_NEXTFULL:
        return next_full(node);
    default:
        return nullptr;
    }
}

// tmg_Node is read as the start, cleared and then written, so it ends null when nothing is found.
// A mode of 0 or more is a full-order index; a negative mode between TREENODE_PREVVISIBLE and
// TREENODE_NEXTFULL steps from a start that must be in the tree.
uintptr_t get_node_method(const TreeData& data, const tmGetNode& message)
{
    if (message.tmg_Node == nullptr)
        return 0;
    Node* start = *message.tmg_Node;
    *message.tmg_Node = nullptr;
    const intptr_t mode = message.tmg_Mode;
    if (mode >= 0)
        *message.tmg_Node = node_at_index(data, mode);
    else if (mode >= TREENODE_PREVVISIBLE && mode <= TREENODE_NEXTFULL && in_tree(data, start))
        *message.tmg_Node = step_from(data, start, mode);
    return 0;
}

// Writes -1 for a node that is not in the tree; 1 means there was nowhere to write.
uintptr_t index_method(const TreeData& data, const tmIndex& message)
{
    if (message.tmn_Index == nullptr)
        return 1;
    *message.tmn_Index = index_of(data, message.tmn_Node);
    return 0;
}

// ---- Sorting -------------------------------------------------------------------------------

// The compare context of a sort, which the compare function of QSort cannot be handed:
// process-wide, so sorts do not nest. GUI thread only (gui/gui_thread.h), where tree
// gadgets run.
struct SortContext {
    // Set only for the length of one sort_siblings call and reset after it.
    const TreeData* data;
    int32_t column;
    uint32_t state;
};
SortContext& tree_sort()
{
    constinit static SortContext context{};
    return context;
}

// QSort sorts an array of node pointers, so a and b point to pointers.
int32_t compare_sorted(const void* a, const void* b)
{
    const SortContext& sort = tree_sort();
    return compare_nodes(*sort.data, sort.column, sort.state, *static_cast<Node* const*>(a),
                         *static_cast<Node* const*>(b));
}

// Reorders the children of parent (the top level for NULL), their child lists first when
// the state asks for it.
void sort_siblings(TreeData& data, Node* parent, bool deep)
{
    // With deep, each child list is sorted before its parent's level is collected; the recursion
    // shares the one sort context.
    std::vector<Node*> siblings;
    for (Node* at = first_of(data, parent); at != nullptr; at = next_sibling(at)) {
        if (deep && first_child(at) != nullptr)
            sort_siblings(data, at, true);
        siblings.push_back(at);
    }
    // Fewer than two siblings keep their order, though deep sorting below them has already
    // happened.
    if (siblings.size() < 2)
        return;
    QSort(siblings.data(), static_cast<int32_t>(siblings.size()), sizeof(Node*), compare_sorted);
    TreeNode* parent_link = parent != nullptr ? &parent->tgn_Node : nullptr;
    // All siblings are unlinked, then put back at the front in reverse: sorted A, B, C go in as C,
    // then B before it, then A, leaving A, B, C.
    for (Node* sibling : siblings)
        RemoveTreeNode(&data.tree, &sibling->tgn_Node);
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it)
        InsertTreeNode(&data.tree, parent_link, &(*it)->tgn_Node, TreeNodeFirst);
}

// The rows of the children of parent and their visible descendants: the first row and
// the count; count 0 when they are not shown.
std::pair<int32_t, int32_t> rows_of_children(const TreeData& data, Node* parent)
{
    // Count is the siblings plus every descendant they show: two top nodes, the first expanded
    // with three leaves, give 2 + 3 = 5 rows from row 0.
    Node* first = first_of(data, parent);
    if (first == nullptr || (parent != nullptr && !is_expanded(parent)))
        return {-1, 0};
    const int32_t row = row_of(data, first);
    if (row < 0)
        return {-1, 0};
    int32_t count = 0;
    for (Node* at = first; at != nullptr; at = next_sibling(at))
        count += 1 + (shows_children(at) ? rows_below(at) : 0);
    return {row, count};
}

// Without a compare function nothing is sorted. TREESORT_ALL sorts the top level deeply; a node
// with children sorts its children; a leaf sorts the top level only when it is the first top-level
// node, and otherwise nothing happens.
uintptr_t sort_method(Object* object, TreeData& data, const tmSort& message)
{
    if (data.hooks.compare == nullptr)
        return 0;
    Node* node = message.tms_Node;
    const bool whole = reinterpret_cast<uintptr_t>(node) == TREESORT_ALL;
    if (!whole) {
        if (node == nullptr)
            node = node_at_index(data, message.tms_Index);
        else if (!in_tree(data, node))
            node = nullptr;
        if (node == nullptr)
            return 1;
    }
    Node* parent = nullptr;
    uint32_t state = static_cast<uint32_t>(message.tms_State);
    if (whole)
        state |= TREESORT_DEEP;
    else if (first_child(node) != nullptr)
        parent = node;
    else if (node != as_node(data.tree.tr_First))
        return 0;
    // The rows of the siblings are taken out and put back in the new order, with the
    // marks they had.
    const auto [row, count] = rows_of_children(data, parent);
    // Each shown row's list flags are saved by node, since the rows come back in another order.
    std::unordered_map<const Node*, uint32_t> entry_flags;
    ListData& list = *osmark::list::list_data(object);
    // The bounds keep row -1 and rows past the list's entries out.
    for (int32_t i = row; i >= 0 && i < row + count && i < list.entry_count; ++i)
        entry_flags[reinterpret_cast<const Node*>(list.entries[i]->le_Value)] =
            list.entries[i]->le_Flags;
    // The list's model tells its target of the rows taken out and put back: the caller's,
    // which may close the window or dispose of the tree.
    const NotifyingGadget held(message.tm_Context, object);
    // The rows go out before the nodes move, while row and count still describe them.
    if (count > 0)
        remove_rows(object, message.tm_Context, row, count);
    if (held.gadget_freed())
        return 0;
    // QSort's compare function cannot take a context, so the process-wide one is set just for this
    // sort and cleared right after.
    tree_sort() = SortContext{&data, static_cast<int32_t>(message.tms_DataColumn), state};
    sort_siblings(data, parent, (state & TREESORT_DEEP) != 0);
    tree_sort() = SortContext{};
    if (count > 0) {
        // The rows go back from the first sibling in the new order, as many as were taken out.
        insert_rows(object, held.context(), first_of(data, parent), row, count);
        for (int32_t i = row; i < row + count && !held.gadget_freed() && i < list.entry_count;
             ++i) {
            const auto found =
                entry_flags.find(reinterpret_cast<const Node*>(list.entries[i]->le_Value));
            // Only rows that had flags are given them back and redrawn; the others were made fresh
            // with no flags.
            if (found != entry_flags.end() && found->second != 0) {
                list.entries[i]->le_Flags = found->second;
                redraw_row(object, held.context(), i);
            }
        }
    }
    return 0;
}

// The list's own sort message (a title click): the whole tree by that column, which the
// list then shows as its sort column.
uintptr_t sort_by_title(Object* object, TreeData& data, const lmSort& message)
{
    // The whole tree is sorted by the clicked column; tms_Index is unused since the node is
    // TREESORT_ALL.
    const tmSort sort{TM_SORT, message.lm_Context,     reinterpret_cast<Node*>(TREESORT_ALL),
                      0,       message.lms_DataColumn, message.lms_State};
    const uintptr_t result = sort_method(object, data, sort);
    TagItem tags[] = {{LISTGA_SortColumn, word(message.lms_DataColumn)},
                      {LISTGA_SortState, message.lms_State & LISTCOL_SORTMASK},
                      {TagEnd, 0}};
    // The set goes straight to the list part, so the list shows the clicked column as sorted
    // without passing set_tree.
    UpdateMsg set{OM_SET, tags, nullptr, 0};
    list_method(object, set);
    return result;
}

// ---- Edit ------------------------------------------------------------------------------------

uintptr_t edit_method(Object* object, TreeData& data, const lmEdit& message)
{
    // Rows are visible nodes, so the edited row maps to its node. Only for the tree column is the
    // editing area's left edge moved past the indentation: depth 1 with an 18 pixel offset and
    // step moves it 36 pixels right.
    const ListData& list = *osmark::list::list_data(object);
    const intptr_t column = message.lme_Column;
    Node* node = node_at_row(data, message.lme_Entry);
    lmEdit adjusted = message;
    RectangleBox inset{};
    if (node != nullptr && column >= 0 && column < list.column_count &&
        list.cells[column].lce_DataColumn == data.tree_column) {
        if (message.lme_Inset != nullptr)
            inset = *message.lme_Inset;
        inset.x0 += data.text_offset + data.indent_step * node->tgn_Depth;
        adjusted.lme_Inset = &inset;
    }
    return list_method(object, adjusted);
}

// ---- The hooks in the list part ----------------------------------------------------------------

uintptr_t tree_construct(Object*, Pool*, uintptr_t item, uintptr_t)
{
    // The entry's value is the node pointer itself; marking it lets remove_node know a row exists.
    reinterpret_cast<Node*>(item)->tgn_Flags |= TREENODE_ROW;
    return item;
}

void tree_destruct(Object*, Pool*, uintptr_t value, uintptr_t)
{
    reinterpret_cast<Node*>(value)->tgn_Flags &= ~TREENODE_ROW;
}

// The caller's columns hook is handed the node pointer; without one, column 0 shows the node's
// value. The node is recorded for tree_render, which reads data.current as the node being drawn.
void tree_columns(Object* object, uintptr_t value, uintptr_t* values, uintptr_t user_data)
{
    TreeData& data = *data_of_hook(user_data);
    auto* node = reinterpret_cast<Node*>(value);
    if (data.hooks.columns != nullptr)
        data.hooks.columns(object, value, values, data.user_data);
    else
        values[0] = node->tgn_Value;
    data.current = node;
}

// Installed only when the caller has a measure hook, so the call here always has one.
void tree_measure(Object* object, ListRenderInfo* info, ListCell* cells, uintptr_t user_data,
                  ListCellSize* size)
{
    const TreeData& data = *data_of_hook(user_data);
    if (data.hooks.measure != nullptr)
        data.hooks.measure(object, info, cells, data.user_data, size);
}

// A knob needs children; top-level nodes follow TREEF_TOPKNOBS and deeper ones TREEF_KNOBS.
bool has_knob(const TreeData& data, const Node* node)
{
    if (!has_children(node))
        return false;
    return (data.flags & (node->tgn_Depth == 0 ? TREEF_TOPKNOBS : TREEF_KNOBS)) != 0;
}

// Top-level nodes follow TREEF_TOPLINES, deeper ones TREEF_LINES.
bool draws_connector(const TreeData& data, const Node* node)
{
    return (data.flags & (node->tgn_Depth == 0 ? TREEF_TOPLINES : TREEF_LINES)) != 0;
}

void line(RastPort* port, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    Move(port, x0, y0);
    Draw(port, x1, y1);
}

// The dotted lines and the knob of a node into its indentation area.
void draw_lines(const TreeData& data, const ListRenderInfo& info, const Node* node,
                const RectangleBox& area)
{
    // The area's right edge is where the text starts. The node's vertical line and knob centre lie
    // 10 pixels left of it, each ancestor's line one indent_step further left: at depth 2 with an
    // 18 pixel step and offset, the lines fall at left + 44, + 26 and + 8.
    RastPort* port = info.lri_RPort;
    const int32_t left = area.x0;
    const int32_t top = area.y0;
    const int32_t right = area.x1;
    const int32_t bottom = area.y1;
    if (port == nullptr || right <= left)
        return;
    const int32_t middle = (top + bottom) / 2;
    const bool knob = has_knob(data, node);
    SetDrMd(port, DrawModeTransparent);
    // The background is filled unless a pattern without a pattern colour covers it; a pattern is
    // then laid over the area.
    if (info.lri_Pattern == nullptr || info.lri_PatternColour != ColourNone)
        RectFill(port, &area, info.lri_Pens[LISTPEN_BACK]);
    if (info.lri_Pattern != nullptr)
        BltPatternPt(port, info.lri_Pattern, &area, info.lri_PatternColour, 0, info.lri_PatternX,
                     info.lri_PatternY);
    // The pattern applies to the connector lines only and is reset before the knob is drawn.
    SetDrPt(port, 0xAAAAAAAAu);
    SetAPen(port, data.line_pen);
    SetBPen(port, info.lri_Pens[LISTPEN_BACK]);
    int32_t x = right - 10;
    if (draws_connector(data, node)) {
        line(port, right, middle, knob ? right - 6 : right - 10, middle);
        // A last sibling's line stops at the middle, ending the branch; otherwise it runs on to
        // the bottom, with a gap left for the knob.
        if (next_sibling(node) == nullptr) {
            line(port, x, top, x, knob ? middle - 4 : middle + 1);
        } else if (knob) {
            line(port, x, top, x, middle - 4);
            line(port, x, middle + 4, x, bottom);
        } else {
            line(port, x, top, x, bottom);
        }
    }
    x -= data.indent_step;
    for (const Node* ancestor = parent_of(node); ancestor != nullptr && x >= left;
         ancestor = parent_of(ancestor), x -= data.indent_step) {
        // An ancestor's line continues through this row only when the ancestor has a later sibling
        // below.
        if (next_sibling(ancestor) != nullptr && draws_connector(data, ancestor))
            line(port, x, top, x, bottom);
    }
    SetDrPt(port, 0xFFFFFFFFu);
    if (!knob)
        return;
    // The knob's outline, a box 8 pixels square centred on right - 10.
    const int32_t outline[] = {right - 14, middle - 4, right - 6,  middle - 4, right - 6,
                               middle + 4, right - 14, middle + 4, right - 14, middle - 4};
    DrawPoly(port, 5, outline);
    SetAPen(port, 0);
    // The horizontal bar always shows; the vertical one turns it into a plus for a collapsed node.
    line(port, right - 12, middle, right - 7, middle);
    if (!is_expanded(node))
        line(port, right - 10, middle - 2, right - 10, middle + 3);
}

// Without a caller's render hook nothing is drawn. The tree column is looked for only among the
// columns being drawn; without it or without a current node, the caller draws the row unchanged.
void tree_render(Object* object, ListRenderInfo* info, ListCell* cells, uintptr_t user_data)
{
    TreeData& data = *data_of_hook(user_data);
    if (data.hooks.render == nullptr)
        return;
    ListCell* cell = nullptr;
    const int32_t end = std::min(info->lri_FirstColumn + info->lri_ColumnCount,
                                 osmark::list::list_data(object)->column_count);
    for (int32_t i = std::max(info->lri_FirstColumn, 0); i < end; ++i) {
        if (cells[i].lce_DataColumn == data.tree_column) {
            cell = &cells[i];
            break;
        }
    }
    const Node* node = data.current;
    if (cell == nullptr || node == nullptr) {
        data.hooks.render(object, info, cells, data.user_data);
        return;
    }
    // lce_Extra bit 0x1 tells the caller's render hook the node has children, 0x2 that it is
    // expanded.
    if (has_children(node))
        cell->lce_Extra |= 0x1;
    if (is_expanded(node))
        cell->lce_Extra |= 0x2;
    const RectangleBox area{cell->lce_Left, cell->lce_Top,
                            cell->lce_Left + data.indent_step * node->tgn_Depth + data.text_offset,
                            cell->lce_Bottom};
    draw_lines(data, *info, node, area);
    const int32_t left = cell->lce_Left;
    // The caller's hook draws from the end of the indentation; the cell's left edge is put back
    // afterwards unless the tree was disposed of.
    cell->lce_Left = area.x1;
    // The caller's hook may dispose of the tree, and its cells with it.
    const NotifyingGadget held(nullptr, object);
    data.hooks.render(object, info, cells, data.user_data);
    if (!held.gadget_freed())
        cell->lce_Left = left;
}

// The context of the input's window, drawing into the window's current port.
GadgetContext context_of_input(const IDCMPMsg* input)
{
    // An input without a window gives an empty context, which toggle turns into no context at all.
    Window* window = input != nullptr ? input->im_Window : nullptr;
    if (window == nullptr)
        return GadgetContext{};
    GadgetContext context = osmark::windows::context_of(window);
    context.gc_RPort = window->win_RPort;
    return context;
}

// Goes through DoMethodA, so subclasses see TM_EXPAND too; no result is asked for.
void toggle(Object* object, Node* node, const IDCMPMsg* input)
{
    GadgetContext context = context_of_input(input);
    tmExpand message{TM_EXPAND,      context.gc_Window != nullptr ? &context : nullptr,
                     node,           0,
                     TREEACT_TOGGLE, nullptr};
    DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// A press in the tree column left of the text is taken here: on a knob (within kKnobReach of its
// centre both ways) the node toggles, and either way -1 is returned without the caller's hook. A
// left press on a node's text that repeats the last one in row and column within the double-click
// time toggles the node, then goes on to the caller's hook, which answers or else 1.
int32_t tree_select(Object* object, int32_t row, int32_t column, IDCMPMsg* input,
                    uintptr_t user_data)
{
    TreeData& data = *data_of_hook(user_data);
    const uint32_t last_time = data.click_time;
    const int32_t last_row = data.click_row;
    const int32_t last_column = data.click_column;
    data.click_time = 0;
    data.click_row = -1;
    data.click_column = -1;
    const bool press =
        input != nullptr && input->im_Class == IDCMP_MouseButton &&
        (input->im_Code == MOUSECODE_LEFTDOWN || input->im_Code == MOUSECODE_RIGHTDOWN);
    if (press) {
        intptr_t entry = -1;
        intptr_t display_column = -1;
        intptr_t data_column = -1;
        RectangleBox box{};
        lmEntryAtPoint at{LM_ENTRYATPOINT, nullptr, input->im_MouseX, input->im_MouseY, &entry,
                          &display_column, &box,    &data_column};
        list_method(object, at);
        if (data_column == data.tree_column) {
            Node* node = node_at_row(data, entry);
            if (node == nullptr)
                return -1;
            // right is where the node's text starts; the knob centre is 10 pixels left of it, as
            // draw_lines places it.
            const int32_t right = box.x0 + data.indent_step * node->tgn_Depth + data.text_offset;
            if (input->im_MouseX < right) {
                const int32_t middle = (box.y0 + box.y1) / 2;
                if (has_children(node) && std::abs(input->im_MouseX - (right - 10)) <= kKnobReach &&
                    std::abs(input->im_MouseY - middle) <= kKnobReach)
                    toggle(object, node, input);
                return -1;
            }
            if (input->im_Code == MOUSECODE_LEFTDOWN) {
                // The press time in milliseconds, split again into seconds and milliseconds for
                // DoubleClick.
                const uint32_t now = input->im_Seconds * 1000 + input->im_Milliseconds;
                data.click_time = now;
                data.click_row = static_cast<int32_t>(entry);
                data.click_column = static_cast<int32_t>(display_column);
                if (last_row == entry && last_column == display_column && has_children(node) &&
                    DoubleClick(last_time / 1000, last_time % 1000, input->im_Seconds,
                                input->im_Milliseconds) != 0) {
                    // The expand hook and the rows may dispose of the tree.
                    const NotifyingGadget held(nullptr, object);
                    toggle(object, node, input);
                    if (held.gadget_freed())
                        return -1;
                }
            }
        }
    }
    if (data.hooks.select != nullptr)
        return data.hooks.select(object, row, column, input, data.user_data);
    return 1;
}

// ---- Hook resolution -----------------------------------------------------------------------

// A caller's hook value: -1 and -2 pick the list's text and cell functions.
template <typename Func>
Func resolved(uintptr_t value, Func text, Func cell)
{
    // Any other value is taken as the function's address, including 0 for none.
    if (value == LIST_HOOK_TEXT)
        return text;
    if (value == LIST_HOOK_CELL)
        return cell;
    return reinterpret_cast<Func>(value);
}

// Takes a hook attribute into the caller's hooks; false for another tag.
[[nodiscard]] bool store_hook(ListHooks& hooks, Tag tag, uintptr_t value)
{
    using namespace osmark::list;
    // The columns hook has no built-in sets, so LIST_HOOK_TEXT and LIST_HOOK_CELL give null there;
    // popup, mark, select and edit are taken as given.
    switch (tag) {
    case LISTGA_CompareHook:
        hooks.compare = resolved<ListCompareFunc>(value, text_compare, cell_compare);
        return true;
    case LISTGA_ConstructHook:
        hooks.construct = resolved<ListConstructFunc>(value, text_construct, cell_construct);
        return true;
    case LISTGA_DestructHook:
        hooks.destruct = resolved<ListDestructFunc>(value, text_destruct, cell_destruct);
        return true;
    case LISTGA_ColumnsHook:
        hooks.columns = resolved<ListColumnsFunc>(value, nullptr, nullptr);
        return true;
    case LISTGA_RenderHook:
        hooks.render = resolved<ListRenderFunc>(value, text_render, cell_render);
        return true;
    case LISTGA_MeasureHook:
        hooks.measure = resolved<ListMeasureFunc>(value, text_measure, cell_measure);
        return true;
    case LISTGA_PopupHook:
        hooks.popup = reinterpret_cast<ListPopupFunc>(value);
        return true;
    case LISTGA_MarkHook:
        hooks.mark = reinterpret_cast<ListMarkFunc>(value);
        return true;
    case LISTGA_SelectHook:
        hooks.select = reinterpret_cast<ListSelectFunc>(value);
        return true;
    case LISTGA_EditHook:
        hooks.edit = reinterpret_cast<ListEditFunc>(value);
        return true;
    default:
        return false;
    }
}

// The list part runs with the tree's hooks, whatever the caller's are.
void install_own_hooks(Object* object, TreeData& data)
{
    // The list part keeps no compare function of its own, and its measure hook is set only when
    // the caller has one, since tree_measure does nothing else.
    ListData& list = *osmark::list::list_data(object);
    list.hooks = ListHooks{nullptr,       tree_construct,
                           tree_destruct, tree_columns,
                           tree_render,   nullptr,
                           nullptr,       tree_select,
                           nullptr,       data.hooks.measure != nullptr ? tree_measure : nullptr};
    // The list hands this back to each tree hook, which finds the caller's hooks through it.
    list.user_data = reinterpret_cast<uintptr_t>(&data);
}

// ---- Attributes ----------------------------------------------------------------------------

constexpr Tag kHookTags[] = {LISTGA_CompareHook,
                             LISTGA_ConstructHook,
                             LISTGA_DestructHook,
                             LISTGA_ColumnsHook,
                             LISTGA_RenderHook,
                             LISTGA_PopupHook,
                             LISTGA_MarkHook,
                             LISTGA_SelectHook,
                             LISTGA_EditHook,
                             LISTGA_MeasureHook,
                             TagEnd};
// What a set does not pass on to the list: the hooks and their data are the tree's, and
// the format and labels count only at creation.
constexpr Tag kKeptFromList[] = {LISTGA_CompareHook,  LISTGA_ConstructHook,
                                 LISTGA_DestructHook, LISTGA_ColumnsHook,
                                 LISTGA_RenderHook,   LISTGA_PopupHook,
                                 LISTGA_MarkHook,     LISTGA_SelectHook,
                                 LISTGA_EditHook,     LISTGA_MeasureHook,
                                 LISTGA_Format,       LISTGA_Labels,
                                 LISTGA_UserData,     TagEnd};

// hooks_changed asks for install_own_hooks; changed asks for a redraw.
struct TreeOutcome {
    bool hooks_changed = false;
    bool changed = false; // the tree flags or the box
};

// Hook tags go into the caller's hooks and are not looked at again; a change of flags recomputes
// the text offset, and a box tag only asks for a redraw.
TreeOutcome apply_tree_tags(TreeData& data, const TagItem* tags)
{
    TreeOutcome outcome;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        const auto tag = static_cast<Tag>(item->ti_Tag);
        if (store_hook(data.hooks, tag, item->ti_Data)) {
            outcome.hooks_changed = true;
            continue;
        }
        switch (tag) {
        case LISTGA_UserData:
            data.user_data = item->ti_Data;
            outcome.hooks_changed = true;
            break;
        case TREEGA_ExpandHook:
            data.expand = reinterpret_cast<TreeExpandFunc>(item->ti_Data);
            break;
        case TREEGA_Flags: {
            const auto flags = static_cast<uint32_t>(item->ti_Data);
            if (flags != data.flags) {
                data.flags = flags;
                data.text_offset =
                    (flags & (TREEF_TOPLINES | TREEF_TOPKNOBS)) != 0 ? kTopLevelOffset : int16_t{0};
                outcome.changed = true;
            }
            break;
        }
        case GA_Left:
        case GA_Top:
        case GA_Width:
        case GA_Height:
            outcome.changed = true;
            break;
        default:
            break;
        }
    }
    return outcome;
}

// The list part gets a copy of the tags without the tree's own; the tree then reads the original
// list. The gadget is redrawn when either part reported a change, the object is exactly this class
// and the set has a context; the result is then 0.
uintptr_t set_tree(Class* cl, Object* object, UpdateMsg* message)
{
    TreeData& data = *tree_data(object);
    TagItem* tags = CloneTagItems(message->um_AttrList);
    uintptr_t result = 0;
    // The list's set tells on at once (its model, its notifications, the rows drawn): what
    // hears it may close the window of the set, and nothing is drawn, or dispose of the
    // tree, and the set ends there.
    const NotifyingGadget held(message->um_Context, object);
    if (tags != nullptr) {
        // If the copy cannot be made, the list part gets nothing, but the tree's tags are still
        // applied.
        FilterTagItems(tags, kKeptFromList, 1);
        // A set message has no flags word.
        const uintptr_t flags = message->MethodID == OM_UPDATE ? message->um_Flags : 0;
        UpdateMsg to_list{message->MethodID, tags, message->um_Context, flags};
        result = DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&to_list));
        FreeTagItems(tags);
        if (held.gadget_freed())
            return 0;
    }
    const TreeOutcome outcome = apply_tree_tags(data, message->um_AttrList);
    if (outcome.hooks_changed)
        install_own_hooks(object, data);
    if (outcome.changed)
        result = 1;
    GadgetContext* context = held.context();
    if (result != 0 && OBJECT_CLASS(object) == cl && context != nullptr) {
        gpRender render{GM_RENDER, context, context->gc_RPort,
                        result == 2 ? GREDRAW_REDRAW : GREDRAW_UPDATE};
        DoMethodA(object, reinterpret_cast<Msg*>(&render));
        result = 0;
    }
    return result;
}

// For the hook attributes the list part's hooks are swapped for the caller's during the call, so
// it answers with the caller's hooks, then its own are put back.
uintptr_t get_tree(Class* cl, Object* object, GetAttrMsg* message)
{
    TreeData& data = *tree_data(object);
    const auto tag = static_cast<Tag>(message->gm_AttrID);
    uintptr_t value = 0;
    if (TagInArray(tag, kHookTags) != 0) {
        // The list answers its hook attributes from its hooks: hand it the caller's.
        ListData& list = *osmark::list::list_data(object);
        const ListHooks own = list.hooks;
        list.hooks = data.hooks;
        const uintptr_t result = DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(message));
        list.hooks = own;
        return result;
    }
    if (tag == LISTGA_UserData)
        value = data.user_data;
    else if (tag == TREEGA_ExpandHook)
        value = reinterpret_cast<uintptr_t>(data.expand);
    else if (tag == TREEGA_Root)
        value = reinterpret_cast<uintptr_t>(data.tree.tr_First);
    else
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(message));
    if (message->gm_Storage != nullptr)
        *message->gm_Storage = value;
    return 1;
}

// The caller's hooks start as the list's text set; the list part's rows made from labels are
// cleared through the list's own handler while it still has its own hooks, since they hold no
// nodes.
osmark::Parts build_tree(Class* cl, Object* created, TreeData& data, const TagItem* tags)
{
    data.self = created;
    data.indent_step = kIndentStep;
    data.tree_column = kTreeColumn;
    data.click_row = -1;
    data.click_column = -1;
    data.line_pen = kLinePen;
    data.pool = CreatePool(4096, 4096);
    if (data.pool == nullptr)
        return osmark::Parts::Missing;
    data.hooks.compare = osmark::list::text_compare;
    data.hooks.construct = osmark::list::text_construct;
    data.hooks.destruct = osmark::list::text_destruct;
    data.hooks.render = osmark::list::text_render;
    data.hooks.measure = osmark::list::text_measure;
    // The rows made from creation labels are the list's own: they go before the tree's
    // hooks come in.
    lmContext clear{LM_CLEAR, nullptr};
    DoSuperMethodA(cl, created, reinterpret_cast<Msg*>(&clear));
    apply_tree_tags(data, tags);
    install_own_hooks(created, data);
    reinterpret_cast<Gadget*>(created)->gg_Activation = 0x8000;
    return osmark::Parts::Made;
}

// Nodes are removed with no context, so nothing is drawn; the caller's destruct hook still sees
// each value before the pool goes.
void dispose_tree(Object* object)
{
    TreeData& data = *tree_data(object);
    clear_tree(object, data, nullptr);
    if (data.pool != nullptr)
        DeletePool(data.pool);
    data.pool = nullptr;
}

// LM_CLEAR, LM_SORT and LM_EDIT from the list are answered by the tree, so they work on nodes;
// everything else not handled here goes to listgclass.
uintptr_t dispatch_tree(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<TreeData>(cl, object, message,
                                              [cl](Object* created, TreeData& data, TagItem* tags) {
                                                  return build_tree(cl, created, data, tags);
                                              });
    case OM_DISPOSE:
        dispose_tree(object);
        return DoSuperMethodA(cl, object, message);
    case OM_SET:
    case OM_UPDATE:
        return set_tree(cl, object, reinterpret_cast<UpdateMsg*>(message));
    case OM_GET:
        return get_tree(cl, object, reinterpret_cast<GetAttrMsg*>(message));
    case LM_CLEAR:
        return clear_tree(object, *tree_data(object),
                          reinterpret_cast<lmContext*>(message)->lm_Context);
    case LM_SORT:
        return sort_by_title(object, *tree_data(object), *reinterpret_cast<lmSort*>(message));
    case TM_SORT:
        return sort_method(object, *tree_data(object), *reinterpret_cast<tmSort*>(message));
    case LM_EDIT:
        return edit_method(object, *tree_data(object), *reinterpret_cast<lmEdit*>(message));
    case TM_GETNODE:
        return get_node_method(*tree_data(object), *reinterpret_cast<tmGetNode*>(message));
    case TM_INSERT:
        return insert_method(object, *tree_data(object), *reinterpret_cast<tmInsert*>(message));
    case TM_REMOVE:
        return remove_method(object, *tree_data(object), *reinterpret_cast<tmRemove*>(message));
    case TM_EXPAND:
        return expand_method(object, *tree_data(object), *reinterpret_cast<tmExpand*>(message));
    case TM_INDEX:
        return index_method(*tree_data(object), *reinterpret_cast<tmIndex*>(message));
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

// Registered as a subclass of listgclass with room for TreeData as its instance data.
void SetupTreeGClass() noexcept
{
    osmark::built_in_classes().tree =
        setup_public_class("treegclass", "listgclass", sizeof(TreeData), dispatch_tree);
}

}
