/*
 * The screen inspector: a tree of text entries that shows everything a loaded screen
 * file holds, chunk by chunk ("HEAD", "STRS", "FONT", "PICS", "DATA", "TAGS", "MAPS",
 * "ELEM", "WIND"), with field labels, values, thumbnails of pictures and of rendered
 * elements, and warning entries for what is missing or inconsistent.
 *
 * QX_LoadScreen builds it into the screen record: the nodes hang in sc_Inspector and
 * come from sc_NodePool; sc_TreeGadget is a "treegclass" gadget that shows them. A
 * caller places that gadget in a window of its own (it sets the gadget's box), and
 * removes it from the window again before QX_FreeScreen, which disposes of it.
 * ShowTreeWarnings (trennic/screens.h) opens the tree at its warnings. Nothing here
 * locks: the GUI thread only.
 */
#ifndef TRENNIC_SCREEN_INSPECTOR_H
#define TRENNIC_SCREEN_INSPECTOR_H

#include <stdint.h>

#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/tree.h"
#include "trennic/api.h"

TRENNIC_BEGIN_DECLS

/* One entry of the inspector, taken from the screen's node pool. */
typedef struct QXInspectorNode {
    TreeNode in_Node;   /* first child, next sibling, parent (NULL at the top level) */
    int32_t in_Group;   /* 1 for a chunk, a record or a tag list: an entry with children */
    char* in_Text;      /* the value shown; a copy in the node pool, never NULL */
    char* in_Label;     /* the field name shown in front of the value, or NULL */
    Object* in_Image;   /* a "scaleiclass" thumbnail over in_BitMap, owned, or NULL */
    BitMap* in_BitMap;  /* owned, or NULL; never one of the screen file's own */
    int32_t in_Warning; /* 1 when the entry reports a problem */
} QXInspectorNode;

TRENNIC_END_DECLS

#endif
