/*
 * "treegclass": a tree of caller items shown in a list gadget ("listgclass"). The tree
 * keeps the items as nodes and feeds the list with the visible ones, one row per node in
 * pre-order, descending only into expanded nodes. The column with data column 0 shows
 * the tree: each row is indented by its depth, with dotted connecting lines and a knob
 * (a box with plus or minus) in front of nodes that have children; a click on the knob
 * or a double click on the row text expands or collapses the node.
 *
 * The list's hook attributes (LISTGA_*Hook) and LISTGA_UserData belong to the tree: it
 * keeps them and answers them on get, and runs the list part with hooks of its own. The
 * caller's hooks receive tree nodes where the list's receive entry values: compare gets
 * two nodes (the built-in compare functions get the nodes' values), columns gets the
 * node, construct and destruct work in the tree's pool.
 *
 * The tree methods take the window's GadgetContext, or NULL when the tree is in no open
 * window: then they change the data only and draw nothing. A node that is not in the
 * tree is never followed. GUI thread only; sorting uses process-wide state.
 *
 * Attributes: N creation, S set (and update), G get.
 */
#ifndef OSMARK_TREE_GADGETS_H
#define OSMARK_TREE_GADGETS_H

#include "osmark/api.h"
#include "osmark/list_gadgets.h"
#include "osmark/tree.h"

OSMARK_BEGIN_DECLS

#define TREEGA_ExpandHook 0x8004001Bu /* NSG: TreeExpandFunc; NULL allows everything */
#define TREEGA_Root 0x80040031u       /* G: the first top-level node */
#define TREEGA_Flags 0x80040032u      /* NS: TREEF_* */

/* TREEGA_Flags. Either top-level bit gives every row an offset of 18 pixels. */
#define TREEF_LINES 0x1u      /* connecting lines at the nested levels */
#define TREEF_KNOBS 0x2u      /* knobs on nested nodes that have children */
#define TREEF_TOPLINES 0x100u /* lines at the top level */
#define TREEF_TOPKNOBS 0x200u /* knobs on top-level nodes that have children */

/* One item of the tree, taken from the tree's pool. */
typedef struct TreeGadgetNode {
    TreeNode tgn_Node;   /* first child, next sibling, parent (NULL at the top level) */
    uintptr_t tgn_Value; /* what the construct hook made of the item (else the item) */
    uint32_t tgn_Flags;  /* TREENODE_*: the low 16 bits are the caller's */
    int32_t tgn_Depth;   /* 0 at the top level */
} TreeGadgetNode;
#define TREENODE_CHILDREN 0x1u /* expandable */
#define TREENODE_EXPANDED 0x2u
#define TREENODE_ROW 0x20000000u /* the node is a row of the list */
#define TREENODE_COLLAPSING 0x80000000u

/* Called before a node is expanded (TREEEXPAND_OPEN) or collapsed (TREEEXPAND_CLOSE);
 * 0 refuses. */
typedef int32_t (*TreeExpandFunc)(Object* tree, int32_t action, TreeGadgetNode* node,
                                  uintptr_t user_data);
#define TREEEXPAND_OPEN 1
#define TREEEXPAND_CLOSE 2

/* Tree methods. LM_CLEAR clears list and tree; LM_EDIT indents the edit box in the tree
 * column; LM_SORT (the list's lmSort, as a title click sends it) sorts the whole tree,
 * every child list too, by that column. */
enum TreeMethod {
    TM_GETNODE = 70,  /* tmGetNode; 0 */
    TM_INSERT = 71,   /* tmInsert; the new node, or 0 */
    TM_EXPANDED = 74, /* tmExpanded: sent by the tree to itself after a node changed */
    TM_REMOVE = 75,   /* tmRemove; 0 */
    TM_SORT = 77,     /* tmSort; 0, or 1 when the node is not found */
    TM_EXPAND = 78,   /* tmExpand; 0, or 1 when the node is not found */
    TM_INDEX = 79     /* tmIndex; 0, or 1 for a NULL result pointer */
};

