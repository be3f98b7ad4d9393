/*
 * "listgclass": the multi-column list gadget. It shows caller items as rows cut into
 * columns, with an optional header of column titles, a horizontal and a vertical
 * scroller, selection by clicks, sorting by a click on a title, in-place editing of a
 * cell and a popup that shows a cell that its column cuts off.
 *
 * An item is one pointer-wide value that the caller owns: by default a NUL-terminated
 * string (the list keeps a copy), in cell mode a ListCellRecord (kept as given), or
 * anything the caller's hooks understand. Hooks are plain functions called with the list
 * first and LISTGA_UserData last; a hook attribute of LIST_HOOK_TEXT or LIST_HOOK_CELL
 * picks one of the two built-in sets.
 *
 * The list methods (LM_*) take the window's GadgetContext, or NULL when the list is in
 * no open window: then they change the data only and draw nothing. Indices out of range
 * change nothing. GUI thread only; sorting and the cell popup use process-wide state,
 * so they must not run on two threads at once.
 *
 * Attributes: N creation, S set (and update), G get.
 */
#ifndef OSMARK_LIST_GADGETS_H
#define OSMARK_LIST_GADGETS_H

#include "osmark/api.h"
#include "osmark/classes.h"
#include "osmark/gadgets.h"
#include "osmark/memory.h"
#include "osmark/messages.h"
#include "osmark/raster_ports.h"

OSMARK_BEGIN_DECLS

#define LISTGA_Total 0x80039003u          /* SG: rows in the model; kept equal to the entries */
#define LISTGA_HorizVisible 0x80039005u   /* SG: visible width in pixels */
#define LISTGA_HorizTotal 0x80039006u     /* SG: width of all columns with their gaps */
#define LISTGA_LineUp 0x80039007u         /* model: data 1 or more scrolls one row up */
#define LISTGA_LineDown 0x80039008u       /* model: one row down */
#define LISTGA_ColumnLeft 0x80039009u     /* model: 10 pixels left */
#define LISTGA_ColumnRight 0x8003900Au    /* model: 10 pixels right */
#define LISTGA_DragPos 0x8003900Bu        /* S: the divider gadget's new left */
#define LISTGA_CompareHook 0x80039015u    /* NSG: ListCompareFunc */
#define LISTGA_ConstructHook 0x80039016u  /* NSG: ListConstructFunc */
#define LISTGA_DestructHook 0x80039017u   /* NSG: ListDestructFunc */
#define LISTGA_ColumnsHook 0x80039018u    /* NSG: ListColumnsFunc; both built-ins mean none */
#define LISTGA_RenderHook 0x80039019u     /* NSG: ListRenderFunc; NULL draws nothing */
#define LISTGA_PopupHook 0x8003901Au      /* NSG: ListPopupFunc; NULL measures instead */
#define LISTGA_Entries 0x8003901Eu        /* G: number of entries */
#define LISTGA_Top 0x8003901Fu            /* SG: first visible row */
#define LISTGA_Format 0x80039020u         /* NS: the column format text */
#define LISTGA_MarkHook 0x80039021u       /* NSG: ListMarkFunc */
#define LISTGA_Quiet 0x80039022u          /* S: non-zero suspends drawing */
#define LISTGA_Titles 0x80039023u         /* S: titles by data column; NULL: no header */
#define LISTGA_Labels 0x80039024u         /* N: NULL-terminated items inserted at creation */
#define LISTGA_Visible 0x80039025u        /* SG: whole rows that fit; a set sizes the gadget */
#define LISTGA_FirstColumn 0x80039026u    /* G: first column reaching the entry area's left */
#define LISTGA_ScrollerSize 0x80039027u   /* NS: scroller thickness, at least 2 (16) */
#define LISTGA_RowHeight 0x80039028u      /* NSG: pixels; below 1 ignored on set */
#define LISTGA_TextAttr 0x80039029u       /* NS: TextAttr of the entries' font */
#define LISTGA_Pattern 0x8003902Au        /* S: BitMap laid under the rows */
#define LISTGA_SelectMode 0x8003902Bu     /* S: LISTSEL_* */
#define LISTGA_PatternMode 0x8003902Cu    /* S: 1 the pattern moves with the rows, 2 fixed */
#define LISTGA_Grid 0x8003902Du           /* S: LISTGRID_* bits; 0 clears both */
#define LISTGA_Pens 0x8003902Eu           /* S: Colour array, ended by -1 or after LIST_PENS */
#define LISTGA_Clicked 0x8003902Fu        /* G: entry of the last click (also notified) */
#define LISTGA_ClickedColumn 0x80039030u  /* G: display column of the last click */
#define LISTGA_VertScroller 0x80039031u   /* S: show or hide the vertical scroller */
#define LISTGA_HorizScroller 0x80039032u  /* S: show or hide the horizontal scroller */
#define LISTGA_StretchColumns 0x80039033u /* S: stretch the columns at each layout */
#define LISTGA_ReadOnly 0x80039034u       /* SG: entries take no clicks */
#define LISTGA_ArrowPlacement 0x80039035u /* S: 1 after the knob, 2 before it, 3 both ends */
#define LISTGA_InnerWidth 0x80039036u     /* G */
#define LISTGA_InnerHeight 0x80039037u    /* G */
#define LISTGA_ColumnWidths 0x80039038u   /* SG: "w,w,..."; a get's text lives until the next */
#define LISTGA_DoubleClick 0x80039039u    /* notified: 1 for a double click */
#define LISTGA_UserData 0x8003903Au       /* SG: passed to every hook */
#define LISTGA_SelectHook 0x8003903Bu     /* NSG: ListSelectFunc */
#define LISTGA_RightSelect 0x8003903Cu    /* S: a right press selects too */
#define LISTGA_Left 0x8003903Du           /* SG: horizontal offset in pixels */
#define LISTGA_InnerLeft 0x8003903Eu      /* G */
#define LISTGA_InnerTop 0x8003903Fu       /* G */
#define LISTGA_EditHook 0x80039040u       /* NSG: ListEditFunc */
#define LISTGA_FrameType 0x80039041u      /* NS: frame type of the border (12) */
#define LISTGA_InsetScrollers 0x80039042u /* S: scrollers inside the border frame */
#define LISTGA_Buffered 0x80039043u       /* SG: draw rows through an off-screen bitmap */
#define LISTGA_MeasureHook 0x80039044u    /* NSG: ListMeasureFunc */
#define LISTGA_SortColumn 0x80039045u     /* SG: data column of the sort position */
#define LISTGA_SortState 0x80039046u      /* SG: sort state of the sort position's column */

