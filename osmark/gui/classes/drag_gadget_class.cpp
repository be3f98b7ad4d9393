// "draggclass": a framed button that the user drags to a new place. The press grabs it,
// the moves drag a box within the limits (shown as an outline, a drag window or not at
// all), and the release moves the gadget where the box was left.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"

#include "osmark/drag_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/pointers.h"
#include "osmark/windows.h"

#include <algorithm>

namespace {

// Image number handed to GetImage for the outline's area pattern; outline() sets it on the port
// before the draw function runs and takes it off afterwards.
constexpr int32_t kOutlinePattern = 8;
// Visibility state that show_drag_window gives WindowVisibleState to show the drag window;
// end_feedback gives kHide when the drag ends.
constexpr uint32_t kShowWithoutActivation = 0x80000001u;
constexpr uint32_t kHide = 2;
// The message set given to the drag window as WA_IDCMP.
constexpr uint32_t kDragWindowMessages = 0x10A1C;

// Pointer ids for ObtainPointer, picked by choose_pointer from the freedom: both ways, horizontal
// only, vertical only.
constexpr int32_t kFourWayPointer = -14;
constexpr int32_t kWestEastPointer = -7;
constexpr int32_t kNorthSouthPointer = -5;

// What one drag keeps from press to release; one drag runs at a time. GUI thread only
// (gui/gui_thread.h), where the drag's input comes.
struct DragState {
    // Where the pointer took hold of the gadget, relative to its left and top edges. move()
    // subtracts it from each pointer position to get the corner the user wants, so the grab point
    // stays under the pointer.
    int32_t grab_x = 0;
    int32_t grab_y = 0;
    // The current drag box in window coordinates, made by drag_box. It is the outline drawn and
    // the drag window's place, and at release it gives the gadget's new corner once the offsets
    // are taken back out.
    RectangleBox box{};
    // The pointer position at the press or at the last move that was acted on; move() ignores a
    // position equal to it.
    int32_t last_x = 0;
    int32_t last_y = 0;
    // The area the gadget may be dragged in, fixed at the press; an edge of -1 becomes the client
    // area's side at that moment.
    RectangleBox limits{};
    // The drag window shows the gadget; false when it could not be opened.
    bool window_shown = false;
};
// One state shared by every drag gadget; constinit makes it constant-initialised, so it is ready
// before any drag begins.
DragState& gadget_drag()
{
    constinit static DragState state{};
    return state;
}

using osmark::gadget_of;
using osmark::NotifyingGadget;

// Finds the object's instance data through the class that SetupDragGClass recorded, so the object
// must be of that class or derive from it.
DragGadgetData* drag_data(Object* object)
{
    return static_cast<DragGadgetData*>(INST_DATA(osmark::built_in_classes().drag, object));
}

// The context and its window may both be absent; the helpers below give null or a size of 0, so a
// -1 "whole client area" default then becomes 0.
Window* window_of(const GadgetContext* context)
{
    return context != nullptr ? context->gc_Window : nullptr;
}

int32_t client_width(const GadgetContext* context)
{
    const Window* window = window_of(context);
    return window != nullptr ? window->win_ClientWidth : 0;
}

int32_t client_height(const GadgetContext* context)
{
    const Window* window = window_of(context);
    return window != nullptr ? window->win_ClientHeight : 0;
}

// ---- The outline ----------------------------------------------------------------------

// Toggles the outline: only the strips in which the boxes differ, so that what both
// cover keeps its outline.
void builtin_outline(RastPort* port, const RectangleBox* old_box, const RectangleBox* new_box,
                     const RectangleBox* /*limits*/)
{
    // In complement mode a second fill of the same pixels undoes the first, which lets a single
    // routine both draw and erase the outline.
    const int32_t saved_mode = GetDrMd(port);
    SetDrMd(port, DrawModeComplement);
    SetAPen(port, 0xFFFFFF);
    // With one box only, that box is filled whole: the press draws the new box this way, and
    // end_feedback erases the last one.
    if (new_box == nullptr || old_box == nullptr) {
        const RectangleBox* box = new_box == nullptr ? old_box : new_box;
        if (box != nullptr)
            RectFill(port, box, 0);
    } else if (old_box->y0 == new_box->y0 && old_box->y1 == new_box->y1) {
        // The boxes are equal, so nothing changes.
        if (old_box->x0 != new_box->x0) {
            const RectangleBox& left = old_box->x0 < new_box->x0 ? *old_box : *new_box;
            const RectangleBox& right = old_box->x0 < new_box->x0 ? *new_box : *old_box;
            const RectangleBox first{left.x0, left.y0, std::min(left.x1, right.x0), left.y1};
            const RectangleBox second{std::max(left.x1, right.x0), right.y0, right.x1, right.y1};
            RectFill(port, &first, 0);
            RectFill(port, &second, 0);
        }
    } else if (old_box->x0 == new_box->x0 && old_box->x1 == new_box->x1) {
        if (old_box->y0 != new_box->y0) {
            const RectangleBox& top = old_box->y0 < new_box->y0 ? *old_box : *new_box;
            const RectangleBox& bottom = old_box->y0 < new_box->y0 ? *new_box : *old_box;
            const RectangleBox first{top.x0, top.y0, top.x1, std::min(top.y1, bottom.y0)};
            const RectangleBox second{bottom.x0, std::max(top.y1, bottom.y0), bottom.x1, bottom.y1};
            RectFill(port, &first, 0);
            RectFill(port, &second, 0);
        }
    } else {
        // The box moved on both axes: each box is filled whole. The overlap is filled twice,
        // erased and drawn again, so it ends up complemented like the rest of the new box.
        RectFill(port, old_box, 0);
        RectFill(port, new_box, 0);
    }
    SetDrMd(port, saved_mode);
}

void outline(const DragGadgetData& data, const GadgetContext* context, const RectangleBox* old_box,
             const RectangleBox* new_box)
{
    RastPort* port = context != nullptr ? context->gc_RPort : nullptr;
    // Without a port or a draw function nothing is drawn, and the drag goes on unseen.
    if (port == nullptr || data.dgd_DrawFunc == nullptr)
        return;
    // The pointer's overlay, drawn as the pointer hides, and the caller's function may
    // close the window, whose port goes with it.
    const osmark::HiddenPointer hidden(context->gc_Window);
    if (hidden.closed())
        return;
    SetAfPt(port, GetImage(kOutlinePattern));
    data.dgd_DrawFunc(port, old_box, new_box, &gadget_drag().limits);
    // The pattern is taken off only while the window, and with it the port, still exists.
    if (!hidden.closed())
        SetAfPt(port, nullptr);
}

// ---- The drag window ----------------------------------------------------------------------

void refresh_drag_window(Window* window)
{
    RECT area{};
    // The picture may be an image object of the caller's, which may dispose of the gadget,
    // and its drag window with it, or close the window: nothing of it is touched then.
    const osmark::windows::CloseWatch watch(window);
    BeginRefresh(window, &area);
    if (watch.closed())
        return;
    // win_Object is the DragGadgetData set through WA_Object, or set again by show_drag_window
    // when the window is reused.
    const auto* data = static_cast<const DragGadgetData*>(window->win_Object);
    if (data != nullptr) {
        // DGA_DragImage takes precedence; otherwise the gadget's own render is used, which
        // show_drag_window saved when it took it from the gadget.
        auto* image = data->dgd_DragImage != nullptr ? data->dgd_DragImage
                                                     : static_cast<Image*>(data->dgd_SavedRender);
        RastPort* port = window->win_RPort;
        // An image object draws itself through IM_DRAWFRAME at the window's full size, while a
        // plain image is drawn at its own size at the corner.
        if (osmark::is_object(image)) {
            ImageDrawMsg draw{IM_DRAWFRAME,      port, 0, 0, 0, 0, window->win_Width,
                              window->win_Height};
            DoMethodA(reinterpret_cast<Object*>(image), reinterpret_cast<Msg*>(&draw));
            if (watch.closed())
                return;
        } else if (image != nullptr) {
            DrawImage(port, image, 0, 0);
        }
    }
    EndRefresh(window, &area);
}

// Shows the drag window at the screen point with the gadget's picture; false when it
// cannot be opened.
bool show_drag_window(Gadget* gadget, DragGadgetData& data, const GadgetContext* context, POINT at)
{
    Window* owner = window_of(context);
    // A drag window that belongs to another owner window is closed, and a new one is opened for
    // this owner.
    if (data.dgd_DragWindow != nullptr && data.dgd_DragWindow->win_Owner != owner) {
        CloseWindow_(data.dgd_DragWindow);
        data.dgd_DragWindow = nullptr;
    }
    // The render is saved before the window opens, because the window's refresh draws from it.
    data.dgd_SavedRender = gadget->gg_GadgetRender;
    if (data.dgd_DragWindow == nullptr) {
        const TagItem tags[] = {{WA_SizeGadget, 0},
                                {WA_DragBar, 0},
                                {WA_CloseGadget, 0},
                                {WA_Borderless, 1},
                                {WA_Left, static_cast<uintptr_t>(at.x)},
                                {WA_Top, static_cast<uintptr_t>(at.y)},
                                {WA_Width, static_cast<uintptr_t>(gadget->gg_Width)},
                                {WA_Height, static_cast<uintptr_t>(gadget->gg_Height)},
                                {WA_IDCMP, kDragWindowMessages},
                                {WA_BackFill, 0},
                                {WA_RefreshFunc, reinterpret_cast<uintptr_t>(&refresh_drag_window)},
                                {WA_MessageFunc, 0},
                                {WA_Owner, reinterpret_cast<uintptr_t>(owner)},
                                {WA_Object, reinterpret_cast<uintptr_t>(&data)},
                                {TagEnd, 0}};
        data.dgd_DragWindow = OpenWindowTagList(tags);
        if (data.dgd_DragWindow == nullptr) {
            // The gadget keeps its render.
            data.dgd_SavedRender = nullptr;
            return false;
        }
    } else {
        // A reused window is moved and sized to the gadget, and pointed at this data again.
        ChangeWindowBox(data.dgd_DragWindow, at.x, at.y, gadget->gg_Width, gadget->gg_Height);
        data.dgd_DragWindow->win_Object = &data;
    }
    // The window carries the picture now: the gadget draws none until the release.
    gadget->gg_GadgetRender = nullptr;
    gadget->gg_Flags &= ~GFLG_GADGIMAGE;
    LockWindow(data.dgd_DragWindow);
    WindowVisibleState(data.dgd_DragWindow, kShowWithoutActivation);
    return true;
}

// Turns a window-relative point into screen coordinates for the drag window; without a window the
// point comes back unchanged.
POINT screen_point(const GadgetContext* context, int32_t x, int32_t y)
{
    POINT point{x, y};
    if (Window* window = window_of(context); window != nullptr)
        ClientToScreen(window->win_Handle, &point);
    return point;
}

// ---- Dragging --------------------------------------------------------------------------------

RectangleBox drag_box(const Gadget* gadget, const DragGadgetData& data,
                      const GadgetContext* context, int32_t dx, int32_t dy)
{
    // The box starts at the gadget's corner plus the offsets and moves by dx or dy only on a free
    // axis. An offset of -1 pins that side at 0 and ignores the displacement, and a size of -1
    // stretches to the client area. Example: left 40, offset 2, width 30, dx 5 with horizontal
    // freedom gives x0 47 and x1 77.
    RectangleBox box{};
    box.x0 = data.dgd_LeftOffset == -1 ? 0 : gadget->gg_LeftEdge + data.dgd_LeftOffset;
    if (data.dgd_LeftOffset != -1 && (data.dgd_Freedom & DRAGFREE_HORIZ) != 0)
        box.x0 += dx;
    box.y0 = data.dgd_TopOffset == -1 ? 0 : gadget->gg_TopEdge + data.dgd_TopOffset;
    if (data.dgd_TopOffset != -1 && (data.dgd_Freedom & DRAGFREE_VERT) != 0)
        box.y0 += dy;
    box.x1 = data.dgd_DragWidth == -1 ? client_width(context) : box.x0 + data.dgd_DragWidth;
    box.y1 = data.dgd_DragHeight == -1 ? client_height(context) : box.y0 + data.dgd_DragHeight;
    return box;
}

void notify_place(Object* object, const GadgetContext* context, int32_t left, int32_t top,
                  uintptr_t flags)
{
    // Sends the gadget's ID and corner through OM_NOTIFY. Going through intptr_t keeps a negative
    // place negative in the tag data. Moves pass UPDATE_INTERIM, while the release and OM_SET pass
    // 0.
    TagItem tags[] = {{GA_ID, gadget_of(object)->gg_GadgetID},
                      {GA_Left, static_cast<uintptr_t>(static_cast<intptr_t>(left))},
                      {GA_Top, static_cast<uintptr_t>(static_cast<intptr_t>(top))},
                      {TagEnd, 0}};
    UpdateMsg notify{OM_NOTIFY, tags, const_cast<GadgetContext*>(context), flags};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
}

// Ends the feedback of a running drag: the outline goes, the render comes back and the
// drag window hides.
void end_feedback(Gadget* gadget, DragGadgetData& data, const GadgetContext* context)
{
    DragState& drag = gadget_drag();
    // After the first call clears dgd_Dragging, later calls return here, so the release and
    // GM_GOINACTIVE can both call this without undoing the feedback twice.
    if (data.dgd_Dragging == 0)
        return;
    // The render is given back only if show_drag_window took it; when window_shown is false, the
    // gadget never lost its render.
    if (data.dgd_DragMode == DRAGMODE_WINDOW && drag.window_shown) {
        gadget->gg_GadgetRender = data.dgd_SavedRender;
        if (data.dgd_SavedRender != nullptr)
            gadget->gg_Flags |= GFLG_GADGIMAGE;
        data.dgd_SavedRender = nullptr;
        if (data.dgd_DragWindow != nullptr)
            WindowVisibleState(data.dgd_DragWindow, kHide);
        drag.window_shown = false;
    }
    data.dgd_Dragging = 0;
    // Last: the caller's outline function may dispose of the gadget.
    if (data.dgd_DragMode == DRAGMODE_OUTLINE)
        outline(data, context, nullptr, &drag.box);
}

uintptr_t press_drag(Object* object, const gpInput& message)
{
    DragState& drag = gadget_drag();
    Gadget* gadget = gadget_of(object);
    DragGadgetData& data = *drag_data(object);
    const GadgetContext* context = message.gpi_Context;
    const auto x = static_cast<int32_t>(message.gpi_X);
    const auto y = static_cast<int32_t>(message.gpi_Y);
    // Set before the fit test, so a gadget too big to drag still shows as selected until its
    // release clears the flag.
    gadget->gg_Activation |= GACT_ACTIVEGADGET;
    gadget->gg_Flags |= GFLG_SELECTED;
    // Example: with dgd_RightEdge -1 in a window whose client area is 300 wide, the right limit is
    // 300.
    drag.limits =
        RectangleBox{data.dgd_LeftEdge == -1 ? 0 : data.dgd_LeftEdge,
                     data.dgd_TopEdge == -1 ? 0 : data.dgd_TopEdge,
                     data.dgd_RightEdge == -1 ? client_width(context) : data.dgd_RightEdge,
                     data.dgd_BottomEdge == -1 ? client_height(context) : data.dgd_BottomEdge};
    drag.last_x = x;
    drag.last_y = y;
    // The box at the gadget's current place, with no displacement yet.
    drag.box = drag_box(gadget, data, context, 0, 0);
    // Example: gadget at 40 and pointer at 55 give grab_x 15, so a later pointer at 100 asks for
    // the corner 85.
    drag.grab_x = x - gadget->gg_LeftEdge;
    drag.grab_y = y - gadget->gg_TopEdge;
    // A gadget larger than the limits on either axis starts no drag: dgd_Dragging stays 0, so
    // move() does nothing.
    const bool fits = gadget->gg_Width <= drag.limits.x1 - drag.limits.x0 &&
                      gadget->gg_Height <= drag.limits.y1 - drag.limits.y0;
    if (!fits)
        return GMR_MEACTIVE;
    switch (data.dgd_DragMode) {
    case DRAGMODE_WINDOW:
        // Without its window the drag goes on unseen.
        drag.window_shown = show_drag_window(gadget, data, context,
                                             screen_point(context, drag.box.x0, drag.box.y0));
        break;
    case DRAGMODE_OUTLINE: {
        // The outline function may be the caller's, and close the window or dispose of
        // the gadget.
        const NotifyingGadget held(context, object);
        outline(data, context, &drag.box, nullptr);
        if (held.gadget_freed())
            return GMR_MEACTIVE;
        break;
    }
    default:
        break;
    }
    // Only from here on does move() act, and does end_feedback have something to undo.
    data.dgd_Dragging = 1;
    return GMR_MEACTIVE;
}

// The displacement along one axis within the limits; false when the box already lies
// at the limit that the pointer goes past.
bool clamp_axis(int32_t wanted, int32_t at, int32_t box_start, int32_t size, int32_t minimum,
                int32_t maximum, int32_t& delta)
{
    // wanted is the corner the pointer asks for and at is the gadget's current corner; delta
    // becomes the displacement that puts the box flush with the limit being passed. Example:
    // minimum 0, at 10, wanted -5 give delta -10, so the corner lands on 0. A box already on that
    // limit returns false, and the move is ignored.
    if (wanted < minimum) {
        if (box_start == minimum)
            return false;
        delta = minimum - at;
    }
    if (wanted + size > maximum) {
        if (box_start + size == maximum)
            return false;
        delta = maximum - size - at;
    }
    return true;
}

uintptr_t move(Object* object, const gpInput& message)
{
    DragState& drag = gadget_drag();
    Gadget* gadget = gadget_of(object);
    DragGadgetData& data = *drag_data(object);
    // A move before any press, or after a drag that could not start, has nothing to move.
    if (data.dgd_Dragging == 0)
        return GMR_MEACTIVE;
    const GadgetContext* context = message.gpi_Context;
    const auto x = static_cast<int32_t>(message.gpi_X);
    const auto y = static_cast<int32_t>(message.gpi_Y);
    const int32_t left = gadget->gg_LeftEdge;
    const int32_t top = gadget->gg_TopEdge;
    // cx and cy are the corner that keeps the grab point under the pointer, and dx and dy are that
    // corner's distance from the gadget's place. The gadget's place does not change until the
    // release.
    const int32_t cx = x - drag.grab_x;
    const int32_t cy = y - drag.grab_y;
    int32_t dx = cx - left;
    int32_t dy = cy - top;
    // The gadget corner that the box now stands for, with the offsets taken back out.
    const int32_t box_left = drag.box.x0 - data.dgd_LeftOffset;
    const int32_t box_top = drag.box.y0 - data.dgd_TopOffset;
    const RectangleBox& limits = drag.limits;
    switch (data.dgd_Freedom) {
    case DRAGFREE_BOTH: {
        // Ticks come here as well; a pointer that has not moved does nothing.
        if (x == drag.last_x && y == drag.last_y)
            return GMR_MEACTIVE;
        // A box held at a side edge may still slide along it; held in a corner it stays.
        bool at_side = false;
        // at_side records whether the box already touches the left or right limit being passed. If
        // it also touches the top or bottom limit being passed, the box is in a corner and the
        // move is dropped; otherwise each axis is clamped on its own.
        if (cx < limits.x0) {
            at_side = box_left == limits.x0;
            dx = limits.x0 - left;
        }
        if (cx + gadget->gg_Width > limits.x1) {
            at_side = box_left + gadget->gg_Width == limits.x1;
            dx = limits.x1 - gadget->gg_Width - left;
        }
        if (cy < limits.y0) {
            if (box_top == limits.y0 && at_side)
                return GMR_MEACTIVE;
            dy = limits.y0 - top;
        }
        if (cy + gadget->gg_Height > limits.y1) {
            if (box_top + gadget->gg_Height == limits.y1 && at_side)
                return GMR_MEACTIVE;
            dy = limits.y1 - gadget->gg_Height - top;
        }
        break;
    }
    case DRAGFREE_HORIZ:
        // Horizontal only: an unchanged x, or a box already held at the limit being passed, ends
        // the move.
        if (x == drag.last_x ||
            !clamp_axis(cx, left, box_left, gadget->gg_Width, limits.x0, limits.x1, dx))
            return GMR_MEACTIVE;
        break;
    case DRAGFREE_VERT:
        if (y == drag.last_y ||
            !clamp_axis(cy, top, box_top, gadget->gg_Height, limits.y0, limits.y1, dy))
            return GMR_MEACTIVE;
        break;
    default:
        return GMR_MEACTIVE;
    }
    // The old box is kept so the outline can toggle only the strips that changed.
    const RectangleBox old_box = drag.box;
    drag.box = drag_box(gadget, data, context, dx, dy);
    // The caller's outline function may close the window (the place is told without it)
    // or dispose of the gadget.
    const NotifyingGadget held(context, object);
    // In window mode the drag window follows the box's corner on the screen; in outline mode the
    // old outline is swapped for the new one.
    if (data.dgd_DragMode == DRAGMODE_WINDOW && drag.window_shown &&
        data.dgd_DragWindow != nullptr) {
        const POINT at = screen_point(context, drag.box.x0, drag.box.y0);
        MoveWindow_(data.dgd_DragWindow, at.x, at.y);
    } else if (data.dgd_DragMode == DRAGMODE_OUTLINE) {
        outline(data, context, &old_box, &drag.box);
        if (held.gadget_freed())
            return GMR_MEACTIVE;
    }
    // The last position is updated only once the feedback has moved, so a move dropped above is
    // tried again at the next event.
    drag.last_x = x;
    drag.last_y = y;
    notify_place(object, held.context(), drag.box.x0, drag.box.y0, UPDATE_INTERIM);
    return GMR_MEACTIVE;
}

// Marks the gadget's area, a pixel round it, for repainting.
void refresh_area(Gadget* gadget, const GadgetContext* context)
{
    Window* window = window_of(context);
    // A gadget with neither render draws nothing here, so no area is marked.
    if (window == nullptr ||
        (gadget->gg_GadgetRender == nullptr && gadget->gg_SelectRender == nullptr))
        return;
    // The bounds are widened by a pixel and clipped to the client area. Example: bounds left 10
    // and width 20 give 9 to 31, and bounds left 0 gives 0 to 22.
    const int32_t left = std::max(gadget->gg_BoundsLeft - 1, 0);
    const int32_t top = std::max(gadget->gg_BoundsTop - 1, 0);
    const RECT area{left, top, std::min(left + gadget->gg_BoundsWidth + 2, window->win_ClientWidth),
                    std::min(top + gadget->gg_BoundsHeight + 2, window->win_ClientHeight)};
    RefreshWindowArea(window, &area, 0);
}

uintptr_t release_drag(Object* object, const gpInput& message)
{
    Gadget* gadget = gadget_of(object);
    DragGadgetData& data = *drag_data(object);
    const GadgetContext* context = message.gpi_Context;
    // GMR_NOREUSE ends the activation. With GACT_RELVERIFY the verify bit is added, and the
    // termination code is set to 0.
    uintptr_t answer = GMR_NOREUSE;
    gadget->gg_Flags &= ~GFLG_SELECTED;
    if ((gadget->gg_Activation & GACT_RELVERIFY) != 0) {
        if (message.gpi_Termination != nullptr)
            *message.gpi_Termination = 0;
        answer |= GMR_VERIFY;
    }
    // The caller's outline function, taken away, may close the window (the gadget moves
    // without it) or dispose of the gadget.
    const NotifyingGadget held(message.gpi_Context, object);
    end_feedback(gadget, data, context);
    if (held.gadget_freed())
        return answer;
    context = held.context();
    int32_t left = gadget->gg_LeftEdge;
    int32_t top = gadget->gg_TopEdge;
    // Only a free axis takes the box's corner, with the offset taken back out; a fixed axis keeps
    // its edge.
    if ((data.dgd_Freedom & DRAGFREE_HORIZ) != 0)
        left = gadget_drag().box.x0 - data.dgd_LeftOffset;
    if ((data.dgd_Freedom & DRAGFREE_VERT) != 0)
        top = gadget_drag().box.y0 - data.dgd_TopOffset;
    // If the place has not changed, nothing is repainted or notified.
    if (left == gadget->gg_LeftEdge && top == gadget->gg_TopEdge)
        return answer;
    // The old area is repainted, the bounds shift by the same amount as the edges so they keep
    // their distance, and then the new area is repainted.
    refresh_area(gadget, context);
    gadget->gg_BoundsLeft += left - gadget->gg_LeftEdge;
    gadget->gg_BoundsTop += top - gadget->gg_TopEdge;
    gadget->gg_LeftEdge = left;
    gadget->gg_TopEdge = top;
    refresh_area(gadget, context);
    // The final place is told with flags 0, unlike the interim places sent during the move.
    notify_place(object, context, left, top, 0);
    return answer;
}

uintptr_t drag_input(Object* object, const gpInput& message)
{
    const IDCMPMsg* input = message.gpi_IEvent;
    // Without an input event the activation ends.
    if (input == nullptr)
        return GMR_NOREUSE;
    switch (input->im_Class) {
    // A left press starts the drag and a left release ends it; any other button keeps the gadget
    // active.
    case IDCMP_MouseButton:
        if (input->im_Code == MOUSECODE_LEFTDOWN)
            return press_drag(object, message);
        if (input->im_Code == MOUSECODE_LEFTUP)
            return release_drag(object, message);
        return GMR_MEACTIVE;
    // Moves, gadget presses and ticks all go to move(), which ignores a pointer that has not
    // moved.
    case IDCMP_MouseMoved:
    case IDCMP_GadgetPressed:
    case IDCMP_Tick:
        return move(object, message);
    default:
        return GMR_MEACTIVE;
    }
}

// ---- Attributes --------------------------------------------------------------------------------

void choose_pointer(Gadget* gadget, const DragGadgetData& data)
{
    // West-east is the default for horizontal freedom and for any value not named below.
    int32_t id = kWestEastPointer;
    if (data.dgd_Freedom == DRAGFREE_BOTH)
        id = kFourWayPointer;
    else if (data.dgd_Freedom == DRAGFREE_VERT)
        id = kNorthSouthPointer;
    gadget->gg_Pointer = ObtainPointer(id);
}

// Which call is applying the tags: only Set tells a place change at once.
enum class Applying {
    Creation,
    Set,
    Update
};

// The class's own attributes; the gadget's place and size also go into its bounds. A place
// set is told at once: what hears it may close the window of the context, and the tags
// after go on without it, or dispose of the gadget (false), and they end there.
bool apply_drag_tags(Object* object, const TagItem* tags, Applying applying,
                     const NotifyingGadget& held)
{
    Gadget* gadget = gadget_of(object);
    DragGadgetData& data = *drag_data(object);
    bool freedom_changed = false;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        // The tag data is read as signed 32-bit, so a value of -1 stays -1.
        const auto value = static_cast<int32_t>(item->ti_Data);
        switch (item->ti_Tag) {
        case DGA_Freedom:
            // Any other freedom value is ignored and leaves the current one.
            if (value == DRAGFREE_HORIZ || value == DRAGFREE_VERT || value == DRAGFREE_BOTH) {
                data.dgd_Freedom = static_cast<uint8_t>(value);
                freedom_changed = true;
            }
            break;
        case DGA_DragMode:
            // A mode outside 0..DRAGMODE_NONE is ignored.
            if (value >= 0 && value <= static_cast<int32_t>(DRAGMODE_NONE))
                data.dgd_DragMode = static_cast<uint8_t>(value);
            break;
        case DGA_DragLeftOffset:
            data.dgd_LeftOffset = value;
            break;
        case DGA_DragTopOffset:
            data.dgd_TopOffset = value;
            break;
        case DGA_DragWidth:
            data.dgd_DragWidth = value;
            break;
        case DGA_DragHeight:
            data.dgd_DragHeight = value;
            break;
        case DGA_DragLeftEdge:
            data.dgd_LeftEdge = value;
            break;
        case DGA_DragTopEdge:
            data.dgd_TopEdge = value;
            break;
        case DGA_DragRightEdge:
            data.dgd_RightEdge = value;
            break;
        case DGA_DragBottomEdge:
            data.dgd_BottomEdge = value;
            break;
        case DGA_DragImage:
            data.dgd_DragImage = reinterpret_cast<Image*>(item->ti_Data);
            break;
        case DGA_DragFunc:
            // Data of 0 brings back the built-in outline.
            data.dgd_DrawFunc = item->ti_Data != 0
                                    ? reinterpret_cast<DragOutlineFunc>(item->ti_Data)
                                    : builtin_outline;
            break;
        case GA_Pointer:
            // A pointer of 0 hands the choice back to the class and marks the freedom as changed,
            // so a pointer is chosen after the loop. Any other pointer stops the class from
            // choosing.
            if (item->ti_Data == 0) {
                data.dgd_Flags |= DGF_CLASSPOINTER;
                freedom_changed = true;
            } else {
                data.dgd_Flags &= ~DGF_CLASSPOINTER;
            }
            break;
        case GA_Left:
        case GA_Top:
            // A place tag sets the edge and the bound to the same value.
            if (item->ti_Tag == GA_Left)
                gadget->gg_LeftEdge = gadget->gg_BoundsLeft = value;
            else
                gadget->gg_TopEdge = gadget->gg_BoundsTop = value;
            if (applying == Applying::Set) {
                notify_place(object, held.context(), gadget->gg_LeftEdge, gadget->gg_TopEdge, 0);
                if (held.gadget_freed())
                    return false;
            }
            break;
        case GA_Width:
            gadget->gg_Width = gadget->gg_BoundsWidth = value;
            break;
        case GA_Height:
            gadget->gg_Height = gadget->gg_BoundsHeight = value;
            break;
        default:
            break;
        }
    }
    // The pointer is chosen after all the tags, so it matches the final freedom. A freedom of 0,
    // still unset at creation, skips this, and build_drag chooses the pointer after setting a
    // default.
    if (freedom_changed && (data.dgd_Flags & DGF_CLASSPOINTER) != 0 && data.dgd_Freedom != 0)
        choose_pointer(gadget, data);
    return true;
}

