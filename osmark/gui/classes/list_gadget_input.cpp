// The input side of "listgclass": the hit test that decides which part of the gadget a
// press belongs to, the routing of the input while it is active, title presses that sort,
// column resizing by a divider drag, the pointer over dividers and children, the
// expansion popup of a cut-off cell, in-place editing and the popup query.

#include "gui/classes/list_gadget_view.h"

#include "gui/classes/gadget_classes_internal.h"
#include "osmark/classes.h"
#include "osmark/drag_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/images.h"
#include "osmark/messages.h"
#include "osmark/pointers.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"
#include "osmark/string_gadgets.h"
#include "osmark/tags.h"
#include "osmark/windows.h"

#include <algorithm>
#include <cstdint>

namespace osmark::list {

namespace {

// Handles pointer and button input for the list gadget. hit_test picks the part that takes a
// press: a child gadget, the divider drag gadget, a header title or the entry area. It stores that
// part in list.active_part, and handle_input routes the following input by it until go_inactive
// clears it. pointer_test chooses the divider pointers and opens the expansion popup for cells cut
// off at the edge. edit_cell places the edit gadget and sets kEditPending, and handle_input then
// passes the next input to it. After every call that can reach a hook, a NotifyingGadget is
// checked, and the work stops if the window or the list is gone.
constexpr int32_t kDividerReach = 5;
// Pointer ids passed to ObtainPointer. The split one is used right of a divider that a run of
// collapsed columns follows. The resize one is used over the divider of a column with width, and
// for the whole of a resize drag.
constexpr int32_t kPointerSplit = -17;
constexpr int32_t kPointerResize = -19;

// What a press on a list leaves between its messages: the pressed title's box and how it
// was last drawn (one list at a time takes a title press), and the expansion popup (one
// per process, not re-entered while it is being shown) with the list that owns it. The
// input comes on the GUI thread only (gui/gui_thread.h), so nothing here takes a lock.
struct PressState {
    // Set when a sortable title is pressed; title_box_contains treats its edges as inside.
    RectangleBox title_box;
    // Lets mouse moves redraw the title only when the pointer crosses the box edge.
    bool title_drawn_pressed;
    // Set while try_popup runs the popup and measure hooks; a nested call in that time shows
    // nothing.
    bool popup_busy;
    // The list whose popup is up, so showing one list's popup first closes another list's.
    Object* popup_owner;
};
PressState& list_press()
{
    // constinit makes this one shared instance statically initialised. Every list uses it.
    constinit static PressState press{{}, false, false, nullptr};
    return press;
}

// The object's storage is read as its Gadget record, which is how flags such as gg_Activation are
// changed.
Gadget& gadget_to_change(Object* object)
{
    return *reinterpret_cast<Gadget*>(object);
}

Object* object_of(Gadget* gadget)
{
    return reinterpret_cast<Object*>(gadget);
}

// Widens through intptr_t so that a negative coordinate, such as a drag edge left of the window,
// reads back as the same negative value.
uintptr_t input_tag_word(int32_t value)
{
    return static_cast<uintptr_t>(static_cast<intptr_t>(value));
}

// Declared early because child_input calls both before they are defined.
uintptr_t go_inactive(Object* object, ListData& list, GadgetContext* context, uintptr_t abort);
uintptr_t click(Object* object, ListData& list, gpInput* input);

// active_part holds either one of the three sentinels or the address of a child object; any value
// other than the sentinels is taken as a child pointer.
bool is_child_part(uintptr_t part)
{
    return part != kActiveNone && part != kActiveHeader && part != kActiveEntries;
}

Object* child_part(const ListData& list)
{
    return is_child_part(list.active_part) ? reinterpret_cast<Object*>(list.active_part) : nullptr;
}

// A pending edit does not count: editing lasts only while the edit gadget is the active part.
bool is_editing(const ListData& list)
{
    return list.edit_gadget != nullptr &&
           list.active_part == reinterpret_cast<uintptr_t>(list.edit_gadget);
}

bool takes_input(const Gadget* child)
{
    return (child->gg_Flags & (GFLG_HIDDEN | GFLG_DISABLED)) == 0;
}

uintptr_t send_go_inactive(Object* object, GadgetContext* context, uintptr_t abort)
{
    gpGoInactive message{GM_GOINACTIVE, context, abort};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

void set_with_window(Object* object, Window* window, const TagItem* tags)
{
    SetAttrsA(object, window, const_cast<TagItem*>(tags));
}

// All four edges are inclusive. Callers that need the bottom edge excluded also test y >=
// entry_bottom themselves.
bool in_entry_area(const ListGeometry& g, int32_t x, int32_t y)
{
    return g.inner_left <= x && x <= g.inner_right && g.entry_top <= y && y <= g.entry_bottom;
}

// A column that takes no room has its divider at its cell's right edge; the others use column_end.
int32_t divider_of(const ListData& list, int32_t index)
{
    const ListCell& cell = list.cells[index];
    if (!takes_room(list.columns[index]))
        return cell.lce_Right;
    return column_end(list, index);
}

// A visible column with no width. It shares its divider with the column before it.
bool is_collapsed(const ListData& list, int32_t index)
{
    const ListColumn& column = list.columns[index];
    return (column.lc_Flags & LISTCOL_HIDDEN) == 0 && column.lc_Width <= 0;
}

// The last collapsed column of the run that directly follows index; -1 when none does.
int32_t collapsed_after(const ListData& list, int32_t index)
{
    // With columns 2 and 3 collapsed after column 1 and column 4 wide, index 1 gives 3; the loop
    // stops at the first column that is not collapsed.
    int32_t found = -1;
    for (int32_t i = index + 1; i < list.column_count && is_collapsed(list, i); ++i)
        found = i;
    return found;
}

// The column whose divider lies within reach of x, with the column that a drag there
// resizes; false when there is none.
bool find_divider(const ListData& list, const ListGeometry& g, int32_t x, int32_t& column,
                  int32_t& divider)
{
    // Dividers scrolled left of the gadget are skipped, and the scan stops past the inner right
    // edge. A divider is hit within 5 pixels either side. Right of a divider that collapsed
    // columns follow, the drag resizes the last of them, so a zero-width column can be pulled open
    // again. Example: divider at 200 and x 203, with columns 2 and 3 collapsed after column 1:
    // column 3 is resized.
    for (int32_t i = 0; i < list.column_count; ++i) {
        const int32_t e = divider_of(list, i);
        if (e < g.left - kDividerReach)
            continue;
        if (e > g.inner_right)
            break;
        if (x < e - kDividerReach || x > e + kDividerReach)
            continue;
        column = i;
        if (x > e) {
            const int32_t collapsed = collapsed_after(list, i);
            if (collapsed >= 0)
                column = collapsed;
        }
        divider = e;
        return true;
    }
    return false;
}

bool in_header(const ListData& list, const ListGeometry& g, int32_t y)
{
    // A list without titles or with a zero header height has no header to hit. The rows from top
    // to top+header_height are all included.
    return list.titles != nullptr && list.header_height > 0 && g.top <= y &&
           y <= g.top + list.header_height;
}

int32_t title_at(const ListData& list, const ListGeometry& g, int32_t x)
{
    // Columns scrolled out on the left are skipped, and the scan stops at the first cell that
    // starts past the inner right edge. A title spans from its cell's left edge to column_end,
    // both included.
    for (int32_t i = 0; i < list.column_count; ++i) {
        const ListCell& cell = list.cells[i];
        if (divider_of(list, i) < g.left)
            continue;
        if (cell.lce_Left > g.inner_right)
            break;
        if (!takes_room(list.columns[i]))
            continue;
        if (cell.lce_Left <= x && x <= column_end(list, i))
            return i;
    }
    return -1;
}

bool is_sortable(const ListData& list, int32_t index)
{
    // Uses the NOSORT flag of the data column that this display column shows, not of the display
    // column itself. A data column out of range counts as not sortable.
    const int32_t data_column = list.cells[index].lce_DataColumn;
    if (data_column < 0 || data_column >= list.column_count)
        return false;
    return (list.columns[data_column].lc_Flags & LISTCOL_NOSORT) == 0;
}

void set_active_part(Object* object, ListData& list, GadgetContext* context, uintptr_t part)
{
    Object* old = child_part(list);
    // A different child that was active is told to go inactive with abort set and loses its active
    // flag. The same child, or a change between sentinels, sends nothing.
    if (old != nullptr && reinterpret_cast<uintptr_t>(old) != part) {
        send_go_inactive(old, context, 1);
        gadget_to_change(old).gg_Activation &= ~GACT_ACTIVEGADGET;
    }
    (void)object;
    list.active_part = part;
}

bool press_of(const ListData& list, const IDCMPMsg* input)
{
    // A left press always counts; a right press counts only with kRightSelect.
    if (input == nullptr || input->im_Class != IDCMP_MouseButton)
        return false;
    return input->im_Code == MOUSECODE_LEFTDOWN ||
           (input->im_Code == MOUSECODE_RIGHTDOWN && (list.flags & kRightSelect) != 0);
}

// ---- Title press --------------------------------------------------------------------------

bool title_box_contains(int32_t x, int32_t y)
{
    // The box's edges belong to the title, as they do in the hit test.
    const RectangleBox& box = list_press().title_box;
    return box.x0 <= x && x <= box.x1 && box.y0 <= y && y <= box.y1;
}

void draw_title_state(Object* object, ListData& list, GadgetContext* context, bool pressed)
{
    // The state is stored before drawing, so that the next mouse move compares against what is on
    // screen.
    list_press().title_drawn_pressed = pressed;
    draw_header(object, list, context, list.pressed_title, pressed);
}

uintptr_t sort_message(Object* object, GadgetContext* context, int32_t data_column, uint32_t state)
{
    lmSort message{LM_SORT, context, data_column, state};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// A press on a sortable title records its box and draws it pressed; a press on another title ends
// the input at once. Mouse moves then toggle the pressed look as the pointer leaves or re-enters
// the box. The release sorts only when it is inside the box, then draws the title up and ends the
// input. A pressed_title that is out of range is reset while the gadget stays active.
uintptr_t header_input(Object* object, ListData& list, gpInput* input)
{
    const IDCMPMsg* event = input->gpi_IEvent;
    GadgetContext* context = input->gpi_Context;
    const int32_t index = list.pressed_title;
    if (index < 0 || index >= list.column_count) {
        list.pressed_title = -1;
        return GMR_MEACTIVE;
    }
    if (event == nullptr)
        return GMR_MEACTIVE;
    const int32_t x = event->im_MouseX;
    const int32_t y = event->im_MouseY;
    if (event->im_Class == IDCMP_MouseButton && event->im_Code == MOUSECODE_LEFTDOWN) {
        if (!is_sortable(list, index))
            return GMR_NOREUSE;
        const ListGeometry g = list_geometry(object, list);
        const ListCell& cell = list.cells[index];
        list_press().title_box = RectangleBox{cell.lce_Left, g.header_top, column_end(list, index),
                                              g.header_top + list.header_height};
        draw_title_state(object, list, context, true);
        return GMR_MEACTIVE;
    }
    if (event->im_Class == IDCMP_MouseMoved) {
        const bool inside = title_box_contains(x, y);
        if (inside != list_press().title_drawn_pressed)
            draw_title_state(object, list, context, inside);
        return GMR_MEACTIVE;
    }
    if (event->im_Class == IDCMP_MouseButton && event->im_Code == MOUSECODE_LEFTUP) {
        if (title_box_contains(x, y) && is_sortable(list, index)) {
            const int32_t data_column = list.cells[index].lce_DataColumn;
            // The stored sort state with LISTCOL_DESCENDING flipped is sent. A column sorted
            // without that bit is sorted with it next time, and the other way round.
            const uint32_t state = list.columns[data_column].lc_Flags & LISTCOL_SORTMASK;
            // The sort redraws the rows: the render hook may close the window or dispose
            // of the list.
            const NotifyingGadget held(context, object);
            sort_message(object, context, data_column, state ^ LISTCOL_DESCENDING);
            // The object may be freed, so the title is not redrawn. Only the shared flag is reset.
            if (held.gone()) {
                list_press().title_drawn_pressed = false;
                return GMR_NOREUSE;
            }
        }
        draw_title_state(object, list, context, false);
        return GMR_NOREUSE;
    }
    return GMR_MEACTIVE;
}

// ---- Children and the edit gadget --------------------------------------------------------

void hide_edit_gadget(ListData& list, Window* window)
{
    const TagItem hide[] = {{GA_Hidden, 1}, {TagEnd, 0}};
    set_with_window(list.edit_gadget, window, hide);
}

// The active child gets the message as it is. Only the edit gadget's ending is handled here. If
// the edit ends with a press inside the entry area, the edit is closed and the same press selects
// the entry under it. Any other answer than GMR_MEACTIVE closes the edit through end_edit.
uintptr_t child_input(Object* object, ListData& list, Msg* message)
{
    auto* input = reinterpret_cast<gpInput*>(message);
    Object* child = child_part(list);
    // A scroller tells the model, which tells the list's target: what hears it may close
    // the window or dispose of the list, and the input ends there.
    const NotifyingGadget held(input->gpi_Context, object);
    const uintptr_t answer = DoMethodA(child, message);
    if (held.gone())
        return answer;
    if (child != list.edit_gadget || (answer & (GMR_NOREUSE | GMR_REUSE)) == 0)
        return answer;
    const IDCMPMsg* event = input->gpi_IEvent;
    const ListGeometry g = list_geometry(object, list);
    if (press_of(list, event) && in_entry_area(g, event->im_MouseX, event->im_MouseY)) {
        // The press that ended the edit selects the entry under it.
        go_inactive(object, list, input->gpi_Context, 0);
        if (held.gone())
            return answer;
        // go_inactive cleared the active part and the active flag. Both are restored so that the
        // list keeps the input for the click.
        list.active_part = kActiveEntries;
        gadget_to_change(object).gg_Activation |= GACT_ACTIVEGADGET;
        return click(object, list, input);
    }
    if (answer != GMR_MEACTIVE)
        end_edit(object, list, input->gpi_Context);
    return answer;
}

// ---- Expansion popup ------------------------------------------------------------------------

struct PopupCell {
    int32_t entry;
    int32_t column;
};

bool cell_at(const ListData& list, const ListGeometry& g, int32_t x, int32_t y, PopupCell& found)
{
    if (!in_entry_area(g, x, y) || y >= g.entry_bottom)
        return false;
    // Example: entry_top 20, pitch 18, row_height 16, top 5. At y 57 the offset is 37, giving
    // entry 7 at 1 pixel into its row. At y 55 the offset is 35, giving entry 6 at 17 pixels,
    // which is the gap after the row, so false.
    const int32_t entry = list.top + (y - g.entry_top) / g.pitch;
    if (entry < 0 || entry >= list.entry_count)
        return false;
    if (y - g.entry_top - (entry - list.top) * g.pitch >= list.row_height)
        return false;
    // Unlike click_cell, the column spans only its cell, [lce_Left, lce_Right), not up to the
    // divider.
    for (int32_t i = 0; i < list.column_count; ++i) {
        const ListCell& cell = list.cells[i];
        if (!takes_room(list.columns[i]))
            continue;
        if (cell.lce_Left <= x && x < cell.lce_Right) {
            found = PopupCell{entry, i};
            return true;
        }
    }
    return false;
}

// Draws the popup window's contents. The popup column's cell is moved to the window's client box,
// the render hook draws that one cell in popup mode, and the cell's box is restored. Without a
// render hook, the box is only filled with the popup background pen.
void refresh_popup(Window* window)
{
    auto* object = static_cast<Object*>(window->win_Object);
    auto* list = reinterpret_cast<ListData*>(window->win_UserData);
    if (object == nullptr || list == nullptr)
        return;
    // The render hook may close the popup or dispose of the list, and the drawing ends there.
    const osmark::windows::CloseWatch watch(window);
    const NotifyingGadget held(nullptr, object);
    BeginRefresh(window, nullptr);
    RastPort* rp = window->win_RPort;
    const int32_t column = list->popup_column;
    const int32_t entry = list->popup_entry;
    if (rp != nullptr && column >= 0 && column < list->column_count && entry >= 0 &&
        entry < list->entry_count) {
        fill_cell_values(object, *list, entry);
        ListCell& cell = list->cells[column];
        // The cell array is shared with the list's own drawing, so its box is put back on every
        // path that returns while the list still exists.
        const ListCell saved = cell;
        cell.lce_Left = 0;
        cell.lce_Top = 0;
        cell.lce_Right = window->win_ClientWidth;
        cell.lce_Bottom = window->win_ClientHeight;
        ListRenderInfo info = list->render_info;
        info.lri_Window = window;
        info.lri_RPort = rp;
        info.lri_Popup = 1;
        info.lri_Look = list->look;
        info.lri_FirstColumn = column;
        info.lri_ColumnCount = 1;
        info.lri_Row = entry;
        const RectangleBox box{0, 0, window->win_ClientWidth, window->win_ClientHeight};
        if (list->hooks.render != nullptr) {
            if (list->font != nullptr)
                SetFont(rp, list->font);
            list->hooks.render(object, &info, list->cells, list->user_data);
            // The list's memory may be gone, so the cell is not restored and the refresh is not
            // ended.
            if (held.gadget_freed())
                return;
            // The popup window is closed, but the list remains: the cell is restored and the
            // refresh is not ended.
            if (watch.closed()) {
                cell = saved;
                return;
            }
            // After the hook draws, a frame is drawn around the whole client box with pen 0.
            SetAPen(rp, 0);
            DrawRect(rp, &box);
        } else {
            RectFill(rp, &box, pens_in_use(*list)[LISTPEN_POPUPBACK]);
        }
        cell = saved;
    }
    EndRefresh(window, nullptr);
}

// The box of the popup for a cell whose content does not fit; false when it fits.
bool popup_box(Object* object, ListData& list, RastPort* rp, const RectangleBox& full,
               const RectangleBox& visible, RectangleBox& box)
{
    ListCell* cells = list.cells;
    ListRenderInfo& info = list.render_info;
    // A popup hook decides alone: its answer of 1 means it filled box.
    if (list.hooks.popup != nullptr) {
        RectangleBox full_box = full;
        RectangleBox visible_box = visible;
        return list.hooks.popup(object, &info, cells, &full_box, &visible_box, &box,
                                list.user_data) == 1;
    }
    if (list.hooks.measure == nullptr)
        return false;
    // The list's font is set only for the measure call. The port's font is then put back, since
    // the port belongs to the window.
    TextFont* kept = GetFont(rp);
    if (list.font != nullptr)
        SetFont(rp, list.font);
    ListCellSize size{0, 0};
    list.hooks.measure(object, &info, cells, list.user_data, &size);
    if (kept != nullptr)
        SetFont(rp, kept);
    const int32_t w = size.lcs_Width;
    const int32_t h = size.lcs_Height;
    if (w <= 0 || h <= 0)
        return false;
    // The first column's text flags place the measured content. Bit 0x8 centres it in the full
    // cell and bit 0x2 aligns it to the right; otherwise it sits at the left. So P=C (0x18)
    // centres and P=R (0x12) aligns right.
    const uint32_t flags = cells[info.lri_FirstColumn].lce_TextFlags;
    int32_t x = full.x0;
    if ((flags & 0x8u) != 0)
        x = full.x0 + (full.x1 - full.x0 - w) / 2;
    else if ((flags & 0x2u) != 0)
        x = full.x1 - w;
    // Rows are made for their font: only a cut across asks for the popup.
    if (x >= visible.x0 && x + w <= visible.x1)
        return false;
    // Example: visible span 100..200, w 150, content at the left: x is 100 and x+w is 250, which
    // passes 200, so the box runs from 97 to 254. Content lying wholly left of the visible span
    // instead anchors the box to the visible right edge.
    if (x + w < visible.x0) {
        box.x0 = visible.x1 - w - 3;
        box.x1 = visible.x1 + 4;
    } else {
        box.x0 = visible.x0 - 3;
        box.x1 = visible.x0 + w + 4;
    }
    box.y0 = visible.y0 - 2;
    // A popup taller than the row grows down to visible.y0+h; otherwise it spans the row 2 pixels
    // above and below.
    box.y1 = h > visible.y1 - visible.y0 ? visible.y0 + h : visible.y1 + 2;
    return true;
}

// Shows the popup for the cell under the point; true when one is shown.
bool try_popup(Object* object, ListData& list, GadgetContext* context, int32_t x, int32_t y)
{
    // True also when the popup for the same cell is already up. A point on no cell closes any
    // popup. Only one popup shows at a time: one owned by another list is closed first. The box is
    // found in window coordinates and then turned into screen coordinates for ObtainPopup.
    PressState& press = list_press();
    if (context == nullptr || context->gc_Window == nullptr || context->gc_RPort == nullptr)
        return false;
    const ListGeometry g = list_geometry(object, list);
    PopupCell cell{};
    if (!cell_at(list, g, x, y, cell)) {
        close_popup(object, list);
        return false;
    }
    if (list.popup != nullptr && list.popup_entry == cell.entry && list.popup_column == cell.column)
        return true;
    close_popup(object, list);
    // A call nested inside an outer one's hooks shows nothing, and the outer call finishes its own
    // popup.
    if (press.popup_busy)
        return false;
    press.popup_busy = true;
    const int32_t row_top = g.entry_top + (cell.entry - list.top) * g.pitch;
    const ListCell& column = list.cells[cell.column];
    const RectangleBox full{column.lce_Left, row_top, column.lce_Right, row_top + list.row_height};
    // Only the horizontal span is clamped to the inner area; the row keeps its full height.
    const RectangleBox visible{std::max(full.x0, g.inner_left), full.y0,
                               std::min(full.x1, g.inner_right), full.y1};
    fill_cell_values(object, list, cell.entry);
    ListRenderInfo& info = list.render_info;
    info.lri_Window = context->gc_Window;
    info.lri_RPort = context->gc_RPort;
    info.lri_FirstColumn = cell.column;
    info.lri_ColumnCount = 1;
    info.lri_Row = cell.entry;
    info.lri_Popup = 0;
    RectangleBox box{};
    bool shown = false;
    // The popup and measure hooks may close the window or dispose of the list.
    const NotifyingGadget held(context, object);
    const bool wanted = popup_box(object, list, context->gc_RPort, full, visible, box);
    if (held.gone()) {
        // The busy flag is cleared even here, since it is shared by every list.
        press.popup_busy = false;
        return false;
    }
    if (wanted) {
        POINT corners[2] = {{box.x0, box.y0}, {box.x1, box.y1}};
        TranslateWindowPoints(context->gc_Window, nullptr, corners, 2);
        const RectangleBox screen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        Object* owner = press.popup_owner;
        // The owner's own data is used, because its popup fields are the ones reset.
        if (owner != nullptr && owner != object)
            close_popup(owner, *list_data(owner));
        list.popup = ObtainPopup(context->gc_Window, &screen, refresh_popup, object,
                                 reinterpret_cast<uintptr_t>(&list), nullptr);
        if (list.popup != nullptr) {
            list.popup_column = cell.column;
            list.popup_entry = cell.entry;
            press.popup_owner = object;
            ShowPopup(list.popup, 1);
            shown = true;
        }
    }
    press.popup_busy = false;
    return shown;
}

// ---- Pointer and hover ------------------------------------------------------------------

void render_child(Gadget* child, GadgetContext* context)
{
    if (context == nullptr)
        return;
    // Redraws the child's hover look only, with the list's context and port.
    gpRender message{GM_RENDER, context, context->gc_RPort, GREDRAW_HOVER};
    DoMethodA(object_of(child), reinterpret_cast<Msg*>(&message));
}

// Whether a part took the pointer. Asked, a part applies its pointer, and drawn, it hides
// the pointer and shows it again: the pointer's overlay draws each time, and may close the
// window or dispose of the list. gone is set then, and nothing more is done.
bool hover_children(Object* object, ListData& list, gpPointerTest* test, bool& gone)
{
    // The first enabled, visible child that contains the point and answers GMR_POINTERTAKEN takes
    // the pointer. With bit 0 of gppt_Flags set (the pointer is elsewhere), no child takes it.
    // When the taker differs from the child last marked as hovered, that child loses its hover
    // flag, the taker gains it, and both are redrawn.
    const NotifyingGadget held(test->gppt_Context, object);
    Gadget* hovered = nullptr;
    Gadget* taker = nullptr;
    const auto x = static_cast<int32_t>(test->gppt_X);
    const auto y = static_cast<int32_t>(test->gppt_Y);
    for (Gadget* child = list.first_child; child != nullptr; child = child->gg_NextGadget) {
        if ((child->gg_Flags & GFLG_HOVER) != 0)
            hovered = child;
        if (taker == nullptr && (test->gppt_Flags & 1) == 0 && takes_input(child) &&
            gadget_contains(child, x, y) &&
            DoMethodA(object_of(child), reinterpret_cast<Msg*>(test)) == GMR_POINTERTAKEN)
            taker = child;
        gone = held.gone();
        if (gone)
            return false;
    }
    if (taker != hovered) {
        if (hovered != nullptr) {
            hovered->gg_Flags &= ~GFLG_HOVER;
            render_child(hovered, test->gppt_Context);
            gone = held.gone();
            if (gone)
                return false;
        }
        if (taker != nullptr) {
            taker->gg_Flags |= GFLG_HOVER;
            render_child(taker, test->gppt_Context);
        }
    }
    return taker != nullptr;
}

void apply_system_pointer(int32_t id)
{
    ApplyPointer(ObtainPointer(id));
}
// ---- Hit test, input and go inactive --------------------------------------------------

// The entry and display column of a click: the column's box runs to its divider.
bool click_cell(const ListData& list, const ListGeometry& g, int32_t x, int32_t y, int32_t& entry,
                int32_t& column)
{
    // Unlike cell_at, a click in the gap between rows still belongs to the row above it, and a
    // column spans up to its divider.
    if (!in_entry_area(g, x, y) || y >= g.entry_bottom)
        return false;
    entry = list.top + (y - g.entry_top) / g.pitch;
    if (entry < 0 || entry >= list.entry_count)
        return false;
    for (int32_t i = 0; i < list.column_count; ++i) {
        if (!takes_room(list.columns[i]))
            continue;
        const ListCell& cell = list.cells[i];
        if (cell.lce_Left <= x && x < column_end(list, i)) {
            column = i;
            return true;
        }
    }
    return false;
}

uintptr_t click(Object* object, ListData& list, gpInput* input)
{
    IDCMPMsg* event = input->gpi_IEvent;
    if (event == nullptr || list.cells == nullptr)
        return GMR_NOREUSE;
    const ListGeometry g = list_geometry(object, list);
    int32_t entry = -1;
    int32_t column = -1;
    if (!click_cell(list, g, event->im_MouseX, event->im_MouseY, entry, column))
        return GMR_NOREUSE;
    // The terminating value that select_by_click gives back is written through
    // input->gpi_Termination.
    return select_by_click(object, list, input->gpi_Context, event, entry, column,
                           input->gpi_Termination);
}

// The order is: children first, then in the header the divider drag gadget and after it a title,
// then the entry area unless the list is read-only. The first part that answers becomes the active
// part. A point on none of them gives 0.
uintptr_t hit_test(Object* object, ListData& list, gpHitTest* message)
{
    const auto x = static_cast<int32_t>(message->gpht_X);
    const auto y = static_cast<int32_t>(message->gpht_Y);
    GadgetContext* context = message->gpht_Context;
    for (Gadget* child = list.first_child; child != nullptr; child = child->gg_NextGadget) {
        if (!takes_input(child) || !gadget_contains(child, x, y))
            continue;
        if (DoMethodA(object_of(child), reinterpret_cast<Msg*>(message)) == GMR_GADGETHIT) {
            set_active_part(object, list, context, reinterpret_cast<uintptr_t>(child));
            return GMR_GADGETHIT;
        }
    }
    const ListGeometry g = list_geometry(object, list);
    if (in_header(list, g, y) && list.cells != nullptr) {
        int32_t column = -1;
        int32_t divider = 0;
        if (list.divider_gadget != nullptr && find_divider(list, g, x, column, divider)) {
            const ListColumn& resized = list.columns[column];
            list.resized_column = column;
            list.divider_x = divider;
            // The furthest left the divider may be dragged, shrinking the column to its minimum
            // and its gap. Divider at 300, width 120, min 20, gap 4: 300 - 100 - 4 - 5 = 191,
            // while the drag gadget itself starts at 295.
            const int32_t left_edge = divider - (resized.lc_Width - resized.lc_MinWidth) -
                                      list.cells[column].lce_Gap - kDividerReach;
            const TagItem tags[] = {{GA_Left, input_tag_word(divider - kDividerReach)},
                                    {DGA_DragLeftEdge, input_tag_word(left_edge)},
                                    {TagEnd, 0}};
            SetAttrsA(list.divider_gadget, nullptr, const_cast<TagItem*>(tags));
            if (DoMethodA(list.divider_gadget, reinterpret_cast<Msg*>(message)) == GMR_GADGETHIT) {
                set_active_part(object, list, context,
                                reinterpret_cast<uintptr_t>(list.divider_gadget));
                return GMR_GADGETHIT;
            }
        }
        const int32_t title = title_at(list, g, x);
        if (title >= 0) {
            // header_input reads this on the press that follows the hit test.
            list.pressed_title = title;
            set_active_part(object, list, context, kActiveHeader);
            return GMR_GADGETHIT;
        }
    }
    if ((list.flags & kReadOnly) == 0 && in_entry_area(g, x, y)) {
        set_active_part(object, list, context, kActiveEntries);
        return GMR_GADGETHIT;
    }
    return 0;
}

uintptr_t handle_input(Object* object, ListData& list, Msg* message)
{
    auto* input = reinterpret_cast<gpInput*>(message);
    // Nothing is active: only a pending edit takes the input. The flag is cleared and the edit
    // gadget is made the active part, so edit_cell's ActivateGadget ends up feeding the edit
    // gadget.
    if (list.active_part == kActiveNone) {
        if ((list.flags & kEditPending) == 0 || list.edit_gadget == nullptr)
            return GMR_NOREUSE;
        list.flags &= ~kEditPending;
        list.active_part = reinterpret_cast<uintptr_t>(list.edit_gadget);
        gadget_to_change(list.edit_gadget).gg_Activation |= GACT_ACTIVEGADGET;
        return child_input(object, list, message);
    }
    if (list.active_part == kActiveHeader)
        return header_input(object, list, input);
    if (list.active_part == kActiveEntries) {
        // In the entry area only presses act; any other event ends the input.
        if (!press_of(list, input->gpi_IEvent))
            return GMR_NOREUSE;
        return click(object, list, input);
    }
    return child_input(object, list, message);
}

uintptr_t go_inactive(Object* object, ListData& list, GadgetContext* context, uintptr_t abort)
{
    uintptr_t answer = GMR_NOREUSE;
    // end_edit already tells the edit gadget to go inactive. Only another child is told here, with
    // the caller's abort value, and its answer is passed on.
    if (is_editing(list)) {
        // The edit hook may close the window or dispose of the list.
        const NotifyingGadget held(context, object);
        end_edit(object, list, context);
        if (held.gadget_freed())
            return answer;
        // Continues with the context that held gives back after the hook, not the one passed in.
        context = held.context();
    } else if (Object* child = child_part(list); child != nullptr) {
        answer = send_go_inactive(child, context, abort);
        gadget_to_change(child).gg_Activation &= ~GACT_ACTIVEGADGET;
    }
    // A title left drawn pressed is drawn up, so an aborted title press does not stay sunk.
    if (list.active_part == kActiveHeader && list_press().title_drawn_pressed)
        draw_title_state(object, list, context, false);
    gadget_to_change(object).gg_Activation &= ~GACT_ACTIVEGADGET;
    // Clearing kResized here ends the resize pointer that pointer_test applies during a drag.
    list.flags &= ~(kResized | kResizedSpare);
    list.active_part = kActiveNone;
    return answer;
}

// ---- Pointer ------------------------------------------------------------------------------

uintptr_t pointer_test(Object* object, ListData& list, gpPointerTest* test)
{
    const auto x = static_cast<int32_t>(test->gppt_X);
    const auto y = static_cast<int32_t>(test->gppt_Y);
    GadgetContext* context = test->gppt_Context;
    // During a divider drag the resize pointer is kept wherever the pointer is.
    if ((list.flags & kResized) != 0) {
        apply_system_pointer(kPointerResize);
        return GMR_POINTERTAKEN;
    }
    if (Object* child = child_part(list); child != nullptr)
        return DoMethodA(child, reinterpret_cast<Msg*>(test));
    bool gone = false;
    if (hover_children(object, list, test, gone))
        return GMR_POINTERTAKEN;
    if (gone)
        return 0;
    // Bit 0 of gppt_Flags set means the pointer is outside the gadget, so the divider pointers and
    // new popups are skipped.
    const bool over = (test->gppt_Flags & 1) == 0;
    const ListGeometry g = list_geometry(object, list);
    if (over && in_header(list, g, y) && list.cells != nullptr) {
        // This scan matches find_divider's choice. A column with no width and no collapsed run
        // after it gives no pointer, and the scan goes on to the next divider.
        for (int32_t i = 0; i < list.column_count; ++i) {
            const int32_t e = divider_of(list, i);
            if (e > g.inner_right + kDividerReach)
                break;
            if (x < e - kDividerReach || x > e + kDividerReach)
                continue;
            int32_t pointer = 0;
            if (x > e && collapsed_after(list, i) >= 0)
                pointer = kPointerSplit;
            else if (list.columns[i].lc_Width > 0)
                pointer = kPointerResize;
            if (pointer != 0) {
                close_popup(object, list);
                apply_system_pointer(pointer);
                return GMR_POINTERTAKEN;
            }
        }
    }
    // Popups open only while the window is active and no edit is under way.
    if (over && in_entry_area(g, x, y) && context != nullptr && context->gc_Window != nullptr &&
        (context->gc_Window->win_Flags & WFLG_ACTIVE) != 0 && !is_editing(list)) {
        const NotifyingGadget held(context, object);
        if (try_popup(object, list, context, x, y) || held.gone())
            return 0;
    }
    // The window tells every gadget that did not take the pointer that it is elsewhere,
    // the list too right after it showed its popup: a point still on that cell keeps it.
    PopupCell cell{};
    if (!over && list.popup != nullptr && cell_at(list, g, x, y, cell) &&
        cell.entry == list.popup_entry && cell.column == list.popup_column)
        return 0;
    close_popup(object, list);
    return 0;
}

// ---- Popup menus ---------------------------------------------------------------------------

uintptr_t popup_closed(Class* cl, Object* object, ListData& list, Msg* message)
{
    // While editing, the edit gadget answers first; the superclass handles what it leaves.
    if (is_editing(list)) {
        const uintptr_t answer = DoMethodA(list.edit_gadget, message);
        if (answer != 0)
            return answer;
    }
    return DoSuperMethodA(cl, object, message);
}

// The edit gadget under the point answers first, then the children in order; the first nonzero
// answer wins. Outside the entry area the answer is 0. Otherwise any child or title interaction is
// ended with abort set and the superclass answers. With kRightSelect, a built right press then
// selects the entry under the pointer. The click's own result is dropped.
uintptr_t popup_query(Class* cl, Object* object, ListData& list, gpPopupQuery* query)
{
    const auto x = static_cast<int32_t>(query->gppq_X);
    const auto y = static_cast<int32_t>(query->gppq_Y);
    Msg* message = reinterpret_cast<Msg*>(query);
    if (is_editing(list) && gadget_contains(&gadget_of(list.edit_gadget), x, y)) {
        const uintptr_t answer = DoMethodA(list.edit_gadget, message);
        if (answer != 0)
            return answer;
    }
    for (Gadget* child = list.first_child; child != nullptr; child = child->gg_NextGadget) {
        if (!gadget_contains(child, x, y))
            continue;
        const uintptr_t answer = DoMethodA(object_of(child), message);
        if (answer != 0)
            return answer;
    }
    const ListGeometry g = list_geometry(object, list);
    if (!in_entry_area(g, x, y))
        return 0;
    const NotifyingGadget held(query->gppq_Context, object);
    if (is_child_part(list.active_part) || list.active_part == kActiveHeader) {
        go_inactive(object, list, query->gppq_Context, 1);
        if (held.gone())
            return 0;
    }
    const uintptr_t answer = DoSuperMethodA(cl, object, message);
    if ((list.flags & kRightSelect) != 0) {
        // A context menu acts on the entry under the pointer: select it as a right press.
        IDCMPMsg press{};
        press.im_Class = IDCMP_MouseButton;
        press.im_Code = MOUSECODE_RIGHTDOWN;
        press.im_MouseX = x;
        press.im_MouseY = y;
        press.im_Window = query->gppq_Context != nullptr ? query->gppq_Context->gc_Window : nullptr;
        // The click's termination value is written here and dropped.
        int32_t termination = 0;
        gpInput input{GM_HANDLEINPUT, query->gppq_Context, &press, &termination, x, y};
        click(object, list, &input);
    }
    return answer;
}

uintptr_t erase_exclusion(Object* object, gpEraseExclusion* message)
{
    return osmark::exclude_gadget_box(gadget_of(object), message);
}

} // namespace

// ---- What the data side calls ------------------------------------------------------------

void close_popup(Object* object, ListData& list)
{
    // The owner is cleared even when this list has no popup, so a stale owner is never closed
    // later.
    if (object == list_press().popup_owner)
        list_press().popup_owner = nullptr;
    if (list.popup == nullptr)
        return;
    // The fields are reset before the release, so from here on the list reads as having no popup.
    Window* popup = list.popup;
    list.popup = nullptr;
    list.popup_column = -1;
    list.popup_entry = -1;
    ReleasePopup(popup);
}

void end_edit(Object* object, ListData& list, GadgetContext* context)
{
    // A pending edit that never became active is only cancelled.
    if (!is_editing(list)) {
        list.flags &= ~kEditPending;
        return;
    }
    // The edit gadget tells its value as it goes inactive: what hears it may close the window
    // or dispose of the list.
    const NotifyingGadget held(context, object);
    send_go_inactive(list.edit_gadget, context, 1);
    if (held.gadget_freed())
        return;
    context = held.context();
    // The edit gadget is deactivated, hidden and only then passed to the edit hook, so the hook
    // sees an edit that has ended.
    gadget_to_change(list.edit_gadget).gg_Activation &= ~GACT_ACTIVEGADGET;
    list.active_part = kActiveNone;
    hide_edit_gadget(list, context != nullptr ? context->gc_Window : nullptr);
    if (list.hooks.edit != nullptr)
        list.hooks.edit(object, list.edit_gadget, list.user_data);
}

// Returns 1 when there is no edit gadget, no window, or the list vanished. Otherwise it returns 0,
// even when the cell is still out of view and nothing is shown. The steps are: end the current
// activity, apply the caller's tags, scroll the cell into view, then place and show the edit
// gadget over the cell. Last, kEditPending is set and the list is activated, so handle_input hands
// the next input to the edit gadget.
uintptr_t edit_cell(Class*, Object* object, ListData& list, const lmEdit& message)
{
    GadgetContext* context = message.lm_Context;
    if (list.edit_gadget == nullptr || context == nullptr || context->gc_Window == nullptr)
        return 1;
    Gadget& gadget = gadget_to_change(object);
    Window* window = context->gc_Window;
    // Ending the edit under way (the edit hook) and scrolling the cell into view (the model
    // tells the list's target) may close the window or dispose of the list.
    const NotifyingGadget held(context, object);
    if ((gadget.gg_Activation & GACT_ACTIVEGADGET) != 0)
        go_inactive(object, list, context, 1);
    if (held.gone())
        return 1;
    if (message.lme_Tags != nullptr) {
        SetMsg set{OM_SET, const_cast<TagItem*>(message.lme_Tags), nullptr};
        DoMethodA(list.edit_gadget, reinterpret_cast<Msg*>(&set));
    }
    const auto entry = static_cast<int32_t>(message.lme_Entry);
    const auto column = static_cast<int32_t>(message.lme_Column);
    lmMakeVisible visible{LM_MAKEVISIBLE, context, entry, column};
    DoMethodA(object, reinterpret_cast<Msg*>(&visible));
    if (held.gone())
        return 1;
    // Checked after LM_MAKEVISIBLE: an entry that is still out of view, or a bad column, shows
    // nothing.
    if (entry < list.top || entry >= list.top + visible_rows(object, list) || column < 0 ||
        column >= list.column_count)
        return 0;
    const ListGeometry g = list_geometry(object, list);
    const ListCell& cell = list.cells[column];
    const int32_t row_top = g.entry_top + (entry - list.top) * g.pitch;
    RectangleBox box{cell.lce_Left, row_top, cell.lce_Right, row_top + list.row_height};
    if (const RectangleBox* inset = message.lme_Inset; inset != nullptr) {
        box.x0 += inset->x0;
        box.y0 += inset->y0;
        box.x1 -= inset->x1;
        box.y1 -= inset->y1;
    }
    // Cell 100..200 with inset {2,1,2,1} gives 102..198, then x0 101 and x1 the lesser of 197 and
    // inner_right.
    box.x0 -= 1;
    box.x1 = std::min(box.x1 - 1, g.inner_right);
    const Colour* pens = pens_in_use(list);
    const TagItem frame_tags[] = {{IA_FillPen, pens[LISTPEN_BACK]}, {TagEnd, 0}};
    SetAttrsA(list.edit_frame, nullptr, const_cast<TagItem*>(frame_tags));
    // Left, top, width and height.
    int32_t bounds[4] = {box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    const TagItem edit_tags[] = {{GA_Left, input_tag_word(box.x0)},
                                 {GA_Top, input_tag_word(box.y0)},
                                 {GA_Width, input_tag_word(box.x1 - box.x0)},
                                 {GA_Height, input_tag_word(box.y1 - box.y0)},
                                 {GA_Bounds, reinterpret_cast<uintptr_t>(bounds)},
                                 {GA_Hidden, 0},
                                 {STRINGA_DispPos, 0},
                                 {STRINGA_ActiveFrontPen, pens[LISTPEN_TEXT]},
                                 {STRINGA_ActiveBackPen, pens[LISTPEN_BACK]},
                                 {TagEnd, 0}};
    set_with_window(list.edit_gadget, window, edit_tags);
    list.flags |= kEditPending;
    ActivateGadget(window, &gadget);
    return 0;
}

// ---- The gadget methods ----------------------------------------------------------------

uintptr_t dispatch_gadget_method(Class* cl, Object* object, Msg* message)
{
    ListData& list = *list_data(object);
    switch (message->MethodID) {
    case GM_RENDER:
    case GM_GOACTIVE:
    case GM_HANDLEINPUT:
    case GM_GOINACTIVE:
    case GM_LAYOUT:
    case GM_ERASEEXCLUSION:
        // Any of these methods closes an open popup first. A hit test or pointer test leaves it,
        // and pointer_test decides whether it stays.
        close_popup(object, list);
        break;
    default:
        break;
    }
    switch (message->MethodID) {
    case GM_HITTEST:
        return hit_test(object, list, reinterpret_cast<gpHitTest*>(message));
    case GM_RENDER: {
        auto* render = reinterpret_cast<gpRender*>(message);
        render_list(object, list, render->gpr_Context, static_cast<uint32_t>(render->gpr_Redraw));
        return 0;
    }
    case GM_GOACTIVE:
    case GM_HANDLEINPUT:
        return handle_input(object, list, message);
    case GM_GOINACTIVE: {
        auto* inactive = reinterpret_cast<gpGoInactive*>(message);
        return go_inactive(object, list, inactive->gpgi_Context, inactive->gpgi_Abort);
    }
    case GM_LAYOUT:
        lay_out(object, list, reinterpret_cast<gpLayout*>(message)->gpl_Context);
        return 0;
    case GM_POINTERTEST:
        return pointer_test(object, list, reinterpret_cast<gpPointerTest*>(message));
    case GM_ERASEEXCLUSION:
        return erase_exclusion(object, reinterpret_cast<gpEraseExclusion*>(message));
    case GM_POPUPCLOSED:
        return popup_closed(cl, object, list, message);
    case GM_POPUPQUERY:
        return popup_query(cl, object, list, reinterpret_cast<gpPopupQuery*>(message));
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

} // namespace osmark::list