/* The built-in hook sets, as hook attribute values. */
#ifdef __cplusplus
#define LIST_HOOK_TEXT (static_cast<uintptr_t>(-1))
#define LIST_HOOK_CELL (static_cast<uintptr_t>(-2))
#else
#define LIST_HOOK_TEXT ((uintptr_t)-1)
#define LIST_HOOK_CELL ((uintptr_t)-2)
#endif

/* LISTGA_SelectMode: the low four bits say when a click extends the marks. */
#define LISTSEL_SINGLE 0x0u  /* never */
#define LISTSEL_SHIFT 0x1u   /* with shift */
#define LISTSEL_CONTROL 0x2u /* with control */
#define LISTSEL_ALT 0x4u     /* with alt */
#define LISTSEL_ALWAYS 0x8u  /* always */
#define LISTSEL_MODEMASK 0xFu
#define LISTSEL_TOGGLE 0x100u /* an extending click on a marked entry unmarks it */

/* LISTGA_Grid. */
#define LISTGRID_ROWS 0x1u
#define LISTGRID_COLUMNS 0x2u

/* The pens (LISTGA_Pens order). */
enum ListPen {
    LISTPEN_BACK = 0,
    LISTPEN_TEXT = 1,
    LISTPEN_MARKEDBACK = 2,
    LISTPEN_MARKEDTEXT = 3,
    LISTPEN_ACTIVEBACK = 4,
    LISTPEN_ACTIVETEXT = 5,
    LISTPEN_TITLEBACK = 6,
    LISTPEN_TITLETEXT = 7,
    LISTPEN_RESERVED = 8,
    LISTPEN_GRID = 9,
    LISTPEN_POPUPBACK = 10
};
#define LIST_PENS 11

/* Most columns a format makes, and values a columns hook fills. */
#define LIST_MAXCOLUMNS 64

/* One row. */
typedef struct ListEntry {
    uint32_t le_Flags;  /* LISTENTRY_* */
    uintptr_t le_Value; /* what the construct hook made of the item */
} ListEntry;
#define LISTENTRY_ACTIVE 0x1u /* the entry that index -1 means; set by callers only */
#define LISTENTRY_MARKED 0x2u

/* One column, in display order. */
typedef struct ListColumn {
    uint32_t lc_Flags; /* the sort state in LISTCOL_SORTMASK, LISTCOL_* */
    int32_t lc_MinWidth;
    int32_t lc_MaxWidth;
    int32_t lc_Width;     /* 0 or less, or hidden: takes no room */
    uint16_t lc_AutoSize; /* LISTCOL_AUTOSIZEOFF, or a number that is only kept */
} ListColumn;
#define LISTCOL_SORTMASK 0xFu
#define LISTCOL_DESCENDING 0x1u
#define LISTCOL_NOSORT 0x20u
#define LISTCOL_HIDDEN 0x40u
#define LISTCOL_AUTOSIZEOFF 0x8000u