void build_drag(Object* created, DragGadgetData& data, TagItem* tags)
{
    Gadget* gadget = gadget_of(created);
    // Limits of -1 mean the whole client area as it is at the press.
    data.dgd_LeftEdge = data.dgd_TopEdge = data.dgd_RightEdge = data.dgd_BottomEdge = -1;
    data.dgd_DrawFunc = builtin_outline;
    // The drag size defaults to the gadget's size as it stands before this class's tags are
    // applied.
    data.dgd_DragWidth = gadget->gg_Width;
    data.dgd_DragHeight = gadget->gg_Height;
    // Creation has no context, and Applying::Creation tells nothing, so the result is not checked.
    const NotifyingGadget held(nullptr, created);
    apply_drag_tags(created, tags, Applying::Creation, held);
    // Asks for timer and follow-mouse input: the ticks and moves that drag_input hands to move().
    gadget->gg_Activation |= GACT_TIMER | GACT_FOLLOWMOUSE;
    if (data.dgd_Freedom == 0)
        data.dgd_Freedom = DRAGFREE_HORIZ;
    if (gadget->gg_Pointer == nullptr) {
        data.dgd_Flags |= DGF_CLASSPOINTER;
        choose_pointer(gadget, data);
    }
    // Window mode drags the gadget's own size from its corner, overriding any offset or drag size
    // given in the tags. This is done only at creation.
    if (data.dgd_DragMode == DRAGMODE_WINDOW) {
        data.dgd_LeftOffset = data.dgd_TopOffset = 0;
        data.dgd_DragWidth = gadget->gg_Width;
        data.dgd_DragHeight = gadget->gg_Height;
    }
}

