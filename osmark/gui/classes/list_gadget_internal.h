// What the sources of "listgclass" share: the instance record, its flags and hooks,
// the geometry, and the functions that one source calls in another.
//
// The data side (list_gadget.cpp, list_gadget_attributes.cpp, list_gadget_format.cpp)
// keeps the entries, columns, model, attributes and list methods; the gadget side
// (list_gadget_view*.cpp) lays out, draws, scrolls and takes the input.
#ifndef OSMARK_GUI_CLASSES_LIST_GADGET_INTERNAL_H
#define OSMARK_GUI_CLASSES_LIST_GADGET_INTERNAL_H

#include "osmark/classes.h"
#include "osmark/fonts.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/list_gadgets.h"
#include "osmark/lists.h"
#include "osmark/memory.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"

#include <cstdint>

namespace osmark::list {

// ---- Flags of the instance ---------------------------------------------------------------

constexpr uint32_t kSelectModeMask = 0x0F;
constexpr uint32_t kQuiet = 0x10;        // drawing suspended
constexpr uint32_t kResized = 0x20;      // a column was just resized by the divider drag
constexpr uint32_t kResizedSpare = 0x40; // cleared with kResized
constexpr uint32_t kReadOnly = 0x80;
constexpr uint32_t kToggleMarks = 0x100; // an extending click on a marked entry unmarks it
constexpr uint32_t kRowLines = 0x200;
constexpr uint32_t kColumnLines = 0x400;
constexpr uint32_t kEditPending = 0x800; // the next go-active hands the input to the edit gadget
constexpr uint32_t kRightSelect = 0x1000;
constexpr uint32_t kStretch = 0x2000;
constexpr uint32_t kStretchUntouched = 0x4000; // the caller has not switched the stretch yet
constexpr uint32_t kArrowsAfter = 0x10000;     // arrow placement 1 (also when none is set)
constexpr uint32_t kArrowsBefore = 0x20000;    // placement 2
constexpr uint32_t kArrowsAtEnds = 0x40000;    // placement 3
constexpr uint32_t kArrowPlacementMask = 0x70000;
constexpr uint32_t kInsetScrollers = 0x40000000;
constexpr uint32_t kFixedPattern = 0x80000000;

// The active part: none, the header, the entries, or else the child Object* itself.
constexpr uintptr_t kActiveNone = 0;
constexpr uintptr_t kActiveHeader = 1;
constexpr uintptr_t kActiveEntries = 2;

// Child ids.
constexpr uint32_t kLeftArrowId = 100;
constexpr uint32_t kUpArrowId = 101;
constexpr uint32_t kRightArrowId = 102;
constexpr uint32_t kDownArrowId = 103;
constexpr uint32_t kHorizScrollerId = 110;
constexpr uint32_t kVertScrollerId = 111;
constexpr uint32_t kDividerId = 120;
constexpr uint32_t kEditId = 130;

// The base look that draws with the library's fixed pens and puts the scrollers inside.
constexpr int32_t kLook10 = 10;

// Frame type of the arrow buttons, a scroller attribute that the list takes too.
constexpr uint32_t kScrollerArrowFrameTag = 0x80034002;
// The proportional look attributes that the list passes on to both scrollers.
constexpr uint32_t kPropLookFirstTag = 0x8003100B;
constexpr uint32_t kPropLookLastTag = 0x80031012;

// ---- Hooks ---------------------------------------------------------------------------------

struct ListHooks {
    ListCompareFunc compare;
    ListConstructFunc construct;
    ListDestructFunc destruct;
    ListColumnsFunc columns;
    ListRenderFunc render;
    ListMarkFunc mark;
    ListPopupFunc popup;
    ListSelectFunc select;
    ListEditFunc edit;
    ListMeasureFunc measure;
};

// ---- The instance record -------------------------------------------------------------------

struct ListData {
    uint32_t flags;
    List members;          // arrow buttons, scrollers and objects added as members
    Gadget* first_child;   // the chain of arrow buttons and scrollers
    uintptr_t active_part; // kActive*, else the child object
    Object* edit_gadget;
    Object* divider_gadget;
    int32_t divider_x;      // window x of the divider being dragged
    int32_t resized_column; // display position whose divider is dragged; -1 none
    Object* arrow_images[4];
    Object* arrow_frame;
    Object* edit_frame;
    Object* border_frame;
    Object* model;
    BitMap* buffer_bitmap;
    RastPort* buffer_port; // its origin kept at minus the gadget's left and top
    int32_t entry_count;
    int32_t entry_capacity;
    ListEntry** entries;
    Pool* pool; // entries, constructed strings, columns and cells
    int16_t row_height;
    int16_t margin_left;
    int16_t margin_top;
    int16_t margin_right;
    int16_t margin_bottom;
    int16_t vert_scroller_width;   // 0 when that scroller is off
    int16_t horiz_scroller_height; // 0 when that scroller is off
    int16_t scroller_size;
    int16_t header_height; // 0 without titles
    int32_t known_width;
    int32_t known_height;
    int32_t column_gap; // 1 with lines between columns
    int32_t row_gap;    // 1 with lines between rows
    const char* const* titles;
    int32_t top;
    int32_t first_column;
    int32_t left;
    int32_t column_count;
    ListColumn* columns;
    ListCell* cells;
    ListRenderInfo render_info;
    Colour pens[LIST_PENS];
    TextFont* font; // NULL: the port's font
    int32_t popup_column;
    int32_t popup_entry;
    Window* popup;
    int32_t clicked_column;
    int32_t clicked_entry;
    int32_t sort_position;
    int32_t pressed_title;
    uint32_t last_click_time; // milliseconds
    int32_t last_click_entry;
    int32_t look;
    ListHooks hooks;
    uintptr_t user_data;
    // Kept beside the record above: whether the caller asked for the off-screen buffer.
    uint32_t buffered;
};

// The instance data of a list object (the class of the object, or a subclass).
ListData* list_data(Object* object);
// "listgclass", or NULL before the classes are set up.
Class* list_class() noexcept;

// ---- Geometry (window coordinates) -----------------------------------------------------------

inline const Gadget& gadget_of(Object* object)
{
    return *reinterpret_cast<const Gadget*>(object);
}
inline int32_t row_pitch(const ListData& data)
{
    return data.row_height + data.row_gap;
}
inline int32_t inner_left(Object* object, const ListData& data)
{
    return gadget_of(object).gg_LeftEdge + data.margin_left;
}
inline int32_t inner_right(Object* object, const ListData& data)
{
    const Gadget& g = gadget_of(object);
    return g.gg_LeftEdge + g.gg_Width - data.vert_scroller_width - data.margin_right;
}
inline int32_t inner_width(Object* object, const ListData& data)
{
    return inner_right(object, data) - inner_left(object, data);
}
inline int32_t entries_top(Object* object, const ListData& data)
{
    return gadget_of(object).gg_TopEdge + data.margin_top + data.header_height;
}
inline int32_t entries_bottom(Object* object, const ListData& data)
{
    const Gadget& g = gadget_of(object);
    return g.gg_TopEdge + g.gg_Height - data.horiz_scroller_height - data.margin_bottom;
}
inline int32_t inner_height(Object* object, const ListData& data)
{
    return entries_bottom(object, data) - entries_top(object, data);
}
// Whole rows that fit the entry area (never negative).
int32_t visible_rows(Object* object, const ListData& data);
// Whether the entry lies in top .. top + visible rows (one partial row more).
bool is_visible_entry(Object* object, const ListData& data, int32_t entry);
// Whether a column takes room: not hidden and wider than 0.
inline bool takes_room(const ListColumn& column)
{
    return (column.lc_Flags & LISTCOL_HIDDEN) == 0 && column.lc_Width > 0;
}
// The column record that holds the sort state and the not-sortable flag of a display
// column: the one at the column's data column.
ListColumn* sort_record(ListData& data, int32_t display_column);

// ---- The data side ------------------------------------------------------------------------

// Where a display column starts, in pixels from the left edge of column 0 (the content
// coordinates that the left offset counts in).
int32_t column_content_left(const ListData& data, int32_t display_column);

// Inserts one item at a position (0 or more: that index, past the count appended; -1 and
// -2 the front, -3 the end, -4 sorted). Nothing is inserted (and a constructed value is
// destructed again) when the array cannot grow or no entry can be had, or for another
// negative position. answer is the position asked for when it is 0 or more, else the
// index used.
struct InsertResult {
    bool inserted;
    int32_t index;
    int32_t answer;
};
InsertResult insert_entry(Object* object, ListData& data, uintptr_t item, int32_t position);

// Sends the entry count, the visible rows, or the horizontal values to the model (an
// update with the context, so that the scrollers follow).
void send_count(Object* object, ListData& data, GadgetContext* context);
void send_visible_rows(Object* object, ListData& data, GadgetContext* context);
void send_horizontal(Object* object, ListData& data, GadgetContext* context);
// Width of all columns with their gaps.
int32_t total_width(const ListData& data);
// Fills the cells' values (and states) for an entry, by the columns hook when there is one.
void fill_cell_values(Object* object, ListData& data, int32_t entry);
// The entry that index -1 means: the first flagged active, else -1.
int32_t active_entry(const ListData& data);
// The selection of a press on an entry and display column (the entries part of the
// input): marks, redraws, stores and notifies the click; answers GMR_NOREUSE | GMR_VERIFY.
uintptr_t select_by_click(Object* object, ListData& data, GadgetContext* context, IDCMPMsg* input,
                          int32_t entry, int32_t column, int32_t* termination);
// Sends the notify method with GA_ID first and the tags after it.
void notify_tags(Object* object, GadgetContext* context, const TagItem* tags, uint32_t flags);

// The built-in hooks of the data side (text and cell mode).
int32_t text_compare(Object*, int32_t, uint32_t state, uintptr_t a, uintptr_t b, uintptr_t);
int32_t cell_compare(Object*, int32_t, uint32_t state, uintptr_t a, uintptr_t b, uintptr_t);
uintptr_t text_construct(Object*, Pool* pool, uintptr_t item, uintptr_t);
uintptr_t cell_construct(Object*, Pool*, uintptr_t item, uintptr_t);
void text_destruct(Object*, Pool* pool, uintptr_t value, uintptr_t);
void cell_destruct(Object*, Pool*, uintptr_t, uintptr_t);

// ---- The gadget side ----------------------------------------------------------------------

// Makes the child gadgets, images and interconnections and wires them to the model;
// false when one cannot be made (the caller disposes of the half-made list).
[[nodiscard]] bool make_children(Class* cl, Object* object, ListData& data, GadgetContext* context);
// The layout (gadget method 6 and the sets that change the layout).
void lay_out(Object* object, ListData& data, GadgetContext* context);
// Recomputes the cells' left and right edges and the first column from the left offset.
void compute_column_positions(Object* object, ListData& data);
// Renders the gadget: mode 1 everything, 2 the rows (GREDRAW_*).
void render_list(Object* object, ListData& data, GadgetContext* context, uint32_t mode);
// Draws count rows from entry first (all columns, each entry's own state); a count
// below 0 or past the visible rows draws to the bottom of the entry area.
void draw_rows(Object* object, ListData& data, GadgetContext* context, int32_t first,
               int32_t count);
// Method 63: rows of one column or all (negative), in a state (-1 each entry's own),
// optionally placed in a box. 0, or -1 without a context.
uintptr_t draw_rows_into(Object* object, ListData& data, GadgetContext* context,
                         const lmDrawRows& message);
// Redraws the header; column -1 all of it, else that column's title, pressed or not.
void draw_header(Object* object, ListData& data, GadgetContext* context, int32_t column,
                 bool pressed);
// Scrolls the entry area to a new top or left and draws what came in.
void scroll_to_top(Object* object, ListData& data, GadgetContext* context, int32_t new_top);
void scroll_to_left(Object* object, ListData& data, GadgetContext* context, int32_t new_left);
// Moves the rows from window y from_y to the bottom of the entry area by dy pixels
// (positive down, one raster scroll), as insertion and removal need.
void scroll_rows(Object* object, ListData& data, GadgetContext* context, int32_t from_y,
                 int32_t dy);
// The gadget methods 0 to 12.
uintptr_t dispatch_gadget_method(Class* cl, Object* object, Msg* message);
// Closes the cell popup when one is shown.
void close_popup(Object* object, ListData& data);
// Method 61.
uintptr_t edit_cell(Class* cl, Object* object, ListData& data, const lmEdit& message);
// Ends an in-place edit (the edit hook is called); nothing when none runs.
void end_edit(Object* object, ListData& data, GadgetContext* context);
// The built-in render and measure hooks (text and cell mode).
void text_render(Object* object, ListRenderInfo* info, ListCell* cells, uintptr_t user_data);
void cell_render(Object* object, ListRenderInfo* info, ListCell* cells, uintptr_t user_data);
void text_measure(Object* object, ListRenderInfo* info, ListCell* cells, uintptr_t user_data,
                  ListCellSize* size);
void cell_measure(Object* object, ListRenderInfo* info, ListCell* cells, uintptr_t user_data,
                  ListCellSize* size);
// Frees the buffer bitmap and its port.
void free_buffer(ListData& data);

}

#endif
