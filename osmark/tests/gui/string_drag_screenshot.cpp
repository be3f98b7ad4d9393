// string_drag_screenshot ARTIFACTS shows a window with a string gadget and a drag
// gadget of the drag-window kind on a real X display (Xvfb), drags the drag gadget with
// the pointer of the X test extension and checks the screen: mid-drag
// (ARTIFACTS/osmark_drag_middle.png) the drag window carries the gadget's picture under
// the pointer; after the release (ARTIFACTS/osmark_drag_after.png) the gadget stands at
// its new place and its old place is empty. Prints a verdict per check; the exit status
// is the number of checks that failed, 77 when the display has no test extension.

#include "osmark/classes.h"
#include "osmark/drag_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/images.h"
#include "osmark/messages.h"
#include "osmark/raster_ports.h"
#include "osmark/string_gadgets.h"
#include "osmark/windows.h"
#include "screenshot_pointer.h"
#include "screenshot_support.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdio>

namespace {

using screenshot::check;
using screenshot::on_screen;
using screenshot::wait_for;

constexpr int32_t kDragLeft = 40;
constexpr int32_t kDragTop = 80;
constexpr int32_t kDragWidth = 60;
constexpr int32_t kDragHeight = 24;
constexpr int32_t kMoveX = 150;
constexpr int32_t kMoveY = 50;

bool is_background(const QImage& screen, POINT point)
{
    return screenshot::pixel(screen, point.x, point.y) == screenshot::background_rgb();
}

// Whether the box on the screen holds anything but the background.
int inked(const QImage& screen, POINT origin, int32_t width, int32_t height)
{
    int count = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const POINT point{origin.x + x, origin.y + y};
            if (screen.rect().contains(point.x, point.y) && !is_background(screen, point))
                ++count;
        }
    }
    return count;
}

}

int main(int argc, char** argv)
{
    const screenshot::Program program(argc, argv);
    if (!program)
        return 2;
    const QString& artifacts = program.artifacts();
    screenshot::PointerScript grab_and_move;
    screenshot::PointerScript let_go;
    if (!grab_and_move.available()) {
        std::printf("skipped: the display has no test extension\n");
        return 77;
    }

    Object* field = NewObject(nullptr, "strgclass", GA_Left, 20, GA_Top, 20, GA_Width, 200,
                              GA_Height, 24, STRINGA_TextVal, "Osmark string gadget",
                              STRINGA_BackPen, 0xFFFFFF, STRINGA_FrontPen, 0, TagEnd);
    Object* frame = NewObject(nullptr, "frameiclass", IA_FrameType, 2, IA_Width, kDragWidth,
                              IA_Height, kDragHeight, TagEnd);
    Object* drag = NewObject(nullptr, "draggclass", GA_Left, kDragLeft, GA_Top, kDragTop, GA_Width,
                             kDragWidth, GA_Height, kDragHeight, GA_Image, frame, GA_Text, "Drag",
                             DGA_Freedom, DRAGFREE_BOTH, DGA_DragMode, DRAGMODE_WINDOW, TagEnd);
    check(field != nullptr && frame != nullptr && drag != nullptr, "the gadgets are made");
    if (field == nullptr || frame == nullptr || drag == nullptr)
        return screenshot::failures();
    reinterpret_cast<Gadget*>(field)->gg_NextGadget = reinterpret_cast<Gadget*>(drag);
    Window* window =
        OpenWindow(WA_Title, "Drag", WA_Left, 40, WA_Top, 60, WA_InnerWidth, 360, WA_InnerHeight,
                   200, WA_Gadgets, field, WA_IDCMP, IDCMP_GadgetReleased, WA_RefreshFunc,
                   screenshot::draw_window, WA_BackFill, screenshot::background());
    check(window != nullptr, "the window opens");
    if (window == nullptr)
        return screenshot::failures();
    check(WindowVisibleState(window, WINDOW_SHOW) == WFLG_VISIBLE, "it shows");

    // The window manager may still move the new window: the places on the screen are
    // taken again until the window stands still and shows its gadgets there.
    POINT old_place{};
    POINT field_face{};
    check(wait_for([&] {
              const POINT placed = on_screen(window, kDragLeft, kDragTop);
              const bool still = placed.x == old_place.x && placed.y == old_place.y;
              old_place = placed;
              // The string field's white face, left of its text at its middle row (its
              // top and bottom rows show the window's background).
              field_face = on_screen(window, 20 + 2, 20 + 12);
              const QImage screen = screenshot::grab();
              return still && inked(screen, old_place, kDragWidth, kDragHeight) > 0 &&
                     screenshot::pixel(screen, field_face.x, field_face.y) == 0xFFFFFF;
          }),
          "the gadgets are drawn");

    const POINT grip{old_place.x + kDragWidth / 2, old_place.y + kDragHeight / 2};
    const DragGadgetData& data = *static_cast<DragGadgetData*>(INST_DATA(OBJECT_CLASS(drag), drag));
    grab_and_move.move(grip.x, grip.y);
    grab_and_move.press();
    // The gadget takes its grip where the pointer is when the press is handled, not where
    // it was pressed: on a busy machine the glide would be under way by then, and the drag
    // would lag the pointer by the steps already gone.
    grab_and_move.wait_for([&data] { return data.dgd_Dragging != 0; });
    grab_and_move.glide(grip.x, grip.y, grip.x + kMoveX, grip.y + kMoveY);
    grab_and_move.start();
    const POINT new_place{old_place.x + kMoveX, old_place.y + kMoveY};
    const bool dragged = wait_for([&] {
        return grab_and_move.finished() && data.dgd_DragWindow != nullptr &&
               data.dgd_DragWindow->win_Left == new_place.x &&
               data.dgd_DragWindow->win_Top == new_place.y;
    });
    check(dragged, "the drag window follows the pointer");
    QImage middle;
    wait_for([&] {
        middle = screenshot::grab();
        return inked(middle, new_place, kDragWidth, kDragHeight) > kDragWidth;
    });
    middle.save(artifacts + QStringLiteral("/osmark_drag_middle.png"));
    check(inked(middle, new_place, kDragWidth, kDragHeight) > kDragWidth,
          "mid-drag the drag window shows the picture under the pointer");

    let_go.release();
    let_go.start();
    const Gadget& gadget = *reinterpret_cast<Gadget*>(drag);
    check(wait_for([&] {
              return let_go.finished() && gadget.gg_LeftEdge == kDragLeft + kMoveX &&
                     gadget.gg_TopEdge == kDragTop + kMoveY;
          }),
          "the release moves the gadget");
    QImage after;
    const bool repainted = wait_for([&] {
        after = screenshot::grab();
        return inked(after, new_place, kDragWidth, kDragHeight) > kDragWidth &&
               inked(after, old_place, kDragWidth, kDragHeight) == 0;
    });
    after.save(artifacts + QStringLiteral("/osmark_drag_after.png"));
    check(repainted, "after the release the gadget stands at its new place, the old one empty");
    check(data.dgd_DragWindow != nullptr && (data.dgd_DragWindow->win_Flags & WFLG_VISIBLE) == 0,
          "the drag window is hidden");

    RemoveGList(window, reinterpret_cast<Gadget*>(field), -1);
    CloseWindow_(window);
    DisposeObject(drag);
    DisposeObject(field);
    DisposeObject(frame);
    return screenshot::failures();
}
