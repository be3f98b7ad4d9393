// The framework's drag: one at a time, on the GUI thread. It holds the mouse through
// the capture of the source's window and follows the pointer from that window's mouse
// messages; each step asks the windowed control under the pointer for the target
// (dmFindTarget) and tells the target with CM_DRAG.

#include "controls/control_drag.h"

#include "framework/controls.h"
#include "framework/forms.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include <cstdlib>
#include <optional>

namespace fw {

void drag_started(TControl* source)
{
    source->DoStartDrag();
}

void drag_ended(TControl* source, TObject* target, int x, int y)
{
    source->DoEndDrag(target, x, y);
}

}

namespace fw::controls {
namespace {

struct RunningDrag {
    TControl* source = nullptr;
    HWND window = nullptr; // the window holding the capture
    TPoint start;          // screen point where it was asked for
    int threshold = 0;
    bool started = false; // past the threshold: targets hear of it
    TControl* target = nullptr;
    bool accepted = false;
    TPoint position; // screen
};

std::optional<RunningDrag> g_drag;

TControl* control_cast(const TControl* control)
{
    return const_cast<TControl*>(control);
}

TControl* target_at(TControl* source, TPoint screen)
{
    HWND window = WindowFromPoint(POINT{screen.X, screen.Y});
    TWinControl* windowed = nullptr;
    for (; window != nullptr && windowed == nullptr; window = GetParent(window))
        windowed = TWinControl::FromHandle(window);
    if (windowed == nullptr)
        return nullptr;
    TDragRec record{screen, source, nullptr, false};
    const LRESULT answer =
        windowed->Perform(CM_DRAG, dmFindTarget, reinterpret_cast<LPARAM>(&record));
    return answer != 0 ? reinterpret_cast<TControl*>(answer) : windowed;
}

LRESULT tell(TControl* source, TControl* target, TDragMessage step, TPoint screen)
{
    TDragRec record{screen, source, target, false};
    return target->Perform(CM_DRAG, step, reinterpret_cast<LPARAM>(&record));
}

void show_cursor(bool accepted)
{
    SetCursor(LoadCursorW(nullptr, accepted ? IDC_ARROW : IDC_NO));
}

// Called for every pointer step after the threshold: it looks up the target under the pointer and
// tells the old and new targets what changed. Any call into a control may end the drag and empty
// g_drag, so the state is checked again after each one.
void drag_to(TPoint screen)
{
    // Stored before any call so that start() and finish() use this point even when a handler ends
    // the drag here.
    g_drag->position = screen;
    TControl* const source = g_drag->source;
    // target_at sends CM_DRAG to the control under the pointer, and that handler can end the drag.
    TControl* target = target_at(source, screen);
    if (!g_drag.has_value())
        return;
    // When the target changes, the old target is left before the new one is entered, so at most
    // one control believes the pointer is over it.
    if (target != g_drag->target) {
        if (TControl* old = g_drag->target; old != nullptr) {
            // Cleared before the call, so the state already shows no target while the old target's
            // handler runs.
            g_drag->target = nullptr;
            g_drag->accepted = false;
            tell(source, old, dmDragLeave, screen);
        }
        // The leave handler may have ended the drag.
        if (g_drag.has_value() && target != nullptr) {
            g_drag->target = target;
            // A new target's answer to dmDragEnter decides the cursor and whether a release drops
            // on it.
            g_drag->accepted = tell(source, target, dmDragEnter, screen) != 0;
        }
    } else if (target != nullptr) {
        // Over the same target the answer is asked again on each move, so a target can change its
        // mind as the pointer moves inside it.
        g_drag->accepted = tell(source, target, dmDragMove, screen) != 0;
    }
    if (g_drag.has_value())
        show_cursor(g_drag->accepted);
}

// Moves the drag past the threshold: it sets started first, tells the source, then enters the
// target under the last known point.
void start()
{
    // Set before OnStartDrag runs, so a mouse message that arrives during the handler goes to
    // drag_to instead of starting again, and finish() tells the targets.
    g_drag->started = true;
    TControl* source = g_drag->source;
    drag_started(source);
    // The handler may have ended this drag, or ended it and begun another from another control;
    // only the same drag goes on.
    if (g_drag.has_value() && g_drag->source == source)
        drag_to(g_drag->position);
}

// Ends the drag: a drop where the target accepted, else the target is left (a release)
// or told of the cancel; the source hears where it ended.
void finish(bool drop, bool cancelled)
{
    if (!g_drag.has_value())
        return;
    // The global is emptied before the capture is let go, because ReleaseCapture sends
    // WM_CAPTURECHANGED, and with no drag left drag_takes_message passes that message on instead
    // of calling finish() again.
    const RunningDrag drag = *g_drag;
    g_drag.reset();
    if (GetCapture() == drag.window)
        ReleaseCapture();
    // A drag that never passed the threshold ends quietly: OnStartDrag was never called, so
    // OnEndDrag is not called either.
    if (!drag.started)
        return;
    TControl* dropped_on = nullptr;
    TPoint client;
    if (drag.target != nullptr) {
        if (drop && drag.accepted) {
            tell(drag.source, drag.target, dmDragDrop, drag.position);
            dropped_on = drag.target;
        } else {
            tell(drag.source, drag.target, cancelled ? dmDragCancel : dmDragLeave, drag.position);
        }
        // The end point is given in the target's client coordinates; with no target, x and y come
        // from a default-built TPoint.
        client = drag.target->ScreenToClient(drag.position);
    }
    // The target argument is null unless the drop was accepted, so the source can tell a drop from
    // a cancel.
    drag_ended(drag.source, dropped_on, client.X, client.Y);
}

// Mouse message coordinates are relative to the window's client area and signed. Under capture
// they can be negative: a move 10 pixels left of the client area gives x = -10 before it is turned
// into screen coordinates.
TPoint screen_of(HWND window, LPARAM lparam)
{
    POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    ClientToScreen(window, &point);
    return TPoint{point.x, point.y};
}

}

// Returning true means the drag used the message and the control never sees it; while no drag
// runs, every message passes through.
bool drag_takes_message(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (!g_drag.has_value())
        return false;
    switch (msg) {
    case WM_MOUSEMOVE: {
        const TPoint point = screen_of(window, lparam);
        // Example with threshold 5 and start (100,100): a move to (103,105) differs by 5 on Y, so
        // start() runs and enters the target at (103,105).
        g_drag->position = point;
        if (g_drag->started) {
            drag_to(point);
        } else if (std::abs(point.X - g_drag->start.X) >= g_drag->threshold ||
                   std::abs(point.Y - g_drag->start.Y) >= g_drag->threshold) {
            start();
        }
        return true;
    }
    // Releasing any of the three buttons ends the drag. It does a last drag_to at the release
    // point, so the target that gets the drop is the one under that point.
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        g_drag->position = screen_of(window, lparam);
        if (g_drag->started)
            drag_to(g_drag->position);
        finish(true, false);
        return true;
    case WM_KEYDOWN:
        // Keys other than Escape still reach the control.
        if (wparam != VK_ESCAPE)
            return false;
        finish(false, true);
        return true;
    case WM_CAPTURECHANGED:
        // Someone took the mouse: the drag cannot go on.
        if (window == g_drag->window && reinterpret_cast<HWND>(lparam) != window)
            finish(false, true);
        return false;
    default:
        return false;
    }
}

// noexcept, so any exception from the target's handler is caught here and goes no further.
void drag_forget_control(const TControl* control) noexcept
{
    if (!g_drag.has_value())
        return;
    if (g_drag->source == control) {
        // Nothing more may reach the source: the target is told of the cancel alone.
        TControl* target = g_drag->target;
        const TPoint position = g_drag->position;
        const bool started = g_drag->started;
        const HWND window = g_drag->window;
        // The cancel is sent only to a target other than the control that is going away, and only
        // when the drag had started and targets had heard of it.
        if (started && target != nullptr && target != control) {
            try {
                tell(control_cast(control), target, dmDragCancel, position);
            } catch (...) {
                // The drag ends all the same.
            }
        }
        g_drag.reset();
        // As in finish(), the global is emptied before the capture is released, so the
        // WM_CAPTURECHANGED that follows finds no drag.
        if (GetCapture() == window)
            ReleaseCapture();
        return;
    }
    if (g_drag->target == control) {
        // The drag goes on without a target; the next drag_to treats whatever is under the pointer
        // as newly entered.
        g_drag->target = nullptr;
        g_drag->accepted = false;
    }
}

}