/* The cell of a column for the row being drawn; the render and measure hooks get the
 * array of them, one per display column. The box is in window coordinates; the right
 * edge leaves out the gap after the column. */
typedef struct ListCell {
    int32_t lce_Left;
    int32_t lce_Top;
    int32_t lce_Right;
    int32_t lce_Bottom;
    int32_t lce_Gap;
    uintptr_t lce_Value;
    int32_t lce_State; /* LISTSTATE_*, + LISTSTATE_DISABLED when the gadget is */
    int32_t lce_DataColumn;
    uint32_t lce_TextFlags; /* FText flags */
    uintptr_t lce_Extra;    /* 0 before each row; free for the render hook */
} ListCell;
#define LISTSTATE_NORMAL 0
#define LISTSTATE_MARKED 1
#define LISTSTATE_ACTIVE 2
#define LISTSTATE_DISABLED 10

/* What the row drawing hands to the render and measure hooks. */
typedef struct ListRenderInfo {
    struct Window* lri_Window;
    RastPort* lri_RPort;
    int32_t lri_PatternX;
    int32_t lri_PatternY;
    Colour* lri_Pens; /* LIST_PENS colours */
    int32_t lri_FirstColumn;
    int32_t lri_ColumnCount;
    struct BitMap* lri_Pattern;
    Colour lri_PatternColour; /* ColourNone: none */
    int32_t lri_Row;
    int32_t lri_Look;
    int32_t lri_Popup; /* 1 while drawing into the cell popup */
    int32_t lri_Spare;
} ListRenderInfo;

/* A cell record: the item of cell mode. The words that a kind uses: */
typedef struct ListCellRecord {
    uintptr_t lcr_Kind;
    uintptr_t lcr_Word[4];
} ListCellRecord;
enum ListCellKind {
    LISTCELL_TEXT = 0,       /* text */
    LISTCELL_BITMAP = 1,     /* bitmap, transparent colour */
    LISTCELL_BITMAPTEXT = 2, /* text, gap, bitmap, transparent colour */
    LISTCELL_TEXTBITMAP = 3, /* text, gap, bitmap, transparent colour */
    LISTCELL_MASKED = 4,     /* bitmap, mask */
    LISTCELL_MASKEDTEXT = 5, /* text, gap, bitmap, mask */
    LISTCELL_TEXTMASKED = 6, /* text, gap, bitmap, mask */
    LISTCELL_IMAGE = 7,      /* image object */
    LISTCELL_IMAGETEXT = 8,  /* text, gap, image */
    LISTCELL_TEXTIMAGE = 9   /* text, gap, image */
};

/* The size a measure hook fills. */
typedef struct ListCellSize {
    int32_t lcs_Width;
    int32_t lcs_Height;
} ListCellSize;

/* Hooks. */
typedef int32_t (*ListCompareFunc)(Object* list, int32_t data_column, uint32_t state, uintptr_t a,
                                   uintptr_t b, uintptr_t user_data);
typedef uintptr_t (*ListConstructFunc)(Object* list, Pool* pool, uintptr_t item,
                                       uintptr_t user_data);
typedef void (*ListDestructFunc)(Object* list, Pool* pool, uintptr_t value, uintptr_t user_data);
typedef void (*ListColumnsFunc)(Object* list, uintptr_t value, uintptr_t* values,
                                uintptr_t user_data);
typedef void (*ListRenderFunc)(Object* list, ListRenderInfo* info, ListCell* cells,
                               uintptr_t user_data);
typedef void (*ListMeasureFunc)(Object* list, ListRenderInfo* info, ListCell* cells,
                                uintptr_t user_data, ListCellSize* size);
typedef int32_t (*ListPopupFunc)(Object* list, ListRenderInfo* info, ListCell* cells,
                                 RectangleBox* cell_box, RectangleBox* visible_box,
                                 RectangleBox* popup_box, uintptr_t user_data);
typedef int32_t (*ListMarkFunc)(Object* list, uintptr_t value, uintptr_t user_data);
typedef int32_t (*ListSelectFunc)(Object* list, int32_t entry, int32_t column, IDCMPMsg* input,
                                  uintptr_t user_data);
typedef void (*ListEditFunc)(Object* list, Object* edit_gadget, uintptr_t user_data);