/* TM_GETNODE modes; 0 or more is a node's index in full pre-order. */
#define TREENODE_PREVVISIBLE (-5)
#define TREENODE_NEXTVISIBLE (-4)
#define TREENODE_PREVFULL (-3)
#define TREENODE_NEXTFULL (-2)
#define TREENODE_NONE (-1)

/* TM_INSERT positions; any other value is the node after which to insert. */
#define TREEPOS_FIRST 1
#define TREEPOS_LAST 2
#define TREEPOS_SORTED 3

/* TM_SORT: the node that stands for the whole tree. */
#define TREESORT_ALL 1
/* Sort state bit: sort the child lists too. */
#define TREESORT_DEEP 0x2u

/* TM_EXPAND actions. */
#define TREEACT_EXPANDALL (-1)   /* every collapsed node in the tree */
#define TREEACT_COLLAPSEALL (-2) /* every expanded node in the tree */
#define TREEACT_EXPAND (-3)      /* the node, after its collapsed ancestors */
#define TREEACT_COLLAPSE (-4)
#define TREEACT_TOGGLE (-5)
#define TREEACT_REPORT (-6)
#define TREEACT_EXPANDDEEP (-7)   /* the node's collapsed descendants, then the node */
#define TREEACT_COLLAPSEDEEP (-8) /* the node's expanded descendants, then the node */

typedef struct tmGetNode {
    uintptr_t MethodID;
    struct GadgetContext* tm_Context;
    intptr_t tmg_Mode;
    TreeGadgetNode** tmg_Node; /* in: the start node; out: the answer (NULL: none) */
} tmGetNode;

typedef struct tmInsert {
    uintptr_t MethodID;
    struct GadgetContext* tm_Context;
    TreeGadgetNode* tmi_Parent; /* NULL: the top level */
    uintptr_t tmi_Position;     /* TREEPOS_*, or a node */
    uintptr_t tmi_Item;
    uintptr_t tmi_Flags; /* TREENODE_CHILDREN, TREENODE_EXPANDED and the caller's bits */
} tmInsert;

typedef struct tmExpanded {
    uintptr_t MethodID;
    struct GadgetContext* tm_Context;
    TreeGadgetNode* tme_Parent;
    TreeGadgetNode* tme_Node;
    uintptr_t tme_Reserved;
} tmExpanded;

typedef struct tmRemove {
    uintptr_t MethodID;
    struct GadgetContext* tm_Context;
    uintptr_t tmr_Reserved;
    TreeGadgetNode* tmr_Node; /* NULL: the node at tmr_Index, written back */
    intptr_t tmr_Index;
} tmRemove;

typedef struct tmSort {
    uintptr_t MethodID;
    struct GadgetContext* tm_Context;
    TreeGadgetNode* tms_Node; /* TREESORT_ALL, a node, or NULL: the node at tms_Index */
    intptr_t tms_Index;
    intptr_t tms_DataColumn;
    uintptr_t tms_State; /* LISTCOL_DESCENDING, TREESORT_DEEP */
} tmSort;

typedef struct tmExpand {
    uintptr_t MethodID;
    struct GadgetContext* tm_Context;
    TreeGadgetNode* tmx_Node; /* NULL: the node at tmx_Index */
    intptr_t tmx_Index;
    intptr_t tmx_Action;  /* TREEACT_* */
    intptr_t* tmx_Result; /* 1 expanded afterwards, 0 not, -1 no children; may be NULL */
} tmExpand;

typedef struct tmIndex {
    uintptr_t MethodID;
    struct GadgetContext* tm_Context;
    TreeGadgetNode* tmn_Node;
    intptr_t* tmn_Index; /* the index in full pre-order, -1 when not in the tree */
} tmIndex;

OSMARK_END_DECLS

#endif