namespace fw {

// A graphic control has no window of its own, so its parent's window holds the capture and
// receives the mouse messages. A negative threshold takes the system's drag threshold from TMouse,
// and immediate starts the drag at once without waiting for movement.
void TControl::BeginDrag(bool immediate, int threshold)
{
    // Only one drag runs at a time; a call while one runs, from any control, is ignored.
    if (controls::g_drag.has_value())
        return;
    TWinControl* windowed = dynamic_cast<TWinControl*>(this);
    if (windowed == nullptr)
        windowed = Parent();
    if (windowed == nullptr)
        return;
    HWND window = windowed->Handle();
    if (window == nullptr)
        return;
    POINT cursor{};
    GetCursorPos(&cursor);
    controls::RunningDrag drag;
    drag.source = this;
    drag.window = window;
    drag.start = TPoint{cursor.x, cursor.y};
    drag.position = drag.start;
    drag.threshold = threshold >= 0 ? threshold : TMouse().DragThreshold();
    controls::g_drag = drag;
    ::SetCapture(window);
    // SetCapture can send WM_CAPTURECHANGED into window handlers that may end the drag, so the
    // state is checked again before it starts.
    if (immediate && controls::g_drag.has_value())
        controls::start();
}

void TControl::EndDrag(bool drop)
{
    // A drag ended without a drop counts as cancelled, so its target gets dmDragCancel rather than
    // dmDragLeave.
    if (Dragging())
        controls::finish(drop, !drop);
}

bool TControl::Dragging() const
{
    return controls::g_drag.has_value() && controls::g_drag->source == this;
}

// Without an OnDragOver handler the control refuses every drag. With a handler, accept starts as
// true and the handler clears it to refuse.
void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

// This control's answer to CM_DRAG. The record's screen point is turned into this control's client
// coordinates before any handler sees it.
void TControl::handle_drag(TMessage& message)
{
    const auto* record = reinterpret_cast<const TDragRec*>(message.LParam);
    if (record == nullptr)
        return;
    const TPoint client = ScreenToClient(record->Pos);
    switch (message.WParam) {
    case dmDragEnter:
    case dmDragMove:
    case dmDragLeave: {
        static constexpr TDragState kStates[] = {dsDragEnter, dsDragLeave, dsDragMove};
        bool accept = false;
        DragOver(record->Source, client.X, client.Y, kStates[message.WParam], accept);
        // tell() returns this value and drag_to reads it: nonzero means the target accepts.
        message.Result = accept ? 1 : 0;
        return;
    }
    case dmDragDrop:
        DragDrop(record->Source, client.X, client.Y);
        return;
    case dmFindTarget: {
        // A windowed control offers the child under the point, as ControlAtPos finds it, and
        // otherwise itself. target_at reads the pointer back out of the result.
        TControl* target = this;
        if (const auto* windowed = dynamic_cast<const TWinControl*>(this); windowed != nullptr) {
            if (TControl* child = windowed->ControlAtPos(client); child != nullptr)
                target = child;
        }
        message.Result = reinterpret_cast<LRESULT>(target);
        return;
    }
    default:
        return;
    }
}

void TControl::DoStartDrag()
{
    if (OnStartDrag)
        OnStartDrag(this);
}

// The target and end point that finish() passes are not forwarded to OnEndDrag.
void TControl::DoEndDrag(TObject* /*target*/, int /*x*/, int /*y*/)
{
    if (OnEndDrag)
        OnEndDrag(this);
}

}