uintptr_t dispatch_drag(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        // The shared instance builder, which runs build_drag on the new object's data.
        return osmark::new_instance<DragGadgetData>(cl, object, message, build_drag);
    case OM_DISPOSE: {
        DragGadgetData& data = *drag_data(object);
        // The drag window is opened and kept by the gadget, so it closes with the gadget.
        if (data.dgd_DragWindow != nullptr)
            CloseWindow_(data.dgd_DragWindow);
        data.dgd_DragWindow = nullptr;
        return DoSuperMethodA(cl, object, message);
    }
    case OM_SET:
    case OM_UPDATE: {
        const auto* set = reinterpret_cast<SetMsg*>(message);
        // Taken before the superclass runs, since the superclass's own notifications may close the
        // window or dispose of the gadget.
        const NotifyingGadget held(set->sm_Context, object);
        const uintptr_t sum = DoSuperMethodA(cl, object, message);
        if (held.gadget_freed() ||
            !apply_drag_tags(object, set->sm_AttrList,
                             message->MethodID == OM_SET ? Applying::Set : Applying::Update, held))
            return 0;
        GadgetContext* context = held.context();
        // When the superclass reports a change, the object is exactly this class and a context
        // remains, the gadget redraws itself and returns 0.
        if (sum != 0 && OBJECT_CLASS(object) == cl && context != nullptr) {
            gpRender render{GM_RENDER, context, context->gc_RPort, GREDRAW_REDRAW};
            DoMethodA(object, reinterpret_cast<Msg*>(&render));
            return 0;
        }
        return sum;
    }
    case GM_GOACTIVE:
    case GM_HANDLEINPUT:
        // Activation and input share one handler, so the press that activates the gadget also
        // starts the drag.
        return drag_input(object, *reinterpret_cast<gpInput*>(message));
    case GM_GOINACTIVE: {
        // A drag cut short by another activation or a removal ends here, not later. The
        // caller's outline function, taken away, may close the window (the button goes
        // inactive without it) or dispose of the gadget.
        gpGoInactive own = *reinterpret_cast<gpGoInactive*>(message);
        const NotifyingGadget held(own.gpgi_Context, object);
        end_feedback(gadget_of(object), *drag_data(object), own.gpgi_Context);
        if (held.gadget_freed())
            return 0;
        own.gpgi_Context = held.context();
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&own));
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

// Must run before any drag gadget is created, since drag_data finds instance data through the
// class recorded here.
void SetupDragGClass() noexcept
{
    osmark::built_in_classes().drag =
        setup_public_class("draggclass", "frbuttonclass", sizeof(DragGadgetData), dispatch_drag);
}

}