/* List methods. */
enum ListMethod {
    LM_CLEAR = 50,         /* lmContext; 0 */
    LM_SWAP = 51,          /* lmSwap; 0 */
    LM_GETENTRY = 52,      /* lmGetEntry; 0 */
    LM_INSERTARRAY = 53,   /* lmInsertArray; the number inserted */
    LM_INSERTSINGLE = 54,  /* lmInsertSingle; 0 */
    LM_MAKEVISIBLE = 55,   /* lmMakeVisible; 0 */
    LM_NEXTMARKED = 56,    /* lmNextMarked; 0 */
    LM_REDRAW = 57,        /* lmRedraw; 0 */
    LM_REMOVE = 58,        /* lmRemove; 0 */
    LM_MARK = 59,          /* lmMark; 0 */
    LM_SORT = 60,          /* lmSort; 0 */
    LM_EDIT = 61,          /* lmEdit; 0, or 1 without an edit gadget or context */
    LM_INSERTRECORDS = 62, /* lmInsertRecords; the number inserted */
    LM_DRAWROWS = 63,      /* lmDrawRows; 0, or -1 without a context */
    LM_ENTRYATPOINT = 64,  /* lmEntryAtPoint; 0 */
    LM_FIND = 66           /* lmFind; 0, or -1 without a result pointer */
};

/* Entry indices with a meaning of their own. */
#define LISTENTRY_ACTIVEINDEX (-1) /* the first entry flagged LISTENTRY_ACTIVE */
#define LISTENTRY_ALL (-2)         /* LM_MARK, LM_REDRAW: every entry (the whole gadget) */
#define LISTENTRY_FIRST (-2)       /* LM_MAKEVISIBLE, LM_REMOVE */
#define LISTENTRY_LAST (-3)        /* LM_MAKEVISIBLE: the count; LM_REMOVE: the last */
/* Insertion positions. */
#define LISTPOS_FRONT (-1)
#define LISTPOS_END (-3)
#define LISTPOS_SORTED (-4)
/* LM_MARK actions (and the answers through lmk_Result). */
#define LISTMARK_OFF (-2)
#define LISTMARK_ON (-3)
#define LISTMARK_TOGGLE (-4)

typedef struct lmContext {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
} lmContext;

typedef struct lmSwap {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lms_A; /* -1: the active entry; the index used is written back */
    intptr_t lms_B;
} lmSwap;

typedef struct lmGetEntry {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lmg_Entry;
    uintptr_t* lmg_Result; /* the value, 0 when out of range */
} lmGetEntry;

typedef struct lmInsertArray {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    const uintptr_t* lmi_Items;
    intptr_t lmi_Count; /* -1: until a 0 item */
    intptr_t lmi_Position;
} lmInsertArray;

typedef struct lmInsertSingle {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    uintptr_t lmi_Item;
    intptr_t lmi_Position;
} lmInsertSingle;

typedef struct lmMakeVisible {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lmv_Entry;
    intptr_t lmv_Column; /* -1: none */
} lmMakeVisible;

typedef struct lmNextMarked {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t* lmn_Index; /* in: start (negative: before the first); out: next or -1 */
} lmNextMarked;

typedef struct lmRedraw {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lmr_Entry;
    intptr_t lmr_Count;
} lmRedraw;

typedef struct lmRemove {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lmr_Entry;
    intptr_t lmr_Count;
} lmRemove;

typedef struct lmMark {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lmk_Entry;
    intptr_t lmk_Action;
    intptr_t* lmk_Result; /* LISTMARK_ON or LISTMARK_OFF afterwards; may be NULL */
} lmMark;

typedef struct lmSort {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lms_DataColumn;
    uintptr_t lms_State;
} lmSort;

typedef struct lmEdit {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lme_Entry;
    intptr_t lme_Column;
    const RectangleBox* lme_Inset; /* left, top, right, bottom insets, or NULL */
    const TagItem* lme_Tags;       /* for the edit gadget */
} lmEdit;

typedef struct lmInsertRecords {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    const void* lmi_First;
    uintptr_t lmi_Stride; /* bytes from one record to the next */
    intptr_t lmi_Count;
    intptr_t lmi_Position;
} lmInsertRecords;

typedef struct lmDrawRows {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lmd_Entry;
    intptr_t lmd_Count;
    intptr_t lmd_Column; /* negative: all columns */
    intptr_t lmd_State;  /* -1: each entry's own */
    const RectangleBox* lmd_Box;
} lmDrawRows;

typedef struct lmEntryAtPoint {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    intptr_t lmp_X;
    intptr_t lmp_Y;
    intptr_t* lmp_Entry;   /* filled only when a cell is hit: preset -1 */
    intptr_t* lmp_Column;  /* likewise */
    RectangleBox* lmp_Box; /* the cell's box, or NULL */
    intptr_t* lmp_DataColumn;
} lmEntryAtPoint;

typedef struct lmFind {
    uintptr_t MethodID;
    struct GadgetContext* lm_Context;
    uintptr_t lmf_Value;
    intptr_t* lmf_Index; /* -1 when not found */
} lmFind;

OSMARK_END_DECLS

#endif
